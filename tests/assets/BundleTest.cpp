// The bundle container: opening real zip files, loading each asset type, sub-assets, and what
// closing and unloading do to assets already handed out.
#include <gtest/gtest.h>

#include <zip.h>

#include "AssetsFixture.h"
#include "PngKit.h"
#include "engine/AssetBundle.h"
#include "engine/AudioClip.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"

namespace hearth::assets_test {
namespace {

using engine::AnyAsset;
using engine::AssetBundle;
using engine::BundleWriter;

// A 4 × 2 image: the top row red, the bottom row blue, so orientation shows.
std::string TwoRowPng() {
    return test::MakePng(4, 2, [](int, int y) {
        return y == 0 ? test::Rgba{255, 0, 0, 255} : test::Rgba{0, 0, 255, 255};
    });
}

// A zip with the given entries, written with libzip directly (not through our writer).
void WriteRawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int code = 0;
    // ZIP_TRUNCATE drops whatever an existing file at this path held, so the archive has the given
    // entries alone.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // libzip keeps pointers to the data without copying it, since the last argument of
    // zip_source_buffer is 0. The entries have to stay alive until zip_close, which the caller's
    // reference ensures.
    for (auto& [name, data] : entries)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0);
    // The archive is written to disk here, so a bad entry or path shows up as a nonzero result.
    ASSERT_EQ(zip_close(z), 0);
}

class BundleTest : public AssetsTest {
protected:
    // Bundles of these tests lie directly in the temporary folder, beside the packaged and
    // writable folders, because they are opened by path and not through a manager.
    std::string Path(const std::string& name) const { return dir.Str() + "/" + name; }

    // Sheet "icons.png" (4 × 2) with two sprites, plus a text asset, a material and a clip.
    std::shared_ptr<AssetBundle> OpenSample() {
        BundleWriter w;
        // A sprite is given as name, rectangle, pivot and pixels per unit. The two icons differ in
        // all four, so a mix-up of sprites or fields shows.
        EXPECT_TRUE(w.AddTexture("UI/Common/icons.png", TwoRowPng(),
                                 {{"icon_left", {0, 0, 2, 2}, {0, 0}, 50}, {"icon_right", {2, 0, 2, 2}, {1, 1}, 100}}));
        // The last argument makes the pixels readable; the icons sheet leaves it out, and the
        // texture test compares the two.
        EXPECT_TRUE(w.AddTexture("UI/Common/bg.png", TwoRowPng(), {{"bg", {0, 0, 4, 2}}}, true));
        EXPECT_TRUE(w.Add("Config/item.data.txt", AssetType::TextAsset, "\xEF\xBB\xBFid|name"));
        EXPECT_TRUE(
            w.Add("Shaders/Mask.mat", AssetType::Material, R"({"shader": "UI/Mask", "floats": {"_Radius": 0.25}})"));
        EXPECT_TRUE(w.Add("Audio/click.ogg", AssetType::AudioClip, "OggS..."));
        std::string error;
        // EXPECT is used because ASSERT cannot leave a function that returns a value. Callers
        // therefore check the result for null themselves.
        EXPECT_TRUE(w.Write(Path("sample.ab"), &error)) << error;
        return AssetBundle::LoadFromFile(Path("sample.ab"), &error);
    }
};

// Each file fails at a later stage than the one before: no file, no zip, no index, an index of the
// wrong shape, an index naming an entry the zip lacks, and an entry that exists under a type the
// index does not accept.
TEST_F(BundleTest, OpenGivesNothingForFilesThatAreNoBundle) {
    test::TempDir files;
    files.Write("text.ab", "just text");
    WriteRawZip(files.Str() + "/noindex.ab", {{"a.txt", "a"}});
    WriteRawZip(files.Str() + "/badindex.ab", {{"bundle.json", "{\"assets\": 3}"}});
    WriteRawZip(files.Str() + "/dangling.ab",
                {{"bundle.json", R"({"assets": [{"path": "a.txt", "type": "TextAsset"}]})"}});
    WriteRawZip(files.Str() + "/badtype.ab",
                {{"bundle.json", R"({"assets": [{"path": "a.txt", "type": "Sprite"}]})"}, {"a.txt", "a"}});
    for (const char* name : {"missing.ab", "text.ab", "noindex.ab", "badindex.ab", "dangling.ab", "badtype.ab"}) {
        std::string error;
        EXPECT_EQ(AssetBundle::LoadFromFile(files.Str() + "/" + name, &error), nullptr) << name;
        // The message has to name the file, so that a failure among many bundles can be traced.
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    EXPECT_EQ(AssetBundle::LoadFromFile(files.Str()), nullptr);  // a folder
    EXPECT_EQ(AssetBundle::LoadFromMemory("just text", "memory.ab"), nullptr);
}

TEST_F(BundleTest, OpensFromTheBytesOfABundleFile) {
    ASSERT_NE(OpenSample(), nullptr);
    auto bundle = AssetBundle::LoadFromMemory(test::ReadFile(Path("sample.ab")), "sample.ab");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetName(), "sample.ab");
    EXPECT_EQ(bundle->LoadAsset<engine::Texture>("icons")->Width(), 4);
    // Two sheets, a text, a material and a clip make five; the three sprites are not counted as
    // assets of their own.
    EXPECT_EQ(bundle->GetAllAssetNames().size(), 5u);
}

TEST_F(BundleTest, TexturesAreDecodedBottomRowFirstWithTheirSprites) {
    auto bundle = OpenSample();
    ASSERT_NE(bundle, nullptr);

    auto texture = bundle->LoadAsset<engine::Texture>("icons");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->Height(), 2);
    EXPECT_FALSE(texture->IsReadable());
    // The image is 4 pixels wide, so index 0 starts the bottom row (blue) and index 4 starts the
    // top row (red). The PNG stores them the other way round.
    EXPECT_EQ(texture->Pixels()[0], (engine::Color32{0, 0, 255, 255}));  // row 0 is the bottom row
    EXPECT_EQ(texture->Pixels()[4], (engine::Color32{255, 0, 0, 255}));
    EXPECT_TRUE(bundle->LoadAsset<engine::Texture>("bg")->IsReadable());

    // A sheet loaded as a sprite gives its first sprite; a plain sprite the one of its name.
    auto first = bundle->LoadAsset<engine::Sprite>("icons");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "icon_left");
    // The sprite shares the texture object loaded above and does not decode a second one.
    EXPECT_EQ(first->GetTexture(), texture);
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("bg")->GetName(), "bg");

    std::vector<AnyAsset> all = bundle->LoadAssetWithSubAssets("icons");
    // The sheet comes first, then its sprites in the order they were added: 1 + 2 = 3. Asking for
    // sprites alone leaves out the sheet and gives 2.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].As<engine::Texture>(), texture);
    auto right = all[2].As<engine::Sprite>();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->GetName(), "icon_right");
    EXPECT_EQ(right->GetRect(), (engine::Rect{2, 0, 2, 2}));
    EXPECT_EQ(right->GetPivot(), glm::vec2(1, 1));
    EXPECT_EQ(all[1].As<engine::Sprite>()->GetPixelsPerUnit(), 50.0f);
    EXPECT_EQ(bundle->LoadAssetWithSubAssets("icons", AssetType::Sprite).size(), 2u);
}

// An asset answers to its file name ("item.data.txt") and to that name without its last extension
// ("item.data"), whatever the case.
TEST_F(BundleTest, AssetsAnswerToFileNameOrNameInAnyCaseAndOnlyForTheirType) {
    auto bundle = OpenSample();
    ASSERT_NE(bundle, nullptr);
    auto text = bundle->LoadAsset<engine::TextAsset>("item.data");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "id|name");                                   // the byte order mark is not text
    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("ITEM.DATA.TXT"), text);  // same object again
    EXPECT_EQ(bundle->LoadAsset("item.data").Type(), AssetType::TextAsset);

    // The name matches but the type does not, so the result is empty and tests as false.
    EXPECT_FALSE(bundle->LoadAsset("item.data", AssetType::Texture));
    EXPECT_FALSE(bundle->LoadAsset("item", AssetType::TextAsset));  // a name is not cut at its first dot
    EXPECT_FALSE(bundle->LoadAsset("Config/item.data.txt"));        // nor found by folder
    EXPECT_FALSE(bundle->LoadAsset("click", AssetType::Sprite));

    auto material = bundle->LoadAsset<engine::Material>("Mask");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), "UI/Mask");
    EXPECT_FLOAT_EQ(material->GetFloat("_Radius"), 0.25f);
    auto clip = bundle->LoadAsset<engine::AudioClip>("click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetFormat(), "ogg");
    EXPECT_EQ(clip->GetData(), "OggS...");
}

// Both rounds hold a sprite and a text across the close, and differ only in the flag given to
// Unload.
TEST_F(BundleTest, ClosingKeepsAssetsHandedOutUnlessAskedToUnloadThem) {
    for (bool unloadAll : {false, true}) {
        auto bundle = OpenSample();
        ASSERT_NE(bundle, nullptr);
        // This brings in the sprite's texture as well, though the test never asks for it by
        // itself.
        auto sprite = bundle->LoadAsset<engine::Sprite>("bg");
        auto text = bundle->LoadAsset<engine::TextAsset>("item.data");
        bundle->Unload(unloadAll);
        EXPECT_FALSE(bundle->IsOpen());
        EXPECT_FALSE(bundle->LoadAsset("item.data"));  // a closed bundle loads nothing
        if (unloadAll) {
            // The held objects still exist, because the shared pointers keep them, but their
            // content is gone. Code that holds a sprite over such an unload has to expect a null
            // texture.
            EXPECT_EQ(sprite->GetTexture(), nullptr);
            EXPECT_EQ(text->GetBytes(), "");
        } else {
            ASSERT_NE(sprite->GetTexture(), nullptr);
            EXPECT_EQ(sprite->GetTexture()->Width(), 4);
            EXPECT_EQ(text->GetText(), "id|name");
        }
    }
}

TEST_F(BundleTest, UnloadingOneAssetEmptiesItAndTheBundleReadsItAgain) {
    auto bundle = OpenSample();
    ASSERT_NE(bundle, nullptr);
    auto texture = bundle->LoadAsset<engine::Texture>("bg");
    // Read before the unload, since the same object carries the new version afterwards.
    const auto version = texture->Version();
    AssetBundle::UnloadAsset(AnyAsset(texture));
    EXPECT_EQ(texture->Width(), 0);
    EXPECT_GT(texture->Version(), version);  // a renderer sees the change
    // The emptied object is not filled again: the bundle, still open, decodes the entry into a new
    // one. Whoever kept the old pointer goes on seeing a width of 0.
    auto again = bundle->LoadAsset<engine::Texture>("bg");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, texture);
    EXPECT_EQ(again->Width(), 4);
}

TEST_F(BundleTest, UnusedAssetsAreFreedAndHeldOnesStay) {
    auto bundle = OpenSample();
    ASSERT_NE(bundle, nullptr);
    // Weak pointers let the test watch the textures without counting as a user of them.
    std::weak_ptr<engine::Texture> dropped = bundle->LoadAsset<engine::Texture>("icons");
    auto heldSprite = bundle->LoadAsset<engine::Sprite>("bg");  // holds its texture too
    std::weak_ptr<engine::Texture> heldTexture = heldSprite->GetTexture();
    EXPECT_FALSE(dropped.expired());  // the open bundle keeps what it loaded
    // An asset counts as unused when nothing but the bundle holds it. The icons texture goes; the
    // bg texture stays through heldSprite, although no one outside the sprite holds it.
    AssetBundle::UnloadUnusedAssets();
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(heldTexture.expired());
    // A held asset also stays known to the bundle, so loading it again gives the same object and
    // not a copy.
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("bg"), heldSprite);
}

// Opening succeeds because the index is sound and both entries exist; the content is decoded only
// when an asset is loaded, and that is where the failure is logged with bundle and entry.
TEST_F(BundleTest, AnEntryThatCannotBeDecodedGivesNothingAndAnErrorLine) {
    BundleWriter w;
    ASSERT_TRUE(w.AddTexture("UI/broken.png", "not a png", {}));
    ASSERT_TRUE(w.Add("UI/bad.mat", AssetType::Material, R"({"shader": 3})"));
    ASSERT_TRUE(w.Write(Path("broken.ab")));
    auto bundle = AssetBundle::LoadFromFile(Path("broken.ab"));
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->LoadAsset("broken"));
    EXPECT_FALSE(bundle->LoadAsset("bad"));
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "bundle \"broken.ab\": UI/broken.png"));
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "UI/bad.mat: material \"bad\": at /shader"));
}

TEST_F(BundleTest, WriterRefusesTwoAssetsAnsweringToTheSameName) {
    BundleWriter w;
    EXPECT_TRUE(w.Add("Lua64/main.lua.bytes", AssetType::TextAsset, "a"));
    // Folders play no part in lookups, so the same file name in another folder collides.
    EXPECT_FALSE(w.Add("Lua64/ui/main.lua.bytes", AssetType::TextAsset, "b"));
    EXPECT_FALSE(w.Add("Lua64/Main.lua", AssetType::TextAsset, "c"));  // its file name is the other's name
    // Accepted, as "main.txt" and "main" are both still free: the first asset answers to
    // "main.lua.bytes" and "main.lua". Refused assets leave no trace, so the count is 2.
    EXPECT_TRUE(w.Add("Lua64/main.txt", AssetType::TextAsset, "d"));
    EXPECT_EQ(w.Count(), 2u);
}

// Equal content added in equal order has to give equal files, whatever their name or the moment of
// writing.
TEST_F(BundleTest, WritingTwiceGivesTheSameBytes) {
    auto write = [&](const std::string& name) {
        BundleWriter w;
        EXPECT_TRUE(w.Add("b.txt", AssetType::TextAsset, "b"));
        EXPECT_TRUE(w.AddTexture("a.png", TwoRowPng(), {{"a", {0, 0, 4, 2}}}));
        EXPECT_TRUE(w.Write(Path(name)));
        return test::ReadFile(Path(name));
    };
    std::string first = write("one.ab");
    EXPECT_EQ(first, write("two.ab"));
    // Zip entries store local time without a zone, so a time converted through the current zone
    // would change the bytes here, 14 hours ahead of UTC.
    setenv("TZ", "Pacific/Kiritimati", 1);  // entry times do not follow the time zone
    // Makes the C library take up the changed TZ within the running process.
    tzset();
    EXPECT_EQ(first, write("three.ab"));
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace hearth::assets_test
