// An oriented box: four corners and four outward edge normals, placed at a position plus an
// offset and turned by a rotation. Colliders, creature detection areas and debug shapes use it.
#pragma once

#include <limits>

#include "core/Vector3D.h"

namespace tork {

class BoxShape {
public:
    BoxShape() = default;
    // Corners around centre without the offset (the offset applies from the first update).
    BoxShape(const Vec3& centre, float width, float height, const Vec3& offset);

    // Unrotated corners around centre: top-left, bottom-left, bottom-right, top-right (z 0).
    // The offset is not applied.
    void computeVertices(const Vec3& centre);
    // Normal i is edge (vertex i -> vertex i+1) turned clockwise and normalised, so it points
    // outward. An edge of zero length gets the zero normal rather than NaNs: an unsized box is
    // a point whose normals the overlap tests ignore.
    void computeNormals();
    // Stores size and offset and puts the corners around position itself, unrotated.
    void set(const Vec3& position, float w, float h, const Vec3& off);
    // Corners around position + offset, turned about that point by rotation (radians,
    // counter-clockwise). The box remembers where it was placed so.
    void update(const Vec3& position, float rotation);
    // The corners update would give, without touching this box or its normals.
    void cornersAt(const Vec3& position, float rotation, Vec3 (&corners)[4]) const;
    // The size and offset fields of the inspector (src/editor/ColliderPanel.cpp).
    void drawInspector();
    // The corner with the greatest dot product with direction; the lower index on a tie.
    // Inline: the contact test asks it eight times per pair.
    int support(const Vec3& direction) const {
        int best = 0;
        float bestProjection = vertices[0].dot(direction);
        for (int i = 1; i < 4; ++i) {
            const float projection = vertices[i].dot(direction);
            if (projection > bestProjection) {
                best = i;
                bestProjection = projection;
            }
        }
        return best;
    }
    // The lowest and highest points of the outline on the vertical line at x; false when the
    // line misses the box.
    bool spanAt(float x, float& bottom, float& top) const;
    // The highest point of the outline at x; false when the line misses the box.
    bool topAt(float x, float& top) const;
    // The lowest and highest corners.
    void heights(float& low, float& high) const;
    // The leftmost and rightmost corners.
    void widths(float& left, float& right) const;

    Vec3 vertices[4];
    Vec3 normals[4];
    Vec3 offset;
    float width = 0.0f;
    float height = 0.0f;
    // The position and rotation of the last update. The rotation is NaN once computeVertices
    // (from construction or set) centred the box without its offset: not placed so. (A flag
    // would leave padding bytes, which the collision system's bitwise comparison of boxes reads.)
    Vec3 placedAt;
    float placedRotation = std::numeric_limits<float>::quiet_NaN();
};

} // namespace tork
