// hearth-pack on a small game folder (tests/fixtures/pack_game, images made here): bundle
// names, dependencies, manifests checked with md5sum, determinism, the packed package running
// through the asset manager, and the inputs it rejects.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "app/AppConst.h"
#include "app/AppTestSupport.h"
#include "app/SettingsFile.h"
#include "assets/AssetManager.h"
#include "assets/PngKit.h"
#include "engine/AppFacts.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "engine/Material.h"
#include "engine/Shader.h"
#include "engine/mvc/Facade.h"
#include "sproto/Schema.h"

#ifndef HEARTH_PACK_EXE
#define HEARTH_PACK_EXE HEARTH_BINARY_DIR "/tools/pack/hearth-pack"
#endif

namespace hearth {
namespace {

namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string out, err;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class PackTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HEARTH_PACK_EXE)) << "build the hearth-pack target first";
        game = dir.Path() / "game";
        fs::copy(fs::path(HEARTH_FIXTURES) / "pack_game", game, fs::copy_options::recursive);
        WriteFile("content/UI/Common/icon.png", test::MakePng(3, 3, {255, 0, 0, 255}));
        WriteFile("content/UI/Common/icons.png", test::MakePng(2, 2, [](int, int y) {
                      return y == 0 ? test::Rgba{255, 0, 0, 255} : test::Rgba{0, 0, 255, 255};
                  }));
        WriteFile("content/UI/Common/mask.png", test::MakePng(4, 1));
    }
    void WriteFile(const std::string& rel, const std::string& bytes) const {
        fs::create_directories((game / rel).parent_path());
        std::ofstream(game / rel, std::ios::binary) << bytes;
    }
    Result Pack(const fs::path& out, const std::string& extra = "") const {
        return Exec(Quote(game.string()) + " --out " + Quote(out.string()) + " " + extra);
    }
    Result Exec(const std::string& args) const {
        const std::string outFile = (dir.Path() / "stdout.txt").string(),
                          errFile = (dir.Path() / "stderr.txt").string();
        int status = std::system(
            (std::string(HEARTH_PACK_EXE) + " " + args + " > " + Quote(outFile) + " 2> " + Quote(errFile)).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(outFile), test::ReadFile(errFile)};
    }
    // Every file below `root`, relative path -> bytes.
    static std::map<std::string, std::string> Tree(const fs::path& root) {
        std::map<std::string, std::string> files;
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files[e.path().lexically_relative(root).generic_string()] = test::ReadFile(e.path());
        return files;
    }
    static std::string Md5sum(const fs::path& file) {
        FILE* pipe = popen(("md5sum " + Quote(file.string())).c_str(), "r");
        char line[512] = {};
        std::string out = pipe && std::fgets(line, sizeof line, pipe) ? line : "";
        if (pipe) pclose(pipe);
        return out.substr(0, out.find(' '));
    }

    test::TempDir dir;
    fs::path game;
};

TEST_F(PackTest, NamesBundlesAndRecordsDependencies) {
    const fs::path out = dir.Path() / "out";
    Result run = Pack(out);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("[15/15] ui_main.ab"), std::string::npos) << run.out;  // progress

    std::set<std::string> files;
    for (auto& e : fs::directory_iterator(out / "package" / "ab")) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"assetconfig.ab", "audio_sound.ab", "config_item.ab", "fonts_text.ab",
                                            "fonts_text_hk.ab", "fonts_text_kr.ab", "fonts_text_th.ab",
                                            "fonts_text_zh.ab", "index.ab", "lua32.ab", "lua64.ab", "luaconfig.ab",
                                            "shaders.ab", "ui_common.ab", "ui_main.ab", "version.txt"}));

    auto index = engine::AssetBundle::LoadFromFile((out / "package/ab/index.ab").string());
    ASSERT_NE(index, nullptr);
    auto manifest = index->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetAllDependencies("ui_main.ab"), (std::vector<std::string>{"ui_common.ab"}));
    EXPECT_EQ(manifest->GetAllDependencies("shaders.ab"), (std::vector<std::string>{"ui_common.ab"}));
    EXPECT_TRUE(manifest->GetAllDependencies("ui_common.ab").empty());
    EXPECT_TRUE(manifest->GetAllDependencies("lua64.ab").empty());

    auto text = [&](const std::string& bundle, const std::string& asset) {
        auto b = engine::AssetBundle::LoadFromFile((out / "package/ab" / bundle).string());
        auto t = b ? b->LoadAsset<engine::TextAsset>(asset) : nullptr;
        return t ? std::string(t->GetText()) : std::string("<none>");
    };
    EXPECT_EQ(text("luaconfig.ab", "LuaConfig"), "lua32.ab\nlua64.ab");
    EXPECT_EQ(text("assetconfig.ab", "AssetConfig"), "UI|3\nShaders|1\nConfig|2\nAudio|3\nFonts|2\nLua64|1\nLua32|1");
    EXPECT_EQ(text("lua64.ab", "main.lua.bytes"), "function main() end\n");
    EXPECT_EQ(text("lua32.ab", "view.lua.bytes"), "return {}\n");

    // The first-install archive: the data files and their manifest.
    int code = 0;
    zip_t* z = zip_open((out / "package/ab.zip").c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    std::vector<std::string> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) entries.push_back(zip_get_name(z, i, 0));
    zip_discard(z);
    EXPECT_EQ(entries, (std::vector<std::string>{"item.txt", "sub/hero.txt", "xversion.txt"}));
    EXPECT_EQ(test::ReadFile(out / "server/1.0.0/config.txt"), "ASSET#http://127.0.0.1:8000/\n");
    EXPECT_EQ(test::ReadFile(out / "package/Setting.xml"), test::ReadFile(game / "settings.xml"));
}

TEST_F(PackTest, ManifestsAgreeWithMd5sum) {
    const fs::path out = dir.Path() / "out";
    ASSERT_EQ(Pack(out).code, 0);
    EXPECT_EQ(test::ReadFile(out / "package/ab/version.txt"), test::ReadFile(out / "server/android/version.txt"));
    struct Tree {
        fs::path manifest;
        fs::path folder;
        std::size_t entries;
    };
    for (const Tree& t : {Tree{out / "server/android/version.txt", out / "server/android", 15},
                          Tree{out / "server/data/xversion.txt", out / "server/data", 2}}) {
        std::istringstream lines(test::ReadFile(t.manifest));
        std::size_t n = 0;
        for (std::string line; std::getline(lines, line); ++n) {
            auto bar = line.find('|'), bar2 = line.rfind('|');
            ASSERT_NE(bar, bar2) << line;
            const fs::path file = t.folder / line.substr(0, bar);
            EXPECT_EQ(line.substr(bar + 1, bar2 - bar - 1), Md5sum(file)) << line;
            EXPECT_EQ(std::stoull(line.substr(bar2 + 1)), fs::file_size(file)) << line;
            if (t.folder.filename() == "android") {
                EXPECT_EQ(test::ReadFile(file), test::ReadFile(out / "package/ab" / line.substr(0, bar)));
            }
        }
        EXPECT_EQ(n, t.entries) << t.manifest;
    }
}

TEST_F(PackTest, PackingTwiceGivesTheSameBytes) {
    ASSERT_EQ(Pack(dir.Path() / "one").code, 0);
    ASSERT_EQ(Pack(dir.Path() / "two").code, 0);
    auto first = Tree(dir.Path() / "one");
    EXPECT_EQ(first, Tree(dir.Path() / "two"));
    // Packing over an earlier output replaces it (a bundle that went away goes with it).
    fs::remove(game / "content/Audio/Sound/click.mp3");
    ASSERT_EQ(Pack(dir.Path() / "one").code, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "one/package/ab/audio_sound.ab"));
    EXPECT_FALSE(fs::exists(dir.Path() / "one/server/android/audio_sound.ab"));
}

TEST_F(PackTest, VersionOptionRenamesTheServerFolderAndTheSettings) {
    const fs::path out = dir.Path() / "out";
    ASSERT_EQ(Pack(out, "--version 2.0").code, 0);
    EXPECT_TRUE(fs::exists(out / "server/2.0/config.txt"));
    EXPECT_FALSE(fs::exists(out / "server/1.0.0"));
    Settings settings;
    ASSERT_TRUE(SettingsFile::Parse(test::ReadFile(out / "package/Setting.xml"), settings));
    EXPECT_EQ(settings.version, "2.0");
    EXPECT_EQ(settings.appid, "com.hearth.sample");
    EXPECT_EQ(settings.build, 1);
}

TEST_F(PackTest, ServerOptionPointsThePackageAndTheDefaultConfigurationAtIt) {
    ASSERT_EQ(Pack(dir.Path() / "one", "--server http://127.0.0.1:9001/").code, 0);
    ASSERT_EQ(Pack(dir.Path() / "two", "--server http://127.0.0.1:9001").code, 0);
    EXPECT_EQ(Tree(dir.Path() / "one"), Tree(dir.Path() / "two")) << "trailing slash dropped, bytes stable";
    const fs::path out = dir.Path() / "one";
    Settings settings;
    ASSERT_TRUE(SettingsFile::Parse(test::ReadFile(out / "package/Setting.xml"), settings));
    EXPECT_EQ(settings.server, "http://127.0.0.1:9001");
    EXPECT_EQ(settings.version, "1.0.0");
    EXPECT_EQ(settings.appid, "com.hearth.sample");
    EXPECT_EQ(test::ReadFile(out / "server/1.0.0/config.txt"), "ASSET#http://127.0.0.1:9001/\n");
    EXPECT_EQ(test::ReadFile(out / "package/Setting.xml").find("8000"), std::string::npos);

    // A game's own configuration is the game's word: it is copied as it is.
    WriteFile("config.txt", "ASSET#http://cdn.example/game/\nDATA#http://cdn.example/data/\n");
    ASSERT_EQ(Pack(out, "--server http://127.0.0.1:9001").code, 0);
    EXPECT_EQ(test::ReadFile(out / "server/1.0.0/config.txt"), test::ReadFile(game / "config.txt"));
}

TEST_F(PackTest, ThePackedPackageLoadsThroughTheAssetManager) {
    const fs::path out = dir.Path() / "out";
    ASSERT_EQ(Pack(out).code, 0);
    test::ResetAppState();
    engine::mvc::Facade::ResetInstance();
    engine::RegisterEngineComponents();
    engine::AppFacts::Shared().SetPackagedDataPath((out / "package").string());
    engine::AppFacts::Shared().SetWritableDataPath((dir.Path() / "data").string());
    test::LogCapture logs;
    {
        engine::Engine engine;
        auto* assets = engine::Node::Create("Main")->Add<AssetManager>();
        assets->Initialize();
        auto tpl = assets->LoadAsset("UI/Main/Main.prefab").As<engine::NodeTemplate>();
        ASSERT_NE(tpl, nullptr);
        engine::Node* view = tpl->Instantiate();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->Get<engine::Image>()->GetSprite(), nullptr);
        EXPECT_EQ(view->Get<engine::Image>()->GetSprite()->GetName(), "icon");
        auto flag = view->Find("Flag")->Get<engine::Image>()->GetSprite();
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->GetName(), "flag_red");
        // Sheet rects are written from the top-left and kept from the lower-left.
        EXPECT_EQ(flag->GetRect(), (engine::Rect{0, 1, 2, 1}));
        EXPECT_EQ(flag->GetTexture()->Pixels()[2], (engine::Color32{255, 0, 0, 255}));
        EXPECT_EQ(flag->GetPixelsPerUnit(), 50.0f);
        auto sprites = assets->LoadSprites("UI/Common/icons.png");
        ASSERT_EQ(sprites.size(), 2u);
        EXPECT_EQ(sprites[1]->GetPivot(), glm::vec2(0, 0));
        auto material = assets->LoadMaterial("Shaders/MaskHollow.mat");
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->GetTexture("_MainTex"), nullptr);
        EXPECT_EQ(material->GetTexture("_MainTex")->Width(), 4);
        EXPECT_EQ(assets->LoadText("Config/item.data.txt")->GetText(), "1|sword\n");
        // The Lua loader's ask: the bundle of "Lua64/main.lua", the asset "main.lua.bytes".
        const std::string lua = assets->GetAssetBundleName("Lua64/main.lua");
        EXPECT_EQ(lua, "lua64.ab");
        EXPECT_EQ(assets->LoadAsset<engine::TextAsset>(lua, "main.lua.bytes")->GetText(), "function main() end\n");
    }
    for (auto& l : logs.Lines()) EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
    test::ResetAppState();
    engine::mvc::Facade::ResetInstance();
}

TEST_F(PackTest, SprotoSchemasArePackedCompiled) {
    WriteFile("content/Config/game.sproto",
              "# the game's messages\n.Chat { from 0 : string  text 1 : string }\nsay 1 { request Chat }\n");
    const fs::path out = dir.Path() / "out";
    Result run = Pack(out);
    ASSERT_EQ(run.code, 0) << run.err;
    auto bundle = engine::AssetBundle::LoadFromFile((out / "package/ab/config_game.ab").string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("game.sproto"), nullptr);  // not the text
    auto binary = bundle->LoadAsset<engine::TextAsset>("game.spb");
    ASSERT_NE(binary, nullptr);
    std::string why;
    auto schema = sproto::Schema::Load(binary->GetBytes(), &why);
    ASSERT_NE(schema, nullptr) << why;
    ASSERT_NE(schema->FindType("Chat"), nullptr);
    EXPECT_EQ(schema->FindProtocol("say")->request, schema->FindType("Chat"));
}

struct RejectCase {
    const char* name;
    std::function<void(PackTest&, const fs::path& game)> change;
    std::vector<std::string> fragments;  // each must appear in the error output
    std::string outRel = "out";          // the --out folder below the test folder
};

class Rejects : public PackTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(Rejects, NamingTheFilesAndWritingNothing) {
    const RejectCase& c = GetParam();
    c.change(*this, game);
    const fs::path out = c.outRel.starts_with("game/") ? game / c.outRel.substr(5) : dir.Path() / c.outRel;
    const bool existed = fs::exists(out);
    Result run = Pack(out);
    EXPECT_EQ(run.code, 1) << run.err;
    for (auto& f : c.fragments)
        EXPECT_NE(run.err.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << run.err;
    EXPECT_EQ(fs::exists(out / "package"), false);
    if (!existed) {
        EXPECT_FALSE(fs::exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rejects,
    ::testing::Values(
        RejectCase{"LinkOutOfTheGameFolder",
                   [](PackTest&, const fs::path& g) {
                       std::ofstream(g.parent_path() / "secret.txt") << "secret";
                       fs::create_symlink(g.parent_path() / "secret.txt", g / "content/Config/secret.txt");
                   },
                   {"content/Config/secret.txt: escapes the game folder"}},
        RejectCase{"ReferenceOutOfTheContent",
                   [](PackTest& t, const fs::path&) {
                       t.WriteFile("content/Shaders/Bad.mat", R"({"textures": {"_MainTex": "../settings.xml"}})");
                   },
                   {"content/Shaders/Bad.mat: the reference \"../settings.xml\" escapes the game folder"}},
        RejectCase{"SameNameInLowerCase",
                   [](PackTest& t, const fs::path&) {
                       t.WriteFile("content/UI/Main/note.txt", "a");
                       t.WriteFile("content/UI/main/NOTE.txt", "b");
                   },
                   {"content/UI/Main/note.txt", "content/UI/main/NOTE.txt", "the same name in lower case"}},
        RejectCase{"TwoChunksOfOneNameInALuaBundle",
                   [](PackTest& t, const fs::path&) { t.WriteFile("lua/ui/main.lua", "return 1"); },
                   {"lua/main.lua and lua/ui/main.lua: both give the asset \"main.lua.bytes\" in bundle lua64.ab"}},
        RejectCase{"MalformedAssetConfig",
                   [](PackTest& t, const fs::path&) { t.WriteFile("assetconfig.txt", "UI|3\nShaders\nAudio|x\n"); },
                   {"assetconfig.txt line 2: no \"|\"", "assetconfig.txt line 3: the rule \"x\""}},
        RejectCase{"NoConfigEntry",
                   [](PackTest& t, const fs::path&) { t.WriteFile("content/Maps/town.txt", "x"); },
                   {"content/Maps/town.txt: no entry of assetconfig.txt names its bundle"}},
        RejectCase{
            "BadTemplate",
            [](PackTest& t, const fs::path&) {
                t.WriteFile("content/UI/Main/Bad.prefab", R"({"components": [{"type": "Nope"}]})");
            },
            {"content/UI/Main/Bad.prefab: template \"Bad\": at /components/0/type: unknown component type \"Nope\""}},
        RejectCase{
            "MalformedShader",
            [](PackTest& t, const fs::path&) { t.WriteFile("content/Shaders/Half.shader", "#shader vertex\nV\n"); },
            {"content/Shaders/Half.shader: shader \"Half\": no \"#shader fragment\" section"}},
        // The GLSL compiler's message, with the file's line (5: the undeclared name).
        RejectCase{"ShaderThatDoesNotCompile",
                   [](PackTest& t, const fs::path&) {
                       t.WriteFile("content/Shaders/Broken.shader",
                                   "#shader fragment\n#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                   "void main() { c = nothing; }\n");
                   },
                   {"content/Shaders/Broken.shader: does not compile: fragment: 0:5"}},
        RejectCase{"NumberPastADoubleInATemplate",
                   [](PackTest& t, const fs::path&) {
                       t.WriteFile("content/UI/Main/Far.prefab", R"({"transform": {"position": [1e400, 0, 0]}})");
                   },
                   {"content/UI/Main/Far.prefab: template \"Far\": malformed JSON", "number overflow"}},
        RejectCase{
            "HugeSpriteRect",
            [](PackTest& t, const fs::path&) {
                t.WriteFile(
                    "content/UI/Common/icon.png.meta",
                    R"({"sprites": [{"name": "x", "rect": [2147483647, 0, 2147483647, 18446744073709551615]}]})");
            },
            {"content/UI/Common/icon.png.meta: sprite 1: the rect lies outside the 3 x 3 image"}},
        RejectCase{"NotAnImage",
                   [](PackTest& t, const fs::path&) { t.WriteFile("content/UI/Common/broken.png", "text"); },
                   {"content/UI/Common/broken.png: not a PNG or JPEG image"}},
        RejectCase{"SpriteOutsideItsImage",
                   [](PackTest& t, const fs::path&) {
                       t.WriteFile("content/UI/Common/icon.png.meta",
                                   R"({"sprites": [{"name": "x", "rect": [2, 2, 2, 2]}]})");
                   },
                   {"content/UI/Common/icon.png.meta: sprite 1: the rect lies outside the 3 x 3 image"}},
        RejectCase{"OutInsideTheContent",
                   [](PackTest&, const fs::path&) {},
                   {"lies inside the game's content/ folder"},
                   "game/content/out"},
        RejectCase{"OutHoldsOtherFiles",
                   [](PackTest&, const fs::path& g) {
                       fs::create_directories(g.parent_path() / "busy");
                       std::ofstream(g.parent_path() / "busy/notes.txt") << "mine";
                   },
                   {"not empty, and not an earlier hearth-pack output"},
                   "busy"},
        RejectCase{
            "BadSprotoSchema",
            [](PackTest& t, const fs::path&) { t.WriteFile("content/Config/bad.sproto", ".A {\n  x 0 : nope\n}\n"); },
            {"content/Config/bad.sproto:2:9: unknown type nope"}},
        RejectCase{"UnsafeVersion",
                   [](PackTest& t, const fs::path&) {
                       t.WriteFile("settings.xml", R"(<setting version="../x" server="s" build="1"/>)");
                   },
                   {"the version \"../x\" (settings.xml) cannot name a folder"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackTest, ShadersPackBesideTheirMaterials) {
    WriteFile(
        "content/Shaders/Glow.shader",
        "#shader fragment\n#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    WriteFile("content/Shaders/GlowPanel.mat", R"({"shader": "Shaders/Glow", "floats": {"_Power": 2}})");
    const fs::path out = dir.Path() / "out";
    Result run = Pack(out);
    ASSERT_EQ(run.code, 0) << run.err;
    auto bundle = engine::AssetBundle::LoadFromFile((out / "package/ab/shaders.ab").string());
    ASSERT_NE(bundle, nullptr);
    auto material = bundle->LoadAsset<engine::Material>("GlowPanel");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShaderAsset(), nullptr);  // found in the material's own bundle
    EXPECT_EQ(material->GetShaderAsset()->GetName(), "Glow");
}

// The fixture's Shaders/MaskHollow.mat names the built-in shader "UI/MaskHollow": without a shader
// of that path the built-in one draws; a game's own UI/MaskHollow.shader (in another bundle)
// becomes a dependency of the material's bundle and replaces it. No warning either way.
TEST_F(PackTest, AGameShaderOfABuiltinNameReplacesTheBuiltinOne) {
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "the game's own shader" : "the built-in shader");
        if (own)
            WriteFile("content/UI/MaskHollow.shader",
                      "#shader fragment\n#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                      "void main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n");
        const fs::path out = dir.Path() / (own ? "own" : "builtin");
        Result run = Pack(out);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err.find("UI/MaskHollow"), std::string::npos) << run.err;
        test::ResetAppState();
        engine::mvc::Facade::ResetInstance();
        engine::RegisterEngineComponents();
        engine::AppFacts::Shared().SetPackagedDataPath((out / "package").string());
        engine::AppFacts::Shared().SetWritableDataPath((dir.Path() / "data").string());
        {
            engine::Engine engine;
            auto* assets = engine::Node::Create("Main")->Add<AssetManager>();
            assets->Initialize();
            auto material = assets->LoadMaterial("Shaders/MaskHollow.mat");
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetShader(), "UI/MaskHollow");
            ASSERT_EQ(material->GetShaderAsset() != nullptr, own);
            if (own) {
                EXPECT_EQ(material->GetShaderAsset()->GetName(), "MaskHollow");
            }
        }
        test::ResetAppState();
        engine::mvc::Facade::ResetInstance();
    }
}

// One fault, one error line, with the line of the file it is on; nothing that only follows from
// it (a folder whose key is on a bad line, files named by a rule out of range).
// The error lines of the packer's standard error (its warnings aside).
std::size_t ErrorLines(const std::string& err) {
    std::size_t n = 0;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        n += line.starts_with("hearth-pack: ") && !line.starts_with("hearth-pack: warning: ");
    return n;
}

TEST_F(PackTest, EachFaultIsOneErrorNamingItsLine) {
    struct Case {
        const char* name;
        std::string file, text;
        std::string errors;  // the whole standard error
    };
    const std::string head = "Lua64|1\nLua32|1\nShaders|1\nConfig|2\nAudio|3\nFonts|2\n";
    const Case cases[] = {
        {"a key without its rule", "assetconfig.txt", head + "UI\n",
         "hearth-pack: assetconfig.txt line 7: no \"|\" in \"UI\"\n"},
        {"a rule out of range", "assetconfig.txt", head + "UI|7\n",
         "hearth-pack: assetconfig.txt line 7: the rule 7 of \"UI\" is not 1 to 4\n"},
        {"two faults, two lines", "assetconfig.txt", head + "UI|x\n\nUI|1\n",
         "hearth-pack: assetconfig.txt line 7: the rule \"x\" of \"UI\" is not an integer\n"
         "hearth-pack: assetconfig.txt line 8: blank line\n"},
        {"a repeated key", "assetconfig.txt", head + "UI|1\nUI|3\n",
         "hearth-pack: assetconfig.txt line 8: repeated key \"UI\"\n"},
        {"a settings element without build", "settings.xml",
         "<settings>\n  <setting version=\"1.0.0\" server=\"s\"/>\n</settings>\n",
         "hearth-pack: settings.xml: line 2: \"setting\" element 1 has no \"build\" attribute\n"},
        {"a settings file that is no XML", "settings.xml", "<settings>\n<setting build=\"1\"\n",
         "hearth-pack: settings.xml: line 2: not an XML document: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = test::ReadFile(game / c.file);
        WriteFile(c.file, c.text);
        Result run = Pack(dir.Path() / "out");
        WriteFile(c.file, original);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.substr(0, c.errors.size()), c.errors);
        std::size_t expected = 0;
        for (std::size_t at = 0; (at = c.errors.find("hearth-pack: ", at)) != std::string::npos; ++at) ++expected;
        EXPECT_EQ(ErrorLines(run.err), expected) << run.err;
    }

    // A folder without a key is one fault however many files it holds.
    WriteFile("content/Maps/town.txt", "x");
    WriteFile("content/Maps/castle.txt", "y");
    Result run = Pack(dir.Path() / "out");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(ErrorLines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("no key \"Maps\""), std::string::npos) << run.err;
}

// The font bundle's language files, opened by the host under the neutral name when the game
// turns the multi-language switch on: each holds the font asset under its own name, from the
// language's own file beside it when there is one, else the shared font; the language copy is
// packed nowhere else, and the dependency manifest knows the neutral bundle only.
TEST_F(PackTest, FontBundleLanguageFilesFromOwnOrSharedFonts) {
    const std::string shared = test::ReadFile(game / "content/Fonts/text.ttf");
    WriteFile("content/Fonts/text_th.ttf", "thai font bytes");
    const fs::path out = dir.Path() / "out";
    Result run = Pack(out);
    ASSERT_EQ(run.code, 0) << run.err;

    auto entries = [&](const std::string& bundle) {
        std::set<std::string> bytes;
        int code = 0;
        zip_t* z = zip_open((out / "package/ab" / bundle).c_str(), ZIP_RDONLY, &code);
        EXPECT_NE(z, nullptr) << bundle;
        if (!z) return bytes;
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(z, i, 0, &st);
            std::string data(st.size, '\0');
            zip_file_t* f = zip_fopen_index(z, i, 0);
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
            bytes.insert(data);
        }
        zip_discard(z);
        return bytes;
    };
    const std::string manifest = test::ReadFile(out / "package/ab/version.txt");
    for (const char* code : {"zh", "hk", "th", "kr"}) {
        SCOPED_TRACE(code);
        const std::string file = std::string("fonts_text_") + code + ".ab";
        auto bundle = engine::AssetBundle::LoadFromFile((out / "package/ab" / file).string());
        ASSERT_NE(bundle, nullptr);
        EXPECT_TRUE(bundle->Contains("text"));
        const bool own = std::string(code) == "th";
        EXPECT_EQ(entries(file).count(own ? "thai font bytes" : shared), 1u);
        EXPECT_EQ(entries(file).count(own ? shared : "thai font bytes"), 0u);
        EXPECT_NE(manifest.find(file + "|"), std::string::npos) << "updates reach it";
        EXPECT_TRUE(fs::exists(out / "server/android" / file));
    }
    EXPECT_EQ(entries("fonts_text.ab").count(shared), 1u);
    EXPECT_EQ(entries("fonts_text.ab").count("thai font bytes"), 0u);
    auto index = engine::AssetBundle::LoadFromFile((out / "package/ab/index.ab").string());
    auto deps = index->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(deps, nullptr);
    EXPECT_EQ(deps->ToJson().find("fonts_text_"), std::string::npos) << deps->ToJson();
}

TEST_F(PackTest, CommandLine) {
    Result help = Exec("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: hearth-pack GAMEDIR --out DIR [--version V]"), std::string::npos);
    for (const char* bad : {"", "onlygame", "--out x", "a b --out x", "--bogus"}) {
        Result run = Exec(bad);
        EXPECT_EQ(run.code, 2) << bad;
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace hearth
