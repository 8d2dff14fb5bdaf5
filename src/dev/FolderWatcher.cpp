#include "dev/FolderWatcher.h"

#include <system_error>

namespace hearth::dev {

namespace fs = std::filesystem;

namespace {
fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(p), ec);
    return ec ? fs::absolute(p).lexically_normal() : full;
}
}  // namespace

FolderWatcher::FolderWatcher(fs::path root, fs::path excluded)
    : mRoot(Normal(root)), mExcluded(excluded.empty() ? fs::path() : Normal(excluded)) {
    mLast = Snapshot();
}

std::map<std::string, FolderWatcher::Stamp> FolderWatcher::Snapshot() const {
    std::map<std::string, Stamp> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(mRoot, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!mExcluded.empty() && path == mExcluded) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        Stamp stamp;
        stamp.size = it->file_size(fileError);
        stamp.written = it->last_write_time(fileError);
        if (fileError) continue;  // gone while we looked: the next poll sees it removed
        files[path.lexically_relative(mRoot).generic_string()] = stamp;
    }
    return files;
}

std::vector<std::string> FolderWatcher::Poll() {
    std::map<std::string, Stamp> now = Snapshot();
    std::vector<std::string> changed;
    auto a = mLast.begin(), b = now.begin();
    while (a != mLast.end() || b != now.end()) {
        if (b == now.end() || (a != mLast.end() && a->first < b->first)) {
            changed.push_back(a->first);  // removed
            ++a;
        } else if (a == mLast.end() || b->first < a->first) {
            changed.push_back(b->first);  // added
            ++b;
        } else {
            if (!(a->second == b->second)) changed.push_back(a->first);
            ++a;
            ++b;
        }
    }
    mLast = std::move(now);
    return changed;
}

}  // namespace hearth::dev
