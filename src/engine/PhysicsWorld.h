#pragma once
// The Box2D world of the current engine: one static or rigid body per collider node, fixtures
// for the colliders, trigger contacts collected during the step and delivered after it.
// Stepped at the contact stage of every frame. Box2D stays inside PhysicsWorld.cpp.
//
// Ownership: an engine service (Engine::GetService<PhysicsWorld>()); colliders register while
// enabled. Main thread only.
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics2D.h"

namespace hearth::engine {

class PhysicsWorld : public EngineService {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    void Add(Collider2D* collider);
    void Remove(Collider2D* collider);
    // A body kind changed: the node's body is made again.
    void Rebuild(Node* node);

    // Places every body at its node and rebuilds changed shapes (queries call it first).
    void Sync();
    // Sync, one step, then the frame's contact reports.
    void Step();

    Collider2D* OverlapPoint(glm::vec2 point, std::vector<Collider2D*>* all);
    std::vector<Collider2D*> OverlapShape(const Collider2D::Shape shape, glm::vec2 center, glm::vec2 size);
    RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance);

    std::size_t ColliderCount() const;
    std::size_t TouchingPairs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace hearth::engine
