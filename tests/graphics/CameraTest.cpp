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

TEST_F(CameraTest, SerializeWritesANullMemberBesideTheOthers) {
    entity->addComponent(tork::allocateComponent<Camera>(entity));
    Json::Value out(Json::objectValue);
    out["Name"] = "cam";
    entity->getComponent<Camera>()->serialize(out);
    ASSERT_TRUE(out.isMember("CameraComponent"));
    EXPECT_TRUE(out["CameraComponent"].isNull());
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out["Name"], "cam");
}

TEST_F(CameraTest, SerializeRefusesAnEntityValueThatIsNoObject) {
    Camera camera(entity);
    Json::Value notObject("text");
    testing::internal::CaptureStderr();
    camera.serialize(notObject);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CameraComponent"), std::string::npos);
    EXPECT_EQ(notObject, Json::Value("text"));
}

TEST_F(CameraTest, CloneIsASeparateCameraWithTheSameOwner) {
    entity->addComponent(tork::allocateComponent<Camera>(entity));
    tork::Component* copy = entity->getComponent<Camera>()->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, entity->getComponent<Camera>());
    EXPECT_NE(dynamic_cast<Camera*>(copy), nullptr);
    EXPECT_EQ(copy->getGameObject(), entity);
    tork::memory::destroy(copy);
}

TEST_F(CameraTest, ABlueprintCloneCarriesItsCamera) {
    entity->addComponent(tork::allocateComponent<Camera>(entity));
    Entity* clone = tork::memory::create<Entity>(*entity);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->getComponent<Camera>(), nullptr);
    EXPECT_NE(clone->getComponent<Camera>(), entity->getComponent<Camera>());
    tork::memory::destroy(clone);
}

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
