#pragma once
// Position, rotation and scale of a scene node relative to its parent node. Owned by its node
// (one per node, made with it). Hierarchy calls forward to the node, which owns the children.
// Units: world units for positions (UI: canvas pixels), degrees for Euler angles.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>

#include "engine/Object.h"
#include "engine/SceneRevision.h"

namespace hearth::engine {

class Node;

class Transform : public Object {
public:
    explicit Transform(Node* node);
    ~Transform() override = default;

    Node* GetNode() const { return mNode; }

    virtual glm::vec3 GetLocalPosition() const { return mLocalPosition; }
    virtual void SetLocalPosition(const glm::vec3& position) {
        if (position != mLocalPosition) SceneRevision::Bump();
        mLocalPosition = position;
    }
    glm::quat GetLocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(const glm::quat& rotation) {
        if (rotation != mLocalRotation) SceneRevision::Bump();
        mLocalRotation = rotation;
    }
    glm::vec3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 GetLocalScale() const { return mLocalScale; }
    void SetLocalScale(const glm::vec3& scale) {
        if (scale != mLocalScale) SceneRevision::Bump();
        mLocalScale = scale;
    }

    glm::mat4 GetLocalMatrix() const;
    glm::mat4 GetWorldMatrix() const;
    glm::vec3 GetPosition() const;             // world position
    void SetPosition(const glm::vec3& world);  // keeps it under the same parent
    glm::vec3 GetLossyScale() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

    // Hierarchy, through the node.
    Transform* GetParent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t GetChildCount() const;
    Transform* GetChild(std::size_t index) const;
    Transform* Find(std::string_view path) const;

protected:
    Node* mNode;
    glm::vec3 mLocalPosition{0.0f};
    glm::quat mLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 mLocalScale{1.0f};
};

}  // namespace hearth::engine
