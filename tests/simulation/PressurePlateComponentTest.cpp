#include <gtest/gtest.h>

#include <json/json.h>

#include <vector>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/ReadContext.h"
#include "simulation/PressurePlateComponent.h"
#include "support/ComponentFixture.h"

using tork::Entity;
using tork::PressurePlateComponent;
using tork::ReadContext;
using tork::ReadMode;
using tork::Vec3;

namespace {

class PressurePlateComponentTest : public testsupport::ComponentFixture {};

// Whatever the value under the key, its presence gives a plate in its starting state.
TEST_F(PressurePlateComponentTest, PresenceAloneBuildsAPlateInFullAndBlueprintModes) {
    Json::Value withMembers(Json::objectValue);
    withMembers["pressed"] = true;
    for (const Json::Value& value : {Json::Value(), withMembers, Json::Value(42)})
        for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
            Entity& e = make();
            ReadContext ctx;
            ctx.mode = mode;
            if (mode == ReadMode::Full)
                PressurePlateComponent::readFull(e, value, ctx);
            else
                e.addComponent(PressurePlateComponent::readBlueprint(e, value, ctx));
            const auto* plate = e.getComponent<PressurePlateComponent>();
            ASSERT_NE(plate, nullptr);
            EXPECT_EQ(plate->getGameObject(), &e);
            EXPECT_FALSE(plate->pressed);
            EXPECT_EQ(plate->startPos, Vec3(0, 0, 0));
            EXPECT_EQ(plate->endPos, Vec3(0, 0, 0));
        }
}

TEST_F(PressurePlateComponentTest, SavingAndLoadingKeepsThePlate) {
    Entity& e = make();
    e.addComponent(tork::allocateComponent<PressurePlateComponent>(&e));
    Json::Value saved(Json::objectValue);
    e.getComponent<PressurePlateComponent>()->serialize(saved);
    ASSERT_TRUE(saved.isMember("PressurePlateComponent"));
    EXPECT_TRUE(saved["PressurePlateComponent"].isNull());

    Entity& loaded = make();
    PressurePlateComponent::readFull(loaded, saved["PressurePlateComponent"], ReadContext());
    ASSERT_NE(loaded.getComponent<PressurePlateComponent>(), nullptr);
    Json::Value again(Json::objectValue);
    loaded.getComponent<PressurePlateComponent>()->serialize(again);
    EXPECT_EQ(saved, again);
}

TEST_F(PressurePlateComponentTest, CloneIsASeparateCopyWithEveryField) {
    Entity& e = make();
    auto* source = tork::allocateComponent<PressurePlateComponent>(&e);
    e.addComponent(source);
    source->pressed = true;
    source->startPos = Vec3(1, 2, 3);
    source->endPos = Vec3(4, 5, 6);
    auto* copy = static_cast<PressurePlateComponent*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), &e);
    EXPECT_TRUE(copy->pressed);
    EXPECT_EQ(copy->startPos, Vec3(1, 2, 3));
    EXPECT_EQ(copy->endPos, Vec3(4, 5, 6));
    tork::memory::destroy(copy);
}

} // namespace
