#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace hearth::engine {
namespace {

constexpr float PI = 3.14159265358979f;
// Slack for times summed from frame steps (ten steps of 0.1 s end a 1 s run).
constexpr double TIME_SLACK = 1e-9;
// Runs that one frame may pass through; a tiny duration with a long frame stops here.
constexpr int MAX_RUNS_PER_FRAME = 1000;

std::uint32_t Mix(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    v ^= v >> 33;
    const auto s = static_cast<std::uint32_t>(v);
    return s ? s : 0x9e3779b9u;  // xorshift never leaves 0
}

}  // namespace

std::shared_ptr<Texture> ParticleSystem::DefaultTexture() {
    static std::shared_ptr<Texture> dot = [] {
        constexpr int N = 32;
        auto t = Texture::Create(N, N);
        t->SetName("ParticleDot");
        std::vector<Color32> pixels(static_cast<std::size_t>(N) * N);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const float dx = (x + 0.5f) / N * 2 - 1, dy = (y + 0.5f) / N * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Opaque in the inner half, fading to nothing at the rim.
                const float a = std::clamp((1.0f - d) * 2.0f, 0.0f, 1.0f);
                pixels[static_cast<std::size_t>(y) * N + x] = {255, 255, 255,
                                                               static_cast<std::uint8_t>(std::lround(a * 255))};
            }
        t->SetPixels32(pixels);
        t->Apply();
        return t;
    }();
    return dot;
}

float ParticleSystem::Random01() {
    if (!mSeeded) {
        mSeeded = true;
        mRandom = Mix(randomSeed ? randomSeed : static_cast<std::uint64_t>(GetInstanceID()));
    }
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    return static_cast<float>(mRandom >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Play() {
    if (mEmitting) return;
    mEmitting = true;
    mTime = 0;
    mEmitCarry = 0;
    mSeeded = false;  // seeded at the first draw, so fields set before the first frame count
}

void ParticleSystem::Stop(bool clear) {
    mEmitting = false;
    if (clear) mParticles.clear();
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    Birth birth = BirthFrame();
    for (int i = 0; i < count && static_cast<int>(mParticles.size()) < maxParticles; ++i) EmitOne(birth);
}

ParticleSystem::Birth ParticleSystem::BirthFrame() const {
    Birth b;
    if (simulationSpace == SimulationSpace::World && GetNode()) {
        const glm::mat4 m = GetTransform()->GetWorldMatrix();
        b.origin = glm::vec2(m[3]);
        b.axisX = glm::vec2(m[0]);
        b.axisY = glm::vec2(m[1]);
        b.scale = std::abs(GetTransform()->GetLossyScale().x);
    }
    return b;
}

void ParticleSystem::EmitOne(const Birth& b) {
    // Always the same number of draws per particle, so one setting never shifts the others.
    const float spread = (Random01() - 0.5f) * shapeAngle * (PI / 180.0f);
    const float radius = shapeRadius * std::sqrt(Random01());
    const float around = Random01() * 2.0f * PI;
    const float lifetime = Random(startLifetime);
    const float speed = Random(startSpeed);
    const float size = Random(startSize);
    if (!(lifetime > 0.0f)) return;  // a particle that never lives is never born
    const glm::vec2 dir{-std::sin(spread), std::cos(spread)};
    const glm::vec2 offset{radius * std::cos(around), radius * std::sin(around)};
    Particle p;
    p.position = b.origin + b.axisX * offset.x + b.axisY * offset.y;
    p.velocity = (b.axisX * dir.x + b.axisY * dir.y) * speed;
    p.lifetime = lifetime;
    p.size = size * b.scale;
    p.color = startColor;
    mParticles.push_back(p);
}

void ParticleSystem::EmitDuring(double from, double to, const Birth& birth) {
    int n = 0;
    if (rateOverTime > 0.0f) {
        mEmitCarry += static_cast<double>(rateOverTime) * (to - from);
        const double whole = std::floor(mEmitCarry + TIME_SLACK);
        mEmitCarry = std::max(0.0, mEmitCarry - whole);
        n = static_cast<int>(std::min(whole, 1e7));
    }
    for (const Burst& b : bursts)
        if (b.count > 0 && b.time >= from - TIME_SLACK && b.time < to - TIME_SLACK) n += b.count;
    for (int i = 0; i < n && static_cast<int>(mParticles.size()) < maxParticles; ++i) EmitOne(birth);
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0.0f)) return;
    // Age and move the live particles; the dead leave (the last one takes the place).
    const glm::vec2 fall = gravity * dt;
    for (std::size_t i = 0; i < mParticles.size();) {
        Particle& p = mParticles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = mParticles.back();
            mParticles.pop_back();
            continue;
        }
        p.velocity += fall;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!mEmitting) return;
    if (!(duration > 0.0f)) {  // a run of no length emits nothing
        mEmitting = loop;
        return;
    }
    const Birth birth = BirthFrame();
    double from = mTime, to = mTime + dt;
    for (int runs = 0; runs < MAX_RUNS_PER_FRAME; ++runs) {
        if (to < duration - TIME_SLACK) {
            EmitDuring(from, to, birth);
            mTime = to;
            return;
        }
        EmitDuring(from, duration, birth);
        if (!loop) {
            mTime = duration;
            mEmitting = false;
            return;
        }
        from = 0;
        to = std::max(0.0, to - duration);
    }
    mTime = 0;
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.color * (colorOverLifetimeStart + (colorOverLifetimeEnd - colorOverLifetimeStart) * t);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * (sizeOverLifetime.min + (sizeOverLifetime.max - sizeOverLifetime.min) * t);
}

void ParticleSystem::OnEnable() {
    if (!playOnAwake) return;
    mEmitting = false;
    Play();
}

void ParticleSystem::OnDisable() { Stop(true); }

void ParticleSystem::OnUpdate() { Simulate(static_cast<float>(Time::DeltaTime())); }

}  // namespace hearth::engine
