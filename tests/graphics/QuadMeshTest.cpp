// A quad's corners: scaled about its centre, then turned, bit for bit as the engine's 3 x 3
// matrices place them (what the GL tests read back depends on it).
#include "graphics/QuadMesh.h"

#include <gtest/gtest.h>

#include "core/Matrix3.h"

using tork::Matrix3;
using tork::QuadMesh;
using tork::Vec2;
using tork::Vec3;

TEST(QuadMesh, CornersMatchTheMatrixProductExactly) {
    const struct {
        float width, height;
        Vec3 position;
        float rotation, scaleX, scaleY;
    } cases[] = {
        {64.0f, 32.0f, Vec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f},
        {64.0f, 32.0f, Vec3(-960.0f, 540.0f, 2.0f), 0.0f, 2.5f, 0.75f},
        {1920.0f, 1080.0f, Vec3(0.1f, -0.3f, 1.0f), 0.3f, 1.0f, 1.0f},
        {17.0f, 9.0f, Vec3(123.456f, 7.89f, 0.5f), 3.1415927f, -1.0f, 1.0f},
        {17.0f, 9.0f, Vec3(-5.0f, 5.0f, 0.0f), -1.2345f, 0.333f, -4.0f},
        {3.0f, 3.0f, Vec3(1e6f, -1e6f, 0.0f), 100.0f, 1e-3f, 1e3f},
        {0.0f, 0.0f, Vec3(4.0f, 4.0f, 0.0f), 0.7f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rotation " << c.rotation << ", scale " << c.scaleX << " x " << c.scaleY);
        QuadMesh quad(1, 2, c.width, c.height);
        // Turned another way first: the angle of the last call must not stick.
        quad.updateVertices(c.position, c.rotation + 1.0f, c.scaleX, c.scaleY);
        quad.updateVertices(c.position, c.rotation, c.scaleX, c.scaleY);
        const Matrix3 turnAndScale = Matrix3::rotation(c.rotation) * Matrix3::scale(c.scaleX, c.scaleY);
        const float hw = c.width / 2.0f, hh = c.height / 2.0f;
        const float offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        for (int i = 0; i < 4; ++i) {
            const Vec2 d = turnAndScale * Vec2(offsets[i][0], offsets[i][1]);
            EXPECT_EQ(c.position.x + d.x, quad.vertices[i].x) << "corner " << i;
            EXPECT_EQ(c.position.y + d.y, quad.vertices[i].y) << "corner " << i;
            EXPECT_EQ(c.position.z, quad.vertices[i].z);
            EXPECT_EQ(1.0f, quad.vertices[i].w);
        }
        // Texture coordinates and colour are not the corners' business.
        EXPECT_EQ(1.0f, quad.vertices[2].u);
        EXPECT_EQ(1.0f, quad.vertices[2].v);
        EXPECT_EQ(1.0f, quad.vertices[2].alpha);
    }
}
