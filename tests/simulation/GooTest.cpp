/*
 * Checks that Goo components read from JSON get their six float values in both Full and Blueprint
 * modes, and that bad input is reported and read as zero. A fixture helper reads one JSON object
 * onto a fresh entity. values() lists the fields in the same order as KEYS, so each result
 * compares as one vector. A missing or invalid value reads as 0, and the component is still
 * created.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/ReadContext.h"
#include "simulation/Goo.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::Entity;
using tork::Goo;
using tork::ReadContext;
using tork::ReadMode;

namespace {

// Order matches values() and the expected vectors, since the full object is built by position:
// KEYS[i] gets 1.5 + i, so normalSpeed is 1.5 and stationaryDuration is 6.5.
const char* const KEYS[] = {"normalSpeed",  "retreatSpeed",    "riseDuration",
                            "fallDuration", "retreatDuration", "stationaryDuration"};

std::vector<float> values(const Goo& g) {
    return {g.normalSpeed,  g.retreatSpeed,    g.riseDuration,
            g.fallDuration, g.retreatDuration, g.stationaryDuration};
}

class GooTest : public testsupport::ComponentFixture {
protected:
    Goo* read(ReadMode mode, const Json::Value& object) {
        Entity& e = make();
        ReadContext ctx;
        ctx.mode = mode;
        ctx.where = "res/json/level.json";
        // readFull attaches the component itself, while readBlueprint returns it for the caller to
        // add; a null return leaves the entity without a Goo, which the tests' null checks catch.
        if (mode == ReadMode::Full)
            Goo::readFull(e, object, ctx);
        else if (tork::Component* c = Goo::readBlueprint(e, object, ctx))
            e.addComponent(c);
        return e.getComponent<Goo>();
    }
};

TEST_F(GooTest, ReadsTheSixValuesInFullAndBlueprintModes) {
    Json::Value full(Json::objectValue);
    for (int i = 0; i < 6; ++i)
        full[KEYS[i]] = 1.5 + i;
    Json::Value partial(Json::objectValue);
    partial["retreatSpeed"] = -2.25;
    const struct {
        const char* label;
        Json::Value object;
        std::vector<float> expected;
    } cases[] = {
        {"all values", full, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}},
        {"one value", partial, {0.0f, -2.25f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"empty object", Json::Value(Json::objectValue), std::vector<float>(6, 0.0f)},
        {"null", Json::Value(), std::vector<float>(6, 0.0f)},
    };
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            Goo* goo = read(mode, c.object);
            ASSERT_NE(goo, nullptr);
            EXPECT_EQ(values(*goo), c.expected);
            // Reading sets only the six values; state and timer start at zero in every case.
            EXPECT_EQ(goo->state, 0);
            EXPECT_EQ(goo->timer, 0.0f);
        }
}

TEST_F(GooTest, BadValuesAreReportedAndReadAsZero) {
    Json::Value wrongMember(Json::objectValue);
    wrongMember["normalSpeed"] = "fast";
    wrongMember["fallDuration"] = 4.0;
    // A wrong-typed member costs only that value: the valid fallDuration is still read, and
    // exactly one stderr line names the bad key.
    testing::internal::CaptureStderr();
    Goo* goo = read(ReadMode::Full, wrongMember);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(goo, nullptr);
    EXPECT_EQ(values(*goo), (std::vector<float>{0, 0, 0, 4.0f, 0, 0}));
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("normalSpeed"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    // A non-object in Blueprint mode still yields a component, with all six values zero and one
    // line naming the component.
    goo = read(ReadMode::Blueprint, Json::Value(3));
    err = testing::internal::GetCapturedStderr();
    ASSERT_NE(goo, nullptr);
    EXPECT_EQ(values(*goo), std::vector<float>(6, 0.0f));
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("GooComponent"), std::string::npos) << err;
}

} // namespace
