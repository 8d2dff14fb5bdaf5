#pragma once
// A read Tiled map as a node template of the host (docs/content.md, "Tiled maps"): the root node
// carries the scene controller (size = the map's cells, block = the blocking layer) and a box
// over the whole map for the follow camera's confiner; each tile layer becomes a child with a
// Tilemap, each object layer a child whose objects are nodes with trigger colliders or, for
// points, empty nodes. One unit per tile, y up, origin at the map's lower-left corner: Tiled's
// row r is cell row height - 1 - r.
//
// Pure: image sizes come from the caller. Any thread.
#include <functional>
#include <string>
#include <vector>

#include "TiledMap.h"

namespace hearth::pack::tiled {

// How a tileset image is cut into tiles: what the packer needs to give the image its sprites.
struct TileSheet {
    std::string image;  // content path ("Maps/tiles.png")
    int imageWidth = 0, imageHeight = 0;
    int tileWidth = 0, tileHeight = 0, margin = 0, spacing = 0, columns = 0, tileCount = 0;
    bool operator==(const TileSheet&) const = default;
    // Tile `id`'s rect in image pixels from the lower-left corner: x, y, width, height.
    void Rect(int id, int out[4]) const;
};

struct ImportedMap {
    std::string templateJson;       // the node template document
    std::vector<TileSheet> sheets;  // one per tileset, in the map's order
};

// The size of an image by its content path; false when there is no such image in content/.
using ImageSizeLookup = std::function<bool(const std::string& contentPath, int* width, int* height)>;

// `mapPath` is the map's content path ("Maps/town.tmx"); the template's root is named after its
// file without the extension. Returns "" or why the map cannot be imported.
std::string ImportMap(const Map& map, const std::string& mapPath, const ImageSizeLookup& images, ImportedMap* out);

}  // namespace hearth::pack::tiled
