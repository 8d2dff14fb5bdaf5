// The paged scroll view, the position jump, the endless slide and content sizing, through Lua
// and pointer drags on the real canvas.
#include "ListFixture.h"
#include "engine/ScrollView.h"
#include "ui/UIScrollPage.h"

namespace hearth::list_test {
namespace {

class PageTest : public ListTest {
protected:
    // A 300 × 200 page view at (100, 100); its content `width` wide, `pages` callbacks recorded.
    Node* Pages(float width, const std::string& extra = "") {
        std::string content = "{\"name\": \"Content\", \"rect\": {\"anchorMin\": [0, 1], \"anchorMax\": [0, 1], "
                              "\"pivot\": [0, 1], \"sizeDelta\": [" +
                              std::to_string(width) + ", 200]}}";
        Node* view = View(Box("Pages", 100, 100, 300, 200,
                              R"({"type": "Image"}, {"type": "ScrollView", "content": "Content", "vertical": false,
                                  "inertia": false, "movementType": "Unrestricted"},
                                 {"type": "UIScrollPage")" +
                                  extra + "}",
                              content));
        Name("pages", view);
        Run(R"(
            page = pages:GetComponent("UIScrollPage")
            seen = {}
            page.onBegin = function() seen[#seen + 1] = "begin" end
            page.onEnd = function() seen[#seen + 1] = "end" end
            page.onFinish = function(p) seen[#seen + 1] = "finish " .. p end
        )");
        Step();  // first active: the scroll view, the view's width, the start position
        return view;
    }
    // A drag of dx screen units from the middle of the view, then time for the snap.
    void Drag(float dx) {
        Down(250, 200);
        Step();
        Move(250 + dx / 2, 200);
        Step();
        Move(250 + dx, 200);
        Step();
        Up(250 + dx, 200);
        Step();
        Step(15);  // 0.6 s: the snap (0.3 s) is over
    }
    float ContentX(Node* view) { return view->Find("Content")->GetRect()->GetAnchoredPosition().x; }
    std::string Seen() { return Eval("table.concat(seen, ', ')"); }
};

TEST_F(PageTest, DragsTurnPagesOnlyPastTheThreshold) {
    Node* view = Pages(900);  // 3 pages
    Drag(-100);               // exactly the threshold: back to where it was
    EXPECT_EQ(Seen(), "begin, end");
    EXPECT_FLOAT_EQ(ContentX(view), 0);
    EXPECT_EQ(Eval("page.currentPage"), "1");
    Run("seen = {}");
    Drag(-101);
    EXPECT_EQ(Seen(), "begin, finish 2, end");
    EXPECT_FLOAT_EQ(ContentX(view), -300);
    Drag(-150);
    EXPECT_EQ(Eval("page.currentPage"), "3");
    Run("seen = {}");
    EXPECT_FLOAT_EQ(ContentX(view), -600);
    Drag(-150);  // the last page: no page change, no snap, no onFinish
    EXPECT_EQ(Seen(), "begin, end");
    // Left where the drag took it: the scroll view follows the pointer from the drag's begin
    // (half-way), so 75 units.
    EXPECT_FLOAT_EQ(ContentX(view), -675);
    EXPECT_EQ(Eval("page.currentPage"), "3");
    Drag(200);  // back one page, from the position at the drag's start
    EXPECT_EQ(Eval("page.currentPage"), "2");
    EXPECT_FLOAT_EQ(ContentX(view), -675 + 300);
    Run("page:MoveToPage(1)");
    Step(15);
    Run("seen = {}");
    Drag(200);  // the first page: nothing to go back to
    EXPECT_EQ(Seen(), "begin, end");
    EXPECT_EQ(Eval("page.currentPage"), "1");
}

TEST_F(PageTest, AbsolutePagesComeFromThePageNumberWithTheGap) {
    Node* view = Pages(1200, R"(, "isAbsolute": true, "offset": 20)");
    Drag(-150);
    EXPECT_FLOAT_EQ(ContentX(view), -320);  // -(300 + 20) × 1
    Drag(-150);
    EXPECT_FLOAT_EQ(ContentX(view), -640);
    Drag(150);
    EXPECT_FLOAT_EQ(ContentX(view), -320);  // -(300 + 20) × (3 - 2)
}

TEST_F(PageTest, MoveToPageClampsKeepsYAndSkipsTheCurrentPage) {
    struct Case {
        float contentWidth;
        int page;
        const char* current;
        float x;
        const char* seen;
    };
    const Case cases[] = {
        {1050, 9, "4", -900, "finish 4"},  // three and a half views: 4 pages
        {900, 3, "3", -600, "finish 3"},
        {900, 0, "1", 0, ""},  // page 0 is page 1, the current one: nothing
        {900, 1, "1", 0, ""},
        {200, 2, "1", 0, ""},  // narrower than the view: one page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Node* view = Pages(c.contentWidth);
        UIRect* content = view->Find("Content")->GetRect();
        content->SetAnchoredPosition({0, 37});
        Run("page:MoveToPage(" + std::to_string(c.page) + ")");
        Step(15);
        EXPECT_EQ(Eval("page.currentPage"), c.current);
        EXPECT_FLOAT_EQ(content->GetAnchoredPosition().x, c.x);
        EXPECT_FLOAT_EQ(content->GetAnchoredPosition().y, 37);
        EXPECT_EQ(Seen(), c.seen);
        view->Destroy();
        Step();
    }
}

TEST_F(PageTest, WithoutAScrollViewNothingHappens) {
    Node* bare = View(Box("Bare", 0, 0, 300, 200, R"({"type": "UIScrollPage"})"));
    Name("bare", bare);
    Step();
    Run("p = bare:GetComponent('UIScrollPage'); p:MoveToPage(3); p:OnBeginDrag(nil); p:OnEndDrag(nil)");
    EXPECT_EQ(Eval("p.currentPage"), "1");
}

TEST_F(ListTest, ScrollRectJumpsToANormalizedPositionThroughItsBase) {
    Node* view = View(Box("Rect", 0, 0, 400, 700,
                          R"({"type": "Image"}, {"type": "UIScrollRect", "content": "Content", "horizontal": false,
                              "movementType": "Clamped", "inertia": false})",
                          R"({"name": "Content", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                              "pivot": [0.5, 1], "sizeDelta": [400, 2700]}})"));
    Name("list", view);
    Step();
    Run("r = list:GetComponent('UIScrollRect'); r:SetPosition(0.25, 1)");
    EXPECT_FLOAT_EQ(view->Find("Content")->GetRect()->GetAnchoredPosition().y, 1500);  // 2000 hidden, 3/4 down
    EXPECT_EQ(Eval("r.vertical"), "true") << "the scroll view's members through the base chain";
    EXPECT_EQ(Eval("list:GetComponent(Engine.ScrollView) == r"), "true");
    Run("r:SetPosition(0.5, 7)");
    EXPECT_EQ(Logged("axis 7 is neither 0 nor 1"), 1);
}

TEST_F(ListTest, InfiniteScrollerWrapsXOnlyAndStops) {
    Node* band = View(Box("Band", 0, 0, 200, 50, R"({"type": "UIInfiniteScroller", "speed": [1000, 500]})"));
    Name("band", band);
    Step();  // first active: the size
    UIRect* rect = band->GetRect();
    rect->SetAnchoredPosition({-190, -40});
    Step();  // 0.04 s: x -190 - 40 = -230 wraps by the width to -30; y -40 + 20 = -20
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, -30);
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, -20);
    Run("s = band:GetComponent('UIInfiniteScroller'); s.speed = Engine.Vector2.New(0, -2000)");
    Step();  // y -20 - 80 = -100: below a whole height (50), wraps to -50
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, -50);
    Run("s:Stop()");
    Step();
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, -50);
    Run("s:Play()");
    Step();
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, -80);  // up to -130, wrapped once: -80
}

TEST_F(ListTest, ContentSizeSumsActiveChildrenWithOffsetsAndMinimum) {
    Node* box = View(
        Box("Box", 0, 0, 300, 10, R"({"type": "UIContentSize", "targetRect": ""})",
            Box("A", 0, 0, 100, 40, "") + ", " + Box("B", 0, 0, 120, 60, "") + ", " + Box("C", 0, 0, 50, 500, "")));
    Name("box", box);
    Step();
    Run(R"(
        cs = box:GetComponent("UIContentSize")
        for _, name in ipairs({"A", "B", "C"}) do cs:AddRect(Util.Child(box, name).rect) end
        Util.Child(box, "C"):SetActive(false)
    )");
    struct Case {
        const char* setup;
        glm::vec2 size;
    };
    const Case cases[] = {
        {"", {300, 100}},  // C is inactive: 40 + 60
        {"cs.heigthOffset = 15", {300, 115}},
        {"cs.elideWidth = true; cs.widthOffset = 5", {225, 115}},  // 100 + 120 + 5
        {"cs.elideFirst = true; cs.firstHight = 400", {225, 400}},
        {"cs.firstHight = 50", {225, 115}},  // the sum is taller
        {"cs:Resetting()", {220, 100}},      // offsets gone; the same target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        Run(c.setup);
        Run("cs:Caculate()");
        EXPECT_EQ(box->GetRect()->GetRect().Size(), c.size);
    }
    EXPECT_EQ(Eval("#cs.childRect"), "3");
    EXPECT_EQ(Eval("cs.targetRect == box.rect"), "true");
}

TEST_F(ListTest, ContentSizeWithoutATargetSaysParentIsNull) {
    Node* box = View(Box("Box", 0, 0, 300, 10, R"({"type": "UIContentSize"})"));
    Name("box", box);
    Step();
    EXPECT_EQ(Logged("Parent Is Null"), 1) << LogText();
    Run("box:GetComponent('UIContentSize'):Caculate()");
    EXPECT_EQ(Logged("Parent Is Null"), 2);
}

TEST_F(ListTest, EveryLayoutReachesLuaAsUILayoutAndPaddingIsAValue) {
    for (const char* type :
         {"UILayoutVertical", "UILayoutHorizontal", "UILayoutVerticalTiled", "UILayoutHorizontalTiled"}) {
        SCOPED_TRACE(type);
        Node* view = ListView(std::string("{\"type\": \"") + type + "\"}");
        EXPECT_EQ(Eval("layout ~= nil"), "true");
        EXPECT_EQ(Eval("tostring(layout):find('UILayout') ~= nil"), "true");
        EXPECT_EQ(Eval("layout.typeName"), type);
        view->Destroy();
        Step();
    }
    ListView(R"({"type": "UILayoutVertical", "padding": [1, 2, 3, 4]})");
    EXPECT_EQ(Eval("layout.padding"), "Padding(1, 2, 3, 4)");
    Run("p = layout.padding; p.left = 50");
    EXPECT_EQ(Eval("layout.padding.left"), "1") << "reading gives a copy";
    Run("layout.padding = Engine.Padding.New(5, 6, 7, 8)");
    EXPECT_EQ(Eval("layout.padding.bottom"), "8");
    EXPECT_EQ(Eval("Engine.Padding.New() == Engine.Padding.New(0, 0, 0, 0)"), "true");
    EXPECT_NE(ErrorOf("Engine.Padding.New(1, 2)"), "");
}

}  // namespace
}  // namespace hearth::list_test
