// The particle system's template fields. Ranges are a number (a constant) or [min, max];
// "simulationSpace" is "Local" or "World"; "bursts" is a list of {"time": seconds, "count": n}.
#include "engine/ComponentFields.h"
#include "engine/Material.h"
#include "engine/ParticleSystem.h"
#include "engine/Texture.h"

namespace hearth::engine {
namespace {

using Field = ComponentRegistry::Field;
using PS = ParticleSystem;

// A field read by `read` into a data member and copied to a clone as it stands.
template <class V, class Read>
Field Custom(std::string name, V PS::*member, Read read) {
    return {std::move(name),
            [member, read](Component& c, const nlohmann::json& j, TemplateContext&) {
                static_cast<PS&>(c).*member = read(j);
            },
            [member](const Component& from, Component& to, CloneContext&) {
                static_cast<PS&>(to).*member = static_cast<const PS&>(from).*member;
            }};
}

PS::Range ReadRange(const nlohmann::json& j) {
    if (j.is_number()) return {j.get<float>(), j.get<float>()};
    glm::vec2 v = fields::Read<glm::vec2>(j);
    return {v.x, v.y};
}

PS::SimulationSpace ReadSpace(const nlohmann::json& j) {
    const std::string s = fields::Read<std::string>(j);
    if (s == "Local") return PS::SimulationSpace::Local;
    if (s == "World") return PS::SimulationSpace::World;
    throw std::runtime_error("expected \"Local\" or \"World\"");
}

std::vector<PS::Burst> ReadBursts(const nlohmann::json& j) {
    if (!j.is_array()) throw std::runtime_error("expected an array of {\"time\": seconds, \"count\": n}");
    std::vector<PS::Burst> out;
    for (const auto& e : j) {
        if (!e.is_object() || !e.contains("time") || !e.contains("count"))
            throw std::runtime_error("expected an array of {\"time\": seconds, \"count\": n}");
        out.push_back({fields::Read<float>(e["time"]), fields::Read<int>(e["count"])});
    }
    return out;
}

std::uint32_t ReadSeed(const nlohmann::json& j) {
    if (!j.is_number_unsigned() && !(j.is_number_integer() && j.get<long long>() >= 0))
        throw std::runtime_error("expected a whole number of at least 0");
    return static_cast<std::uint32_t>(j.get<unsigned long long>());
}

}  // namespace

void RegisterParticleComponents() {
    ComponentRegistry::Register<PS>("ParticleSystem",
                                    {
                                        fields::Member("duration", &PS::duration),
                                        fields::Member("loop", &PS::loop),
                                        fields::Member("playOnAwake", &PS::playOnAwake),
                                        Custom("startLifetime", &PS::startLifetime, ReadRange),
                                        Custom("startSpeed", &PS::startSpeed, ReadRange),
                                        Custom("startSize", &PS::startSize, ReadRange),
                                        fields::Member("startColor", &PS::startColor),
                                        fields::Member("gravity", &PS::gravity),
                                        Custom("simulationSpace", &PS::simulationSpace, ReadSpace),
                                        fields::Member("maxParticles", &PS::maxParticles),
                                        fields::Member("rateOverTime", &PS::rateOverTime),
                                        Custom("bursts", &PS::bursts, ReadBursts),
                                        fields::Member("shapeRadius", &PS::shapeRadius),
                                        fields::Member("shapeAngle", &PS::shapeAngle),
                                        fields::Member("colorOverLifetimeStart", &PS::colorOverLifetimeStart),
                                        fields::Member("colorOverLifetimeEnd", &PS::colorOverLifetimeEnd),
                                        Custom("sizeOverLifetime", &PS::sizeOverLifetime, ReadRange),
                                        fields::Member("sortingOrder", &PS::sortingOrder),
                                        Custom("randomSeed", &PS::randomSeed, ReadSeed),
                                        fields::AssetRef("texture", &PS::SetTexture, &PS::GetTexture),
                                        fields::AssetRef("material", &PS::SetMaterial, &PS::GetMaterial),
                                    });
}

}  // namespace hearth::engine
