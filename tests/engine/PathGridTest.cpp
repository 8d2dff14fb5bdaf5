// The grid path finder: costs and their refusals, the search's tie-breaking, and agreement with
// a literal sorted-list search on random grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <stdexcept>

#include "TestSupport.h"
#include "engine/PathGrid.h"

using namespace hearth::engine::paths;

namespace {

std::string Text(const std::vector<Position>& path) {
    std::string s;
    for (const Position& p : path) s += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
    return s;
}

// The search written as its rules read: a list kept sorted by expected cost with each new entry
// behind every entry of lower or equal cost, the head taken each step, no closed list, no
// skipping of old entries; the start cell is never accepted.
std::vector<Position> LiteralSearch(const Grid& grid, Position start, Position end) {
    if (grid.GetCellCost(end) == Grid::BLOCKED) return {};
    if (start == end) return {start};
    const int w = grid.Width(), h = grid.Height();
    std::vector<float> recorded(static_cast<std::size_t>(w) * h, 0.0f);
    std::vector<int> from(recorded.size(), -1);
    struct E {
        float f;
        int i;
    };
    std::deque<E> open;
    auto est = [&](int x, int y) { return float(std::abs(x - end.X) + std::abs(y - end.Y)); };
    auto insert = [&](E e) {
        auto at = std::upper_bound(open.begin(), open.end(), e, [](const E& a, const E& b) { return a.f < b.f; });
        open.insert(at, e);
    };
    const int s = start.X + start.Y * w;
    insert({est(start.X, start.Y), s});
    while (!open.empty()) {
        E e = open.front();
        open.pop_front();
        if (e.i == end.X + end.Y * w) {
            std::vector<Position> path;
            for (int i = e.i; i != s; i = from[i]) path.push_back({i % w, i / w});
            path.push_back(start);
            std::reverse(path.begin(), path.end());
            return path;
        }
        int x = e.i % w, y = e.i / w;
        for (const Offset& o : LateralMoves()) {
            Position t{x + o.X, y + o.Y};
            if (!grid.Contains(t)) continue;
            float c = grid.GetCellCost(t);
            int ti = t.X + t.Y * w;
            if (c == Grid::BLOCKED || ti == s) continue;
            float next = recorded[e.i] + c * o.cost;
            if (recorded[ti] <= 0 || next < recorded[ti]) {
                recorded[ti] = next;
                from[ti] = e.i;
                insert({next + est(t.X, t.Y), ti});
            }
        }
    }
    return {};
}

float CostOf(const Grid& grid, const std::vector<Position>& path) {
    float sum = 0;
    for (std::size_t i = 1; i < path.size(); ++i) sum += grid.GetCellCost(path[i]);
    return sum;
}

TEST(PathGridTest, TieBreakingAndTheStartCell) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<Position> blocked;
        Position start, end;
        const char* expected;
    };
    const Case cases[] = {
        // Right is tried before up, and among equal expected costs the first queued is taken
        // first. Taking (1,0) looks back at the start, which must not be accepted again: that
        // gave the start a predecessor and the rebuild went round for ever.
        {"open 2x2", 2, 2, {}, {0, 0}, {1, 1}, "(0,0)(1,0)(1,1)"},
        // Two equal routes around the centre: down comes before up in the move order.
        {"around an obstacle", 3, 3, {{1, 1}}, {0, 1}, {2, 1}, "(0,1)(0,0)(1,0)(2,0)(2,1)"},
        {"start is end", 3, 3, {}, {1, 1}, {1, 1}, "(1,1)"},
        {"end blocked", 3, 3, {{2, 2}}, {0, 0}, {2, 2}, ""},
        {"own cell blocked", 3, 3, {{1, 1}}, {1, 1}, {1, 1}, ""},
        {"walled off", 3, 3, {{1, 0}, {1, 1}, {1, 2}}, {0, 0}, {2, 2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(c.w, c.h);
        for (Position b : c.blocked) grid.BlockCell(b);
        EXPECT_EQ(Text(grid.GetPath(c.start, c.end, LateralMoves())), c.expected);
    }
}

TEST(PathGridTest, CostRulesAndRangeTexts) {
    hearth::test::LogCapture log;
    Grid grid(4, 3);
    try {
        grid.SetCellCost({1, 1}, 0.5f);
        ADD_FAILURE() << "a cost below one was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "Argument with value 0.5 is invalid. The cost of traversing a cell cannot be less than one");
    }
    EXPECT_EQ(grid.GetCellCost({1, 1}), 1.0f);

    grid.SetCellCost({4, 0}, 2.0f);
    grid.SetCellCost({0, -1}, 2.0f);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"The x-coordinate 4 is outside of the expected range [0...4])",
                                                     "The y-coordinate -1 is outside of the expected range [0...3])"}));
    try {
        grid.GetCellCost({-1, 5});
        ADD_FAILURE() << "reading outside the grid succeeded";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "The x-coordinate -1 is outside of the expected range [0...4])");
    }
    EXPECT_THROW(grid.GetPath({0, 0}, {0, 3}, LateralMoves()), std::out_of_range);

    // A dearer cell is walked round when a detour of equal length exists.
    grid.SetCellCost({1, 0}, 5.0f);
    auto path = grid.GetPath({0, 0}, {2, 0}, LateralMoves());
    EXPECT_EQ(Text(path), "(0,0)(0,1)(1,1)(2,1)(2,0)");
    EXPECT_EQ(CostOf(grid, path), 4.0f);
}

TEST(PathGridTest, AgreesWithTheLiteralSearchOnRandomGrids) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const int w = 4 + int(rng() % 20), h = 4 + int(rng() % 20);
        Grid grid(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned r = rng() % 10;
                if (r < 2)
                    grid.BlockCell({x, y});
                else if (r == 2)
                    grid.SetCellCost({x, y}, 1.0f + float(rng() % 4));
            }
        for (int q = 0; q < 10; ++q) {
            Position a{int(rng() % w), int(rng() % h)}, b{int(rng() % w), int(rng() % h)};
            if (grid.GetCellCost(a) == Grid::BLOCKED) continue;
            SCOPED_TRACE("round " + std::to_string(round) + " " + a.ToString() + " -> " + b.ToString());
            auto ours = grid.GetPath(a, b, LateralMoves());
            ASSERT_EQ(Text(ours), Text(LiteralSearch(grid, a, b)));
            for (std::size_t i = 1; i < ours.size(); ++i)
                ASSERT_EQ(std::abs(ours[i].X - ours[i - 1].X) + std::abs(ours[i].Y - ours[i - 1].Y), 1);
        }
    }
}

TEST(PathGridTest, PositionValues) {
    Position a{3, 4}, b{1, -2};
    EXPECT_EQ(a + b, (Position{4, 2}));
    EXPECT_EQ(a - b, (Position{2, 6}));
    EXPECT_TRUE(a.Equals(Position{3, 4}));
    EXPECT_EQ(a.ToString(), "Position: (3, 4)");
    EXPECT_EQ(a.GetHashCode(), (Position{3, 4}).GetHashCode());
    EXPECT_NE(a.GetHashCode(), (Position{4, 3}).GetHashCode());
}

}  // namespace
