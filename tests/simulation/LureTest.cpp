/*
 * Checks Lure components: reading the type name in both read modes, the single-line report and
 * CORN fallback for bad types, a serialize/read/serialize round trip, placement numbering through
 * the global lurePlaceCounter, cloning, and refusal of a second lure on one entity in Full mode.
 * The fixture zeroes that counter before each test and restores it afterwards, so numbering starts
 * at 0 whatever order the tests run in. A helper reads one object onto a fresh entity from make().
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/ReadContext.h"
#include "simulation/Lure.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::Entity;
using tork::Lure;
using tork::LureType;
using tork::ReadContext;
using tork::ReadMode;

namespace {

class LureTest : public testsupport::ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        // lurePlaceCounter is global state shared with the code under test; saving it lets
        // TearDown put back the value that was there before this test changed it.
        savedCounter = tork::lurePlaceCounter;
        tork::lurePlaceCounter = 0;
    }
    void TearDown() override {
        ComponentFixture::TearDown();
        tork::lurePlaceCounter = savedCounter;
    }

    // Reads object in the given mode onto a fresh entity; the lure it ends up with, or null.
    Lure* read(ReadMode mode, const Json::Value& object) {
        Entity& e = make();
        ReadContext ctx;
        ctx.mode = mode;
        ctx.where = "res/json/level.json";
        // Full mode attaches the lure inside readFull; Blueprint mode only returns one, which is
        // added here when non-null.
        if (mode == ReadMode::Full)
            Lure::readFull(e, object, ctx);
        else if (tork::Component* c = Lure::readBlueprint(e, object, ctx))
            e.addComponent(c);
        return e.getComponent<Lure>();
    }

    std::uint32_t savedCounter = 0;
};

Json::Value lureObject(const char* type) {
    Json::Value o(Json::objectValue);
    o["type"] = type;
    return o;
}

TEST_F(LureTest, ReadsEachTypeNameInFullAndBlueprintModes) {
    const struct {
        const char* name;
        LureType type;
    } cases[] = {{"CORN", tork::CORN}, {"APPLE", tork::APPLE}, {"FLY", tork::FLY}};
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == ReadMode::Full ? " full" : " blueprint"));
            Lure* lure = read(mode, lureObject(c.name));
            ASSERT_NE(lure, nullptr);
            EXPECT_EQ(lure->type, c.type);
            EXPECT_EQ(lure->placeNum, 0u) << "loading does not number a lure";
            EXPECT_FALSE(lure->beingEaten || lure->landed || lure->grabbed);
            // make() appends each new entity to entities, so back() is the one the lure was read
            // onto.
            EXPECT_EQ(lure->getGameObject(), entities.back());
        }
}

TEST_F(LureTest, UnknownOrMissingTypeIsReportedInOneLineAndReadsAsCorn) {
    Json::Value noType(Json::objectValue);
    Json::Value numberType(Json::objectValue);
    numberType["type"] = 2; // a number is not a name, even one that is a valid value
    // Each message must carry the file from ctx.where, the component name, the member name and the
    // quoted type text: the raw name for strings, empty when absent, the number as text, and CORN
    // when the value is not an object at all.
    const struct {
        const char* label;
        Json::Value object;
        const char* text; // expected in the message
    } cases[] = {
        {"unknown name", lureObject("BANANA"), "\"BANANA\""},
        {"lower case", lureObject("apple"), "\"apple\""},
        {"absent", noType, "\"\""},
        {"number", numberType, "\"2\""},
        {"not an object", Json::Value("FLY"), "\"CORN\""},
    };
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            testing::internal::CaptureStderr();
            Lure* lure = read(mode, c.object);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_NE(lure, nullptr);
            EXPECT_EQ(lure->type, tork::CORN);
            EXPECT_EQ(tork::test::countLines(err), 1) << err;
            EXPECT_NE(err.find("res/json/level.json"), std::string::npos) << err;
            EXPECT_NE(err.find("LureComponent"), std::string::npos) << err;
            EXPECT_NE(err.find("type"), std::string::npos) << err;
            EXPECT_NE(err.find(c.text), std::string::npos) << err;
        }
}

TEST_F(LureTest, WriteReadWriteGivesTheSameObject) {
    for (LureType type : {tork::CORN, tork::APPLE, tork::FLY}) {
        Entity& e = make();
        // The reference object comes from serialize on a constructed lure and must hold exactly
        // one member, so the round trip covers everything that is written.
        e.addComponent(tork::allocateComponent<Lure>(&e, type));
        Json::Value first(Json::objectValue);
        e.getComponent<Lure>()->serialize(first);
        ASSERT_TRUE(first["LureComponent"].isObject());
        EXPECT_EQ(first["LureComponent"].size(), 1u);

        Lure* back = read(ReadMode::Full, first["LureComponent"]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->type, type);
        Json::Value second(Json::objectValue);
        back->serialize(second);
        // Comparing the whole JSON from both serializations shows that reading neither loses nor
        // adds anything.
        EXPECT_EQ(first, second);
    }
}

TEST_F(LureTest, PlacementNumbersAreConsecutiveAndRestartAfterAReset) {
    Entity& e = make();
    Lure first(&e, tork::CORN);
    Lure second(&e, tork::FLY);
    // updatePlaceNum hands out the current counter and advances it, shared across lures: 0 to
    // first, 1 to second, 2 to first again, leaving the counter at 3 and first.placeNum at 2.
    EXPECT_EQ(first.updatePlaceNum(), 0u);
    EXPECT_EQ(second.updatePlaceNum(), 1u);
    EXPECT_EQ(first.updatePlaceNum(), 2u);
    EXPECT_EQ(first.placeNum, 2u);
    EXPECT_EQ(tork::lurePlaceCounter, 3u);
    tork::lurePlaceCounter = 0; // what a level unload does
    EXPECT_EQ(second.updatePlaceNum(), 0u);
}

TEST_F(LureTest, CloneIsASeparateCopyWithTheSourcePlacementNumber) {
    Entity& e = make();
    Lure* source = tork::allocateComponent<Lure>(&e, tork::APPLE);
    e.addComponent(source);
    source->placeNum = 7;
    source->grabbed = true;
    source->landed = true;

    // clone copies type, placeNum and the grabbed and landed flags into a separate object bound to
    // the same entity; changing the copy's number leaves the source's at 7.
    Lure* copy = static_cast<Lure*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), &e);
    EXPECT_EQ(copy->type, tork::APPLE);
    EXPECT_EQ(copy->placeNum, 7u);
    EXPECT_TRUE(copy->grabbed && copy->landed);
    EXPECT_FALSE(copy->beingEaten);
    copy->placeNum = 9;
    EXPECT_EQ(source->placeNum, 7u);
    // The copy was never added to e, so the test destroys it itself.
    tork::memory::destroy(copy);

    // A blueprint copy keeps the number too, until it is placed.
    Entity* clone = tork::memory::create<Entity>(e);
    // Tracked in entities alongside those from make().
    entities.push_back(clone);
    ASSERT_NE(clone->getComponent<Lure>(), nullptr);
    EXPECT_EQ(clone->getComponent<Lure>()->placeNum, 7u);
}

TEST_F(LureTest, ASecondLureInFullModeIsRefusedAndTheFirstStays) {
    Entity& e = make();
    ReadContext ctx;
    Lure::readFull(e, lureObject("FLY"), ctx);
    testing::internal::CaptureStderr();
    // The second read only writes a message containing already exist; the FLY lure stays attached.
    Lure::readFull(e, lureObject("CORN"), ctx);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("already exist"), std::string::npos) << err;
    EXPECT_EQ(e.getComponent<Lure>()->type, tork::FLY);
}

} // namespace
