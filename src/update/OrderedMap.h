#pragma once
// A map from name to value that enumerates in insertion order: a decoded version manifest keeps
// the order of its lines, so the download lists built from it follow the manifest. Lookups are
// hashed. Adding a name that is already there changes nothing (the caller decides whether that
// is an error). Not thread-safe; a plain value type.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hearth {

template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    // False (and nothing changed) when `name` is already present.
    bool Add(std::string name, V value) {
        auto [it, added] = mIndex.try_emplace(name, mEntries.size());
        if (!added) return false;
        mEntries.emplace_back(std::move(name), std::move(value));
        return true;
    }
    bool Contains(const std::string& name) const { return mIndex.count(name) != 0; }
    // The value of `name`, or null.
    const V* Find(const std::string& name) const {
        auto it = mIndex.find(name);
        return it == mIndex.end() ? nullptr : &mEntries[it->second].second;
    }
    std::size_t Size() const { return mEntries.size(); }
    bool Empty() const { return mEntries.empty(); }
    void Clear() {
        mEntries.clear();
        mIndex.clear();
    }

    auto begin() const { return mEntries.begin(); }
    auto end() const { return mEntries.end(); }

private:
    std::vector<Entry> mEntries;
    std::unordered_map<std::string, std::size_t> mIndex;
};

}  // namespace hearth
