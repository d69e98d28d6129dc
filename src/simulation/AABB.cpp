/*
 * Keeps a box as two corners, top-left and bottom-right, plus a width and height that only
 * recentre uses. The (width, height, centre) form puts topLeft at the higher y, which is the form
 * contains expects.
 */
#include "simulation/AABB.h"

#include <algorithm>

namespace tork {

AABB::AABB(float width, float height, const Vec3& centre) : width(width), height(height) {
    recentre(centre);
}

AABB::AABB(const Vec3& p, const Vec3& q)
    : topLeft(std::min(p.x, q.x), std::min(p.y, q.y)), bottomRight(std::max(p.x, q.x), std::max(p.y, q.y)) {}

void AABB::recentre(const Vec3& centre) {
    const float cx = centre.x, cy = centre.y; // centre may be one of the corners
    // Half the size goes each way from the centre. For width 4, height 2 and centre (1, 1),
    // topLeft is (-1, 2) and bottomRight is (3, 0), so contains accepts x in [-1, 3] and y in [0,
    // 2].
    topLeft = Vec3(cx - width / 2.0f, cy + height / 2.0f);
    bottomRight = Vec3(cx + width / 2.0f, cy - height / 2.0f);
}

void AABB::setSize(float w, float h) {
    width = w;
    height = h;
}

bool AABB::contains(const Point& p) const {
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    return topLeft.x <= x && x <= bottomRight.x && bottomRight.y <= y && y <= topLeft.y;
}

} // namespace tork
