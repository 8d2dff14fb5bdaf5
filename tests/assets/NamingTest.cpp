// Bundle naming by the asset config's rules, and the config's text format with bad lines.
#include <gtest/gtest.h>

#include "assets/BundleNaming.h"
#include "assets/PathMemo.h"

namespace hearth {
namespace {

struct NameCase {
    const char* path;
    const char* bundle;  // "" for no name
};

class NamingRules : public ::testing::TestWithParam<NameCase> {};

// The documented example config, with a few more entries for the other rules.
const AssetConfigMap CONFIG = {
    {"Sprites/Role", 3}, {"UI", 1},  {"Config", 2},  {"Audio", 3},  // the examples' entries
    {"Maps", 4},         {"a", 2},   {"Sprites", 1}, {"UI/Big", 2},
    {"Effects/Fire", 1}, {"Bad", 5}, {"Zero", 0},    {"Audio/Odd", -1},  // rules outside 1..4
};

TEST_P(NamingRules, NameTheBundle) {
    const NameCase& c = GetParam();
    EXPECT_EQ(BundleNameFor(c.path, CONFIG), c.bundle) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamingRules,
    ::testing::Values(
        // The examples.
        NameCase{"Sprites/Role/Hero/idle_01.png", "sprites_role_hero.ab"},
        NameCase{"Sprites/Role/icon.png", "sprites_role.ab"}, NameCase{"UI/Main/bg.png", "ui.ab"},
        NameCase{"Config/item.data.txt", "config_item.ab"}, NameCase{"Audio/Sound/UI_dianji.mp3", "audio_sound.ab"},
        // Rule 3 under a pair key: three segments name the pair, four or more the triple.
        NameCase{"Sprites/Role/Hero/Walk/01.png", "sprites_role_hero.ab"},
        // Rule 2 keeps the part before the first dot, even a dot in a folder name.
        NameCase{"a/b/c.d.png", "a_b_c.ab"}, NameCase{"a/b.x/c.png", "a_b.ab"},
        NameCase{"UI/Big/Panel/frame.png", "ui_big_panel_frame.ab"},
        // Rule 4 names like rule 1; a pair key with rule 1 names the pair.
        NameCase{"Maps/Town/1.txt", "maps.ab"}, NameCase{"Effects/Fire/Big/spark.png", "effects_fire.ab"},
        // Segments keep their case for the lookups; the name is lower case.
        NameCase{"UI/MAIN/Bg.PNG", "ui.ab"}, NameCase{"ui/Main/bg.png", ""}, NameCase{"SPRITES/Role/Hero/a.png", ""},
        // Two segments never consult pair keys; a top-level rule 3 uses the second segment as is.
        NameCase{"Sprites/Role", "sprites.ab"}, NameCase{"Audio/click.mp3", "audio_click.mp3.ab"},
        // An absent pair key falls back to the top-level key.
        NameCase{"Sprites/Items/sword.png", "sprites.ab"},
        // No entry, a rule outside 1..4 (a bad pair rule falls back), one segment under rule 3.
        NameCase{"Unknown/x.png", ""}, NameCase{"Bad/x/y.png", ""}, NameCase{"Zero/x.png", ""},
        NameCase{"Audio/Odd/x/y.ogg", "audio_odd.ab"}, NameCase{"Audio", ""}, NameCase{"", ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct ConfigCase {
    const char* name;
    const char* text;
    AssetConfigMap entries;
    std::vector<int> badLines;
};

class ConfigText : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigText, KeepsGoodLinesAndReportsBadOnes) {
    const ConfigCase& c = GetParam();
    std::vector<AssetConfigProblem> problems;
    EXPECT_EQ(ParseAssetConfig(c.text, &problems), c.entries);
    std::vector<int> lines;
    for (auto& p : problems) lines.push_back(p.line);
    EXPECT_EQ(lines, c.badLines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigText,
    ::testing::Values(
        ConfigCase{"Good", "UI|1\nSprites/Role|3\nAudio|3", {{"UI", 1}, {"Sprites/Role", 3}, {"Audio", 3}}, {}},
        ConfigCase{"NoBar", "UI|1\nAudio3\nMaps|4", {{"UI", 1}, {"Maps", 4}}, {2}},
        ConfigCase{"NotAnInteger", "UI|x\nA|1x\nB|\nC| 1\nD|1\r\nE|2", {{"E", 2}}, {1, 2, 3, 4, 5}},
        ConfigCase{"OutOfRangeIsStillAnEntryAndReported", "UI|9\nA|-1", {{"UI", 9}, {"A", -1}}, {1, 2}},
        ConfigCase{"RepeatedKeyKeepsTheFirst", "UI|1\nUI|2", {{"UI", 1}}, {2}},
        ConfigCase{"KeysAreCaseSensitive", "UI|1\nui|2", {{"UI", 1}, {"ui", 2}}, {}},
        ConfigCase{"BlankLines", "UI|1\n\nA|2\n", {{"UI", 1}, {"A", 2}}, {2, 4}},
        ConfigCase{"EmptyKey", "|1\nA|2", {{"A", 2}}, {1}}, ConfigCase{"SecondBarBelongsToTheRule", "UI|1|2", {}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hearth

namespace hearth {
namespace {

// The memo compares lowered words and tails; lengths around the word size, bytes outside ASCII
// and growth of the table are where it could go wrong.
TEST(PathMemo, FindsEveryPathInAnyCaseAndKeepsNamesInPlace) {
    PathMemo memo;
    std::vector<std::string> paths = {"",
                                      "a",
                                      "Ab",
                                      "ABCDEFG",
                                      "ABCDEFGH",
                                      "ABCDEFGHI",
                                      "UI/Main/bg.png",
                                      "Sprites/Role/Hero/idle_01.png",
                                      "UI/\xC3\x89t\xC3\xA9/x.png"};
    for (int i = 0; i < 300; ++i) paths.push_back("Sprites/Role/Hero" + std::to_string(i) + "/Frame.png");
    std::vector<const std::string*> names;
    for (std::size_t i = 0; i < paths.size(); ++i)
        names.push_back(&memo.Insert(paths[i], "b" + std::to_string(i) + ".ab"));
    ASSERT_EQ(memo.Size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string upper = paths[i], lower = ToLowerAscii(paths[i]);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& form : {paths[i], upper, lower}) {
            const std::string* found = memo.Find(form);
            ASSERT_NE(found, nullptr) << form;
            EXPECT_EQ(found, names[i]) << form;  // the same string, never moved by growth
            EXPECT_EQ(*found, "b" + std::to_string(i) + ".ab");
        }
    }
    // Lowering touches ASCII letters only: "É" (C3 89) is not "é" (C3 A9).
    EXPECT_EQ(memo.Find("UI/\xC3\xA9t\xC3\xA9/x.png"), nullptr);
    EXPECT_EQ(memo.Find("ABCDEFGHJ"), nullptr);
    EXPECT_EQ(memo.Find("UI/Main/bg.pn"), nullptr);
    EXPECT_EQ(memo.Find("UI/Main/bg.png "), nullptr);
    memo.Clear();
    EXPECT_EQ(memo.Find("a"), nullptr);
}

}  // namespace
}  // namespace hearth
