/*
 * Holds the two out-of-line members; normalize takes its length from lengthSquared.
 */
#include "core/Vector3D.h"

#include <cmath>

namespace tork {
namespace Vector3D {

Vector3D Vector3D::cross(const Vector3D& o) const {
    // (1,0,0) x (0,1,0) gives (0,0,1).
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

float Vector3D::normalize() {
    const float length = std::sqrt(lengthSquared());
    x /= length;
    y /= length;
    z /= length;
    return length;
}

} // namespace Vector3D
} // namespace tork
