#pragma once
// Archive writers for the zip tests: libzip (the library the host reads with), a hand-written
// writer of stored entries in the style of old Windows tools ("\" separators, MS-DOS attributes),
// and Info-ZIP's `zip` command. Plus a view of a folder tree for exact comparisons.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TestSupport.h"

namespace hearth::test {

namespace fs = std::filesystem;

struct Item {
    enum Kind { Deflated, Stored, Folder, Symlink };
    std::string name;
    std::string data;  // file bytes, or the link target
    Kind kind = Deflated;
};

// An archive written by libzip, as bytes. An archive without entries is the end record alone
// (libzip writes no file for it).
inline std::string LibzipArchive(const std::vector<Item>& items) {
    if (items.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    TempDir scratch;
    const std::string path = scratch.Str() + "/a.zip";
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const Item& item : items) {
        if (item.kind == Item::Folder) {
            if (zip_dir_add(za, item.name.c_str(), 0) < 0) throw std::runtime_error(zip_strerror(za));
            continue;
        }
        zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
        zip_int64_t index = zip_file_add(za, item.name.c_str(), src, 0);
        if (index < 0) throw std::runtime_error(zip_strerror(za));
        auto i = static_cast<zip_uint64_t>(index);
        if (item.kind == Item::Stored) zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
        if (item.kind == Item::Symlink)
            zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(za) != 0) throw std::runtime_error(zip_strerror(za));
    return ReadFile(path);
}

inline std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Stored entries with their names exactly as given (so "\" stays), made on MS-DOS.
inline std::string RawArchive(const std::vector<Item>& items) {
    std::string out, central;
    auto u16 = [](std::string& s, unsigned v) {
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    for (const Item& item : items) {
        const bool folder = item.kind == Item::Folder;
        const std::string& data = item.data;
        const std::uint32_t crc = Crc32(data), offset = static_cast<std::uint32_t>(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, data.size());
        u32(out, data.size());
        u16(out, item.name.size());
        u16(out, 0);
        out += item.name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, data.size());
        u32(central, data.size());
        u16(central, item.name.size());
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, folder ? 0x10 : 0x20);
        u32(central, offset);
        central += item.name;
    }
    const auto cdOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, items.size());
    u16(out, items.size());
    u32(out, central.size());
    u32(out, cdOffset);
    u16(out, 0);
    return out;
}

// Runs Info-ZIP `zip ARGS` inside `folder` and returns the archive it wrote there as "out.zip".
inline std::string InfoZipArchive(const fs::path& folder, const std::string& args) {
    const std::string command = "cd '" + folder.string() + "' && zip -q out.zip " + args;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return ReadFile(folder / "out.zip");
}

// The tree below `root` (links not followed): files with their bytes, folders as "name/" → "",
// links as "name@" → "".
inline std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(root).generic_string();
        if (it->is_symlink())
            out[rel + "@"] = "";
        else if (it->is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = ReadFile(it->path());
    }
    return out;
}

// Open descriptors of this process that point below `root`.
inline int OpenFilesBelow(const fs::path& root) {
    int count = 0;
    const std::string prefix = fs::canonical(root).string();
    for (auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.string().rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

}  // namespace hearth::test
