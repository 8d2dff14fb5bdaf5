#include "engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Node.h"

namespace hearth::engine {

Transform::Transform(Node* node) : mNode(node) { SetName(node ? node->GetName() : std::string()); }

glm::vec3 Transform::GetLocalEulerAngles() const { return glm::degrees(glm::eulerAngles(mLocalRotation)); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(glm::quat(glm::radians(degrees))); }

glm::mat4 Transform::GetLocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), GetLocalPosition());
    m *= glm::mat4_cast(mLocalRotation);
    return glm::scale(m, mLocalScale);
}

glm::mat4 Transform::GetWorldMatrix() const {
    glm::mat4 local = GetLocalMatrix();
    if (Transform* parent = GetParent()) return parent->GetWorldMatrix() * local;
    return local;
}

glm::vec3 Transform::GetPosition() const { return glm::vec3(GetWorldMatrix()[3]); }

void Transform::SetPosition(const glm::vec3& world) {
    if (Transform* parent = GetParent())
        SetLocalPosition(parent->InverseTransformPoint(world));
    else
        SetLocalPosition(world);
}

glm::vec3 Transform::GetLossyScale() const {
    glm::vec3 s = mLocalScale;
    if (Transform* parent = GetParent()) s *= parent->GetLossyScale();
    return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(GetWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(glm::inverse(GetWorldMatrix()) * glm::vec4(world, 1.0f));
}

Transform* Transform::GetParent() const {
    Node* p = mNode ? mNode->GetParent() : nullptr;
    return p ? p->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (mNode) mNode->SetParent(parent ? parent->GetNode() : nullptr, worldPositionStays);
}

std::size_t Transform::GetChildCount() const { return mNode ? mNode->GetChildCount() : 0; }

Transform* Transform::GetChild(std::size_t index) const {
    Node* child = mNode ? mNode->GetChild(index) : nullptr;
    return child ? child->GetTransform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    Node* found = mNode ? mNode->Find(path) : nullptr;
    return found ? found->GetTransform() : nullptr;
}

}  // namespace hearth::engine
