#include "TestSupport.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace hearth::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("hearth-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                                 std::to_string(rd() % 100000));
        if (std::filesystem::create_directory(candidate)) {
            mPath = candidate;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& content) const {
    auto path = mPath / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

LogCapture::LogCapture() {
    engine::Log::SetConsole(false);
    mHandle = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
        mLines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    engine::Log::RemoveListener(mHandle);
    engine::Log::SetConsole(true);
}

bool LogCapture::Contains(const std::string& fragment) const {
    for (auto& l : mLines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(engine::LogLevel level, const std::string& fragment) const {
    for (auto& l : mLines)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (auto& l : mLines) out.push_back(l.text);
    return out;
}

}  // namespace hearth::test
