#include "core/MathUtils.h"

#include <climits>
#include <cmath>

#include "core/Random.h"

namespace tork {

namespace {

// Truncates toward zero. A float beyond the int range would be undefined behaviour to convert, so
// timers that ran away (or infinities) pin to INT_MIN / INT_MAX and NaN reads as 0.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value < -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

double radiansToDegrees(double radians) {
    return radians * 57.2957763671875;
}

float getRandomFloat(float min, float max) {
    const float r = static_cast<float>(rand15());
    return r / static_cast<float>(RAND15_MAX) * (max - min) + min;
}

MinSec convertSecToMinSec(const float& seconds) {
    MinSec result;
    result.minute = truncateToInt(seconds / 60.0f);
    // % truncates toward zero in C++, so the second keeps the sign of the seconds.
    result.second = truncateToInt(seconds) % 60;
    return result;
}

Vec3 crossScalar(float s, const Vec2& v) {
    return {-s * v.y, s * v.x, 0.0f};
}

} // namespace tork
