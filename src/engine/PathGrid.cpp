#include "engine/PathGrid.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "engine/Log.h"

namespace hearth::engine::paths {

std::string Position::ToString() const { return "Position: (" + std::to_string(X) + ", " + std::to_string(Y) + ")"; }

std::int32_t Position::GetHashCode() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(X) * 397u ^ static_cast<std::uint32_t>(Y));
}

const std::vector<Offset>& LateralMoves() {
    static const std::vector<Offset> moves = {{-1, 0, 1.0f}, {0, -1, 1.0f}, {1, 0, 1.0f}, {0, 1, 1.0f}};
    return moves;
}

namespace {

// Floats in their shortest round-trip text ("0.5", "-2", "inf").
std::string FloatText(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

}  // namespace

Grid::Grid(int width, int height, float defaultCost)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mDefaultCost(defaultCost),
      mCosts(static_cast<std::size_t>(mWidth) * mHeight, defaultCost) {}

std::string Grid::RangeMessage(Position cell) const {
    if (cell.X < 0 || cell.X >= mWidth)
        return "The x-coordinate " + std::to_string(cell.X) + " is outside of the expected range [0..." +
               std::to_string(mWidth) + "])";
    if (cell.Y < 0 || cell.Y >= mHeight)
        return "The y-coordinate " + std::to_string(cell.Y) + " is outside of the expected range [0..." +
               std::to_string(mHeight) + "])";
    return {};
}

void Grid::SetCellCost(Position cell, float cost) {
    if (cost < 1.0f)
        throw std::invalid_argument("Argument with value " + FloatText(cost) +
                                    " is invalid. The cost of traversing a cell cannot be less than one");
    if (!Contains(cell)) {
        Log::Warn(RangeMessage(cell));
        return;
    }
    mCosts[static_cast<std::size_t>(cell.X) + static_cast<std::size_t>(cell.Y) * mWidth] = cost;
}

float Grid::GetCellCost(Position cell) const {
    if (!Contains(cell)) throw std::out_of_range(RangeMessage(cell));
    return mCosts[static_cast<std::size_t>(cell.X) + static_cast<std::size_t>(cell.Y) * mWidth];
}

std::vector<Position> Grid::GetPath(Position start, Position end, const std::vector<Offset>& pattern) const {
    if (!Contains(end)) throw std::out_of_range(RangeMessage(end));
    if (!Contains(start)) throw std::out_of_range(RangeMessage(start));
    mExpanded = 0;
    const std::uint32_t width = static_cast<std::uint32_t>(mWidth);
    const std::uint32_t endIndex = static_cast<std::uint32_t>(end.X) + static_cast<std::uint32_t>(end.Y) * width;
    if (mCosts[endIndex] == BLOCKED) return {};
    if (start == end) return {start};

    const std::size_t cells = mCosts.size();
    if (mStampOf.size() != cells) {
        mRecorded.assign(cells, 0.0f);
        mFrom.assign(cells, 0);
        mStampOf.assign(cells, 0);
        mStamp = 0;
    }
    if (++mStamp == 0) {  // the generation counter wrapped: forget every stamp once
        std::fill(mStampOf.begin(), mStampOf.end(), 0u);
        mStamp = 1;
    }
    const std::uint32_t stamp = mStamp;
    auto recorded = [&](std::uint32_t i) { return mStampOf[i] == stamp ? mRecorded[i] : 0.0f; };
    auto estimate = [&](std::int32_t x, std::int32_t y) {
        return static_cast<float>(std::abs(x - end.X) + std::abs(y - end.Y));
    };
    // Ascending expected cost, then insertion order: the heap's head is the sorted list's head.
    auto later = [](const Entry& a, const Entry& b) {
        return a.expected != b.expected ? a.expected > b.expected : a.seq > b.seq;
    };

    const std::uint32_t startIndex = static_cast<std::uint32_t>(start.X) + static_cast<std::uint32_t>(start.Y) * width;
    mStampOf[startIndex] = stamp;
    mRecorded[startIndex] = 0.0f;
    mFrom[startIndex] = startIndex;
    std::uint32_t seq = 0;
    mOpen.clear();
    mOpen.push_back({estimate(start.X, start.Y), seq++, startIndex, 0.0f});

    while (!mOpen.empty()) {
        std::pop_heap(mOpen.begin(), mOpen.end(), later);
        const Entry taken = mOpen.back();
        mOpen.pop_back();
        const float cost = recorded(taken.index);
        // A cell queued again at a lower cost was expanded at that cost before this older entry
        // (its expected cost is lower, so it sorts ahead); expanding again would accept nothing.
        if (taken.cost > cost) continue;
        ++mExpanded;
        if (taken.index == endIndex) {
            std::vector<Position> path;
            std::uint32_t i = endIndex;
            // Predecessors always have a lower recorded cost; the bound only guards the loop.
            for (std::size_t guard = 0; guard <= cells; ++guard) {
                path.push_back({static_cast<std::int32_t>(i % width), static_cast<std::int32_t>(i / width)});
                if (i == startIndex) {
                    std::reverse(path.begin(), path.end());
                    return path;
                }
                i = mFrom[i];
            }
            Log::Error("path finder: the predecessor chain does not reach the start cell");
            return {};
        }
        const std::int32_t x = static_cast<std::int32_t>(taken.index % width);
        const std::int32_t y = static_cast<std::int32_t>(taken.index / width);
        for (const Offset& o : pattern) {
            const std::int32_t tx = x + o.X, ty = y + o.Y;
            if (tx < 0 || ty < 0 || tx >= mWidth || ty >= mHeight) continue;
            const std::uint32_t t = static_cast<std::uint32_t>(tx) + static_cast<std::uint32_t>(ty) * width;
            const float cellCost = mCosts[t];
            if (cellCost == BLOCKED || t == startIndex) continue;  // the start keeps no predecessor
            const float next = cost + cellCost * o.cost;
            const float known = recorded(t);
            if (known <= 0.0f || next < known) {
                mStampOf[t] = stamp;
                mRecorded[t] = next;
                mFrom[t] = taken.index;
                mOpen.push_back({next + estimate(tx, ty), seq++, t, next});
                std::push_heap(mOpen.begin(), mOpen.end(), later);
            }
        }
    }
    return {};
}

}  // namespace hearth::engine::paths
