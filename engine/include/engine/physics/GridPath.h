#pragma once

#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/physics/CellGrid.h>

namespace Engine {

/// A grid of more cells than this (4096 by 4096) is not searched: FindPath,
/// PathField and OpenCellsNear find nothing in it, with a warning. A search
/// holds some bytes a cell, kept on each thread that searched for the next.
inline constexpr size_t MAX_PATH_CELLS = size_t(1) << 24;

/// How FindPath walks a grid.
struct PathOptions {
    /// Steps to the eight neighbours, a diagonal one only where both cells
    /// beside it are open (no corner is cut, no diagonal gap between two
    /// solid cells is passed); false: to the four beside a cell only.
    bool diagonal = true;
    /// When `to` cannot be reached (solid, beyond the grid, walled off), the
    /// way to the reachable cell nearest it in a straight line instead of
    /// none: units sent onto water go to its shore.
    bool closest = false;
};

/// The cells of a shortest way through the grid's open cells from cell
/// `from` to cell `to`, both included, each a step from the one before (a
/// straight step costs 1, a diagonal one the square root of 2). Cells with
/// a floor count as solid; the way keeps to the grid's own cells, whatever
/// lies beyond its sides. A `from` inside solid cells (a unit pushed into a
/// wall) may leave them. Empty when `from` lies beyond the grid, or `to`
/// cannot be reached and options.closest is not set; just `from` when it is
/// the goal. Among ways equally short, the same one on every run. The cost
/// grows with the cells looked at, at most the grid's: a goal walled off
/// looks at every cell `from` reaches.
std::vector<glm::ivec2> FindPath(const CellGrid& grid, glm::ivec2 from, glm::ivec2 to,
                                 PathOptions options = {});

/// The length of the shortest way from each cell of a grid to one goal, as
/// FindPath steps, found in one search of the cells the goal reaches: the
/// ways of a whole group sent there, each its own start's, for about the
/// price of one FindPath across the map (hundreds of FindPath calls to
/// one goal cost hundreds of times that).
class PathField {
public:
    /// A field that reaches nothing.
    PathField() = default;
    /// The field of the ways to `goal`; nothing is reached when the goal
    /// lies beyond the grid or inside solid cells.
    PathField(const CellGrid& grid, glm::ivec2 goal, PathOptions options = {});
    /// How long the shortest way from cell to the goal is; infinity for a
    /// cell beyond the grid or one the goal does not reach.
    float Distance(glm::ivec2 cell) const;
    /// The cells of a shortest way from cell `from` to the goal, both
    /// included, as FindPath(grid, from, goal) gives it (a `from` inside solid
    /// cells may leave them); empty when no way leads there.
    std::vector<glm::ivec2> WayFrom(glm::ivec2 from) const;

private:
    int m_Columns = 0;
    int m_Rows = 0;
    bool m_Diagonal = true;
    std::vector<float> m_Distance;
};

/// Up to `count` open cells of the grid that can be reached from cell
/// `around`, nearest first by the steps it takes (as FindPath steps, with
/// options.diagonal), `around` first when it is open: the places of a group
/// spread out at its goal, none across a wall. Fewer when fewer are
/// reached; none when `around` lies beyond the grid or inside solid cells.
std::vector<glm::ivec2> OpenCellsNear(const CellGrid& grid, glm::ivec2 around, size_t count,
                                      PathOptions options = {});

} // namespace Engine
