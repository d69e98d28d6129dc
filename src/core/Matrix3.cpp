/*
 * Row-major 3 x 3 products and the builders for 2-D rotation and scale. Each product element comes
 * from a row of the left operand and a column of the right; the Vec2 product reads only the
 * upper-left 2 x 2 block, so translation terms never reach it.
 */
#include "core/Matrix3.h"

#include <cmath>

namespace tork {

Matrix3::Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

// r(row, col) is row `row` of this dotted with column `col` of b, so (a * b) * v equals a * (b *
// v): b acts on a vector first.
Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r.m[3 * row + col] =
                m[3 * row] * b.m[col] + m[3 * row + 1] * b.m[3 + col] + m[3 * row + 2] * b.m[6 + col];
        }
    }
    return r;
}

Vec3 Matrix3::operator*(const Vec3& v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

Vec2 Matrix3::operator*(const Vec2& v) const {
    return {m[0] * v.x + m[1] * v.y, m[3] * v.x + m[4] * v.y};
}

Matrix3 Matrix3::rotation(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Counter-clockwise: rotation(pi / 2) sends (1, 0) to (cos, sin) = (0, 1).
    return {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
}

Matrix3 Matrix3::rotationDegrees(float degrees) {
    // Single-precision constants, in this order, so angles match the rest of the engine bit for bit.
    return rotation(degrees / 180.0f * 3.1415927f);
}

Matrix3 Matrix3::scale(float sx, float sy) {
    return {sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 1.0f};
}

} // namespace tork
