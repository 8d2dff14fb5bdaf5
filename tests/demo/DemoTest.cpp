// The sample game (demo/) end to end through `hearth dev`: packed, served on a loopback port,
// installed and updated by the host, started in Lua, and drawn by the GL renderer. The
// screenshot is checked against the colours scripts/make-demo-art paints at known places.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace hearth::demo_test {

namespace fs = std::filesystem;

// The host's log line for a bundle it opened, followed by the bundle file's path.
const std::string BUNDLE_OPENED = "Load AssetBundle: ";  // the log text as the host writes it

struct Rgb {
    int r, g, b;
};

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Rows from the top, as the PNG stores them.
    Rgb At(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

std::string Show(Rgb c) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Pixels in [x0, x1) x [y0, y1) at least as light as the white of the texts.
int WhitePixels(const Shot& shot, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(shot.At(x, y), {255, 255, 255}, 30)) ++count;
    return count;
}

struct DevRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr: the host's console log and the dev loop's lines
    // Where `text` first occurs in the output, npos when it does not.
    std::size_t Find(const std::string& text) const { return output.find(text); }
    bool Has(const std::string& text) const { return Find(text) != std::string::npos; }
};

class DemoRun : public ::testing::Test {
protected:
    // `hearth dev GAME` (the demo unless given) with a fixed clock, 240 frames, a screenshot of
    // frame 200 (or `frames` and `shotFrame`), packing into this test's own folder. The demo's
    // echo server takes a free port, so that runs side by side do not meet on settings.xml's.
    DevRun Dev(const std::string& extra, const std::string& shotName, const fs::path& game = Demo(), int frames = 240,
               int shotFrame = 200) {
        const std::string hearth = std::string(HEARTH_BINARY_DIR) + "/src/main/hearth";
        const fs::path out = dir.Path() / "out.txt";
        // `timeout` bounds a host that never stops; it exits 124 then.
        std::string cmd = "cd '" + dir.Str() + "' && timeout 120 '" + hearth + "' dev '" + game.string() +
                          "' --headless --fixed-dt 0.016666 --frames " + std::to_string(frames) + " --screenshot '" +
                          (dir.Path() / shotName).string() + "@" + std::to_string(shotFrame) + "' --build '" +
                          BuildDir().string() + "' --echo-port 0 " + extra + " > '" + out.string() + "' 2>&1";
        int status = std::system(cmd.c_str());
        DevRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = test::ReadFile(out);
        return run;
    }
    static fs::path Demo() { return fs::weakly_canonical(fs::path(HEARTH_FIXTURES) / ".." / ".." / "demo"); }
    // A copy of the demo to change, as a studio starts its own game: "game" in this test's folder.
    fs::path CopyDemo() {
        const fs::path game = dir.Path() / "game";
        fs::copy(Demo(), game, fs::copy_options::recursive);
        return game;
    }
    // Replaces the first `from` in the copy's lua/main.lua by `to`; returns the line it was on
    // (0 when it is not there, which fails the test).
    int EditMain(const std::string& from, const std::string& to) {
        const fs::path file = dir.Path() / "game" / "lua" / "main.lua";
        std::string main = test::ReadFile(file);
        const std::size_t at = main.find(from);
        EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" in " << file;
        if (at == std::string::npos) return 0;
        const int line =
            1 + static_cast<int>(std::count(main.begin(), main.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        main.replace(at, from.size(), to);
        dir.Write("game/lua/main.lua", main);
        return line;
    }
    fs::path BuildDir() const { return dir.Path() / "build"; }

    Shot Load(const std::string& name) {
        Shot shot;
        int channels = 0;
        const std::string path = (dir.Path() / name).string();
        unsigned char* data = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 4);
        EXPECT_TRUE(data) << "cannot read " << path;
        if (!data) return shot;
        shot.rgba.assign(data, data + static_cast<std::size_t>(shot.width) * shot.height * 4);
        stbi_image_free(data);
        return shot;
    }

    test::TempDir dir;
};

// Places on the 720 x 1280 screen where the title screen shows a known colour: the backdrop is
// 180 x 320 texels stretched 4 times, the banner and the buttons are anchored to the top centre.
struct Probe {
    const char* what;
    int x, y;
    Rgb colour;
};
const Probe TITLE_SCREEN[] = {
    {"sky, texel row 10 of the gradient", 40, 40, {21, 27, 64}},
    {"sun, centre", 576, 176, {250, 210, 90}},
    {"ground below the buttons' column", 40, 1240, {48, 128, 72}},
    {"banner fill: the Chinese image, not the English fallback", 150, 560, {236, 180, 52}},
    {"banner mark", 264, 560, {200, 40, 40}},
    // The buttons' white art tinted by the colours of data/title.json, two a row 120 units apart.
    {"first button (Play), tinted (0.25, 0.67, 0.38)", 60, 780, {64, 171, 97}},
    {"second button (Shop), tinted (0.9, 0.47, 0.2)", 400, 780, {230, 120, 51}},
    {"third button (Options), tinted (0.24, 0.47, 0.78)", 60, 900, {61, 120, 199}},
    {"sky between the columns (texel row 225)", 360, 900, {41, 91, 139}},
};

void ExpectTitleScreen(const Shot& shot) {
    ASSERT_EQ(shot.width, 720);
    ASSERT_EQ(shot.height, 1280);
    for (const Probe& p : TITLE_SCREEN) {
        Rgb seen = shot.At(p.x, p.y);
        EXPECT_TRUE(Near(seen, p.colour, 3))
            << p.what << " at (" << p.x << ", " << p.y << "): " << Show(seen) << ", expected " << Show(p.colour);
    }
    // The texts come from data/title.json: without it the title and the labels stay empty.
    EXPECT_GT(WhitePixels(shot, 20, 300, 700, 420), 2000) << "no title text drawn";
    EXPECT_EQ(WhitePixels(shot, 20, 250, 700, 295), 0) << "text above the title's box";
    struct Centre {
        int x, y;
    };
    for (Centre c : {Centre{190, 780}, Centre{530, 780}, Centre{190, 900}, Centre{530, 900}, Centre{190, 1020}})
        EXPECT_GT(WhitePixels(shot, c.x - 120, c.y - 30, c.x + 120, c.y + 30), 200)
            << "no label at (" << c.x << ", " << c.y << ")";
}

TEST_F(DemoRun, FirstRunInstallsUpdatesStartsLuaAndDrawsTheTitleScreen) {
    DevRun run = Dev("", "shot.png");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The update path in order: first-install archive, both version checks, then Lua.
    const char* inOrder[] = {"Extract zip file: ",   "Extract zip file finish.", "check game version: ",
                             "check data version: ", "App Startup...",           "[info] demo: main"};
    std::size_t last = 0;
    for (const char* line : inOrder) {
        std::size_t at = run.Find(line);
        ASSERT_NE(at, std::string::npos) << "missing \"" << line << "\"\n" << run.output;
        EXPECT_GE(at, last) << "\"" << line << "\" out of order\n" << run.output;
        last = at;
    }
    // The title music comes from its bundle and decodes (a clip that does not is an error line)
    // on the silent backend.
    EXPECT_TRUE(run.Has("[info] audio backend: silent")) << run.output;
    EXPECT_TRUE(run.Has(BUNDLE_OPENED) && run.Has("audio_music.ab")) << run.output;
    EXPECT_FALSE(run.Has("Failed!!")) << run.output;
    EXPECT_FALSE(run.Has("[error]")) << run.output;
    // The packaged bundles are what the server offers: nothing to download.
    EXPECT_FALSE(run.Has("Update file: ")) << run.output;

    ExpectTitleScreen(Load("shot.png"));
}

TEST_F(DemoRun, KeptDataFolderSkipsTheFirstInstall) {
    DevRun first = Dev("--keep", "first.png");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(first.Has("Extract zip file: ")) << first.output;

    DevRun second = Dev("--keep", "second.png");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(second.Has("Extract zip file")) << second.output;
    EXPECT_TRUE(second.Has("App Startup...")) << second.output;
    EXPECT_TRUE(second.Has("[info] demo: main")) << second.output;
    EXPECT_FALSE(second.Has("[error]")) << second.output;
    ExpectTitleScreen(Load("second.png"));
}

TEST_F(DemoRun, ChangedDataFileReachesTheKeptCacheAndTheScreen) {
    // A copy of the demo whose title data then changes, as a studio would publish an update.
    const fs::path game = CopyDemo();
    DevRun first = Dev("--keep", "first.png", game);
    ASSERT_EQ(first.exitCode, 0) << first.output;

    const std::string changed = R"({"title": "", "buttons": [{"label": "Play", "color": [0.25, 0.67, 0.38]}]})";
    dir.Write("game/data/title.json", changed);
    DevRun second = Dev("--keep", "second.png", game);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(second.Has("Update file: ")) << second.output;
    EXPECT_TRUE(second.Has("[info] demo: main")) << second.output;
    EXPECT_FALSE(second.Has("[error]")) << second.output;
    EXPECT_EQ(test::ReadFile(BuildDir() / "data" / "cache" / "1.0.0" / "title.json"), changed);

    // Lua read the new file: no title, one button, the sky where the third one was.
    Shot shot = Load("second.png");
    ASSERT_EQ(shot.width, 720);
    EXPECT_EQ(WhitePixels(shot, 20, 300, 700, 420), 0);
    EXPECT_GT(WhitePixels(shot, 70, 750, 310, 810), 200);
    EXPECT_TRUE(Near(shot.At(220, 940), {42, 94, 143}, 3)) << Show(shot.At(220, 940));
}

// Taps in the order a player makes them: "Options" on the title screen, then the music and the
// sound switch of the options view. Screen pixels from the lower-left corner of 720 x 1280.
constexpr const char* OPTIONS_TAPS = R"({ "events": [
  { "frame": 150, "type": "tap", "x": 190, "y": 380 },
  { "frame": 170, "type": "tap", "x": 360, "y": 780 },
  { "frame": 190, "type": "tap", "x": 360, "y": 640 }
] })";

TEST_F(DemoRun, MusicAndSoundSwitchesHoldAcrossRuns) {
    const fs::path taps = dir.Write("taps.json", OPTIONS_TAPS);
    DevRun first = Dev("--keep --input '" + taps.string() + "'", "first.png");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(first.Has("[info] demo: music on, sound on")) << first.output;
    EXPECT_TRUE(first.Has("audio_music.ab")) << "the title music plays on a fresh install\n" << first.output;
    EXPECT_TRUE(first.Has("audio_sound.ab")) << "the buttons click\n" << first.output;
    EXPECT_TRUE(first.Has("[info] demo: music off")) << first.output;
    EXPECT_TRUE(first.Has("[info] demo: sound off")) << first.output;
    EXPECT_FALSE(first.Has("Failed!!")) << first.output;
    EXPECT_FALSE(first.Has("[error]")) << first.output;

    // The next run starts with both off: no music, so its bundle never opens.
    const fs::path one = dir.Write("one.json", R"({ "events": [
  { "frame": 150, "type": "tap", "x": 190, "y": 380 },
  { "frame": 170, "type": "tap", "x": 360, "y": 780 }
] })");
    DevRun second = Dev("--keep --input '" + one.string() + "'", "second.png");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const std::size_t start = second.Find("[info] demo: music off, sound off");
    ASSERT_NE(start, std::string::npos) << second.output;
    const std::size_t switchedOn = second.Find("[info] demo: music on\n");
    ASSERT_NE(switchedOn, std::string::npos) << second.output;
    // No music at the start: its bundle opens only once the switch goes on in the options view
    // (whose bundle opens with it), for the title music remembered meanwhile.
    const std::size_t options = second.Find("ui_options.ab");
    const std::size_t music = second.Find("audio_music.ab");
    ASSERT_NE(options, std::string::npos) << second.output;
    ASSERT_NE(music, std::string::npos) << second.output;
    EXPECT_LT(start, options) << second.output;
    EXPECT_LT(options, music) << second.output;
    EXPECT_LT(music, switchedOn) << second.output;
    EXPECT_FALSE(second.Has("audio_sound.ab")) << "sound off: the buttons click silently\n" << second.output;
    EXPECT_FALSE(second.Has("[error]")) << second.output;
}

// The first-visit hint: a title left standing dims around its Shop button until the shop has been
// opened once; the next run, which finds that in the kept preferences, shows no hint.
TEST_F(DemoRun, TitleHintsAtTheShopUntilItWasOpenedOnce) {
    const int SHOP_X = 530, PLAY_X = 190, ROW_Y = 780;  // PNG pixels (rows from the top)
    const fs::path taps = dir.Write("shop.json", R"({"events": [{"frame": 425, "type": "tap", "x": 530, "y": 500}]})");
    DevRun first =
        Dev("--keep --input '" + taps.string() + "' --screenshot '" + (dir.Path() / "before.png").string() + "@300'",
            "hint.png", Demo(), 440, 420);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(first.Has("[info] demo: shop hint")) << first.output;
    EXPECT_LT(first.Find("[info] demo: shop hint"), first.Find("[info] demo: open Shop")) << first.output;
    EXPECT_FALSE(first.Has("[error]")) << first.output;
    Shot before = Load("before.png"), hint = Load("hint.png");
    ASSERT_EQ(hint.width, 720);
    // Inside the hole the screen is as it was; elsewhere it is dimmed.
    const Rgb play = before.At(PLAY_X + 60, ROW_Y), dimmedPlay = hint.At(PLAY_X + 60, ROW_Y);
    EXPECT_TRUE(Near(hint.At(SHOP_X + 60, ROW_Y), before.At(SHOP_X + 60, ROW_Y), 3))
        << Show(hint.At(SHOP_X + 60, ROW_Y)) << " vs " << Show(before.At(SHOP_X + 60, ROW_Y));
    EXPECT_LT(dimmedPlay.r + dimmedPlay.g + dimmedPlay.b, (play.r + play.g + play.b) / 2)
        << Show(dimmedPlay) << " vs " << Show(play);
    EXPECT_GT(WhitePixels(hint, SHOP_X - 100, ROW_Y - 30, SHOP_X + 100, ROW_Y + 30), 100) << "the Shop label shows";
    EXPECT_EQ(WhitePixels(hint, PLAY_X - 100, ROW_Y - 30, PLAY_X + 100, ROW_Y + 30), 0) << "Play's label is dimmed";

    DevRun second = Dev("--keep", "again.png", Demo(), 440, 420);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(second.Has("[info] demo: shop hint")) << second.output;
    Shot again = Load("again.png");
    EXPECT_TRUE(Near(again.At(PLAY_X + 60, ROW_Y), play, 3)) << Show(again.At(PLAY_X + 60, ROW_Y));
}

// The town (demo/content/Maps/town.tmx, 9 x 16 cells of 80 x 80 screen pixels, cell (0, 0) at
// the lower-left corner): the title's "Play" button opens it, a tap on cell (4, 7) walks the hero
// there from (4, 2) up the path, through the "shop_inn" zone at (4, 6), with the pet behind.
TEST_F(DemoRun, PlayOpensTheTownWhereTheHeroWalksToTheTappedCell) {
    dir.Write("input.json", R"({"events": [
      {"frame": 200, "type": "tap", "x": 190, "y": 500},
      {"frame": 220, "type": "tap", "x": 360, "y": 600}]})");
    DevRun run = Dev("--input '" + (dir.Path() / "input.json").string() + "'", "town.png", Demo(), 330, 320);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const char* inOrder[] = {"[info] demo: main", "[info] demo: town", "[info] demo: walk to 4 7",
                             "[info] demo: the hero enters shop inn", "[info] demo: the hero leaves shop inn"};
    std::size_t last = 0;
    for (const char* line : inOrder) {
        std::size_t at = run.Find(line);
        ASSERT_NE(at, std::string::npos) << "missing \"" << line << "\"\n" << run.output;
        EXPECT_GE(at, last) << "\"" << line << "\" out of order\n" << run.output;
        last = at;
    }
    EXPECT_FALSE(run.Has("[error]")) << run.output;
    EXPECT_FALSE(run.Has("[warn] SceneController")) << run.output;

    // The colours of scripts/make-demo-art at cell centres (PNG rows count from the top).
    const Probe TOWN[] = {
        {"grass, cell (1, 1)", 120, 1160, {96, 176, 80}},
        {"path column, cell (4, 1)", 360, 1160, {214, 190, 130}},
        {"path row, cell (7, 4)", 600, 920, {214, 190, 130}},
        {"pond, cell (6, 11): Tiled's row 4 is cell row 11", 520, 360, {50, 110, 210}},
        {"pond's right edge, cell (7, 10)", 630, 470, {50, 110, 210}},
        {"grass right of the pond, cell (8, 10)", 650, 470, {96, 176, 80}},
        {"wall, cell (1, 7), drawn though its blocking layer is hidden", 120, 680, {120, 120, 128}},
        {"the hero, arrived at cell (4, 7)", 360, 690, {220, 60, 60}},
        {"the pet, a cell behind it at (4, 6)", 360, 770, {170, 80, 200}},
        {"the hero's start cell (4, 2), left", 360, 1080, {214, 190, 130}},
    };
    Shot shot = Load("town.png");
    ASSERT_EQ(shot.width, 720);
    for (const Probe& p : TOWN) {
        Rgb seen = shot.At(p.x, p.y);
        EXPECT_TRUE(Near(seen, p.colour, 3))
            << p.what << " at (" << p.x << ", " << p.y << "): " << Show(seen) << ", expected " << Show(p.colour);
    }
}

// The list screen, opened with the title's "Lists" button and played from an input file: the friends
// list dragged up (it flings on), the paged view dragged one page left. The icons on show must
// be consecutive entries of data/list.json past the first, and the second page and dot lit.
TEST_F(DemoRun, ListScreenScrollsItsTenThousandRowsAndTurnsAPage) {
    const fs::path input = fs::path(HEARTH_FIXTURES) / "demo_list_input.json";
    DevRun run = Dev("--input '" + input.string() + "'", "list.png", Demo(), 300, 260);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("[info] demo: list screen with 10000 rows")) << run.output;
    EXPECT_FALSE(run.Has("[error]")) << run.output;
    Shot shot = Load("list.png");
    ASSERT_EQ(shot.width, 720);

    const auto data = nlohmann::json::parse(test::ReadFile(Demo() / "data" / "list.json"));
    std::vector<Rgb> palette;
    for (auto& c : data["icons"])
        palette.push_back({static_cast<int>(std::lround(c[0].get<double>() * 255)),
                           static_cast<int>(std::lround(c[1].get<double>() * 255)),
                           static_cast<int>(std::lround(c[2].get<double>() * 255))});
    auto iconOf = [&](Rgb seen) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (Near(seen, palette[i], 4)) return static_cast<int>(i);
        return -1;
    };
    // The icon column, top to bottom inside the list's window (rows 100 high, icons 70): one
    // entry per run of an icon colour at least 60 pixels tall (a whole icon).
    std::vector<int> shown;
    int run0 = -1, runIcon = -1;
    for (int y = 140; y <= 840; ++y) {
        int icon = y < 840 ? iconOf(shot.At(95, y)) : -1;
        if (icon != runIcon) {
            if (runIcon >= 0 && y - run0 >= 60) shown.push_back(runIcon);
            run0 = y;
            runIcon = icon;
        }
    }
    ASSERT_GE(shown.size(), 5u);
    const auto& rows = data["rows"];
    int start = -1;
    for (std::size_t k = 1; k + shown.size() <= rows.size() && start < 0; ++k) {
        bool all = true;
        for (std::size_t j = 0; j < shown.size() && all; ++j) all = rows[k + j][2].get<int>() == shown[j];
        if (all) start = static_cast<int>(k);
    }
    EXPECT_GT(start, 0) << "the icons on show are no run of consecutive entries past the first";
    EXPECT_GT(WhitePixels(shot, 150, 200, 450, 800), 2000) << "no names drawn";

    EXPECT_TRUE(Near(shot.At(360, 960), {74, 143, 227}, 3)) << "the second page: " << Show(shot.At(360, 960));
    EXPECT_TRUE(Near(shot.At(360, 1210), {255, 255, 255}, 3)) << "its dot lit: " << Show(shot.At(360, 1210));
    EXPECT_FALSE(Near(shot.At(320, 1210), {255, 255, 255}, 60)) << "the first dot dim: " << Show(shot.At(320, 1210));
}

// The shop's purchase through the native side when the store refuses, then a second tap on the
// same price while the first is still paying: one purchase call per answer, the item not owned,
// its price still on the button. The shop opens from the title's "Shop" button; its first row's
// price button is at (575, 190) from the top.
TEST_F(DemoRun, RefusedPurchaseLeavesTheItemForSale) {
    const fs::path native =
        dir.Write("native.json", R"({"purchase": [{"message": "PAY_FAILED|cancelled", "frames": 20}]})");
    const fs::path taps = dir.Write("taps.json", R"({"events": [
      {"frame": 100, "type": "tap", "x": 530, "y": 500},
      {"frame": 130, "type": "tap", "x": 575, "y": 1090},
      {"frame": 140, "type": "tap", "x": 575, "y": 1090}]})");
    DevRun run =
        Dev("--native '" + native.string() + "' --input '" + taps.string() + "'", "shop.png", Demo(), 200, 190);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("[info] demo: shop with 10000 items in zh")) << run.output;
    EXPECT_TRUE(run.Has("[info] demo: native says PAY_FAILED cancelled")) << run.output;
    const std::size_t first = run.Find("Native call: purchase(");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Native call: purchase(", first + 1), std::string::npos) << "paid twice\n" << run.output;
    EXPECT_FALSE(run.Has("[error]")) << run.output;
    Shot shot = Load("shop.png");
    ASSERT_EQ(shot.width, 720);
    // The price button keeps its green (an owned item's is grey) and its label.
    EXPECT_TRUE(Near(shot.At(505, 170), {64, 171, 97}, 3)) << Show(shot.At(505, 170));
    EXPECT_GT(WhitePixels(shot, 500, 165, 650, 215), 100) << "no price on the button";
}

// The effects screen (demo/lua/ui/effects_view.lua), opened by the title's "Effects" button
// (the sixth, right of "Lists"). Places in PNG pixels (rows from the top) where it shows a known
// colour: the art of scripts/make-demo-art and the colours of UI/Effects/EffectsView.prefab.
namespace effects {
const Rgb SPIN_BUTTON{217, 64, 77};  // the white button art tinted (0.85, 0.25, 0.3)
const Rgb REEL{245, 240, 219};
const Rgb COVER{184, 186, 196}, PRIZE{240, 191, 41};
const Rgb FOG{28, 30, 40}, MAP_LAND{110, 170, 90}, MAP_MARK{220, 50, 50};
// Dimmed by the highlight: black at alpha 0.72 over it.
Rgb Dimmed(Rgb c) { return {(c.r * 28 + 50) / 100, (c.g * 28 + 50) / 100, (c.b * 28 + 50) / 100}; }
// Dark ink (the digits' colour) in reel i's window (1..3).
int ReelInk(const Shot& shot, int i) {
    int count = 0;
    const int x0 = 200 + (i - 1) * 110;
    for (int y = 860; y < 960; ++y)
        for (int x = x0; x < x0 + 100; ++x) count += Near(shot.At(x, y), {38, 26, 26}, 40);
    return count;
}
// The mean green of the title's bright ink in the upper and the lower third of its rows.
std::pair<double, double> TitleGreens(const Shot& shot) {
    std::vector<int> rows;
    for (int y = 20; y < 120; ++y)
        for (int x = 220; x < 500; ++x)
            if (shot.At(x, y).r > 150) {
                rows.push_back(y);
                break;
            }
    if (rows.size() < 9) return {0, 0};
    const int top = rows.front() + static_cast<int>(rows.size()) / 3;
    const int bottom = rows.back() - static_cast<int>(rows.size()) / 3;
    double sums[2] = {0, 0};
    int counts[2] = {0, 0};
    for (int y = rows.front(); y <= rows.back(); ++y)
        for (int x = 220; x < 500; ++x) {
            Rgb c = shot.At(x, y);
            if (c.r <= 150) continue;
            if (y < top) sums[0] += c.g, ++counts[0];
            if (y > bottom) sums[1] += c.g, ++counts[1];
        }
    return {counts[0] ? sums[0] / counts[0] : 0, counts[1] ? sums[1] / counts[1] : 0};
}
}  // namespace effects

TEST_F(DemoRun, EffectsScreenShowsItsHighlightThenScratchFogAndReels) {
    using namespace effects;
    // First look: the highlight has closed in on "Spin" (0.15 s after the screen opened).
    dir.Write("open.json", R"({"events": [{"frame": 90, "type": "tap", "x": 530, "y": 260}]})");
    DevRun first = Dev("--input '" + (dir.Path() / "open.json").string() + "'", "open.png", Demo(), 120, 110);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(first.Has("[info] demo: effects screen")) << first.output;
    EXPECT_FALSE(first.Has("[error]")) << first.output;
    EXPECT_FALSE(first.Has("built-in hollow material")) << "the demo ships Shaders/MaskHollow.mat\n" << first.output;
    Shot open = Load("open.png");
    ASSERT_EQ(open.width, 720);
    const Probe OPEN[] = {
        {"the Spin button inside the hole", 260, 1050, SPIN_BUTTON},
        {"the first reel, dimmed", 215, 875, Dimmed(REEL)},
        {"the fog's first hole shows the map's cross, dimmed", 360, 620, Dimmed(MAP_MARK)},
        {"the fog elsewhere, dimmed", 480, 500, Dimmed(FOG)},
        {"the scratch card's cover, dimmed", 480, 360, Dimmed(COVER)},
    };
    for (const Probe& p : OPEN)
        EXPECT_TRUE(Near(open.At(p.x, p.y), p.colour, 3)) << p.what << ": " << Show(open.At(p.x, p.y));

    // Then the player rubs the card, taps the fog, spins (the highlight goes) and taps the band.
    dir.Write("play.json", R"({"events": [
      {"frame": 90, "type": "tap", "x": 530, "y": 260},
      {"frame": 110, "type": "down", "x": 240, "y": 1000},
      {"frame": 114, "type": "move", "x": 300, "y": 1000},
      {"frame": 118, "type": "up", "x": 300, "y": 1000},
      {"frame": 130, "type": "tap", "x": 470, "y": 580},
      {"frame": 140, "type": "tap", "x": 360, "y": 210},
      {"frame": 150, "type": "tap", "x": 360, "y": 75}]})");
    DevRun second = Dev("--input '" + (dir.Path() / "play.json").string() + "'", "play.png", Demo(), 280, 260);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(second.Has("[info] demo: reels stopped on ")) << second.output;
    // The band along the bottom is the particle module's: a tap at its centre bursts there.
    EXPECT_TRUE(second.Has("[info] demo: sparks at 0 0\n")) << second.output;
    EXPECT_FALSE(second.Has("[error]")) << second.output;
    Shot play = Load("play.png");
    ASSERT_EQ(play.width, 720);
    const Probe PLAY[] = {
        {"the prize where the card was rubbed", 232, 272, PRIZE}, {"the cover where it was not", 480, 360, COVER},
        {"the map where the fog was tapped", 470, 700, MAP_LAND}, {"the fog elsewhere", 480, 500, FOG},
        {"the first reel, no longer dimmed", 215, 875, REEL},     {"the Spin button", 260, 1050, SPIN_BUTTON},
    };
    for (const Probe& p : PLAY)
        EXPECT_TRUE(Near(play.At(p.x, p.y), p.colour, 3)) << p.what << ": " << Show(play.At(p.x, p.y));
    // Each reel stopped on a digit: more ink than the dash it showed before the spin.
    for (int i = 1; i <= 3; ++i) EXPECT_GT(ReelInk(play, i), ReelInk(open, i) + 100) << "reel " << i;
    // The title: gold at the top of its letters, orange at the bottom.
    auto [upper, lower] = TitleGreens(play);
    EXPECT_GT(upper, lower + 60) << upper << " " << lower;
}

TEST_F(DemoRun, BrokenMainFailsTheRunAndShowsTheMessageOnScreen) {
    // A studio's typo: the game's own error line, exit code 3, the message over the preload view.
    const fs::path game = CopyDemo();
    const int line = EditMain("Util.Log(\"demo: main\")", "Util.Log(\"demo: main\".)");
    ASSERT_GT(line, 0);

    DevRun run = Dev("", "broken.png", game);
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_TRUE(run.Has("[error] main.lua:" + std::to_string(line) + ": ')' expected near '.'")) << run.output;
    EXPECT_FALSE(run.Has("task of")) << run.output;
    EXPECT_FALSE(run.Has("[info] demo: main")) << run.output;

    Shot shot = Load("broken.png");
    ASSERT_EQ(shot.width, 720);
    // The dark red panel covers the screen; its title and the message are drawn on it.
    EXPECT_TRUE(Near(shot.At(360, 1200), {83, 10, 11}, 12)) << Show(shot.At(360, 1200));
    int title = 0;
    for (int y = 40; y < 90; ++y)
        for (int x = 20; x < 700; ++x) title += Near(shot.At(x, y), {255, 217, 102}, 40);
    EXPECT_GT(title, 300) << "no title on the error panel";
    EXPECT_GT(WhitePixels(shot, 20, 100, 700, 140), 300) << "no message on the error panel";
}

// The multi-language switch on: a run switched to English (saved), and the next run switched
// back to Chinese. Each start opens the font bundle from the file of its language's font code
// (English uses the Chinese font) and the banner shows that language's image.
TEST_F(DemoRun, LanguagesSwitchWithTheirFontFilesAndImages) {
    const fs::path game = CopyDemo();
    ASSERT_GT(EditMain("function main()\n", R"(function main()
  AppConst.IsMultiLanguage = true
  local lang = LuaHelper.GetLangManager()
  lang:Change(lang:Current() == "en" and "zh" or "en")
  Util.Log("demo: language " .. lang:Current() .. ", font " .. lang:Font())
)"),
              0);

    struct Step {
        const char* language;
        Rgb banner;
    };
    const Step steps[] = {{"en", {52, 96, 200}}, {"zh", {236, 180, 52}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.language);
        const std::string shot = std::string(step.language) + ".png";
        DevRun run = Dev("--keep", shot, game);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.Has("demo: language " + std::string(step.language) + ", font zh")) << run.output;
        EXPECT_TRUE(run.Has(BUNDLE_OPENED + (BuildDir() / "package/ab/fonts_text_zh.ab").string())) << run.output;
        EXPECT_FALSE(run.Has("failed")) << run.output;
        EXPECT_FALSE(run.Has("[error]")) << run.output;
        Shot seen = Load(shot);
        ASSERT_EQ(seen.width, 720);
        EXPECT_TRUE(Near(seen.At(150, 560), step.banner, 3)) << Show(seen.At(150, 560));
        // The texts still draw in the language's font file.
        EXPECT_GT(WhitePixels(seen, 20, 300, 700, 420), 2000) << "no title text drawn";
    }
}

// The particle burst module on the effects layer: a tap shows a burst at the tapped point; a
// later tap, once the first burst has switched itself off, plays that same burst again.
TEST_F(DemoRun, TapShowsAParticleBurstThatIsPlayedAgainLater) {
    CopyDemo();
    ASSERT_GT(EditMain("  title_view.show(read_data(TITLE_DATA))\n", R"(  title_view.show(read_data(TITLE_DATA))
  require("ui.effects_particles").Attach(LuaHelper.GetLayerManager().UIEffect)
)"),
              0);
    dir.Write("input.json", R"({"events": [
      {"frame": 100, "type": "tap", "x": 360, "y": 640},
      {"frame": 200, "type": "tap", "x": 200, "y": 400}]})");
    DevRun run =
        Dev("--input '" + (dir.Path() / "input.json").string() + "'", "sparks.png", dir.Path() / "game", 206, 204);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::size_t first = run.Find("[info] demo: sparks at 0 0\n");
    const std::size_t again = run.Find("[info] demo: sparks at -160 -240 (again)");
    ASSERT_NE(first, std::string::npos) << run.output;
    ASSERT_NE(again, std::string::npos) << "the finished burst was not played again\n" << run.output;
    EXPECT_LT(first, again);
    EXPECT_FALSE(run.Has("[error]")) << run.output;
    EXPECT_FALSE(run.Has("[warn] UIParticleAnimation")) << run.output;
    // Four frames after the second tap its glow is bright and warm at the tapped point (PNG rows
    // from the top); the first burst is gone from the centre.
    Shot shot = Load("sparks.png");
    ASSERT_EQ(shot.width, 720);
    const Rgb glow = shot.At(200, 1279 - 400);
    EXPECT_GE(glow.r, 230) << Show(glow);
    EXPECT_GE(glow.g, 180) << Show(glow);
    int warm = 0;
    for (int y = 1279 - 400 - 150; y < 1279 - 400 + 150; ++y)
        for (int x = 50; x < 350; ++x) warm += shot.At(x, y).r > 200 && shot.At(x, y).b < 150;
    EXPECT_GT(warm, 500) << "sparks around the tap";
}

}  // namespace hearth::demo_test
