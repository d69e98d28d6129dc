#include "simulation/BoxShape.h"

#include <cmath>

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
}

void BoxShape::computeNormals() {
    for (int i = 0; i < 4; ++i) {
        const Vec3 edge = vertices[(i + 1) % 4] - vertices[i];
        Vec3 n(edge.y, -edge.x, 0.0f);
        const float length = std::sqrt(n.lengthSquared());
        normals[i] = length > 0.0f && std::isfinite(length) ? n / length : Vec3();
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

void BoxShape::update(const Vec3& position, float rotation) {
    const Vec3 centre = position + offset;
    computeVertices(centre);
    const Matrix3 r = Matrix3::rotation(rotation);
    for (Vec3& v : vertices) {
        const Vec3 arm = r * (v - centre);
        v = Vec3(centre.x + arm.x, centre.y + arm.y, 0.0f);
    }
    computeNormals();
}

} // namespace tork
