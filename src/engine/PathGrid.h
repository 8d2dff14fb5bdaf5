#pragma once
// The grid path finder: a grid of cell costs and an A* search over it.
//
// Cells are stored row by row (index = x + y * width). Costs are floats of at least 1;
// +infinity marks a blocked cell. A query walks a movement pattern (offsets with cost factors)
// and returns the cells from start to end, both included, or nothing when the end is blocked or
// cannot be reached.
//
// Which of several equal-cost paths comes back is fixed: the open list is ordered by expected
// cost (recorded cost + Manhattan distance), first in, first out among equal expected costs;
// the pattern's offsets are tried in order; a target is accepted when it has no recorded cost yet
// or a strictly lower one is found. There is no closed list. The start cell is never accepted as
// anyone's successor, so the rebuild from the end always reaches it.
//
// Ownership: a grid owns its costs and its search scratch (reused across queries, so a query
// allocates only its result). Not thread-safe: one grid, one thread at a time.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace hearth::engine::paths {

// A cell position.
struct Position {
    std::int32_t X = 0;
    std::int32_t Y = 0;

    bool Equals(const Position& other) const { return X == other.X && Y == other.Y; }
    bool operator==(const Position& other) const { return Equals(other); }
    Position operator+(const Position& o) const { return {X + o.X, Y + o.Y}; }
    Position operator-(const Position& o) const { return {X - o.X, Y - o.Y}; }
    // "Position: (3, 4)".
    std::string ToString() const;
    std::int32_t GetHashCode() const;
};

// One step of a movement pattern: a displacement and the factor its target's cost is taken by.
struct Offset {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    float cost = 1.0f;
};

// Left, down, right, up, each with factor 1: the four unit moves without diagonals.
const std::vector<Offset>& LateralMoves();

class Grid {
public:
    static constexpr float BLOCKED = std::numeric_limits<float>::infinity();

    // Every cell starts at defaultCost. Negative sizes count as 0.
    Grid(int width, int height, float defaultCost = 1.0f);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    float DefaultCost() const { return mDefaultCost; }

    // Refuses a cost below 1 by throwing std::invalid_argument ("Argument with value 0.5 is
    // invalid. ..."). A cell outside the grid changes nothing and logs one line naming the
    // coordinate that is out of range.
    void SetCellCost(Position cell, float cost);
    void BlockCell(Position cell) { SetCellCost(cell, BLOCKED); }
    void UnblockCell(Position cell) { SetCellCost(cell, mDefaultCost); }
    // Throws std::out_of_range with the same texts for a cell outside the grid.
    float GetCellCost(Position cell) const;
    bool Contains(Position cell) const { return cell.X >= 0 && cell.Y >= 0 && cell.X < mWidth && cell.Y < mHeight; }

    // The path from start to end (both included); empty when end is blocked or unreachable.
    // A start or end outside the grid throws std::out_of_range (its cost cannot be read).
    std::vector<Position> GetPath(Position start, Position end, const std::vector<Offset>& pattern) const;

    // Cells a query took off the open list, the last time (for measurements).
    std::size_t LastExpanded() const { return mExpanded; }

    // "The x-coordinate 9 is outside of the expected range [0...8])" or the y one; empty inside.
    std::string RangeMessage(Position cell) const;

private:
    struct Entry {
        float expected;
        std::uint32_t seq;  // insertion order: first in, first out among equal expected costs
        std::uint32_t index;
        float cost;  // recorded cost when queued; a lower one since makes the entry stale
    };

    int mWidth;
    int mHeight;
    float mDefaultCost;
    std::vector<float> mCosts;

    // Scratch of the last query: cells touched in generation mStamp have a recorded cost.
    mutable std::vector<float> mRecorded;
    mutable std::vector<std::uint32_t> mFrom;
    mutable std::vector<std::uint32_t> mStampOf;
    mutable std::uint32_t mStamp = 0;
    mutable std::vector<Entry> mOpen;
    mutable std::size_t mExpanded = 0;
};

}  // namespace hearth::engine::paths
