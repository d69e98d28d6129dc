// Every level the project ships or tests with, through the editor among the simulation systems:
// Quick Save with no edit, a reload, Play then Stop, and a test in which the creatures turn about
// give back the same file byte for byte and the same entities, each creature facing the way it
// did and mirrored exactly when it faces right.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editor/EditorFixture.h"
#include "entity/Transform.h"
#include "scripting/ScriptSystem.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/CollisionSystem.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"
#include "support/TempDir.h"

namespace tork::test {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE(QUILLISK_SOURCE_DIR);

struct LevelCase {
    std::string level;      // relative to the source folder
    std::string blueprints; // the blueprint folder the level is read with
    bool savedForm;         // written by the game: the first save must give the file back unchanged
};

// The levels under res/json (the configuration is no level, a snapshot left behind no shipped
// one) and the level fixtures with their blueprint folders. The new-scene template is written by
// hand, not in the form a save gives; it still saves and reloads to itself after its first save.
std::vector<LevelCase> levels() {
    std::vector<LevelCase> cases;
    for (const auto& file : fs::directory_iterator(SOURCE / "res/json")) {
        const std::string name = file.path().filename().string();
        if (file.path().extension() != ".json" || name == "config.json" || name == "tmpFile.json") continue;
        cases.push_back({"res/json/" + name, "res/json/BP", name != "empty.json"});
    }
    cases.push_back({"tests/data/entity/level1_source.json", "res/json/BP", false});
    cases.push_back({"tests/data/entity/level_roundtrip.json", "tests/data/entity/BP", false});
    cases.push_back({"tests/data/entity/infinite/level.json", "tests/data/entity/infinite/BP", false});
    return cases;
}

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << c.level;
}

std::string caseName(const testing::TestParamInfo<LevelCase>& info) {
    std::string name = info.param.level;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class LevelRoundTripTest : public EditorFixture, public testing::WithParamInterface<LevelCase> {
protected:
    LevelRoundTripTest() {
        const LevelCase& c = GetParam();
        // The sample's scripts, pictures and animation list, where the levels name them.
        fs::copy(SOURCE / "res", "res", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove("res/saveData.json");
        fs::copy(SOURCE / c.blueprints, "BP", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        original = readText((SOURCE / c.level).string());
        level = dir.write("level.json", original);
        factory.loadBlueprints();
        factory.setLevelPath(level);
        factory.loadLevelBlueprints();
        scripting = std::make_unique<ScriptSystem>();
        useLevel(level);
        start();
        gui.frame();
    }
    ~LevelRoundTripTest() override {
        factory.unloadLevel();
        scripting.reset();
    }

    // Every saved entity as the writer sees it, with what a look at it shows: which way a
    // creature faces and the x scale it is drawn with.
    std::vector<Json::Value> entities() const {
        std::vector<Json::Value> seen;
        for (const Entity* entity : factory.getActiveEntities()) {
            if (!entity || entity->transient) continue;
            Json::Value object(Json::objectValue);
            object["name"] = entity->name;
            object["active"] = entity->active;
            for (const auto& entry : entity->getComponents())
                if (entry.second) entry.second->serialize(object);
            if (const Transform* transform = entity->getComponent<Transform>())
                object["shownScaleX"] = transform->getScale().x;
            if (const AI* ai = entity->getComponent<AI>()) object["facingLeft"] = ai->facingLeft;
            seen.push_back(object);
        }
        return seen;
    }

    // Each listed creature is drawn mirrored exactly while it faces right, whatever its file says.
    // The sample's creature pictures look to the right, so there a creature looks the way it
    // faces when it is drawn with a positive x scale exactly while it faces right.
    void expectMirroringFollowsFacing(const char* when) {
        const bool samplePictures = GetParam().blueprints == "res/json/BP";
        for (const Entity* creature : creatures.getCreatures()) {
            const Transform* transform = creature->getComponent<Transform>();
            const AI* ai = creature->getComponent<AI>();
            const float fileScale = transform->getUnmirroredScaleX();
            EXPECT_EQ(transform->getScale().x, ai->facingLeft ? fileScale : -fileScale)
                << when << ": " << creature->name;
            if (samplePictures) {
                EXPECT_EQ(transform->getScale().x > 0.0f, !ai->facingLeft)
                    << when << ": " << creature->name << " looks away from where it faces";
            }
        }
    }

    // As in the game, the particle system has run a frame before the button is pressed.
    std::string quickSave() {
        int one = 1;
        particles.update(1.0f / 60.0f, &one);
        testing::internal::CaptureStdout();
        gui.click("##MainMenuBar", "Quick Save");
        testing::internal::GetCapturedStdout();
        return readText(level);
    }
    void press(const char* button) {
        testing::internal::CaptureStdout();
        gui.click("##MainMenuBar", button);
        testing::internal::GetCapturedStdout();
    }
    void play(int steps) {
        for (int i = 0; i < steps; ++i) {
            int one = 1;
            creatures.update(1.0f / 60.0f, &one);
            physics.update(1.0f / 60.0f, &one);
            collision.update(1.0f / 60.0f, &one);
        }
    }

    ai::AISystem creatures;
    physics::PhysicsSystem physics;
    collision::CollisionSystem collision;
    particlesystem::ParticleSystem particles;
    std::unique_ptr<ScriptSystem> scripting;
    std::string original;
    std::string level;
};

TEST_P(LevelRoundTripTest, SavingWithoutAnEditGivesBackTheFileAndTheEntities) {
    const std::vector<Json::Value> loaded = entities();
    expectMirroringFollowsFacing("loaded");

    const std::string saved = quickSave();
    if (GetParam().savedForm) {
        EXPECT_EQ(saved, original) << "Quick Save with no edit changed the file";
    }
    EXPECT_EQ(entities(), loaded) << "saving changed the entities";

    // Stop without a Play reloads the file.
    press("Stop");
    EXPECT_EQ(entities(), loaded);
    expectMirroringFollowsFacing("reloaded");
    EXPECT_EQ(quickSave(), saved);

    press("Play");
    press("Stop");
    EXPECT_EQ(entities(), loaded) << "Play then Stop";
    expectMirroringFollowsFacing("after Stop");
    EXPECT_EQ(quickSave(), saved);
}

// A test long enough for creatures to turn about, paused and resumed (a snapshot taken with
// turned creatures), then stopped: whatever the level is then, it saves and reloads to itself,
// each creature facing as its file says.
TEST_P(LevelRoundTripTest, ALevelStoppedAfterCreaturesTurnedSavesAndReloadsToItself) {
    press("Play");
    play(600);
    expectMirroringFollowsFacing("during the test");
    press("Play");
    press("Play");
    play(60);
    press("Stop");
    expectMirroringFollowsFacing("after Stop");
    const std::vector<Json::Value> stopped = entities();
    for (const Entity* creature : creatures.getCreatures())
        EXPECT_EQ(creature->getComponent<AI>()->facingLeft, creature->getComponent<AI>()->initFacingLeft)
            << creature->name;

    const std::string saved = quickSave();
    press("Stop");
    EXPECT_EQ(entities(), stopped);
    EXPECT_EQ(quickSave(), saved);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelRoundTripTest, testing::ValuesIn(levels()), caseName);

} // namespace
} // namespace tork::test
