// 2D trigger contacts and queries on the real Box2D world, stepped by the frame loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Physics2D.h"
#include "engine/Tilemap.h"

using namespace hearth::engine;

namespace {

struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    void OnContactBegin(Component* other) override {
        log->push_back(GetNode()->GetName() + "+" + other->GetNode()->GetName());
    }
    void OnContactEnd(Component* other) override {
        log->push_back(GetNode()->GetName() + "-" + other->GetNode()->GetName());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Node* Mover(const char* name, glm::vec2 at) {
        Node* n = Node::Create(name);
        n->GetTransform()->SetLocalPosition({at, 0});
        n->Add<Rigidbody2D>();
        n->Add<BoxCollider2D>()->SetSize({0.8f, 0.8f});
        n->Add<Recorder>()->log = &log;
        return n;
    }
    Node* Zone(const char* name, glm::vec2 at, glm::vec2 size) {
        Node* n = Node::Create(name);
        n->GetTransform()->SetLocalPosition({at, 0});
        auto* box = n->Add<BoxCollider2D>();
        box->SetSize(size);
        box->SetTrigger(true);
        n->Add<Recorder>()->log = &log;
        return n;
    }
    Engine engine;
    std::vector<std::string> log;
};

TEST_F(PhysicsTest, TriggerEnteredAndLeftOnceEach) {
    Node* hero = Mover("hero", {0, 0});
    Zone("zone", {5, 0}, {2, 2});
    // A concave zone made of several pieces still reports one begin and one end.
    Node* ell = Node::Create("ell");
    ell->GetTransform()->SetLocalPosition({10, 0, 0});
    auto* poly = ell->Add<PolygonCollider2D>();
    poly->SetPoints({{-1, -1}, {1, -1}, {1, 0}, {0, 0}, {0, 1}, {-1, 1}});
    poly->SetTrigger(true);
    ell->Add<Recorder>()->log = &log;
    engine.Step(0.02);
    for (int i = 0; i < 120; ++i) {
        glm::vec3 p = hero->GetTransform()->GetLocalPosition();
        hero->GetTransform()->SetLocalPosition(p + glm::vec3(0.1f, 0, 0));
        engine.Step(0.02);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"hero+zone", "zone+hero", "hero-zone", "zone-hero", "hero+ell", "ell+hero",
                                             "hero-ell", "ell-hero"}));
}

TEST_F(PhysicsTest, ContactBeginsInTheFrameOfTheMoveAndEndsWhenDisabled) {
    Node* hero = Mover("hero", {0, 0});
    Node* zone = Zone("zone", {3, 0}, {1, 1});
    engine.Step(0.02);
    hero->GetTransform()->SetLocalPosition({3, 0, 0});
    engine.Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"hero+zone", "zone+hero"}));
    zone->Get<BoxCollider2D>()->SetEnabled(false);
    engine.Step(0.02);
    EXPECT_EQ(log.size(), 4u);
    // Two solid colliders never touch: this world reports triggers only.
    log.clear();
    zone->Get<BoxCollider2D>()->SetTrigger(false);
    zone->Get<BoxCollider2D>()->SetEnabled(true);
    engine.Step(0.02);
    EXPECT_TRUE(log.empty());
}

// Shapes, scales and body kinds changed between frames take effect at the next contact stage,
// including a shape that had no area before.
TEST_F(PhysicsTest, ChangedShapesScalesAndBodyKindsApplyAtTheNextFrame) {
    Node* hero = Mover("hero", {0, 0});
    Node* zone = Zone("zone", {3, 0}, {1, 1});
    Node* flat = Zone("flat", {0, 5}, {0, 1});  // no area: no fixture yet
    engine.Step(0.02);
    EXPECT_TRUE(log.empty());
    const std::vector<std::string> begin{"hero+zone", "zone+hero"}, end{"hero-zone", "zone-hero"};
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    auto* box = zone->Get<BoxCollider2D>();
    auto* body = hero->Get<Rigidbody2D>();
    const Case cases[] = {
        {"grown over the hero",
         [&] {
             box->SetSize({6, 1});
         },
         begin},
        {"shrunk back",
         [&] {
             box->SetSize({1, 1});
         },
         end},
        {"scaled over the hero",
         [&] {
             zone->GetTransform()->SetLocalScale({6, 1, 1});
         },
         begin},
        {"hero made static", [&] { body->SetBodyType(Rigidbody2D::BodyType::Static); }, end},
        {"hero dynamic again", [&] { body->SetBodyType(Rigidbody2D::BodyType::Dynamic); }, begin},
        {"flat zone given an area at the hero",
         [&] {
             flat->GetTransform()->SetLocalPosition({0, 0, 0});
             flat->Get<BoxCollider2D>()->SetSize({1, 1});
         },
         {"hero+flat", "flat+hero"}},
        {"nothing changed", [] {}, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        c.change();
        engine.Step(0.02);
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(PhysicsTest, Queries) {
    Zone("a", {0, 0}, {2, 2});
    Node* c = Node::Create("c");
    c->GetTransform()->SetLocalPosition({5, 0, 0});
    c->Add<CircleCollider2D>()->SetRadius(1);
    Node* e = Node::Create("e");
    e->Add<EdgeCollider2D>()->SetPoints({{8, -5}, {8, 5}});
    engine.Step(0.02);
    ASSERT_NE(Physics2D::OverlapPoint({0.5f, 0.5f}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f})->GetNode()->GetName(), "a");
    EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapCircleAll({3, 0}, 2.1f).size(), 2u);
    EXPECT_EQ(Physics2D::OverlapCircleAll({3, 0}, 1.2f).size(), 1u);
    EXPECT_EQ(Physics2D::OverlapBoxAll({7, 0}, {0.5f, 0.5f}).size(), 0u);
    RaycastHit2D hit = Physics2D::Raycast({-5, 0}, {1, 0}, 20);
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->GetNode()->GetName(), "a");
    EXPECT_NEAR(hit.point.x, -1.0f, 1e-3f);
    hit = Physics2D::Raycast({6.5f, 0}, {1, 0}, 20);
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->GetNode()->GetName(), "e");
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
}

TEST(TriangulateTest, ConcaveAndDegenerate) {
    auto tris = Triangulate({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}});
    float area = 0;
    for (auto& t : tris) area += 0.5f * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y));
    EXPECT_NEAR(area, 3.0f, 1e-5f);
    EXPECT_TRUE(Triangulate({{0, 0}, {1, 1}, {2, 2}}).empty());
    EXPECT_TRUE(Triangulate({{0, 0}, {1, 1}}).empty());
}

TEST(TilemapTest, BoundsBlocksAndCells) {
    Engine engine;
    Node* n = Node::Create("layer");
    n->GetTransform()->SetLocalPosition({10, 0, 0});
    auto* map = n->Add<Tilemap>();
    auto sprite = Sprite::Create(Texture::Create(4, 4));
    map->SetBounds({0, 0, 3, 2});
    map->SetTile(2, 1, sprite);
    map->SetTile(-1, 0, sprite);  // grows the bounds
    EXPECT_EQ(map->GetCellBounds(), (CellBounds{-1, 0, 4, 2}));
    EXPECT_TRUE(map->HasTile(2, 1, 0));
    EXPECT_FALSE(map->HasTile(2, 1, 1));
    auto block = map->GetTilesBlock(map->GetCellBounds());
    ASSERT_EQ(block.size(), 8u);
    EXPECT_NE(block[0], nullptr);  // (-1, 0)
    EXPECT_NE(block[7], nullptr);  // (2, 1)
    EXPECT_EQ(std::count(block.begin(), block.end(), nullptr), 6);
    map->SetTile(-1, 0, nullptr);
    map->CompressBounds();
    EXPECT_EQ(map->GetCellBounds(), (CellBounds{2, 1, 1, 1}));
    EXPECT_EQ(map->WorldToCell({12.5f, -0.01f, 0}), glm::ivec2(2, -1));
    EXPECT_EQ(map->CellToWorld({2, 1}), glm::vec3(12, 1, 0));
}

TEST(CameraRigTest, ConfinedSizeAndCentre) {
    float size = 10;
    glm::vec2 at = VirtualCamera::Confine({1, 1}, size, 0.5f, Rect{0, 0, 20, 12});
    EXPECT_EQ(size, 6.0f);  // the view's height fits the box
    EXPECT_EQ(at, glm::vec2(3, 6));
    size = 2;
    at = VirtualCamera::Confine({19, 5}, size, 0.5f, Rect{0, 0, 20, 12});
    EXPECT_EQ(size, 2.0f);
    EXPECT_EQ(at, glm::vec2(19, 5));
}

}  // namespace
