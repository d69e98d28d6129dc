/*
 * Checks how an elevator component is read from JSON in both full and blueprint modes. It reads
 * speed, startPosY and endPosY, and any member that is missing reads as zero. A bad value is
 * reported in one line on the error stream and reads as zero. The fixture's read builds an entity,
 * gives the read a context with the mode and a file path, and returns whatever component the
 * entity ends up holding.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/ReadContext.h"
#include "simulation/ElevatorComponent.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::ElevatorComponent;
using tork::Entity;
using tork::ReadContext;
using tork::ReadMode;

namespace {

// The three values in a fixed order, so each case compares all of them with one vector.
std::vector<float> values(const ElevatorComponent& e) {
    return {e.speed, e.startPosY, e.endPosY};
}

class ElevatorComponentTest : public testsupport::ComponentFixture {
protected:
    // In full mode readFull has to attach the component itself; in blueprint mode the returned
    // component is added only when it is not null. In either case the assertion on null catches a
    // read that attached nothing.
    ElevatorComponent* read(ReadMode mode, const Json::Value& object) {
        Entity& e = make();
        ReadContext ctx;
        ctx.mode = mode;
        // The path must appear in the message for a non-object value, as the second half of the
        // bad-values test checks.
        ctx.where = "res/json/BP/Lift.json";
        if (mode == ReadMode::Full)
            ElevatorComponent::readFull(e, object, ctx);
        else if (tork::Component* c = ElevatorComponent::readBlueprint(e, object, ctx))
            e.addComponent(c);
        return e.getComponent<ElevatorComponent>();
    }
};

TEST_F(ElevatorComponentTest, ReadsTheThreeValuesInFullAndBlueprintModes) {
    Json::Value all(Json::objectValue);
    all["speed"] = 2.5;
    all["startPosY"] = -100.0;
    all["endPosY"] = 300;
    Json::Value oneValue(Json::objectValue);
    oneValue["endPosY"] = 12.0;
    const struct {
        const char* label;
        Json::Value object;
        std::vector<float> expected;
    } cases[] = {
        {"all values", all, {2.5f, -100.0f, 300.0f}},
        {"one value", oneValue, {0.0f, 0.0f, 12.0f}},
        {"no members", Json::Value(Json::objectValue), {0.0f, 0.0f, 0.0f}},
        {"null", Json::Value(), {0.0f, 0.0f, 0.0f}},
    };
    // Each of the four cases runs in both modes, each time on a fresh entity from make().
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            ElevatorComponent* lift = read(mode, c.object);
            ASSERT_NE(lift, nullptr);
            EXPECT_EQ(values(*lift), c.expected);
        }
}

TEST_F(ElevatorComponentTest, BadValuesAreReportedAndReadAsZero) {
    Json::Value wrong(Json::objectValue);
    wrong["speed"] = Json::Value(Json::arrayValue);
    wrong["startPosY"] = 5.0;
    testing::internal::CaptureStderr();
    ElevatorComponent* lift = read(ReadMode::Full, wrong);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(lift, nullptr);
    // Only speed, an array, falls back to zero; startPosY is still read as 5.
    EXPECT_EQ(values(*lift), (std::vector<float>{0.0f, 5.0f, 0.0f}));
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("speed"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    lift = read(ReadMode::Blueprint, Json::Value("up"));
    err = testing::internal::GetCapturedStderr();
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(values(*lift), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("res/json/BP/Lift.json"), std::string::npos) << err;
}

} // namespace
