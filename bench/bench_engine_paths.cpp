// Grid path search against a textbook A*: a 256 x 256 grid, 20 % of its cells blocked, 200
// fixed pairs of free cells that reach each other. The peer keeps a std::priority_queue of
// (f, g, index) and a std::vector<bool> closed set over the same row-by-row cost storage; both
// sides must find paths of equal cost, which is checked before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "BenchRunner.h"
#include "engine/PathGrid.h"

using namespace hearth::engine::paths;

namespace {

// SIZE is the width, the height and the row stride: cell (x, y) has index x + y * SIZE, so (3, 2)
// is 3 + 2 * 256 = 515, and % and / turn it back.
constexpr int SIZE = 256;
constexpr int PAIRS = 200;

struct Setup {
    Grid grid{SIZE, SIZE};
    std::vector<float> costs;  // the same cells, for the peer
    std::vector<std::pair<Position, Position>> pairs;

    // The fixed seed gives the same grid and pairs on each run, so timings from different runs
    // compare the same searches.
    Setup() {
        std::mt19937 rng(20240611);
        costs.assign(SIZE * SIZE, 1.0f);
        for (int i = 0; i < SIZE * SIZE; ++i)
            if (rng() % 100 < 20) {
                // A cell must be blocked in both stores, or the two searches would run on
                // different maps.
                costs[i] = Grid::BLOCKED;
                grid.BlockCell({i % SIZE, i / SIZE});
            }
        // Label the free cells by connected region, then draw pairs inside one region.
        std::vector<int> region(SIZE * SIZE, -1);
        int regions = 0;
        for (int i = 0; i < SIZE * SIZE; ++i) {
            if (costs[i] == Grid::BLOCKED || region[i] >= 0) continue;
            // Flood fill with an explicit stack, since recursion could go tens of thousands of
            // cells deep.
            std::vector<int> stack{i};
            region[i] = regions;
            while (!stack.empty()) {
                int c = stack.back();
                stack.pop_back();
                int x = c % SIZE, y = c / SIZE;
                const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (auto& p : n) {
                    // The range check comes before the index: (-1, 1) would otherwise give 255,
                    // the last cell of the row above.
                    if (p[0] < 0 || p[1] < 0 || p[0] >= SIZE || p[1] >= SIZE) continue;
                    int t = p[0] + p[1] * SIZE;
                    if (costs[t] == Grid::BLOCKED || region[t] >= 0) continue;
                    // Labelled when pushed, not when popped, so a cell enters the stack only once.
                    region[t] = regions;
                    stack.push_back(t);
                }
            }
            ++regions;
        }
        while (static_cast<int>(pairs.size()) < PAIRS) {
            int a = static_cast<int>(rng() % (SIZE * SIZE)), b = static_cast<int>(rng() % (SIZE * SIZE));
            // Blocked cells keep region -1, so two of them would compare equal; the test of
            // region[a] rejects them first.
            if (a == b || region[a] < 0 || region[a] != region[b]) continue;
            pairs.push_back({{a % SIZE, a / SIZE}, {b % SIZE, b / SIZE}});
        }
    }
};

const Setup& Shared() {
    static const Setup setup;
    return setup;
}

// Textbook A*: returns the path cost (negative when unreachable).
float TextbookAStar(const std::vector<float>& costs, Position start, Position end) {
    using Item = std::tuple<float, float, int>;  // f, g, index
    // std::greater puts the smallest f on top; ties go to the smaller g, then the smaller index.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    std::vector<bool> closed(costs.size(), false);
    // BLOCKED doubles as "not reached yet", which needs it to be larger than any real path cost.
    std::vector<float> best(costs.size(), Grid::BLOCKED);
    std::vector<int> from(costs.size(), -1);
    const int s = start.X + start.Y * SIZE, e = end.X + end.Y * SIZE;
    // Manhattan distance, 7 from (2, 3) to (5, 7). It never overestimates while a step costs at
    // least 1, as free cells do here, so a closed cell's cost is final.
    auto h = [&](int i) { return float(std::abs(i % SIZE - end.X) + std::abs(i / SIZE - end.Y)); };
    best[s] = 0;
    open.emplace(h(s), 0.0f, s);
    while (!open.empty()) {
        auto [f, g, i] = open.top();
        open.pop();
        // A cell is queued again when a cheaper way to it turns up; the older entries are dropped
        // here.
        if (closed[i]) continue;
        closed[i] = true;
        if (i == e) {
            int steps = 0;
            for (int c = e; c != s; c = from[c]) ++steps;
            benchmark::DoNotOptimize(steps);
            return g;
        }
        int x = i % SIZE, y = i / SIZE;
        const int n[4][2] = {{x - 1, y}, {x, y - 1}, {x + 1, y}, {x, y + 1}};
        for (auto& p : n) {
            if (p[0] < 0 || p[1] < 0 || p[0] >= SIZE || p[1] >= SIZE) continue;
            int t = p[0] + p[1] * SIZE;
            if (closed[t] || costs[t] == Grid::BLOCKED) continue;
            // A step pays for the cell it enters, so the start cell is never counted.
            float ng = g + costs[t];
            if (ng < best[t]) {
                best[t] = ng;
                from[t] = i;
                open.emplace(ng + h(t), ng, t);
            }
        }
    }
    return -1;
}

// Skips path[0], the start cell, to count as TextbookAStar does: four free cells in a row cost 3.
// An empty path gives -1, the peer's value for unreachable.
float PathCost(const Setup& s, const std::vector<Position>& path) {
    float sum = 0;
    for (std::size_t i = 1; i < path.size(); ++i) sum += s.costs[path[i].X + path[i].Y * SIZE];
    return path.empty() ? -1 : sum;
}

void CheckEqualCosts() {
    const Setup& s = Shared();
    for (auto& [a, b] : s.pairs) {
        float ours = PathCost(s, s.grid.GetPath(a, b, LateralMoves()));
        float peer = TextbookAStar(s.costs, a, b);
        // Exact comparison works because sums of 1.0 this small are exact in a float. The second
        // test catches both sides failing with -1.
        if (ours != peer || ours < 0) {
            std::fprintf(stderr, "path costs differ for %s -> %s: ours %g, peer %g\n", a.ToString().c_str(),
                         b.ToString().c_str(), ours, peer);
            std::exit(1);
        }
    }
}

void PathSearchOurs(benchmark::State& state) {
    // Runs before the timed loop and also builds the shared setup, so neither is measured.
    CheckEqualCosts();
    const Setup& s = Shared();
    for (auto _ : state)
        for (auto& [a, b] : s.pairs) benchmark::DoNotOptimize(s.grid.GetPath(a, b, LateralMoves()));
}

void PathSearchPeer(benchmark::State& state) {
    const Setup& s = Shared();
    for (auto _ : state)
        for (auto& [a, b] : s.pairs) benchmark::DoNotOptimize(TextbookAStar(s.costs, a, b));
}

}  // namespace

// One iteration searches all 200 pairs, so 10 ms here means 0.05 ms a path.
BENCHMARK(PathSearchOurs)->Name("path_search_256_200_pairs/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PathSearchPeer)->Name("path_search_256_200_pairs/peer")->Unit(benchmark::kMillisecond);

HEARTH_BENCH_MAIN()
