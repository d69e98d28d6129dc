/*
 * Reads a pressure plate from three kinds of JSON value (null, an object with members, a number)
 * in both full and blueprint read modes. In every case the plate must end up on its entity in its
 * starting state: not pressed, with both positions at the origin, and pointing back at that
 * entity.
 */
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
    // There are three values and two modes, so the body runs six times, each time on a fresh
    // entity. The object's "pressed": true must not reach the plate.
    for (const Json::Value& value : {Json::Value(), withMembers, Json::Value(42)})
        for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
            Entity& e = make();
            ReadContext ctx;
            ctx.mode = mode;
            // Full mode puts the plate on the entity itself, while blueprint mode hands the
            // component back for the test to add. Both paths are then checked through the same
            // getComponent lookup.
            if (mode == ReadMode::Full)
                PressurePlateComponent::readFull(e, value, ctx);
            else
                e.addComponent(PressurePlateComponent::readBlueprint(e, value, ctx));
            const auto* plate = e.getComponent<PressurePlateComponent>();
            ASSERT_NE(plate, nullptr);
            // The plate's owner must be the entity it was read for, not merely some entity.
            EXPECT_EQ(plate->getGameObject(), &e);
            EXPECT_FALSE(plate->pressed);
            EXPECT_EQ(plate->startPos, Vec3(0, 0, 0));
            EXPECT_EQ(plate->endPos, Vec3(0, 0, 0));
        }
}

} // namespace
