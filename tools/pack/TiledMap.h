#pragma once
// Reader of Tiled maps: the XML form (.tmx, tilesets .tsx) and the JSON form (.tmj, tilesets
// .tsj), limited to what the host draws exactly as the editor does: orthogonal finite maps; tile
// layers in CSV, XML tiles, base64, base64 + zlib or base64 + gzip; tilesets cut on a grid from
// one image, embedded or in their own file; object layers of rectangles, ellipses, points,
// polygons and polylines. Anything else is refused with a message naming the feature or the
// fault (docs/content.md lists the subset), never read half-way.
//
// Pure functions over bytes: files beside the map are read through the caller's FileReader, so
// the packer decides what a map may reach. Coordinates stay as Tiled writes them (pixels, y
// down); TiledImport turns them into the host's units. Any thread; no shared state.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hearth::pack::tiled {

// Flip bits of a global tile id; the rest (below 0x10000000) is the id. Bit 0x10000000 only means
// something on hexagonal maps and is cleared on reading.
constexpr std::uint32_t FLIP_X = 0x80000000u;
constexpr std::uint32_t FLIP_Y = 0x40000000u;
constexpr std::uint32_t FLIP_DIAGONAL = 0x20000000u;
constexpr std::uint32_t FLIP_BITS = FLIP_X | FLIP_Y | FLIP_DIAGONAL;
constexpr std::uint32_t GID_MASK = 0x0FFFFFFFu;
// The most cells a map may have (what a tile-map layer of a node template holds).
constexpr long long MAX_CELLS = 1LL << 24;

struct Tileset {
    int firstGid = 0;
    std::string name;
    std::string source;                   // the tileset file, relative to the map's folder; empty when embedded
    std::string image;                    // relative to the map's folder, normalized ("../Art/tiles.png")
    int imageWidth = 0, imageHeight = 0;  // as the tileset writes them; 0 when it does not
    int tileWidth = 0, tileHeight = 0, margin = 0, spacing = 0;
    int columns = 0, tileCount = 0;  // 0 when not written: worked out from the image
};

struct Object {
    enum class Kind { Rectangle, Ellipse, Point, Polygon, Polyline };
    int id = 0;
    std::string name;
    Kind kind = Kind::Rectangle;
    double x = 0, y = 0, width = 0, height = 0;  // pixels from the map's top-left corner, y down
    double rotation = 0;                         // degrees clockwise around (x, y)
    bool visible = true;
    std::vector<std::pair<double, double>> points;  // polygons, polylines: pixels from (x, y)
};

struct Layer {
    enum class Kind { Tiles, Objects };
    Kind kind = Kind::Tiles;
    std::string name;
    bool visible = true;
    double opacity = 1, offsetX = 0, offsetY = 0;  // offsets in pixels, y down
    std::uint32_t tint = 0xFFFFFFFFu;              // 0xAARRGGBB
    std::map<std::string, std::string> properties;
    std::vector<std::uint32_t> gids;  // tile layers: width * height ids with flip bits, top row first
    std::vector<Object> objects;
};

struct Map {
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    std::map<std::string, std::string> properties;  // values as text ("true", "3", "Walls")
    std::vector<Tileset> tilesets;                  // by rising firstGid
    std::vector<Layer> layers;                      // in drawing order, bottom first
};

enum class Format { Xml, Json };
// ".tmx" and ".tsx" (any letter case) are XML; everything else is read as JSON.
Format FormatOf(std::string_view path);

// Reads a file beside the map: `path` is relative to the map's folder, normalized, '/'-separated.
// False when there is no such file (or the caller will not give it).
using FileReader = std::function<bool(const std::string& path, std::string* bytes)>;

// Reads a map. Returns "" on success; otherwise why the map is refused, naming the layer, tileset
// or object involved ("layer \"Ground\": 15 cells, the map has 16"). `map` is complete only on
// success.
std::string ReadMap(std::string_view bytes, Format format, const FileReader& read, Map* map);

// The tile data helpers, exposed for tests. Each returns "" or why the text is refused.
std::string DecodeBase64(std::string_view text, std::string* bytes);
// Inflates a zlib stream (gzip = false) or a gzip file (gzip = true) that must give exactly
// `expected` bytes; the output is never allowed to grow past that.
std::string Inflate(std::string_view compressed, bool gzip, std::size_t expected, std::string* bytes);

}  // namespace hearth::pack::tiled
