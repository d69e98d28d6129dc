// The contact of two oriented boxes by separating axes, the manifold the physics system
// resolves, and the overlap and point tests of the collision queries. Depends on nothing but
// the box shape and the manifold.
#pragma once

#include "core/Vector3D.h"
#include "simulation/BoxShape.h"
#include "simulation/Manifold.h"

namespace tork {
namespace collision {

class BoxContact {
public:
    // The contact of box a with box b; true with at least one contact point.
    static bool computeManifold(const BoxShape& a, const BoxShape& b, Manifold& manifold);
    // The same for a box b that holds a only from above: wherever they overlap, the contact is
    // on b's most upward face, so that a is pushed up out of b and never sideways out of its end.
    static bool computeManifoldFromAbove(const BoxShape& a, const BoxShape& b, Manifold& manifold);
    // The greatest separation of b from a's faces, and that face; stops once it is >= 0.
    static float leastPenetrationAxis(const BoxShape& a, const BoxShape& b, int& face);
    // Keeps the points of face behind the plane dot(p, n) = c (negated first when negate is
    // set), plus the crossing point; returns how many the face holds afterwards.
    static int clipToPlane(bool negate, Vec3 n, float c, Vec3 face[2]);
    // Touching counts; a box of zero size is a point.
    static bool boxesOverlap(const BoxShape& a, const BoxShape& b);
    // Whether the point lies inside the box, edges included.
    static bool pointInShape(const Vec3& point, const BoxShape& box);
};

} // namespace collision
} // namespace tork
