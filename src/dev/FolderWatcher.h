#pragma once
// Notices edits under a folder by comparing snapshots of its files (size and modification time
// of every regular file, recursively): `hearth dev --watch` polls one between frames. A file
// added, removed, grown, shrunk or written again counts as changed. One subfolder may be left
// out (the dev build folder when it lies inside the game). Not thread-safe; the caller's thread.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hearth::dev {

class FolderWatcher {
public:
    // Takes the first snapshot. `excluded` (empty: none) and what is below it are never looked at.
    explicit FolderWatcher(std::filesystem::path root, std::filesystem::path excluded = {});

    // The files that changed since the last snapshot (relative, '/'-separated, sorted), and takes a
    // new snapshot. A folder that cannot be read counts as empty.
    std::vector<std::string> Poll();

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> Snapshot() const;

    std::filesystem::path mRoot;
    std::filesystem::path mExcluded;
    std::map<std::string, Stamp> mLast;
};

}  // namespace hearth::dev
