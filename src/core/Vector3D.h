// A 3-D float vector for positions, directions and scales; a plain value copied freely.
#pragma once

#include "core/Point.h"

namespace tork {
namespace Vector3D {

class Vector3D {
public:
    Vector3D() = default;
    Vector3D(float px, float py, float pz = 0.0f) : x(px), y(py), z(pz) {}
    explicit Vector3D(const Point& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}

    void set(float px, float py, float pz) {
        x = px;
        y = py;
        z = pz;
    }

    bool operator==(const Vector3D& o) const { return x == o.x && y == o.y && z == o.z; }
    Vector3D operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3D operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3D operator+(const Vector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3D operator-(const Vector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3D operator-() const { return {-x, -y, -z}; }
    Vector3D& operator+=(const Vector3D& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }

    float dot(const Vector3D& o) const { return x * o.x + y * o.y + z * o.z; }
    // this x o, right-handed.
    Vector3D cross(const Vector3D& o) const;
    float lengthSquared() const { return x * x + y * y + z * z; }
    // Divides by the length and returns it; the zero vector becomes NaNs and returns 0.
    float normalize();

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline Vector3D operator*(float s, const Vector3D& v) {
    return v * s;
}

} // namespace Vector3D

using Vec3 = Vector3D::Vector3D;

} // namespace tork
