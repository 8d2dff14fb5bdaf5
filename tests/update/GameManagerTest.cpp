// The update path end to end: a packed game, a loopback content server with injected faults, a
// real engine with the host's managers, the worker thread's extraction, the HTTP client and Lua.
#include "UpdateFixture.h"

namespace hearth::update_test {
namespace {

using Kind = dev::FaultRule::Kind;

constexpr const char* STARTUP = "App Startup...";
constexpr const char* MAIN = "fixture: main";

// The fixture's server with a changed data file and a game-content file that the package lacks,
// so a first launch downloads from both manifests.
class ChangedServer : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        Publish("data", "xversion.txt", "hello.txt", "hello v2");
        Publish("android", "version.txt", "extra.ab", BinaryBytes(200 * 1024));
    }
};

TEST_F(ChangedServer, FirstLaunchExtractsChecksDownloadsAndStartsLua) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);

    // The steps in their order, with the cache-buster on every server address.
    std::vector<std::string> steps = {"Load Setting File...",
                                      "Load Config File: ",
                                      "Load config finish",
                                      "Extract zip file: ",
                                      "Extract zip file finish.",
                                      "check game version: ",
                                      "check data version: ",
                                      "Total Download Bytes: ",
                                      "Update file: ",
                                      "Check version finish...",
                                      STARTUP,
                                      MAIN};
    long last = -1;
    for (const std::string& step : steps) {
        long at = Index(step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    for (const std::string& line : log) {
        if (line.starts_with("Load Config File: ") || line.starts_with("check ") || line.starts_with("Update file: ")) {
            EXPECT_NE(line.find("?r="), std::string::npos) << line;
        }
    }
    EXPECT_EQ(Count("Update file: "), 2);
    EXPECT_TRUE(Has("Update file: " + ServerUrl() + "/android/extra.ab?r="));
    EXPECT_TRUE(Has("Update file: " + ServerUrl() + "/data/hello.txt?r="));
    EXPECT_TRUE(Has("fixture: main hello v2"));
    EXPECT_EQ(Count(STARTUP), 1);

    // Installed: the files and both manifests, exactly as the server has them.
    EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(200 * 1024));
    EXPECT_EQ(test::ReadFile(CacheDir() + "sub/deep.txt"), "deep data file");  // from the archive
    EXPECT_EQ(test::ReadFile(CacheDir() + "version.txt"), test::ReadFile(ServerDir() + "/android/version.txt"));
    EXPECT_EQ(test::ReadFile(CacheDir() + "xversion.txt"), test::ReadFile(ServerDir() + "/data/xversion.txt"));
    EXPECT_EQ(TempFiles(), 0);
    EXPECT_EQ(engine::Preferences::Shared().GetString("Version"), "1.0.0");
    EXPECT_EQ(AppFacade::Instance().GetManager<ThreadManager>(), nullptr);

    // The preload view: extraction with progress, then downloads weighted by bytes, ending at
    // exactly the total, then the last text.
    std::vector<std::string> labels = Labels();
    auto position = [&](const std::string& label) {
        return std::find(labels.begin(), labels.end(), label) - labels.begin();
    };
    EXPECT_EQ(labels.front(), Lang(0));
    EXPECT_LT(position(Lang(2)), position(Lang(4)));
    EXPECT_LT(position(Lang(8)), position(Lang(10)));
    EXPECT_EQ(labels.back(), Lang(12));
    float previous = 0;
    float lastDownload = -1;
    for (const View& v : views) {
        if (v.label != Lang(8) && v.label != Lang(10)) continue;
        EXPECT_GE(v.progress, previous);
        EXPECT_LE(v.progress, 1.0f);
        previous = lastDownload = v.progress;
    }
    EXPECT_EQ(lastDownload, 1.0f);
    // The data file is 8 of the 200 KiB + 8 bytes: the bar passes game content first.
    bool sawGameBytes = false;
    for (const View& v : views)
        if (v.label == Lang(10)) sawGameBytes = v.progress > 0.99f;
    EXPECT_TRUE(sawGameBytes);
}

TEST_F(ChangedServer, SecondLaunchSkipsExtractionAndDownloadsNothingNew) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN));
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_FALSE(Has("Extract zip file"));
    EXPECT_FALSE(Has("Update file: "));
    std::vector<std::string> labels = Labels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], Lang(0));
    EXPECT_EQ(labels[1], Lang(4));
    EXPECT_TRUE(Has("fixture: main hello v2"));
}

TEST_F(UpdateTest, MatchingManifestsDownloadNothingAndWriteNoManifest) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_FALSE(Has("Update file: "));
    EXPECT_FALSE(Has("Total Download Bytes"));
    EXPECT_FALSE(fs::exists(CacheDir() + "version.txt"));
    std::vector<std::string> labels = Labels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[labels.size() - 2], Lang(6));
    EXPECT_EQ(labels.back(), Lang(12));
    EXPECT_TRUE(Has("fixture: main hello from data"));
}

// A package at a "://" location (as an APK's assets are): its manifest is read through the
// packaged data reader, so a current package downloads nothing and its bundles stay packaged.
TEST_F(UpdateTest, FileUrlPackageIsReadLikeAFolderAndDownloadsNothing) {
    packageUrl = "file://" + PackageDir();
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        Launch();
        ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
        EXPECT_EQ(launch == 0, Has("Extract zip file: " + packageUrl + "/ab.zip"));
        EXPECT_FALSE(Has("Update file: ")) << ::testing::PrintToString(log);
        EXPECT_FALSE(Has("Total Download Bytes"));
        EXPECT_TRUE(Has("Load AssetBundle: " + packageUrl + "/ab/")) << ::testing::PrintToString(log);
        EXPECT_FALSE(Has("Load AssetBundle: " + CacheDir())) << ::testing::PrintToString(log);
        EXPECT_TRUE(Has("fixture: main hello from data"));
        for (const auto& entry : fs::directory_iterator(CacheDir()))
            EXPECT_NE(entry.path().extension(), ".ab") << entry.path();
    }
}

// A fault on the first attempt of a download: retried after 2 s, the failed attempt's bytes never
// count, and nothing but the checked file ever takes the target's place.
TEST_F(ChangedServer, FailedDownloadsAreRetriedAndNeverInstalled) {
    struct Case {
        const char* name;
        dev::FaultRule rule;
    };
    const std::vector<Case> cases = {
        {"error status", {"/server/android/extra.ab", Kind::Status, 503, 0, 0, 1}},
        {"dropped connection", {"/server/android/extra.ab", Kind::Drop, 0, 0, 0, 1}},
        {"truncated body", {"/server/android/extra.ab", Kind::Truncate, 0, 100 * 1024, 0, 1}},
        {"wrong bytes", {"/server/android/extra.ab", Kind::WrongBytes, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DataDir());
        server.SetFaults({c.rule});
        const std::size_t before = server.RequestCount("/server/android/extra.ab");
        Launch();
        std::vector<std::string> atFailure;
        bool targetExistedAtFailure = false;
        onLine = [&](const std::string& line) {
            if (line.starts_with("Failed to load '")) {
                atFailure.push_back(line);
                targetExistedAtFailure |= fs::exists(CacheDir() + "extra.ab");
            }
        };
        ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
        ASSERT_EQ(atFailure.size(), 1u);
        EXPECT_FALSE(targetExistedAtFailure);
        EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(200 * 1024));
        EXPECT_EQ(server.RequestCount("/server/android/extra.ab") - before, 2u);

        // The bar: the failure shows the file's name at 0, the next attempt starts again from
        // the bytes of the files already done (none), and the end is exactly the total.
        auto failed =
            std::find_if(views.begin(), views.end(), [](const View& v) { return v.label == Lang(9) + "extra.ab"; });
        ASSERT_NE(failed, views.end());
        EXPECT_EQ(failed->progress, 0.0f);
        auto retry = std::find_if(failed, views.end(), [](const View& v) { return v.label == Lang(8); });
        ASSERT_NE(retry, views.end());
        EXPECT_LT(retry->progress, 0.5f);
        float lastDownload = -1;
        for (const View& v : views)
            if (v.label == Lang(8) || v.label == Lang(10)) lastDownload = v.progress;
        EXPECT_EQ(lastDownload, 1.0f);
        Shutdown();
        server.SetFaults({});
    }
}

// A file whose check fails while the next one is already on its way goes back for another
// attempt; both end up installed, each exactly as the server has it.
TEST_F(ChangedServer, FileFailingItsCheckBehindTheNextOneIsFetchedAgain) {
    const std::string second = BinaryBytes(1 << 20).substr(3);
    Publish("android", "version.txt", "extra2.ab", second);
    server.SetFaults({{"/server/android/extra.ab", Kind::WrongBytes, 0, 0, 0, 1}});
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_EQ(Count("Failed to load '"), 1);
    EXPECT_EQ(server.RequestCount("/server/android/extra.ab"), 2u);
    EXPECT_EQ(server.RequestCount("/server/android/extra2.ab"), 1u);
    EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(200 * 1024));
    EXPECT_EQ(test::ReadFile(CacheDir() + "extra2.ab"), second);
    EXPECT_EQ(TempFiles(), 0);
    float lastDownload = -1;
    for (const View& v : views)
        if (v.label == Lang(8) || v.label == Lang(10)) lastDownload = v.progress;
    EXPECT_EQ(lastDownload, 1.0f);
}

// More changed data files than transfers run at once.
class ManyFiles : public UpdateTest {
protected:
    static constexpr int FILES = 7;
    void SetUp() override {
        UpdateTest::SetUp();
        for (int i = 0; i < FILES; ++i) Publish("data", "xversion.txt", Name(i), Body(i));
    }
    static std::string Name(int i) { return "many/f" + std::to_string(i) + ".bin"; }
    static std::string Body(int i) { return BinaryBytes(64 * 1024 + static_cast<std::size_t>(i) * 1000).substr(i); }
    std::string UpdateLine(int i) const { return "Update file: " + ServerUrl() + "/data/" + Name(i) + "?r="; }
    // How many of the files are installed.
    int Installed() const {
        int n = 0;
        for (int i = 0; i < FILES; ++i) n += fs::exists(CacheDir() + Name(i));
        return n;
    }
    // The bar while data files download: never back, never past 1, ending at exactly 1.
    void ExpectBarRisesToOne() const {
        float previous = 0;
        float last = -1;
        for (const View& v : views) {
            if (v.label != Lang(10)) continue;
            EXPECT_GE(v.progress, previous);
            EXPECT_LE(v.progress, 1.0f);
            previous = last = v.progress;
        }
        EXPECT_EQ(last, 1.0f);
    }
};

// Several transfers in flight: the steps keep their order, every file is logged as it starts, in
// manifest order, the first PARALLEL_DOWNLOADS all start before any has arrived, and the
// manifest is written only once every file is in place.
TEST_F(ManyFiles, SeveralTransfersInFlightKeepTheStepsInOrder) {
    Launch();
    std::vector<int> installedAtStart;
    bool manifestBeforeLast = false;
    onLine = [&](const std::string& line) {
        if (line.starts_with("Update file: ")) installedAtStart.push_back(Installed());
        if (line.starts_with("Check version finish")) manifestBeforeLast = Installed() < FILES;
    };
    const std::string manifest = test::ReadFile(ServerDir() + "/data/xversion.txt");
    std::string manifestWhileDownloading;
    ASSERT_TRUE(StepUntil([&] {
        if (Installed() < FILES && fs::exists(CacheDir() + "xversion.txt") &&
            test::ReadFile(CacheDir() + "xversion.txt") == manifest)
            manifestWhileDownloading = "the data manifest was written before every file arrived";
        return Has(MAIN);
    })) << ::testing::PrintToString(log);
    EXPECT_EQ(manifestWhileDownloading, "");
    EXPECT_FALSE(manifestBeforeLast);

    const std::vector<std::string> steps = {"check game version: ",
                                            "check data version: ",
                                            "Total Download Bytes: ",
                                            UpdateLine(0),
                                            "Check version finish...",
                                            STARTUP,
                                            MAIN};
    long last = -1;
    for (const std::string& step : steps) {
        const long at = Index(step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    // Each file's line, once, in manifest order, all before the end of the check.
    last = Index("Total Download Bytes: ");
    for (int i = 0; i < FILES; ++i) {
        EXPECT_EQ(Count(UpdateLine(i)), 1) << i;
        const long at = Index(UpdateLine(i));
        EXPECT_GT(at, last) << i;
        last = at;
    }
    EXPECT_LT(last, Index("Check version finish..."));
    ASSERT_EQ(installedAtStart.size(), static_cast<std::size_t>(FILES));
    for (std::size_t i = 0; i < GameManager::PARALLEL_DOWNLOADS; ++i) EXPECT_EQ(installedAtStart[i], 0) << i;

    for (int i = 0; i < FILES; ++i) EXPECT_EQ(test::ReadFile(CacheDir() + Name(i)), Body(i)) << i;
    EXPECT_EQ(test::ReadFile(CacheDir() + "xversion.txt"), manifest);
    EXPECT_EQ(TempFiles(), 0);
    ExpectBarRisesToOne();
}

// One file failing while others are on their way: it waits for its retry while the others go
// on (every other file starts before it is tried again), then arrives itself; nothing of the
// failed attempt is installed.
TEST_F(ManyFiles, FailingFileIsRetriedWhileTheOthersComplete) {
    struct Case {
        const char* name;
        dev::FaultRule rule;
    };
    const std::string path = "/server/data/" + Name(1);
    const std::vector<Case> cases = {
        {"error status", {path, Kind::Status, 503, 0, 0, 1}},
        {"wrong bytes", {path, Kind::WrongBytes, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DataDir());
        server.SetFaults({c.rule});
        const std::size_t before = server.RequestCount(path);
        Launch();
        long retryAt = -1;
        bool failedInstalled = false;
        onLine = [&](const std::string& line) {
            if (line.starts_with(UpdateLine(1)) && Count(UpdateLine(1)) == 2) {
                retryAt = static_cast<long>(log.size()) - 1;
                failedInstalled = fs::exists(CacheDir() + Name(1));
            }
        };
        ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
        EXPECT_EQ(Count("Failed to load '"), 1);
        EXPECT_EQ(server.RequestCount(path) - before, 2u);
        ASSERT_GT(retryAt, 0);
        for (int i = 0; i < FILES; ++i) {
            EXPECT_EQ(Count(UpdateLine(i)), i == 1 ? 2 : 1) << i;
            if (i != 1) EXPECT_LT(Index(UpdateLine(i)), retryAt) << i;
        }
        EXPECT_FALSE(failedInstalled);
        for (int i = 0; i < FILES; ++i) EXPECT_EQ(test::ReadFile(CacheDir() + Name(i)), Body(i)) << i;
        EXPECT_EQ(TempFiles(), 0);
        float last = -1;
        for (const View& v : views)
            if (v.label == Lang(10)) last = v.progress;
        EXPECT_EQ(last, 1.0f);
        Shutdown();
        server.SetFaults({});
    }
}

// An update of a file the cache already has: a broken body never splices into the old copy.
TEST_F(ChangedServer, OlderCopyStaysWholeUntilTheNewOneChecks) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN));
    Shutdown();
    const std::string newer = BinaryBytes(300 * 1024).substr(1);
    Publish("android", "version.txt", "extra.ab", newer);
    server.SetFaults({{"/server/android/extra.ab", Kind::Truncate, 0, 150 * 1024, 0, 1}});
    Launch();
    std::string atFailure;
    onLine = [&](const std::string& line) {
        if (line.starts_with("Failed to load '")) atFailure = test::ReadFile(CacheDir() + "extra.ab");
    };
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_EQ(atFailure, BinaryBytes(200 * 1024));
    EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), newer);
}

// Names that would lead outside the cache folder stop the version check: nothing is written
// outside it, and the game does not start on a half-checked install.
TEST_F(UpdateTest, UnsafeManifestNamesStopTheVersionCheck) {
    const std::vector<std::string> names = {"../escape.txt", "sub/../../escape.txt", "/tmp/escape.txt", "C:/escape.txt",
                                            "..\\escape.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(DataDir());
        Pack();
        SetManifestLine(ServerDir() + "/data/xversion.txt", name, Util::MD5("x") + "|1");
        Launch();
        ASSERT_TRUE(StepUntilLine("Unsafe file name in version file")) << ::testing::PrintToString(log);
        Steps(40);
        EXPECT_FALSE(Has(STARTUP));
        EXPECT_FALSE(Has("Update file: "));
        EXPECT_FALSE(fs::exists(DataDir() + "/cache/escape.txt"));
        EXPECT_FALSE(fs::exists(DataDir() + "/escape.txt"));
        EXPECT_FALSE(fs::exists(tmp.Path() / "escape.txt"));
        Shutdown();
    }
}

TEST(CacheNames, OnlyPlainRelativeNamesAreSafe) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"luaconfig.ab", true}, {"sub/deep.txt", true},
        {"a/b/c.txt", true},    {"..", false},
        {"../x", false},        {"a/../../x", false},
        {"a/./x", false},       {"/x", false},
        {"\\x", false},         {"C:/x", false},
        {"c:x", false},         {"a//x", false},
        {"a\\..\\x", false},    {"", false},
        {"x/", false},          {std::string("a\0b", 3), false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(GameManager::IsSafeCacheName(name), safe) << name;
}

TEST_F(UpdateTest, VerifyModeStartsRightAfterTheConfiguration) {
    WriteConfig(DefaultConfig() + "VERIFY#1\n");
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_FALSE(Has("Extract zip file"));
    EXPECT_FALSE(Has("check game version"));
    EXPECT_LT(Index("Load config finish"), Index(STARTUP));
    EXPECT_EQ(Labels(), (std::vector<std::string>{Lang(0), Lang(12)}));
}

// The fixture's build is 5: only a greater minimum stops start-up.
TEST_F(UpdateTest, MinimumBuildAboveThisBuildStopsStartup) {
    const std::vector<std::pair<std::string, bool>> cases = {{"4", true}, {"5", true}, {"6", false}, {"x", true}};
    for (const auto& [build, starts] : cases) {
        SCOPED_TRACE("BUILD " + build);
        fs::remove_all(DataDir());
        WriteConfig(DefaultConfig() + "BUILD#" + build + "\n");
        Launch();
        if (starts) {
            EXPECT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
        } else {
            Steps(60);
            EXPECT_FALSE(Has(STARTUP));
            EXPECT_FALSE(Has("Extract zip file"));
            ASSERT_FALSE(views.empty());
            EXPECT_EQ(views.back().label, Lang(1));
            EXPECT_LT(views.back().progress, 0.0f);
        }
        Shutdown();
    }
}

TEST_F(UpdateTest, ConfigurationIsFetchedAgainEveryThreeSecondsUntilItArrives) {
    server.SetFaults({{"/server/1.0.0/config.txt", Kind::Status, 503, 0, 0, 2}});
    Launch();
    std::vector<double> failures;
    onLine = [&](const std::string& line) {
        if (line.starts_with("Failed to Load Config File: ")) failures.push_back(engine::Time::Elapsed());
    };
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    ASSERT_EQ(failures.size(), 2u);
    // The wait, then the few frames the new request takes.
    EXPECT_GE(failures[1] - failures[0], 3.0);
    EXPECT_LE(failures[1] - failures[0], 3.0 + 4 * DT);
    EXPECT_EQ(server.RequestCount("/server/1.0.0/config.txt"), 3u);
}

TEST_F(UpdateTest, ManifestFailureRetriesTheWholeCheck) {
    server.SetFaults({{"/server/data/xversion.txt", Kind::Drop, 0, 0, 0, 1}});
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_EQ(Count("Failed to load data version file: "), 1);
    EXPECT_EQ(Count("check game version: "), 2);
    auto failed = std::find_if(views.begin(), views.end(), [](const View& v) { return v.label.starts_with(Lang(7)); });
    ASSERT_NE(failed, views.end());
    EXPECT_GT(failed->label.size(), Lang(7).size()) << "the reason follows the text";
}

TEST_F(UpdateTest, BrokenArchiveDoesNotStopStartup) {
    WriteFile(PackageDir() + "/ab.zip", "this is not a zip archive at all, just bytes");
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_TRUE(Has("Extract zip file failed: "));
    // The version check fetched what the archive should have brought.
    EXPECT_TRUE(Has("Update file: " + ServerUrl() + "/data/hello.txt?r="));
    EXPECT_TRUE(Has("fixture: main hello from data"));
    EXPECT_EQ(engine::Preferences::Shared().GetString("Version"), "1.0.0");
}

TEST_F(UpdateTest, MissingArchiveCountsAsExtracted) {
    fs::remove(PackageDir() + "/ab.zip");
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_TRUE(Has("Zip file is not found."));
    EXPECT_TRUE(Has("fixture: main hello from data"));
    EXPECT_EQ(engine::Preferences::Shared().GetString("Version"), "1.0.0");
}

TEST_F(UpdateTest, MissingSettingsFileStopsStartupWithAReason) {
    fs::remove(PackageDir() + "/Setting.xml");
    Launch();
    Steps(20);
    EXPECT_TRUE(Has("Failed to Load Setting Xml: " + PackageDir() + "/Setting.xml\n"));
    EXPECT_FALSE(Has("Load Config File"));
}

TEST_F(ChangedServer, RepairDropsTheManifestsAndStartsAgain) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN));
    GameManager* game = AppFacade::Instance().GetManager<GameManager>();
    ASSERT_NE(game, nullptr);
    // As a game's settings screen does it.
    AppFacade::Instance().GetManager<LuaManager>()->GetState()->DoString("LuaHelper.GetGameManager():RepairGame()");
    EXPECT_FALSE(fs::exists(CacheDir() + "version.txt"));
    EXPECT_FALSE(fs::exists(CacheDir() + "xversion.txt"));
    ASSERT_TRUE(StepUntil([&] { return Count(MAIN) == 2; })) << ::testing::PrintToString(log);
    EXPECT_TRUE(Has("Repair Game..."));
    EXPECT_TRUE(Has("Exit Game..."));
    EXPECT_EQ(Count(STARTUP), 2);
    // Compared by their computed digests, the cached files are current: nothing is fetched again.
    EXPECT_EQ(Count("Update file: "), 2);
    EXPECT_EQ(AppFacade::Instance().GetManager<GameManager>(), game);
}

// Leaving for the first scene in the middle of a download: the update under way gives way to the
// fresh start, which installs the file and starts the game once.
TEST_F(ChangedServer, ExitDuringADownloadStartsOverOnce) {
    server.SetFaults({{"/server/android/extra.ab", Kind::Delay, 0, 0, 0.5, 1}});
    Launch();
    ASSERT_TRUE(StepUntilLine("Update file: " + ServerUrl() + "/android/extra.ab"));
    AppFacade::Instance().GetManager<GameManager>()->ExitGame();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    Steps(20);
    EXPECT_EQ(Count(STARTUP), 1);
    EXPECT_EQ(Count(MAIN), 1);
    EXPECT_EQ(Count("Load Config File: "), 2);
    EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(200 * 1024));
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(UpdateTest, NewApplicationVersionUsesAFreshCacheFolder) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN));
    Shutdown();
    Pack("1.0.1");
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_TRUE(Has("Extract zip file: "));
    EXPECT_TRUE(fs::exists(CacheDir("1.0.1") + "hello.txt"));
    EXPECT_TRUE(fs::exists(CacheDir("1.0.0") + "hello.txt"));
    EXPECT_EQ(engine::Preferences::Shared().GetString("Version"), "1.0.1");
}

}  // namespace
}  // namespace hearth::update_test
