// Ways across a strategy game's 256 by 256 map of lakes, ridges and a river
// with three fords: FindPath against an A* over plain vectors written in a
// hurry (no corner rule, no fallback to the nearest cell), and a whole group's
// order: a hundred ways to one goal, each searched, or read off one field.

#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <vector>

#include <engine/physics/GridPath.h>

using namespace Engine;

namespace {

constexpr int MAP = 256;

// Lakes, ridges and a river across from corner to corner, the same each run.
CellGrid StrategyMap() {
    CellGrid grid(MAP, MAP, 32, 32);
    unsigned seed = 5;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int i = 0; i < 50; ++i) {
        const int cx = next(MAP), cy = next(MAP), r = 3 + next(9);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    grid.Set(x, y, true);
    }
    for (int i = 0; i < 70; ++i) {
        int x = next(MAP), y = next(MAP);
        for (int k = 0; k < 40; ++k) {
            grid.Set(x, y, true);
            x = std::clamp(x + next(3) - 1, 0, MAP - 1);
            y = std::clamp(y + next(3) - 1, 0, MAP - 1);
        }
    }
    for (int i = 0; i < MAP; ++i)
        for (int w = -2; w <= 2; ++w)
            grid.Set(i, MAP - 1 - i + w,
                     std::abs(i - 64) > 3 && std::abs(i - 128) > 3 && std::abs(i - 192) > 3);
    for (const int c : {24, 231})
        for (int y = c - 20; y <= c + 20; ++y)
            for (int x = c - 20; x <= c + 20; ++x)
                grid.Set(x, y, false);
    return grid;
}

const glm::ivec2 FROM{24, 24}, TO{231, 231};

void BM_FindPathAcross(benchmark::State& state) {
    const CellGrid grid = StrategyMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPath(grid, FROM, TO));
    state.counters["cells"] = double(FindPath(grid, FROM, TO).size());
}
BENCHMARK(BM_FindPathAcross)->Unit(benchmark::kMicrosecond);

// The A* one would write first: the same steps and estimate, a corner cut
// where it saves a step.
std::vector<int> PlainAStar(const std::vector<uint8_t>& solid, glm::ivec2 from, glm::ivec2 to) {
    const int n = MAP;
    std::vector<float> cost(size_t(n) * n, INFINITY);
    std::vector<int> parent(size_t(n) * n, -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    auto estimate = [&](int i) {
        const float dx = std::abs(float(i % n - to.x)), dy = std::abs(float(i / n - to.y));
        return std::max(dx, dy) + 0.41421356f * std::min(dx, dy);
    };
    const int start = from.y * n + from.x, goal = to.y * n + to.x;
    cost[size_t(start)] = 0;
    open.emplace(estimate(start), start);
    while (!open.empty()) {
        const int i = open.top().second;
        open.pop();
        if (i == goal)
            break;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = i % n + dx, y = i / n + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= n || y >= n ||
                    solid[size_t(y * n + x)])
                    continue;
                const float through = cost[size_t(i)] + (dx && dy ? 1.41421356f : 1.0f);
                if (through < cost[size_t(y * n + x)]) {
                    cost[size_t(y * n + x)] = through;
                    parent[size_t(y * n + x)] = i;
                    open.emplace(through + estimate(y * n + x), y * n + x);
                }
            }
    }
    std::vector<int> way;
    for (int i = goal; i >= 0; i = parent[size_t(i)])
        way.push_back(i);
    return way;
}

void BM_PlainAStarAcross(benchmark::State& state) {
    const CellGrid grid = StrategyMap();
    std::vector<uint8_t> solid(size_t(MAP) * MAP);
    for (int y = 0; y < MAP; ++y)
        for (int x = 0; x < MAP; ++x)
            solid[size_t(y * MAP + x)] = grid.Solid(x, y);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainAStar(solid, FROM, TO));
}
BENCHMARK(BM_PlainAStarAcross)->Unit(benchmark::kMicrosecond);

// A group of a hundred, from its start, each to its own place at the goal.
void BM_GroupOrderAcross(benchmark::State& state) {
    const CellGrid grid = StrategyMap();
    const std::vector<glm::ivec2> units = OpenCellsNear(grid, FROM, 100);
    for (auto _ : state) {
        const std::vector<glm::ivec2> places = OpenCellsNear(grid, TO, units.size());
        for (size_t i = 0; i < units.size(); ++i)
            benchmark::DoNotOptimize(FindPath(grid, units[i], places[i]));
    }
}
BENCHMARK(BM_GroupOrderAcross)->Unit(benchmark::kMillisecond);

// The same group through one field to the goal, each unit then going on from
// the goal to its place.
void BM_GroupOrderField(benchmark::State& state) {
    const CellGrid grid = StrategyMap();
    const std::vector<glm::ivec2> units = OpenCellsNear(grid, FROM, 100);
    for (auto _ : state) {
        const std::vector<glm::ivec2> places = OpenCellsNear(grid, TO, units.size());
        const PathField field(grid, TO);
        for (size_t i = 0; i < units.size(); ++i) {
            benchmark::DoNotOptimize(field.WayFrom(units[i]));
            benchmark::DoNotOptimize(FindPath(grid, TO, places[i]));
        }
    }
}
BENCHMARK(BM_GroupOrderField)->Unit(benchmark::kMillisecond);

} // namespace
