// The list layouts through Lua: pool size, culling, content size, items moving by the pool's
// span as the content scrolls, and the difference between writing DataCount and SetDataCount.
#include <cmath>

#include "ListFixture.h"
#include "engine/ScrollView.h"

namespace hearth::list_test {
namespace {

const char* VERTICAL = R"({"type": "UILayoutVertical", "cellHeight": 100})";

TEST_F(ListTest, PoolContentSizeAndBindingOfEachLayout) {
    struct Case {
        const char* what;
        std::string layout;
        std::string setup;  // Lua, before the first frame
        std::size_t pool;
        const char* active;
        glm::vec2 contentSize;
        const char* updates;
    };
    const Case cases[] = {
        {"700 high, cells of 100, 3 entries",
         R"({"type": "UILayoutVertical", "cellHeight": 100, "padding": [0, 0, 10, 20]})",
         "layout:SetDataCount(3)",
         8,
         "11100000",
         {400, 330},
         "1 2 3"},
        {"no entries and a spacing above the paddings: a negative height",
         R"({"type": "UILayoutVertical", "cellHeight": 100, "spacing": 30, "padding": [0, 0, 5, 5]})",
         "layout:SetDataCount(0)",
         7,
         "0000000",
         {400, -20},
         ""},
        {"a 5-entry grid of 2 columns is 3 rows high",
         R"({"type": "UILayoutVerticalTiled", "cellWidth": 200, "cellHeight": 100, "columnLimit": 2})",
         "layout:SetDataCount(5)",
         16,
         "1111100000000000",
         {400, 300},
         "1 2 3 4 5"},
        {"a horizontal row, 400 wide: 4 cells of 100 and one more; the height is kept",
         R"({"type": "UILayoutHorizontal", "cellWidth": 100, "padding": [7, 3, 0, 0]})",
         "layout:SetDataCount(4)",
         5,
         "11110",
         {410, 0},
         "1 2 3 4"},
        {"a horizontal grid of 3 rows with 7 entries is 3 columns wide",
         R"({"type": "UILayoutHorizontalTiled", "cellWidth": 100, "cellHeight": 100, "rowLimit": 3, "spacing": [10, 0]})",
         "layout:SetDataCount(7)",
         15,
         "111111100000000",
         {320, 300},
         "1 2 3 4 5 6 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* view = ListView(c.layout);
        RowTemplate("Row");
        Record();
        Run("layout.ItemRenderer = Row\n" + c.setup);
        EXPECT_EQ(Layout(view)->PoolSize(), 0u) << "nothing is built before the layout is first active";
        Step();
        EXPECT_EQ(Layout(view)->PoolSize(), c.pool);
        EXPECT_EQ(Eval("created"), std::to_string(c.pool)) << "onCreate once per pooled item";
        EXPECT_EQ(Active(view), c.active);
        glm::vec2 size = ContentRect(view)->GetRect().Size();
        EXPECT_FLOAT_EQ(size.x, c.contentSize.x);
        EXPECT_FLOAT_EQ(size.y, c.contentSize.y);
        EXPECT_EQ(Updates(), c.updates);
        view->Destroy();
        Step();
    }
}

TEST_F(ListTest, ItemsAndContentTakeTheLayoutsAnchorsAndStartPositions) {
    Node* view = ListView(R"({"type": "UILayoutVerticalTiled", "cellWidth": 150, "cellHeight": 80, "columnLimit": 2,
                              "spacing": [10, 20], "padding": [5, 0, 7, 0]})");
    RowTemplate("Row");
    Run("layout.ItemRenderer = Row; layout:SetDataCount(5)");
    Step();
    UIRect* content = ContentRect(view);
    EXPECT_EQ(content->GetAnchorMin(), glm::vec2(0, 1));
    EXPECT_EQ(content->GetPivot(), glm::vec2(0, 1));
    auto* scroll = view->Get<engine::ScrollView>();
    EXPECT_TRUE(scroll->vertical);
    EXPECT_FALSE(scroll->horizontal);
    std::vector<glm::vec2> p = Positions(view);
    // Rows first: (160 × column + 5, −100 × row − 7).
    EXPECT_EQ(p[0], glm::vec2(5, -7));
    EXPECT_EQ(p[1], glm::vec2(165, -7));
    EXPECT_EQ(p[2], glm::vec2(5, -107));
    EXPECT_EQ(p[5], glm::vec2(165, -207));
    EXPECT_EQ(Layout(view)->PoolItem(3)->GetRect()->GetPivot(), glm::vec2(0, 1));
}

TEST_F(ListTest, ScrollingMovesOnlyTheItemsThatLeaveTheWindow) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(10)");
    Step();
    ForgetUpdates();
    // One and a half rows down: the top item goes below the last one as entry 9.
    ScrollTo(view, 150);
    EXPECT_EQ(Updates(), "9");
    EXPECT_FLOAT_EQ(Positions(view)[0].y, -800);
    EXPECT_EQ(Labels(view), "2 3 4 5 6 7 8 9");
    // To the end of the data (1000 high in a 700 window): entries 3..10 on show.
    ScrollTo(view, 300);
    EXPECT_EQ(Updates(), "9 10");
    EXPECT_EQ(Labels(view), "3 4 5 6 7 8 9 10");
    // Past the end nothing goes beyond -step × N.
    ForgetUpdates();
    ScrollTo(view, 450);
    EXPECT_EQ(Updates(), "");
    for (glm::vec2 p : Positions(view)) EXPECT_GT(p.y, -1000);
    // Back to the top: every item comes back in order.
    ScrollTo(view, 0);
    EXPECT_EQ(Labels(view), "1 2 3 4 5 6 7 8");
}

TEST_F(ListTest, APointerDragScrollsTheListAndRebindsWhatLeftTheWindow) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(30)");
    Step();
    ForgetUpdates();
    // Up the screen (y grows upwards): the content follows from where the drag began.
    Down(200, 100);
    Step();
    for (float y : {120.0f, 200.0f, 300.0f, 400.0f}) {
        Move(200, y);
        Step();
    }
    Up(200, 400);
    Step();
    EXPECT_FLOAT_EQ(ContentRect(view)->GetAnchoredPosition().y, 280);
    EXPECT_EQ(Updates(), "9 10");
    EXPECT_EQ(Labels(view), "3 4 5 6 7 8 9 10");
}

TEST_F(ListTest, AJumpBindsEachMovedItemOnceAtItsFinalPlace) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(100000)");
    Step();
    ForgetUpdates();
    ScrollTo(view, 5000000);  // entry 50,001 at the top of the window
    EXPECT_EQ(Eval("#updates"), "8");
    EXPECT_EQ(Labels(view), "50000 50001 50002 50003 50004 50005 50006 50007");
}

TEST_F(ListTest, HorizontalListsScrollToTheLeft) {
    Node* view = ListView(R"({"type": "UILayoutHorizontal", "cellWidth": 100})", 400, 300);
    RowTemplate("Row", 100, 300);
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(20)");
    Step();
    ForgetUpdates();
    ScrollTo(view, 0, -150);
    EXPECT_EQ(Updates(), "6");
    EXPECT_EQ(Labels(view), "2 3 4 5 6");
    ScrollTo(view, 0, -1700);  // the end: 2000 wide in a 400 window
    EXPECT_EQ(Labels(view), "16 17 18 19 20");
}

TEST_F(ListTest, TiledListsMoveWholeRowsAndStopAtTheLastEntry) {
    Node* view = ListView(R"({"type": "UILayoutVerticalTiled", "cellWidth": 200, "cellHeight": 100, "columnLimit": 2})",
                          400, 300);
    RowTemplate("Row", 200, 100);
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(9)");  // 5 rows, the last one half full
    Step();
    EXPECT_EQ(Layout(view)->PoolSize(), 8u);
    ForgetUpdates();
    ScrollTo(view, 150);
    // The first row leaves the window: its first cell becomes entry 9 in row 5; the second would
    // be entry 10, past the data, so it stays where it is (still showing entry 2).
    EXPECT_EQ(Updates(), "9");
    EXPECT_EQ(Labels(view), "2 3 4 5 6 7 8 9");
    EXPECT_FLOAT_EQ(Positions(view)[0].y, -400);
    EXPECT_FLOAT_EQ(Positions(view)[1].y, 0);
}

TEST_F(ListTest, WritingDataCountOnlyStoresItWhileSetDataCountRelaysOut) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(10)");
    Step();
    ScrollTo(view, 150);
    ForgetUpdates();
    Run("layout.DataCount = 50");
    EXPECT_EQ(Eval("layout.DataCount"), "50");
    EXPECT_EQ(Updates(), "");
    EXPECT_FLOAT_EQ(ContentRect(view)->GetRect().height, 1000);
    EXPECT_FLOAT_EQ(ContentRect(view)->GetAnchoredPosition().y, 150);
    Run("layout:SetDataCount(50)");
    EXPECT_EQ(Updates(), "1 2 3 4 5 6 7 8");
    EXPECT_FLOAT_EQ(ContentRect(view)->GetRect().height, 5000);
    EXPECT_FLOAT_EQ(ContentRect(view)->GetAnchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(Positions(view)[0].y, 0);
}

TEST_F(ListTest, RefreshKeepsTheScrollPositionAfterGrowingAndShrinking) {
    Node* view = ListView(VERTICAL);
    RowTemplate("Row");
    Record();
    Run("layout.ItemRenderer = Row; layout:SetDataCount(10)");
    Step();
    ScrollTo(view, 300);
    ForgetUpdates();
    Run("layout.DataCount = 20; layout:Refresh()");
    EXPECT_EQ(Updates(), "9 10 3 4 5 6 7 8") << "every item rebound where it is, in pool order";
    EXPECT_FLOAT_EQ(ContentRect(view)->GetAnchoredPosition().y, 300);
    EXPECT_FLOAT_EQ(ContentRect(view)->GetRect().height, 2000);

    ScrollTo(view, 1300);  // the end: entries 13..20 on show
    EXPECT_EQ(Labels(view), "13 14 15 16 17 18 19 20");
    ForgetUpdates();
    Run("layout.DataCount = 12; layout:Refresh()");
    // Every item past entry 12 moved back by the pool's span (8 rows).
    EXPECT_EQ(Labels(view), "5 6 7 8 9 10 11 12");
    EXPECT_EQ(Eval("#updates"), "8");
    EXPECT_FLOAT_EQ(ContentRect(view)->GetAnchoredPosition().y, 1300);
    EXPECT_FLOAT_EQ(ContentRect(view)->GetRect().height, 1200);
}

}  // namespace
}  // namespace hearth::list_test
