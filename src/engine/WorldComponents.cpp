// Registers the 2D world's component types with their template fields: tile-map layers,
// colliders, rigid bodies and the follow camera (docs/formats.md lists the fields).
#include "engine/CameraRig.h"
#include "engine/ComponentFields.h"
#include "engine/Physics2D.h"
#include "engine/Tilemap.h"
#include "engine/WorldComponents.h"

namespace hearth::engine {
namespace {

std::vector<glm::vec2> ReadPoints(const nlohmann::json& j) {
    if (!j.is_array()) throw std::runtime_error("expected an array of [x, y] points");
    std::vector<glm::vec2> points;
    for (const auto& p : j) points.push_back(fields::Read<glm::vec2>(p));
    return points;
}

template <class T>
ComponentRegistry::Field Points() {
    return {
        "points",
        [](Component& c, const nlohmann::json& j, TemplateContext&) { static_cast<T&>(c).SetPoints(ReadPoints(j)); },
        fields::CopyThrough(&T::SetPoints, &T::GetPoints)};
}

ComponentRegistry::Field IsTrigger() {
    return fields::Setter("isTrigger", &Collider2D::SetTrigger, &Collider2D::IsTrigger);
}

ComponentRegistry::Field Offset() { return fields::Setter("offset", &Collider2D::SetOffset, &Collider2D::GetOffset); }

// "follow": the path of the node the camera follows; a clone follows the copy of a followed node
// inside the copied subtree, and the same node otherwise.
ComponentRegistry::Field FollowField() {
    return {"follow",
            [](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                WeakRef<Component> self(&c);
                ctx.ResolveNodeLater(fields::Read<std::string>(j), ctx.CurrentPlace(), [self](Node* n) {
                    if (auto* cam = dynamic_cast<VirtualCamera*>(self.Get()))
                        cam->SetFollow(n ? n->GetTransform() : nullptr);
                });
            },
            [](const Component& from, Component& to, CloneContext& ctx) {
                Transform* target = static_cast<const VirtualCamera&>(from).GetFollow();
                Node* mapped = target ? ctx.Map(target->GetNode()) : nullptr;
                static_cast<VirtualCamera&>(to).SetFollow(mapped ? mapped->GetTransform() : nullptr);
            }};
}

// "boundingShape": the path of the node whose collider bounds the view.
ComponentRegistry::Field BoundingShapeField() {
    return {"boundingShape",
            [](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                WeakRef<Component> self(&c);
                ctx.ResolveNodeLater(fields::Read<std::string>(j), ctx.CurrentPlace(), [self](Node* n) {
                    if (auto* confiner = dynamic_cast<CameraConfiner*>(self.Get()))
                        confiner->SetBoundingShape(n ? n->Get<Collider2D>() : nullptr);
                });
            },
            [](const Component& from, Component& to, CloneContext& ctx) {
                Collider2D* shape = static_cast<const CameraConfiner&>(from).GetBoundingShape();
                auto* self = &static_cast<CameraConfiner&>(to);
                // The collider of the same kind on the shape's copy (its components exist by now).
                Node* mapped = shape ? ctx.Map(shape->GetNode()) : nullptr;
                ctx.Later([self, shape, mapped] {
                    if (!shape || mapped == shape->GetNode()) {
                        self->SetBoundingShape(shape);
                        return;
                    }
                    Collider2D* copy = nullptr;
                    for (const auto& c : mapped->GetComponents())
                        if (auto* collider = dynamic_cast<Collider2D*>(c.get());
                            collider && collider->GetShape() == shape->GetShape()) {
                            copy = collider;
                            break;
                        }
                    self->SetBoundingShape(copy);
                });
            }};
}

int ReadInt(const nlohmann::json& j, const char* what) {
    if (!j.is_number_integer()) throw std::runtime_error(std::string(what) + ": expected an integer");
    return j.get<int>();
}

// "tiles": {"origin": [x, y], "size": [w, h], "palette": [{"texture": path, "rect": [x, y, w,
// h]}, ...], "data": [...]}: data holds size.x * size.y cells from the lower-left one, x fastest;
// 0 is empty, n is palette entry n (from 1) with the map editors' flip bits on top (0x80000000
// mirrors x, 0x40000000 mirrors y, 0x20000000 swaps the image's axes).
void CopyTiles(const Component& from, Component& to, CloneContext&) {
    static_cast<Tilemap&>(to).CopyTilesFrom(static_cast<const Tilemap&>(from));
}

void ApplyTiles(Component& c, const nlohmann::json& j, TemplateContext& ctx) {
    auto& map = static_cast<Tilemap&>(c);
    if (!j.is_object()) throw std::runtime_error("expected an object with origin, size, palette and data");
    for (auto& [key, value] : j.items())
        if (key != "origin" && key != "size" && key != "palette" && key != "data")
            throw std::runtime_error("unknown key \"" + key + "\"");
    auto pair = [&](const char* key) {
        auto it = j.find(key);
        if (it == j.end()) return glm::ivec2(0);
        if (!it->is_array() || it->size() != 2) throw std::runtime_error(std::string(key) + ": expected [x, y]");
        return glm::ivec2(ReadInt((*it)[0], key), ReadInt((*it)[1], key));
    };
    glm::ivec2 origin = pair("origin"), size = pair("size");
    if (size.x < 0 || size.y < 0 || static_cast<long long>(size.x) * size.y > (1 << 24))
        throw std::runtime_error("size: expected 0 to 16777216 cells");
    std::vector<std::shared_ptr<Sprite>> palette;
    if (auto p = j.find("palette"); p != j.end()) {
        if (!p->is_array()) throw std::runtime_error("palette: expected an array");
        for (const auto& e : *p) {
            if (!e.is_object() || !e.contains("texture") || !e.contains("rect"))
                throw std::runtime_error("palette: each entry is {\"texture\": path, \"rect\": [x, y, w, h]}");
            const auto& r = e["rect"];
            if (!r.is_array() || r.size() != 4) throw std::runtime_error("palette: rect is [x, y, w, h]");
            Rect rect{fields::Read<float>(r[0]), fields::Read<float>(r[1]), fields::Read<float>(r[2]),
                      fields::Read<float>(r[3])};
            auto texture = ctx.ResolveAsset(fields::Read<std::string>(e["texture"]), AssetType::Texture).As<Texture>();
            // Cells are one unit: the sprite's pixels per unit is its width.
            palette.push_back(texture ? Sprite::Create(texture, rect, glm::vec2(0.0f), std::max(rect.width, 1.0f))
                                      : nullptr);
        }
    }
    map.SetBounds({origin.x, origin.y, size.x, size.y});
    auto d = j.find("data");
    if (d == j.end()) return;
    if (!d->is_array()) throw std::runtime_error("data: expected an array of integers");
    const std::size_t cells = static_cast<std::size_t>(size.x) * size.y;
    if (d->size() != cells)
        throw std::runtime_error("data: expected " + std::to_string(cells) + " cells, got " +
                                 std::to_string(d->size()));
    for (std::size_t i = 0; i < cells; ++i) {
        const auto& v = (*d)[i];
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0))
            throw std::runtime_error("data: cell " + std::to_string(i) + " is not a whole number");
        std::uint64_t raw = v.get<std::uint64_t>();
        if (raw > 0xFFFFFFFFull) throw std::runtime_error("data: cell " + std::to_string(i) + " is too large");
        std::uint32_t id = static_cast<std::uint32_t>(raw) & 0x1FFFFFFFu;
        if (id == 0) continue;
        if (id > palette.size())
            throw std::runtime_error("data: cell " + std::to_string(i) + " names palette entry " + std::to_string(id) +
                                     " of " + std::to_string(palette.size()));
        std::uint8_t flags = 0;
        if (raw & 0x80000000u) flags |= Tile::FLIP_X;
        if (raw & 0x40000000u) flags |= Tile::FLIP_Y;
        if (raw & 0x20000000u) flags |= Tile::FLIP_DIAGONAL;
        int x = origin.x + static_cast<int>(i % size.x), y = origin.y + static_cast<int>(i / size.x);
        if (palette[id - 1]) map.SetTile(x, y, palette[id - 1], flags);
    }
}

template <class T>
ComponentRegistry::Field BodyTypeField() {
    return {"bodyType",
            [](Component& c, const nlohmann::json& j, TemplateContext&) {
                std::string s = fields::Read<std::string>(j);
                auto& rb = static_cast<T&>(c);
                if (s == "Dynamic")
                    rb.SetBodyType(Rigidbody2D::BodyType::Dynamic);
                else if (s == "Kinematic")
                    rb.SetBodyType(Rigidbody2D::BodyType::Kinematic);
                else if (s == "Static")
                    rb.SetBodyType(Rigidbody2D::BodyType::Static);
                else
                    throw std::runtime_error("expected \"Dynamic\", \"Kinematic\" or \"Static\"");
            },
            fields::CopyThrough(&T::SetBodyType, &T::GetBodyType)};
}

}  // namespace

void RegisterWorldComponents() {
    ComponentRegistry::Register<Tilemap>(
        "Tilemap", {
                       {"tiles", &ApplyTiles, &CopyTiles},
                       fields::Setter("cellSize", &Tilemap::SetCellSize, &Tilemap::GetCellSize),
                       fields::Setter("color", &Tilemap::SetColor, &Tilemap::GetColor),
                       fields::Setter("sortingOrder", &Tilemap::SetSortingOrder, &Tilemap::GetSortingOrder),
                   });
    ComponentRegistry::Register<BoxCollider2D>(
        "BoxCollider2D",
        {IsTrigger(), Offset(), fields::Setter("size", &BoxCollider2D::SetSize, &BoxCollider2D::GetSize)});
    ComponentRegistry::Register<CircleCollider2D>(
        "CircleCollider2D",
        {IsTrigger(), Offset(), fields::Setter("radius", &CircleCollider2D::SetRadius, &CircleCollider2D::GetRadius)});
    ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D",
                                                   {IsTrigger(), Offset(), Points<PolygonCollider2D>()});
    ComponentRegistry::Register<EdgeCollider2D>("EdgeCollider2D", {IsTrigger(), Offset(), Points<EdgeCollider2D>()});
    ComponentRegistry::Register<Rigidbody2D>(
        "Rigidbody2D", {BodyTypeField<Rigidbody2D>(), fields::Member("gravityScale", &Rigidbody2D::gravityScale)});
    ComponentRegistry::Register<VirtualCamera>("VirtualCamera",
                                               {
                                                   fields::Member("orthographicSize", &VirtualCamera::orthographicSize),
                                                   fields::Member("damping", &VirtualCamera::damping),
                                                   FollowField(),
                                               });
    ComponentRegistry::Register<CameraConfiner>("CameraConfiner", {BoundingShapeField()});
}

}  // namespace hearth::engine
