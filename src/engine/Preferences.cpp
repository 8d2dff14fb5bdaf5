#include "engine/Preferences.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace hearth::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* INT_SECTION = "int";
constexpr const char* FLOAT_SECTION = "float";
constexpr const char* STRING_SECTION = "string";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

json EncodeFloat(float value) {
    // JSON has no NaN or infinities; a plain number would come back as null and spoil the file.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // float -> double is exact, so the value reads back bit for bit.
    return static_cast<double>(value);
}

std::optional<float> DecodeFloat(const json& value) {
    if (value.is_number()) return static_cast<float>(value.get<double>());
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (text == "inf") return std::numeric_limits<float>::infinity();
        if (text == "-inf") return -std::numeric_limits<float>::infinity();
    }
    return std::nullopt;
}

std::optional<int> DecodeInt(const json& value) {
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// Writes all of data to fd, retrying short writes and interrupted calls.
bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Makes a completed rename durable; best effort, since the file content is already safe.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Preferences& Preferences::Shared() {
    static Preferences shared;
    return shared;
}

bool Preferences::Open(const std::string& folderOrFile) {
    mValues.clear();
    mDirty = false;
    mPath = EndsWith(folderOrFile, ".json") ? folderOrFile : (fs::path(folderOrFile) / FILE_NAME).string();

    std::error_code ec;
    auto status = fs::status(mPath, ec);
    if (status.type() == fs::file_type::not_found) return true;  // first run: nothing stored yet

    // Any failure below leaves an empty store marked dirty, so the next Save replaces the bad file.
    auto fail = [this](const std::string& why) {
        Log::Error("Preferences: cannot load " + mPath + " (" + why + "); starting with an empty store");
        mValues.clear();
        mDirty = true;
        return false;
    };

    if (ec) return fail(ec.message());
    if (status.type() != fs::file_type::regular) return fail("not a regular file");
    std::ifstream in(mPath, std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return fail("read error");

    json doc = json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded()) return fail("malformed JSON");
    if (!doc.is_object()) return fail("top level is not an object");

    auto section = [&doc](const char* name) -> const json* {
        auto it = doc.find(name);
        return it == doc.end() ? nullptr : &*it;
    };
    for (const char* name : {INT_SECTION, FLOAT_SECTION, STRING_SECTION}) {
        const json* s = section(name);
        if (s && !s->is_object()) return fail(std::string("\"") + name + "\" is not an object");
    }
    if (const json* s = section(INT_SECTION)) {
        for (auto& [key, value] : s->items()) {
            auto v = DecodeInt(value);
            if (!v) return fail("int \"" + key + "\" is not a 32-bit integer");
            mValues[key] = *v;
        }
    }
    if (const json* s = section(FLOAT_SECTION)) {
        for (auto& [key, value] : s->items()) {
            auto v = DecodeFloat(value);
            if (!v) return fail("float \"" + key + "\" is not a number");
            mValues[key] = *v;
        }
    }
    if (const json* s = section(STRING_SECTION)) {
        for (auto& [key, value] : s->items()) {
            if (!value.is_string()) return fail("string \"" + key + "\" is not a string");
            mValues[key] = value.get<std::string>();
        }
    }
    return true;
}

int Preferences::GetInt(const std::string& key, int def) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Preferences::GetFloat(const std::string& key, float def) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string Preferences::GetString(const std::string& key, const std::string& def) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void Preferences::Put(const std::string& key, Value value) {
    auto it = mValues.find(key);
    if (it == mValues.end()) {
        mValues.emplace(key, std::move(value));
        mDirty = true;
        return;
    }
    // Scripts often write the same setting every frame; an unchanged value must not cost a save.
    // (NaN never equals itself, so re-setting NaN counts as a change; harmless.)
    if (it->second == value) return;
    it->second = std::move(value);
    mDirty = true;
}

void Preferences::SetInt(const std::string& key, int value) { Put(key, value); }
void Preferences::SetFloat(const std::string& key, float value) { Put(key, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Put(key, value); }

bool Preferences::HasKey(const std::string& key) const { return mValues.count(key) != 0; }

void Preferences::DeleteKey(const std::string& key) {
    if (mValues.erase(key) != 0) mDirty = true;
}

void Preferences::DeleteAll() {
    if (mValues.empty()) return;
    mValues.clear();
    mDirty = true;
}

bool Preferences::Save() {
    if (mPath.empty()) {
        Log::Error("Preferences: cannot save, no preferences file was opened");
        return false;
    }
    if (!mDirty) return true;

    json ints = json::object(), floats = json::object(), strings = json::object();
    for (auto& [key, value] : mValues) {
        if (auto* i = std::get_if<int>(&value))
            ints[key] = *i;
        else if (auto* f = std::get_if<float>(&value))
            floats[key] = EncodeFloat(*f);
        else
            strings[key] = std::get<std::string>(value);
    }
    json doc = {{INT_SECTION, ints}, {FLOAT_SECTION, floats}, {STRING_SECTION, strings}};
    // Scripts may hand over bytes that are not UTF-8; replace them rather than lose the whole save.
    std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    const fs::path target(mPath);
    const std::string temp = mPath + TEMP_SUFFIX;
    auto fail = [&](const std::string& what) {
        Log::Error("Preferences: cannot save " + mPath + " (" + what + ")");
        ::unlink(temp.c_str());
        return false;
    };

    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail("cannot create folder: " + ec.message());
    }
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::string("cannot create temp file: ") + std::strerror(errno));
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int writeErrno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) return fail(std::string("write failed: ") + std::strerror(writeErrno));
    // rename is atomic within a folder: readers see either the old file or the new one.
    if (::rename(temp.c_str(), mPath.c_str()) != 0) return fail(std::string("rename failed: ") + std::strerror(errno));
    SyncFolder(target.parent_path());
    mDirty = false;
    return true;
}

}  // namespace hearth::engine
