// Pools of scene nodes and typed pools of objects, on a real engine.
#include <gtest/gtest.h>

#include "AssetsFixture.h"
#include "assets/PoolManager.h"
#include "engine/NodeTemplate.h"
#include "engine/Transform.h"

namespace hearth::assets_test {

struct Bullet {
    // The comparison below is needed twice: for the checks on what Get returns, and for a released
    // element to be compared with the top of the stack.
    int id = 0;
    bool operator==(const Bullet&) const = default;
};
namespace other {
struct Bullet {};  // the same simple name as the one above
}  // namespace other

namespace {

using engine::Node;

class PoolTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        main = Node::Create("Main");
        // Moves the pool's surroundings away from the world origin, so local and world positions
        // differ and a mix-up of the two shows.
        main->GetTransform()->SetLocalPosition({50, 0, 0});
        pools = main->Add<PoolManager>();
        std::string error;
        // A scale of 2 tells the template's own scale from the pool root's scale of 1.
        coin = engine::NodeTemplate::Parse("Coin", R"({"transform": {"scale": [2, 2, 2]}})", &error);
        ASSERT_NE(coin, nullptr) << error;
    }
    Node* Root() const { return main->Find("ObjectPool"); }
    // Bottom of the stack first, so the last element is the node that Get hands out next.
    std::vector<Node*> Parked(const NodePool& pool) const {
        std::vector<Node*> out;
        for (auto& ref : pool.availableObjStack) out.push_back(ref.Get());
        return out;
    }

    Node* main = nullptr;
    PoolManager* pools = nullptr;
    std::shared_ptr<engine::NodeTemplate> coin;
};

// All three nodes are made up front, inactive and under the shared root. Get only takes from the
// top of that stack and activates the node.
TEST_F(PoolTest, HandsOutItsNodesLastMadeFirstThenNone) {
    auto pool = pools->CreatePool("coins", 3, 10, coin);
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Root()->GetTransform()->GetLocalPosition(), glm::vec3(0));
    EXPECT_EQ(Root()->GetTransform()->GetLocalScale(), glm::vec3(1));
    EXPECT_EQ(pool->poolSize, 3);
    EXPECT_EQ(pool->maxSize, 10);
    std::vector<Node*> parked = Parked(*pool);
    ASSERT_EQ(parked.size(), 3u);
    for (Node* n : parked) {
        EXPECT_FALSE(n->IsActiveSelf());
        EXPECT_EQ(n->GetParent(), Root());
        EXPECT_EQ(n->GetTransform()->GetLocalScale(), glm::vec3(2));
    }

    std::vector<Node*> handed;
    for (int i = 0; i < 3; ++i) handed.push_back(pools->Get("coins"));
    // Made as 0, 1, 2 and taken from the top, so they come out as 2, 1, 0.
    EXPECT_EQ(handed, (std::vector<Node*>{parked[2], parked[1], parked[0]}));
    for (Node* n : handed) {
        EXPECT_TRUE(n->IsActiveSelf());
        EXPECT_EQ(n->GetParent(), Root());  // until the caller moves it
    }
    // Drops what was logged so far, because the next check compares the complete list of lines.
    logs.Clear();
    // The pool is empty after three nodes although its maxSize is 10: that number is stored but
    // gives no further nodes.
    EXPECT_EQ(pools->Get("coins"), nullptr);
    EXPECT_EQ(logs.Texts(),
              (std::vector<std::string>{"No object available & cannot grow pool: coins",
                                        "No object available in pool. Consider setting fixedSize to false.: coins"}));
    EXPECT_EQ(Root()->GetChildCount(), 3u);  // it never grows

    // Any handed-out node may come back, in any order; it lands on top and is the next one out.
    pools->Release("coins", handed[1]);
    EXPECT_EQ(pools->Get("coins"), handed[1]);
}

// The local position (5, 6, 0) under Elsewhere is (105, 6, 0) in the world. The pool root sits at
// (50, 0, 0), so keeping the world position would have left (55, 6, 0) as the local one.
TEST_F(PoolTest, ParkingKeepsTheLocalPlacementNotTheWorldOne) {
    pools->CreatePool("coins", 1, 1, coin);
    Node* n = pools->Get("coins");
    Node* elsewhere = Node::Create("Elsewhere");
    elsewhere->GetTransform()->SetLocalPosition({100, 0, 0});
    n->SetParent(elsewhere);
    n->GetTransform()->SetLocalPosition({5, 6, 0});
    pools->Release("coins", n);
    EXPECT_EQ(n->GetParent(), Root());
    EXPECT_FALSE(n->IsActiveSelf());
    EXPECT_EQ(n->GetTransform()->GetLocalPosition(), glm::vec3(5, 6, 0));
}

TEST_F(PoolTest, ANewPoolOfTheSameNameReplacesTheEntryOnly) {
    auto first = pools->CreatePool("coins", 2, 2, coin);
    auto second = pools->CreatePool("coins", 1, 1, coin);
    EXPECT_EQ(pools->GetPool("coins"), second);
    // The replaced pool's two nodes stay under the root beside the new one, 2 + 1 = 3. They are
    // out of reach by name, but whoever holds the old pool still has them.
    EXPECT_EQ(Root()->GetChildCount(), 3u);
    for (Node* n : Parked(*first)) {
        EXPECT_EQ(n->GetParent(), Root());
        EXPECT_FALSE(n->IsActiveSelf());
    }
    // The parked list first: Get empties it, and the two sides of EXPECT_EQ run in either order.
    const std::vector<Node*> parked = Parked(*second);
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(pools->Get("coins"), parked[0]);
    EXPECT_EQ(pools->GetPool("gems"), nullptr);
}

// An unknown name is a warning on Release and an error on Get. In both cases the caller goes on:
// the node is left as it was, or null comes back.
TEST_F(PoolTest, UnknownPoolNamesAreLoggedAndChangeNothing) {
    Node* loose = Node::Create("Loose", main);
    pools->Release("gems", loose);
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Warn, "No pool available with name: gems"));
    EXPECT_TRUE(loose->IsActiveSelf());
    EXPECT_EQ(loose->GetParent(), main);

    EXPECT_EQ(pools->Get("gems"), nullptr);
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "Invalid pool name specified: gems"));
}

TEST_F(PoolTest, ReturningToAnotherPoolsNameIsRefused) {
    auto pool = pools->CreatePool("coins", 1, 1, coin);
    Node* n = pools->Get("coins");
    // Called on the pool itself, since the manager would already stop at the unknown name. The
    // pool compares the given name with its own before it touches the node.
    pool->ReturnObjectToPool("gems", n);
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "Trying to add object to incorrect pool coins "));
    EXPECT_TRUE(n->IsActiveSelf());
    EXPECT_TRUE(pool->availableObjStack.empty());
}

TEST_F(PoolTest, AParkedNodeDestroyedElsewhereIsNoLongerHandedOut) {
    auto pool = pools->CreatePool("coins", 2, 2, coin);
    std::vector<Node*> parked = Parked(*pool);
    // Index 1 is the top of the stack, the very node Get would hand out next. The count leaves it
    // out, and Get passes over it to the node below.
    engine.DestroyImmediate(parked[1]);
    EXPECT_EQ(pool->AvailableCount(), 1u);
    EXPECT_EQ(pools->Get("coins"), parked[0]);
    EXPECT_EQ(pools->Get("coins"), nullptr);
}

// A missing template is logged and leaves a pool that exists but is empty.
TEST_F(PoolTest, APoolWithoutATemplateMakesNothing) {
    auto pool = pools->CreatePool("empty", 3, 3, nullptr);
    EXPECT_TRUE(pool->availableObjStack.empty());
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "Util.AddChild: no node template"));
}

// Typed pools are found by element type and not by name. They hold only what was released into
// them and never make an element.
TEST_F(PoolTest, TypedPoolsStackReleasedElementsAndRunTheirCallbacks) {
    std::vector<std::string> calls;
    auto pool = pools->CreatePool<Bullet>([&](Bullet& b) { calls.push_back("get " + std::to_string(b.id)); },
                                          [&](Bullet& b) { calls.push_back("release " + std::to_string(b.id)); });
    EXPECT_EQ(pools->GetPool<Bullet>(), pool);
    EXPECT_EQ(pools->GetPool<other::Bullet>(), nullptr);  // same simple name, other type
    EXPECT_EQ(pools->Get<Bullet>(), std::nullopt);        // empty: none, nothing made

    pools->Release(Bullet{1});
    pools->Release(Bullet{2});
    EXPECT_EQ(pool->countInactive(), 2);
    EXPECT_EQ(pool->countAll(), 0);
    // The active count is all minus inactive. Elements made elsewhere are not in countAll, so two
    // releases give 0 - 2 = -2; a negative number is expected here.
    EXPECT_EQ(pool->countActive(), -2);
    EXPECT_EQ(pools->Get<Bullet>(), Bullet{2});
    // Each callback sees the element concerned: Release ran for 1 and 2, and Get for 2, the last
    // one in.
    EXPECT_EQ(calls, (std::vector<std::string>{"release 1", "release 2", "get 2"}));

    EXPECT_EQ(pools->Get<int>(), std::nullopt);  // no pool of that type
    pools->Release(7);                           // nothing happens
}

TEST_F(PoolTest, ReleasingTheTopElementAgainIsReportedAndStackedAnyway) {
    // Empty callbacks are allowed and are simply not called.
    auto pool = pools->CreatePool<Bullet>({}, {});
    pool->Release(Bullet{1});
    pool->Release(Bullet{1});
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error,
                              "Internal error. Trying to destroy object that is already released to pool."));
    // The report does not stop the release, so the stack now holds the same element twice and
    // would hand it out twice.
    EXPECT_EQ(pool->countInactive(), 2);
    logs.Clear();
    pool->Release(Bullet{2});
    // The stack is 1, 1, 2 at this point. The new 1 is compared with the 2 on top, so the equal
    // elements further down go unnoticed and nothing is logged.
    pool->Release(Bullet{1});  // only the top is compared
    EXPECT_TRUE(logs.Lines().empty());
}

}  // namespace
}  // namespace hearth::assets_test
