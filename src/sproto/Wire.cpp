/*
 * Lays struct fields out in the wire format, and squeezes zero bytes out of a message or puts them
 * back. The builder grows two pieces side by side, the 16-bit entries and the data part; each data
 * item records its zero entry as it is appended, so the two stay in step until Finish() joins them
 * behind the entry count. The pointer forms of Pack and Unpack work in the caller's memory, while
 * the string forms size a buffer first and then run them on it.
 */
#include "sproto/Wire.h"

namespace hearth::sproto {

// Tags must strictly ascend, because an entry's position is what gives its tag. With the last tag
// 0 and a new tag 3, the gap is 2 and the skip entry is 3, which the reader turns back into (3 +
// 1) / 2 = 2 tags.
void StructBuilder::Entry(int tag, std::uint16_t n) {
    int gap = tag - mLastTag - 1;
    while (gap > 0) {
        const int skip = gap < MAX_SKIP ? gap : MAX_SKIP;
        mEntries.push_back(static_cast<std::uint16_t>(skip * 2 - 1));
        gap -= skip;
    }
    mEntries.push_back(n);
    mLastTag = tag;
}

void StructBuilder::DataItem(int tag, const void* bytes, std::size_t size) {
    Entry(tag, 0);
    std::uint8_t len[4];
    WriteU32(len, static_cast<std::uint32_t>(size));
    mData.append(reinterpret_cast<const char*>(len), 4);
    mData.append(static_cast<const char*>(bytes), size);
}

void StructBuilder::Integer(int tag, std::int64_t v) {
    // Negative values go to the data part even when small, since an inline entry has no sign.
    if (v >= 0 && v <= MAX_INLINE) return Inline(tag, v);
    std::uint8_t bytes[8];
    if (v >= INT32_MIN && v <= INT32_MAX) {
        // The cast keeps the two's complement bits, so -1 becomes four 0xff bytes and a reader
        // must sign-extend it.
        WriteU32(bytes, static_cast<std::uint32_t>(v));
        return DataItem(tag, bytes, 4);
    }
    WriteU64(bytes, static_cast<std::uint64_t>(v));
    DataItem(tag, bytes, 8);
}

void StructBuilder::Bytes(int tag, std::string_view bytes) { DataItem(tag, bytes.data(), bytes.size()); }

// Each element carries its own length inside the item's length; an empty vector gives an item of
// length 0.
void StructBuilder::StructArray(int tag, const std::vector<std::string>& elements) {
    std::string all;
    for (const std::string& e : elements) {
        std::uint8_t len[4];
        WriteU32(len, static_cast<std::uint32_t>(e.size()));
        all.append(reinterpret_cast<const char*>(len), 4);
        all += e;
    }
    DataItem(tag, all.data(), all.size());
}

std::string StructBuilder::Finish() const {
    std::string out;
    out.resize(2 + mEntries.size() * 2);
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    WriteU16(p, static_cast<std::uint32_t>(mEntries.size()));
    for (std::size_t i = 0; i < mEntries.size(); ++i) WriteU16(p + 2 + i * 2, mEntries[i]);
    out += mData;
    return out;
}

namespace {

constexpr int RUN_MAX = 256;  // words in one 0xff run (its count byte is N - 1)
constexpr int RUN_DENSE = 6;  // a word with this many non-zero bytes stays in a run: packing it
                              // alone would save at most one byte, ending the run costs two

// The word at `index`, zero-padded past the end of the input.
void LoadWord(const std::uint8_t* in, std::size_t size, std::size_t index, std::uint8_t word[8]) {
    // The index must lie below the word count, or `size - at` would wrap. For 10 bytes, word 1
    // copies two and zeroes six.
    const std::size_t at = index * 8;
    const std::size_t have = size - at < 8 ? size - at : 8;
    std::memcpy(word, in + at, have);
    std::memset(word + have, 0, 8 - have);
}

int NonZero(const std::uint8_t word[8], std::uint8_t* mask) {
    int count = 0;
    std::uint8_t m = 0;
    for (int i = 0; i < 8; ++i)
        if (word[i]) {
            m |= static_cast<std::uint8_t>(1u << i);
            ++count;
        }
    *mask = m;
    return count;
}

}  // namespace

std::size_t PackBound(std::size_t size) {
    const std::size_t words = (size + 7) / 8;
    // Plain words never grow; each run adds two bytes, paid back by the sparse word that ends it,
    // except for runs cut at RUN_MAX words and the one the input ends in.
    return words * 8 + 2 * (words / RUN_MAX) + 2;
}

std::size_t Pack(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    const std::size_t words = (size + 7) / 8;
    std::uint8_t* o = out;
    std::uint8_t word[8];
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < words;) {
        LoadWord(in, size, i, word);
        // A full word's mask would be 0xff, the mark of a run, so such a word has to open one,
        // even a run of length 1.
        if (NonZero(word, &mask) == 8) {
            std::size_t run = 1;
            while (i + run < words && run < RUN_MAX) {
                std::uint8_t next[8], m;
                LoadWord(in, size, i + run, next);
                if (NonZero(next, &m) < RUN_DENSE) break;
                ++run;
            }
            *o++ = 0xff;
            *o++ = static_cast<std::uint8_t>(run - 1);
            // Run words are copied with their zeros, and the input's last word with its padding.
            for (std::size_t w = 0; w < run; ++w) {
                LoadWord(in, size, i + w, o);
                o += 8;
            }
            i += run;
            continue;
        }
        *o++ = mask;
        for (int b = 0; b < 8; ++b)
            if (word[b]) *o++ = word[b];
        ++i;
    }
    return static_cast<std::size_t>(o - out);
}

long long Unpack(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t cap) {
    std::size_t pos = 0;
    std::size_t total = 0;
    auto put = [&](const std::uint8_t* bytes, std::size_t n) {
        // `total` keeps counting after the copying stops at `cap`, which is how a call with no
        // buffer measures the output.
        if (total < cap) std::memcpy(out + total, bytes, cap - total < n ? cap - total : n);
        total += n;
    };
    while (pos < size) {
        const std::uint8_t mask = in[pos++];
        if (mask == 0xff) {
            if (pos >= size) return -1;
            const std::size_t n = (static_cast<std::size_t>(in[pos++]) + 1) * 8;
            // Comparing with what is left, rather than adding to `pos`, cannot overflow.
            if (size - pos < n) return -1;
            put(in + pos, n);
            pos += n;
            continue;
        }
        std::uint8_t word[8];
        for (int b = 0; b < 8; ++b) {
            if (mask & (1u << b)) {
                if (pos >= size) return -1;
                word[b] = in[pos++];
            } else {
                word[b] = 0;
            }
        }
        put(word, 8);
    }
    return static_cast<long long>(total);
}

std::string Pack(std::string_view in) {
    std::string out(PackBound(in.size()), '\0');
    out.resize(
        Pack(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), reinterpret_cast<std::uint8_t*>(out.data())));
    return out;
}

bool Unpack(std::string_view in, std::string& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    // The first pass only measures and validates; the second fills a buffer of exactly that size.
    // `in` must not view `out`, which is overwritten between the passes.
    const long long n = Unpack(bytes, in.size(), nullptr, 0);
    if (n < 0) return false;
    out.assign(static_cast<std::size_t>(n), '\0');
    Unpack(bytes, in.size(), reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    return true;
}

}  // namespace hearth::sproto
