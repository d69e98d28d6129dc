// An integer point: screen and grid positions.
#pragma once

namespace tork {

struct Point {
    Point() = default;
    Point(int px, int py) : x(px), y(py) {}

    int x = 0;
    int y = 0;
};

} // namespace tork
