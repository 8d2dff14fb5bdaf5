#include "engine/PackagedData.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/HttpRemoteReader.h"
#include "engine/Log.h"

namespace hearth::engine {
namespace {

namespace fs = std::filesystem;

bool IsUrl(const std::string& path) { return path.find("://") != std::string::npos; }

// Folds "." and ".." out of a relative path and joins it with '/'. Nullopt when a ".." would
// climb above the start, which is how a path escapes the packaged data.
std::optional<std::string> NormalizeRelative(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string joined;
    for (auto& part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

}  // namespace

PackagedData& PackagedData::Shared() {
    // The host's reader sends "://" locations (APK assets, file:// packages) through the engine's
    // HTTP client.
    static PackagedData shared = [] {
        PackagedData data;
        data.SetRemoteReader(std::make_shared<HttpRemoteReader>());
        return data;
    }();
    return shared;
}

void PackagedData::Initialize(const std::string& root) {
    mRoot = root;
    while (mRoot.size() > 1 && mRoot.back() == '/') mRoot.pop_back();
}

bool PackagedData::IsRemote() const { return IsUrl(mRoot); }

std::optional<PackagedData::Location> PackagedData::Resolve(const std::string& path) const {
    if (IsUrl(path)) return Location{Source::Remote, path};
    if (mRoot.empty()) {
        Log::Error("PackagedData: cannot read " + path + ": the packaged data folder is not set");
        return std::nullopt;
    }

    std::string relative = path;
    if (!path.empty() && path.front() == '/') {
        // A full local path is fine as long as it points inside the packaged data folder.
        std::error_code ec;
        fs::path full = fs::absolute(path, ec).lexically_normal();
        fs::path root = fs::absolute(mRoot, ec).lexically_normal();
        fs::path inside = full.lexically_relative(root);
        if (IsRemote() || ec || inside.empty() || *inside.begin() == "..") {
            Log::Error("PackagedData: refused " + path + ": it is outside the packaged data " + mRoot);
            return std::nullopt;
        }
        relative = inside.string();
    }

    auto normalized = NormalizeRelative(relative);
    if (!normalized) {
        Log::Error("PackagedData: refused " + path + ": \"..\" would leave the packaged data " + mRoot);
        return std::nullopt;
    }
    if (normalized->empty()) {
        Log::Error("PackagedData: refused \"" + path + "\": it names no file");
        return std::nullopt;
    }
    const std::string where = (mRoot == "/" ? "" : mRoot) + "/" + *normalized;
    return Location{IsRemote() ? Source::Remote : Source::Local, where};
}

std::optional<std::string> PackagedData::Fetch(const Location& location, bool quietIfMissing) const {
    if (location.source == Source::Remote) {
        if (!mRemoteReader) {
            Log::Error("PackagedData: cannot read " + location.where + ": no remote reader is available");
            return std::nullopt;
        }
        auto bytes = mRemoteReader->Read(location.where);
        if (!bytes && !quietIfMissing) Log::Warn("PackagedData: missing " + location.where);
        return bytes;
    }

    std::error_code ec;
    auto status = fs::status(location.where, ec);
    if (status.type() == fs::file_type::not_found) {
        if (!quietIfMissing) Log::Warn("PackagedData: missing " + location.where);
        return std::nullopt;
    }
    if (ec || status.type() != fs::file_type::regular) {
        Log::Error("PackagedData: cannot read " + location.where + ": " + (ec ? ec.message() : "not a file"));
        return std::nullopt;
    }
    std::ifstream in(location.where, std::ios::binary);
    std::stringstream buffer;
    if (in) buffer << in.rdbuf();
    if (!in || in.bad()) {
        Log::Error("PackagedData: cannot read " + location.where);
        return std::nullopt;
    }
    return buffer.str();
}

std::optional<std::string> PackagedData::ReadBytes(const std::string& relativePath) const {
    auto location = Resolve(relativePath);
    if (!location) return std::nullopt;
    return Fetch(*location, false);
}

std::optional<std::string> PackagedData::ReadText(const std::string& relativePath) const {
    auto bytes = ReadBytes(relativePath);
    if (bytes && bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    return bytes;
}

bool PackagedData::Exists(const std::string& relativePath) const {
    auto location = Resolve(relativePath);
    if (!location) return false;
    if (location->source == Source::Local) {
        std::error_code ec;
        return fs::is_regular_file(location->where, ec);
    }
    return Fetch(*location, true).has_value();
}

}  // namespace hearth::engine
