// Things put inside the ground of the first level, played through the real engine on a copy of
// the sample, one step a frame: the level file sinks the fox and a corn into the meadow's
// ground, a probe script sets a chicken there, and the player clicks a fresh corn onto the
// bottom of the visible dirt. Each must come to rest on the ground's top, in sight. The probe
// also sets the nest's corn just under the stone ledge, its top in the ledge's underside: that
// one falls to the meadow instead of going up onto the ledge. Then the probe takes the right
// island away under the lures resting on it: each falls out of the level once, is said once,
// and ends standing where the player sees it. Another run puts a chicken and a corn into the
// level as the editor's prefab window does, and they must play as the level's own.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "editor/MainMenuBar.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "game/CursorObject.h"
#include "game/Game.h"
#include "simulation/AI.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "support/SampleFolder.h"
#include "support/SamplePlayer.h"
#include "support/SampleRun.h"

using tork::Entity;
using tork::Vec3;
using tork::test::activeEntities;
using tork::test::positionOf;

namespace {

// Where the file and the probe put things: centres below the ground's top at -460, in it.
constexpr float SUNK_Y = -470.0f;
constexpr float FOX_X = 120.0f;
constexpr float CORN_X = 900.0f; // on the right island, out of the chickens' sight
constexpr float HEN_X = -528.0f; // the chicken the probe moves
// Where the probe sets the nest's corn: 4 into the underside of the stone ledge (bottom at -268).
constexpr float NEST_X = -288.0f;
constexpr float NEST_Y = -280.0f;
constexpr float CLICK_X = 690.0f; // the click on the right island's dirt, away from its apple
// A window 720 pixels high shows the 1080 units of the level: pixel row 710 is 525 below the
// middle.
constexpr float CLICK_Y = -525.0f;

// Sets the level's own chicken into the ground, as a script may, and takes the right island
// away when the test asks for it through the save data.
const char* const PROBE = R"(
local frames = 0
local removed = false
function update()
    frames = frames + 1
    if frames == 20 then
        local hen = GameObject:findWithTag("Player")
        hen:getTransformComponent():setPosition(Vec3.new(-528, -470, 0))
        local corn = GameObject:findWithTag("NestCorn")
        corn:getTransformComponent():setPosition(Vec3.new(-288, -280, 0))
    end
    if not removed and SaveData:getInt("probeRemoveIsland") == 1 then
        removed = true
        GameObject:findWithTag("Island"):setActive(false)
    end
end
)";

struct Rest {
    Vec3 at;
    std::string on; // the name of what it stands on
};

struct PlacedSeen {
    Rest fox, corn, hen, clicked, nest;
    std::vector<Rest> afterIsland; // the lures that lay on the island, a while after it went
    std::string failure;
} placedSeen;

Rest restOf(const Entity* e) {
    const tork::Collider* c = e ? e->getComponent<tork::Collider>() : nullptr;
    return {positionOf(e), c && c->collidingWith ? c->collidingWith->name : std::string()};
}

Entity* at(float x, bool lure) {
    for (Entity* e : activeEntities())
        if (e && e->getActive() && std::fabs(positionOf(e).x - x) < 30.0f &&
            (e->getComponent<tork::Lure>() != nullptr) == lure && e->getComponent<tork::Collider>())
            return e;
    return nullptr;
}

class PlacingGame : public tork::test::PlayedGame {
public:
    PlacingGame() : PlayedGame(900, placedSeen.failure) {}

    void act() override {
        switch (step) {
        case 0: // a second for the probe to act and everything to settle
            if (frames < 60) return;
            placedSeen.fox = restOf(tork::test::named("Fox"));
            placedSeen.corn = restOf(at(CORN_X, true));
            placedSeen.hen = restOf(at(HEN_X, false));
            hand.press('C');
            ++step;
            return;
        case 1:
            if (getCursor().getState() != tork::CursorState::CORN) return fail("C did not choose the corn");
            if (hand.clickAt(Vec3(CLICK_X, CLICK_Y, 0.0f))) {
                clickedAt = frames;
                ++step;
            }
            return;
        case 2: { // the fresh corn lands
            Entity* corn = at(CLICK_X, true);
            const tork::Collider* c = corn ? corn->getComponent<tork::Collider>() : nullptr;
            if (frames - clickedAt > 120) return fail("no clicked corn came to rest");
            if (!c || !c->collidingWith) return;
            if (frames - clickedAt < 30) return; // settled
            placedSeen.clicked = restOf(corn);
            for (Entity* e : activeEntities())
                if (e && e->getComponent<tork::Lure>() && positionOf(e).x > 640.0f) onIsland.push_back(e);
            tork::SaveData::getInstance().setInt("probeRemoveIsland", 1);
            removedAt = frames;
            ++step;
            return;
        }
        case 3: // time to fall out of the level, be set down and be seen to stay
            if (frames - removedAt < 400) return;
            for (Entity* e : onIsland)
                placedSeen.afterIsland.push_back(restOf(e));
            quit();
            return;
        default:
            quit();
        }
    }

    // The nest's corn, from the frame the probe set it under the ledge until it has stood a while.
    void watch() override {
        if (nestDone) return;
        Entity* corn = nullptr;
        for (Entity* e : activeEntities())
            if (e && e->getActive() && e->getTag() == "NestCorn") corn = e;
        if (!corn) return;
        if (!nestSet) {
            nestSet = std::fabs(positionOf(corn).x - NEST_X) < 1.0f &&
                      std::fabs(positionOf(corn).y - NEST_Y) < 1.0f;
            return;
        }
        const tork::Collider* c = corn->getComponent<tork::Collider>();
        if (!landedAt && c && c->collidingWith) landedAt = frames;
        if (landedAt && frames - landedAt >= 10) {
            placedSeen.nest = restOf(corn);
            nestDone = true;
        }
    }

private:
    bool nestSet = false;
    bool nestDone = false;
    int landedAt = 0;
    int clickedAt = 0;
    int removedAt = 0;
    std::vector<Entity*> onIsland;
};

TEST(SamplePlacementGl, ThingsPutInsideTheGroundRestOnItsTop) {
    tork::test::SampleFolder folder;
    placedSeen = PlacedSeen();
    {
        const std::string path = folder.dir.file("res/json/level1.json");
        Json::Value level = tork::loadJsonFile(path);
        Json::Value sunkCorn;
        for (Json::Value& e : level["entities"]) {
            const std::string name = e["Name"].asString();
            if (name == "Fox") e["TransformComponent"]["y"] = SUNK_Y;
            if (name == "Platform" && e["TransformComponent"]["x"].asFloat() > 640.0f) e["Tag"] = "Island";
            // The nest's corn stays for the probe; a copy of it is the one sunk into the island.
            if (name == "CORN" && e["Active"].asBool() && sunkCorn.isNull()) {
                sunkCorn = e;
                e["Tag"] = "NestCorn";
                sunkCorn["ID"] = 998;
                sunkCorn["TransformComponent"]["x"] = CORN_X;
                sunkCorn["TransformComponent"]["y"] = SUNK_Y;
            }
        }
        ASSERT_FALSE(sunkCorn.isNull());
        level["entities"].append(sunkCorn);
        Json::Value probe;
        probe["Active"] = true;
        probe["ID"] = 999;
        probe["Name"] = "Probe";
        probe["Prefab"] = "";
        probe["TransformComponent"]["x"] = 0.0;
        probe["TransformComponent"]["y"] = 0.0;
        probe["ScriptComponent"]["filename"] = "res/scripts/probe.lua";
        level["entities"].append(probe);
        tork::saveJsonFile(level, path);
        folder.dir.write("res/scripts/probe.lua", PROBE);
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<PlacingGame>(), tork::test::playerKeys()));
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(placedSeen.failure, "");
    // The ground's top is at -460: a chicken or fox (collider 56 high, 4 below its centre) rests
    // at -428, a corn (32 high) at -444.
    const struct {
        const char* what;
        const Rest& rest;
        Vec3 expected;
    } rests[] = {
        {"the fox the file sank", placedSeen.fox, Vec3(FOX_X, -428.0f, 0.0f)},
        {"the corn the file sank", placedSeen.corn, Vec3(CORN_X, -444.0f, 0.0f)},
        {"the chicken the probe sank", placedSeen.hen, Vec3(HEN_X, -428.0f, 0.0f)},
        {"the corn clicked on the dirt", placedSeen.clicked, Vec3(CLICK_X, -444.0f, 0.0f)},
        {"the nest's corn the probe set under the ledge", placedSeen.nest, Vec3(NEST_X, -444.0f, 0.0f)},
    };
    for (const auto& r : rests) {
        EXPECT_EQ(r.rest.on, "Platform") << r.what;
        EXPECT_NEAR(r.rest.at.y, r.expected.y, 4.0f) << r.what;
        // The creatures may have begun to walk; they did not go far.
        EXPECT_NEAR(r.rest.at.x, r.expected.x, 150.0f) << r.what;
    }
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;

    // The sunk and clicked things never fell; the island's lures (the apple and the two corns)
    // each fell once and stand in view, on something other than the island.
    ASSERT_EQ(placedSeen.afterIsland.size(), 3u);
    for (const Rest& r : placedSeen.afterIsland) {
        EXPECT_NE(r.on, "") << "standing at " << r.at.x << ", " << r.at.y;
        EXPECT_LE(std::fabs(r.at.x), 960.0f);
        EXPECT_LE(std::fabs(r.at.y), 540.0f);
    }
    std::size_t lines = 0;
    for (std::size_t at = errors.find("fell out of the level"); at != std::string::npos;
         at = errors.find("fell out of the level", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << errors;
    for (const char* lure : {"\"APPLE\" fell out", "\"CORN\" fell out"})
        EXPECT_NE(errors.find(lure), std::string::npos) << errors;
}

// --- A chicken and a corn placed from their blueprints ---

struct PrefabSeen {
    bool chickenInCreatures = false; // where a singing frog looks for riders
    bool cornInCorn = false;         // where chickens and the glove look for corn
    bool walkedToCorn = false;
    bool ateThePlacedCorn = false;
    bool cornGone = false;
    std::string titleAfter;
    std::string failure;
} prefabSeen;

bool inLayer(const Entity* e, const char* layer) {
    for (const Entity* member : tork::collision::CollisionSystem::get()->getLayer(layer).entities)
        if (member == e) return true;
    return false;
}

// On the right island, which the level's own chickens cannot reach, clear of the goo.
constexpr float PLACED_HEN_X = 740.0f;
constexpr float PLACED_CORN_X = 660.0f;

class PrefabGame : public tork::test::PlayedGame {
public:
    PrefabGame() : PlayedGame(60 * 30, prefabSeen.failure) {}

    void act() override {
        switch (step) {
        case 0: // what the drop from the prefab window does, once the level has settled
            if (frames < 60) return;
            hen = tork::placePrefab("Chicken", PLACED_HEN_X, -400.0f);
            corn = tork::placePrefab("CORN", PLACED_CORN_X, -420.0f);
            if (!hen || !corn) return fail("nothing placed");
            prefabSeen.chickenInCreatures = inLayer(hen, "CREATURE");
            prefabSeen.cornInCorn = inLayer(corn, "CORN");
            ++step;
            return;
        case 1: { // the chicken sees the corn, walks over and eats it
            const tork::AI* ai = hen->getComponent<tork::AI>();
            if (ai->getState() == tork::AIState::WALKING_TO_LURE) prefabSeen.walkedToCorn = true;
            if (ai->getState() == tork::AIState::EATING_LURE) {
                prefabSeen.ateThePlacedCorn = ai->targetLure == corn;
                ++step;
            }
            return;
        }
        case 2: // the meal ends: the corn is gone and the level counts the chicken as fed
            for (Entity* e : activeEntities())
                if (e == corn && e->active) return;
            prefabSeen.cornGone = true;
            hand.wait(5);
            ++step;
            return;
        default:
            prefabSeen.titleAfter = tork::test::titleText();
            quit();
        }
    }

    std::string where() override {
        return hen ? ": chicken at " + std::to_string(positionOf(hen).x) + ", " +
                         std::to_string(positionOf(hen).y) + " in state " +
                         std::to_string(static_cast<int>(hen->getComponent<tork::AI>()->getState()))
                   : std::string();
    }

    Entity* hen = nullptr;
    Entity* corn = nullptr;
};

TEST(SamplePlacementGl, AChickenAndACornPlacedFromTheirBlueprintsPlayAsTheLevelsOwn) {
    tork::test::SampleFolder folder;
    prefabSeen = PrefabSeen();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<PrefabGame>(), tork::test::playerKeys()));
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(prefabSeen.failure, "");
    EXPECT_TRUE(prefabSeen.chickenInCreatures);
    EXPECT_TRUE(prefabSeen.cornInCorn);
    EXPECT_TRUE(prefabSeen.walkedToCorn);
    EXPECT_TRUE(prefabSeen.ateThePlacedCorn);
    EXPECT_TRUE(prefabSeen.cornGone);
    // The placed chicken's script tells the level's script, as the level's own chickens do.
    EXPECT_NE(prefabSeen.titleAfter.find("fed 1/2"), std::string::npos) << prefabSeen.titleAfter;
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

} // namespace
