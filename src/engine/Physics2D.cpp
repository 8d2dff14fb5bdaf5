#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/PhysicsWorld.h"
#include "engine/Transform.h"

namespace hearth::engine {

// Shapes without Box2D ---------------------------------------------------------------------------

namespace {

PhysicsWorld* CurrentWorld() {
    Engine* engine = Engine::Current();
    return engine ? &engine->GetService<PhysicsWorld>() : nullptr;
}

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

float SignedArea(const std::vector<glm::vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

bool InPolygon(glm::vec2 p, const std::vector<glm::vec2>& poly) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const glm::vec2 &a = poly[i], &b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

constexpr float MIN_AREA = 1e-6f;

}  // namespace

std::vector<std::vector<glm::vec2>> Triangulate(const std::vector<glm::vec2>& polygon) {
    std::vector<std::vector<glm::vec2>> out;
    std::vector<glm::vec2> p = polygon;
    if (p.size() < 3) return out;
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());  // counter-clockwise from here on
    // Each pass cuts one ear; a polygon that has none left (self-crossing) stops the cutting.
    while (p.size() > 3) {
        bool cut = false;
        for (std::size_t i = 0; i < p.size() && !cut; ++i) {
            glm::vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
            if (Cross(b - a, c - b) <= 0) continue;  // reflex or straight corner
            bool empty = true;
            for (std::size_t k = 0; k < p.size() && empty; ++k) {
                if (k == i || k == (i + 1) % p.size() || k == (i + p.size() - 1) % p.size()) continue;
                if (InTriangle(p[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            if (Cross(b - a, c - a) * 0.5f > MIN_AREA) out.push_back({a, b, c});
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) break;
    }
    if (p.size() == 3 && SignedArea(p) > MIN_AREA) out.push_back(p);
    return out;
}

void Collider2D::SetTrigger(bool trigger) {
    if (trigger != mIsTrigger) MarkDirty();
    mIsTrigger = trigger;
}

void Collider2D::SetOffset(glm::vec2 offset) {
    mOffset = offset;
    MarkDirty();
}

std::vector<glm::vec2> Collider2D::LocalOutline() const {
    std::vector<glm::vec2> out;
    switch (mShape) {
    case Shape::Box: {
        glm::vec2 h = static_cast<const BoxCollider2D*>(this)->GetSize() * 0.5f;
        out = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        break;
    }
    case Shape::Circle: {
        float r = static_cast<const CircleCollider2D*>(this)->GetRadius();
        for (int i = 0; i < 16; ++i) {
            float a = static_cast<float>(i) * 6.2831853f / 16.0f;
            out.push_back({r * std::cos(a), r * std::sin(a)});
        }
        break;
    }
    case Shape::Polygon: out = static_cast<const PolygonCollider2D*>(this)->GetPoints(); break;
    case Shape::Edge: out = static_cast<const EdgeCollider2D*>(this)->GetPoints(); break;
    }
    for (glm::vec2& p : out) p += mOffset;
    return out;
}

Rect Collider2D::GetBounds() const {
    std::vector<glm::vec2> outline = LocalOutline();
    if (outline.empty()) return {};
    glm::mat4 m = GetTransform()->GetWorldMatrix();
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (glm::vec2 p : outline) {
        glm::vec4 w = m * glm::vec4(p, 0.0f, 1.0f);
        lo = glm::min(lo, glm::vec2(w));
        hi = glm::max(hi, glm::vec2(w));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Collider2D::OverlapPoint(glm::vec2 world) const {
    if (mShape == Shape::Edge) return false;
    glm::vec3 local = GetTransform()->InverseTransformPoint(glm::vec3(world, 0.0f));
    glm::vec2 p(local);
    if (mShape == Shape::Circle)
        return glm::length(p - mOffset) <= static_cast<const CircleCollider2D*>(this)->GetRadius();
    std::vector<glm::vec2> outline = LocalOutline();
    return outline.size() >= 3 && InPolygon(p, outline);
}

void Collider2D::OnEnable() {
    if (PhysicsWorld* w = CurrentWorld()) w->Add(this);
}

void Collider2D::OnDisable() {
    if (PhysicsWorld* w = CurrentWorld()) w->Remove(this);
}

void Rigidbody2D::SetBodyType(BodyType type) {
    if (type == mBodyType) return;
    mBodyType = type;
    if (IsActiveAndEnabled())
        if (PhysicsWorld* w = CurrentWorld()) w->Rebuild(GetNode());
}

Collider2D* Physics2D::OverlapPoint(glm::vec2 point) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->OverlapPoint(point, nullptr) : nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(glm::vec2 point) {
    std::vector<Collider2D*> all;
    if (PhysicsWorld* w = CurrentWorld()) w->OverlapPoint(point, &all);
    return all;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(glm::vec2 center, float radius) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->OverlapShape(Collider2D::Shape::Circle, center, glm::vec2(radius)) : std::vector<Collider2D*>{};
}

std::vector<Collider2D*> Physics2D::OverlapBoxAll(glm::vec2 center, glm::vec2 size) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->OverlapShape(Collider2D::Shape::Box, center, size) : std::vector<Collider2D*>{};
}

RaycastHit2D Physics2D::Raycast(glm::vec2 origin, glm::vec2 direction, float distance) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->Raycast(origin, direction, distance) : RaycastHit2D{};
}

// The Box2D world --------------------------------------------------------------------------------

namespace {

InstanceId IdOf(b2Fixture* f) { return static_cast<InstanceId>(f->GetUserData().pointer); }

using PairKey = std::pair<InstanceId, InstanceId>;  // lower id first
PairKey KeyOf(InstanceId a, InstanceId b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
struct PairHash {
    std::size_t operator()(const PairKey& k) const {
        return std::hash<InstanceId>()(k.first) * 0x9E3779B97F4A7C15ull ^ std::hash<InstanceId>()(k.second);
    }
};

// Only pairs with a trigger in them touch: nothing here is ever pushed apart.
class TriggerFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return (a->IsSensor() || b->IsSensor()) && IdOf(a) != IdOf(b);
    }
};

}  // namespace

struct PhysicsWorld::Impl : b2ContactListener {
    struct Body {
        b2Body* body = nullptr;
        int colliders = 0;
    };
    // What Sync reads for each collider every time, kept together: the node's transform (made
    // with the node, gone after the collider has left) and body (null once Rebuild dropped it).
    struct Entry {
        Collider2D* collider;
        InstanceId node;
        Transform* transform;
        b2Body* body;
        std::vector<b2Fixture*> fixtures;
        glm::vec2 scale{1.0f};  // the node's scale the fixtures were built at
        bool built = false;     // fixtures built for the current shape (maybe none)
    };
    struct Event {
        InstanceId a, b;
        bool begin;
    };
    struct Pair {
        InstanceId a, b;
        int count;
    };

    explicit Impl(Engine& e) : engine(e), world(b2Vec2(0.0f, 0.0f)) {
        world.SetContactListener(this);
        world.SetContactFilter(&filter);
        world.SetAutoClearForces(false);  // no forces are ever applied: no pass over the bodies
    }

    Engine& engine;
    b2World world;
    TriggerFilter filter;
    int hook = 0;
    std::unordered_map<InstanceId, Body> bodies;        // by node
    std::vector<Entry> entries;                         // registered colliders, in order
    std::unordered_map<InstanceId, std::size_t> index;  // collider id -> entry
    std::unordered_map<PairKey, Pair, PairHash> pairs;  // touching collider pairs
    std::vector<Event> events;

    // Box2D callbacks (inside Step or a fixture's destruction): only recorded.
    void Count(b2Contact* contact, int delta) {
        InstanceId a = IdOf(contact->GetFixtureA()), b = IdOf(contact->GetFixtureB());
        PairKey key = KeyOf(a, b);
        auto found = pairs.find(key);
        if (found == pairs.end()) {
            if (delta < 0) return;
            found = pairs.emplace(key, Pair{a, b, 0}).first;
        }
        Pair& p = found->second;
        p.count += delta;
        if (delta > 0 && p.count == 1) events.push_back({p.a, p.b, true});
        if (p.count <= 0) {
            events.push_back({p.a, p.b, false});
            pairs.erase(key);
        }
    }
    void BeginContact(b2Contact* contact) override { Count(contact, +1); }
    void EndContact(b2Contact* contact) override { Count(contact, -1); }

    static void Pose(const Transform& transform, b2Vec2& position, float& angle, glm::vec2& scale) {
        glm::mat4 m = transform.GetWorldMatrix();
        position.Set(m[3].x, m[3].y);
        angle = std::atan2(m[0].y, m[0].x);
        scale = {glm::length(glm::vec2(m[0])), glm::length(glm::vec2(m[1]))};
    }

    Body& BodyFor(Node* node) {
        Body& b = bodies[node->GetInstanceID()];
        if (b.body) return b;
        b2BodyDef def;
        Rigidbody2D* rb = node->Get<Rigidbody2D>();
        Rigidbody2D::BodyType type = rb && rb->IsActiveAndEnabled() ? rb->GetBodyType() : Rigidbody2D::BodyType::Static;
        def.type = type == Rigidbody2D::BodyType::Dynamic     ? b2_dynamicBody
                   : type == Rigidbody2D::BodyType::Kinematic ? b2_kinematicBody
                                                              : b2_staticBody;
        def.allowSleep = false;  // a sleeping body's contacts are no longer updated
        def.gravityScale = 0.0f;
        glm::vec2 scale;
        Pose(*node->GetTransform(), def.position, def.angle, scale);
        b.body = world.CreateBody(&def);
        return b;
    }

    void DropFixtures(Entry& e) {
        if (e.body)
            for (b2Fixture* f : e.fixtures) e.body->DestroyFixture(f);
        e.fixtures.clear();
        e.built = false;
    }

    void BuildFixtures(Entry& e, glm::vec2 s) {
        Collider2D* c = e.collider;
        e.scale = s;
        e.built = true;
        b2FixtureDef def;
        def.isSensor = c->IsTrigger();
        def.density = 1.0f;
        def.userData.pointer = static_cast<std::uintptr_t>(c->GetInstanceID());
        auto add = [&](const b2Shape& shape) {
            def.shape = &shape;
            e.fixtures.push_back(e.body->CreateFixture(&def));
        };
        glm::vec2 off = c->GetOffset() * s;
        switch (c->GetShape()) {
        case Collider2D::Shape::Box: {
            glm::vec2 h = glm::abs(static_cast<BoxCollider2D*>(c)->GetSize() * s) * 0.5f;
            if (h.x * h.y * 4.0f <= MIN_AREA) break;
            b2PolygonShape box;
            box.SetAsBox(h.x, h.y, b2Vec2(off.x, off.y), 0.0f);
            add(box);
            break;
        }
        case Collider2D::Shape::Circle: {
            float r = static_cast<CircleCollider2D*>(c)->GetRadius() * std::max(s.x, s.y);
            if (!(r > 0.0f)) break;
            b2CircleShape circle;
            circle.m_p.Set(off.x, off.y);
            circle.m_radius = r;
            add(circle);
            break;
        }
        case Collider2D::Shape::Polygon: {
            std::vector<glm::vec2> pts;
            for (glm::vec2 p : static_cast<PolygonCollider2D*>(c)->GetPoints()) pts.push_back(p * s + off);
            for (auto& tri : Triangulate(pts)) {
                b2Vec2 v[3] = {{tri[0].x, tri[0].y}, {tri[1].x, tri[1].y}, {tri[2].x, tri[2].y}};
                b2PolygonShape poly;
                poly.Set(v, 3);
                add(poly);
            }
            break;
        }
        case Collider2D::Shape::Edge: {
            const auto& pts = static_cast<EdgeCollider2D*>(c)->GetPoints();
            for (std::size_t i = 1; i < pts.size(); ++i) {
                glm::vec2 a = pts[i - 1] * s + off, b = pts[i] * s + off;
                if (glm::length(b - a) <= b2_linearSlop) continue;
                b2EdgeShape edge;
                edge.SetTwoSided(b2Vec2(a.x, a.y), b2Vec2(b.x, b.y));
                add(edge);
            }
            break;
        }
        }
    }

    std::uint64_t shapeRevision = 0;  // Collider2D::ShapeRevision at the last Sync

    void Sync() {
        const bool shapesMarked = Collider2D::ShapeRevision() != shapeRevision;
        shapeRevision = Collider2D::ShapeRevision();
        for (Entry& e : entries) {
            if (!e.body) e.body = BodyFor(e.collider->GetNode()).body;  // made again after Rebuild
            b2Vec2 position;
            float angle;
            glm::vec2 scale;
            Pose(*e.transform, position, angle, scale);
            // The body sits where the last placement (or its creation) put it.
            const b2Vec2& at = e.body->GetPosition();
            if (position.x != at.x || position.y != at.y || angle != e.body->GetAngle())
                e.body->SetTransform(position, angle);
            if ((shapesMarked && e.collider->TakeDirty()) || scale != e.scale || !e.built) {
                e.collider->TakeDirty();
                DropFixtures(e);
                BuildFixtures(e, scale);
            }
        }
    }

    // Deliver's buffers, kept from frame to frame.
    std::vector<Event> delivering;
    std::vector<WeakRef<Component>> targets;

    void Deliver() {
        // Callbacks may add, remove or destroy colliders: work on this frame's list (reports
        // they cause wait for the next delivery).
        delivering.clear();
        delivering.swap(events);
        for (const Event& ev : delivering) {
            for (int side = 0; side < 2; ++side) {
                auto* self = Object::FindAs<Collider2D>(side ? ev.b : ev.a);
                auto* other = Object::FindAs<Collider2D>(side ? ev.a : ev.b);
                if (!self || !other) continue;
                targets.clear();
                for (auto& c : self->GetNode()->GetComponents()) targets.emplace_back(c.get());
                for (auto& t : targets) {
                    Component* c = t.Get();
                    other = Object::FindAs<Collider2D>(side ? ev.a : ev.b);
                    if (!c || !other || !c->IsActiveAndEnabled()) continue;
                    try {
                        if (ev.begin)
                            c->OnContactBegin(other);
                        else
                            c->OnContactEnd(other);
                    } catch (const std::exception& ex) {
                        Log::Error(std::string("contact hook of ") + c->GetTypeName() + " failed: " + ex.what());
                    }
                }
            }
        }
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : mImpl(std::make_unique<Impl>(engine)) {
    mImpl->hook = engine.AddStageHook(Stage::Contacts, [this] { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
    mImpl->engine.RemoveStageHook(mImpl->hook);
    mImpl->world.SetContactListener(nullptr);
}

void PhysicsWorld::Add(Collider2D* collider) {
    Impl& m = *mImpl;
    if (m.index.count(collider->GetInstanceID())) return;
    m.index[collider->GetInstanceID()] = m.entries.size();
    Node* node = collider->GetNode();
    Impl::Body& body = m.BodyFor(node);
    body.colliders++;
    m.entries.push_back({collider, node->GetInstanceID(), node->GetTransform(), body.body, {}, glm::vec2(1.0f)});
    collider->MarkDirty();
}

void PhysicsWorld::Remove(Collider2D* collider) {
    Impl& m = *mImpl;
    auto it = m.index.find(collider->GetInstanceID());
    if (it == m.index.end()) return;
    std::size_t i = it->second;
    Impl::Entry& e = m.entries[i];
    m.DropFixtures(e);  // touching pairs end here, reported at the next delivery
    auto body = m.bodies.find(e.node);
    if (body != m.bodies.end() && --body->second.colliders <= 0) {
        if (body->second.body) m.world.DestroyBody(body->second.body);
        m.bodies.erase(body);
    }
    m.index.erase(it);
    if (i + 1 != m.entries.size()) {
        m.entries[i] = std::move(m.entries.back());
        m.index[m.entries[i].collider->GetInstanceID()] = i;
    }
    m.entries.pop_back();
}

void PhysicsWorld::Rebuild(Node* node) {
    Impl& m = *mImpl;
    auto body = m.bodies.find(node->GetInstanceID());
    if (body == m.bodies.end()) return;
    for (Impl::Entry& e : m.entries)
        if (e.node == node->GetInstanceID()) {
            m.DropFixtures(e);
            e.body = nullptr;
        }
    if (body->second.body) m.world.DestroyBody(body->second.body);
    body->second.body = nullptr;
}

void PhysicsWorld::Sync() { mImpl->Sync(); }

void PhysicsWorld::Step() {
    Impl& m = *mImpl;
    m.Sync();
    // A step of no time: Box2D finds the pairs of the moved shapes and updates every contact
    // (the begin and end reports), and skips its solver, which here has nothing to do (bodies
    // carry no velocity and are placed by Sync) but would visit every body and contact again.
    m.world.Step(0.0f, 1, 1);
    m.Deliver();
}

Collider2D* PhysicsWorld::OverlapPoint(glm::vec2 point, std::vector<Collider2D*>* all) {
    Impl& m = *mImpl;
    m.Sync();
    struct Query : b2QueryCallback {
        b2Vec2 p;
        std::vector<InstanceId> hits;
        bool ReportFixture(b2Fixture* f) override {
            if (f->TestPoint(p) && std::find(hits.begin(), hits.end(), IdOf(f)) == hits.end()) hits.push_back(IdOf(f));
            return true;
        }
    } q;
    q.p.Set(point.x, point.y);
    b2AABB box;
    box.lowerBound.Set(point.x - 1e-4f, point.y - 1e-4f);
    box.upperBound.Set(point.x + 1e-4f, point.y + 1e-4f);
    m.world.QueryAABB(&q, box);
    Collider2D* first = nullptr;
    for (InstanceId id : q.hits)
        if (auto* c = Object::FindAs<Collider2D>(id)) {
            if (!first) first = c;
            if (all) all->push_back(c);
        }
    return first;
}

std::vector<Collider2D*> PhysicsWorld::OverlapShape(Collider2D::Shape shape, glm::vec2 center, glm::vec2 size) {
    Impl& m = *mImpl;
    m.Sync();
    b2PolygonShape box;
    b2CircleShape circle;
    const b2Shape* probe;
    if (shape == Collider2D::Shape::Circle) {
        circle.m_radius = size.x;
        probe = &circle;
    } else {
        box.SetAsBox(std::max(size.x * 0.5f, 1e-4f), std::max(size.y * 0.5f, 1e-4f));
        probe = &box;
    }
    b2Transform at(b2Vec2(center.x, center.y), b2Rot(0.0f));
    struct Query : b2QueryCallback {
        const b2Shape* probe;
        b2Transform at;
        std::vector<InstanceId> hits;
        bool ReportFixture(b2Fixture* f) override {
            if (std::find(hits.begin(), hits.end(), IdOf(f)) != hits.end()) return true;
            for (int child = 0; child < f->GetShape()->GetChildCount(); ++child)
                if (b2TestOverlap(probe, 0, f->GetShape(), child, at, f->GetBody()->GetTransform())) {
                    hits.push_back(IdOf(f));
                    break;
                }
            return true;
        }
    } q;
    q.probe = probe;
    q.at = at;
    b2AABB aabb;
    probe->ComputeAABB(&aabb, at, 0);
    m.world.QueryAABB(&q, aabb);
    std::vector<Collider2D*> out;
    for (InstanceId id : q.hits)
        if (auto* c = Object::FindAs<Collider2D>(id)) out.push_back(c);
    return out;
}

RaycastHit2D PhysicsWorld::Raycast(glm::vec2 origin, glm::vec2 direction, float distance) {
    Impl& m = *mImpl;
    RaycastHit2D hit;
    float len = glm::length(direction);
    if (!(len > 0.0f) || !(distance > 0.0f)) return hit;
    m.Sync();
    glm::vec2 end = origin + direction / len * distance;
    struct Cast : b2RayCastCallback {
        InstanceId id = 0;
        b2Vec2 point, normal;
        float fraction = 1.0f;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
            id = IdOf(f);
            point = p;
            normal = n;
            fraction = fr;
            return fr;  // keep looking for a nearer one
        }
    } cast;
    m.world.RayCast(&cast, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
    if (Collider2D* c = cast.id ? Object::FindAs<Collider2D>(cast.id) : nullptr) {
        hit.collider = c;
        hit.point = {cast.point.x, cast.point.y};
        hit.normal = {cast.normal.x, cast.normal.y};
        hit.fraction = cast.fraction;
        hit.distance = cast.fraction * distance;
    }
    return hit;
}

std::size_t PhysicsWorld::ColliderCount() const { return mImpl->entries.size(); }
std::size_t PhysicsWorld::TouchingPairs() const { return mImpl->pairs.size(); }

}  // namespace hearth::engine
