#include "graphics/QuadMesh.h"

#include <cmath>

namespace tork {

QuadMesh::QuadMesh(unsigned textureId, unsigned shaderId, float width, float height)
    : textureId(textureId), shaderId(shaderId), width(width), height(height) {
    updateVertices(Vec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f);
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
    }
}

void QuadMesh::updateVertices(const Vec3& p, float rotation, float scaleX, float scaleY) {
    // Rotation times scale, written out: the products of a full 3 x 3 multiplication that
    // involve its zeros add nothing, so the corners come out as they would through Matrix3.
    // Most quads keep their angle from frame to frame: the sine and cosine are kept with it.
    if (rotation != turnAngle) {
        turnAngle = rotation;
        turnCos = std::cos(rotation);
        turnSin = std::sin(rotation);
    }
    const float c = turnCos, s = turnSin;
    const float m0 = c * scaleX, m1 = -s * scaleY;
    const float m3 = s * scaleX, m4 = c * scaleY;
    const float hw = width / 2.0f, hh = height / 2.0f;
    // The corners' offsets are (+-hw, +-hh), and negation is exact, so two sums per axis give
    // all four products: bottom-left -(a + b), bottom-right a - b, top-right a + b, top-left
    // -(a - b), where a and b are the matrix's column times hw and hh.
    const float ax = m0 * hw, bx = m1 * hh, ay = m3 * hw, by = m4 * hh;
    const float sumX = ax + bx, diffX = ax - bx;
    const float sumY = ay + by, diffY = ay - by;
    vertices[0].x = p.x - sumX;
    vertices[0].y = p.y - sumY;
    vertices[1].x = p.x + diffX;
    vertices[1].y = p.y + diffY;
    vertices[2].x = p.x + sumX;
    vertices[2].y = p.y + sumY;
    vertices[3].x = p.x - diffX;
    vertices[3].y = p.y - diffY;
    for (QuadVertex& vertex : vertices) {
        vertex.z = p.z;
        vertex.w = 1.0f;
    }
}

} // namespace tork
