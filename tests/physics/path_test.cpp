// Points along a path of segments and where a point lies along it: past the
// ends of open and closed paths, on the closing segment, on degenerate input.
// Ways through a grid's open cells: no diagonal gap passed, walled-off goals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <glm/geometric.hpp>

#include <engine/physics/GridPath.h>
#include <engine/physics/Path.h>

using namespace Engine;

namespace {

// An L: 30 right, then 40 down; closed, the 50-long diagonal back.
const std::vector<glm::vec2> kL = {{0, 0}, {30, 0}, {30, 40}};

TEST(Path, PointsAlongAndNearestOnOpenAndClosedPaths) {
    EXPECT_FLOAT_EQ(Path::Length(kL, true), 120);
    const struct {
        float distance;
        bool closed;
        glm::vec2 at;
    } along[] = {{50, false, {30, 20}}, {500, false, {30, 40}}, {-5, false, {0, 0}},
                 {95, true, {15, 20}},  {130, true, {10, 0}},   {-25, true, {15, 20}},
                 {NAN, true, {0, 0}}};
    for (const auto& c : along) {
        const glm::vec2 at = Path::PointAlong(kL, c.distance, c.closed);
        EXPECT_NEAR(glm::distance(at, c.at), 0, 1e-4) << c.distance << " closed " << c.closed;
    }
    const struct {
        glm::vec2 point;
        bool closed;
        float distance;
    } nearest[] = {{{36, 25}, false, 55},
                   {{99, 99}, false, 70},
                   {{10, 30}, false, 60},
                   {{10, 30}, true, 90},
                   {{-1, -1}, true, 0}};
    for (const auto& c : nearest)
        EXPECT_NEAR(Path::Nearest(kL, c.point, c.closed), c.distance, 1e-4)
            << c.point.x << "," << c.point.y << " closed " << c.closed;
    const std::vector<glm::vec2> twice = {{3, 4}, {3, 4}};
    EXPECT_EQ(Path::PointAlong(twice, 9, true), glm::vec2(3, 4));
    EXPECT_EQ(Path::PointAlong({}, 9), glm::vec2(0, 0));
    EXPECT_EQ(Path::Nearest({}, {1, 1}), 0);
}

// A grid drawn as rows of text, '#' solid.
CellGrid Grid(std::initializer_list<const char*> rows) {
    CellGrid grid(int(std::strlen(*rows.begin())), int(rows.size()), 32, 32);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x)
            grid.Set(x, y, row[x] == '#');
        ++y;
    }
    return grid;
}

// Whether each step of a way goes to a neighbour, open, past no solid corner.
bool Walkable(const CellGrid& grid, const std::vector<glm::ivec2>& way) {
    for (size_t i = 1; i < way.size(); ++i) {
        const glm::ivec2 a = way[i - 1], b = way[i], d = b - a;
        const bool diagonal = d.x != 0 && d.y != 0;
        if (std::abs(d.x) > 1 || std::abs(d.y) > 1 || grid.Solid(b.x, b.y) ||
            (diagonal && (grid.Solid(a.x + d.x, a.y) || grid.Solid(a.x, a.y + d.y))))
            return false;
    }
    return true;
}

float Cost(const std::vector<glm::ivec2>& way) {
    float cost = 0;
    for (size_t i = 1; i < way.size(); ++i)
        cost += glm::distance(glm::vec2(way[i - 1]), glm::vec2(way[i]));
    return cost;
}

TEST(GridPath, ShortestWaysAroundWallsAndThroughNoDiagonalGap) {
    // The two solid cells touching corners at (2, 1)-(3, 2) leave no way
    // through between them: the way goes over the top.
    const CellGrid grid = Grid({"......",
                                "..#...",
                                "...#..",
                                "...#..",
                                "...#..",
                                "......"});
    const struct {
        glm::ivec2 from, to;
        PathOptions options;
        size_t cells; // 0: none
        glm::ivec2 end;
    } cases[] = {
        {{2, 2}, {3, 1}, {}, 7, {3, 1}},                              // not through the gap
        {{0, 0}, {5, 0}, {}, 6, {5, 0}},                              // straight along the top
        {{0, 0}, {5, 5}, {.diagonal = false}, 11, {5, 5}},            // four ways only
        {{0, 0}, {3, 3}, {}, 0, {}},                                  // onto a wall
        {{0, 0}, {3, 3}, {.closest = true}, 4, {2, 3}},               // ... next to it
        {{0, 0}, {9, 0}, {.closest = true}, 6, {5, 0}},               // past the side
        {{-1, 0}, {1, 0}, {}, 0, {}},                                 // from beyond
        {{2, 1}, {1, 1}, {}, 2, {1, 1}},                              // out of a wall
    };
    for (const auto& c : cases) {
        const auto way = FindPath(grid, c.from, c.to, c.options);
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " to " << c.to.x << ","
                                        << c.to.y);
        ASSERT_EQ(way.size(), c.cells);
        if (way.empty())
            continue;
        EXPECT_EQ(way.front(), c.from);
        EXPECT_EQ(way.back(), c.end);
        EXPECT_TRUE(Walkable(grid, way));
        // One field to the goal gives a way as short from any start.
        if (c.options.closest)
            continue;
        const auto down = PathField(grid, c.to, c.options).WayFrom(c.from);
        EXPECT_TRUE(Walkable(grid, down));
        EXPECT_FLOAT_EQ(Cost(down), Cost(way));
    }
    // A goal walled off from the start: the nearest cell on the start's side.
    const CellGrid split = Grid({"..#..", "..#..", "..#.."});
    EXPECT_TRUE(FindPath(split, {0, 1}, {4, 1}).empty());
    EXPECT_EQ(FindPath(split, {0, 1}, {4, 1}, {.closest = true}).back(), glm::ivec2(1, 1));
    EXPECT_TRUE(PathField(split, {4, 1}).WayFrom({0, 1}).empty());
    EXPECT_TRUE(std::isinf(PathField(split, {2, 1}).Distance({0, 1})));
    // Places for a group: reachable ones only, the nearest first.
    const auto places = OpenCellsNear(split, {1, 1}, 10);
    ASSERT_EQ(places.size(), 6u);
    EXPECT_EQ(places.front(), glm::ivec2(1, 1));
    for (const glm::ivec2 p : places)
        EXPECT_LT(p.x, 2);
    EXPECT_TRUE(OpenCellsNear(split, {2, 0}, 3).empty());
}

} // namespace
