// Small free math helpers: angle conversion, random floats, timer display, 2-D cross product.
#pragma once

#include "core/Vector2D.h"
#include "core/Vector3D.h"

namespace tork {

struct MinSec {
    int minute = 0;
    int second = 0;
};

double radiansToDegrees(double radians);

// A value in [min, max], both ends reachable, drawn from rand15.
float getRandomFloat(float min, float max);

// Both parts truncated toward zero and carrying the sign of the seconds: -61.5 is -1:-1.
// NaN gives 0:00. Beyond the int range each part pins to INT_MIN / INT_MAX before the remainder, so
// 1e30 gives INT_MAX minutes and 7 seconds (INT_MAX % 60): a nonsense timer shows a defined value.
MinSec convertSecToMinSec(const float& seconds);

// The cross product of a rotation s about the z axis with a 2-D arm v: (-s * v.y, s * v.x, 0).
Vector3D::Vector3D crossScalar(float s, const Vector2D::Vector2D& v);

} // namespace tork
