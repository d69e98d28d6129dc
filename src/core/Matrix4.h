// 4 x 4 float matrix for the camera's projection and view.
// Column-major as the shaders take it: element (row r, column c) is m[4c + r]; translation in m[12..14].
#pragma once

#include "core/Vector3D.h"

namespace tork {

class Matrix4 {
public:
    Matrix4() = default;

    Matrix4& operator*=(const Matrix4& b);
    Matrix4 operator*(const Matrix4& b) const;

    // Left-handed orthographic projection onto depth -1..1: (left, right, bottom, top, far, near).
    static Matrix4 ortho(float a1, float a2, float a3, float a4, float z1, float z2);
    // Left-handed perspective projection onto depth -1..1 (w = view z); fovy in degrees.
    static Matrix4 perspective(float fovy, float aspect, float zNear, float zFar);
    static Matrix4 lookAt(const Vector3D::Vector3D& eye, const Vector3D::Vector3D& centre,
                          const Vector3D::Vector3D& up);

    float m[16] = {};
};

} // namespace tork
