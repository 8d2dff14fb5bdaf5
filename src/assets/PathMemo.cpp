#include "assets/PathMemo.h"

#include <cstring>

#include "assets/BundleNaming.h"

namespace hearth {

namespace {

constexpr std::size_t FIRST_SLOTS = 64;

std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The last `count` (< 8) bytes of `text`, lowered, as one zero-extended word, built in a register
// (bytes stored one by one and read back as a word would stall the processor).
std::uint64_t LoweredTail(std::string_view text, std::size_t count) {
    if (count == 0) return 0;
    const char* end = text.data() + text.size();
    if (text.size() >= 8) return ToLowerAsciiWord(Load8(end - 8)) >> (8 * (8 - count));
    std::uint64_t w = 0;
    // Indexed from the start: `end[i - count]` would wrap the unsigned index and the pointer.
    const std::size_t first = text.size() - count;
    for (std::size_t i = 0; i < count; ++i) w |= std::uint64_t(static_cast<unsigned char>(text[first + i])) << (8 * i);
    return ToLowerAsciiWord(w);
}

// `path` in lower case, hashed word by word with a final mix.
std::uint64_t LoweredHash(std::string_view path) {
    const std::size_t n = path.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ ToLowerAsciiWord(Load8(path.data() + i))) * 0xBF58476D1CE4E5B9ull;
        h = (h << 27) | (h >> 37);
    }
    h = (h ^ LoweredTail(path, n - i)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// `path` in lower case equals `lowered`.
bool LoweredEquals(std::string_view path, const std::string& lowered) {
    const std::size_t n = path.size();
    if (n != lowered.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (ToLowerAsciiWord(Load8(path.data() + i)) != Load8(lowered.data() + i)) return false;
    return i == n || LoweredTail(path, n - i) == LoweredTail(lowered, n - i);
}

}  // namespace

PathMemo::Entry* const* PathMemo::Slot(std::string_view path, std::uint64_t hash) const {
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Entry* const* slot = &mSlots[i];
        if (!*slot || ((*slot)->hash == hash && LoweredEquals(path, (*slot)->key))) return slot;
    }
}

const std::string* PathMemo::Find(std::string_view path) const {
    if (mSlots.empty()) return nullptr;
    Entry* e = *Slot(path, LoweredHash(path));
    return e ? &e->name : nullptr;
}

const std::string& PathMemo::Insert(std::string_view path, std::string name) {
    if ((mEntries.size() + 1) * 2 > mSlots.size()) Grow();
    const std::uint64_t hash = LoweredHash(path);
    Entry*& slot = const_cast<Entry*&>(*Slot(path, hash));
    if (slot) {
        slot->name = std::move(name);
        return slot->name;
    }
    mEntries.push_back(std::make_unique<Entry>(Entry{hash, ToLowerAscii(path), std::move(name)}));
    slot = mEntries.back().get();
    return slot->name;
}

void PathMemo::Grow() {
    mSlots.assign(mSlots.empty() ? FIRST_SLOTS : mSlots.size() * 2, nullptr);
    const std::size_t mask = mSlots.size() - 1;
    for (auto& e : mEntries) {
        std::size_t i = e->hash & mask;
        while (mSlots[i]) i = (i + 1) & mask;
        mSlots[i] = e.get();
    }
}

void PathMemo::Clear() {
    mEntries.clear();
    mSlots.clear();
}

}  // namespace hearth
