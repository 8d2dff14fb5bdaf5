#include "engine/Tilemap.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Transform.h"

namespace hearth::engine {

void Tilemap::SetBounds(CellBounds bounds) {
    bounds.width = std::max(bounds.width, 0);
    bounds.height = std::max(bounds.height, 0);
    std::vector<Tile> tiles(static_cast<std::size_t>(bounds.width) * bounds.height);
    std::size_t count = 0;
    for (int y = mBounds.y; y < mBounds.y + mBounds.height; ++y)
        for (int x = mBounds.x; x < mBounds.x + mBounds.width; ++x) {
            Tile& t = mTiles[Slot(x, y)];
            if (!t.sprite || !bounds.Contains(x, y)) continue;
            tiles[static_cast<std::size_t>(x - bounds.x) + static_cast<std::size_t>(y - bounds.y) * bounds.width] =
                std::move(t);
            ++count;
        }
    mBounds = bounds;
    mTiles = std::move(tiles);
    mCount = count;
}

void Tilemap::CompressBounds() {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int y = mBounds.y; y < mBounds.y + mBounds.height; ++y)
        for (int x = mBounds.x; x < mBounds.x + mBounds.width; ++x)
            if (mTiles[Slot(x, y)].sprite) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    SetBounds(x0 > x1 ? CellBounds{} : CellBounds{x0, y0, x1 - x0 + 1, y1 - y0 + 1});
}

void Tilemap::SetTile(int x, int y, std::shared_ptr<Sprite> sprite, std::uint8_t flags) {
    if (!mBounds.Contains(x, y)) {
        if (!sprite) return;
        if (mBounds.width == 0 || mBounds.height == 0) {
            SetBounds({x, y, 1, 1});
        } else {
            int x0 = std::min(mBounds.x, x), y0 = std::min(mBounds.y, y);
            int x1 = std::max(mBounds.x + mBounds.width, x + 1), y1 = std::max(mBounds.y + mBounds.height, y + 1);
            SetBounds({x0, y0, x1 - x0, y1 - y0});
        }
    }
    Tile& t = mTiles[Slot(x, y)];
    if (t.sprite && !sprite) --mCount;
    if (!t.sprite && sprite) ++mCount;
    t.sprite = std::move(sprite);
    t.flags = t.sprite ? flags : 0;
}

const Tile* Tilemap::GetTile(int x, int y) const {
    if (!mBounds.Contains(x, y)) return nullptr;
    const Tile& t = mTiles[Slot(x, y)];
    return t.sprite ? &t : nullptr;
}

std::vector<const Tile*> Tilemap::GetTilesBlock(CellBounds block) const {
    std::vector<const Tile*> out;
    out.reserve(static_cast<std::size_t>(std::max(block.width, 0)) * std::max(block.height, 0));
    for (int y = block.y; y < block.y + block.height; ++y)
        for (int x = block.x; x < block.x + block.width; ++x) out.push_back(GetTile(x, y));
    return out;
}

void Tilemap::ClearAllTiles() {
    for (Tile& t : mTiles) t = Tile{};
    mCount = 0;
}

glm::vec3 Tilemap::CellToLocal(glm::ivec2 cell) const {
    return {static_cast<float>(cell.x) * mCellSize.x, static_cast<float>(cell.y) * mCellSize.y, 0.0f};
}

glm::ivec2 Tilemap::LocalToCell(glm::vec3 local) const {
    return {static_cast<int>(std::floor(local.x / mCellSize.x)), static_cast<int>(std::floor(local.y / mCellSize.y))};
}

glm::vec3 Tilemap::CellToWorld(glm::ivec2 cell) const { return GetTransform()->TransformPoint(CellToLocal(cell)); }

glm::ivec2 Tilemap::WorldToCell(glm::vec3 world) const {
    return LocalToCell(GetTransform()->InverseTransformPoint(world));
}

}  // namespace hearth::engine
