// The particle system on a real engine stepped with a fixed dt: births by rate and by burst, the
// end of a run, lifetimes, the over-lifetime blends, motion, the two simulation spaces,
// repeatable randomness, activation, and authoring in templates and clones.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/NodeClone.h"
#include "engine/NodeTemplate.h"
#include "engine/ParticleSystem.h"
#include "engine/Transform.h"

using namespace hearth::engine;

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngineComponents(); }

    // A system that only emits by rate: particles live long, stand still and never run out.
    ParticleSystem* System(float rate = 0, float duration = 1, bool loop = true) {
        Node* node = Node::Create("Sparks");
        auto* p = node->Add<ParticleSystem>();
        p->rateOverTime = rate;
        p->duration = duration;
        p->loop = loop;
        p->startLifetime = {100, 100};
        p->startSpeed = {0, 0};
        p->maxParticles = 100000;
        return p;
    }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }

    hearth::test::LogCapture log;
    Engine engine;
};

TEST_F(ParticleSystemTest, RateEmitsWholeParticlesAndCarriesTheRest) {
    struct Case {
        const char* name;
        float rate;
        double dt;
        int steps;
        std::vector<int> counts;  // after each step
    };
    const Case cases[] = {
        {"ten a second at 0.1 s", 10, 0.1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"seven a second at 0.25 s", 7, 0.25, 4, {1, 3, 5, 7}},
        {"thirty a second at 60 fps", 30, 1.0 / 60, 6, {0, 1, 1, 2, 2, 3}},
        {"none", 0, 0.1, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* p = System(c.rate, 10);
        for (int i = 0; i < c.steps; ++i) {
            engine.Step(c.dt);
            EXPECT_EQ(p->GetParticleCount(), c.counts[i]) << "step " << i + 1;
        }
        p->GetNode()->Destroy();
        engine.Step(0);
    }
}

TEST_F(ParticleSystemTest, RunEndsAtItsDurationOrStartsOver) {
    ParticleSystem* once = System(10, 1, false);
    ParticleSystem* looping = System(10, 1, true);
    Steps(10, 0.1);
    EXPECT_EQ(once->GetParticleCount(), 10);
    EXPECT_FALSE(once->IsEmitting()) << "ten steps of 0.1 s end a 1 s run";
    EXPECT_TRUE(once->IsPlaying()) << "its particles are still alive";
    Steps(10, 0.1);
    EXPECT_EQ(once->GetParticleCount(), 10);
    EXPECT_EQ(looping->GetParticleCount(), 20);
    EXPECT_NEAR(looping->GetTime(), 0.0f, 1e-4f);
    // Play again: a new run from 0; what is alive stays.
    once->Play();
    Steps(5, 0.1);
    EXPECT_EQ(once->GetParticleCount(), 15);
    once->Stop();
    Steps(5, 0.1);
    EXPECT_EQ(once->GetParticleCount(), 15);
    once->Stop(true);
    EXPECT_EQ(once->GetParticleCount(), 0);
    EXPECT_FALSE(once->IsPlaying());
}

TEST_F(ParticleSystemTest, BurstsFireInTheStepThatReachesThemEachRun) {
    ParticleSystem* p = System(0, 1, true);
    p->bursts = {{0, 5}, {0.5f, 3}};
    const int expected[] = {5, 5, 8, 8, 13, 13, 16, 16};
    for (int i = 0; i < 8; ++i) {
        engine.Step(0.25);
        EXPECT_EQ(p->GetParticleCount(), expected[i]) << "step " << i + 1;
    }
    // One long frame over several runs fires each run's bursts.
    engine.Step(2.0);
    EXPECT_EQ(p->GetParticleCount(), 16 + 16);
    // A run that does not loop fires its bursts once.
    ParticleSystem* once = System(0, 1, false);
    once->bursts = {{0, 4}};
    Steps(8, 0.25);
    EXPECT_EQ(once->GetParticleCount(), 4);
    // maxParticles caps births; Emit bursts by hand within the cap.
    once->maxParticles = 6;
    once->Emit(10);
    EXPECT_EQ(once->GetParticleCount(), 6);
}

TEST_F(ParticleSystemTest, ParticlesDieWhenTheirLifetimeIsOver) {
    ParticleSystem* p = System(0, 10, false);
    p->startLifetime = {1, 1};
    p->bursts = {{0, 3}};
    const int alive[] = {3, 3, 3, 3, 0};  // ages 0, 0.25, 0.5, 0.75, then 1: gone
    for (int i = 0; i < 5; ++i) {
        engine.Step(0.25);
        EXPECT_EQ(p->GetParticleCount(), alive[i]) << "step " << i + 1;
    }
    Steps(40, 0.25);  // the run ends; with nothing alive the system stops playing
    EXPECT_FALSE(p->IsPlaying());
    // A lifetime range: each particle draws its own, within the range.
    p->startLifetime = {0.5f, 2.0f};
    p->Emit(200);
    float lo = 10, hi = 0;
    for (const auto& q : p->GetParticles()) lo = std::min(lo, q.lifetime), hi = std::max(hi, q.lifetime);
    EXPECT_GE(lo, 0.5f);
    EXPECT_LE(hi, 2.0f);
    EXPECT_LT(lo, 0.7f);
    EXPECT_GT(hi, 1.8f);
}

TEST_F(ParticleSystemTest, ColourAndSizeBlendOverTheLifetime) {
    ParticleSystem* p = System(0, 10, false);
    p->startLifetime = {1, 1};
    p->startSize = {2, 2};
    p->startColor = {1.0f, 0.5f, 1.0f, 1.0f};
    p->colorOverLifetimeStart = {1, 1, 1, 1};
    p->colorOverLifetimeEnd = {0, 1, 1, 0};
    p->sizeOverLifetime = {1, 3};
    p->bursts = {{0, 1}};
    engine.Step(0.25);  // born, age 0
    ASSERT_EQ(p->GetParticleCount(), 1);
    const auto& q = p->GetParticles()[0];
    EXPECT_EQ(p->ColorOf(q), glm::vec4(1.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p->SizeOf(q), 2.0f);
    Steps(2, 0.25);  // age 0.5
    const auto& half = p->GetParticles()[0];
    const glm::vec4 c = p->ColorOf(half);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(p->SizeOf(half), 4.0f);
}

TEST_F(ParticleSystemTest, SpeedDirectionAndGravityMoveParticles) {
    ParticleSystem* p = System(0, 10, false);
    p->startSpeed = {2, 2};
    p->shapeAngle = 0;  // straight up the node's y axis
    p->gravity = {0, -10};
    p->bursts = {{0, 1}};
    engine.Step(0.1);  // born at the origin
    EXPECT_EQ(p->GetParticles()[0].position, glm::vec2(0, 0));
    engine.Step(0.1);  // velocity 2 - 1 = 1, then moves 0.1
    EXPECT_NEAR(p->GetParticles()[0].position.y, 0.1f, 1e-6f);
    EXPECT_NEAR(p->GetParticles()[0].velocity.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p->GetParticles()[0].position.x, 0.0f, 1e-6f);
    // A spread of 90 degrees and a disc of radius 3: every birth within both.
    p->shapeAngle = 90;
    p->shapeRadius = 3;
    p->gravity = {0, 0};
    p->Clear();
    p->Emit(300);
    for (const auto& q : p->GetParticles()) {
        EXPECT_LE(glm::length(q.position), 3.0f + 1e-4f);
        EXPECT_GE(q.velocity.y, std::abs(q.velocity.x) - 1e-4f) << "within 45 degrees of up";
    }
}

TEST_F(ParticleSystemTest, LocalParticlesFollowTheNodeWorldOnesStayBehind) {
    ParticleSystem* local = System(0, 10, false);
    ParticleSystem* world = System(0, 10, false);
    world->simulationSpace = ParticleSystem::SimulationSpace::World;
    for (ParticleSystem* p : {local, world}) {
        p->bursts = {{0, 1}};
        p->GetTransform()->SetLocalPosition({5, 7, 0});
        p->GetTransform()->SetLocalScale({2, 2, 2});
    }
    engine.Step(0.1);
    EXPECT_EQ(local->GetParticles()[0].position, glm::vec2(0, 0));
    EXPECT_FLOAT_EQ(local->SizeOf(local->GetParticles()[0]), 1.0f) << "the node's scale shows it";
    EXPECT_EQ(world->GetParticles()[0].position, glm::vec2(5, 7));
    EXPECT_FLOAT_EQ(world->SizeOf(world->GetParticles()[0]), 2.0f) << "born at the node's scale";
    for (ParticleSystem* p : {local, world}) p->GetTransform()->SetLocalPosition({-3, 0, 0});
    engine.Step(0.1);
    EXPECT_EQ(local->GetParticles()[0].position, glm::vec2(0, 0));
    EXPECT_EQ(world->GetParticles()[0].position, glm::vec2(5, 7));
}

TEST_F(ParticleSystemTest, RandomnessRepeatsForTheSameSeed) {
    auto births = [&](std::uint32_t seed) {
        ParticleSystem* p = System(0, 10, false);
        p->randomSeed = seed;
        p->startSpeed = {1, 5};
        p->startSize = {0.5f, 2};
        p->shapeRadius = 2;
        p->Emit(20);
        std::vector<float> values;
        for (const auto& q : p->GetParticles())
            values.insert(values.end(), {q.position.x, q.position.y, q.velocity.x, q.velocity.y, q.size});
        return values;
    };
    EXPECT_EQ(births(7), births(7));
    EXPECT_NE(births(7), births(8));
    // Play starts the sequence over.
    ParticleSystem* p = System(0, 10, false);
    p->randomSeed = 3;
    p->startSize = {0, 10};
    p->Emit(1);
    const float first = p->GetParticles()[0].size;
    p->Stop(true);
    p->Play();
    p->Emit(1);
    EXPECT_EQ(p->GetParticles()[0].size, first);
}

TEST_F(ParticleSystemTest, DeactivationClearsAndActivationReplays) {
    ParticleSystem* p = System(10, 1, false);
    Steps(5, 0.1);
    EXPECT_EQ(p->GetParticleCount(), 5);
    p->GetNode()->SetActive(false);
    EXPECT_EQ(p->GetParticleCount(), 0);
    EXPECT_FALSE(p->IsPlaying());
    p->GetNode()->SetActive(true);
    EXPECT_TRUE(p->IsEmitting());
    Steps(10, 0.1);
    EXPECT_EQ(p->GetParticleCount(), 10) << "a whole new run";
    // Without playOnAwake, activation leaves it stopped.
    ParticleSystem* idle = System(10, 1, false);
    idle->playOnAwake = false;
    idle->GetNode()->SetActive(false);
    idle->GetNode()->SetActive(true);
    Steps(3, 0.1);
    EXPECT_EQ(idle->GetParticleCount(), 0);
}

TEST_F(ParticleSystemTest, TemplatesAndClonesCarryEveryField) {
    std::string error;
    auto t = NodeTemplate::Parse("Burst", R"({"name": "Burst", "components": [{"type": "ParticleSystem",
        "duration": 2, "loop": false, "playOnAwake": true, "startLifetime": [0.5, 1.5], "startSpeed": 3,
        "startSize": [1, 2], "startColor": [1, 0, 0, 1], "gravity": [0, -9], "simulationSpace": "World",
        "maxParticles": 50, "rateOverTime": 0, "bursts": [{"time": 0, "count": 12}], "shapeRadius": 1,
        "shapeAngle": 45, "colorOverLifetimeStart": [1, 1, 1, 1], "colorOverLifetimeEnd": [1, 1, 1, 0],
        "sizeOverLifetime": [1, 0], "sortingOrder": 4, "randomSeed": 99}]})",
                                 &error);
    ASSERT_TRUE(t) << error;
    Node* node = t->Instantiate();
    ASSERT_NE(node, nullptr) << log.Texts().front();
    Node* copy = Instantiate(node);
    ASSERT_NE(copy, nullptr);
    for (Node* n : {node, copy}) {
        auto* p = n->Get<ParticleSystem>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->duration, 2);
        EXPECT_FALSE(p->loop);
        EXPECT_EQ(p->startLifetime.min, 0.5f);
        EXPECT_EQ(p->startLifetime.max, 1.5f);
        EXPECT_EQ(p->startSpeed.min, 3);
        EXPECT_EQ(p->startSpeed.max, 3);
        EXPECT_EQ(p->startColor, glm::vec4(1, 0, 0, 1));
        EXPECT_EQ(p->gravity, glm::vec2(0, -9));
        EXPECT_EQ(p->simulationSpace, ParticleSystem::SimulationSpace::World);
        EXPECT_EQ(p->maxParticles, 50);
        ASSERT_EQ(p->bursts.size(), 1u);
        EXPECT_EQ(p->bursts[0].count, 12);
        EXPECT_EQ(p->shapeAngle, 45);
        EXPECT_EQ(p->colorOverLifetimeEnd, glm::vec4(1, 1, 1, 0));
        EXPECT_EQ(p->sizeOverLifetime.max, 0);
        EXPECT_EQ(p->sortingOrder, 4);
        EXPECT_EQ(p->randomSeed, 99u);
    }
    engine.Step(0.1);
    EXPECT_EQ(node->Get<ParticleSystem>()->GetParticleCount(), 12);
    EXPECT_EQ(copy->Get<ParticleSystem>()->GetParticleCount(), 12);
    EXPECT_EQ(node->Get<ParticleSystem>()->GetParticles()[3].velocity,
              copy->Get<ParticleSystem>()->GetParticles()[3].velocity)
        << "the same seed";

    // Bad values name the field; nothing is built.
    struct Bad {
        const char* fields;
        const char* error;
    };
    const Bad bad[] = {
        {R"("simulationSpace": "Screen")", "simulationSpace: expected \"Local\" or \"World\""},
        {R"("bursts": [{"time": 0}])", "bursts: expected an array of {\"time\": seconds, \"count\": n}"},
        {R"("startSpeed": "fast")", "startSpeed: expected an array of 2 numbers"},
        {R"("randomSeed": -1)", "randomSeed: expected a whole number of at least 0"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.fields);
        log.Clear();
        auto badTemplate = NodeTemplate::Parse(
            "Bad", std::string(R"({"components": [{"type": "ParticleSystem", )") + b.fields + "}]}", &error);
        ASSERT_TRUE(badTemplate) << error;
        EXPECT_EQ(badTemplate->Instantiate(), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, b.error)) << (log.Texts().empty() ? "" : log.Texts().front());
    }
}

}  // namespace
