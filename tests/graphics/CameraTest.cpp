/*
 * Checks that a plain Camera's update leaves position and matrices alone even with zoom and a
 * shake set, so orthographic still holds its zoom-1 value, and that a copy carries its entity,
 * zoom, shake flag, projection and every element of its three matrices.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include "entity/Entity.h"
#include "graphics/Camera.h"
#include "support/ComponentFixture.h"

using tork::Camera;
using tork::Entity;

namespace {

class CameraTest : public testsupport::ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        entity = &make("cam");
    }

    Entity* entity = nullptr;
};

TEST_F(CameraTest, ItsCameraIsNeverSteppedAndCopiesCarryEveryField) {
    Camera camera(entity);
    camera.setPosition(tork::Vec2(40.0f, 30.0f));
    camera.setZoom(2.0f);
    camera.shake(1.0f, 5.0f);
    camera.setProjection(tork::ORTHO);
    camera.update();
    EXPECT_EQ(camera.x, 40.0f) << "no shake, no rebuild";
    EXPECT_TRUE(camera.dirty);
    EXPECT_FLOAT_EQ(camera.orthographic.m[0], 2.0f / 1920.0f);

    // The matrices are rebuilt by hand here, so the copy is compared against filled values rather
    // than defaults.
    camera.updateOrthographic();
    camera.updateView();
    const Camera copy(camera);
    EXPECT_EQ(copy.getGameObject(), entity);
    EXPECT_EQ(copy.zoom, 2.0f);
    EXPECT_TRUE(copy.shaking);
    EXPECT_EQ(copy.projection, tork::ORTHO);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(copy.orthographic.m[i], camera.orthographic.m[i]) << i;
        EXPECT_EQ(copy.view.m[i], camera.view.m[i]) << i;
        EXPECT_EQ(copy.perspective.m[i], camera.perspective.m[i]) << i;
    }
}

} // namespace
