#pragma once
// A particle effect that switches its node off after `duration` seconds of scaled frame time and
// then calls onComplete with the node; Play switches the node on again, which starts the count
// from 0 (and replays the node's particle systems that play when activated). A looping effect
// (`isLoop`) never ends: the component disables itself at its first update and the particles
// play on.
//
// The particle systems are those of the node and all its children, inactive ones included,
// gathered when the component first runs (or at the first SetScale before that). SetScale(s)
// multiplies every system's local scale by s when s differs from the last scale given, so
// SetScale(2) twice scales once and SetScale(2) then SetScale(3) leaves them 6 times their
// first size. A node without particle systems is logged once and still times out.
// Ownership: a component of its node; it refers to the systems by id. Main thread only.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ParticleSystem.h"

namespace hearth {

class UIParticleAnimation : public engine::Component {
public:
    float duration = 1;
    bool isLoop = false;
    std::function<void(engine::Node*)> onComplete;

    void SetScale(float scale);
    void Play();

    // The systems gathered (empty before the component first runs).
    std::vector<engine::ParticleSystem*> Systems() const;
    float Elapsed() const { return mDeltaTime; }

    void OnEnable() override { mDeltaTime = 0; }
    void OnStart() override;
    void OnUpdate() override;

private:
    void Collect();

    std::vector<engine::WeakRef<engine::ParticleSystem>> mPars;
    bool mCollected = false;
    float mDeltaTime = 0;
    float mScale = 1;
};

}  // namespace hearth
