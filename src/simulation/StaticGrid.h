// A uniform grid over the bounds of the static colliders, rebuilt every collision step, that
// answers which of them a box may touch. Only a shortcut: it never drops a pair that could
// touch, and it hands the candidates back in list order, so the step finds exactly the contacts
// (in the same order) that testing every pair would. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <vector>

namespace tork {

class StaticGrid {
public:
    // Axis-aligned bounds; an entry with minX > maxX (or NaN) stands for no bounds at all.
    struct Bounds {
        float minX = 1.0f;
        float minY = 1.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
    };

    // Rebuilds over these entries, indexed as given. Keeps its storage, so steps of the same
    // size do not allocate.
    void build(const std::vector<Bounds>& entries);
    // Appends, in ascending order and each once, the index of every entry whose bounds touch
    // query (edges included).
    void query(const Bounds& query, std::vector<std::uint32_t>& out);

    static bool usable(const Bounds& b);
    static bool touch(const Bounds& a, const Bounds& b);

private:
    int cellX(float x) const;
    int cellY(float y) const;

    const std::vector<Bounds>* entries = nullptr;
    float originX = 0.0f;
    float originY = 0.0f;
    float cellSize = 1.0f;
    int columns = 0;
    int rows = 0;
    std::vector<std::uint32_t> cellStart; // columns * rows + 1 offsets into cellItems
    std::vector<std::uint32_t> cellItems; // entry indices, cell after cell
    std::vector<std::uint32_t> stamps;    // per entry: the query that last took it
    std::uint32_t stamp = 0;
};

} // namespace tork
