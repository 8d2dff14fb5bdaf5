// The 2D world's engine classes as Lua sees them: tile-map layers, colliders, rigid bodies,
// physics queries and the follow camera under `Engine`, and the path finder's cell position
// under its own namespace table `PathFinding`.
#include <glm/vec2.hpp>

#include "engine/CameraRig.h"
#include "engine/Component.h"
#include "engine/Physics2D.h"
#include "engine/SpriteSequence.h"
#include "engine/Tilemap.h"
#include "engine/Transform.h"
#include "script/LuaBindings.h"
#include "script/LuaPathTypes.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;
using engine::paths::Position;

namespace {

// Shared body of the arithmetic metamethods. Lua calls __add or __sub when just one operand has
// it, so position + 3 arrives here with a number as the second argument; both operands must
// therefore be checked before either is read.
template <class Op>
int PositionOp(lua_State* L, Op op) {
    // The throw below has to stay inside Protect, because a C++ exception must not escape through
    // Lua's C frames. Keep new code that can throw inside this lambda too.
    return Protect(L, [L, op] {
        if (!Arg<Position>::Check(L, 1) || !Arg<Position>::Check(L, 2))
            throw BindError("PathFinding.Position: both operands must be positions, got " + DescribeArg(L, 1) +
                            " and " + DescribeArg(L, 2));
        // The result is pushed as a new value; neither operand is changed.
        Push(L, op(Arg<Position>::Get(L, 1), Arg<Position>::Get(L, 2)));
        return 1;
    });
}
int PositionAdd(lua_State* L) {
    return PositionOp(L, [](Position a, Position b) { return a + b; });
}
// Argument 1 is the left operand, so a - b keeps the order written in the script.
int PositionSub(lua_State* L) {
    return PositionOp(L, [](Position a, Position b) { return a - b; });
}
int PositionEq(lua_State* L) {
    // The && chain stops at the first failed check, so Get never runs on a value of another type.
    // Comparing with something that is not a position gives false, not an error as in the
    // arithmetic above.
    lua_pushboolean(L, Arg<Position>::Check(L, 1) && Arg<Position>::Check(L, 2) &&
                           Arg<Position>::Get(L, 1) == Arg<Position>::Get(L, 2));
    return 1;
}
int PositionToString(lua_State* L) {
    // Called by hand on something else, it returns no value at all instead of raising an error.
    if (!Arg<Position>::Check(L, 1)) return 0;
    std::string s = Arg<Position>::Get(L, 1).ToString();
    // Lua copies the bytes during this call, so the local string may be destroyed on return.
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

int BodyTypeOf(Rigidbody2D* rb) { return static_cast<int>(rb->GetBodyType()); }
void SetBodyTypeOf(Rigidbody2D* rb, int type) {
    // A wrong number raises an error here instead of being clamped like the UI enumerations: 3 or
    // -1 throws before the body is touched. The check must come before the cast.
    if (type < 0 || type > 2) throw BindError("Rigidbody2D.bodyType: 0 (Dynamic), 1 (Kinematic) or 2 (Static)");
    rb->SetBodyType(static_cast<Rigidbody2D::BodyType>(type));
}

}  // namespace

// Position goes into its own PathFinding table and everything after it into Engine. Collider2D is
// registered before the four shapes that name it as their base.
void RegisterWorldBindings(Registry& r) {
    // Equality is offered twice: the Equals method takes a position as its argument, while == goes
    // through PositionEq and accepts any operand.
    r.Class<Position>("PathFinding", "Position", ClassKind::Value, "A grid cell of the path finder (a value).")
        .Field<&Position::X>("X")
        .Field<&Position::Y>("Y")
        .Constructors<[] { return Position{}; },
                      [](int x, int y) {
                          return Position{x, y};
                      }>()
        .Method<[](Position* p, Position other) { return p->Equals(other); }>("Equals")
        .Method<[](Position* p) { return p->ToString(); }>("ToString")
        .Method<[](Position* p) { return p->GetHashCode(); }>("GetHashCode")
        .Meta("__add", &PositionAdd)
        .Meta("__sub", &PositionSub)
        .Meta("__eq", &PositionEq)
        .Meta("__tostring", &PositionToString);

    const std::string E = "Engine";
    // The list is taken by value and moved into the component, which avoids a second copy.
    r.Class<SpriteSequence, Component>(E, "SpriteSequence", ClassKind::Object,
                                       "Sprites shown one after another: the body of a character.")
        .Method<[](SpriteSequence* s, SpriteSequence::Sprites list) { s->SetSprites(std::move(list)); }>("SetSprites");
    // HasTile takes a z, but SetTile and ClearTile work with x and y alone. ClearTile is SetTile
    // with a null sprite. WorldToCell and LocalToCell convert the cell to a float vector, so a
    // script that needs integers has to convert the parts itself.
    r.Class<Tilemap, Component>(E, "Tilemap", ClassKind::Object, "A tile-map layer: cells of one unit holding tiles.")
        .Method<[](Tilemap* m, int x, int y, int z) { return m->HasTile(x, y, z); }>("HasTile")
        .Method<[](Tilemap* m, int x, int y) { m->SetTile(x, y, nullptr); }>("ClearTile")
        .Method<[](Tilemap* m, int x, int y, std::shared_ptr<Sprite> s) { m->SetTile(x, y, std::move(s)); }>("SetTile")
        .Method<[](Tilemap* m, glm::vec3 world) { return glm::vec2(m->WorldToCell(world)); }>("WorldToCell")
        .Method<[](Tilemap* m, int x, int y) {
            return m->CellToWorld({x, y});
        }>("CellToWorld")
        .Method<[](Tilemap* m, int x, int y) {
            return m->CellToLocal({x, y});
        }>("CellToLocal")
        .Method<[](Tilemap* m, glm::vec3 local) { return glm::vec2(m->LocalToCell(local)); }>("LocalToCell")
        .ReadOnly<[](Tilemap* m) {
            // Packed as x, y, width, height: bounds starting at (-2, 1), 5 wide and 4 high, arrive
            // as (-2, 1, 5, 4). The last two parts are sizes, not a far corner.
            return glm::vec4(m->GetCellBounds().x, m->GetCellBounds().y, m->GetCellBounds().width,
                             m->GetCellBounds().height);
        }>("cellBounds")
        .ReadOnly<[](Tilemap* m) { return static_cast<int>(m->TileCount()); }>("tileCount")
        .Variable<&Tilemap::GetSortingOrder, &Tilemap::SetSortingOrder>("sortingOrder");

    // Trigger flag, offset and point test are bound once here for all shapes; each shape below
    // adds only its own geometry.
    r.Class<Collider2D, Component>(E, "Collider2D", ClassKind::Object, "A 2D shape with trigger contacts.")
        .Variable<&Collider2D::IsTrigger, &Collider2D::SetTrigger>("isTrigger")
        .Variable<&Collider2D::GetOffset, &Collider2D::SetOffset>("offset")
        .Method<&Collider2D::OverlapPoint>("OverlapPoint");
    r.Class<BoxCollider2D, Collider2D>(E, "BoxCollider2D", ClassKind::Object, "A box.")
        .Variable<&BoxCollider2D::GetSize, &BoxCollider2D::SetSize>("size");
    r.Class<CircleCollider2D, Collider2D>(E, "CircleCollider2D", ClassKind::Object, "A circle.")
        .Variable<&CircleCollider2D::GetRadius, &CircleCollider2D::SetRadius>("radius");
    r.Class<PolygonCollider2D, Collider2D>(E, "PolygonCollider2D", ClassKind::Object, "A simple polygon.")
        .Variable<&PolygonCollider2D::GetPoints, &PolygonCollider2D::SetPoints>("points");
    r.Class<EdgeCollider2D, Collider2D>(E, "EdgeCollider2D", ClassKind::Object, "An open chain of segments.")
        .Variable<&EdgeCollider2D::GetPoints, &EdgeCollider2D::SetPoints>("points");
    // bodyType uses the free functions above instead of the class's accessors, since the number
    // needs its range check on the way in.
    r.Class<Rigidbody2D, Component>(E, "Rigidbody2D", ClassKind::Object,
                                    "The body kind of its node's colliders: 0 Dynamic, 1 Kinematic, 2 Static.")
        .Variable<&BodyTypeOf, &SetBodyTypeOf>("bodyType");
    r.Library(E, "Physics2D", "Queries over the colliders where their nodes are now.")
        .Function<[](glm::vec2 p) { return Physics2D::OverlapPoint(p); }>("OverlapPoint")
        .Function<[](glm::vec2 c, float radius) { return Physics2D::OverlapCircleAll(c, radius); }>("OverlapCircleAll")
        .Function<[](glm::vec2 c, glm::vec2 size) { return Physics2D::OverlapBoxAll(c, size); }>("OverlapBoxAll")
        .Function<[](glm::vec2 origin, glm::vec2 dir, float distance) {
            // Only the collider is returned; the rest of the hit record does not reach Lua.
            return Physics2D::Raycast(origin, dir, distance).collider;
        }>("Raycast");
    // follow goes through its accessors, while orthographicSize and damping are plain fields that
    // a script writes directly.
    r.Class<VirtualCamera, Component>(E, "VirtualCamera", ClassKind::Object, "A follow camera driving the main camera.")
        .Field<&VirtualCamera::orthographicSize>("orthographicSize")
        .Field<&VirtualCamera::damping>("damping")
        .Variable<&VirtualCamera::GetFollow, &VirtualCamera::SetFollow>("follow");
}

}  // namespace hearth::lua
