// The demo as a player tours it: one `hearth dev` run with a fixed clock (and the echo game server
// it starts on a free loopback port for the chat screen) plays one input script through every
// screen of the title (each opened by its button and left by its Back button) and takes a
// screenshot of each, compared with the golden images in tests/demo/goldens/: at most 0.1 % of
// the pixels may differ by more than 2/255 in a channel. A failing screen leaves
// build/tour-NAME-actual.png and build/tour-NAME-diff.png (the differing pixels red over the
// golden, dimmed). `make goldens` (HEARTH_UPDATE_GOLDENS=1) writes the goldens from this run,
// and the English title screen as docs/images/demo-title.png for the README.
//
// The drawing is Mesa's software rasteriser (llvmpipe) on every machine and the texts come from
// the demo's font and the fonts built into the host, so the goldens do not depend on the GPU.
// tests/demo/goldens/fonts.txt records the built-in font files the goldens were drawn with
// (name, size, MD5); a build that embeds other files fails on that first, by name.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Util.h"
#include "engine/Renderer.h"

namespace hearth::demo_test {

namespace fs = std::filesystem;

// A point of the 720 x 1280 screen in input-script pixels (from the lower-left corner).
struct Tap {
    int x = -1, y = -1;
    bool Given() const { return x >= 0; }
};

// The title's buttons, two a row, in the order of demo/data/title.json.
Tap TitleButton(int index) { return {index % 2 == 0 ? 190 : 530, 500 - index / 2 * 120}; }
const Tap PLAY = TitleButton(0), SHOP = TitleButton(1), OPTIONS = TitleButton(2), LOADING = TitleButton(3),
          LISTS = TitleButton(4), EFFECTS = TitleButton(5), CHAT = TitleButton(6);
const Tap HEADER_BACK{100, 1210};  // the Back of the shop, loading, list and effects screens
const Tap OPTIONS_BACK{360, 140};  // the options' Back, below the language list
const Tap TOWN_BACK{110, 1220};    // the town's Back, top left
const Tap CHAT_BACK{360, 220};     // the chat screen's Back, below its field
const Tap OPTIONS_ENGLISH{530, 400};
const Tap SHOP_FIRST_PRICE{575, 1090};
const Tap TOWN_CELL_4_7{360, 600};  // the cell above the path's bend
const Tap EFFECTS_SPIN{360, 210};
const Tap EFFECTS_SPARKS{520, 75};  // the band along the bottom that bursts into sparks
const Tap CHAT_FIELD{270, 380}, CHAT_SEND{620, 380};

struct Step {
    int after;  // frames after the stop began
    Tap tap;
    const char* type = "tap";    // or "down", "move", "up" (a drag, docs/formats.md), "text"
    const char* text = nullptr;  // what a "text" event types
};
Step Type(int after, const char* text) { return {after, {}, "text", text}; }
// A drag from `from` to `to`, one move a frame over `frames` frames.
std::vector<Step> Drag(int after, Tap from, Tap to, int frames) {
    std::vector<Step> steps = {{after, from, "down"}};
    for (int i = 1; i <= frames; ++i)
        steps.push_back(
            {after + i, {from.x + (to.x - from.x) * i / frames, from.y + (to.y - from.y) * i / frames}, "move"});
    steps.push_back({after + frames, to, "up"});
    return steps;
}
// A quick drag up the screen from `from`: a scroll view flings on.
std::vector<Step> DragUp(int after, Tap from, int distance, int frames) {
    return Drag(after, from, {from.x, from.y + distance}, frames);
}
std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}
// On the effects screen: three slow strokes across the scratch card (one brush a pressed frame,
// close enough to clear a band), the spin that takes the highlight away, and a tap on the
// sparks' band. The screenshot is taken while the sparks fly, after the reels have stopped.
const std::vector<Step> EFFECTS_PLAY =
    Then(Then(Then(Drag(10, {215, 1010}, {505, 1010}, 16), Drag(28, {505, 980}, {215, 980}, 16)),
              Drag(46, {215, 950}, {505, 950}, 16)),
         {{70, EFFECTS_SPIN}, {175, EFFECTS_SPARKS}});
struct ShotOf {
    const char* name;  // tests/demo/goldens/NAME.png
    int after;
};
// One stop of the tour: from the title, `open` (none: stay on the title), the steps, the
// screenshots, then `back` to the title.
struct Stop {
    Tap open;
    std::vector<Step> steps;
    std::vector<ShotOf> shots;
    Tap back;
};

// The tour. The demo starts in Chinese; the options switch it to English for the rest.
const std::vector<Stop> TOUR = {
    {{}, {}, {{"title_zh", 1}}, {}},
    {SHOP, {{20, SHOP_FIRST_PRICE}}, {{"shop_zh", 70}}, HEADER_BACK},
    {OPTIONS, {{20, OPTIONS_ENGLISH}}, {{"options_zh", 15}, {"options_en", 30}}, OPTIONS_BACK},
    {{}, {}, {{"title_en", 1}}, {}},
    {SHOP, DragUp(10, {360, 400}, 600, 6), {{"shop_en", 90}}, HEADER_BACK},
    {LOADING, {}, {{"loading", 6}, {"loaded", 30}}, HEADER_BACK},
    {LISTS, {}, {{"lists", 20}}, HEADER_BACK},
    {EFFECTS, EFFECTS_PLAY, {{"effects", 190}}, HEADER_BACK},
    // The chat screen connects to the echo server that hearth dev runs beside the host; the
    // typed message goes out and comes back over a real socket, so the frames between Send and
    // the screenshot leave it ample time (an unpaced frame waits up to its dt for the socket).
    {CHAT, {{40, CHAT_FIELD}, Type(45, "hello hearth"), {50, CHAT_SEND}}, {{"chat", 140}}, CHAT_BACK},
    {PLAY, {{10, TOWN_CELL_4_7}}, {{"town", 110}}, TOWN_BACK},
    {{}, {}, {{"title_after_town", 1}}, {}},
};
constexpr int FIRST_FRAME = 120;  // the title has faded in, with room for a slow boot
constexpr int SETTLE = 40;        // frames from a Back to the next stop (the title fades in again)

struct Planned {
    std::string input;  // the input script (JSON)
    std::vector<std::pair<std::string, int>> shots;
    int frames = 0;
};

Planned Plan() {
    Planned plan;
    std::string events;
    auto tap = [&](int frame, Tap t, const char* type = "tap", const char* text = nullptr) {
        if (!events.empty()) events += ",\n";
        events += "  {\"frame\": " + std::to_string(frame) + ", \"type\": \"" + type + "\", ";
        events += text ? "\"text\": \"" + std::string(text) + "\"}"
                       : "\"x\": " + std::to_string(t.x) + ", \"y\": " + std::to_string(t.y) + "}";
    };
    int frame = FIRST_FRAME;
    for (const Stop& stop : TOUR) {
        int start = frame;
        int end = start;
        if (stop.open.Given()) tap(start, stop.open);
        for (const Step& s : stop.steps) {
            tap(start + s.after, s.tap, s.type, s.text);
            end = std::max(end, start + s.after);
        }
        for (const ShotOf& s : stop.shots) {
            plan.shots.emplace_back(s.name, start + s.after);
            end = std::max(end, start + s.after);
        }
        frame = end + 1;
        if (stop.back.Given()) {
            tap(frame, stop.back);
            frame += SETTLE;
        }
    }
    plan.input = "{\"events\": [\n" + events + "\n]}\n";
    plan.frames = frame;
    return plan;
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Image LoadPng(const fs::path& path) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 4);
    if (!data) return image;
    image.rgba.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    return image;
}

constexpr int TOLERANCE = 2;             // per channel, of 255
constexpr double MAX_DIFFERING = 0.001;  // the share of pixels beyond it

// Pixels beyond the tolerance; `diff` gets them red over the golden dimmed.
long Differing(const Image& seen, const Image& golden, engine::PixelImage& diff) {
    diff.width = golden.width;
    diff.height = golden.height;
    diff.pixels.assign(static_cast<std::size_t>(golden.width) * golden.height, {});
    long count = 0;
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x) {
            const unsigned char *a = seen.At(x, y), *b = golden.At(x, y);
            bool beyond = false;
            for (int c = 0; c < 4; ++c) beyond = beyond || std::abs(a[c] - b[c]) > TOLERANCE;
            count += beyond;
            auto dim = [](unsigned char v) { return static_cast<unsigned char>(v / 3); };
            diff.pixels[static_cast<std::size_t>(y) * golden.width + x] =
                beyond ? engine::Color32{255, 0, 0, 255} : engine::Color32{dim(b[0]), dim(b[1]), dim(b[2]), 255};
        }
    return count;
}

// The ink of a label: white pixels of a box, split into glyphs at empty columns.
struct Glyph {
    int width = 0, height = 0;
    std::vector<bool> ink;  // rows of `width`, from the glyph's top ink row
};
std::vector<Glyph> GlyphsIn(const Image& shot, int x0, int y0, int x1, int y1) {
    auto white = [&](int x, int y) {
        const unsigned char* p = shot.At(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    std::vector<Glyph> glyphs;
    int x = x0;
    while (x < x1) {
        auto column = [&](int cx) {
            for (int y = y0; y < y1; ++y)
                if (white(cx, y)) return true;
            return false;
        };
        if (!column(x)) {
            ++x;
            continue;
        }
        int start = x;
        while (x < x1 && column(x)) ++x;
        int top = y1, bottom = y0;
        for (int cx = start; cx < x; ++cx)
            for (int y = y0; y < y1; ++y)
                if (white(cx, y)) top = std::min(top, y), bottom = std::max(bottom, y);
        Glyph g;
        g.width = x - start;
        g.height = bottom - top + 1;
        for (int y = top; y <= bottom; ++y)
            for (int cx = start; cx < x; ++cx) g.ink.push_back(white(cx, y));
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}
// The same shape: equal size within a pixel and nine in ten ink pixels shared. The box drawn
// for a character a font lacks is the same shape every time.
bool Alike(const Glyph& a, const Glyph& b) {
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1) return false;
    int w = std::min(a.width, b.width), h = std::min(a.height, b.height), both = 0, either = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool p = a.ink[static_cast<std::size_t>(y) * a.width + x],
                 q = b.ink[static_cast<std::size_t>(y) * b.width + x];
            both += p && q;
            either += p || q;
        }
    return either > 0 && both * 10 >= either * 9;
}

class DemoTour : public ::testing::Test {
protected:
    test::TempDir dir;
};

// "file size md5" of each font the host embeds, one a line.
std::string BuiltInFonts() {
    std::string lines, list = HEARTH_BUILT_IN_FONTS;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = std::min(list.find('|', start), list.size());
        const fs::path file = list.substr(start, end - start);
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        lines += file.filename().string() + " " + (ec ? std::string("missing") : std::to_string(size)) + " " +
                 (ec ? std::string("-") : Util::MD5File(file.string())) + "\n";
        start = end + 1;
    }
    return lines;
}

TEST_F(DemoTour, TheBuildEmbedsTheFontsTheGoldensWereDrawnWith) {
    const fs::path record = fs::path(HEARTH_FIXTURES) / ".." / "demo" / "goldens" / "fonts.txt";
    if (std::getenv("HEARTH_UPDATE_GOLDENS")) {
        std::ofstream(record, std::ios::binary) << BuiltInFonts();
        return;
    }
    EXPECT_EQ(BuiltInFonts(), test::ReadFile(record))
        << "this build embeds other font files than the goldens were drawn with (CMake's HEARTH_FONT_*): the "
           "screens with Chinese, Thai or Korean text cannot match; `make goldens` redraws them";
}

TEST_F(DemoTour, EveryScreenMatchesItsGolden) {
    const Planned plan = Plan();
    const fs::path input = dir.Write("tour.json", plan.input);
    const fs::path demo = fs::weakly_canonical(fs::path(HEARTH_FIXTURES) / ".." / ".." / "demo");
    const fs::path goldens = fs::weakly_canonical(fs::path(HEARTH_FIXTURES) / ".." / "demo" / "goldens");
    const std::string hearth = std::string(HEARTH_BINARY_DIR) + "/src/main/hearth";
    std::string cmd = "cd '" + dir.Str() + "' && ";
    // Mesa's software rasteriser whatever the machine's GPU.
    cmd += "LIBGL_ALWAYS_SOFTWARE=1 ";
    if (fs::exists("/usr/share/glvnd/egl_vendor.d/50_mesa.json"))
        cmd += "__EGL_VENDOR_LIBRARY_FILENAMES=/usr/share/glvnd/egl_vendor.d/50_mesa.json ";
    cmd += "timeout 120 '" + hearth + "' dev '" + demo.string() + "' --headless --fixed-dt 0.016666 --frames " +
           std::to_string(plan.frames) + " --build '" + (dir.Path() / "build").string() + "' --echo-port 0 --native '" +
           (demo / "native.json").string() + "' --input '" + input.string() + "'";
    for (const auto& [name, frame] : plan.shots)
        cmd += " --screenshot '" + (dir.Path() / (name + ".png")).string() + "@" + std::to_string(frame) + "'";
    const fs::path out = dir.Path() / "out.txt";
    cmd += " > '" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string log = test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    ASSERT_NE(log.find("llvmpipe"), std::string::npos) << "the goldens are drawn by llvmpipe\n" << log;

    // The tour did what the screens show: bought through the scripted store, switched the
    // language, opened the gallery's bundle only on demand, walked in the town.
    const char* inOrder[] = {"[info] demo: main",
                             "[info] demo: shop with 10000 items in zh",
                             "[info] demo: purchase item_1 for \xEF\xBF\xA5"
                             "6",
                             "Native call: purchase(",
                             "[info] demo: native says PAY_SUCCEED demo-order",
                             "[info] demo: language en",
                             "[info] demo: shop with 10000 items in en",
                             "[info] demo: loading ui_gallery.ab",
                             "Load AssetBundle: ",
                             "[info] demo: loaded ui_gallery.ab with 12 pictures",
                             "[info] demo: list screen with 10000 rows",
                             "[info] demo: effects screen",
                             "[info] demo: reels stopped on ",
                             "[info] demo: sparks at ",
                             "[info] demo: chat screen",
                             "[info] demo: chat connected to 127.0.0.1:",
                             "[info] demo: chat sent 1 hello hearth",
                             "[info] demo: chat echo 1 hello hearth",
                             "[info] demo: town",
                             "[info] demo: walk to 4 7"};
    std::size_t last = 0;
    for (const char* line : inOrder) {
        std::size_t at = log.find(line, last);
        ASSERT_NE(at, std::string::npos) << "missing \"" << line << "\" (in this order)\n" << log;
        last = at;
    }

    // Chinese and English both draw from the Chinese font file.
    EXPECT_NE(log.find("package/ab/fonts_text_zh.ab"), std::string::npos) << log;
    // The gallery's bundle is first named by the screen asking for it: not opened at start.
    const std::string asking = "[info] demo: loading ";
    EXPECT_EQ(log.find("ui_gallery.ab"), log.find(asking + "ui_gallery.ab") + asking.size()) << log;

    const bool update = std::getenv("HEARTH_UPDATE_GOLDENS") != nullptr;
    for (const auto& [name, frame] : plan.shots) {
        SCOPED_TRACE(name);
        const fs::path shot = dir.Path() / (name + ".png");
        const fs::path golden = goldens / (name + ".png");
        if (update) {
            fs::create_directories(goldens);
            fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
            std::printf("golden %s written\n", golden.string().c_str());
            // The README shows the English title screen.
            if (name == "title_en")
                fs::copy_file(shot, goldens / ".." / ".." / ".." / "docs" / "images" / "demo-title.png",
                              fs::copy_options::overwrite_existing);
            continue;
        }
        const Image seen = LoadPng(shot), expected = LoadPng(golden);
        ASSERT_GT(seen.width, 0) << "no screenshot " << shot;
        ASSERT_GT(expected.width, 0) << "no golden " << golden << ": `make goldens` writes it";
        ASSERT_EQ(seen.width, expected.width);
        ASSERT_EQ(seen.height, expected.height);
        engine::PixelImage diff;
        const long differing = Differing(seen, expected, diff);
        const long allowed = static_cast<long>(MAX_DIFFERING * seen.width * seen.height);
        if (differing > allowed) {
            const fs::path base = fs::path(HEARTH_BINARY_DIR) / ("tour-" + name);
            std::string error;
            engine::Renderer::WritePng(diff, base.string() + "-diff.png", error);
            fs::copy_file(shot, base.string() + "-actual.png", fs::copy_options::overwrite_existing);
            ADD_FAILURE() << differing << " pixels differ by more than " << TOLERANCE << "/255 (at most " << allowed
                          << "); see " << base.string() << "-diff.png and -actual.png";
        }
    }

    // The language list names each language in its own script: Chinese, Thai and Korean draw
    // as glyphs, not as the box of a missing character (every such box is the same shape).
    const Image options = LoadPng(dir.Path() / "options_zh.png");
    ASSERT_EQ(options.width, 720);
    struct Label {
        const char* text;
        int centreX, centreY;  // PNG pixels, from the top
        std::size_t glyphs;
    };
    const Label labels[] = {
        {"中文", 190, 880, 2}, {"English", 530, 880, 7}, {"ไทย", 190, 1000, 3}, {"한국어", 530, 1000, 3}};
    std::vector<std::pair<const char*, Glyph>> all;
    for (const Label& l : labels) {
        std::vector<Glyph> glyphs = GlyphsIn(options, l.centreX - 150, l.centreY - 40, l.centreX + 150, l.centreY + 40);
        EXPECT_GE(glyphs.size(), l.glyphs) << l.text;  // a glyph may fall apart at an empty column
        for (Glyph& g : glyphs) all.emplace_back(l.text, std::move(g));
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(Alike(all[i].second, all[j].second))
                << "two glyphs of \"" << all[i].first << "\" and \"" << all[j].first << "\" are the same shape";
}

}  // namespace hearth::demo_test
