/*
 * Puts each usable bounds into every cell it overlaps on a uniform grid. The cells are stored as a
 * prefix-sum table (cellStart) over one flat index array (cellItems), so query visits only the
 * cells its box covers. build must run before query. The vector given to build must stay alive and
 * unchanged until the next build, because query reads bounds through the stored pointer. stamps
 * records, per entry, the number of the query that last saw it, so an entry spanning several cells
 * is tested and appended once per query. build also borrows stamps as per-cell fill cursors.
 */
#include "simulation/StaticGrid.h"

#include <algorithm>
#include <cmath>

namespace tork {

namespace {

// Cells per axis at most, and cells per entry at most: a few huge platforms must not make a
// grid of millions of cells.
constexpr int MAX_CELLS_PER_AXIS = 1024;
constexpr std::size_t CELLS_PER_ENTRY = 4;

} // namespace

// False for an inverted box, which is how the default Bounds (1, 1, 0, 0) marks none, and for any
// NaN or infinite edge.
bool StaticGrid::usable(const Bounds& b) {
    return b.minX <= b.maxX && b.minY <= b.maxY && std::isfinite(b.minX) && std::isfinite(b.maxX) &&
           std::isfinite(b.minY) && std::isfinite(b.maxY);
}

bool StaticGrid::touch(const Bounds& a, const Bounds& b) {
    // Closed intervals: boxes that share only an edge or a corner count as touching.
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

int StaticGrid::cellX(float x) const {
    // Points outside the grid clamp to the edge cells. For example, with origin 0, cell size 10
    // and 5 columns, x = -3 gives column 0 and x = 73 gives column 4.
    const float c = std::floor((x - originX) / cellSize);
    return static_cast<int>(std::clamp(c, 0.0f, static_cast<float>(columns - 1)));
}

int StaticGrid::cellY(float y) const {
    const float c = std::floor((y - originY) / cellSize);
    return static_cast<int>(std::clamp(c, 0.0f, static_cast<float>(rows - 1)));
}

void StaticGrid::build(const std::vector<Bounds>& list) {
    entries = &list;
    columns = rows = 0;
    cellItems.clear();
    // Grows but never shrinks, so query can index stamps by any entry index of this list.
    if (stamps.size() < list.size()) stamps.resize(list.size(), 0);

    Bounds all;
    double sizeSum = 0.0;
    std::size_t count = 0;
    for (const Bounds& b : list) {
        if (!usable(b)) continue;
        if (count == 0) {
            all = b;
        } else {
            all.minX = std::min(all.minX, b.minX);
            all.minY = std::min(all.minY, b.minY);
            all.maxX = std::max(all.maxX, b.maxX);
            all.maxY = std::max(all.maxY, b.maxY);
        }
        // Each entry adds its larger side, so the average suggests a cell about one entry wide.
        sizeSum += std::max(b.maxX - b.minX, b.maxY - b.minY);
        ++count;
    }
    if (count == 0) return;

    // About one entry's size per cell, within the caps.
    const double width = static_cast<double>(all.maxX) - all.minX;
    const double height = static_cast<double>(all.maxY) - all.minY;
    double cell = std::max(sizeSum / static_cast<double>(count), 1.0);
    // The floor keeps each axis within 1024 cells: a cell of width / 1023 gives at most 1023 + 1
    // columns.
    cell = std::max({cell, width / (MAX_CELLS_PER_AXIS - 1), height / (MAX_CELLS_PER_AXIS - 1)});
    const double cap = static_cast<double>(std::max<std::size_t>(16, CELLS_PER_ENTRY * count));
    // Past the cap (4 per usable entry, at least 16), the cell grows by the square root of the
    // excess plus 1%, so both axes shrink together. For example, 2 entries, a 40 by 40 area and
    // cell 5 give 9 * 9 = 81 > 16, so cell becomes 5 * sqrt(81 / 16) * 1.01 ≈ 11.4, which gives 4
    // * 4 = 16.
    for (;;) {
        columns = static_cast<int>(width / cell) + 1;
        rows = static_cast<int>(height / cell) + 1;
        if (static_cast<double>(columns) * rows <= cap) break;
        cell *= std::sqrt(static_cast<double>(columns) * rows / cap) * 1.01;
    }
    originX = all.minX;
    originY = all.minY;
    cellSize = static_cast<float>(cell);

    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // Counting pass: each covered cell c gets one in slot c + 1. The running sum below turns these
    // counts into offsets, so cell c's entries lie in cellItems from cellStart[c] up to
    // cellStart[c + 1].
    cellStart.assign(cells + 1, 0);
    for (const Bounds& b : list) {
        if (!usable(b)) continue;
        for (int y = cellY(b.minY); y <= cellY(b.maxY); ++y)
            for (int x = cellX(b.minX); x <= cellX(b.maxX); ++x)
                ++cellStart[static_cast<std::size_t>(y) * columns + x + 1];
    }
    for (std::size_t i = 1; i <= cells; ++i)
        cellStart[i] += cellStart[i - 1];
    cellItems.resize(cellStart[cells]);
    // Filled in entry order, so every cell lists its entries in ascending order.
    std::vector<std::uint32_t>& next = stamps; // borrowed as fill cursors, reset below
    // Sized for both uses: one cursor per cell now, and one stamp per entry once zeroed below.
    next.assign(std::max(list.size(), cells), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Bounds& b = list[i];
        if (!usable(b)) continue;
        for (int y = cellY(b.minY); y <= cellY(b.maxY); ++y)
            for (int x = cellX(b.minX); x <= cellX(b.maxX); ++x) {
                const std::size_t c = static_cast<std::size_t>(y) * columns + x;
                cellItems[cellStart[c] + next[c]++] = static_cast<std::uint32_t>(i);
            }
    }
    // With every stamp and the counter at 0, the next query's stamp 1 matches no entry.
    std::fill(stamps.begin(), stamps.end(), 0);
    stamp = 0;
}

void StaticGrid::query(const Bounds& q, std::vector<std::uint32_t>& out) {
    if (columns == 0 || !entries || !usable(q)) return;
    // A box wholly outside the grid would otherwise clamp onto the edge cells and test their
    // entries for nothing.
    if (q.maxX < originX || q.maxY < originY || q.minX > originX + cellSize * columns ||
        q.minY > originY + cellSize * rows)
        return;
    if (++stamp == 0) { // wrapped: every old mark must go
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
    const std::size_t first = out.size();
    const int x0 = cellX(q.minX), x1 = cellX(q.maxX);
    for (int y = cellY(q.minY), y1 = cellY(q.maxY); y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::size_t c = static_cast<std::size_t>(y) * columns + x;
            for (std::uint32_t k = cellStart[c]; k < cellStart[c + 1]; ++k) {
                const std::uint32_t index = cellItems[k];
                if (stamps[index] == stamp) continue;
                stamps[index] = stamp;
                if (touch(q, (*entries)[index])) out.push_back(index);
            }
        }
    }
    // Cells yield entries in cell order, not entry order. Sorting only the part appended by this
    // call gives ascending indices and leaves what out already held in place.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

} // namespace tork
