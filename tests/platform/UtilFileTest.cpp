// Util's digests, log file, logging levels and file helpers, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppConst.h"
#include "engine/AppFacts.h"
#include "app/Util.h"
#include "support/TestSupport.h"

namespace hearth {
namespace {

using engine::AppFacts;
using engine::LogLevel;
using test::LogCapture;
using test::TempDir;

class UtilFileTest : public ::testing::Test {
protected:
    void SetUp() override { AppFacts::Shared().SetWritableDataPath(mDir.Str()); }
    void TearDown() override {
        AppFacts::Shared().Reset();
        AppConst::IsLogger = true;
    }
    // Message of the runtime_error that fn throws ("" when it does not throw).
    template <class Fn>
    static std::string ErrorOf(Fn&& fn) {
        try {
            fn();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    TempDir mDir;
};

TEST_F(UtilFileTest, MD5OfKnownTexts) {
    struct Case {
        std::string text;
        const char* md5;
    };
    const std::vector<Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"日本", "4dbed2e657457884e67137d3514119b3"},  // the UTF-8 bytes
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::MD5(c.text), c.md5);
        auto path = mDir.Write("vector.bin", c.text);
        EXPECT_EQ(Util::MD5File(path.string()), c.md5);
    }
}

TEST_F(UtilFileTest, MD5FileAcrossReadBlocksMatchesMD5OfTheSameBytes) {
    std::string bytes;
    bytes.reserve(2 * Util::MD5_BLOCK + 13);
    for (std::size_t i = 0; i < 2 * Util::MD5_BLOCK + 13; ++i)
        bytes.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
    for (std::size_t size : {Util::MD5_BLOCK - 1, Util::MD5_BLOCK, Util::MD5_BLOCK + 1, bytes.size()}) {
        SCOPED_TRACE(size);
        std::string part = bytes.substr(0, size);
        auto path = mDir.Write("big.bin", part);
        std::string digest = Util::MD5File(path.string());
        EXPECT_EQ(digest, Util::MD5(part));
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST_F(UtilFileTest, MD5FileFailureCarriesTheReason) {
    std::string missing = (mDir.Path() / "nope.bin").string();
    std::string error = ErrorOf([&] { Util::MD5File(missing); });
    EXPECT_EQ(error, "md5file() fail, error:" + missing + ": No such file or directory");
    std::string folder = ErrorOf([&] { Util::MD5File(mDir.Str()); });
    EXPECT_EQ(folder.rfind("md5file() fail, error:", 0), 0u) << folder;
    EXPECT_NE(folder.find("Is a directory"), std::string::npos) << folder;
}

TEST_F(UtilFileTest, LogFileAppendsUntilTwoMiBThenStartsAnew) {
    const std::string path = Util::LogFilePath();
    EXPECT_EQ(path, mDir.Str() + "/log.txt");
    struct Case {
        const char* label;
        bool exists;
        std::size_t size;  // bytes already in the file
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"fresh install: created", false, 0, true},
        {"small file: appended", true, 10, false},
        {"one byte under the limit: appended", true, Util::LOG_FILE_LIMIT - 1, false},
        {"exactly at the limit: started anew", true, Util::LOG_FILE_LIMIT, true},
        {"over the limit: started anew", true, Util::LOG_FILE_LIMIT + 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(path);
        std::string before(c.size, 'x');
        if (c.exists) mDir.Write("log.txt", before);
        Util::LogFile("next line");
        std::string after = test::ReadFile(path);
        EXPECT_EQ(after, c.replaced ? std::string("next line\n") : before + "next line\n");
    }
    Util::LogFile("second");
    EXPECT_EQ(test::ReadFile(path), "next line\nsecond\n");
}

TEST_F(UtilFileTest, LogFileWithoutDataFolderWritesNothingAndSaysSo) {
    AppFacts::Shared().SetWritableDataPath("");
    LogCapture log;
    Util::LogFile("lost?");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LogFile: no writable data folder"));
}

TEST_F(UtilFileTest, LogLevelsAndTheLoggerSwitch) {
    LogCapture log;
    AppConst::IsLogger = false;
    Util::Log("quiet info");
    Util::LogWarning("loud warning");
    Util::LogError("loud error");
    AppConst::IsLogger = true;
    Util::Log("spoken info");
    EXPECT_FALSE(log.Contains("quiet info"));
    EXPECT_TRUE(log.Contains(LogLevel::Warn, "loud warning"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "loud error"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "spoken info"));
}

TEST_F(UtilFileTest, FileHelpers) {
    std::string bytes("text\0with\nbytes\r\n", 17);
    auto file = mDir.Write("a/b.txt", bytes);
    EXPECT_EQ(Util::GetFileSize(file.string()), 17);
    EXPECT_EQ(Util::GetFileText(file.string()), bytes);

    std::string missing = (mDir.Path() / "missing.txt").string();
    EXPECT_NE(ErrorOf([&] { Util::GetFileSize(missing); }).find(missing), std::string::npos);
    EXPECT_NE(ErrorOf([&] { Util::GetFileText(missing); }).find(missing), std::string::npos);

    std::string nested = (mDir.Path() / "x/y/z").string();
    Util::CreateFolder(nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    Util::CreateFolder(nested);                                          // already there: nothing to do
    EXPECT_NE(ErrorOf([&] { Util::CreateFolder(file.string()); }), "");  // a file is in the way
}

}  // namespace
}  // namespace hearth
