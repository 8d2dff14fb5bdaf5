#include "update/GameManager.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/AppConst.h"
#include "platform/Util.h"

namespace hearth {
namespace {

constexpr std::string_view SPACE = " \t\r\n\v\f";

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Digits only, around white space, within 64 bits.
bool ParseSize(std::string_view field, std::uint64_t& value) {
    std::size_t first = field.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return false;
    std::size_t last = field.find_last_not_of(SPACE);
    std::string_view digits = field.substr(first, last - first + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size();
}

} // namespace

bool GameManager::DecodeVersionFile(std::string_view content, VersionDict& dict, SizeDict& size) {
    if (content.empty()) return true;
    for (std::string_view line : Split(content, '\n')) {
        std::vector<std::string_view> parts = Split(line, '|');
        std::string name(parts[0]);
        if (dict.Contains(name)) {
            Util::LogError("Same key name:" + name);
            return false;
        }
        if (parts.size() >= 2) dict.Add(name, std::string(parts[1]));
        if (parts.size() >= 3) {
            std::uint64_t bytes = 0;
            if (!ParseSize(parts[2], bytes)) {
                Util::LogError("Bad size in version file: " + name + "|" + std::string(parts[2]));
                return false;
            }
            size.Add(name, bytes);
        }
    }
    return true;
}

bool GameManager::FilterAssetBundle(const std::string& abname) { return FilterAssetBundle(abname, AppConst::Is32Bit()); }

bool GameManager::FilterAssetBundle(const std::string& abname, bool is32Bit) {
    const std::string_view prefix = is32Bit ? "lua32" : "lua64";
    return abname.starts_with("lua") && abname != "luaconfig.ab" && !abname.starts_with(prefix);
}

bool GameManager::CheckCachedCopy(const VersionDict& local, const std::string& name, const std::string& digest,
                                  bool& current) {
    current = false;
    const std::string path = AppConst::CachePath() + name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    if (const std::string* known = local.Find(name); known && *known == digest) {
        current = true;  // trusting the local manifest
        return true;
    }
    try {
        current = Util::MD5File(path) == digest;
    } catch (const std::runtime_error& e) {
        Util::LogError(e.what());
        return false;
    }
    return true;
}

bool GameManager::CompareVersionFile(const VersionDict& local, const VersionDict& assets, const VersionDict& remote,
                                     std::vector<std::string>& files, const AssetFlagger& addAssetFlag) {
    for (const auto& [name, digest] : remote) {
        if (FilterAssetBundle(name)) continue;
        if (const std::string* packaged = assets.Find(name); packaged && *packaged == digest) continue;
        // From now on the bundle is loaded from the cache folder, not the package.
        if (addAssetFlag) addAssetFlag(name);
        bool current = false;
        if (!CheckCachedCopy(local, name, digest, current)) return false;
        if (!current) files.push_back(name);
    }
    return true;
}

bool GameManager::CompareDataVersionFile(const VersionDict& local, const VersionDict& remote,
                                         std::vector<std::string>& files) {
    for (const auto& [name, digest] : remote) {
        if (FilterAssetBundle(name)) continue;
        bool current = false;
        if (!CheckCachedCopy(local, name, digest, current)) return false;
        if (!current) files.push_back(name);
    }
    return true;
}

} // namespace hearth
