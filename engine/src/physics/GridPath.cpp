#include <engine/physics/GridPath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <utility>

#include <engine/core/Log.h>

namespace Engine {

namespace {

constexpr double DIAGONAL = 1.4142135623730951;

// The bookkeeping of one search, kept from call to call on each thread: a
// group order searches hundreds of times, and clearing arrays the size of a
// big map each time would cost more than the searches. A cell's entries are
// valid only while its stamp is the search's.
struct Scratch {
    std::vector<uint32_t> stamp;
    std::vector<double> cost;
    std::vector<int32_t> parent;
    std::vector<uint8_t> done;
    uint32_t current = 0;

    void Begin(size_t cells) {
        if (stamp.size() < cells) {
            stamp.assign(cells, 0);
            cost.resize(cells);
            parent.resize(cells);
            done.resize(cells);
            current = 0;
        }
        if (++current == 0) { // wrapped: old stamps would look current
            std::fill(stamp.begin(), stamp.end(), 0);
            current = 1;
        }
    }
    bool Seen(size_t i) const { return stamp[i] == current; }
    void Touch(size_t i, double c, int32_t from) {
        stamp[i] = current;
        cost[i] = c;
        parent[i] = from;
        done[i] = 0;
    }
};

Scratch& Scratchpad() {
    thread_local Scratch scratch;
    return scratch;
}

struct Walk {
    const CellGrid& grid;
    bool diagonal;

    bool Inside(glm::ivec2 c) const {
        return c.x >= 0 && c.y >= 0 && c.x < grid.columns && c.y < grid.rows;
    }
    size_t Index(glm::ivec2 c) const { return size_t(c.y) * size_t(grid.columns) + size_t(c.x); }
    glm::ivec2 Cell(size_t i) const {
        return {int(i % size_t(grid.columns)), int(i / size_t(grid.columns))};
    }
    bool Open(glm::ivec2 c) const { return Inside(c) && !grid.Solid(c.x, c.y); }

    // Each step out of cell c to an open cell, with its cost; a diagonal one
    // only past two open cells.
    template <class Visit> void Steps(glm::ivec2 c, Visit visit) const {
        static constexpr glm::ivec2 straight[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        bool open[4];
        for (int k = 0; k < 4; ++k) {
            open[k] = Open(c + straight[k]);
            if (open[k])
                visit(c + straight[k], 1.0);
        }
        if (!diagonal)
            return;
        for (int k = 0; k < 4; ++k) {
            const int next = (k + 1) % 4;
            const glm::ivec2 d = c + straight[k] + straight[next];
            if (open[k] && open[next] && Open(d))
                visit(d, DIAGONAL);
        }
    }

    // The length of the shortest way on an empty grid: never more than the
    // true one, so the first way found to the goal is a shortest.
    double Estimate(glm::ivec2 a, glm::ivec2 b) const {
        const double dx = std::abs(double(a.x) - b.x), dy = std::abs(double(a.y) - b.y);
        if (!diagonal)
            return dx + dy;
        return std::max(dx, dy) + (DIAGONAL - 1.0) * std::min(dx, dy);
    }
};

bool Searchable(const CellGrid& grid, const char* call) {
    if (grid.columns <= 0 || grid.rows <= 0)
        return false;
    if (size_t(grid.columns) * size_t(grid.rows) > MAX_PATH_CELLS) {
        Log::Warn("PATH", "%s: a grid of %d by %d cells is too large to search", call,
                  grid.columns, grid.rows);
        return false;
    }
    return true;
}

std::vector<glm::ivec2> Back(const Walk& walk, const Scratch& s, size_t end) {
    std::vector<glm::ivec2> cells;
    for (int64_t i = int64_t(end); i >= 0; i = s.parent[size_t(i)])
        cells.push_back(walk.Cell(size_t(i)));
    std::reverse(cells.begin(), cells.end());
    return cells;
}

// Open entries: the estimated length through the cell, then the longer way
// so far first (it is nearer the goal), then the cell, so that the order is
// the same on every run.
using Entry = std::tuple<double, double, size_t>;
struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) > std::get<0>(b);
        if (std::get<1>(a) != std::get<1>(b))
            return std::get<1>(a) < std::get<1>(b);
        return std::get<2>(a) > std::get<2>(b);
    }
};

} // namespace

std::vector<glm::ivec2> FindPath(const CellGrid& grid, glm::ivec2 from, glm::ivec2 to,
                                 PathOptions options) {
    const Walk walk{grid, options.diagonal};
    if (!Searchable(grid, "FindPath") || !walk.Inside(from))
        return {};
    if (from == to)
        return {from};
    const bool reachable = walk.Open(to);
    if (!reachable && !options.closest)
        return {};

    Scratch& s = Scratchpad();
    s.Begin(size_t(grid.columns) * size_t(grid.rows));
    std::priority_queue<Entry, std::vector<Entry>, Later> open;
    const size_t start = walk.Index(from);
    s.Touch(start, 0.0, -1);
    open.emplace(walk.Estimate(from, to), 0.0, start);
    // The closest cell so far, by its squared distance to the goal, then by
    // the way to it.
    size_t best = start;
    double bestDistance = std::numeric_limits<double>::infinity();
    while (!open.empty()) {
        // Plain locals: clang 14 lets no lambda take a structured binding.
        const double cost = std::get<1>(open.top());
        const size_t i = std::get<2>(open.top());
        open.pop();
        if (s.done[i])
            continue;
        s.done[i] = 1;
        const glm::ivec2 c = walk.Cell(i);
        if (c == to)
            return Back(walk, s, i);
        if (options.closest) {
            const double dx = double(c.x) - to.x, dy = double(c.y) - to.y;
            const double d = dx * dx + dy * dy;
            if (d < bestDistance || (d == bestDistance && cost < s.cost[best])) {
                best = i;
                bestDistance = d;
            }
        }
        walk.Steps(c, [&](glm::ivec2 n, double step) {
            const size_t j = walk.Index(n);
            const double through = cost + step;
            if (s.Seen(j) && (s.done[j] || s.cost[j] <= through))
                return;
            s.Touch(j, through, int32_t(i));
            open.emplace(through + walk.Estimate(n, to), through, j);
        });
    }
    return options.closest ? Back(walk, s, best) : std::vector<glm::ivec2>{};
}

PathField::PathField(const CellGrid& grid, glm::ivec2 goal, PathOptions options)
    : m_Columns(grid.columns), m_Rows(grid.rows), m_Diagonal(options.diagonal) {
    const Walk walk{grid, options.diagonal};
    if (!Searchable(grid, "PathField") || !walk.Open(goal)) {
        m_Columns = m_Rows = 0;
        return;
    }
    m_Distance.assign(size_t(grid.columns) * size_t(grid.rows), INFINITY);
    // A step is allowed one way exactly when it is the other way, so the
    // ways out of the goal are the ways into it.
    using Near = std::pair<double, size_t>;
    std::priority_queue<Near, std::vector<Near>, std::greater<>> open;
    std::vector<double> length(m_Distance.size(), INFINITY);
    length[walk.Index(goal)] = 0.0;
    open.emplace(0.0, walk.Index(goal));
    while (!open.empty()) {
        const double at = open.top().first;
        const size_t i = open.top().second;
        open.pop();
        if (at > length[i])
            continue;
        m_Distance[i] = float(at);
        walk.Steps(walk.Cell(i), [&](glm::ivec2 n, double step) {
            const size_t j = walk.Index(n);
            if (at + step < length[j]) {
                length[j] = at + step;
                open.emplace(at + step, j);
            }
        });
    }
}

float PathField::Distance(glm::ivec2 cell) const {
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_Columns || cell.y >= m_Rows)
        return INFINITY;
    return m_Distance[size_t(cell.y) * size_t(m_Columns) + size_t(cell.x)];
}

std::vector<glm::ivec2> PathField::WayFrom(glm::ivec2 from) const {
    static constexpr glm::ivec2 straight[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const bool inside = from.x >= 0 && from.y >= 0 && from.x < m_Columns && from.y < m_Rows;
    if (!inside)
        return {};
    std::vector<glm::ivec2> way{from};
    // Down the field: each step to the neighbour whose distance and step
    // together are least. A reached cell is open, and the cells beside a
    // reached one are reached when open: finite distances tell open cells.
    for (glm::ivec2 c = from; Distance(c) != 0.0f;) {
        double best = INFINITY;
        glm::ivec2 next = c;
        auto consider = [&](glm::ivec2 n, double step) {
            const double through = double(Distance(n)) + step;
            if (through < best) {
                best = through;
                next = n;
            }
        };
        bool open[4];
        for (int k = 0; k < 4; ++k) {
            open[k] = std::isfinite(Distance(c + straight[k]));
            consider(c + straight[k], 1.0);
        }
        for (int k = 0; m_Diagonal && k < 4; ++k) {
            const int after = (k + 1) % 4;
            if (open[k] && open[after])
                consider(c + straight[k] + straight[after], DIAGONAL);
        }
        if (!std::isfinite(best))
            return {};
        way.push_back(next);
        c = next;
    }
    return way;
}

std::vector<glm::ivec2> OpenCellsNear(const CellGrid& grid, glm::ivec2 around, size_t count,
                                      PathOptions options) {
    const Walk walk{grid, options.diagonal};
    if (count == 0 || !Searchable(grid, "OpenCellsNear") || !walk.Open(around))
        return {};
    Scratch& s = Scratchpad();
    s.Begin(size_t(grid.columns) * size_t(grid.rows));
    std::priority_queue<Entry, std::vector<Entry>, Later> open;
    const size_t start = walk.Index(around);
    s.Touch(start, 0.0, -1);
    // The estimate is 0 here: nearest first, then the cell, in order.
    open.emplace(0.0, 0.0, start);
    std::vector<glm::ivec2> cells;
    while (!open.empty() && cells.size() < count) {
        const double length = std::get<0>(open.top());
        const size_t i = std::get<2>(open.top());
        open.pop();
        if (s.done[i])
            continue;
        s.done[i] = 1;
        const glm::ivec2 c = walk.Cell(i);
        cells.push_back(c);
        walk.Steps(c, [&](glm::ivec2 n, double step) {
            const size_t j = walk.Index(n);
            const double through = length + step;
            if (s.Seen(j) && (s.done[j] || s.cost[j] <= through))
                return;
            s.Touch(j, through, int32_t(i));
            open.emplace(through, through, j);
        });
    }
    return cells;
}

} // namespace Engine
