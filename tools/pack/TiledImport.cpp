#include "TiledImport.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace hearth::pack::tiled {

namespace {

using Json = nlohmann::ordered_json;

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void Refuse(const std::string& why) { throw Refused(why); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string StemOf(const std::string& path) {
    std::string file = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    auto dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string TilesetName(const Tileset& t) { return "tileset " + Quoted(t.name.empty() ? t.source : t.name); }

// The tileset's image as a content path, and how it is cut, checked against the real image.
TileSheet SheetOf(const Tileset& t, const std::string& mapFolder, const ImageSizeLookup& images) {
    const std::string where = TilesetName(t);
    namespace fs = std::filesystem;
    const std::string image = (fs::path(mapFolder) / t.image).lexically_normal().generic_string();
    if (image.empty() || image == "." || image.starts_with("../") || image == "..")
        Refuse(where + ": the image " + Quoted(t.image) + " lies outside content/");
    TileSheet s;
    s.image = image;
    if (!images || !images(image, &s.imageWidth, &s.imageHeight))
        Refuse(where + ": the image " + Quoted(image) + " is not a PNG or JPEG image in content/");
    if ((t.imageWidth && t.imageWidth != s.imageWidth) || (t.imageHeight && t.imageHeight != s.imageHeight))
        Refuse(where + ": the image " + Quoted(image) + " is " + std::to_string(s.imageWidth) + " x " +
               std::to_string(s.imageHeight) + " pixels, the tileset was made for " + std::to_string(t.imageWidth) +
               " x " + std::to_string(t.imageHeight));
    s.tileWidth = t.tileWidth;
    s.tileHeight = t.tileHeight;
    s.margin = t.margin;
    s.spacing = t.spacing;
    const long long stepX = static_cast<long long>(t.tileWidth) + t.spacing,
                    stepY = static_cast<long long>(t.tileHeight) + t.spacing;
    const long long fitX = (s.imageWidth - 2LL * t.margin + t.spacing) / stepX;
    const long long fitY = (s.imageHeight - 2LL * t.margin + t.spacing) / stepY;
    s.columns = t.columns > 0 ? t.columns : static_cast<int>(std::max(0LL, fitX));
    if (s.columns < 1)
        Refuse(where + ": no whole tile fits the " + std::to_string(s.imageWidth) + " x " +
               std::to_string(s.imageHeight) + " image");
    s.tileCount = t.tileCount > 0 ? t.tileCount : static_cast<int>(std::max(0LL, fitY) * s.columns);
    const long long rows = (static_cast<long long>(s.tileCount) + s.columns - 1) / s.columns;
    const long long usedColumns = std::min<long long>(s.columns, s.tileCount);
    if (usedColumns > fitX || rows > fitY)
        Refuse(where + ": " + std::to_string(s.tileCount) + " tiles in " + std::to_string(s.columns) +
               " columns do not fit the " + std::to_string(s.imageWidth) + " x " + std::to_string(s.imageHeight) +
               " image");
    return s;
}

// Coordinates without negative zeros, so templates read as written by hand.
double Plain(double v) { return v == 0 ? 0.0 : v; }
Json Vec(double x, double y) { return Json::array({Plain(x), Plain(y)}); }
Json Vec(double x, double y, double z) { return Json::array({Plain(x), Plain(y), Plain(z)}); }

// Placement shared by layer and object nodes: only what differs from the defaults is written.
void Place(Json& node, double x, double y, double rotation, bool visible) {
    if (!visible) node["active"] = false;
    if (x != 0 || y != 0 || rotation != 0) {
        Json transform = Json::object();
        transform["position"] = Vec(x, y, 0);
        if (rotation != 0) transform["rotation"] = Vec(0, 0, -rotation);  // Tiled turns clockwise, y down
        node["transform"] = std::move(transform);
    }
}

Json Trigger(const char* type) {
    Json c = Json::object();
    c["type"] = type;
    c["isTrigger"] = true;
    return c;
}

Json ObjectNode(const Object& o, const Map& m, const std::string& layerWhere) {
    const std::string where =
        layerWhere + ": object " + std::to_string(o.id) + (o.name.empty() ? "" : " " + Quoted(o.name));
    const double tw = m.tileWidth, th = m.tileHeight;
    Json node = Json::object();
    node["name"] = o.name;
    Place(node, o.x / tw, m.height - o.y / th, o.rotation, o.visible);
    Json components = Json::array();
    const double w = o.width / tw, h = o.height / th;
    switch (o.kind) {
    case Object::Kind::Rectangle:
        // A rectangle of no size is how older maps mark a point.
        if (w == 0 && h == 0) break;
        if (w == 0 || h == 0) Refuse(where + ": a rectangle without area");
        components.push_back(Trigger("BoxCollider2D"));
        components.back()["size"] = Vec(w, h);
        components.back()["offset"] = Vec(w / 2, -h / 2);  // (x, y) is its top-left corner
        break;
    case Object::Kind::Ellipse:
        if (w == 0 || h == 0) Refuse(where + ": an ellipse without area");
        if (std::fabs(w - h) > 1e-6 * std::max(w, h))
            Refuse(where + ": an ellipse that is not a circle (" + std::to_string(w) + " x " + std::to_string(h) +
                   " tiles) is not supported; use a polygon");
        components.push_back(Trigger("CircleCollider2D"));
        components.back()["radius"] = w / 2;
        components.back()["offset"] = Vec(w / 2, -h / 2);
        break;
    case Object::Kind::Point: break;
    case Object::Kind::Polygon:
    case Object::Kind::Polyline: {
        Json points = Json::array();
        double area = 0;
        for (std::size_t i = 0; i < o.points.size(); ++i) {
            const auto& [x, y] = o.points[i];
            const auto& [nx, ny] = o.points[(i + 1) % o.points.size()];
            area += x * ny - nx * y;
            points.push_back(Vec(x / tw, -y / th));
        }
        if (o.kind == Object::Kind::Polygon && std::fabs(area) < 1e-9) Refuse(where + ": a polygon without area");
        components.push_back(Trigger(o.kind == Object::Kind::Polygon ? "PolygonCollider2D" : "EdgeCollider2D"));
        components.back()["points"] = std::move(points);
        break;
    }
    }
    if (!components.empty()) node["components"] = std::move(components);
    return node;
}

struct Color {
    double r, g, b, a;
};

Color LayerColor(const Layer& l) {
    auto channel = [&](int shift) { return ((l.tint >> shift) & 0xFF) / 255.0; };
    return {channel(16), channel(8), channel(0), channel(24) * l.opacity};
}

Json TileLayerNode(const Layer& l, const Map& m, const std::vector<TileSheet>& sheets, int sortingOrder) {
    const std::string where = "layer " + Quoted(l.name);
    Json node = Json::object();
    node["name"] = l.name;
    Place(node, l.offsetX / m.tileWidth, -l.offsetY / m.tileHeight, 0, l.visible);
    Json tilemap = Json::object();
    tilemap["type"] = "Tilemap";
    tilemap["sortingOrder"] = sortingOrder;
    Color c = LayerColor(l);
    if (c.r != 1 || c.g != 1 || c.b != 1 || c.a != 1) tilemap["color"] = Json::array({c.r, c.g, c.b, c.a});

    // A palette of the tiles the layer uses, in the order the cells first use them.
    std::map<std::uint32_t, std::uint32_t> paletteIndex;
    Json palette = Json::array();
    Json data = Json::array();
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const std::uint32_t raw = l.gids[static_cast<std::size_t>(m.height - 1 - y) * m.width + x];
            const std::uint32_t id = raw & GID_MASK;
            if (id == 0) {
                data.push_back(0);
                continue;
            }
            auto [it, fresh] = paletteIndex.emplace(id, static_cast<std::uint32_t>(paletteIndex.size() + 1));
            if (fresh) {
                std::size_t owner = 0;
                for (std::size_t i = 0; i < m.tilesets.size(); ++i)
                    if (static_cast<std::uint32_t>(m.tilesets[i].firstGid) <= id) owner = i;
                const TileSheet& sheet = sheets[owner];
                const std::uint32_t local = id - static_cast<std::uint32_t>(m.tilesets[owner].firstGid);
                if (local >= static_cast<std::uint32_t>(sheet.tileCount))
                    Refuse(where + ": the tile id " + std::to_string(id) + " is past the " +
                           std::to_string(sheet.tileCount) + " tiles of " + TilesetName(m.tilesets[owner]));
                int rect[4];
                sheet.Rect(static_cast<int>(local), rect);
                Json entry = Json::object();
                entry["texture"] = sheet.image;
                entry["rect"] = Json::array({rect[0], rect[1], rect[2], rect[3]});
                palette.push_back(std::move(entry));
            }
            data.push_back(it->second | (raw & FLIP_BITS));
        }
    Json tiles = Json::object();
    tiles["origin"] = Json::array({0, 0});
    tiles["size"] = Json::array({m.width, m.height});
    tiles["palette"] = std::move(palette);
    tiles["data"] = std::move(data);
    tilemap["tiles"] = std::move(tiles);
    node["components"] = Json::array({std::move(tilemap)});
    return node;
}

int SortingOrderOf(const Layer& l, int fallback) {
    auto it = l.properties.find("sortingOrder");
    if (it == l.properties.end()) return fallback;
    try {
        std::size_t used = 0;
        long long v = std::stoll(it->second, &used);
        if (used == it->second.size() && v >= -32768 && v <= 32767) return static_cast<int>(v);
    } catch (const std::exception&) {}
    Refuse("layer " + Quoted(l.name) + ": the property sortingOrder " + Quoted(it->second) + " is not a whole number");
}

}  // namespace

void TileSheet::Rect(int id, int out[4]) const {
    const int col = id % columns, row = id / columns;
    const int top = margin + row * (tileHeight + spacing);
    out[0] = margin + col * (tileWidth + spacing);
    out[1] = imageHeight - top - tileHeight;  // sheets count from the lower-left corner
    out[2] = tileWidth;
    out[3] = tileHeight;
}

std::string ImportMap(const Map& m, const std::string& mapPath, const ImageSizeLookup& images, ImportedMap* out) {
    try {
        ImportedMap result;
        const std::string folder = FolderOf(mapPath);
        for (const Tileset& t : m.tilesets) result.sheets.push_back(SheetOf(t, folder, images));

        // The blocking layer: the map property "block", "Block" when the map has none.
        auto blockProperty = m.properties.find("block");
        const std::string blockName = blockProperty == m.properties.end() ? "Block" : blockProperty->second;
        int blockLayers = 0, sameName = 0;
        for (const Layer& l : m.layers)
            if (l.name == blockName) (l.kind == Layer::Kind::Tiles ? blockLayers : sameName)++;
        if (blockProperty != m.properties.end() && blockLayers == 0)
            Refuse("the map property block names " + Quoted(blockName) + ", and no tile layer has that name");
        if (blockLayers > 1 || (blockLayers == 1 && sameName > 0))
            Refuse("more than one layer is named " + Quoted(blockName) + ", the blocking layer's name");
        if (blockLayers == 1 && blockName.find('/') != std::string::npos)
            Refuse("the blocking layer's name " + Quoted(blockName) + " has a '/' in it");

        Json root = Json::object();
        root["name"] = StemOf(mapPath);
        Json controller = Json::object();
        controller["type"] = "SceneController";
        controller["size"] = Json::array({m.width, m.height});
        if (blockLayers == 1) controller["block"] = blockName;
        Json bounds = Json::object();
        bounds["type"] = "BoxCollider2D";
        bounds["size"] = Vec(m.width, m.height);
        bounds["offset"] = Vec(m.width / 2.0, m.height / 2.0);
        root["components"] = Json::array({std::move(controller), std::move(bounds)});

        int tileLayers = 0;
        for (const Layer& l : m.layers) tileLayers += l.kind == Layer::Kind::Tiles;
        Json children = Json::array();
        int tileIndex = 0;
        for (const Layer& l : m.layers) {
            if (l.kind == Layer::Kind::Tiles) {
                // Below the sprites (order 0), in the map's drawing order.
                children.push_back(TileLayerNode(l, m, result.sheets, SortingOrderOf(l, tileIndex++ - tileLayers)));
                continue;
            }
            const std::string where = "layer " + Quoted(l.name);
            Json node = Json::object();
            node["name"] = l.name;
            Place(node, l.offsetX / m.tileWidth, -l.offsetY / m.tileHeight, 0, l.visible);
            Json objects = Json::array();
            for (const Object& o : l.objects) objects.push_back(ObjectNode(o, m, where));
            if (!objects.empty()) node["children"] = std::move(objects);
            children.push_back(std::move(node));
        }
        if (!children.empty()) root["children"] = std::move(children);
        try {
            result.templateJson = root.dump() + "\n";
        } catch (const nlohmann::json::type_error&) {
            Refuse("a layer or object name is not UTF-8 text");
        }
        *out = std::move(result);
        return {};
    } catch (const Refused& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "too large to import";
    }
}

}  // namespace hearth::pack::tiled
