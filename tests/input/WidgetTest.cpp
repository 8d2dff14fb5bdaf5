// Widgets and layout driven like a player: views from node templates under the real canvas,
// pointer, wheel and composition input through the input service or an input script, time
// stepped by hand with a fixed frame time.
#include <cmath>

#include <nlohmann/json.hpp>

#include "InputFixture.h"
#include "engine/Dropdown.h"
#include "engine/InputField.h"
#include "engine/InputScript.h"
#include "engine/Layout.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/Toggle.h"
#include "engine/UIRect.h"

namespace hearth::input_test {
namespace {

constexpr const char* IMAGE = "{\"type\": \"Image\"}";

std::string Stretched(const std::string& name, const std::string& components, const std::string& children = "") {
    return "{\"name\": \"" + name +
           "\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"sizeDelta\": [0, 0]}, " +
           "\"components\": [" + components + "]" + (children.empty() ? "" : ", \"children\": [" + children + "]") +
           "}";
}

// A node's rect on the screen (canvas units are screen pixels here): x0, y0, x1, y1.
glm::vec4 Screen(Node* n) {
    auto c = n->GetRect()->GetWorldCorners();
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}
glm::vec2 Center(Node* n) {
    glm::vec4 r = Screen(n);
    return {(r.x + r.z) / 2, (r.y + r.w) / 2};
}
std::string ShowRect(glm::vec4 r) {
    return std::to_string(r.x) + ", " + std::to_string(r.y) + " .. " + std::to_string(r.z) + ", " + std::to_string(r.w);
}
void ExpectRect(Node* n, glm::vec4 want) {
    ASSERT_NE(n, nullptr);
    glm::vec4 got = Screen(n);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.01f) << n->GetName() << ": " << ShowRect(got);
}

class WidgetTest : public InputTest {
protected:
    // Plays `events` (input-script entries whose "frame" counts from the next frame, 0) and
    // steps through all of them.
    void Play(nlohmann::json events) {
        long long base = engine::Time::FrameCount() + 1;
        long long last = 0;
        for (auto& e : events) {
            last = std::max<long long>(last, e["frame"].get<long long>());
            e["frame"] = e["frame"].get<long long>() + base;
        }
        std::string error;
        auto script = engine::InputScript::Parse(nlohmann::json{{"events", events}}.dump(), "test.json", error);
        ASSERT_TRUE(script) << error;
        script->Install(Input());
        Step(static_cast<int>(last) + 1);
    }
    // A vertical scroll view: a 200 × 200 viewport at (100, 300), content 200 × 600 starting
    // with its top at the viewport's top (normalized position 1).
    engine::ScrollView* Scroll(const std::string& fields) {
        std::string content = Box("Content", 0, -400, 200, 600, IMAGE);
        Node* view = View(Box(
            "Scroll", 100, 300, 200, 200,
            R"({"type": "ScrollView", "content": "Viewport/Content", "viewport": "Viewport", "horizontal": false, )" +
                fields + "}",
            Stretched("Viewport", R"({"type": "Image"}, {"type": "RectMask2D"})", content)));
        return view ? view->Get<engine::ScrollView>() : nullptr;
    }
    void Drag(std::initializer_list<float> ys, float x = 200) {
        auto y = ys.begin();
        Down(x, *y);
        Step();
        for (++y; y != ys.end(); ++y) {
            Move(x, *y);
            Step();
        }
        Up(x, *(ys.end() - 1));
        Step();
    }
};

TEST_F(WidgetTest, LayoutGroupsPlaceChildrenByPreferredSizesAndRunOnlyWhenDirty) {
    // A column: padding (10, 10, 20, 20), spacing 10, heights from layout elements, widths
    // stretched; the third child is left out of layout and the fitter sizes the column.
    std::string column = Box(
        "Column", 100, 100, 300, 400,
        R"({"type": "VerticalLayoutGroup", "padding": [10, 10, 20, 20], "spacing": 10, "childForceExpandHeight": false},
                                {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"})",
        Box("A", 0, 0, 10, 10, R"({"type": "LayoutElement", "preferredHeight": 50})") + ", " +
            Box("B", 0, 0, 10, 10, R"({"type": "LayoutElement", "preferredHeight": 80, "minHeight": 30})") + ", " +
            Box("Free", 5, 5, 10, 10, R"({"type": "LayoutElement", "ignoreLayout": true})"));
    Node* col = View(column);
    // A row of fixed widths and a 2-column grid of 100 × 50 cells.
    Node* row = View(Box(
        "Row", 100, 700, 400, 100,
        R"({"type": "HorizontalLayoutGroup", "spacing": 20, "childForceExpandWidth": false, "childForceExpandHeight": false, "childControlHeight": false})",
        Box("L", 0, 0, 10, 60, R"({"type": "LayoutElement", "preferredWidth": 120})") + ", " +
            Box("R", 0, 0, 10, 30, R"({"type": "LayoutElement", "preferredWidth": 60})")));
    Node* grid = View(Box(
        "Grid", 100, 900, 300, 200,
        R"({"type": "GridLayoutGroup", "cellSize": [100, 50], "spacing": [10, 5], "constraint": "FixedColumnCount", "constraintCount": 2})",
        Box("G0", 0, 0, 1, 1, "") + ", " + Box("G1", 0, 0, 1, 1, "") + ", " + Box("G2", 0, 0, 1, 1, "")));
    ASSERT_TRUE(col && row && grid);
    Step();
    EXPECT_FALSE(engine::LayoutRebuilder::IsDirty());
    // The fitter made the column 20 + 50 + 10 + 80 + 20 = 180 high; its pivot is its lower-left.
    ExpectRect(col, {100, 100, 400, 280});
    ExpectRect(col->Find("A"), {110, 210, 390, 260});
    ExpectRect(col->Find("B"), {110, 120, 390, 200});
    ExpectRect(col->Find("Free"), {105, 105, 115, 115});  // untouched
    // The row from its upper-left, children keeping their own heights.
    ExpectRect(row->Find("L"), {100, 740, 220, 800});
    ExpectRect(row->Find("R"), {240, 770, 300, 800});
    // The grid fills rows from the upper-left corner.
    ExpectRect(grid->Find("G0"), {100, 1050, 200, 1100});
    ExpectRect(grid->Find("G1"), {210, 1050, 310, 1100});
    ExpectRect(grid->Find("G2"), {100, 995, 200, 1045});

    // Moving a child by hand marks nothing: frames pass and the group does not run.
    Node* a = col->Find("A");
    glm::vec2 placed = a->GetRect()->GetAnchoredPosition();
    a->GetRect()->SetAnchoredPosition(placed + glm::vec2(0, 7));
    EXPECT_FALSE(engine::LayoutRebuilder::IsDirty());
    Step(2);
    EXPECT_EQ(a->GetRect()->GetAnchoredPosition(), placed + glm::vec2(0, 7));
    // A changed preferred size marks the group: it lays everything out again, fitter included.
    col->Find("B")->Get<engine::LayoutElement>()->SetPreferredHeight(100);
    EXPECT_TRUE(engine::LayoutRebuilder::IsDirty());
    Step();
    EXPECT_EQ(a->GetRect()->GetAnchoredPosition(), placed);  // back at its place from the column's top
    ExpectRect(col, {100, 100, 400, 300});
    ExpectRect(a, {110, 230, 390, 280});
    ExpectRect(col->Find("B"), {110, 120, 390, 220});
    // A child deactivated leaves the layout at once.
    col->Find("A")->SetActive(false);
    Step();
    ExpectRect(col, {100, 100, 400, 240});
    ExpectRect(col->Find("B"), {110, 120, 390, 220});
}

TEST_F(WidgetTest, ScrollViewDragsClampedOrElasticAndFlingsWithInertia) {
    struct Case {
        const char* fields;
        bool pastEdge;  // dragged past the top edge, the content follows (with resistance)
    };
    for (Case c : {Case{R"("movementType": "Clamped", "inertia": false)", false},
                   Case{R"("movementType": "Elastic", "inertia": false, "elasticity": 0.1)", true}}) {
        SCOPED_TRACE(c.fields);
        engine::ScrollView* scroll = Scroll(c.fields);
        ASSERT_NE(scroll, nullptr);
        Step();
        EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 1.0f, 0.001f);
        // Pull the content down 100 past its top edge and hold it there.
        Down(200, 400);
        Step();
        for (float y : {380.0f, 330.0f, 280.0f}) {
            Move(200, y);
            Step();
        }
        float held = scroll->GetVerticalNormalizedPosition();
        if (c.pastEdge) {
            EXPECT_GT(held, 1.05f);  // past the edge, but by less than the pointer moved
            EXPECT_LT(held, 1.25f);
        } else {
            EXPECT_NEAR(held, 1.0f, 0.001f);
        }
        Up(200, 280);
        Step();
        Step(10);  // 0.4 s: springs back well within it
        EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 1.0f, 0.005f);
        // Within the range both follow the pointer exactly from where the drag began (the first
        // move past the threshold): up by 100 is a quarter of the 400 hidden.
        Drag({300, 320, 420});
        EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.75f, 0.001f);
        scroll->GetNode()->Destroy();
        Step();
    }

    // Inertia: a fling keeps going after the release, slowing by the deceleration rate per
    // second, until StopMovement; a press stops it too.
    engine::ScrollView* scroll = Scroll(R"("movementType": "Elastic", "inertia": true, "decelerationRate": 0.135)");
    ASSERT_NE(scroll, nullptr);
    scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    Drag({300, 320, 340, 360, 380});  // 20 units a frame of 0.04 s
    float released = scroll->GetVerticalNormalizedPosition();
    glm::vec2 v0 = scroll->GetVelocity();
    EXPECT_GT(v0.y, 0.0f);  // the content moves up (the normalized position falls)
    Step();
    float next = scroll->GetVerticalNormalizedPosition();
    EXPECT_LT(next, released);
    EXPECT_NEAR(scroll->GetVelocity().y, v0.y * std::pow(0.135f, static_cast<float>(DT)), 1.0f);
    Step(3);
    EXPECT_LT(scroll->GetVerticalNormalizedPosition(), next);
    EXPECT_LT(scroll->GetVelocity().y, v0.y);  // slower
    scroll->StopMovement();
    float stopped = scroll->GetVerticalNormalizedPosition();
    Step(3);
    EXPECT_FLOAT_EQ(scroll->GetVerticalNormalizedPosition(), stopped);
    // Normalized positions set from code are clamped by nothing and read back the same.
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.25f, 0.001f);
}

TEST_F(WidgetTest, InputScriptWheelScrollsTheViewUnderThePointer) {
    engine::ScrollView* scroll = Scroll(R"("movementType": "Clamped", "scrollSensitivity": 20)");
    ASSERT_NE(scroll, nullptr);
    scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    // A line turned toward the player shows what is below: 20 units of the 400 hidden.
    Play(nlohmann::json::parse(R"([{"frame": 0, "type": "wheel", "x": 200, "y": 400, "dy": -1}])"));
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.45f, 0.001f);
    Play(nlohmann::json::parse(R"([{"frame": 0, "type": "wheel", "x": 200, "y": 400, "dy": 3}])"));
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.6f, 0.001f);
    // Outside the view: nothing; far past the end: clamped.
    Play(nlohmann::json::parse(R"([{"frame": 0, "type": "wheel", "x": 600, "y": 400, "dy": 3}])"));
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.6f, 0.001f);
    Play(nlohmann::json::parse(R"([{"frame": 0, "type": "wheel", "x": 200, "y": 400, "dy": 100}])"));
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 1.0f, 0.001f);
}

TEST_F(WidgetTest, InputScriptFingersPressSeveralButtonsAtOnce) {
    Node* left = View(Box("Left", 100, 100, 200, 100, std::string(IMAGE) + ", {\"type\": \"Button\"}"));
    Node* right = View(Box("Right", 400, 100, 200, 100, std::string(IMAGE) + ", {\"type\": \"Button\"}"));
    Node* slider = View(Box("Slider", 100, 600, 400, 40, R"({"type": "Image"}, {"type": "Slider"})"));
    ASSERT_TRUE(left && right && slider);
    Name("left", left);
    Name("right", right);
    Run(R"(
        hits = {}
        for _, b in ipairs({left, right}) do
            PointerListener.Get(b).PointerDown = function(n, e) hits[#hits + 1] = n.name .. " down " .. e.pointerId end
            LuaListener.Get(b).onClick = function(n, d, e) hits[#hits + 1] = n.name .. " click " .. e.pointerId end
        end
    )");
    // Two fingers go down together; a third drags the slider while both are held; then each lifts.
    Play(nlohmann::json::parse(R"([
        {"frame": 0, "type": "down", "x": 150, "y": 150, "pointer": 0},
        {"frame": 0, "type": "down", "x": 450, "y": 150, "pointer": 1},
        {"frame": 1, "type": "down", "x": 110, "y": 620, "pointer": 2},
        {"frame": 2, "type": "move", "x": 200, "y": 620, "pointer": 2},
        {"frame": 3, "type": "move", "x": 400, "y": 620, "pointer": 2},
        {"frame": 4, "type": "up", "x": 450, "y": 150, "pointer": 1},
        {"frame": 5, "type": "up", "x": 150, "y": 150, "pointer": 0},
        {"frame": 5, "type": "up", "x": 400, "y": 620, "pointer": 2}
    ])"));
    EXPECT_EQ(Eval("table.concat(hits, ',')"), "Left down 0,Right down 1,Right click 1,Left click 0") << LogText();
    EXPECT_NEAR(slider->Get<engine::Slider>()->GetValue(), 0.75f, 0.001f);
    // A finger that slides from one button to the other clicks neither.
    Run("hits = {}");
    Play(nlohmann::json::parse(R"([
        {"frame": 0, "type": "down", "x": 150, "y": 150, "pointer": 3},
        {"frame": 1, "type": "move", "x": 300, "y": 150, "pointer": 3},
        {"frame": 2, "type": "move", "x": 450, "y": 150, "pointer": 3},
        {"frame": 3, "type": "up", "x": 450, "y": 150, "pointer": 3}
    ])"));
    EXPECT_EQ(Eval("table.concat(hits, ',')"), "Left down 3");
}

TEST_F(WidgetTest, InputScriptComposeShowsCompositionInTheFocusedFieldUntilCommitted) {
    Node* field = View(Box("Field", 100, 100, 400, 60,
                           R"({"type": "Image"}, {"type": "InputField", "textComponent": "Text", "text": "ab"})",
                           Stretched("Text", R"({"type": "Text"})")));
    ASSERT_NE(field, nullptr);
    auto* input = field->Get<engine::InputField>();
    Node* other =
        View(Box("Other", 100, 300, 400, 60, R"({"type": "Image"}, {"type": "InputField", "textComponent": "Text"})",
                 Stretched("Text", R"({"type": "Text"})")));
    auto* unfocused = other->Get<engine::InputField>();
    Run("changes = 0");
    int changes = 0;
    input->onValueChanged.AddListener([&](const std::string&) { ++changes; });
    Play(nlohmann::json::parse(R"([
        {"frame": 0, "type": "tap", "x": 300, "y": 130},
        {"frame": 1, "type": "compose", "text": "ni", "cursor": 2}
    ])"));
    ASSERT_TRUE(input->IsFocused());
    EXPECT_EQ(input->GetText(), "ab");  // composition is shown, not typed
    EXPECT_EQ(input->GetDisplayText(), "abni");
    EXPECT_EQ(field->Find("Text")->Get<engine::Text>()->GetText(), "abni");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(unfocused->GetDisplayText(), "");
    // The input method commits: the text arrives as typed and the composition ends.
    Play(nlohmann::json::parse(R"([
        {"frame": 0, "type": "compose", "text": ""},
        {"frame": 0, "type": "text", "text": "你"}
    ])"));
    EXPECT_EQ(input->GetText(), "ab你");
    EXPECT_EQ(input->GetDisplayText(), "ab你");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(unfocused->GetText(), "");
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOnAndMayAllowSwitchingOff) {
    std::string toggles;
    for (int i = 0; i < 3; ++i) {
        std::string name = "T" + std::to_string(i);
        toggles +=
            (i ? ", " : "") + Box(name, 100 + 150.0f * i, 100, 100, 100,
                                  std::string(R"({"type": "Image"}, {"type": "Toggle", "group": "", "graphic": ")") +
                                      name + "/Check\"" + (i == 0 ? ", \"isOn\": true" : "") + "}",
                                  Box("Check", 25, 25, 50, 50, IMAGE));
    }
    Node* group = View(Stretched("Group", R"({"type": "ToggleGroup"})", toggles));
    ASSERT_NE(group, nullptr);
    engine::Toggle* t[3];
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        t[i] = group->Find("T" + std::to_string(i))->Get<engine::Toggle>();
        ASSERT_NE(t[i], nullptr);
        t[i]->onValueChanged.AddListener([&seen, i](bool on) { seen += std::to_string(i) + (on ? "+" : "-") + " "; });
    }
    Step();
    auto state = [&] {
        std::string s;
        for (auto* x : t) s += x->GetIsOn() ? '1' : '0';
        for (auto* x : t) s += x->GetGraphic()->GetDrawColor().a > 0.5f ? 'v' : '.';  // checkmarks shown
        return s;
    };
    EXPECT_EQ(state(), "100v..");
    Tap(400, 150);  // T2
    EXPECT_EQ(state(), "001..v");
    EXPECT_EQ(seen, "0- 2+ ");
    Tap(400, 150);  // the one on stays on
    EXPECT_EQ(state(), "001..v");
    EXPECT_EQ(seen, "0- 2+ ");
    group->Get<engine::ToggleGroup>()->allowSwitchOff = true;
    Tap(400, 150);
    EXPECT_EQ(state(), "000...");
    Tap(250, 150);
    EXPECT_EQ(state(), "010.v.");
    EXPECT_EQ(seen, "0- 2+ 2- 1+ ");
    // Not interactable: a tap changes nothing.
    t[0]->SetInteractable(false);
    Tap(150, 150);
    EXPECT_EQ(state(), "010.v.");
}

TEST_F(WidgetTest, DropdownOpensChoosesAnOptionAndClosesOnATapOutside) {
    Node* drop = View(
        Box("Drop", 100, 600, 300, 60,
            R"({"type": "Image"}, {"type": "Dropdown", "captionText": "Label", "options": ["Red", "Green", "Blue"]})",
            Stretched("Label", R"({"type": "Text"})")));
    ASSERT_NE(drop, nullptr);
    auto* dropdown = drop->Get<engine::Dropdown>();
    std::string error;
    // The opened list hangs under the drop-down: items of 40 from its top.
    auto list = engine::NodeTemplate::Parse(
        "List",
        R"({"name": "List", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 1], "sizeDelta": [0, 150]},
        "components": [{"type": "Image"}],
        "children": [{"name": "Item", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 40]},
            "components": [{"type": "Image"}],
            "children": [{"name": "Item Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, "components": [{"type": "Text"}]}]}]})",
        &error);
    ASSERT_TRUE(list) << error;
    dropdown->SetTemplate(list);
    std::vector<int> changed;
    dropdown->onValueChanged.AddListener([&](int v) { changed.push_back(v); });
    Step();
    auto caption = [&] { return drop->Find("Label")->Get<engine::Text>()->GetText(); };
    EXPECT_EQ(caption(), "Red");
    EXPECT_FALSE(dropdown->IsShown());

    Tap(250, 630);
    ASSERT_TRUE(dropdown->IsShown());
    Node* opened = dropdown->GetList();
    std::vector<Node*> items;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < opened->GetChildCount(); ++i)
        if (Node* n = opened->GetChild(i); n->GetName().rfind("Item", 0) == 0) {
            items.push_back(n);
            labels.push_back(n->Find("Item Label")->Get<engine::Text>()->GetText());
        }
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(labels, (std::vector<std::string>{"Red", "Green", "Blue"}));
    Step();
    glm::vec2 green = Center(items[1]);
    EXPECT_LT(green.y, 600.0f);  // below the drop-down
    Tap(green.x, green.y);
    EXPECT_FALSE(dropdown->IsShown());
    EXPECT_EQ(dropdown->GetValue(), 1);
    EXPECT_EQ(caption(), "Green");
    EXPECT_EQ(changed, std::vector<int>{1});

    // Opened again, a tap far away (over another button) closes it: no change, and the button
    // under the list's blocker gets nothing.
    Node* button = View(Box("Button", 400, 1000, 200, 100, std::string(IMAGE) + ", {\"type\": \"Button\"}"));
    Name("button", button);
    Run("pressed = 0; LuaListener.Get(button).onClick = function() pressed = pressed + 1 end");
    Tap(250, 630);
    ASSERT_TRUE(dropdown->IsShown());
    Tap(500, 1050);
    EXPECT_FALSE(dropdown->IsShown());
    EXPECT_EQ(dropdown->GetValue(), 1);
    EXPECT_EQ(changed, std::vector<int>{1});
    EXPECT_EQ(Eval("pressed"), "0");
    Tap(500, 1050);  // closed: the button is reachable again
    EXPECT_EQ(Eval("pressed"), "1");
    // Gone with the drop-down: nothing of the list or its blocker stays.
    Tap(250, 630);
    drop->Destroy();
    Step();
    Tap(500, 1050);
    EXPECT_EQ(Eval("pressed"), "2");
}

TEST_F(WidgetTest, AWrongTypedWidgetFieldIsLoggedOnceWithItsPlaceAndInputGoesOn) {
    Node* button = View(Box("Button", 100, 100, 200, 100, std::string(IMAGE) + ", {\"type\": \"Button\"}"));
    Name("button", button);
    Run("clicks = 0; LuaListener.Get(button).onClick = function() clicks = clicks + 1 end");
    struct Case {
        const char* component;
        const char* place;
    };
    for (Case c : {Case{R"({"type": "Slider", "value": "high"})", "/components/1/value"},
                   Case{R"({"type": "Button", "interactable": 3})", "/components/1/interactable"},
                   Case{R"({"type": "ScrollView", "content": 5})", "/components/1/content"},
                   Case{R"({"type": "Toggle", "isOn": "yes"})", "/components/1/isOn"},
                   Case{R"({"type": "Dropdown", "options": 7})", "/components/1/options"},
                   Case{R"({"type": "InputField", "contentType": "Emoji"})", "/components/1/contentType"}}) {
        SCOPED_TRACE(c.component);
        int errors = Errors();
        // The whole view is refused (nothing of a bad document is built), the error names the place.
        EXPECT_EQ(View(Box("Bad", 100, 100, 200, 100, std::string(IMAGE) + ", " + c.component)), nullptr);
        EXPECT_EQ(Errors(), errors + 1) << LogText();
        EXPECT_EQ(Logged(std::string("at ") + c.place + ":"), 1) << LogText();
        EXPECT_EQ(engine::Node::FindByName("UIRoot/UIWindow/Bad"), nullptr);
        // The event system goes on: the button under the place the bad view would have covered clicks.
        Step();
        Tap(200, 150);
    }
    EXPECT_EQ(Eval("clicks"), "6");
}

}  // namespace
}  // namespace hearth::input_test
