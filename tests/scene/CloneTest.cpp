// Copies of live nodes (Instantiate(node, parent)) for the world, audio and effects components:
// every registered field comes along, references into the copied subtree point at the copies and
// references outside it stay. One test holds every registered component type to that, so a type
// whose field has no copier fails here.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/UISpriteRenderAnimation.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/CameraRig.h"
#include "engine/ComponentRegistry.h"
#include "engine/NodeClone.h"
#include "engine/NodeTemplate.h"
#include "engine/Physics2D.h"
#include "engine/Sprite.h"
#include "engine/SpriteSequence.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture.h"
#include "engine/Tilemap.h"
#include "scene/CharacterData.h"
#include "scene/CharacterFollower.h"
#include "scene/MainCharacterAnimation.h"
#include "scene/SceneController.h"
#include "script/ScriptFixture.h"

namespace hearth::scene_test {
namespace {

using engine::Node;
using script_test::ScriptTest;

TEST_F(ScriptTest, EveryRegisteredFieldCopiesToAClone) {
    std::vector<std::string> missing;
    for (const engine::ComponentRegistry::TypeInfo* info : engine::ComponentRegistry::All())
        for (const auto& field : info->fields)
            if (!field.copy) missing.push_back(info->name + "." + field.name);
    EXPECT_TRUE(missing.empty()) << "fields a clone would leave at their defaults: "
                                 << ::testing::PrintToString(missing);
    // The world, audio and effects types are among them.
    for (const char* name : {"Tilemap", "BoxCollider2D", "Rigidbody2D", "VirtualCamera", "CameraConfiner",
                             "AudioSource", "SceneController", "UISpriteAnimation", "SpriteRenderer"})
        EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;
}

// A world node: a map layer, colliders of every shape, a body, a follow camera bounded by the
// root's box, a hero with its body and shadow, a pet following it, and a sound.
const char* WORLD = R"({
  "name": "World",
  "components": [
    {"type": "SceneController", "SortingTime": 0.25, "size": [8, 6], "block": "Block", "speed": 3},
    {"type": "BoxCollider2D", "size": [8, 6], "offset": [4, 3], "isTrigger": true},
    {"type": "AudioSource", "clip": "Audio/tone.wav", "loop": true, "volume": 0.5, "pitch": 1.5}
  ],
  "children": [
    {"name": "Block", "components": [
      {"type": "Tilemap", "cellSize": [2, 2], "color": [1, 0, 0, 0.5], "sortingOrder": -3,
       "tiles": {"origin": [-1, 0], "size": [3, 2],
                 "palette": [{"texture": "Maps/tiles.png", "rect": [0, 0, 4, 4]}],
                 "data": [0, 1, 0, 2147483649, 0, 1]}}]},
    {"name": "Shapes", "components": [
      {"type": "CircleCollider2D", "radius": 2.5, "offset": [1, -1]},
      {"type": "PolygonCollider2D", "points": [[0, 0], [2, 0], [1, 3]]},
      {"type": "EdgeCollider2D", "points": [[0, 0], [4, 1], [5, 5]], "isTrigger": true},
      {"type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 2}]},
    {"name": "VCam", "components": [
      {"type": "VirtualCamera", "orthographicSize": 3, "damping": 0, "follow": "Hero"},
      {"type": "CameraConfiner", "boundingShape": ""}]},
    {"name": "Hero", "components": [
      {"type": "CharacterData", "hCount": 2, "vCount": 1, "sprites": ["Sprites/a.png", "Sprites/b.png"]},
      {"type": "MainCharacterAnimation", "anim": "Hero/Body", "shadow": "Hero/Shadow", "character": "Hero", "Tick": 0.75}],
     "children": [
      {"name": "Body", "components": [{"type": "SpriteRenderer", "sortingOrder": 4},
        {"type": "UISpriteRenderAnimation", "sprites": ["Sprites/a.png", "Sprites/b.png"], "fps": 12, "isLoop": false}]},
      {"name": "Shadow", "components": [{"type": "SpriteRenderer", "color": [0, 0, 0, 0.5]}]}]},
    {"name": "Pet", "components": [
      {"type": "CharacterFollower", "leader": "Hero", "distance": 2, "speed": 7}]}
  ]
})";

class CloneTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        texture = engine::Texture::Create(4, 4);
        sprite = engine::Sprite::Create(texture);
        clip = std::make_shared<engine::AudioClip>("tone", "wav", "RIFF");
    }
    Node* Build(const char* json) {
        std::string error;
        auto tpl = engine::NodeTemplate::Parse("World", json, &error);
        EXPECT_TRUE(tpl) << error;
        if (!tpl) return nullptr;
        tpl->SetAssetResolver([this](const std::string&, engine::AssetType type) -> engine::AnyAsset {
            if (type == engine::AssetType::Sprite) return sprite;
            if (type == engine::AssetType::AudioClip) return clip;
            return texture;
        });
        return tpl->Instantiate(nullptr);
    }

    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::Sprite> sprite;
    std::shared_ptr<engine::AudioClip> clip;
};

TEST_F(CloneTest, WorldAudioAndEffectsFieldsComeAlong) {
    Node* world = Build(WORLD);
    ASSERT_NE(world, nullptr);
    Node* copy = engine::Instantiate(world, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, world);

    auto* map = copy->Find("Block")->Get<engine::Tilemap>();
    EXPECT_EQ(map->GetCellBounds(), (engine::CellBounds{-1, 0, 3, 2}));
    EXPECT_EQ(map->TileCount(), 3u);
    ASSERT_NE(map->GetTile(0, 0), nullptr);
    EXPECT_EQ(map->GetTile(-1, 0), nullptr);
    ASSERT_NE(map->GetTile(-1, 1), nullptr);
    EXPECT_EQ(map->GetTile(-1, 1)->flags, engine::Tile::FLIP_X);
    EXPECT_EQ(map->GetTile(0, 0)->sprite, world->Find("Block")->Get<engine::Tilemap>()->GetTile(0, 0)->sprite);
    EXPECT_EQ(map->GetCellSize(), glm::vec2(2, 2));
    EXPECT_EQ(map->GetColor(), glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(map->GetSortingOrder(), -3);

    auto* box = copy->Get<engine::BoxCollider2D>();
    EXPECT_EQ(box->GetSize(), glm::vec2(8, 6));
    EXPECT_EQ(box->GetOffset(), glm::vec2(4, 3));
    EXPECT_TRUE(box->IsTrigger());
    Node* shapes = copy->Find("Shapes");
    EXPECT_FLOAT_EQ(shapes->Get<engine::CircleCollider2D>()->GetRadius(), 2.5f);
    EXPECT_EQ(shapes->Get<engine::CircleCollider2D>()->GetOffset(), glm::vec2(1, -1));
    EXPECT_FALSE(shapes->Get<engine::CircleCollider2D>()->IsTrigger());
    EXPECT_EQ(shapes->Get<engine::PolygonCollider2D>()->GetPoints(), (std::vector<glm::vec2>{{0, 0}, {2, 0}, {1, 3}}));
    EXPECT_EQ(shapes->Get<engine::EdgeCollider2D>()->GetPoints().size(), 3u);
    EXPECT_TRUE(shapes->Get<engine::EdgeCollider2D>()->IsTrigger());
    EXPECT_EQ(shapes->Get<engine::Rigidbody2D>()->GetBodyType(), engine::Rigidbody2D::BodyType::Kinematic);
    EXPECT_FLOAT_EQ(shapes->Get<engine::Rigidbody2D>()->gravityScale, 2);

    auto* sound = copy->Get<engine::AudioSource>();
    EXPECT_EQ(sound->GetClip(), clip);
    EXPECT_TRUE(sound->GetLoop());
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sound->GetPitch(), 1.5f);

    auto* body = copy->Find("Hero/Body")->Get<UISpriteRenderAnimation>();
    EXPECT_EQ(body->GetSprites().size(), 2u);
    EXPECT_EQ(body->GetFPS(), 12);
    EXPECT_FALSE(body->m_IsLoop);
    EXPECT_EQ(copy->Find("Hero/Body")->Get<engine::SpriteRenderer>()->GetSortingOrder(), 4);
    EXPECT_FLOAT_EQ(copy->Find("Hero")->Get<MainCharacterAnimation>()->Tick, 0.75f);
    auto* scene = copy->Get<SceneController>();
    EXPECT_FLOAT_EQ(scene->SortingTime, 0.25f);
    EXPECT_FLOAT_EQ(scene->speed, 3);
}

TEST_F(CloneTest, ReferencesIntoTheSubtreeFollowTheCopies) {
    Node* world = Build(WORLD);
    ASSERT_NE(world, nullptr);
    Node* copy = engine::Instantiate(world, nullptr);
    ASSERT_NE(copy, nullptr);
    Node* hero = copy->Find("Hero");
    EXPECT_EQ(copy->Get<SceneController>()->block.Get(), copy->Find("Block")->Get<engine::Tilemap>());
    EXPECT_EQ(copy->Find("VCam")->Get<engine::VirtualCamera>()->GetFollow(), hero->GetTransform());
    EXPECT_EQ(copy->Find("VCam")->Get<engine::CameraConfiner>()->GetBoundingShape(),
              copy->Get<engine::BoxCollider2D>());
    auto* main = hero->Get<MainCharacterAnimation>();
    EXPECT_EQ(main->anim.Get(), copy->Find("Hero/Body")->Get<engine::SpriteSequence>());
    EXPECT_EQ(main->shadow.Get(), copy->Find("Hero/Shadow")->Get<engine::SpriteRenderer>());
    EXPECT_EQ(main->character.Get(), hero->Get<CharacterData>());
    EXPECT_EQ(hero->Get<CharacterData>()->sprites.size(), 2u);
    EXPECT_EQ(copy->Find("Pet")->Get<CharacterFollower>()->leader.Get(), main);
}

// A copy of a part of the world keeps pointing at what lies outside that part.
TEST_F(CloneTest, ReferencesOutsideTheSubtreeStay) {
    Node* world = Build(WORLD);
    ASSERT_NE(world, nullptr);
    Node* vcam = world->Find("VCam");
    Node* pet = world->Find("Pet");
    Node* camCopy = engine::Instantiate(vcam, world);
    Node* petCopy = engine::Instantiate(pet, world);
    ASSERT_NE(camCopy, nullptr);
    ASSERT_NE(petCopy, nullptr);
    EXPECT_EQ(camCopy->Get<engine::VirtualCamera>()->GetFollow(), world->Find("Hero")->GetTransform());
    EXPECT_EQ(camCopy->Get<engine::CameraConfiner>()->GetBoundingShape(), world->Get<engine::BoxCollider2D>());
    EXPECT_EQ(petCopy->Get<CharacterFollower>()->leader.Get(), world->Find("Hero")->Get<CharacterAnimation>());
    EXPECT_FLOAT_EQ(petCopy->Get<CharacterFollower>()->distance, 2);
}

}  // namespace
}  // namespace hearth::scene_test
