// The bundle manager over real bundle files: naming memo, reference counts and dependency order,
// cache folder versus packaged folder, the font bundle's language variant, typed loads, failures
// with their log lines, start-up with missing or malformed index files, and destruction.
#include <gtest/gtest.h>

#include "AssetsFixture.h"
#include "PngKit.h"
#include "engine/AssetBundle.h"
#include "engine/AudioClip.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "app/Util.h"

namespace hearth::assets_test {
namespace {

using engine::AnyAsset;

// Writes small bundles into the packaged and cache folders, starts a manager on them, and checks
// what it returns, the reference counts it keeps and the log lines it writes. A path goes through
// the config to a bundle name, the bundle opens after its manifest dependencies, and the asset is
// then taken from it. Config and manifest must be on disk, and their cache flags set, before
// Initialize reads them; other bundles open on demand. Several tests clear the log after start-up,
// so that they compare only the lines of the calls under test.
constexpr const char* CONFIG = "Sprites/Role|3\nUI|3\nConfig|2\nAudio|3\nFonts|2\nShaders|1";

class AssetManagerTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        // With these rules UI/Main/bg.png names ui_main.ab, Audio/Sound/click.mp3 names
        // audio_sound.ab and Shaders/MaskHollow.mat names shaders.ab. The bundle files the tests
        // write must follow the same naming, or a load by path will not find them.
        WriteConfig(CONFIG);
    }
    // Compares whole texts, not parts, and so tells a line written twice from one written once.
    int Count(const std::string& line) const {
        int n = 0;
        for (auto& t : logs.Texts()) n += t == line;
        return n;
    }
};

// A depends on B and C, D on C.
class ReferenceScenario : public AssetManagerTest {
protected:
    void SetUp() override {
        AssetManagerTest::SetUp();
        // ui_c.ab is needed by both ui_a.ab and ui_d.ab, so its count can reach 2 without being
        // loaded by name.
        WriteManifest(
            {{"ui_a.ab", {"ui_b.ab", "ui_c.ab"}}, {"ui_d.ab", {"ui_c.ab"}}, {"ui_b.ab", {}}, {"ui_c.ab", {}}});
        // Each bundle gets one text asset whose content is its own path, which lets a test see
        // from the text which asset it was given.
        for (const char* n : {"a", "b", "c", "d"})
            WriteTextBundle(Packaged(), std::string("ui_") + n + ".ab", {std::string("UI/") + n + "/x.txt"});
        manager = MakeInitializedManager();
        logs.Clear();
    }
    // The order is a, b, c, d, so {1, 1, 2, 1} means that ui_c.ab is held twice. Asking for a
    // count does not open a bundle, unlike GetAssetBundle.
    std::vector<int> Counts() const {
        std::vector<int> out;
        for (const char* n : {"ui_a.ab", "ui_b.ab", "ui_c.ab", "ui_d.ab"}) out.push_back(manager->GetReferenceCount(n));
        return out;
    }
    // Not deleted here: the manager belongs to a node and goes when that node is destroyed.
    AssetManager* manager = nullptr;
};

TEST_F(ReferenceScenario, SharedDependencyOutlivesTheFirstBundleReleased) {
    ASSERT_NE(manager->LoadAssetBundle("ui_a.ab"), nullptr);
    ASSERT_NE(manager->LoadAssetBundle("ui_d.ab"), nullptr);
    // Loading a takes b and c to 1 each; loading d then takes c to 2.
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 2, 1}));
    // Dependencies open first, in the manifest's order.
    EXPECT_EQ(OpenCloseLog(), (std::vector<std::string>{"+ui_b.ab", "+ui_c.ab", "+ui_a.ab", "+ui_d.ab"}));

    logs.Clear();
    manager->UnloadAssetBundle("ui_a.ab");
    // Releasing a takes b from 1 to 0 and c from 2 to 1, so c stays open for d and no closing line
    // for it is logged.
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(OpenCloseLog(), (std::vector<std::string>{"-ui_b.ab", "-ui_a.ab"}));  // dependencies first

    manager->UnloadAssetBundle("ui_d.ab");
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
    logs.Clear();
    manager->UnloadAssetBundle("ui_d.ab");  // not open: nothing happens
    EXPECT_TRUE(logs.Lines().empty());
}

// Dependencies are counted once per open bundle, so they may be released only when its last
// reference goes. The first unload takes a from 2 to 1 and leaves b and c at 1; the second closes
// all three. If each unload released them, b and c would close while a is still open.
TEST_F(ReferenceScenario, ASecondLoadCountsOnTheBundleOnlyNotItsDependencies) {
    manager->LoadAssetBundle("ui_a.ab");
    auto again = manager->LoadAssetBundle("ui_a.ab");
    EXPECT_EQ(again, manager->GetAssetBundle("ui_a.ab"));
    EXPECT_EQ(Counts(), (std::vector<int>{2, 1, 1, 0}));
    manager->UnloadAssetBundle("ui_a.ab");
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1, 0}));
    manager->UnloadAssetBundle("ui_a.ab");
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ReferenceScenario, GetAssetBundleTakesTheFirstReferenceOnly) {
    auto bundle = manager->GetAssetBundle("ui_d.ab");  // opens it: the single reference
    ASSERT_NE(bundle, nullptr);
    // An open bundle is returned as it is, without another reference, so two calls still need just
    // one release. LoadAssetBundle below does add one, which is why two unloads follow it.
    EXPECT_EQ(manager->GetAssetBundle("ui_d.ab"), bundle);
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 1, 1}));
    manager->LoadAssetBundle("ui_d.ab");
    EXPECT_EQ(manager->GetReferenceCount("ui_d.ab"), 2);
    manager->UnloadAssetBundle("ui_d.ab");
    manager->UnloadAssetBundle("ui_d.ab");
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));

    // Loading assets never takes a reference: one release closes a bundle opened by a load.
    ASSERT_TRUE(manager->LoadText("UI/d/x.txt"));
    ASSERT_TRUE(manager->LoadText("UI/d/x.txt"));
    EXPECT_EQ(manager->GetReferenceCount("ui_d.ab"), 1);
    manager->UnloadAssetBundle("ui_d.ab");
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ReferenceScenario, UncachedLoadLeavesCountsAsTheyWere) {
    // Closed before: closed after, with the dependencies opened for it; the asset stays usable.
    auto text = manager->LoadUncachedAsset("UI/a/x.txt").As<engine::TextAsset>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "UI/a/x.txt");
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(logs.Contains("Load 'x' in the AssetBundle 'ui_a.ab'."));

    // Open before: the same count after.
    manager->LoadAssetBundle("ui_d.ab");
    manager->LoadAssetBundle("ui_d.ab");
    ASSERT_TRUE(manager->LoadUncachedAsset("UI/d/x.txt"));
    // Before the uncached load d stood at 2 from the two loads and c at 1 through d. The same
    // numbers after it show that it gives back what it took and does not close a bundle others
    // still use.
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 1, 2}));
}

TEST_F(ReferenceScenario, AFailedOpenKeepsTheReferencesTakenOnItsDependencies) {
    fs::remove(Packaged() + "ui_d.ab");
    EXPECT_EQ(manager->LoadAssetBundle("ui_d.ab"), nullptr);
    EXPECT_EQ(manager->LoadAssetBundle("ui_d.ab"), nullptr);
    EXPECT_EQ(manager->GetReferenceCount("ui_c.ab"), 2);
    EXPECT_EQ(Count("Load AssetBundle failed: " + Packaged() + "ui_d.ab"), 2);
}

TEST_F(ReferenceScenario, UnloadAllClosesEverythingKeepingOrUnloadingAssets) {
    for (bool dispose : {false, true}) {
        manager->LoadAssetBundle("ui_a.ab");
        auto text = manager->LoadText("UI/c/x.txt");
        ASSERT_NE(text, nullptr);
        manager->UnloadAllAssetBundle(dispose);
        EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0})) << dispose;
        // Unloading with dispose empties the asset object itself, so even a pointer still held
        // here reads an empty text; without it the held text keeps its content.
        EXPECT_EQ(text->GetText(), dispose ? "" : "UI/c/x.txt");
        // The manifest, config and memo stay: the next load works as before.
        EXPECT_EQ(manager->LoadText("UI/b/x.txt")->GetText(), "UI/b/x.txt");
        // Closes the bundle reopened by the load above, so the second round starts with every
        // count at 0 again.
        manager->UnloadAllAssetBundle(false);
    }
}

// The config matches its keys by exact case while the memo is keyed by the lower-cased path, so
// the answer depends on the order of calls: a spelling that fails at first works once the same
// path has been found in the config's case.
TEST_F(AssetManagerTest, NamesAreMemoizedByLowerCasedPathInTheCaseFirstMet) {
    AssetManager* m = MakeInitializedManager();
    // Not a config key in this case: no name, and nothing memoized, so it repeats.
    EXPECT_EQ(m->GetAssetBundleName("ui/Main/bg.png"), "");
    EXPECT_EQ(m->GetAssetBundleName("ui/Main/bg.png"), "");
    EXPECT_EQ(Count("Failed to get AssetBundle name: ui/Main/bg.png"), 2);
    EXPECT_EQ(m->GetAssetBundleName("UI/Main/bg.png"), "ui_main.ab");
    // The same path in any case now hits the memo, even where the config would not match.
    EXPECT_EQ(m->GetAssetBundleName("ui/main/BG.png"), "ui_main.ab");
    // Comparing addresses shows that both spellings reach one stored string: the name is returned
    // by reference to the memo entry, not built anew for each call.
    EXPECT_EQ(&m->GetAssetBundleName("UI/MAIN/bg.png"), &m->GetAssetBundleName("UI/Main/bg.png"));
    EXPECT_EQ(Count("Failed to get AssetBundle name: ui/Main/bg.png"), 2);
}

TEST_F(AssetManagerTest, TypedLoadsAskForTheirTypeByFileName) {
    engine::BundleWriter w;
    ASSERT_TRUE(
        w.AddTexture("UI/Main/icons.png", test::MakePng(4, 2), {{"left", {0, 0, 2, 2}}, {"right", {2, 0, 2, 2}}}));
    // The texture and its sprite share one path here, so only the type asked for decides which of
    // the two a load returns.
    ASSERT_TRUE(w.AddTexture("UI/Main/bg.png", test::MakePng(2, 2), {{"bg", {0, 0, 2, 2}}}));
    ASSERT_TRUE(w.Add("UI/Main/View.prefab", AssetType::NodeTemplate, R"({"name": "View"})"));
    ASSERT_TRUE(w.Add("UI/Main/note.txt", AssetType::TextAsset, "hello"));
    ASSERT_TRUE(w.Write(Packaged() + "ui_main.ab"));
    WriteBundle(Packaged(), "audio_sound.ab", {{"Audio/Sound/click.mp3", AssetType::AudioClip, "ID3"}});
    WriteBundle(Packaged(), "shaders.ab", {{"Shaders/MaskHollow.mat", AssetType::Material, R"({"shader": "Hollow"})"}});
    AssetManager* m = MakeInitializedManager();

    EXPECT_EQ(m->LoadSprite("UI/Main/bg.png")->GetName(), "bg");
    EXPECT_EQ(m->LoadTexture("UI/Main/bg.png")->Width(), 2);
    EXPECT_EQ(m->LoadText("UI/Main/note.txt")->GetText(), "hello");
    EXPECT_EQ(m->LoadAudioClip("Audio/Sound/click.mp3")->GetData(), "ID3");
    EXPECT_EQ(m->LoadMaterial("Shaders/MaskHollow.mat")->GetShader(), "Hollow");
    EXPECT_EQ(m->LoadAsset("UI/Main/View.prefab").Type(), AssetType::NodeTemplate);
    EXPECT_EQ(m->LoadAsset("UI/Main/bg.png").Type(), AssetType::Texture);  // any type: the main asset
    // Loading by bundle takes the bare asset name without folder or extension, and the config
    // plays no part in it.
    EXPECT_EQ(m->LoadAsset<engine::TextAsset>("ui_main.ab", "note")->GetText(), "hello");

    std::vector<AnyAsset> all = m->LoadAll("UI/Main/icons.png");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Type(), AssetType::Texture);
    auto sprites = m->LoadSprites("UI/Main/icons.png");
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0]->GetName(), "left");
    EXPECT_EQ(sprites[1]->GetName(), "right");
    // A path with no sprites gives an empty list, so callers can loop over the result without a
    // check.
    EXPECT_TRUE(m->LoadSprites("UI/Main/none.png").empty());
}

// The lines are the complete log of the load in order, so an additional line fails the case just
// as a missing one does.
struct FailureCase {
    const char* name;
    std::function<bool(AssetManager&)> load;  // true when the load gave something
    std::vector<std::string> lines;           // "<P>" stands for the packaged bundle folder
};

// Combines the bundle fixture with the table below: each row becomes a test of its own, with new
// folders and a new manager.
class LoadFailures : public AssetManagerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailures, LogTheirLineAndGiveNothing) {
    WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/note.txt"});
    test::TempDir other;
    other.Write("bad.ab", "not a zip archive");
    // The file exists under a proper bundle name but holds plain text, so the failure comes from
    // opening it, not from finding it.
    fs::copy_file(other.Str() + "/bad.ab", Packaged() + "ui_bad.ab");
    AssetManager* m = MakeInitializedManager();
    // Start-up lines are dropped here, since the comparison below takes in the whole log.
    logs.Clear();
    const FailureCase& c = GetParam();
    EXPECT_FALSE(c.load(*m));
    std::vector<std::string> expected;
    // The table is built before any fixture exists, so it cannot know the packaged folder and
    // holds "<P>" instead. The line is taken by value because the parameter is const and the
    // marker is replaced in the copy.
    for (std::string line : c.lines) {
        if (auto at = line.find("<P>"); at != std::string::npos) line.replace(at, 3, Packaged());
        expected.push_back(line);
    }
    EXPECT_EQ(logs.Texts(), expected);
}

// The rows show how far each load gets. Without a config entry it stops at the name, before a file
// is tried. A bundle that does not open gives two lines, one for the file and one for the asset
// asked for, but an uncached load gives only the first. A wrong type reads like a missing asset,
// because the bundle is searched by name and type together.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadFailures,
    ::testing::Values(
        FailureCase{"NoConfigEntry",
                    [](AssetManager& m) { return bool(m.LoadSprite("Maps/town.png")); },
                    {"Failed to get AssetBundle name: Maps/town.png"}},
        FailureCase{"MissingBundle",
                    [](AssetManager& m) { return bool(m.LoadSprite("UI/Gone/a.png")); },
                    {"Load AssetBundle failed: <P>ui_gone.ab",
                     "Load 'UI/Gone/a.png' failed! Please load the AssetBundle 'ui_gone.ab' first."}},
        FailureCase{"NotAnArchive",
                    [](AssetManager& m) { return bool(m.LoadText("UI/Bad/a.txt")); },
                    {"Load AssetBundle failed: <P>ui_bad.ab",
                     "Load 'UI/Bad/a.txt' failed! Please load the AssetBundle 'ui_bad.ab' first."}},
        FailureCase{"AssetNotInBundle",
                    [](AssetManager& m) { return bool(m.LoadText("UI/Main/other.txt")); },
                    {"Load AssetBundle: <P>ui_main.ab", "Load Asset 'UI/Main/other.txt' Failed!!"}},
        FailureCase{"WrongType",
                    [](AssetManager& m) { return bool(m.LoadSprite("UI/Main/note.txt")); },
                    {"Load AssetBundle: <P>ui_main.ab", "Load Asset 'UI/Main/note.txt' Failed!!"}},
        FailureCase{"LoadAllNothing",
                    [](AssetManager& m) { return !m.LoadAll("UI/Main/other.png").empty(); },
                    {"Load AssetBundle: <P>ui_main.ab", "Load Asset 'UI/Main/other.png' Failed!!"}},
        FailureCase{"ByBundleNoBundle",
                    [](AssetManager& m) { return bool(m.LoadAsset<engine::TextAsset>("ui_gone.ab", "note")); },
                    {"Load AssetBundle failed: <P>ui_gone.ab", "Load 'note' failed! AssetBundle: ui_gone.ab"}},
        FailureCase{"ByBundleNoAsset",
                    [](AssetManager& m) { return bool(m.LoadAsset<engine::TextAsset>("ui_main.ab", "other")); },
                    {"Load AssetBundle: <P>ui_main.ab", "Load Asset 'other' in 'ui_main.ab' Failed!!"}},
        FailureCase{"UncachedMissingBundle",
                    [](AssetManager& m) { return bool(m.LoadUncachedAsset("UI/Gone/a.png")); },
                    {"Load AssetBundle failed: <P>ui_gone.ab"}},
        // A bundle name is a file name: one with folders never reaches the file system.
        FailureCase{"NameWithFolders",
                    [](AssetManager& m) { return bool(m.LoadAssetBundle("../ab/ui_main.ab")); },
                    {"Load AssetBundle failed: <P>../ab/ui_main.ab"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed asset load does not undo the opening of the bundle, so its one reference remains and
// still has to be released.
TEST_F(AssetManagerTest, TheAssetStaysMissingButTheBundleStaysOpen) {
    WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/note.txt"});
    AssetManager* m = MakeInitializedManager();
    EXPECT_FALSE(m->LoadText("UI/Main/other.txt"));
    EXPECT_EQ(m->GetReferenceCount("ui_main.ab"), 1);
}

TEST_F(AssetManagerTest, LinesAreWrittenOnlyWhileTheLoggerIsOn) {
    AssetManager* m = MakeInitializedManager();
    // The switch is turned off after start-up and still takes effect, so it is read when a line is
    // written, not when the manager is made.
    AppConst::IsLogger = false;
    logs.Clear();
    EXPECT_FALSE(m->LoadSprite("Maps/town.png"));
    EXPECT_FALSE(m->LoadSprite("UI/Gone/a.png"));
    EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(AssetManagerTest, FlaggedBundlesComeFromTheCacheFolder) {
    WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/packaged.txt"});
    WriteTextBundle(Cache(), "ui_main.ab", {"UI/Main/cached.txt"});
    AssetManager* m = MakeInitializedManager();
    EXPECT_TRUE(m->LoadText("UI/Main/packaged.txt"));
    // The flag only picks the folder at the moment a bundle opens, so the packaged one has to be
    // closed first; otherwise the open bundle would simply be used again.
    m->UnloadAllAssetBundle(false);

    m->AddAssetFlag("ui_main.ab");
    m->AddAssetFlag("ui_main.ab");  // twice: no difference
    EXPECT_TRUE(m->LoadText("UI/Main/cached.txt"));
    EXPECT_TRUE(logs.Contains("Load AssetBundle: " + Cache() + "ui_main.ab"));
}

// Only the two index files are flagged, so ui_main.ab itself still comes from the packaged folder.
// Its name can come only from the cached config and the count on ui_dep.ab only from the cached
// manifest, which proves that both were read there.
TEST_F(AssetManagerTest, FlagsSetBeforeInitializeReadTheIndexFilesFromTheCache) {
    WriteConfig("Other|1");  // packaged: would name nothing under UI
    WriteConfig(CONFIG, Cache());
    WriteManifest({{"ui_main.ab", {"ui_dep.ab"}}}, Cache());
    WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/a.txt"});
    WriteTextBundle(Packaged(), "ui_dep.ab", {"UI/Dep/b.txt"});
    AssetManager* m = MakeManager();
    m->AddAssetFlag("assetconfig.ab");
    m->AddAssetFlag("index.ab");
    m->Initialize();
    EXPECT_TRUE(m->isInit);
    EXPECT_TRUE(m->LoadText("UI/Main/a.txt"));
    EXPECT_EQ(m->GetReferenceCount("ui_dep.ab"), 1);
}

class FontVariant : public AssetManagerTest {
protected:
    void SetUp() override {
        AssetManagerTest::SetUp();
        // The manifest names only the neutral font bundle; the language is put in when the file is
        // opened, so one manifest serves all languages.
        WriteManifest({{"ui_main.ab", {"fonts_text.ab"}}});
        WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/a.txt"});
        // Both files go into both folders, so a wrong choice of folder or language still opens
        // something, and the logged path is what tells the four apart.
        for (const char* file : {"fonts_text.ab", "fonts_text_th.ab"}) {
            WriteTextBundle(Packaged(), file, {std::string("Fonts/") + file + ".txt"});
            WriteTextBundle(Cache(), file, {std::string("Fonts/") + file + ".txt"});
        }
        // The source is static, shared by the managers of the whole process, so it is set anew for
        // each test.
        AssetManager::SetFontCodeSource([] { return std::string("th"); });
    }
};

// With the switch on and the code th, fonts_text.ab is opened from the file fonts_text_th.ab. The
// cache flag is looked up under that final file name: in the third case the switch is off, so the
// flag on the Thai file does not matter and the neutral file opens from the packaged folder,
// although the cache has a copy too.
TEST_F(FontVariant, TheLanguagesFontFileOpensUnderTheNeutralName) {
    struct Case {
        bool multiLanguage;
        bool flagged;
        std::string opened;
    };
    for (const Case& c :
         {Case{true, false, Packaged() + "fonts_text_th.ab"}, Case{true, true, Cache() + "fonts_text_th.ab"},
          Case{false, true, Packaged() + "fonts_text.ab"}}) {
        AppConst::IsMultiLanguage = c.multiLanguage;
        AssetManager* m = MakeInitializedManager();
        if (c.flagged) m->AddAssetFlag("fonts_text_th.ab");
        logs.Clear();
        ASSERT_NE(m->LoadAssetBundle("ui_main.ab"), nullptr);
        EXPECT_TRUE(logs.Contains("Load AssetBundle: " + c.opened)) << c.opened;
        // Counts are kept under the neutral name, so callers release fonts_text.ab whatever
        // language file was opened for it.
        EXPECT_EQ(m->GetReferenceCount("fonts_text.ab"), 1);
        EXPECT_EQ(m->GetReferenceCount("fonts_text_th.ab"), 0);
        m->UnloadAllAssetBundle(false);
    }
}

// A language without its font file: the log names the file that did not open, not only the
// language-neutral bundle name the load asked for.
TEST_F(FontVariant, AMissingLanguageFileIsNamedInTheLog) {
    WriteConfig("UI|3\nFonts|2");
    AppConst::IsMultiLanguage = true;
    AssetManager::SetFontCodeSource([] { return std::string("kr"); });
    AssetManager* m = MakeInitializedManager();
    logs.Clear();
    // The neutral file is still on disk at this point, yet the load fails: there is no fall-back
    // from a missing language file to it.
    EXPECT_FALSE(m->LoadText("Fonts/text.ttf"));
    EXPECT_TRUE(logs.Contains("Load AssetBundle failed: " + Packaged() + "fonts_text_kr.ab"));
    EXPECT_TRUE(logs.Contains("Load 'Fonts/text.ttf' failed! Please load the AssetBundle 'fonts_text.ab' first. "
                              "(its file for this language, fonts_text_kr.ab, did not open)"))
        << ::testing::PrintToString(logs.Texts());
    // With the switch off the neutral file is the file: nothing more to say.
    AppConst::IsMultiLanguage = false;
    fs::remove(Packaged() + "fonts_text.ab");
    logs.Clear();
    EXPECT_FALSE(m->LoadText("Fonts/text.ttf"));
    EXPECT_TRUE(logs.Contains("Load 'Fonts/text.ttf' failed! Please load the AssetBundle 'fonts_text.ab' first."));
    EXPECT_FALSE(logs.Contains("its file for this language"));
}

TEST_F(FontVariant, AnOpenFontBundleStaysAcrossALanguageChange) {
    AppConst::IsMultiLanguage = true;
    AssetManager* m = MakeInitializedManager();
    auto thai = m->LoadAssetBundle("fonts_text.ab");
    AssetManager::SetFontCodeSource([] { return std::string("kr"); });
    EXPECT_NE(m->LoadAssetBundle("ui_main.ab"), nullptr);
    EXPECT_EQ(m->GetAssetBundle("fonts_text.ab"), thai);
    // One reference comes from the direct load and one from ui_main.ab, which found the bundle
    // open under its neutral name. No file for kr exists, so opening it again for the new language
    // would have failed.
    EXPECT_EQ(m->GetReferenceCount("fonts_text.ab"), 2);
}

// The errors list holds just the error-level lines, in order, with "<P>" in place of the packaged
// folder.
struct StartCase {
    const char* name;
    bool index;
    const char* config;  // null: no assetconfig.ab
    std::vector<std::string> errors;
    const char* named;  // what "UI/Main/a.txt" names afterwards
};

// Built on AssetsTest rather than AssetManagerTest, whose SetUp would write a config and so spoil
// the case that needs none.
class StartUp : public AssetsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, ReportsMissingOrMalformedFilesAndAnswersWhatItCan) {
    const StartCase& c = GetParam();
    if (c.index) WriteManifest({{"ui_main.ab", {}}});
    if (c.config) WriteConfig(c.config);
    AssetManager* m = MakeManager();
    m->Initialize();
    // Holds for the failing rows too: isInit says that start-up has run, not that both index files
    // were read.
    EXPECT_TRUE(m->isInit);
    std::vector<std::string> errors;
    for (auto& l : logs.Lines())
        if (l.level == engine::LogLevel::Error) {
            std::string t = l.text;
            // The reverse of the replacement in LoadFailures: here the real folder in the log is
            // turned into the marker before the comparison.
            if (auto at = t.find(Packaged()); at != std::string::npos) t.replace(at, Packaged().size(), "<P>");
            errors.push_back(t);
        }
    EXPECT_EQ(errors, c.errors);
    // Asked only after the errors are collected, because a path without a name writes a log line
    // of its own.
    EXPECT_EQ(m->GetAssetBundleName("UI/Main/a.txt"), c.named);
}

// In the row BadLines the good line UI|1 survives its bad neighbours, and the first of two equal
// keys wins: the name is ui.ab, by the rule 1 and not 2. The final line feed starts an empty
// fourth line, which is reported as blank.
INSTANTIATE_TEST_SUITE_P(
    Table, StartUp,
    ::testing::Values(StartCase{"NoIndex", false, "UI|1", {"Load AssetBundleManifest failed: <P>index.ab"}, "ui.ab"},
                      StartCase{"NoConfig", true, nullptr, {"Load AssetConfig failed: <P>assetconfig.ab"}, ""},
                      StartCase{"BadLines",
                                true,
                                "UI|1\nAudio\nUI|2\n",
                                {"Bad AssetConfig line 2 in <P>assetconfig.ab: no \"|\" in \"Audio\"",
                                 "Bad AssetConfig line 3 in <P>assetconfig.ab: repeated key \"UI\"",
                                 "Bad AssetConfig line 4 in <P>assetconfig.ab: blank line"},
                                "ui.ab"},
                      StartCase{
                          "RuleNotAnInteger",
                          true,
                          "UI|one",
                          {"Bad AssetConfig line 1 in <P>assetconfig.ab: the rule \"one\" of \"UI\" is not an integer"},
                          ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetManagerTest, TemplatesFromBundlesFindTheirSpritesInOtherBundles) {
    WriteManifest({{"ui_main.ab", {"ui_common.ab"}}, {"ui_common.ab", {}}});
    engine::BundleWriter common;
    ASSERT_TRUE(common.AddTexture("UI/Common/icon.png", test::MakePng(3, 3), {{"icon", {0, 0, 3, 3}}}));
    ASSERT_TRUE(common.Write(Packaged() + "ui_common.ab"));
    WriteBundle(Packaged(), "ui_main.ab",
                {{"UI/Main/Panel.prefab", AssetType::NodeTemplate,
                  R"({"rect": {}, "components": [{"type": "Image", "sprite": "UI/Common/icon.png"}],
                      "children": [{"name": "Missing", "rect": {}, "components": [{"type": "Image", "sprite": "UI/Common/gone"}]}]})"}});
    AssetManager* m = MakeInitializedManager();
    auto tpl = m->LoadAsset("UI/Main/Panel.prefab").As<engine::NodeTemplate>();
    ASSERT_NE(tpl, nullptr);
    engine::Node* node = tpl->Instantiate();
    ASSERT_NE(node, nullptr);
    auto* image = node->Get<engine::Image>();
    ASSERT_NE(image->GetSprite(), nullptr);
    EXPECT_EQ(image->GetSprite()->GetName(), "icon");
    // The width of 3 matches the picture written to ui_common.ab, so the sprite brought its
    // texture along from the other bundle.
    EXPECT_EQ(image->GetSprite()->GetTexture()->Width(), 3);
    // An asset that is not found leaves its field empty; the node is made all the same.
    EXPECT_EQ(node->Find("Missing")->Get<engine::Image>()->GetSprite(), nullptr);
    EXPECT_TRUE(logs.Contains("Load Asset 'UI/Common/gone' Failed!!"));

    // A built-in template has no asset source: an asset field is an error naming the place.
    std::string error;
    auto builtin =
        engine::NodeTemplate::Parse("Builtin", R"({"components": [{"type": "Image", "sprite": "UI/x.png"}]})", &error);
    ASSERT_NE(builtin, nullptr) << error;
    // Parse accepted the template above and only Instantiate fails, because asset fields are
    // looked up when nodes are made. Without a source no node is made at all, unlike a template
    // from a bundle, where a missing asset only leaves the field empty.
    EXPECT_EQ(builtin->Instantiate(), nullptr);
    EXPECT_TRUE(logs.Contains("template \"Builtin\": at /components/0/sprite: no asset source for \"UI/x.png\""));
}

TEST_F(AssetManagerTest, MaterialsFindTheirTexturesThroughTheManager) {
    WriteManifest({{"shaders.ab", {"ui_common.ab"}}});
    engine::BundleWriter common;
    // No sprites are listed, so the material can only be given the texture itself; its height of 5
    // differs from its width of 2 and identifies it below.
    ASSERT_TRUE(common.AddTexture("UI/Common/mask.png", test::MakePng(2, 5), {}));
    ASSERT_TRUE(common.Write(Packaged() + "ui_common.ab"));
    WriteBundle(
        Packaged(), "shaders.ab",
        {{"Shaders/MaskHollow.mat", AssetType::Material,
          R"({"shader": "Hollow", "floats": {"_Radius": 0.5}, "textures": {"_MainTex": "UI/Common/mask.png"}})"}});
    AssetManager* m = MakeInitializedManager();
    auto material = m->LoadMaterial("Shaders/MaskHollow.mat");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetTexture("_MainTex"), nullptr);
    EXPECT_EQ(material->GetTexture("_MainTex")->Height(), 5);
    engine::Material copy = *material;  // effects change copies
    // Materials are shared by those who load them, so a change must go to a copy: the copy gets 1
    // while the loaded one keeps 0.5.
    copy.SetFloat("_Radius", 1);
    EXPECT_FLOAT_EQ(material->GetFloat("_Radius"), 0.5f);
}

TEST_F(AssetManagerTest, UnloadingOneAssetAndUnusedAssets) {
    WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/a.txt", "UI/Main/b.txt"});
    AssetManager* m = MakeInitializedManager();
    auto a = m->LoadText("UI/Main/a.txt");
    m->UnloadAsset(AnyAsset(a));
    // The asset object is emptied in place, so a pointer still held stays valid but has no
    // content. The next load reads the asset from the bundle again instead of returning the
    // emptied one.
    EXPECT_EQ(a->GetBytes(), "");
    EXPECT_EQ(m->LoadText("UI/Main/a.txt")->GetText(), "UI/Main/a.txt");  // read again

    // A weak pointer does not count as a use, so nothing in this test keeps b alive, while held
    // keeps a in use. The clearing must therefore drop the first and spare the second.
    std::weak_ptr<engine::TextAsset> b = m->LoadText("UI/Main/b.txt");
    auto held = m->LoadText("UI/Main/a.txt");
    Util::ClearMemory();  // the manager installs the unloading of unused assets
    EXPECT_TRUE(b.expired());
    EXPECT_EQ(held->GetText(), "UI/Main/a.txt");
}

TEST_F(AssetManagerTest, DestroyingTheManagerClosesBundlesKeepingAssets) {
    WriteTextBundle(Packaged(), "ui_main.ab", {"UI/Main/a.txt"});
    AssetManager* m = MakeInitializedManager();
    // The bundle pointer is kept so that the closed state can still be asked for once the manager
    // is gone.
    auto bundle = m->LoadAssetBundle("ui_main.ab");
    auto text = m->LoadText("UI/Main/a.txt");
    // Destroyed at once rather than later, so the checks below already see the state the manager
    // leaves behind.
    engine.DestroyImmediate(m->GetNode());
    EXPECT_FALSE(bundle->IsOpen());
    EXPECT_EQ(text->GetText(), "UI/Main/a.txt");
    // Templates loaded earlier no longer reach a manager: their asset fields stay empty.
    EXPECT_EQ(engine::AssetBundle::GetAssetResolver(), nullptr);
}

}  // namespace
}  // namespace hearth::assets_test
