#pragma once
// A follow camera: a virtual camera that drives the main camera. Every late update it moves the
// main camera towards its follow target (x and y; the camera keeps its z), eased with a damping
// time, and gives it the lens's orthographic size. With a CameraConfiner on the same node, the
// view stays inside the bounding shape's world box: the size shrinks until the view fits, and the
// centre is held so that no edge of the view leaves the box.
//
// Units: world units; damping in seconds (0 snaps). The first update after a target is set
// snaps. Ownership: components of their node; the follow target and shape are weak references.
// Main thread only.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Rect.h"

namespace hearth::engine {

class Camera;
class Collider2D;
class Transform;

class CameraConfiner : public Component {
public:
    Collider2D* GetBoundingShape() const { return mShape.Get(); }
    void SetBoundingShape(Collider2D* shape) { mShape = shape; }

private:
    WeakRef<Collider2D> mShape;
};

class VirtualCamera : public Component {
public:
    float orthographicSize = 5.0f;  // the lens
    float damping = 0.25f;

    Transform* GetFollow() const { return mFollow.Get(); }
    void SetFollow(Transform* target);

    // Where the camera goes for a target point and a lens size, inside the confiner's box.
    static glm::vec2 Confine(glm::vec2 center, float& size, float aspect, const Rect& box);

    void OnLateUpdate() override;

private:
    WeakRef<Transform> mFollow;
    bool mSnap = true;
};

}  // namespace hearth::engine
