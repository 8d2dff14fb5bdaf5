#pragma once
// The asset manager's memo of bundle names: lower-cased asset path -> bundle name. It is looked up
// with the path as given, in any letter case: the hash and the key comparison lower the path
// eight bytes at a time on the fly, and the table is open-addressed over a power-of-two number of
// slots, so a hit costs less than one std::unordered_map lookup and allocates nothing. Entries
// are never moved: the names handed out stay valid until Clear.
// Single-threaded (the asset manager's main thread).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hearth {

class PathMemo {
public:
    // The name stored for `path` in any letter case, or null.
    const std::string* Find(std::string_view path) const;
    // Stores `name` under `path` in lower case (replacing an earlier name) and returns it.
    const std::string& Insert(std::string_view path, std::string name);
    void Clear();
    std::size_t Size() const { return mEntries.size(); }

private:
    struct Entry {
        std::uint64_t hash;
        std::string key;  // lower case
        std::string name;
    };
    Entry* const* Slot(std::string_view path, std::uint64_t hash) const;
    void Grow();

    std::vector<std::unique_ptr<Entry>> mEntries;
    std::vector<Entry*> mSlots;  // null: empty; the size is a power of two, at most half full
};

}  // namespace hearth
