// Registers the engine's own component types with their template fields.
#include "engine/Animation.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/ComponentFields.h"
#include "engine/ParticleSystem.h"
#include "engine/SkeletonAnimation.h"
#include "engine/UIComponents.h"
#include "engine/WorldComponents.h"

namespace hearth::engine {

void RegisterEngineComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<Camera>("Camera", {
                                                      fields::Member("orthographicSize", &Camera::orthographicSize),
                                                      fields::Member("backgroundColor", &Camera::backgroundColor),
                                                      fields::Member("depth", &Camera::depth),
                                                  });
    RegisterUIComponents();     // canvases, groups, graphics
    RegisterWorldComponents();  // tile maps, colliders, bodies, follow camera
    RegisterAudioComponents();
    RegisterParticleComponents();
    RegisterAnimationComponents();
    ComponentRegistry::Register<SkeletonAnimation>(
        "SkeletonAnimation", {
                                 fields::Member("skeletonDataName", &SkeletonAnimation::skeletonDataName),
                                 fields::Member("animationName", &SkeletonAnimation::animationName),
                                 fields::Member("loop", &SkeletonAnimation::loop),
                                 fields::Member("timeScale", &SkeletonAnimation::timeScale),
                             });
}

}  // namespace hearth::engine
