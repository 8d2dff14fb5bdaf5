#pragma once
// Helpers shared by the test binaries.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace hearth::test {

// A fresh folder under the system temp folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return mPath; }
    std::string Str() const { return mPath.string(); }
    // Writes a file below the folder (parents created) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path mPath;
};

std::string ReadFile(const std::filesystem::path& path);

// Records every log line while alive; the console stays quiet meanwhile.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return mLines; }
    bool Contains(const std::string& fragment) const;
    bool Contains(engine::LogLevel level, const std::string& fragment) const;
    std::vector<std::string> Texts() const;
    void Clear() { mLines.clear(); }

private:
    int mHandle;
    std::vector<Line> mLines;
};

}  // namespace hearth::test
