// 3 x 3 float matrix for 2-D transforms of boxes and mouse positions.
// Row-major: element (row r, column c) is m[3r + c].
#pragma once

#include "core/Vector2D.h"
#include "core/Vector3D.h"

namespace tork {

class Matrix3 {
public:
    Matrix3() = default;
    Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8);

    Matrix3 operator*(const Matrix3& b) const;
    Vector3D::Vector3D operator*(const Vector3D::Vector3D& v) const;
    // Only the upper-left 2 x 2 block: directions and box corners relative to a centre, no translation.
    Vector2D::Vector2D operator*(const Vector2D::Vector2D& v) const;

    // Counter-clockwise.
    static Matrix3 rotation(float radians);
    static Matrix3 rotationDegrees(float degrees);
    static Matrix3 scale(float sx, float sy);

    float m[9] = {};
};

} // namespace tork
