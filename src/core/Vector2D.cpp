/*
 * Implements the vector's out-of-line members in plain float arithmetic.
 */
#include "core/Vector2D.h"

#include <cmath>
#include <utility>

namespace tork {
namespace Vector2D {

void Vector2D::set(int px, int py) {
    // Ints above 2^24 in size may round when converted to float.
    x = static_cast<float>(px);
    y = static_cast<float>(py);
}

void Vector2D::set(float px, float py) {
    x = px;
    y = py;
}

void Vector2D::swap(Vector2D& other) {
    std::swap(x, other.x);
    std::swap(y, other.y);
}

float Vector2D::normalize() {
    const float length = std::sqrt(x * x + y * y);
    x /= length;
    y /= length;
    return length;
}

float Vector2D::distance(const Vector2D& a, const Vector2D& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float Vector2D::cross(const Vector2D& a, const Vector2D& b) {
    // Positive when b turns counterclockwise from a in a y-up frame: a=(1,0), b=(0,1) gives 1.
    return a.x * b.y - a.y * b.x;
}

} // namespace Vector2D
} // namespace tork
