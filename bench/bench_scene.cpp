// How the tile-map scene's frame grows with its crowd. Two figures, each our cost at the large
// size against the same frame at a tenth of it (the "peer"), so the ratio says whether the cost
// grows faster than the count (10 would be exactly proportional):
// - a frame of 500 walking characters, each with a follower, depth-sorted every frame, against
//   the same frame with 50;
// - trigger contacts among 2,000 moving colliders against 200, the area growing with the count
//   so that the density (and each collider's number of neighbours) stays the same.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchRunner.h"
#include "effects/UISpriteRenderAnimation.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Physics2D.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "scene/CharacterAnimation.h"
#include "scene/CharacterData.h"
#include "scene/CharacterFollower.h"
#include "scene/SceneController.h"

using namespace hearth;

namespace {

constexpr double DT = 1.0 / 60;

// A walker with its body animation, paced back and forth between two points of the map.
CharacterAnimation* AddCharacter(engine::Node* parent, const CharacterData::Sprites& frames, glm::vec3 at) {
    engine::Node* node = engine::Node::Create("chr", parent);
    node->GetTransform()->SetLocalPosition(at);
    auto* data = node->Add<CharacterData>();
    data->sprites = frames;
    engine::Node* body = engine::Node::Create("Body", node);
    body->Add<engine::SpriteRenderer>();
    auto* sequence = body->Add<UISpriteRenderAnimation>();
    auto* anim = node->Add<CharacterAnimation>();
    anim->anim = sequence;
    anim->InitData(data);
    return anim;
}

struct Crowd {
    engine::Engine engine;
    std::vector<CharacterAnimation*> walkers;

    explicit Crowd(int count) {
        engine::Log::SetConsole(false);
        auto texture = engine::Texture::Create(64, 64);
        CharacterData::Sprites frames;
        for (int i = 0; i < 16; ++i)
            frames.push_back(
                engine::Sprite::Create(texture, {float(i % 4) * 16, float(i / 4) * 16, 16, 16}, {0.5f, 0.0f}, 16));
        const int side = static_cast<int>(std::ceil(std::sqrt(count * 4.0)));
        engine::Node* root = engine::Node::Create("Town");
        auto* scene = root->Add<SceneController>();
        scene->size = {float(side), float(side)};
        scene->SortingTime = 0;  // every frame
        std::mt19937 rng(7);
        for (int i = 0; i < count; ++i) {
            glm::vec3 from(float(rng() % side), float(rng() % side), 0);
            CharacterAnimation* walker = AddCharacter(root, frames, from);
            CharacterAnimation* pet = AddCharacter(root, frames, from - glm::vec3(0, 1, 0));
            auto* follower = pet->GetNode()->Add<CharacterFollower>();
            follower->leader = walker;
            scene->AddChr(walker->GetTransform());
            scene->AddChr(pet->GetTransform());
            // Back and forth across a few cells, at the speed the scene walks.
            glm::vec3 to(float((static_cast<int>(from.x) + 2 + rng() % 6) % side), from.y, 0);  // never its own cell
            engine::WeakRef<CharacterAnimation> self(walker);
            auto ends = std::make_shared<std::pair<glm::vec3, glm::vec3>>(from, to);  // the callback is copied
            walker->onFinish = [self, ends] {
                CharacterAnimation* w = self.Get();
                if (!w) return;
                std::swap(ends->first, ends->second);
                w->MoveTo(ends->second, 3.0f);
            };
            walker->MoveTo(to, 3.0f);
            walkers.push_back(walker);
        }
        for (int i = 0; i < 10; ++i) engine.Step(DT);  // starts, first legs
        engine::Log::SetConsole(true);
    }
};

void CrowdFrame(benchmark::State& state, int count) {
    Crowd crowd(count);
    for (auto _ : state) crowd.engine.Step(DT);
    int moving = 0;
    for (auto* w : crowd.walkers) moving += w->IsMoving();
    if (moving < count * 9 / 10) {
        std::fprintf(stderr, "only %d of %d characters walk\n", moving, count);
        std::exit(1);
    }
}

// Trigger circles on dynamic bodies drifting through a square of `count` * 4 square units
// (one collider per 4 units: each touches a few others at a time), bouncing off its sides.
struct Swarm : engine::Component {
    int* contacts = nullptr;
    void OnContactBegin(engine::Component*) override { ++*contacts; }
};

void TriggerContacts(benchmark::State& state, int count) {
    engine::Log::SetConsole(false);
    engine::Engine engine;
    const float side = std::sqrt(count * 4.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(0, side), turn(0, 6.2831853f);
    int contacts = 0;
    std::vector<engine::Transform*> nodes;
    std::vector<glm::vec2> velocity;
    for (int i = 0; i < count; ++i) {
        engine::Node* n = engine::Node::Create("c");
        n->GetTransform()->SetPosition({place(rng), place(rng), 0});
        n->Add<engine::Rigidbody2D>();
        n->Add<engine::CircleCollider2D>()->SetTrigger(true);
        n->Add<Swarm>()->contacts = &contacts;
        nodes.push_back(n->GetTransform());
        float a = turn(rng);
        velocity.push_back(glm::vec2(std::cos(a), std::sin(a)) * 2.0f);
    }
    auto move = [&] {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            glm::vec3 p = nodes[i]->GetPosition();
            glm::vec2 q = glm::vec2(p) + velocity[i] * float(DT);
            if (q.x < 0 || q.x > side) velocity[i].x = -velocity[i].x;
            if (q.y < 0 || q.y > side) velocity[i].y = -velocity[i].y;
            nodes[i]->SetPosition({q, 0});
        }
    };
    engine.Step(DT);
    contacts = 0;  // the first step's overlaps are not a frame's contacts
    for (auto _ : state) {
        move();
        engine.Step(DT);
    }
    engine::Log::SetConsole(true);
    if (contacts == 0) {
        std::fprintf(stderr, "no trigger contacts among %d colliders\n", count);
        std::exit(1);
    }
    state.counters["contacts_per_frame"] = double(contacts) / double(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(CrowdFrame, ours, 500)->Name("scene_frame_500_vs_50_walkers/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdFrame, peer, 50)->Name("scene_frame_500_vs_50_walkers/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TriggerContacts, ours, 2000)
    ->Name("trigger_contacts_2000_vs_200/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TriggerContacts, peer, 200)->Name("trigger_contacts_2000_vs_200/peer")->Unit(benchmark::kMicrosecond);

HEARTH_BENCH_MAIN()
