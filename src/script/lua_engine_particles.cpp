// The particle system as Lua sees it, under `Engine`: its settings in template order (ranges as
// Vector2 (min, max), colours as Color, the space as "Local" or "World"), its state, then its
// operations.
#include <glm/vec2.hpp>
#include <string>

#include "engine/Material.h"
#include "engine/ParticleSystem.h"
#include "engine/Texture.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

using PS = ParticleSystem;

template <PS::Range PS::*member>
glm::vec2 GetRange(PS* p) {
    return {(p->*member).min, (p->*member).max};
}
template <PS::Range PS::*member>
void SetRange(PS* p, glm::vec2 v) {
    p->*member = {v.x, v.y};
}
template <glm::vec4 PS::*member>
Color GetColor(PS* p) {
    return Color{p->*member};
}
template <glm::vec4 PS::*member>
void SetColor(PS* p, Color c) {
    p->*member = c.rgba;
}

std::string SpaceOf(PS* p) { return p->simulationSpace == PS::SimulationSpace::World ? "World" : "Local"; }
void SetSpaceOf(PS* p, const std::string& space) {
    if (space == "Local")
        p->simulationSpace = PS::SimulationSpace::Local;
    else if (space == "World")
        p->simulationSpace = PS::SimulationSpace::World;
    else
        throw BindError("ParticleSystem.simulationSpace: \"Local\" or \"World\", got \"" + space + "\"");
}

}  // namespace

void RegisterEngineParticleBindings(Registry& r) {
    r.Class<PS, Component>("Engine", "ParticleSystem", ClassKind::Object,
                           "Particles born at the node; seconds, node units, colours 0..1, ranges (min, max).")
        .Field<&PS::duration>("duration")
        .Field<&PS::loop>("loop")
        .Field<&PS::playOnAwake>("playOnAwake")
        .Variable<&GetRange<&PS::startLifetime>, &SetRange<&PS::startLifetime>>("startLifetime")
        .Variable<&GetRange<&PS::startSpeed>, &SetRange<&PS::startSpeed>>("startSpeed")
        .Variable<&GetRange<&PS::startSize>, &SetRange<&PS::startSize>>("startSize")
        .Variable<&GetColor<&PS::startColor>, &SetColor<&PS::startColor>>("startColor")
        .Field<&PS::gravity>("gravity")
        .Variable<&SpaceOf, &SetSpaceOf>("simulationSpace")
        .Field<&PS::maxParticles>("maxParticles")
        .Field<&PS::rateOverTime>("rateOverTime")
        .Field<&PS::shapeRadius>("shapeRadius")
        .Field<&PS::shapeAngle>("shapeAngle")
        .Variable<&GetColor<&PS::colorOverLifetimeStart>, &SetColor<&PS::colorOverLifetimeStart>>(
            "colorOverLifetimeStart")
        .Variable<&GetColor<&PS::colorOverLifetimeEnd>, &SetColor<&PS::colorOverLifetimeEnd>>("colorOverLifetimeEnd")
        .Variable<&GetRange<&PS::sizeOverLifetime>, &SetRange<&PS::sizeOverLifetime>>("sizeOverLifetime")
        .Field<&PS::sortingOrder>("sortingOrder")
        .Field<&PS::randomSeed>("randomSeed")
        .Variable<&PS::GetTexture, [](PS* p, std::shared_ptr<Texture> t) { p->SetTexture(std::move(t)); }>("texture")
        .Variable<&PS::GetMaterial, [](PS* p, std::shared_ptr<Material> m) { p->SetMaterial(std::move(m)); }>(
            "material")
        .ReadOnly<&PS::IsPlaying>("isPlaying")
        .ReadOnly<&PS::IsEmitting>("isEmitting")
        .ReadOnly<&PS::GetParticleCount>("particleCount")
        .ReadOnly<&PS::GetTime>("time")
        .Method<&PS::Play>("Play")
        .Method<[](PS* p) { p->Stop(); }>("Stop")
        .Method<&PS::Clear>("Clear")
        .Method<&PS::Emit>("Emit")
        .Method<&PS::Simulate>("Simulate")
        .Method<[](PS* p, float time, int count) {
            p->bursts.push_back({time, count});
        }>("AddBurst")
        .Method<[](PS* p) { p->bursts.clear(); }>("ClearBursts");
}

}  // namespace hearth::lua
