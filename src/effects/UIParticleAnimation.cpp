#include "effects/UIParticleAnimation.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace hearth {

void UIParticleAnimation::Collect() {
    std::vector<engine::ParticleSystem*> found;
    GetNode()->GetAllInChildren(found, true);
    mPars.assign(found.begin(), found.end());
    if (found.empty() && !mCollected)
        engine::Log::Warn("UIParticleAnimation on " + GetNode()->GetName() +
                          ": no ParticleSystem on the node or its children; only its timer runs");
    mCollected = true;
}

std::vector<engine::ParticleSystem*> UIParticleAnimation::Systems() const {
    std::vector<engine::ParticleSystem*> out;
    for (const auto& ref : mPars)
        if (auto* p = ref.Get()) out.push_back(p);
    return out;
}

void UIParticleAnimation::OnStart() { Collect(); }

void UIParticleAnimation::SetScale(float scale) {
    if (!mCollected && GetNode()) Collect();
    if (scale == mScale) return;
    for (engine::ParticleSystem* p : Systems()) {
        engine::Transform* t = p->GetTransform();
        t->SetLocalScale(t->GetLocalScale() * scale);
    }
    mScale = scale;
}

void UIParticleAnimation::Play() {
    if (GetNode()) GetNode()->SetActive(true);
}

void UIParticleAnimation::OnUpdate() {
    if (isLoop) {
        SetEnabled(false);  // plays on, never completes
        return;
    }
    mDeltaTime += static_cast<float>(engine::Time::DeltaTime());
    if (mDeltaTime < duration) return;
    engine::Node* node = GetNode();
    node->SetActive(false);
    if (onComplete) {
        auto callback = onComplete;  // the callback may replace itself
        callback(node);
    }
}

}  // namespace hearth
