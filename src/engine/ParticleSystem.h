#pragma once
// A particle effect on its node: particles are born at the node (within shapeRadius of it), leave
// in a direction within shapeAngle degrees of the node's up axis (+y) at startSpeed, fall by
// gravity, change colour and size over their lifetime and die when their lifetime is over.
//
// Time: one run lasts `duration` seconds of scaled frame time; emission (rateOverTime particles
// a second, plus each burst in the frame whose time span [previous, now) holds its time) happens
// only inside a run. A looping run starts over at its end (bursts fire again); otherwise emission
// stops and the particles alive finish their lives. Every frame (OnUpdate, the scaled frame
// time) moves the live particles first, removes those whose age reached their lifetime, then
// emits the new ones at age 0: a burst shows in the frame that fires it, and a particle of
// lifetime L shows until the frame in which its age reaches L. At most maxParticles live at
// once; births beyond that are dropped.
//
// Space: Local keeps particles in the node's own space (they move, turn and scale with the node
// afterwards); World places them in world space at birth (the node's scale then scales their
// start size and speed, and moving the node leaves them behind). Gravity is in the same space,
// units per second².
//
// Random values (ranges given as min and max) come from a generator seeded at every Play from
// randomSeed (0: from the component's instance id), so a run is repeatable.
//
// Drawing (Renderer.h): one quad per particle, a square of its size centred on it, tinted by its
// colour, from `texture` (null: a built-in soft round dot), through `material` when one is set
// (its shader and blend: an additive material makes glows). Under a canvas the quads draw in the
// UI in hierarchy order, in canvas units; elsewhere they draw through the main camera like
// sprites (sortingOrder, then depth), in world units.
//
// Activation: with playOnAwake a system plays from the start each time it becomes active and
// enabled; deactivating it stops it and clears its particles. Ownership: owned by its node; the
// texture is shared. Main thread only.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "engine/Component.h"

namespace hearth::engine {

class Material;
class Texture;

class ParticleSystem : public Component {
public:
    enum class SimulationSpace { Local, World };
    // A random value between min and max (equal: a constant).
    struct Range {
        float min = 0, max = 0;
    };
    struct Burst {
        float time = 0;  // seconds into the run
        int count = 0;   // particles
    };
    struct Particle {
        glm::vec2 position{0.0f};  // simulation space
        glm::vec2 velocity{0.0f};  // units per second
        float age = 0;             // seconds
        float lifetime = 1;        // seconds, > 0
        float size = 1;            // start size, units
        glm::vec4 color{1.0f};     // start colour
    };

    // Template fields. Seconds, units (of the simulation space) and colours r, g, b, a in 0..1.
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    Range startLifetime{5, 5};
    Range startSpeed{5, 5};
    Range startSize{1, 1};
    glm::vec4 startColor{1.0f};
    glm::vec2 gravity{0.0f};
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    float rateOverTime = 10;  // particles a second
    std::vector<Burst> bursts;
    float shapeRadius = 0;                   // births spread over a disc of this radius
    float shapeAngle = 360;                  // degrees of spread around +y (360: every direction)
    glm::vec4 colorOverLifetimeStart{1.0f};  // multiplies startColor at birth, blending to End at death
    glm::vec4 colorOverLifetimeEnd{1.0f};
    Range sizeOverLifetime{1, 1};  // multiplies startSize: min at birth, max at death
    int sortingOrder = 0;          // drawing outside a canvas
    std::uint32_t randomSeed = 0;

    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    void SetTexture(std::shared_ptr<Texture> texture) { mTexture = std::move(texture); }
    const std::shared_ptr<Material>& GetMaterial() const { return mMaterial; }
    void SetMaterial(std::shared_ptr<Material> material) { mMaterial = std::move(material); }

    // Starts a run from time 0 (new random sequence) unless one is under way; live particles stay.
    void Play();
    // Stops emitting; the live particles finish their lives (or vanish at once when `clear`).
    void Stop(bool clear = false);
    void Clear() { mParticles.clear(); }
    // Emits `count` particles now (inside or outside a run), as a burst would.
    void Emit(int count);
    // Advances the system by `dt` seconds as a frame would.
    void Simulate(float dt);

    // A run is under way or particles of it are still alive.
    bool IsPlaying() const { return mEmitting || !mParticles.empty(); }
    bool IsEmitting() const { return mEmitting; }
    int GetParticleCount() const { return static_cast<int>(mParticles.size()); }
    float GetTime() const { return static_cast<float>(mTime); }  // seconds into the current run
    const std::vector<Particle>& GetParticles() const { return mParticles; }
    // A particle's colour and size now (start values through the over-lifetime blends).
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // The dot drawn when no texture is set: 32 × 32 white, alpha falling off towards the rim.
    static std::shared_ptr<Texture> DefaultTexture();

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    // Where births land: the simulation space's origin and axes at the node (identity in local
    // space), and the scale applied to start sizes.
    struct Birth {
        glm::vec2 origin{0.0f};
        glm::vec2 axisX{1.0f, 0.0f};
        glm::vec2 axisY{0.0f, 1.0f};
        float scale = 1;
    };
    float Random01();
    float Random(const Range& r) { return r.min + (r.max - r.min) * Random01(); }
    Birth BirthFrame() const;
    void EmitOne(const Birth& birth);
    // The births of the run's span [from, to): the rate's share and the bursts inside it.
    void EmitDuring(double from, double to, const Birth& birth);

    std::shared_ptr<Texture> mTexture;
    std::shared_ptr<Material> mMaterial;
    std::vector<Particle> mParticles;
    double mTime = 0;       // seconds into the run
    double mEmitCarry = 0;  // particles owed by the rate, below one
    bool mEmitting = false;
    bool mSeeded = false;
    std::uint32_t mRandom = 1;
};

}  // namespace hearth::engine

namespace hearth::engine {
// Registers ParticleSystem with its template fields (RegisterEngineComponents calls it).
void RegisterParticleComponents();
}  // namespace hearth::engine
