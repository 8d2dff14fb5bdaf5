#pragma once
// A full-screen dimming image with a rectangular hole: the tutorial highlight. The hole is held
// as (centre x, centre y, width, height) in canvas units, the centre measured from the screen's
// centre, and shown through four float properties of the image's own copy of the hollow
// material: "_centerX", "_centerY" (the centre as shares of the screen from the left and the
// bottom) and "_sizeX", "_sizeY" (half width and half height as shares of the screen).
//
// The material is "Shaders/MaskHollow.mat" loaded through the asset manager; when the game ships
// none, a built-in one on the built-in "UI/MaskHollow" shader is used and that is logged once.
// Play closes the hole in from the whole screen onto the stored rectangle, linearly, in
// ANIM_TIME seconds of scaled time; the component runs per frame only while it animates.
//
// Ownership: a component of its node; owns its material copy. Main thread only.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth::engine {
class Image;
class Material;
class Transform;
}  // namespace hearth::engine

namespace hearth {

class UIHollowMask : public engine::Component {
public:
    static constexpr float ANIM_TIME = 0.15f;  // seconds
    static constexpr const char* MATERIAL_PATH = "Shaders/MaskHollow.mat";

    // Stores the hole (canvas units; x, y from the screen's centre) and shows it at once. A
    // pivot of 1 measures y from the top edge, -1 from the bottom edge, 0 from the centre.
    void Set(float x, float y, float w, float h, float pivot);
    // The hole over `target`'s rect: its centre taken into the local space of the mask's parent,
    // its size the rect's size. Logged and ignored for a target without a UI rect.
    void Set(engine::Transform* target, float pivot);
    // Closes in from the whole screen onto the stored hole over ANIM_TIME; nothing (and
    // disabled) when the stored hole has no width or no height.
    void Play();

    // The image's material copy (null before the mask started or without an image).
    const std::shared_ptr<engine::Material>& GetMaterial() const { return mMaterial; }
    glm::vec4 GetHole() const { return mRect; }

    void OnStart() override { Start(); }
    void OnUpdate() override;

private:
    void Start();
    void Show(glm::vec4 hole);

    bool mIsStart = false;
    engine::WeakRef<engine::Image> mImage;
    std::shared_ptr<engine::Material> mMaterial;
    glm::vec2 mSceneSize{0.0f};
    glm::vec4 mRect{0.0f};
    float mTime = 0;
    glm::vec4 mSpeed{0.0f};
};

}  // namespace hearth
