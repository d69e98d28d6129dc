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

using tork::Entity;
using tork::Goo;
using tork::ReadContext;
using tork::ReadMode;

namespace {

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
            EXPECT_EQ(goo->state, 0);
            EXPECT_EQ(goo->timer, 0.0f);
        }
}

TEST_F(GooTest, BadValuesAreReportedAndReadAsZero) {
    Json::Value wrongMember(Json::objectValue);
    wrongMember["normalSpeed"] = "fast";
    wrongMember["fallDuration"] = 4.0;
    testing::internal::CaptureStderr();
    Goo* goo = read(ReadMode::Full, wrongMember);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(goo, nullptr);
    EXPECT_EQ(values(*goo), (std::vector<float>{0, 0, 0, 4.0f, 0, 0}));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("normalSpeed"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    goo = read(ReadMode::Blueprint, Json::Value(3));
    err = testing::internal::GetCapturedStderr();
    ASSERT_NE(goo, nullptr);
    EXPECT_EQ(values(*goo), std::vector<float>(6, 0.0f));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("GooComponent"), std::string::npos) << err;
}

// The values must come back from a save: they are written under the keys the reader takes.
TEST_F(GooTest, ValuesSurviveWriteAndRead) {
    Goo source(nullptr, 10.0f, 20.0f, 0.5f, 0.75f, 1.25f, 3.0f);
    source.state = 2;
    source.timer = 9.0f;
    Json::Value first(Json::objectValue);
    source.serialize(first);
    ASSERT_TRUE(first["GooComponent"].isObject());
    for (const char* key : KEYS)
        EXPECT_TRUE(first["GooComponent"][key].isDouble()) << key;
    EXPECT_EQ(first["GooComponent"].size(), 6u) << "state and timer are not saved";

    Goo* back = read(ReadMode::Full, first["GooComponent"]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(values(*back), values(source));
    EXPECT_EQ(back->state, 0);
    EXPECT_EQ(back->timer, 0.0f);
    Json::Value second(Json::objectValue);
    back->serialize(second);
    EXPECT_EQ(first, second);
}

TEST_F(GooTest, CloneIsASeparateCopyWithEveryField) {
    entities.push_back(tork::memory::create<Entity>());
    Goo* source = tork::allocateComponent<Goo>(entities.back(), 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    entities.back()->addComponent(source);
    source->state = 3;
    source->timer = 0.5f;
    Goo* copy = static_cast<Goo*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), entities.back());
    EXPECT_EQ(values(*copy), values(*source));
    EXPECT_EQ(copy->state, 3);
    EXPECT_EQ(copy->timer, 0.5f);
    copy->normalSpeed = 99.0f;
    EXPECT_EQ(source->normalSpeed, 1.0f);
    tork::memory::destroy(copy);
}

} // namespace
