// The invalidate-and-commit cycle of the view bases, and the item renderer's callbacks.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/Text.h"
#include "ui/BaseView.h"
#include "ui/UIBaseBehaviour.h"
#include "ui/UIItemRenderer.h"

namespace hearth::ui_test {

using engine::Node;

// Records every commit with the data it saw.
template <class Base>
class CommitProbe : public Base {
public:
    std::vector<int> commits;
    // The cast throws if the data is empty or not an int, so a commit without a preceding SetData
    // would not pass unnoticed. Tests with this probe must hand over plain ints.
    void CommitData() override { commits.push_back(std::any_cast<int>(this->mData)); }
};

// Each typed test runs once for BaseView and once for UIBaseBehaviour, so both must keep the same
// cycle. The fixture is a template, which is why the tests reach the engine through this->.
template <class Base>
class ViewCycleTest : public UITest {};

using ViewBases = ::testing::Types<BaseView, UIBaseBehaviour>;
TYPED_TEST_SUITE(ViewCycleTest, ViewBases);

// Before its first frame a view only remembers that a commit is due. The first step delivers it
// with the data of that moment, so 1 is never seen, and the second step finds nothing left to do.
TYPED_TEST(ViewCycleTest, ChangesBeforeStartCommitOnceWithTheLastData) {
    auto* view = Node::Create("View")->Add<CommitProbe<TypeParam>>();
    view->SetData(1);
    view->SetData(2);
    EXPECT_TRUE(view->commits.empty());
    this->engine.Step(0.1);
    EXPECT_EQ(view->commits, std::vector<int>{2});
    this->engine.Step(0.1);
    EXPECT_EQ(view->commits, std::vector<int>{2});
}

TYPED_TEST(ViewCycleTest, AfterStartEveryChangeCommitsInsideTheCall) {
    auto* view = Node::Create("View")->Add<CommitProbe<TypeParam>>();
    this->engine.Step(0.1);
    EXPECT_TRUE(view->commits.empty());  // nothing was pending at start
    view->SetData(3);
    EXPECT_EQ(view->commits, std::vector<int>{3});
    // Invalidate commits even though the data is still 3; nothing compares old and new values.
    view->Invalidate();
    EXPECT_EQ(view->commits, (std::vector<int>{3, 3}));
}

TYPED_TEST(ViewCycleTest, AnOverriddenStepChangesTheSetter) {
    // A view that holds its commits while frozen: the setter goes through its Invalidate.
    class Freezable : public CommitProbe<TypeParam> {
    public:
        bool frozen = true;
        // While frozen the call is dropped, not queued. Clearing the flag commits nothing by
        // itself, so 4 never shows up and the next SetData delivers 5.
        void Invalidate() override {
            if (!frozen) CommitProbe<TypeParam>::Invalidate();
        }
    };
    auto* view = Node::Create("View")->Add<Freezable>();
    this->engine.Step(0.1);
    view->SetData(4);
    EXPECT_TRUE(view->commits.empty());
    view->frozen = false;
    view->SetData(5);
    EXPECT_EQ(view->commits, std::vector<int>{5});
}

class ItemRendererTest : public UITest {};

// Data set before the first frame is committed ahead of onStart, so a start callback can count on
// an item that is already filled.
TEST_F(ItemRendererTest, CommitBeforeStartThenEveryChangeThenDestroy) {
    Node* node = Node::Create("Item");
    auto* item = node->Add<UIItemRenderer>();
    std::vector<std::string> calls;
    item->onStart = [&](Node* n) { calls.push_back(std::string("start ") + (n == node ? "node" : "?")); };
    item->onCommit = [&](Node* n, const std::any& d) {
        calls.push_back(std::string("commit ") + (n == node ? "node " : "? ") + std::any_cast<std::string>(d));
    };
    item->onDestroy = [&](Node* n) { calls.push_back(std::string("destroy ") + (n == node ? "node" : "?")); };

    // The string is built explicitly because a bare literal would be stored as a const char
    // pointer, and the cast in onCommit would then throw.
    item->SetData(std::string("a"));
    engine.Step(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"commit node a", "start node"}));
    item->SetData(std::string("b"));
    EXPECT_EQ(calls.back(), "commit node b");
    // The callbacks refer to locals of this test, while the engine belongs to the fixture and
    // outlives them. Destroying the node here makes onDestroy run while calls still exists.
    node->Destroy();
    engine.Step(0.1);
    EXPECT_EQ(calls.back(), "destroy node");
    EXPECT_EQ(calls.size(), 4u);
}

// With no callback set, the item goes through a pending commit, its start, an immediate commit and
// its destruction, and none of them may log an error.
TEST_F(ItemRendererTest, EmptySlotsAreSkipped) {
    Node* node = Node::Create("Item");
    auto* item = node->Add<UIItemRenderer>();
    item->SetData(1);
    engine.Step(0.1);
    item->SetData(2);
    node->Destroy();
    engine.Step(0.1);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "UIItemRenderer"));
}

class FindChildTest : public UITest {};

// The three forms take a type, a type name or a type object, and must all return the very
// component that the node tree gives. Paths start at the view's own node.
TEST_F(FindChildTest, ByTypeByNameAndByTypeObject) {
    auto tpl = engine::NodeTemplate::LoadBuiltin("PreloadView");
    ASSERT_NE(tpl, nullptr);
    Node* root = tpl->Instantiate();
    ASSERT_NE(root, nullptr);
    auto* view = root->Add<BaseView>();
    auto* text = root->Find("Progress/Text")->Get<engine::Text>();
    ASSERT_NE(text, nullptr);

    EXPECT_EQ(view->FindChild<engine::Text>("Progress/Text"), text);
    EXPECT_EQ(view->FindChild("Progress/Text", "Text"), text);
    EXPECT_EQ(view->FindChild("Progress/Text", typeid(engine::Text)), text);
    EXPECT_NE(view->FindChild<engine::Image>("Progress/Slider"), nullptr);

    // A path that finds nothing, and a node without such a component.
    EXPECT_EQ(view->FindChild<engine::Text>("Progress/Missing"), nullptr);
    EXPECT_EQ(view->FindChild("Missing/Text", "Text"), nullptr);
    EXPECT_EQ(view->FindChild("Progress/Slider", typeid(engine::Text)), nullptr);
    // The Text sits on a child of "Progress", and the search does not go down to it.
    EXPECT_EQ(view->FindChild<engine::Text>("Progress"), nullptr);
    EXPECT_EQ(view->FindChild("Progress/Text", "Image"), nullptr);
}

}  // namespace hearth::ui_test
