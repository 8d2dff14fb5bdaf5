// The slot-machine reel through Lua under the real canvas: a seeded Play fills the reel with the
// digits Util.RandomInt draws and rolls it onto the result row by row, Clear stops it, and bad
// input is refused or logged.
#include <cmath>
#include <numbers>

#include "ListFixture.h"
#include "app/Util.h"
#include "engine/ScrollView.h"
#include "ui/UIScrollNumber.h"

namespace hearth::list_test {
namespace {

class ScrollNumberTest : public ListTest {
protected:
    // A reel window of one 100-unit cell at (x, y), its rows copies of the live "Render" node.
    static std::string
    Reel(const char* name, float x, float y, const std::string& reelFields = "",
         const char* layout = R"({"type": "UILayoutVertical", "cellHeight": 100, "padding": [0, 0, 0, 0]})") {
        const std::string render =
            R"({"name": "Render", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "Text", "fontSize": 60}]})";
        const std::string content = R"({"name": "Content", "rect": {"sizeDelta": [100, 0]}, "components": [)" +
                                    std::string(layout) + R"(], "children": [)" + render + "]}";
        const std::string viewport =
            R"({"name": "Viewport", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, )"
            R"("components": [{"type": "ClipRect"}], "children": [)" +
            content + "]}";
        return Box(
            name, x, y, 100, 100,
            R"({"type": "ScrollView", "content": "Viewport/Content", "viewport": "Viewport", "movementType": "Unrestricted", "inertia": false}, )"
            R"({"type": "UIScrollNumber")" +
                reelFields + "}",
            viewport);
    }
    Node* Show(const std::string& json) {
        Node* view = View(json);
        Name("reelNode", view);
        Run("reel = reelNode:GetComponent('UIScrollNumber'); done = 0\n"
            "content = Util.Child(reelNode, 'Viewport/Content'):GetComponent('UIRect')");
        Step();  // first active
        return view;
    }
    float ContentY(Node* view) { return view->Find("Viewport/Content")->GetRect()->GetAnchoredPosition().y; }
    // The text of the active row whose centre lies in the reel's window, or "" when none does.
    static std::string InWindow(Node* view) {
        auto window = view->Find("Viewport")->GetRect()->GetWorldCorners();
        auto* layout = view->Find("Viewport/Content")->Get<UILayout>();
        for (std::size_t i = 0; i < layout->PoolSize(); ++i) {
            Node* item = layout->PoolItem(i);
            if (!item || !item->IsActiveSelf()) continue;
            auto c = item->GetRect()->GetWorldCorners();
            float cy = (c[0].y + c[2].y) * 0.5f;
            if (cy > window[0].y && cy < window[2].y) return item->Get<engine::Text>()->GetText();
        }
        return "";
    }
};

TEST_F(ScrollNumberTest, SeededPlayFillsTheReelAndRollsOntoTheResult) {
    Node* view = Show(Reel("Reel", 100, 100));
    auto* reel = view->Get<UIScrollNumber>();
    EXPECT_EQ(reel->Entries(), (std::vector<std::string>{"-"}));
    EXPECT_EQ(InWindow(view), "-");
    EXPECT_EQ(view->Find("Viewport/Content/Render")->IsActiveSelf(), false) << "the live template is not a row";

    Util::SeedRandom(2024);
    Run("reel:Play('7', function() done = done + 1 end)");
    Util::SeedRandom(2024);
    std::vector<std::string> expected{"-"};
    for (int i = 0; i < 19; ++i) expected.push_back(std::to_string(Util::RandomInt(0, 10)));
    expected.push_back("7");
    EXPECT_EQ(reel->Entries(), expected);
    EXPECT_EQ(Eval("reelNode:Find('Viewport/Content'):GetComponent('UILayout').DataCount"), "21");
    EXPECT_EQ(ContentY(view), 0.0f);
    EXPECT_EQ(InWindow(view), "-");

    // Out-sine over 1 s down 20 cells of 100.
    Step();
    EXPECT_NEAR(ContentY(view), 2000 * std::sin(0.04 * std::numbers::pi / 2), 0.01);
    Step(23);
    EXPECT_EQ(Eval("done"), "0");
    Step();  // 1 s
    EXPECT_FLOAT_EQ(ContentY(view), 2000);
    EXPECT_EQ(Eval("done"), "1");
    EXPECT_EQ(InWindow(view), "7");
    Step(5);
    EXPECT_EQ(Eval("done"), "1") << "the callback runs once";
    // Rows in between showed the drawn digits: the 11th row is the 10th digit.
    view->Find("Viewport/Content")->GetRect()->SetAnchoredPosition({0, 1000});
    Step();
    EXPECT_EQ(InWindow(view), expected[10]);
}

TEST_F(ScrollNumberTest, CountTimeAndEaseFromLuaAndClearStopsTheRoll) {
    Node* view = Show(Reel("Reel", 100, 100));
    EXPECT_EQ(Eval("reel.count .. ' ' .. reel.time .. ' ' .. reel.ease"),
              "20 1 " + std::to_string(static_cast<int>(engine::Ease::OutSine)));
    Run("reel.count = 5; reel.time = 0.2; reel.ease = Tween.Ease.Linear; reel:Play(3)");
    EXPECT_EQ(view->Get<UIScrollNumber>()->Entries().size(), 6u);
    EXPECT_EQ(view->Get<UIScrollNumber>()->Entries().back(), "3") << "a number result reads as its text";
    Step(2);
    EXPECT_NEAR(ContentY(view), 200, 0.01);  // 500 units in 0.2 s, linear
    Run("reel:Clear()");
    Step(5);
    EXPECT_EQ(ContentY(view), 0.0f) << "Clear stops the roll and shows the start";
    EXPECT_EQ(InWindow(view), "-");
    EXPECT_EQ(Eval("done"), "0");
    EXPECT_EQ(view->Get<UIScrollNumber>()->Entries(), (std::vector<std::string>{"-"}));
    EXPECT_FALSE(view->Get<engine::ScrollView>()->vertical);
    EXPECT_EQ(Eval("reelNode:Find('Viewport/Content'):GetComponent('UILayout').DataCount"), "1");
    // A template sets the fields by name.
    Node* other = View(Reel("Other", 300, 100, R"(, "count": 3, "time": 0.5, "ease": "Linear")"));
    auto* fromTemplate = other->Get<UIScrollNumber>();
    EXPECT_EQ(fromTemplate->count, 3);
    EXPECT_FLOAT_EQ(fromTemplate->time, 0.5f);
    EXPECT_EQ(fromTemplate->ease, engine::Ease::Linear);
}

TEST_F(ScrollNumberTest, BadInputIsLoggedOrRefusedWithoutHarm) {
    Node* view = Show(Reel("Reel", 100, 100));
    EXPECT_NE(ErrorOf("reel:Play()").find("invalid arguments to method: UIScrollNumber.Play"), std::string::npos);
    EXPECT_NE(ErrorOf("reel.ease = 99").find("no ease 99"), std::string::npos);
    // Count 0 rolls one row onto the result, with a warning.
    Run("reel.count = 0; reel.time = -1; reel:Play('5', function() done = done + 1 end)");
    EXPECT_EQ(view->Get<UIScrollNumber>()->Entries(), (std::vector<std::string>{"-", "5"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "count 0 is below 1"));
    Step(2);
    EXPECT_FLOAT_EQ(ContentY(view), 100);
    EXPECT_EQ(Eval("done"), "1");
    // A reel without its list: one error line at start, Play logs and rolls nothing.
    Node* bare = View(Reel("Bare", 300, 100, "", R"({"type": "Image"})"));
    Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UIScrollNumber on Bare: expects Viewport/Content"));
    SetGlobal("bare", bare->Get<UIScrollNumber>());
    Run("bare:Play('1'); bare:Clear()");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UIScrollNumber.Play on Bare: no reel to roll"));
    // An unknown ease name in a template refuses the field, naming it.
    std::string error;
    auto tpl = engine::NodeTemplate::Parse("Bad", Reel("Bad", 0, 0, R"(, "ease": "Sideways")"), &error);
    if (tpl) tpl->Instantiate(nullptr);
    EXPECT_TRUE(error.find("Sideways") != std::string::npos || log.Contains(engine::LogLevel::Error, "Sideways"))
        << error << testing::PrintToString(log.Texts());
}

}  // namespace
}  // namespace hearth::list_test
