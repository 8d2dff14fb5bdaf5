// Canvas groups: nesting, disabled groups, the registered template fields.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/CanvasGroup.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"

using namespace hearth::engine;

namespace {

TEST(CanvasGroupTest, EffectiveValuesCombineEnabledGroupsUpTheTree) {
    hearth::test::LogCapture log;
    Engine engine;
    Node* root = Node::Create("Root", nullptr, Node::Kind::UI);
    Node* middle = Node::Create("Middle", root, Node::Kind::UI);
    Node* leaf = Node::Create("Leaf", middle, Node::Kind::UI);
    auto* outer = root->Add<CanvasGroup>();
    auto* inner = leaf->Add<CanvasGroup>();
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.4f);

    EXPECT_FLOAT_EQ(inner->GetEffectiveAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(middle), 0.5f) << "a node without a group takes its ancestors'";
    outer->SetEnabled(false);
    EXPECT_FLOAT_EQ(inner->GetEffectiveAlpha(), 0.4f) << "a disabled group has no effect";
    outer->SetEnabled(true);

    EXPECT_TRUE(CanvasGroup::EffectiveInteractable(leaf));
    outer->SetInteractable(false);
    EXPECT_FALSE(CanvasGroup::EffectiveInteractable(leaf));
    EXPECT_TRUE(CanvasGroup::EffectiveBlocksRaycasts(leaf));
    inner->SetBlocksRaycasts(false);
    EXPECT_FALSE(CanvasGroup::EffectiveBlocksRaycasts(leaf));
    EXPECT_TRUE(CanvasGroup::EffectiveBlocksRaycasts(middle));

    inner->SetAlpha(1.5f);
    EXPECT_EQ(inner->GetAlpha(), 1.0f);
    inner->SetAlpha(-2.0f);
    EXPECT_EQ(inner->GetAlpha(), 0.0f);
}

TEST(CanvasGroupTest, TemplatesSetItsFields) {
    hearth::test::LogCapture log;
    RegisterEngineComponents();
    Engine engine;
    std::string error;
    auto t = NodeTemplate::Parse("Faded", R"({"name": "Faded", "ui": true, "components": [
        {"type": "CanvasGroup", "alpha": 0.25, "interactable": false, "blocksRaycasts": false}]})",
                                 &error);
    ASSERT_TRUE(t) << error;
    Node* node = t->Instantiate();
    ASSERT_TRUE(node);
    auto* group = node->Get<CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetAlpha(), 0.25f);
    EXPECT_FALSE(group->IsInteractable());
    EXPECT_FALSE(group->GetBlocksRaycasts());
}

}  // namespace
