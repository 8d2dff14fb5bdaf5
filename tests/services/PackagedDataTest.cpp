#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/PackagedData.h"
#include "support/TestSupport.h"

namespace hearth::engine {
namespace {

using test::LogCapture;
using test::TempDir;

// Serves a fixed set of locations and records every request, standing in for the HTTP client.
class FakeRemoteReader : public IRemoteReader {
public:
    std::optional<std::string> Read(const std::string& url) override {
        mRequests.push_back(url);
        auto it = mFiles.find(url);
        if (it == mFiles.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> mFiles;
    std::vector<std::string> mRequests;
};

class PackagedDataTest : public ::testing::Test {
protected:
    PackagedDataTest() {
        // Binary content with a NUL, and a secret beside (not inside) the package.
        mDir.Write("pkg/ab/x.bundle", mBundle);
        mDir.Write("pkg/Setting.xml", "\xEF\xBB\xBF<Setting/>");
        mDir.Write("secret.txt", "outside");
        mRoot = (mDir.Path() / "pkg").string();
    }

    TempDir mDir;
    LogCapture mLog;
    std::string mRoot;
    const std::string mBundle = std::string("BNDL\0\x01\xff", 7);
};

TEST_F(PackagedDataTest, ReadsFilesInsideTheFolder) {
    PackagedData data;
    data.Initialize(mRoot + "/");
    EXPECT_FALSE(data.IsRemote());
    for (const std::string& path :
         std::vector<std::string>{"ab/x.bundle", "./ab/x.bundle", "ab//x.bundle", "ab/../ab/x.bundle", "ab\\x.bundle",
                                  mRoot + "/ab/x.bundle"}) {
        EXPECT_EQ(data.ReadBytes(path), mBundle) << path;
        EXPECT_TRUE(data.Exists(path)) << path;
    }
    EXPECT_EQ(data.ReadBytes("Setting.xml"), "\xEF\xBB\xBF<Setting/>");
    EXPECT_EQ(data.ReadText("Setting.xml"), "<Setting/>");
    EXPECT_TRUE(mLog.Lines().empty()) << ::testing::PrintToString(mLog.Texts());
}

TEST_F(PackagedDataTest, MissingFileWarnsOnReadOnly) {
    PackagedData data;
    data.Initialize(mRoot);
    EXPECT_FALSE(data.Exists("ab/missing.bundle"));
    EXPECT_FALSE(data.Exists("ab"));  // a folder is not a file
    EXPECT_TRUE(mLog.Lines().empty());

    EXPECT_EQ(data.ReadBytes("ab/missing.bundle"), std::nullopt);
    EXPECT_TRUE(mLog.Contains(LogLevel::Warn, "ab/missing.bundle"));
    EXPECT_EQ(data.ReadText("ab"), std::nullopt);
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "not a file"));
}

TEST_F(PackagedDataTest, PathsLeavingThePackageAreRefused) {
    PackagedData data;
    data.Initialize(mRoot);
    for (const std::string& path : std::vector<std::string>{
             "../secret.txt", "ab/../../secret.txt", "..\\secret.txt", "ab/./../../pkg/../secret.txt",
             (mDir.Path() / "secret.txt").string(), mRoot + "/../secret.txt", std::string(""), std::string(".")}) {
        mLog.Clear();
        EXPECT_EQ(data.ReadBytes(path), std::nullopt) << path;
        EXPECT_TRUE(mLog.Contains(LogLevel::Error, "refused")) << path;
        EXPECT_FALSE(data.Exists(path)) << path;
    }
}

TEST_F(PackagedDataTest, RemoteLocationWithoutReaderFails) {
    PackagedData data;
    data.Initialize("file://" + mRoot);
    EXPECT_TRUE(data.IsRemote());
    EXPECT_EQ(data.ReadBytes("ab/x.bundle"), std::nullopt);
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "no remote reader is available"));

    // A "://" path goes remote even when the root is a plain folder.
    PackagedData local;
    local.Initialize(mRoot);
    mLog.Clear();
    EXPECT_FALSE(local.Exists("file://" + mRoot + "/ab/x.bundle"));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "no remote reader is available"));
}

TEST_F(PackagedDataTest, RemoteLocationGoesThroughTheReader) {
    auto reader = std::make_shared<FakeRemoteReader>();
    const std::string root = "jar:file:///app.apk!/assets";
    reader->mFiles[root + "/ab/x.bundle"] = mBundle;
    reader->mFiles[root + "/Setting.xml"] = "\xEF\xBB\xBF<Setting/>";
    PackagedData data;
    data.SetRemoteReader(reader);
    data.Initialize(root + "/");

    EXPECT_EQ(data.ReadBytes("./ab//x.bundle"), mBundle);
    EXPECT_EQ(data.ReadText("Setting.xml"), "<Setting/>");
    EXPECT_EQ(data.ReadBytes(root + "/ab/x.bundle"), mBundle);
    EXPECT_TRUE(data.Exists("ab/x.bundle"));
    EXPECT_FALSE(data.Exists("ab/y.bundle"));
    EXPECT_TRUE(mLog.Lines().empty()) << ::testing::PrintToString(mLog.Texts());

    EXPECT_EQ(data.ReadBytes("ab/y.bundle"), std::nullopt);
    EXPECT_TRUE(mLog.Contains(LogLevel::Warn, root + "/ab/y.bundle"));

    // Refused before any request is made.
    const size_t requests = reader->mRequests.size();
    EXPECT_EQ(data.ReadBytes("../secret.txt"), std::nullopt);
    EXPECT_EQ(data.ReadBytes("/etc/passwd"), std::nullopt);
    EXPECT_EQ(reader->mRequests.size(), requests);
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "refused"));
}

}  // namespace
}  // namespace hearth::engine
