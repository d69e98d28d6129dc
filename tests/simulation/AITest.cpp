/*
 * Checks the AI component's readers, finishRead, writer and clone. The Full reader attaches its
 * own component, while the read helper attaches what the Blueprint reader returns, so both paths
 * end by fetching the AI from the entity. The fixture resets the rand15 generator before each
 * test, and draws replays that same sequence so the expected facing and durations can be computed.
 * finishRead must follow a read before the boxes have a size or the Transform is linked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Random.h"
#include "simulation/AI.h"
#include "support/ComponentTestSupport.h"
#include "support/TestText.h"

using componenttest::context;
using tork::AI;
using tork::AIState;
using tork::AIType;
using tork::Entity;
using tork::ReadMode;
using tork::Vec3;
using tork::test::countLines;
using tork::test::parseJson;

namespace {

// Sprite-height lookup that gives every entity a height of 150; the finishRead test installs it
// and TearDown removes it.
float sprite150(const Entity&) {
    return 150.0f;
}

class AITest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        tork::resetRand15ForTests();
    }
    void TearDown() override {
        // Clear the lookup so that a stub installed by one test cannot change box sizing in the
        // next.
        AI::setSpriteHeightLookup(nullptr);
        ComponentTest::TearDown();
    }

    // Returns the AI the entity holds after the read, which may be null when nothing was attached.
    AI* read(Entity* e, const std::string& text, ReadMode mode) {
        if (mode == ReadMode::Full) {
            AI::readFull(*e, parseJson(text), context(mode));
        } else {
            e->addComponent(AI::readBlueprint(*e, parseJson(text), context(mode)));
        }
        return e->getComponent<AI>();
    }

    // The first n draws of the generator, which is put back at the start afterwards.
    static std::vector<int> draws(int n) {
        tork::resetRand15ForTests();
        std::vector<int> values;
        for (int i = 0; i < n; ++i)
            values.push_back(tork::rand15());
        // Reset again so that the reads which follow consume these same values from the start.
        tork::resetRand15ForTests();
        return values;
    }
};

// Its wander bounds 3 and 6 are the range the initial WANDER duration is drawn in.
const char* const CREATURE = R"({
    "type": "FOX", "initState": "WANDER", "luresToFind": [{"type": "CORN"}, {"type": "APPLE"}],
    "minIdleTime": 1, "maxIdleTime": 2, "minWanderTime": 3, "maxWanderTime": 6,
    "detectWidth": 300, "detectHeight": 200, "stateDelay": 0.5, "singWidth": 40, "singHeight": 30})";

TEST_F(AITest, FullAndBlueprintReadAlikeDrawingOnceForTheFacingThenForTheDuration) {
    // Two draws: the first decides the facing and the second the state duration.
    const std::vector<int> r = draws(2);
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
        // Reset for each mode so that both readers consume the same two values.
        tork::resetRand15ForTests();
        AI* ai = read(makeEntity(), CREATURE, mode);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->type, AIType::FOX);
        EXPECT_EQ(ai->initState, AIState::WANDER);
        EXPECT_EQ(ai->state, AIState::WANDER);
        EXPECT_EQ(ai->luresToFind, (std::vector<std::string>{"CORN", "APPLE"}));
        EXPECT_EQ(ai->detectWidth, 300.0f);
        EXPECT_EQ(ai->stateDelay, 0.5f);
        EXPECT_EQ(ai->singWidth, 40.0f);
        // An odd first draw faces left; for example, a draw of 12345 would face left and 12344
        // right.
        EXPECT_EQ(ai->initFacingLeft, r[0] % 2 == 1);
        EXPECT_EQ(ai->facingLeft, ai->initFacingLeft);
        // The draw is scaled into the wander range: 0 gives 3, 32767 gives 6, and 16383 gives
        // about 4.5.
        EXPECT_FLOAT_EQ(ai->stateDuration, static_cast<float>(r[1]) / 32767.0f * 3.0f + 3.0f);
        EXPECT_EQ(ai->eatTime, 5.0f);
        EXPECT_EQ(ai->dyingTime, 3.0f);
        EXPECT_EQ(ai->transform, nullptr);
    }
}

TEST_F(AITest, GivenFacingStillDrawsAndAbsentMembersReadZero) {
    const std::vector<int> r = draws(3);
    // The facing is given, yet a draw is still taken for it; DYING has no duration range, so no
    // second draw follows.
    AI* ai = read(makeEntity(), R"({"initFacingLeft": true, "initState": "DYING"})", ReadMode::Full);
    EXPECT_TRUE(ai->initFacingLeft);
    EXPECT_EQ(ai->stateDuration, -1.0f) << "an untimed state draws nothing in the constructor";
    EXPECT_EQ(ai->type, AIType::CHICKEN);
    EXPECT_TRUE(ai->luresToFind.empty());
    EXPECT_EQ(ai->singHeight, 0.0f);
    // The next draw is the second value, so the read used only the first.
    EXPECT_EQ(tork::rand15(), r[1]) << "exactly one draw for the read";
}

TEST_F(AITest, InitialDurationUsesTheBoundsOfTheInitialState) {
    Entity* e = makeEntity();
    const struct {
        AIState state;
        float min, max;
    } cases[] = {{AIState::IDLE, 2, 4},
                 {AIState::WANDER, 10, 20},
                 {AIState::LAUGHING, -1, -1},
                 {AIState::SWIMMING, -1, -1}};
    for (const auto& c : cases) {
        for (int i = 0; i < 20; ++i) {
            // After the lures come the idle bounds 2 and 4 and the wander bounds 10 and 20. The
            // generator is not reset in the loop, so the timed states see fresh draws in each of
            // the twenty constructions.
            AI ai(e, AIType::FROG, c.state, {}, 2, 4, 10, 20, 0, 0, 0, 0, 0, false);
            EXPECT_EQ(ai.getMinStateTime(c.state), c.min);
            EXPECT_EQ(ai.getMaxStateTime(c.state), c.max);
            // A bound of -1 marks a state with no timed duration, and the constructor then leaves
            // the duration at -1.
            if (c.min < 0) {
                EXPECT_EQ(ai.stateDuration, -1.0f);
            } else {
                EXPECT_GE(ai.stateDuration, c.min);
                EXPECT_LE(ai.stateDuration, c.max);
            }
        }
    }
}

TEST_F(AITest, UnknownNamesAndBadLureEntriesAreReportedAndDefaulted) {
    const struct {
        const char* text;
        int lines;
        AIType type;
        AIState state;
        std::vector<std::string> lures;
    } cases[] = {
        {R"({"type": "WOLF"})", 1, AIType::CHICKEN, AIState::IDLE, {}},
        {R"({"type": "FROG", "initState": "SINGING"})", 1, AIType::FROG, AIState::IDLE, {}},
        {R"({"initState": 4})", 1, AIType::CHICKEN, AIState::IDLE, {}},
        {R"({"luresToFind": [{"type": "FLY"}, 3, {}, {"type": ""}, {"type": []}, {"type": "CORN"}]})",
         4,
         AIType::CHICKEN,
         AIState::IDLE,
         {"FLY", "CORN"}},
        {R"({"luresToFind": {"type": "FLY"}})", 1, AIType::CHICKEN, AIState::IDLE, {}},
    };
    // In the lure list, the number 3, the empty object, the empty type and the array type each
    // cost one line, which leaves FLY and CORN. SINGING is refused as an initial state, and a
    // non-string state likewise falls back to IDLE.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        AI* ai = read(makeEntity(), c.text, ReadMode::Blueprint);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(err), c.lines) << c.text << "\n" << err;
        EXPECT_NE(err.find("level.json: AIComponent"), std::string::npos) << err;
        EXPECT_EQ(ai->type, c.type) << c.text;
        EXPECT_EQ(ai->initState, c.state) << c.text;
        EXPECT_EQ(ai->luresToFind, c.lures) << c.text;
    }
}

TEST_F(AITest, FinishReadSizesTheBoxesAroundTheTransform) {
    AI::setSpriteHeightLookup(&sprite150);
    Entity* e = makeEntityAt(100.0f, 50.0f);
    AI* ai = read(e, CREATURE, ReadMode::Full);
    AI::finishRead(*e, context(ReadMode::Full));
    EXPECT_EQ(ai->transform, e->getComponent<tork::Transform>());
    // Traced from position (100, 50): a 300 by 200 box spans x -50 to 250 and y -50 to 150, so its
    // top-left corner is (-50, 150). The 40 by 30 sing box's bottom-right corner is (120, 35).
    EXPECT_EQ(ai->detectionBox.width, 300.0f);
    EXPECT_EQ(ai->detectionBox.offset, Vec3(0.0f, 40.0f));
    EXPECT_EQ(ai->detectionBox.vertices[0], Vec3(-50.0f, 150.0f)) << "set centres on the position itself";
    EXPECT_EQ(ai->singBox.vertices[2], Vec3(120.0f, 35.0f));

    // The first update adds the offset to the position, which lifts the box by 40 to a top of 190.
    ai->updateDetectionBox(Vec3(100.0f, 50.0f), 0.0f);
    EXPECT_EQ(ai->detectionBox.vertices[0], Vec3(-50.0f, 190.0f)) << "centred 40 above after the first step";

    Entity* clone = makeEntityAt(0.0f, 0.0f);
    read(clone, CREATURE, ReadMode::Full);
    // Prefab mode leaves the boxes untouched, so this freshly read clone's box keeps a width of 0.
    AI::finishRead(*clone, context(ReadMode::Prefab));
    EXPECT_EQ(clone->getComponent<AI>()->detectionBox.width, 0.0f) << "prefab entries keep the clone's boxes";

    Entity* bare = makeEntity();
    read(bare, CREATURE, ReadMode::Full);
    testing::internal::CaptureStderr();
    // An entity made without a position has no Transform for finishRead to link.
    AI::finishRead(*bare, context(ReadMode::Full));
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1) << "no Transform: reported, not a crash";
}

TEST_F(AITest, WriteReadWriteGivesTheSameObject) {
    Entity* e = makeEntityAt(0.0f, 0.0f);
    read(e, CREATURE, ReadMode::Full);
    AI::finishRead(*e, context(ReadMode::Full));
    Json::Value first;
    e->getComponent<AI>()->serialize(first);
    // singWidth is written from the sized box, so it is 40 only because finishRead ran.
    EXPECT_EQ(first["AIComponent"]["singWidth"], 40.0);
    EXPECT_EQ(first["AIComponent"]["type"], "FOX");

    Entity* again = makeEntityAt(0.0f, 0.0f);
    read(again, tork::json::toText(first["AIComponent"]), ReadMode::Full);
    AI::finishRead(*again, context(ReadMode::Full));
    Json::Value second;
    again->getComponent<AI>()->serialize(second);
    EXPECT_EQ(first, second);
}

TEST_F(AITest, WriterOmitsAnEmptyLureListAndWritesTheBoxSizes) {
    Entity* e = makeEntity();
    // After the lures come idle 0 and 0, wander 0 and 0, detection 10 by 10, state delay 0, sing
    // 40 by 30, and facing left.
    AI ai(e, AIType::FROG, AIState::SWIMMING, {}, 0, 0, 0, 0, 10, 10, 0, 40, 30, true);
    Json::Value object;
    ai.serialize(object);
    EXPECT_FALSE(object["AIComponent"].isMember("luresToFind"));
    EXPECT_EQ(object["AIComponent"]["singWidth"], 0.0) << "never sized";
    EXPECT_EQ(object["AIComponent"]["initState"], "SWIMMING");

    // States without a file name are written as the named state they lead to.
    const struct {
        AIState state;
        const char* written;
    } unnamed[] = {{AIState::SINGING, "IDLE"}, {AIState::RIDING, "IDLE"}, {AIState::DISMOUNT, "WANDER"}};
    for (const auto& c : unnamed) {
        ai.initState = c.state;
        testing::internal::CaptureStderr();
        ai.serialize(object);
        EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1) << c.written;
        EXPECT_EQ(object["AIComponent"]["initState"], c.written);
    }
}

TEST_F(AITest, CloneCopiesListAndBoxes) {
    Entity* e = makeEntityAt(10.0f, 10.0f);
    AI* source = read(e, CREATURE, ReadMode::Full);
    AI::finishRead(*e, context(ReadMode::Full));
    source->carryingCreature = true;
    AI* copy = static_cast<AI*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), e);
    EXPECT_EQ(copy->luresToFind, source->luresToFind);
    EXPECT_EQ(copy->detectionBox.width, 300.0f);
    EXPECT_EQ(copy->singBox.vertices[1], source->singBox.vertices[1]);
    EXPECT_TRUE(copy->isCarryingCreature());
    EXPECT_EQ(copy->stateDuration, source->stateDuration);
    // Growing the copy's list leaves the source at two entries, so the list is copied and not
    // shared.
    copy->luresToFind.push_back("FLY");
    EXPECT_EQ(source->luresToFind.size(), 2u);
    tork::memory::destroy(copy);
}

} // namespace
