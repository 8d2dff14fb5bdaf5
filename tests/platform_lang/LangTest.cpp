// The display language: the starting language from the saved choice or the device, the
// multi-language switch, the font and currency tables with their fallbacks, the font bundle
// following the language, and the three language components.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "assets/PngKit.h"
#include "engine/AssetBundleManifest.h"
#include "engine/BundleWriter.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/UIRect.h"
#include "assets/AssetManager.h"
#include "platform/LangManager.h"
#include "platform/UILanguageImage.h"
#include "platform/UILanguageSelector.h"
#include "platform/UILanguageTexture.h"
#include "script/ScriptFixture.h"

namespace hearth::platform_lang_test {

using engine::Preferences;

// Each test plants a system language and a saved choice with Device, sets the multi-language
// switch, and then runs Initialize again on the one LangManager that AppFacade holds. Initialize
// therefore stands for a start of the game, and a test can make several starts in a row.
class LangTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        lang = AppFacade::Instance().GetManager<LangManager>();
        // Fatal on purpose: gtest skips the test body when SetUp fails this way, and the bodies
        // use lang without checking it.
        ASSERT_NE(lang, nullptr);
    }
    void TearDown() override {
        // The switch is a static that outlives the fixture, so it goes back to off here; otherwise
        // a test that turned it on would change the starting language of later tests in the same
        // process.
        AppConst::IsMultiLanguage = false;
        ScriptTest::TearDown();
    }
    // A fresh install's store, holding `saved` under the language key when it is not empty, on a
    // device whose system language is `system`.
    void Device(const std::string& system, const std::string& saved) {
        // The old folder must go before Open, or a choice saved by one table row would leak into
        // the next. In the first table the row that saves "en" with the switch off is followed by
        // one with no saved choice, which expects an empty key.
        std::filesystem::remove_all(data.Path() / "prefs");
        Preferences::Shared().Open((data.Path() / "prefs").string());
        // An empty `saved` leaves the key absent instead of storing an empty string, as on a
        // device where no language was ever chosen.
        if (!saved.empty()) Preferences::Shared().SetString(LangManager::SAVE_KEY, saved);
        ASSERT_TRUE(engine::AppFacts::Shared().LoadProfileText(R"({"systemLanguage": ")" + system + "\"}"));
    }

    LangManager* lang = nullptr;
    test::LogCapture logs;
};

// Runs one start per row on the same manager and checks the language, its font and its currency
// sign, together with what was logged and what was left in the store.
TEST_F(LangTest, StartingLanguageFontAndCurrencyByDeviceAndSavedChoice) {
    // The sign is spelled as its UTF-8 bytes, so the comparison does not depend on the encoding
    // assumed for this source file.
    const std::string YUAN = "\xEF\xBF\xA5";
    struct Case {
        const char* system;
        const char* saved;
        bool multi;
        const char* current;
        const char* font;
        std::string currency;
    };
    // The font and the sign fall back separately. With "en" saved the font is "zh" but the sign is
    // "$", so English shares only the font with Chinese; "hk" has its own font and also "$". With
    // the switch off, neither the saved "en" nor the Korean device matters, and all three values
    // are those of "zh".
    const Case cases[] = {
        {"Thai", "", true, "th", "th", "$"},
        {"Korean", "", true, "kr", "kr", "$"},
        {"ChineseTraditional", "", true, "zh", "zh", YUAN},
        {"ChineseSimplified", "", true, "zh", "zh", YUAN},
        {"English", "", true, "zh", "zh", YUAN},  // the device never yields "en" or "hk"
        {"Thai", "en", true, "en", "zh", "$"},    // a saved choice wins; English uses the zh font
        {"Korean", "hk", true, "hk", "hk", "$"},
        {"Thai", "fr", true, "fr", "zh", "$"},    // unknown code: English's font and sign
        {"Thai", "en", false, "zh", "zh", YUAN},  // switch off: always zh
        {"Korean", "", false, "zh", "zh", YUAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " saved=" + c.saved + (c.multi ? " on" : " off"));
        Device(c.system, c.saved);
        // Set before Initialize, so that all three inputs of the row are in place when the
        // starting language is worked out.
        AppConst::IsMultiLanguage = c.multi;
        // Drops the lines of the previous row; the check that a line is absent would otherwise
        // fail on an old one.
        logs.Clear();
        lang->Initialize();
        EXPECT_EQ(lang->Current(), c.current);
        EXPECT_EQ(lang->Font(), c.font);
        EXPECT_EQ(lang->Currency(), c.currency);
        EXPECT_EQ(lang->Enabled(), c.multi);
        // Comparing the two booleans tests both directions: the system language is logged when
        // nothing is saved, and must not be logged when a saved choice makes the device
        // irrelevant.
        EXPECT_EQ(logs.Contains(std::string("System Language: ") + c.system), std::string(c.saved).empty());
        // The log names the chosen code even when the switch hides it.
        const std::string chosen = *c.saved ? c.saved : LangManager::CodeForSystemLanguage(c.system);
        // For the Thai device with "en" saved and the switch off this expects "en", although
        // Current() has just returned "zh".
        EXPECT_TRUE(logs.Contains("Current Language: " + chosen));
        // The starting language is never written; only Change writes.
        EXPECT_EQ(Preferences::Shared().GetString(LangManager::SAVE_KEY), c.saved);
    }
}

// The device is Thai, so after the second Initialize "kr" can only have come from the stored key;
// had the choice been lost, the restart would give "th".
TEST_F(LangTest, ChangeSavesTheChoiceForTheNextStart) {
    Device("Thai", "");
    AppConst::IsMultiLanguage = true;
    lang->Initialize();
    lang->Change("kr");
    EXPECT_EQ(lang->Current(), "kr");
    EXPECT_EQ(Preferences::Shared().GetString(LangManager::SAVE_KEY), "kr");
    // Written out explicitly, so the reopened store below has a file to read and the test does not
    // rest on any automatic saving.
    ASSERT_TRUE(Preferences::Shared().Save());
    // Opens the same folder directly and not through Device, which would delete the choice this
    // test is about.
    Preferences::Shared().Open((data.Path() / "prefs").string());
    lang->Initialize();
    EXPECT_EQ(lang->Current(), "kr");
    EXPECT_EQ(lang->Font(), "kr");
}

TEST_F(LangTest, LuaSeesTheManagerAndItsCodes) {
    Device("Thai", "");
    AppConst::IsMultiLanguage = true;
    lang->Initialize();
    // One joined string checks the five codes at once, in the order zh, hk, en, th, kr. A constant
    // missing on the Lua side would be nil, and joining nil is a Lua error, so it could not go
    // unnoticed.
    EXPECT_EQ(Eval("LangManager.ZH_CN .. LangManager.ZH_HK .. LangManager.ENG .. LangManager.TH .. LangManager.KR"),
              "zhhkenthkr");
    // `font` and `cur` are left global because the Eval calls below are separate chunks and could
    // not see locals. The font is read after Change, so it must already be that of English, which
    // is "zh".
    Run("local m = LuaHelper.GetLangManager(); m:Change(LangManager.ENG); font = m:Font(); cur = m:Current()");
    EXPECT_EQ(Eval("cur"), "en");
    EXPECT_EQ(Eval("font"), "zh");
}

// Real bundles in the packaged folder: the font files and the language-specific images.
class LangAssetsTest : public LangTest {
protected:
    // All bundles are written first and the asset manager is initialized last, so the index, the
    // config and the content are on disk before it starts. The multi-language switch is turned on
    // here for every test of this fixture.
    void SetUp() override {
        LangTest::SetUp();
        const std::string folder = AppConst::AssetsPath();
        std::filesystem::create_directories(folder);
        // The lambda returns nothing, as ASSERT_TRUE requires. A failed write leaves only the
        // lambda, but the failure is recorded and carries the writer's error text.
        auto write = [&](const std::string& file, engine::BundleWriter& w) {
            std::string error;
            ASSERT_TRUE(w.Write(folder + file, &error)) << error;
        };
        engine::BundleWriter index;
        index.Add("AssetBundleManifest", engine::AssetType::Manifest,
                  engine::AssetBundleManifest(std::map<std::string, std::vector<std::string>>{}).ToJson());
        write("index.ab", index);
        engine::BundleWriter config;  // "Sprites/Login/..." lives in "sprites_login.ab"
        // One folder per line. Lower case, with "_" in place of "/", gives the name of the bundle
        // file written further down, so "Textures/Bg" belongs to "textures_bg.ab".
        config.Add("AssetConfig", engine::AssetType::TextAsset, "Sprites/Login|1\nTextures/Bg|1");
        write("assetconfig.ab", config);
        // Only "th" and "zh" have a font file of their own. The file without a suffix exists too,
        // so a successful load alone would not prove that the language was respected; the font
        // test checks the file name in the log.
        for (const char* file : {"fonts_text.ab", "fonts_text_th.ab", "fonts_text_zh.ab"}) {
            engine::BundleWriter font;
            font.Add(std::string("Fonts/") + file + ".txt", engine::AssetType::TextAsset, file);
            write(file, font);
        }
        // Thai and English variants only.
        engine::BundleWriter sprites;
        // The variants differ in width, 2 against 4 pixels, so a test can tell from the size which
        // one was loaded. Each sprite rect covers its whole texture and bears the name of its
        // variant.
        sprites.AddTexture("Sprites/Login/title_th.png", test::MakePng(2, 2), {{"title_th", {0, 0, 2, 2}}});
        sprites.AddTexture("Sprites/Login/title_en.png", test::MakePng(4, 2), {{"title_en", {0, 0, 4, 2}}});
        write("sprites_login.ab", sprites);
        engine::BundleWriter textures;
        // No sprite rects here: UILanguageTexture puts the whole texture on a RawImage.
        textures.AddTexture("Textures/Bg/hall_th.png", test::MakePng(2, 2), {});
        textures.AddTexture("Textures/Bg/hall_en.png", test::MakePng(4, 2), {});
        write("textures_bg.ab", textures);
        assets = AppFacade::Instance().GetManager<AssetManager>();
        assets->Initialize();
        AppConst::IsMultiLanguage = true;
    }
    // An English device alone would start in "zh", so any other language seen in these tests comes
    // from the saved code. This works only with the switch on, which SetUp sees to.
    void Language(const std::string& code) {
        Device("English", code);
        lang->Initialize();
    }
    // A UI node with the widget W and the language component C set up by `setup`, then started.
    template <class W, class C>
    W* Start(std::function<void(C&)> setup) {
        // The node stays detached while the widget and the component are added and `setup` fills
        // in the fields. The component reads those fields when it starts, so setting them after
        // Adopt would be too late.
        auto node = engine::Node::CreateDetached("Lang", engine::Node::Kind::UI);
        W* widget = node->Add<W>();
        setup(*node->Add<C>());
        // The engine owns the node from here on. Moving the unique_ptr does not move the node
        // itself, so the returned widget pointer stays valid for as long as the engine keeps the
        // node.
        engine.Adopt(std::move(node));
        return widget;
    }

    AssetManager* assets = nullptr;
};

TEST_F(LangAssetsTest, TheFontBundleFollowsTheLanguage) {
    struct Case {
        const char* language;
        const char* file;
    };
    // Neither "en" nor "fr" has a font of its own; Font() gives "zh" for both, and that picks the
    // file.
    for (const Case& c :
         {Case{"th", "fonts_text_th.ab"}, Case{"en", "fonts_text_zh.ab"}, Case{"fr", "fonts_text_zh.ab"}}) {
        Language(c.language);
        logs.Clear();
        // The caller asks for the same FontName in every language; the asset manager chooses the
        // actual file.
        ASSERT_NE(assets->LoadAssetBundle(AppConst::FontName), nullptr) << c.language;
        EXPECT_TRUE(logs.Contains("Load AssetBundle: " + AppConst::AssetsPath() + c.file)) << c.language;
        // Unloads the bundle so that the next language has to load its file again and log the line
        // the check looks for.
        assets->UnloadAllAssetBundle(false);
    }
}

// Images fall back differently from fonts: an unknown code such as "fr" takes the "zh" font but
// the English picture, and even "zh" gets the English picture when it has no file of its own.
TEST_F(LangAssetsTest, ImagesAndTexturesTakeTheLanguageFileElseEnglish) {
    struct Case {
        const char* language;
        const char* sprite;
        int width;  // of the texture; 0 when there is none
    };
    const Case cases[] = {
        {"th", "title_th", 2},
        {"fr", "title_en", 4},  // no "_fr" file: the English one
        {"zh", "title_en", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Language(c.language);
        engine::Image* image = Start<engine::Image, UILanguageImage>([](UILanguageImage& u) {
            u.module = "Login";
            u.sprite = "title";
        });
        // Fatal, because the next line reads through the sprite pointer.
        ASSERT_NE(image->GetSprite(), nullptr);
        EXPECT_EQ(image->GetSprite()->GetName(), c.sprite);
        engine::RawImage* raw = Start<engine::RawImage, UILanguageTexture>([](UILanguageTexture& u) {
            u.folder = "Bg";
            u.name = "hall";
        });
        ASSERT_NE(raw->GetTexture(), nullptr);
        EXPECT_EQ(raw->GetTexture()->Width(), c.width);
        // The component also fits the rect to the texture it loaded, so the "th" row expects a
        // width of 2 and the others 4. The height is 2 in both variants and would tell nothing.
        EXPECT_FLOAT_EQ(raw->GetNode()->GetRect()->GetSizeDelta().x, static_cast<float>(c.width));
    }
}

TEST_F(LangAssetsTest, MissingFilesOrFieldsLeaveTheWidgetEmpty) {
    Language("th");
    // Neither "_th" nor "_en" exists: no sprite, both failures logged by the asset manager.
    logs.Clear();
    engine::Image* image = Start<engine::Image, UILanguageImage>([](UILanguageImage& u) {
        u.module = "Login";
        u.sprite = "missing";
    });
    EXPECT_EQ(image->GetSprite(), nullptr);
    EXPECT_TRUE(logs.Contains("missing_th.png"));
    EXPECT_TRUE(logs.Contains("missing_en.png"));
    // An unset field loads nothing at all.
    logs.Clear();
    // Only `folder` is set and `name` stays empty. That no "Textures/" path appears in the log
    // shows that the load was never tried, and not merely that it failed.
    engine::RawImage* raw = Start<engine::RawImage, UILanguageTexture>([](UILanguageTexture& u) { u.folder = "Bg"; });
    EXPECT_EQ(raw->GetTexture(), nullptr);
    EXPECT_FALSE(logs.Contains("Textures/"));
}

// The selector asks lang_mgr.get_one(module, index) when its node is adopted, and replaces the
// text only if Lua returns something.
TEST_F(LangTest, SelectorAsksLuaAndKeepsItsTextWhenLuaGivesNothing) {
    // The reply is built from both arguments, so "login#3" proves that module and index arrive,
    // and in that order. `asked` counts the calls, which separates "Lua returned nil" from "Lua
    // was not called".
    Run(R"(
        asked = 0
        lang_mgr = { get_one = function(module, index)
            asked = asked + 1
            if module == "silent" then return nil end
            return module .. "#" .. index
        end }
    )");
    struct Case {
        const char* module;
        int index;
        const char* text;
        int asked;
    };
    const Case cases[] = {
        {"login", 3, "login#3", 1}, {"silent", 1, "before", 1}, {"", 1, "before", 0},  // no module: Lua is not asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // The Lua state is shared by the rows, so the counter starts again for each one.
        Run("asked = 0");
        auto node = engine::Node::CreateDetached("Label", engine::Node::Kind::UI);
        engine::Text* text = node->Add<engine::Text>();
        // Set before the selector starts; the "silent" row and the row without a module must leave
        // exactly this text.
        text->SetText("before");
        UILanguageSelector* selector = node->Add<UILanguageSelector>();
        selector->module = c.module;
        selector->index = c.index;
        engine.Adopt(std::move(node));
        EXPECT_EQ(text->GetText(), c.text);
        EXPECT_EQ(Eval("asked"), std::to_string(c.asked));
    }
}

}  // namespace hearth::platform_lang_test
