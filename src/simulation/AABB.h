// An axis-aligned box: the collider's coarse bounds, the particle emitter's bounds and the
// editor's picking area.
#pragma once

#include "core/Point.h"
#include "core/Vector3D.h"

namespace tork {

class AABB {
public:
    AABB() = default;
    // topLeft = (cx - w/2, cy + h/2), bottomRight = (cx + w/2, cy - h/2); the size is kept.
    AABB(float width, float height, const Vec3& centre);
    // From two corners in any order: topLeft takes the smaller x and y, bottomRight the larger
    // ones, so here the first corner holds the lower y. The size is left as it was (0).
    AABB(const Vec3& p, const Vec3& q);

    // Places the corners around centre from the kept size.
    void recentre(const Vec3& centre);
    // Keeps the size for the next recentre; the corners stay where they are.
    void setSize(float w, float h);
    // Edges included; assumes the corners of the (width, height, centre) form.
    bool contains(const Point& p) const;

    Vec3 topLeft;
    Vec3 bottomRight;
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace tork
