/*
 * Column-major 4 x 4 products and the camera's projection and view builders. operator* copies this
 * and multiplies the copy in place, so both products share one loop. The builders start from a
 * zeroed matrix and write only its nonzero entries.
 */
#include "core/Matrix4.h"

#include <cmath>

namespace tork {

Matrix4& Matrix4::operator*=(const Matrix4& b) {
    // b may be *this, so build the product aside first.
    float r[16];
    // Element (row, col) of this * b: the row of this, read at stride 4, against column col of b,
    // read contiguously.
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            r[4 * col + row] = m[row] * b.m[4 * col] + m[4 + row] * b.m[4 * col + 1] +
                               m[8 + row] * b.m[4 * col + 2] + m[12 + row] * b.m[4 * col + 3];
        }
    }
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
    return *this;
}

Matrix4 Matrix4::operator*(const Matrix4& b) const {
    Matrix4 r(*this);
    r *= b;
    return r;
}

Matrix4 Matrix4::ortho(float a1, float a2, float a3, float a4, float z1, float z2) {
    Matrix4 r;
    r.m[0] = 2.0f / (a2 - a1);
    r.m[5] = 2.0f / (a4 - a3);
    r.m[10] = 2.0f / (z1 - z2);
    r.m[12] = (a1 + a2) / (a1 - a2);
    r.m[13] = (a3 + a4) / (a3 - a4);
    r.m[14] = (z2 + z1) / (z2 - z1);
    r.m[15] = 1.0f;
    return r;
}

Matrix4 Matrix4::perspective(float fovy, float aspect, float zNear, float zFar) {
    const float t = std::tan(fovy / 2.0f * 3.1415927f / 180.0f);
    Matrix4 r;
    r.m[0] = 1.0f / (t * aspect);
    r.m[5] = 1.0f / t;
    r.m[10] = (zFar + zNear) / (zFar - zNear);
    r.m[11] = 1.0f;
    // Equal to -2 * far * near / (far - near); with m[11] = 1 the w of a point is its view z.
    r.m[14] = -((zFar + zFar) * zNear / (zFar - zNear));
    return r;
}

Matrix4 Matrix4::lookAt(const Vec3& eye, const Vec3& centre, const Vec3& up) {
    Vec3 f = eye - centre;
    f.normalize();
    Vec3 s = up.cross(f);
    s.normalize();
    Vec3 u = f.cross(s);
    u.normalize();

    Matrix4 r;
    // s, u and f become the rows of the rotation block: m[row], m[4 + row] and m[8 + row] hold row
    // `row` in column-major order, and m[12 + row] moves the eye to the origin.
    const Vec3 rows[3] = {s, u, f};
    for (int row = 0; row < 3; ++row) {
        r.m[row] = rows[row].x;
        r.m[4 + row] = rows[row].y;
        r.m[8 + row] = rows[row].z;
        r.m[12 + row] = -rows[row].dot(eye);
    }
    r.m[15] = 1.0f;
    return r;
}

} // namespace tork
