#include "simulation/BoxShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Matrix3.h"

namespace tork {

BoxShape::BoxShape(const Vec3& centre, float width, float height, const Vec3& offset)
    : offset(offset), width(width), height(height) {
    computeVertices(centre);
    computeNormals();
}

void BoxShape::computeVertices(const Vec3& centre) {
    const float cx = centre.x, cy = centre.y; // centre may be one of our own vertices
    const float hw = width / 2.0f, hh = height / 2.0f;
    vertices[0] = Vec3(cx - hw, cy + hh);
    vertices[1] = Vec3(cx - hw, cy - hh);
    vertices[2] = Vec3(cx + hw, cy - hh);
    vertices[3] = Vec3(cx + hw, cy + hh);
    placedRotation = std::numeric_limits<float>::quiet_NaN();
}

void BoxShape::computeNormals() {
    // On components, in the order of Vec3's operators: every dynamic collider is refreshed each
    // step, and whole-vector copies here went through memory.
    for (int i = 0; i < 4; ++i) {
        const Vec3& from = vertices[i];
        const Vec3& to = vertices[(i + 1) % 4];
        const float nx = to.y - from.y, ny = -(to.x - from.x), nz = 0.0f;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        normals[i] =
            length > 0.0f && std::isfinite(length) ? Vec3(nx / length, ny / length, nz / length) : Vec3();
    }
}

void BoxShape::set(const Vec3& position, float w, float h, const Vec3& off) {
    const Vec3 p = position; // position may alias one of our own vectors
    offset = off;
    width = w;
    height = h;
    computeVertices(p);
    computeNormals();
}

namespace {

// The corners update gives; inline in update, which every dynamic collider runs each step.
inline void turnedCorners(const Vec3& position, float rotation, const Vec3& offset, float width, float height,
                          Vec3 (&corners)[4]) {
    // The corners around the centre, each turned by the rotation matrix about it; spelt out on
    // components (the matrix product's terms in its order), as computeNormals is.
    const float cx = position.x + offset.x, cy = position.y + offset.y, cz = position.z + offset.z;
    const float hw = width / 2.0f, hh = height / 2.0f;
    const float xs[4] = {cx - hw, cx - hw, cx + hw, cx + hw};
    const float ys[4] = {cy + hh, cy - hh, cy - hh, cy + hh};
    const Matrix3 r = Matrix3::rotation(rotation);
    const float m0 = r.m[0], m1 = r.m[1], m2 = r.m[2], m3 = r.m[3], m4 = r.m[4], m5 = r.m[5];
    for (int i = 0; i < 4; ++i) {
        const float dx = xs[i] - cx, dy = ys[i] - cy, dz = 0.0f - cz;
        const float ax = m0 * dx + m1 * dy + m2 * dz;
        const float ay = m3 * dx + m4 * dy + m5 * dz;
        corners[i] = Vec3(cx + ax, cy + ay, 0.0f);
    }
}

} // namespace

void BoxShape::update(const Vec3& position, float rotation) {
    const Vec3 p = position; // position may be one of our own corners
    turnedCorners(p, rotation, offset, width, height, vertices);
    computeNormals();
    placedAt = p;
    placedRotation = rotation;
}

void BoxShape::cornersAt(const Vec3& position, float rotation, Vec3 (&corners)[4]) const {
    turnedCorners(position, rotation, offset, width, height, corners);
}

bool BoxShape::spanAt(float x, float& bottom, float& top) const {
    bool found = false;
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = vertices[i];
        const Vec3& q = vertices[(i + 1) % 4];
        const float low = std::min(p.x, q.x), high = std::max(p.x, q.x);
        if (x < low || x > high) continue;
        const bool sloped = high > low;
        const float y = sloped ? p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x) : std::max(p.y, q.y);
        const float yLow = sloped ? y : std::min(p.y, q.y);
        if (!found || y > top) top = y;
        if (!found || yLow < bottom) bottom = yLow;
        found = true;
    }
    return found;
}

bool BoxShape::topAt(float x, float& top) const {
    float bottom = 0.0f;
    return spanAt(x, bottom, top);
}

void BoxShape::heights(float& low, float& high) const {
    low = high = vertices[0].y;
    for (const Vec3& v : vertices) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
}

void BoxShape::widths(float& left, float& right) const {
    left = right = vertices[0].x;
    for (const Vec3& v : vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
}

} // namespace tork
