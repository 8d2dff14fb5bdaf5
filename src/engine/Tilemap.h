#pragma once
// A tile-map layer: a grid of cells in the node's local space, each empty or holding a tile (a
// sprite drawn over the whole cell, optionally mirrored). Cell (x, y) covers local x in
// [x * cellSize.x, (x + 1) * cellSize.x) and likewise for y (y up). The cell bounds are the block
// of cells the layer stores: set by SetBounds, grown by SetTile, shrunk by CompressBounds.
//
// Drawing: with the sprites, seen through the main camera, ordered by sortingOrder like sprite
// renderers (a map's layers usually sort below the characters).
//
// Ownership: a component of its node; tiles share their sprites. Main thread only.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace hearth::engine {

// A block of cells: the minimum corner and the extent (z ignored: layers are flat).
struct CellBounds {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int cx, int cy) const { return cx >= x && cy >= y && cx < x + width && cy < y + height; }
    bool operator==(const CellBounds&) const = default;
};

struct Tile {
    // Applied diagonal first, then x, then y, as map editors do. The diagonal flip swaps the
    // image's x and y counted from its top-left corner.
    enum : std::uint8_t { FLIP_X = 1, FLIP_Y = 2, FLIP_DIAGONAL = 4 };
    std::shared_ptr<Sprite> sprite;
    std::uint8_t flags = 0;
};

class Tilemap : public Component {
public:
    CellBounds GetCellBounds() const { return mBounds; }
    // Keeps the tiles that stay inside.
    void SetBounds(CellBounds bounds);
    void CompressBounds();

    // A null sprite clears the cell.
    void SetTile(int x, int y, std::shared_ptr<Sprite> sprite, std::uint8_t flags = 0);
    const Tile* GetTile(int x, int y) const;  // null for an empty cell
    bool HasTile(int x, int y, int z = 0) const { return z == 0 && GetTile(x, y) != nullptr; }
    // The tiles of a block, x fastest, null for empty cells.
    std::vector<const Tile*> GetTilesBlock(CellBounds block) const;
    std::size_t TileCount() const { return mCount; }
    void ClearAllTiles();
    // The bounds and every tile of `other` (tiles share their sprites).
    void CopyTilesFrom(const Tilemap& other) {
        mBounds = other.mBounds;
        mTiles = other.mTiles;
        mCount = other.mCount;
    }

    glm::vec2 GetCellSize() const { return mCellSize; }
    void SetCellSize(glm::vec2 size) { mCellSize = size; }
    // The lower-left corner of a cell, and the cell holding a point.
    glm::vec3 CellToLocal(glm::ivec2 cell) const;
    glm::ivec2 LocalToCell(glm::vec3 local) const;
    glm::vec3 CellToWorld(glm::ivec2 cell) const;
    glm::ivec2 WorldToCell(glm::vec3 world) const;

    glm::vec4 GetColor() const { return mColor; }
    void SetColor(const glm::vec4& color) { mColor = color; }
    int GetSortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int order) { mSortingOrder = order; }

private:
    std::size_t Slot(int x, int y) const {
        return static_cast<std::size_t>(x - mBounds.x) + static_cast<std::size_t>(y - mBounds.y) * mBounds.width;
    }

    CellBounds mBounds;
    std::vector<Tile> mTiles;  // mBounds.width * mBounds.height, row by row
    std::size_t mCount = 0;
    glm::vec2 mCellSize{1.0f};
    glm::vec4 mColor{1.0f};
    int mSortingOrder = 0;
};

}  // namespace hearth::engine
