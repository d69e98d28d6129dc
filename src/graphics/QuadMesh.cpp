#include "graphics/QuadMesh.h"

#include "core/Matrix3.h"
#include "core/Vector2D.h"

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
    const float hw = width / 2.0f, hh = height / 2.0f;
    const float offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const Matrix3 turnAndScale = Matrix3::rotation(rotation) * Matrix3::scale(scaleX, scaleY);
    for (int i = 0; i < 4; ++i) {
        const Vec2 d = turnAndScale * Vec2(offsets[i][0], offsets[i][1]);
        vertices[i].x = p.x + d.x;
        vertices[i].y = p.y + d.y;
        vertices[i].z = p.z;
        vertices[i].w = 1.0f;
    }
}

} // namespace tork
