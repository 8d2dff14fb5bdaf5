// The list layout's cycle and its faults: what is only marked before first activation, the
// item template rules, the callbacks released with the layout, and bad input that must leave a
// clear log line and a consistent pool.
#include "ListFixture.h"
#include "engine/Image.h"
#include "engine/NodeClone.h"
#include "engine/ScrollView.h"
#include "engine/Scrollbar.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/Dropdown.h"
#include "engine/InputField.h"

namespace hearth::list_test {
namespace {

// The default list window is 700 high, so cells of 100 give a pool of 700 / 100 + 1 = 8 items. The
// pool sizes of 8 and the eight-digit activity strings below come from this.
const char* VERTICAL = R"({"type": "UILayoutVertical", "cellHeight": 100})";

// Everything asked for in the script comes before the first frame and is only remembered. The Step
// then does it in one go, so SetDataCount followed by Refresh binds each of the two entries once,
// not twice.
TEST_F(ListTest, FirstActivationBuildsThePoolThenLaysOutThenFixesTheAxes) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    // The content starts stretched and scrolled; the scroll view on both axes.
    Run(R"(
        order = {}
        layout.onCreate = function(node) order[#order + 1] = "create" end
        layout.onUpdate = function(node, i)
            local s = list:GetComponent("ScrollView")
            order[#order + 1] = "update " .. i .. (s.horizontal and " both" or " vertical")
        end
        layout.ItemRenderer = Row
        layout:SetDataCount(2)
        layout:Refresh()
    )");
    Step();
    // The callback notes whether the scroll view was still on both axes while it ran. "both" on
    // the two updates shows that binding comes before the layout restricts the scroll view to its
    // own axis. With the explicit range 1 to 10, table.concat raises an error if fewer than ten
    // calls were recorded; the count on the next check catches extra ones.
    EXPECT_EQ(Eval("table.concat(order, ', ', 1, 10)"),
              "create, create, create, create, create, create, create, create, update 1 both, update 2 both");
    EXPECT_EQ(Eval("#order"), "10");
    EXPECT_FALSE(view->Get<engine::ScrollView>()->horizontal);
}

// Assigning ItemRenderer compares the new template with the current one. An equal one keeps the
// pool; a different one replaces the pool at once but leaves binding and placing to the next data
// re-layout.
TEST_F(ListTest, TheSameTemplateDoesNothingAnotherRebuildsThePoolUnplaced) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    RowTemplate("Other", 400, 100);
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(3)");
    Step();
    // Kept to compare by identity: the same pointer after the second assignment means that no item
    // was rebuilt, which the creation count alone would not show for item 0.
    Node* first = Layout(view)->PoolItem(0);
    Run("layout.ItemRenderer = Row");
    EXPECT_EQ(Eval("created"), "8");
    EXPECT_EQ(Layout(view)->PoolItem(0), first);
    EXPECT_EQ(Eval("layout.ItemRenderer == Row"), "true");

    ScrollTo(view, 150);
    ForgetUpdates();
    Run("layout.ItemRenderer = Other");
    EXPECT_EQ(Eval("created"), "16") << "rebuilt at once";
    EXPECT_EQ(Updates(), "") << "not bound";
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_EQ(Layout(view)->PoolSize(), 8u);
    // Culling has already run on the new pool, so the first 3 of 8 items are active although none
    // of them is bound or placed yet.
    EXPECT_EQ(Active(view), "11100000");
    EXPECT_EQ(Positions(view)[2], glm::vec2(0, 0)) << "not positioned until a data re-layout";
    // Rebuild is the data re-layout that completes the swap: it binds entries 1 to 3 and places
    // pool item 2 at -100 × 2 = -200.
    Run("layout:Rebuild()");
    EXPECT_EQ(Updates(), "1 2 3");
    EXPECT_EQ(Positions(view)[2], glm::vec2(0, -200));
}

// The template here is a node in the scene instead of a parsed document. Its name, label text and
// colour are changed after it was instantiated, so finding them on a pool item shows that the
// node's current state is copied. It is also switched off, and its copies begin that way until
// culling turns on those within the count.
TEST_F(ListTest, ALiveNodeTemplateIsCopiedWithItsSubtreeAndFields) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Run(R"(
        proto = Engine.Object.Instantiate(Row, list)
        proto.name = "Proto"
        Util.Child(proto, "Label"):GetComponent("Text").text = "from the live node"
        proto:GetComponent("Image").color = Engine.Color.New(1, 0, 0, 1)
        proto:SetActive(false)
        layout.ItemRenderer = proto
        layout:SetDataCount(2)
    )");
    Step();
    Node* item = Layout(view)->PoolItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetName(), "Proto");
    EXPECT_TRUE(item->IsActiveSelf()) << "culling activates the copies";
    EXPECT_EQ(item->Find("Label")->Get<engine::Text>()->GetText(), "from the live node");
    EXPECT_EQ(item->Get<engine::Image>()->GetColor(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(item->GetRect()->GetSizeDelta(), glm::vec2(400, 100));
    EXPECT_EQ(Eval("layout.ItemRenderer == proto"), "true");
    EXPECT_FALSE(Eval("proto").empty());
}

// A copied row keeps its widgets' values as the row had them, not their template defaults.
TEST_F(ListTest, CopiesKeepWidgetValues) {
    Node* row = View(Box("Row", 0, 0, 100, 100, ""));
    auto* toggle = row->Add<engine::Toggle>();
    auto* slider = row->Add<engine::Slider>();
    auto* bar = row->Add<engine::Scrollbar>();
    toggle->SetIsOn(false, false);
    // The maximum is raised first because 7 lies inside the slider's range only once that range
    // reaches 10. The copy has to carry both numbers for the same reason.
    slider->SetMaxValue(10);
    slider->SetValue(7, false);
    bar->SetValue(0.25f, false);
    Node* copy = engine::Instantiate(row, row->GetParent());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->Get<engine::Toggle>()->GetIsOn());
    EXPECT_FLOAT_EQ(copy->Get<engine::Slider>()->GetMaxValue(), 10);
    EXPECT_FLOAT_EQ(copy->Get<engine::Slider>()->GetValue(), 7);
    EXPECT_FLOAT_EQ(copy->Get<engine::Scrollbar>()->GetValue(), 0.25f);
}

// Widget references into the row point at the copy's own nodes; drop-down options come along.
TEST_F(ListTest, CopiesRemapWidgetReferencesAndKeepDropDownOptions) {
    Node* row = View(Box("Row", 0, 0, 100, 100, ""));
    Node* check = View(Box("Check", 0, 0, 10, 10, ""));
    // The children are built as views of their own and then moved under the row, so the references
    // set below are live pointers to nodes inside the subtree that gets copied.
    check->SetParent(row);
    Node* label = View(Box("Label", 0, 0, 10, 10, ""));
    label->SetParent(row);
    row->Add<engine::Toggle>()->SetGraphicNode(check);
    row->Add<engine::InputField>()->SetTextComponent(label);
    auto* drop = row->Add<engine::Dropdown>();
    drop->SetCaptionText(label);
    // The options go in before the value: values count from 0, so 2 selects "three" and has a
    // meaning only once three options exist.
    drop->options = {{"one", nullptr}, {"two", nullptr}, {"three", nullptr}};
    drop->SetValue(2, false);
    Node* copy = engine::Instantiate(row, row->GetParent());
    ASSERT_NE(copy, nullptr);
    // Comparing with the node found under the copy tells a remapped reference from one that still
    // points into the original row, where a node of the same name exists.
    EXPECT_EQ(copy->Get<engine::Toggle>()->GetGraphicNode(), copy->Find("Check"));
    EXPECT_EQ(copy->Get<engine::InputField>()->GetTextComponentNode(), copy->Find("Label"));
    auto* copied = copy->Get<engine::Dropdown>();
    EXPECT_EQ(copied->GetCaptionTextNode(), copy->Find("Label"));
    ASSERT_EQ(copied->options.size(), 3u);
    EXPECT_EQ(copied->options[1].text, "two");
    EXPECT_EQ(copied->GetValue(), 2);
}

// Instantiate treats a reference by where it points. One into the copied subtree is redirected to
// the matching node of the copy, while one to a node elsewhere keeps its target, so both scroll
// views share the same viewport node.
TEST_F(ListTest, CopiesPointAtTheirOwnSubtreeAndKeepOutsideReferences) {
    Node* view = View(Box("Scroll", 0, 0, 100, 100, R"({"type": "ScrollView", "content": "Inner"})",
                          R"({"name": "Inner", "rect": {}})"));
    Node* outside = View(Box("Outside", 0, 0, 10, 10, ""));
    view->Get<engine::ScrollView>()->SetViewport(outside);
    Node* copy = engine::Instantiate(view, view->GetParent());
    ASSERT_NE(copy, nullptr);
    auto* scroll = copy->Get<engine::ScrollView>();
    EXPECT_EQ(scroll->GetContent(), copy->Find("Inner"));
    EXPECT_EQ(scroll->GetViewport(), outside);
    EXPECT_EQ(copy->GetParent(), view->GetParent());
    // A null source is an accepted input: the result is null and one line is logged.
    EXPECT_EQ(engine::Instantiate(nullptr, nullptr), nullptr);
    EXPECT_EQ(Logged("Instantiate: no node to copy"), 1);
}

// Clear sets the count to 0 and hides the items but leaves the content at 5 × 100 = 500. The
// height follows the count only when InvalidateBounds computes it again, giving 0.
TEST_F(ListTest, ClearHidesEverythingAndKeepsTheContentSize) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(5)");
    Step();
    ForgetUpdates();
    Run("layout:Clear()");
    EXPECT_EQ(Active(view), "00000000");
    EXPECT_EQ(Eval("layout.DataCount"), "0");
    EXPECT_FLOAT_EQ(ContentRect(view)->GetRect().height, 500);
    EXPECT_EQ(Updates(), "");
    Run("layout:InvalidateBounds()");
    EXPECT_FLOAT_EQ(ContentRect(view)->GetRect().height, 0);
}

TEST_F(ListTest, CullingFollowsThePoolIndexNotTheBoundEntry) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(20)");
    Step();
    ScrollTo(view, 150);  // pool item 0 now shows entry 9
    Run("layout.DataCount = 3; layout:Refresh()");
    // An item is active when its pool index is below the count, so indexes 0 to 2 are on for a
    // count of 3. Item 0 is among them even though it was showing entry 9 before the refresh.
    EXPECT_EQ(Active(view), "11100000");
}

TEST_F(ListTest, ResetStopsTheScrollViewsFling) {
    // Unrestricted movement keeps the edges from clamping or pulling back the content, so that
    // only the reset can account for the stop. Inertia is needed for the velocity to move the
    // content at all.
    Node* view = ListView(VERTICAL, 400, 700, 0, 0, "\"movementType\": \"Unrestricted\", \"inertia\": true");
    RowTemplate("Row");
    Run("layout.ItemRenderer = Row; layout:SetDataCount(50)");
    Step();
    auto* scroll = view->Get<engine::ScrollView>();
    scroll->SetVelocity({0, 900});
    Step();
    EXPECT_GT(ContentRect(view)->GetAnchoredPosition().y, 0);
    Run("layout:Rebuild()");
    EXPECT_EQ(scroll->GetVelocity(), glm::vec2(0));
    // Extra frames after the reset: any velocity left over would carry the content away from 0
    // again.
    Step(3);
    EXPECT_FLOAT_EQ(ContentRect(view)->GetAnchoredPosition().y, 0);
}

// The weak table does not keep the two functions alive, so after the script ends the layout's own
// references are what holds them. They can be collected only if destroying the layout lets go of
// both.
TEST_F(ListTest, DestroyingTheLayoutReleasesBothCallbacks) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Run(R"(
        local tracked = setmetatable({}, {__mode = "v"})
        layout.onCreate = function(n) end
        layout.onUpdate = function(n, i) end
        tracked[1], tracked[2] = layout.onCreate, layout.onUpdate
        weak = tracked
        layout.ItemRenderer = Row
        layout:SetDataCount(3)
    )");
    Step();
    auto* layout = Layout(view);
    // Only the layout component is destroyed; its node and the scroll view live on, which is what
    // makes the scroll at the end of the test possible.
    layout->Destroy();
    Step();
    // Two full collections, because an object with a finalizer is only finalized in the first and
    // freed in the second, along with whatever it still refers to.
    Run("collectgarbage(); collectgarbage()");
    EXPECT_EQ(Eval("weak[1] == nil and weak[2] == nil"), "true");
    ScrollTo(view, 500);  // the scroll view no longer reaches the layout
}

TEST_F(ListTest, BadInputLogsAClearLineAndKeepsThePoolConsistent) {
    struct Case {
        const char* what;
        std::string layout;
        std::string lua;
        const char* logged;
        std::size_t pool;
        const char* count;
    };
    // The pool size depends on the window and cells, not on the count, so a negative count still
    // gives 8 items. In the other cases no items can be made, yet the requested count of 3 stays
    // stored.
    const Case cases[] = {
        {"a negative count", VERTICAL, "layout.ItemRenderer = Row; layout:SetDataCount(-1)",
         "UILayout: data count -1 is negative; 0 is used", 8, "0"},
        {"a template without a UI rect", VERTICAL, "layout.ItemRenderer = Plain; layout:SetDataCount(3)",
         "has no UI rect; no items are made", 0, "3"},
        {"a tiled layout with no columns", R"({"type": "UILayoutVerticalTiled", "columnLimit": 0})",
         "layout.ItemRenderer = Row; layout:SetDataCount(3)", "columnLimit must be at least 1", 0, "3"},
        {"cells of no height", R"({"type": "UILayoutVertical", "cellHeight": 0})",
         "layout.ItemRenderer = Row; layout:SetDataCount(3)", "the cell step must be positive", 0, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* view = ListView(c.layout);
        RowTemplate("Row");
        RowTemplate("Plain", 0, 0, false);
        Run(c.lua);
        Step();
        // Counted before the extra calls below, so the single line expected is the one from the
        // first activation.
        EXPECT_EQ(Logged(c.logged), 1) << LogText();
        EXPECT_EQ(Layout(view)->PoolSize(), c.pool);
        EXPECT_EQ(Eval("layout.DataCount"), c.count);
        Run("layout:Refresh(); layout:Rebuild()");  // an empty pool takes every operation
        view->Destroy();
        Step();
    }
}

// The layout searches its own node and the ones above it for a scroll view. With none found it
// stays without a pool, but its data operations still work: Clear takes the stored count from 4 to
// 0.
TEST_F(ListTest, ALayoutWithoutAScrollViewStaysEmpty) {
    Node* content = View(Box("Loose", 0, 0, 400, 700, VERTICAL));
    Name("content", content);
    RowTemplate("Row");
    Run("layout = content:GetComponent('UILayout'); layout.ItemRenderer = Row; layout:SetDataCount(4)");
    Step();
    EXPECT_EQ(Logged("no scroll view on the node or above it"), 1) << LogText();
    EXPECT_EQ(content->Get<UILayout>()->PoolSize(), 0u);
    Run("layout:Refresh(); layout:Rebuild(); layout:InvalidateData(); layout:Clear()");
    EXPECT_EQ(Eval("layout.DataCount"), "0");
}

TEST_F(ListTest, FaultyCallbacksAreLoggedAndTheListGoesOn) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Run(R"(
        calls, destroyed = 0, false
        layout.onUpdate = function(node, i)
            calls = calls + 1
            if i == 2 then error("bad row " .. i) end
            if i == 3 and not destroyed then destroyed = true; node:Destroy() end
        end
        layout.ItemRenderer = Row
        layout:SetDataCount(5)
    )");
    // Taken after the script has been loaded and before the first frame, so the later comparison
    // covers only errors raised while the list is built and bound.
    int errors = Errors();
    Step();
    EXPECT_EQ(Logged("bad row 2"), 1) << LogText();
    EXPECT_GT(Errors(), errors);
    // The destroyed item was replaced at its place and bound again.
    EXPECT_EQ(Logged("item 2 of the pool was destroyed; a new one takes its place"), 1) << LogText();
    UILayout* layout = Layout(view);
    ASSERT_EQ(layout->PoolSize(), 8u);
    for (std::size_t i = 0; i < layout->PoolSize(); ++i) ASSERT_NE(layout->PoolItem(i), nullptr) << i;
    // Entry 3 is pool item 2, counted from 0. Its replacement has to stand where the destroyed
    // item stood, at -100 × 2.
    EXPECT_EQ(Positions(view)[2], glm::vec2(0, -200));
    EXPECT_EQ(Active(view), "11111000");
    // The counter goes up before the error is raised, so the failing entry 2 is included. The flag
    // in the script lets the replacement for entry 3 survive its own binding, which ends the count
    // at 5 + 1.
    EXPECT_EQ(Eval("calls"), "6");  // five entries and the replacement
    // A callback that destroys every item it gets never makes the list loop: each pass ends.
    Run("layout.onUpdate = function(node, i) node:Destroy() end");
    Run("layout:Rebuild()");
    Step();
    // This pass begins with a pool whose items were destroyed by the callback in the pass before,
    // and the pool must still hold 8 places afterwards.
    Run("layout:Rebuild()");
    EXPECT_EQ(layout->PoolSize(), 8u);
}

// A change requested during a binding pass is held back until that pass is over. With
// SetDataCount(2) asked for at entry 1, entries 2, 3 and 4 are still bound under the old count,
// and only then do 1 and 2 follow under the new one.
TEST_F(ListTest, ChangesAskedForInsideOnUpdateApplyOnceAfterThePass) {
    struct Case {
        const char* call;
        const char* updates;  // what the pass and the change after it bound
        const char* count;
    };
    const Case cases[] = {
        {"layout:SetDataCount(2)", "1 2 3 4 1 2", "2"},
        {"layout:InvalidateData()", "1 2 3 4 1 2 3 4", "4"},
        {"layout:Rebuild()", "1 2 3 4 1 2 3 4", "4"},
        {"layout:Refresh()", "1 2 3 4 1 2 3 4", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Node* view = ListView(VERTICAL);
        RowTemplate("Row");
        // The call is inserted twice: once behind a flag, so that the first binding alone requests
        // the change, and once for bindings past the fourth, which belong to the pass that applies
        // it.
        Run(std::string(R"(
            updates, asked = {}, false
            layout.onUpdate = function(node, i)
                updates[#updates + 1] = i
                if not asked then asked = true; )") +
            c.call + R"( end
                -- asking again while the change is applied is refused, not looped
                if #updates > 4 then )" +
            c.call + R"( end
            end
            layout.ItemRenderer = Row
            layout:SetDataCount(4)
        )");
        Step();
        EXPECT_EQ(Updates(), c.updates);
        EXPECT_EQ(Eval("layout.DataCount"), c.count);
        // Five digits are enough to see both outcomes: two active items after the count drops to
        // 2, four when it stays at 4.
        EXPECT_EQ(Active(view).substr(0, 5), std::string(c.count) == "2" ? "11000" : "11110");
        // At least one line, not exactly one, because each binding in the second pass asks again:
        // two times for a count of 2, four times otherwise.
        EXPECT_GE(Logged("is ignored"), 1) << LogText();
        view->Destroy();
        Step();
    }
}

}  // namespace
}  // namespace hearth::list_test
