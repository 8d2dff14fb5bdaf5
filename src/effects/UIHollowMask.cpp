#include "effects/UIHollowMask.h"

#include "app/AppFacade.h"
#include "app/ScreenSizeSource.h"
#include "app/Util.h"
#include "assets/AssetManager.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/UIRect.h"

namespace hearth {

namespace {

constexpr const char* BUILTIN_SHADER = "UI/MaskHollow";

// The game's hollow material, or the built-in one when it ships none: logged once per asset
// manager (a restarted game tells again).
std::shared_ptr<engine::Material> LoadHollowMaterial() {
    std::shared_ptr<engine::Material> loaded;
    engine::InstanceId manager = 0;
    if (auto* assets = AppFacade::Instance().GetManager<AssetManager>()) {
        manager = assets->GetInstanceID();
        loaded = assets->LoadMaterial(UIHollowMask::MATERIAL_PATH);
    }
    if (loaded) return loaded;
    static engine::InstanceId loggedFor = -1;
    if (loggedFor != manager) {
        loggedFor = manager;
        Util::LogWarning(std::string("UIHollowMask: no material ") + UIHollowMask::MATERIAL_PATH +
                         " in the game; using the built-in hollow material");
    }
    auto builtin = std::make_shared<engine::Material>(BUILTIN_SHADER);
    builtin->SetName("MaskHollow");
    return builtin;
}

// The usable screen as the UI layers measured it; without them, the root canvas's rect.
glm::vec2 SceneSize(const engine::Node* node) {
    auto* source = dynamic_cast<ScreenSizeSource*>(AppFacade::Instance().GetManagerByName("LayerManager"));
    if (source && source->ScreenSize().x > 0 && source->ScreenSize().y > 0) return source->ScreenSize();
    if (engine::Canvas* canvas = engine::Canvas::Of(node))
        if (engine::Canvas* root = canvas->GetRootCanvas())
            if (engine::UIRect* rect = root->GetNode()->GetRect()) return rect->GetRect().Size();
    return glm::vec2(0.0f);
}

}  // namespace

void UIHollowMask::Start() {
    if (mIsStart) return;
    mIsStart = true;
    mImage = GetNode()->Get<engine::Image>();
    mSceneSize = SceneSize(GetNode());
    if (!mImage) {
        Util::LogError("UIHollowMask on " + GetNode()->GetName() + ": no Image to draw the mask with");
    } else {
        mMaterial = std::make_shared<engine::Material>(*LoadHollowMaterial());
        mImage->SetMaterial(mMaterial);
    }
    if (mSceneSize.x <= 0 || mSceneSize.y <= 0)
        Util::LogError("UIHollowMask on " + GetNode()->GetName() + ": the screen size is unknown (no UI layers)");
    SetEnabled(false);  // no per-frame work until Play
}

void UIHollowMask::Show(glm::vec4 hole) {
    if (!mMaterial || mSceneSize.x <= 0 || mSceneSize.y <= 0) return;
    const float w = mSceneSize.x, h = mSceneSize.y;
    mMaterial->SetFloat("_centerX", (w * 0.5f + hole.x) / w);
    mMaterial->SetFloat("_centerY", (h * 0.5f + hole.y) / h);
    mMaterial->SetFloat("_sizeX", hole.z * 0.5f / w);
    mMaterial->SetFloat("_sizeY", hole.w * 0.5f / h);
}

void UIHollowMask::Set(float x, float y, float w, float h, float pivot) {
    Start();
    if (pivot != 0) y = mSceneSize.y * pivot * 0.5f + y;
    mRect = {x, y, w, h};
    Show(mRect);
}

void UIHollowMask::Set(engine::Transform* target, float pivot) {
    auto* rect = dynamic_cast<engine::UIRect*>(target);
    if (!rect) {
        Util::LogError("UIHollowMask.Set on " + GetNode()->GetName() + ": the target has no UI rect");
        return;
    }
    // The rect's centre (its pivot point when the pivot is centred), in the mask parent's space.
    const engine::Rect r = rect->GetRect();
    glm::vec3 world = rect->TransformPoint(glm::vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f));
    glm::vec3 local = world;
    if (engine::Node* parent = GetNode()->GetParent()) local = parent->GetTransform()->InverseTransformPoint(world);
    Set(local.x, local.y, r.width, r.height, pivot);
}

void UIHollowMask::Play() {
    Start();
    if (mRect.z == 0 || mRect.w == 0) {
        SetEnabled(false);
        return;
    }
    const float w = mSceneSize.x, h = mSceneSize.y;
    Show({0, 0, w, h});
    mSpeed = {mRect.x / ANIM_TIME, mRect.y / ANIM_TIME, (w - mRect.z) / ANIM_TIME, (h - mRect.w) / ANIM_TIME};
    mTime = 0;
    SetEnabled(true);
}

void UIHollowMask::OnUpdate() {
    mTime += static_cast<float>(engine::Time::DeltaTime());
    if (mTime >= ANIM_TIME) {
        mTime = ANIM_TIME;
        SetEnabled(false);
        Show(mRect);  // the stored hole exactly, without the rates' rounding
        return;
    }
    const float t = mTime;
    Show({mSpeed.x * t, mSpeed.y * t, mSceneSize.x - t * mSpeed.z, mSceneSize.y - t * mSpeed.w});
}

}  // namespace hearth
