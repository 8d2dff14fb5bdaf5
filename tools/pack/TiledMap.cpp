#include "TiledMap.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <stdexcept>

namespace hearth::pack::tiled {

namespace {

using nlohmann::json;

// A refusal inside the reader; ReadMap turns it into its returned text.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void Refuse(const std::string& why) { throw Refused(why); }

// JSON documents nest a few levels (map, layers, objects, points, properties); anything deeper is
// not a map, and a depth limit keeps a hostile file from exhausting the stack.
constexpr int MAX_JSON_DEPTH = 32;
constexpr int MAX_TILE_SIZE = 1 << 14;  // pixels
constexpr long long MAX_FIRST_GID = GID_MASK;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool ParseInt(std::string_view s, long long* out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseNumber(std::string_view s, double* out) {
    std::string text(Trim(s));
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(*out);
}

// "#AARRGGBB" or "#RRGGBB", the '#' optional; alpha 0xFF when not written.
bool ParseColor(std::string_view s, std::uint32_t* out) {
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return false;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    *out = s.size() == 6 ? (0xFF000000u | v) : v;
    return true;
}

// A path written in the map or a tileset, joined to the folder it is relative to.
std::string JoinPath(const std::string& folder, std::string_view path, const std::string& where) {
    if (path.empty()) Refuse(where + ": an empty file path");
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.front() == '/' || p.find(':') != std::string::npos)
        Refuse(where + ": the path " + Quoted(path) + " is not relative to the map");
    namespace fs = std::filesystem;
    return (fs::path(folder) / fs::path(p)).lexically_normal().generic_string();
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Attribute and key readers: a value that is present must be well formed ------------------------

long long XmlInt(const pugi::xml_node& n, const char* name, long long def, const std::string& where, long long lo,
                 long long hi) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return def;
    long long v = 0;
    if (!ParseInt(a.value(), &v)) Refuse(where + ": " + name + " " + Quoted(a.value()) + " is not a whole number");
    if (v < lo || v > hi)
        Refuse(where + ": " + name + " " + std::to_string(v) + " is outside " + std::to_string(lo) + " to " +
               std::to_string(hi));
    return v;
}

long long XmlRequiredInt(const pugi::xml_node& n, const char* name, const std::string& where, long long lo,
                         long long hi) {
    if (!n.attribute(name)) Refuse(where + ": no " + name);
    return XmlInt(n, name, 0, where, lo, hi);
}

double XmlNumber(const pugi::xml_node& n, const char* name, double def, const std::string& where) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return def;
    double v = 0;
    if (!ParseNumber(a.value(), &v)) Refuse(where + ": " + name + " " + Quoted(a.value()) + " is not a number");
    return v;
}

bool XmlBool(const pugi::xml_node& n, const char* name, bool def, const std::string& where) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return def;
    std::string_view v = a.value();
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    Refuse(where + ": " + name + " " + Quoted(v) + " is not 0 or 1");
}

const json* Key(const json& o, const char* name) {
    auto it = o.find(name);
    return it == o.end() || it->is_null() ? nullptr : &*it;
}

long long JsonInt(const json& o, const char* name, long long def, const std::string& where, long long lo,
                  long long hi) {
    const json* v = Key(o, name);
    if (!v) return def;
    long long x = 0;
    if (v->is_number_integer())
        x = v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(LLONG_MAX)
                ? LLONG_MAX
                : v->get<long long>();
    else if (v->is_number_float() && std::isfinite(v->get<double>()) &&
             std::floor(v->get<double>()) == v->get<double>() && std::fabs(v->get<double>()) < 9e15)
        x = static_cast<long long>(v->get<double>());
    else
        Refuse(where + ": " + name + " is not a whole number");
    if (x < lo || x > hi)
        Refuse(where + ": " + name + " " + std::to_string(x) + " is outside " + std::to_string(lo) + " to " +
               std::to_string(hi));
    return x;
}

long long JsonRequiredInt(const json& o, const char* name, const std::string& where, long long lo, long long hi) {
    if (!Key(o, name)) Refuse(where + ": no " + name);
    return JsonInt(o, name, 0, where, lo, hi);
}

double JsonNumber(const json& o, const char* name, double def, const std::string& where) {
    const json* v = Key(o, name);
    if (!v) return def;
    if (!v->is_number() || !std::isfinite(v->get<double>())) Refuse(where + ": " + name + " is not a number");
    return v->get<double>();
}

bool JsonBool(const json& o, const char* name, bool def, const std::string& where) {
    const json* v = Key(o, name);
    if (!v) return def;
    if (!v->is_boolean()) Refuse(where + ": " + name + " is not true or false");
    return v->get<bool>();
}

std::string JsonString(const json& o, const char* name, const std::string& where) {
    const json* v = Key(o, name);
    if (!v) return {};
    if (!v->is_string()) Refuse(where + ": " + name + " is not a string");
    return v->get<std::string>();
}

const json& JsonArray(const json& o, const char* name, const std::string& where) {
    static const json EMPTY = json::array();
    const json* v = Key(o, name);
    if (!v) return EMPTY;
    if (!v->is_array()) Refuse(where + ": " + name + " is not an array");
    return *v;
}

// Properties -------------------------------------------------------------------------------------

void ReadXmlProperties(const pugi::xml_node& owner, const std::string& where, std::map<std::string, std::string>& out) {
    for (pugi::xml_node p : owner.child("properties").children("property")) {
        // Multi-line strings are written as the element's text instead of a value attribute.
        pugi::xml_attribute value = p.attribute("value");
        out[p.attribute("name").value()] = value ? value.value() : p.text().get();
    }
    (void)where;
}

void ReadJsonProperties(const json& owner, const std::string& where, std::map<std::string, std::string>& out) {
    for (const json& p : JsonArray(owner, "properties", where)) {
        if (!p.is_object()) Refuse(where + ": a property is not an object");
        const std::string name = JsonString(p, "name", where);
        const json* v = Key(p, "value");
        out[name] = !v ? std::string() : v->is_string() ? v->get<std::string>() : v->dump();
    }
}

// Layer data -------------------------------------------------------------------------------------

std::string CountFault(std::size_t got, std::size_t want) {
    return std::to_string(got) + " cells, the map has " + std::to_string(want) +
           (got < want ? " (too short)" : " (too long)");
}

std::uint32_t CellValue(long long v, std::size_t index, const std::string& where) {
    if (v < 0 || v > 0xFFFFFFFFLL) Refuse(where + ": cell " + std::to_string(index + 1) + " is not a tile id");
    return static_cast<std::uint32_t>(v);
}

std::vector<std::uint32_t> ParseCsv(std::string_view text, std::size_t cells, const std::string& where) {
    std::vector<std::uint32_t> out;
    out.reserve(std::min<std::size_t>(cells, 1 << 20));
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string_view token =
            Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const bool last = comma == std::string_view::npos;
        if (token.empty()) {
            if (last && !out.empty()) break;  // a comma after the last cell
            Refuse(where + ": an empty CSV cell after cell " + std::to_string(out.size()));
        }
        long long v = 0;
        if (!ParseInt(token, &v))
            Refuse(where + ": CSV cell " + std::to_string(out.size() + 1) + " " + Quoted(token.substr(0, 20)) +
                   " is not a number");
        out.push_back(CellValue(v, out.size(), where));
        if (out.size() > cells)
            Refuse(where + ": more than " + std::to_string(cells) + " cells, the map has " + std::to_string(cells) +
                   " (too long)");
        if (last) break;
        start = comma + 1;
    }
    if (out.size() != cells) Refuse(where + ": " + CountFault(out.size(), cells));
    return out;
}

std::vector<std::uint32_t> Base64Cells(std::string_view text, const std::string& compression, std::size_t cells,
                                       const std::string& where) {
    if (compression == "zstd") Refuse(where + ": zstd-compressed layer data is not supported (use zlib or gzip)");
    if (!compression.empty() && compression != "zlib" && compression != "gzip")
        Refuse(where + ": unknown compression " + Quoted(compression));
    std::string raw;
    if (std::string why = DecodeBase64(text, &raw); !why.empty()) Refuse(where + ": " + why);
    const std::size_t expected = cells * 4;
    if (!compression.empty()) {
        std::string inflated;
        if (std::string why = Inflate(raw, compression == "gzip", expected, &inflated); !why.empty())
            Refuse(where + ": " + compression + " data: " + why);
        raw = std::move(inflated);
    } else if (raw.size() != expected) {
        if (raw.size() % 4 != 0)
            Refuse(where + ": " + std::to_string(raw.size()) + " bytes of data, not whole 4-byte cells");
        Refuse(where + ": " + CountFault(raw.size() / 4, cells));
    }
    std::vector<std::uint32_t> out(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(raw.data() + i * 4);
        out[i] = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                 static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    return out;
}

// Objects ----------------------------------------------------------------------------------------

std::vector<std::pair<double, double>> ParsePoints(std::string_view text, const std::string& where) {
    std::vector<std::pair<double, double>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        std::string_view pair = text.substr(i, end - i);
        auto comma = pair.find(',');
        double x = 0, y = 0;
        if (comma == std::string_view::npos || !ParseNumber(pair.substr(0, comma), &x) ||
            !ParseNumber(pair.substr(comma + 1), &y))
            Refuse(where + ": the point " + Quoted(pair.substr(0, 40)) + " is not x,y");
        out.emplace_back(x, y);
        i = end;
    }
    return out;
}

void CheckObject(const Object& o, const std::string& where) {
    using Kind = Object::Kind;
    if (o.kind == Kind::Polygon && o.points.size() < 3) Refuse(where + ": a polygon needs 3 points or more");
    if (o.kind == Kind::Polyline && o.points.size() < 2) Refuse(where + ": a polyline needs 2 points or more");
    if ((o.kind == Kind::Rectangle || o.kind == Kind::Ellipse) && (o.width < 0 || o.height < 0))
        Refuse(where + ": a negative size");
}

std::string ObjectWhere(const std::string& layerWhere, int id, const std::string& name) {
    return layerWhere + ": object " + std::to_string(id) + (name.empty() ? "" : " " + Quoted(name));
}

Object ReadXmlObject(const pugi::xml_node& n, const std::string& layerWhere) {
    Object o;
    o.id = static_cast<int>(XmlInt(n, "id", 0, layerWhere + ": an object", 0, INT_MAX));
    o.name = n.attribute("name").value();
    const std::string where = ObjectWhere(layerWhere, o.id, o.name);
    if (n.attribute("template")) Refuse(where + ": object templates are not supported");
    if (n.attribute("gid")) Refuse(where + ": tile objects are not supported");
    o.x = XmlNumber(n, "x", 0, where);
    o.y = XmlNumber(n, "y", 0, where);
    o.width = XmlNumber(n, "width", 0, where);
    o.height = XmlNumber(n, "height", 0, where);
    o.rotation = XmlNumber(n, "rotation", 0, where);
    o.visible = XmlBool(n, "visible", true, where);
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view kind = c.name();
        if (kind == "ellipse")
            o.kind = Object::Kind::Ellipse;
        else if (kind == "point")
            o.kind = Object::Kind::Point;
        else if (kind == "polygon" || kind == "polyline") {
            o.kind = kind == "polygon" ? Object::Kind::Polygon : Object::Kind::Polyline;
            o.points = ParsePoints(c.attribute("points").value(), where);
        } else if (kind == "text")
            Refuse(where + ": text objects are not supported");
        else if (kind != "properties")
            Refuse(where + ": unknown element <" + std::string(kind) + ">");
    }
    CheckObject(o, where);
    return o;
}

Object ReadJsonObject(const json& j, const std::string& layerWhere) {
    if (!j.is_object()) Refuse(layerWhere + ": an object is not a JSON object");
    Object o;
    o.id = static_cast<int>(JsonInt(j, "id", 0, layerWhere + ": an object", 0, INT_MAX));
    o.name = JsonString(j, "name", layerWhere);
    const std::string where = ObjectWhere(layerWhere, o.id, o.name);
    if (Key(j, "template")) Refuse(where + ": object templates are not supported");
    if (Key(j, "gid")) Refuse(where + ": tile objects are not supported");
    if (Key(j, "text")) Refuse(where + ": text objects are not supported");
    o.x = JsonNumber(j, "x", 0, where);
    o.y = JsonNumber(j, "y", 0, where);
    o.width = JsonNumber(j, "width", 0, where);
    o.height = JsonNumber(j, "height", 0, where);
    o.rotation = JsonNumber(j, "rotation", 0, where);
    o.visible = JsonBool(j, "visible", true, where);
    if (JsonBool(j, "ellipse", false, where)) o.kind = Object::Kind::Ellipse;
    if (JsonBool(j, "point", false, where)) o.kind = Object::Kind::Point;
    for (const char* key : {"polygon", "polyline"}) {
        if (!Key(j, key)) continue;
        o.kind = key[4] == 'g' ? Object::Kind::Polygon : Object::Kind::Polyline;
        for (const json& p : JsonArray(j, key, where)) {
            if (!p.is_object()) Refuse(where + ": a point is not {\"x\": x, \"y\": y}");
            o.points.emplace_back(JsonNumber(p, "x", 0, where), JsonNumber(p, "y", 0, where));
        }
    }
    CheckObject(o, where);
    return o;
}

// Tilesets ---------------------------------------------------------------------------------------

void CheckTileset(const Tileset& t, const std::string& where) {
    if (t.image.empty()) Refuse(where + ": tilesets of separate images (image collections) are not supported");
    if (t.tileWidth < 1 || t.tileHeight < 1) Refuse(where + ": no tile size");
}

// `folder`: where the tileset's own paths start, relative to the map's folder.
void ReadXmlTileset(const pugi::xml_node& n, const std::string& folder, const std::string& where, Tileset& t) {
    if (t.name.empty()) t.name = n.attribute("name").value();
    t.tileWidth = static_cast<int>(XmlInt(n, "tilewidth", 0, where, 1, MAX_TILE_SIZE));
    t.tileHeight = static_cast<int>(XmlInt(n, "tileheight", 0, where, 1, MAX_TILE_SIZE));
    t.spacing = static_cast<int>(XmlInt(n, "spacing", 0, where, 0, MAX_TILE_SIZE));
    t.margin = static_cast<int>(XmlInt(n, "margin", 0, where, 0, MAX_TILE_SIZE));
    t.tileCount = static_cast<int>(XmlInt(n, "tilecount", 0, where, 0, GID_MASK));
    t.columns = static_cast<int>(XmlInt(n, "columns", 0, where, 0, 1 << 20));
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view kind = c.name();
        if (kind == "image") {
            if (c.child("data")) Refuse(where + ": images embedded in the tileset are not supported");
            if (c.attribute("trans"))
                Refuse(where + ": a transparent colour key (trans) is not supported; use the image's alpha");
            t.image = JoinPath(folder, c.attribute("source").value(), where);
            t.imageWidth = static_cast<int>(XmlInt(c, "width", 0, where + ": image", 0, INT_MAX));
            t.imageHeight = static_cast<int>(XmlInt(c, "height", 0, where + ": image", 0, INT_MAX));
        } else if (kind == "tileoffset") {
            if (XmlNumber(c, "x", 0, where) != 0 || XmlNumber(c, "y", 0, where) != 0)
                Refuse(where + ": a tile offset is not supported");
        } else if (kind == "tile") {
            if (c.child("image")) Refuse(where + ": tilesets of separate images (image collections) are not supported");
            if (c.child("animation")) Refuse(where + ": animated tiles are not supported");
        }
        // Terrains, Wang sets, transformations, the editor grid, properties and collision shapes of
        // tiles only matter to the editor.
    }
    CheckTileset(t, where);
}

void ReadJsonTileset(const json& j, const std::string& folder, const std::string& where, Tileset& t) {
    if (!j.is_object()) Refuse(where + ": not a JSON object");
    if (t.name.empty()) t.name = JsonString(j, "name", where);
    t.tileWidth = static_cast<int>(JsonInt(j, "tilewidth", 0, where, 1, MAX_TILE_SIZE));
    t.tileHeight = static_cast<int>(JsonInt(j, "tileheight", 0, where, 1, MAX_TILE_SIZE));
    t.spacing = static_cast<int>(JsonInt(j, "spacing", 0, where, 0, MAX_TILE_SIZE));
    t.margin = static_cast<int>(JsonInt(j, "margin", 0, where, 0, MAX_TILE_SIZE));
    t.tileCount = static_cast<int>(JsonInt(j, "tilecount", 0, where, 0, GID_MASK));
    t.columns = static_cast<int>(JsonInt(j, "columns", 0, where, 0, 1 << 20));
    if (Key(j, "transparentcolor"))
        Refuse(where + ": a transparent colour key is not supported; use the image's alpha");
    if (const json* image = Key(j, "image")) {
        if (!image->is_string()) Refuse(where + ": image is not a string");
        t.image = JoinPath(folder, image->get<std::string>(), where);
    }
    t.imageWidth = static_cast<int>(JsonInt(j, "imagewidth", 0, where, 0, INT_MAX));
    t.imageHeight = static_cast<int>(JsonInt(j, "imageheight", 0, where, 0, INT_MAX));
    if (const json* offset = Key(j, "tileoffset")) {
        if (!offset->is_object()) Refuse(where + ": tileoffset is not an object");
        if (JsonNumber(*offset, "x", 0, where) != 0 || JsonNumber(*offset, "y", 0, where) != 0)
            Refuse(where + ": a tile offset is not supported");
    }
    for (const json& tile : JsonArray(j, "tiles", where)) {
        if (!tile.is_object()) Refuse(where + ": a tile is not an object");
        if (Key(tile, "image")) Refuse(where + ": tilesets of separate images (image collections) are not supported");
        if (Key(tile, "animation")) Refuse(where + ": animated tiles are not supported");
    }
    CheckTileset(t, where);
}

void ReadExternalTileset(const FileReader& read, Tileset& t) {
    const std::string where = "tileset " + Quoted(t.source);
    std::string bytes;
    if (!read || !read(t.source, &bytes)) Refuse(where + ": no such file in content/ (unknown tileset)");
    const std::string folder = FolderOf(t.source);
    if (FormatOf(t.source) == Format::Xml) {
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size())) Refuse(where + ": not an XML document");
        pugi::xml_node n = doc.child("tileset");
        if (!n) Refuse(where + ": no <tileset> element");
        ReadXmlTileset(n, folder, where, t);
    } else {
        json j = json::parse(bytes, nullptr, false);
        if (j.is_discarded()) Refuse(where + ": not a JSON document");
        ReadJsonTileset(j, folder, where, t);
    }
}

// The map ----------------------------------------------------------------------------------------

std::string LayerWhere(const std::string& name) { return "layer " + Quoted(name); }

void CheckHeader(std::string_view orientation, bool infinite) {
    if (orientation != "orthogonal")
        Refuse("orientation " + Quoted(orientation) + ": only orthogonal maps are supported");
    if (infinite) Refuse("infinite maps are not supported (resize the map to a fixed size)");
}

void CheckLayerSize(const Map& m, long long width, long long height, const std::string& where) {
    if (width != m.width || height != m.height)
        Refuse(where + ": " + std::to_string(width) + " x " + std::to_string(height) + " cells on a " +
               std::to_string(m.width) + " x " + std::to_string(m.height) + " map");
}

void CheckParallax(double x, double y, const std::string& where) {
    if (x != 1 || y != 1) Refuse(where + ": parallax scrolling is not supported");
}

void ReadXml(std::string_view bytes, const FileReader& read, Map& m) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed)
        Refuse(std::string("not an XML document: ") + parsed.description() + " at byte " +
               std::to_string(parsed.offset));
    pugi::xml_node map = doc.child("map");
    if (!map) Refuse("no <map> element");
    CheckHeader(map.attribute("orientation") ? map.attribute("orientation").value() : "orthogonal",
                XmlBool(map, "infinite", false, "map"));
    m.width = static_cast<int>(XmlRequiredInt(map, "width", "map", 1, MAX_CELLS));
    m.height = static_cast<int>(XmlRequiredInt(map, "height", "map", 1, MAX_CELLS));
    m.tileWidth = static_cast<int>(XmlRequiredInt(map, "tilewidth", "map", 1, MAX_TILE_SIZE));
    m.tileHeight = static_cast<int>(XmlRequiredInt(map, "tileheight", "map", 1, MAX_TILE_SIZE));
    if (static_cast<long long>(m.width) * m.height > MAX_CELLS)
        Refuse("map: more than " + std::to_string(MAX_CELLS) + " cells");
    const std::size_t cells = static_cast<std::size_t>(m.width) * m.height;
    ReadXmlProperties(map, "map", m.properties);

    for (pugi::xml_node child : map.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view kind = child.name();
        const std::string name = child.attribute("name").value();
        if (kind == "properties" || kind == "editorsettings") continue;
        if (kind == "tileset") {
            Tileset t;
            t.firstGid =
                static_cast<int>(XmlRequiredInt(child, "firstgid", "tileset " + Quoted(name), 1, MAX_FIRST_GID));
            if (pugi::xml_attribute source = child.attribute("source")) {
                t.source = JoinPath("", source.value(), "tileset");
                ReadExternalTileset(read, t);
            } else {
                ReadXmlTileset(child, "", "tileset " + Quoted(name), t);
            }
            m.tilesets.push_back(std::move(t));
            continue;
        }
        if (kind == "imagelayer") Refuse("image layer " + Quoted(name) + ": image layers are not supported");
        if (kind == "group") Refuse("group layer " + Quoted(name) + ": group layers are not supported");
        if (kind != "layer" && kind != "objectgroup") Refuse("unknown element <" + std::string(kind) + "> in the map");

        Layer layer;
        layer.name = name;
        const std::string where = LayerWhere(name);
        layer.visible = XmlBool(child, "visible", true, where);
        layer.opacity = std::clamp(XmlNumber(child, "opacity", 1, where), 0.0, 1.0);
        layer.offsetX = XmlNumber(child, "offsetx", 0, where);
        layer.offsetY = XmlNumber(child, "offsety", 0, where);
        CheckParallax(XmlNumber(child, "parallaxx", 1, where), XmlNumber(child, "parallaxy", 1, where), where);
        if (pugi::xml_attribute tint = child.attribute("tintcolor"); tint && !ParseColor(tint.value(), &layer.tint))
            Refuse(where + ": tintcolor " + Quoted(tint.value()) + " is not #AARRGGBB or #RRGGBB");
        ReadXmlProperties(child, where, layer.properties);
        if (kind == "objectgroup") {
            layer.kind = Layer::Kind::Objects;
            for (pugi::xml_node o : child.children("object")) layer.objects.push_back(ReadXmlObject(o, where));
        } else {
            CheckLayerSize(m, XmlInt(child, "width", m.width, where, 0, MAX_CELLS),
                           XmlInt(child, "height", m.height, where, 0, MAX_CELLS), where);
            pugi::xml_node data = child.child("data");
            if (!data) Refuse(where + ": no <data>");
            if (data.child("chunk")) Refuse(where + ": chunked data (infinite maps) is not supported");
            const std::string encoding = data.attribute("encoding").value();
            const std::string compression = data.attribute("compression").value();
            if (encoding.empty()) {
                if (!compression.empty()) Refuse(where + ": compression without an encoding");
                for (pugi::xml_node tile : data.children("tile")) {
                    if (layer.gids.size() == cells)
                        Refuse(where + ": more than " + std::to_string(cells) + " cells, the map has " +
                               std::to_string(cells) + " (too long)");
                    layer.gids.push_back(
                        CellValue(XmlInt(tile, "gid", 0, where, 0, 0xFFFFFFFFLL), layer.gids.size(), where));
                }
                if (layer.gids.size() != cells) Refuse(where + ": " + CountFault(layer.gids.size(), cells));
            } else if (encoding == "csv") {
                if (!compression.empty()) Refuse(where + ": compressed CSV data");
                layer.gids = ParseCsv(data.text().get(), cells, where);
            } else if (encoding == "base64") {
                layer.gids = Base64Cells(data.text().get(), compression, cells, where);
            } else {
                Refuse(where + ": unknown encoding " + Quoted(encoding));
            }
        }
        m.layers.push_back(std::move(layer));
    }
}

void ReadJson(std::string_view bytes, const FileReader& read, Map& m) {
    json doc;
    try {
        doc = json::parse(bytes.begin(), bytes.end(), [](int depth, json::parse_event_t, json&) {
            if (depth > MAX_JSON_DEPTH)
                throw Refused("not a map: nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
            return true;
        });
    } catch (const json::exception& e) {
        Refuse(std::string("not a JSON document: ") + e.what());
    }
    if (!doc.is_object()) Refuse("not a map: the document is not a JSON object");
    if (const std::string type = JsonString(doc, "type", "map"); !type.empty() && type != "map")
        Refuse("not a map: type " + Quoted(type));
    CheckHeader(Key(doc, "orientation") ? JsonString(doc, "orientation", "map") : "orthogonal",
                JsonBool(doc, "infinite", false, "map"));
    m.width = static_cast<int>(JsonRequiredInt(doc, "width", "map", 1, MAX_CELLS));
    m.height = static_cast<int>(JsonRequiredInt(doc, "height", "map", 1, MAX_CELLS));
    m.tileWidth = static_cast<int>(JsonRequiredInt(doc, "tilewidth", "map", 1, MAX_TILE_SIZE));
    m.tileHeight = static_cast<int>(JsonRequiredInt(doc, "tileheight", "map", 1, MAX_TILE_SIZE));
    if (static_cast<long long>(m.width) * m.height > MAX_CELLS)
        Refuse("map: more than " + std::to_string(MAX_CELLS) + " cells");
    const std::size_t cells = static_cast<std::size_t>(m.width) * m.height;
    ReadJsonProperties(doc, "map", m.properties);

    for (const json& ts : JsonArray(doc, "tilesets", "map")) {
        if (!ts.is_object()) Refuse("a tileset is not a JSON object");
        Tileset t;
        const std::string name = JsonString(ts, "name", "tileset");
        t.firstGid = static_cast<int>(JsonRequiredInt(ts, "firstgid", "tileset " + Quoted(name), 1, MAX_FIRST_GID));
        if (Key(ts, "source")) {
            t.source = JoinPath("", JsonString(ts, "source", "tileset"), "tileset");
            ReadExternalTileset(read, t);
        } else {
            ReadJsonTileset(ts, "", "tileset " + Quoted(name), t);
        }
        m.tilesets.push_back(std::move(t));
    }
    for (const json& l : JsonArray(doc, "layers", "map")) {
        if (!l.is_object()) Refuse("a layer is not a JSON object");
        Layer layer;
        layer.name = JsonString(l, "name", "layer");
        const std::string where = LayerWhere(layer.name);
        const std::string type = JsonString(l, "type", where);
        if (type == "imagelayer") Refuse("image layer " + Quoted(layer.name) + ": image layers are not supported");
        if (type == "group") Refuse("group layer " + Quoted(layer.name) + ": group layers are not supported");
        if (type != "tilelayer" && type != "objectgroup") Refuse(where + ": unknown layer type " + Quoted(type));
        layer.visible = JsonBool(l, "visible", true, where);
        layer.opacity = std::clamp(JsonNumber(l, "opacity", 1, where), 0.0, 1.0);
        layer.offsetX = JsonNumber(l, "offsetx", 0, where);
        layer.offsetY = JsonNumber(l, "offsety", 0, where);
        CheckParallax(JsonNumber(l, "parallaxx", 1, where), JsonNumber(l, "parallaxy", 1, where), where);
        if (const std::string tint = JsonString(l, "tintcolor", where); !tint.empty() && !ParseColor(tint, &layer.tint))
            Refuse(where + ": tintcolor " + Quoted(tint) + " is not #AARRGGBB or #RRGGBB");
        ReadJsonProperties(l, where, layer.properties);
        if (type == "objectgroup") {
            layer.kind = Layer::Kind::Objects;
            for (const json& o : JsonArray(l, "objects", where)) layer.objects.push_back(ReadJsonObject(o, where));
        } else {
            if (Key(l, "chunks")) Refuse(where + ": chunked data (infinite maps) is not supported");
            CheckLayerSize(m, JsonInt(l, "width", m.width, where, 0, MAX_CELLS),
                           JsonInt(l, "height", m.height, where, 0, MAX_CELLS), where);
            const std::string encoding = JsonString(l, "encoding", where);
            const std::string compression = JsonString(l, "compression", where);
            const json* data = Key(l, "data");
            if (!data) Refuse(where + ": no data");
            if (encoding.empty() || encoding == "csv") {
                if (!compression.empty()) Refuse(where + ": compression without base64 encoding");
                if (!data->is_array()) Refuse(where + ": data is not an array of tile ids");
                if (data->size() != cells) Refuse(where + ": " + CountFault(data->size(), cells));
                layer.gids.reserve(cells);
                for (const json& v : *data) {
                    if (!v.is_number_integer())
                        Refuse(where + ": cell " + std::to_string(layer.gids.size() + 1) + " is not a tile id");
                    long long x =
                        v.is_number_unsigned()
                            ? static_cast<long long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1ULL << 40))
                            : v.get<long long>();
                    layer.gids.push_back(CellValue(x, layer.gids.size(), where));
                }
            } else if (encoding == "base64") {
                if (!data->is_string()) Refuse(where + ": base64 data is not a string");
                layer.gids = Base64Cells(data->get<std::string>(), compression, cells, where);
            } else {
                Refuse(where + ": unknown encoding " + Quoted(encoding));
            }
        }
        m.layers.push_back(std::move(layer));
    }
}

// Every painted cell names a tile of a tileset whose tiles have the map's size.
void CheckTiles(Map& m) {
    for (std::size_t i = 0; i < m.tilesets.size(); ++i) {
        const Tileset& t = m.tilesets[i];
        const std::string where = "tileset " + Quoted(t.name.empty() ? t.source : t.name);
        if (i > 0 && t.firstGid <= m.tilesets[i - 1].firstGid)
            Refuse(where + ": firstgid " + std::to_string(t.firstGid) + " is not above the previous tileset's");
        if (t.tileWidth != m.tileWidth || t.tileHeight != m.tileHeight)
            Refuse(where + ": " + std::to_string(t.tileWidth) + " x " + std::to_string(t.tileHeight) +
                   " tiles on a map of " + std::to_string(m.tileWidth) + " x " + std::to_string(m.tileHeight) +
                   " tiles are not supported");
    }
    for (Layer& layer : m.layers)
        for (std::size_t i = 0; i < layer.gids.size(); ++i) {
            std::uint32_t& gid = layer.gids[i];
            gid &= FLIP_BITS | GID_MASK;  // the hexagonal rotation bit means nothing here
            const std::uint32_t id = gid & GID_MASK;
            if (id == 0) continue;
            const Tileset* owner = nullptr;
            for (const Tileset& t : m.tilesets)
                if (static_cast<std::uint32_t>(t.firstGid) <= id) owner = &t;
            const std::string cell = LayerWhere(layer.name) + ": the tile id " + std::to_string(id) + " (row " +
                                     std::to_string(i / m.width + 1) + ", column " + std::to_string(i % m.width + 1) +
                                     ")";
            if (!owner) Refuse(cell + " belongs to no tileset");
            if (owner->tileCount > 0 && id - owner->firstGid >= static_cast<std::uint32_t>(owner->tileCount))
                Refuse(cell + " is past the " + std::to_string(owner->tileCount) + " tiles of tileset " +
                       Quoted(owner->name.empty() ? owner->source : owner->name));
        }
}

}  // namespace

Format FormatOf(std::string_view path) {
    auto dot = path.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "tmx" || ext == "tsx" ? Format::Xml : Format::Json;
}

std::string DecodeBase64(std::string_view text, std::string* bytes) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    bytes->clear();
    bytes->reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int count = 0, padding = 0;
    for (char c : text) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            ++padding;
            if (padding > 2) return "base64 data with more than two '=' at its end";
            continue;
        }
        int v = value(c);
        if (v < 0 || padding > 0) return "base64 data with the character " + Quoted(std::string(1, c)) + " in it";
        group = group << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            bytes->push_back(static_cast<char>(group >> 16));
            bytes->push_back(static_cast<char>(group >> 8));
            bytes->push_back(static_cast<char>(group));
            group = 0;
            count = 0;
        }
    }
    if ((count + padding) % 4 != 0 || (padding > 0 && count + padding != 4) || count == 1)
        return "base64 data that does not end on a whole group";
    if (count == 2) bytes->push_back(static_cast<char>(group >> 4));
    if (count == 3) {
        bytes->push_back(static_cast<char>(group >> 10));
        bytes->push_back(static_cast<char>(group >> 2));
    }
    return {};
}

std::string Inflate(std::string_view compressed, bool gzip, std::size_t expected, std::string* bytes) {
    if (compressed.size() > UINT_MAX || expected >= UINT_MAX) return "too large";
    z_stream zs{};
    if (inflateInit2(&zs, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return "cannot start inflating";
    // One byte of room past the expected size tells "longer" from "exactly".
    bytes->assign(expected + 1, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = reinterpret_cast<Bytef*>(bytes->data());
    zs.avail_out = static_cast<uInt>(bytes->size());
    const int rc = inflate(&zs, Z_FINISH);
    const std::size_t produced = bytes->size() - zs.avail_out;
    const uInt left = zs.avail_in;
    const std::string message = zs.msg ? zs.msg : "";
    inflateEnd(&zs);
    bytes->resize(std::min(produced, expected));
    auto cells = [](std::size_t n) {
        return std::to_string(n / 4) + (n % 4 ? " cells and " + std::to_string(n % 4) + " bytes" : " cells");
    };
    if (rc == Z_STREAM_END) {
        if (produced != expected)
            return cells(produced) + ", the map has " + std::to_string(expected / 4) +
                   (produced < expected ? " (too short)" : " (too long)");
        if (left != 0) return "bytes after the end of the compressed stream";
        return {};
    }
    if (zs.avail_out == 0 && produced > expected)
        return "more than the map's " + std::to_string(expected / 4) + " cells (too long)";
    if (rc == Z_BUF_ERROR) return "the compressed stream is cut short";
    return "corrupt: " + (message.empty() ? std::string("inflate error ") + std::to_string(rc) : message);
}

std::string ReadMap(std::string_view bytes, Format format, const FileReader& read, Map* map) {
    Map m;
    try {
        if (format == Format::Xml)
            ReadXml(bytes, read, m);
        else
            ReadJson(bytes, read, m);
        CheckTiles(m);
    } catch (const Refused& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "too large to read";
    }
    *map = std::move(m);
    return {};
}

}  // namespace hearth::pack::tiled
