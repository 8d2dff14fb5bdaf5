#pragma once
// 2D colliders, rigid bodies, trigger contacts and physics queries.
//
// Colliders give a node a shape: a box, a circle, a polygon (any simple polygon; concave ones are
// cut into triangles) or an edge chain (open line segments). A collider rides the Box2D body of
// its node: the node's Rigidbody2D says which kind of body (a moving character: Dynamic with
// gravity scale 0), and a node without one gets a static body. Bodies are placed at their
// node's world position and rotation at every contact stage; they are never moved by the
// simulation (this world reports trigger contacts; it does not push shapes apart).
//
// Trigger contacts: when a collider marked isTrigger starts or stops overlapping another
// collider, every live component of both nodes gets OnContactBegin / OnContactEnd with the other
// collider, at the contact stage of the frame. As in Box2D, at least one of the two bodies must
// be Dynamic. A pair reports one begin and one end however many pieces its shapes are made of.
// Disabling or destroying a collider ends its contacts (the end is reported while both
// colliders still exist).
//
// Units: world units; the shape fields are in the node's local space (scaled by its scale).
// Ownership: components of their nodes; the Box2D world is an engine service
// (PhysicsWorld.h). Main thread only.
#include <cstdint>
#include <glm/vec2.hpp>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Rect.h"

namespace hearth::engine {

class Collider2D : public Component {
public:
    enum class Shape { Box, Circle, Polygon, Edge };
    explicit Collider2D(Shape shape) : mShape(shape) {}
    Shape GetShape() const { return mShape; }

    bool IsTrigger() const { return mIsTrigger; }
    void SetTrigger(bool trigger);
    glm::vec2 GetOffset() const { return mOffset; }
    void SetOffset(glm::vec2 offset);

    // The shape's world-space bounding box (empty when the shape has no area or points).
    Rect GetBounds() const;
    // True when the world point lies inside the shape (edges: never).
    bool OverlapPoint(glm::vec2 world) const;
    // The shape's outline in local space (boxes and circles as polygons), for confiners.
    std::vector<glm::vec2> LocalOutline() const;

    void OnEnable() override;
    void OnDisable() override;

    // Engine use: the shape changed and must be rebuilt. ShapeRevision counts these marks, so
    // the world reads the colliders' flags only when one may have been set.
    void MarkDirty() {
        mDirty = true;
        ++sShapeRevision;
    }
    bool TakeDirty() { return std::exchange(mDirty, false); }
    static std::uint64_t ShapeRevision() { return sShapeRevision; }

private:
    static inline std::uint64_t sShapeRevision = 0;
    Shape mShape;
    bool mIsTrigger = false;
    bool mDirty = true;
    glm::vec2 mOffset{0.0f};
};

class BoxCollider2D : public Collider2D {
public:
    BoxCollider2D() : Collider2D(Shape::Box) {}
    glm::vec2 GetSize() const { return mSize; }
    void SetSize(glm::vec2 size) {
        mSize = size;
        MarkDirty();
    }

private:
    glm::vec2 mSize{1.0f};
};

class CircleCollider2D : public Collider2D {
public:
    CircleCollider2D() : Collider2D(Shape::Circle) {}
    float GetRadius() const { return mRadius; }
    void SetRadius(float radius) {
        mRadius = radius;
        MarkDirty();
    }

private:
    float mRadius = 0.5f;
};

// A closed simple polygon, points in order (either winding).
class PolygonCollider2D : public Collider2D {
public:
    PolygonCollider2D() : Collider2D(Shape::Polygon) {}
    const std::vector<glm::vec2>& GetPoints() const { return mPoints; }
    void SetPoints(std::vector<glm::vec2> points) {
        mPoints = std::move(points);
        MarkDirty();
    }

private:
    std::vector<glm::vec2> mPoints{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// An open chain of segments through the points.
class EdgeCollider2D : public Collider2D {
public:
    EdgeCollider2D() : Collider2D(Shape::Edge) {}
    const std::vector<glm::vec2>& GetPoints() const { return mPoints; }
    void SetPoints(std::vector<glm::vec2> points) {
        mPoints = std::move(points);
        MarkDirty();
    }

private:
    std::vector<glm::vec2> mPoints{{-0.5f, 0.0f}, {0.5f, 0.0f}};
};

// The body kind of its node's colliders. Gravity stays 0 in this world: the scale is kept for
// templates that set it.
class Rigidbody2D : public Component {
public:
    enum class BodyType { Dynamic, Kinematic, Static };
    BodyType GetBodyType() const { return mBodyType; }
    void SetBodyType(BodyType type);
    float gravityScale = 0.0f;

private:
    BodyType mBodyType = BodyType::Dynamic;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;  // null: nothing hit
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
    float distance = 0.0f;
    float fraction = 0.0f;
};

// Queries over the colliders of the current engine, placed where their nodes are now.
class Physics2D {
public:
    static Collider2D* OverlapPoint(glm::vec2 point);
    static std::vector<Collider2D*> OverlapPointAll(glm::vec2 point);
    static std::vector<Collider2D*> OverlapCircleAll(glm::vec2 center, float radius);
    static std::vector<Collider2D*> OverlapBoxAll(glm::vec2 center, glm::vec2 size);
    // The nearest hit along direction (normalized here) within distance.
    static RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance);
};

// Cuts a simple polygon into triangles (ear clipping); degenerate pieces are dropped.
std::vector<std::vector<glm::vec2>> Triangulate(const std::vector<glm::vec2>& polygon);

}  // namespace hearth::engine
