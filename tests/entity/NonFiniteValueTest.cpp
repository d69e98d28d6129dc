// Numbers a float cannot hold (1e39 reads as an infinite float) never get into the engine from a
// file, and nothing the writers put in a file is beyond the readers: a level, a blueprint or a
// save written by the program always loads again.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "support/InstalledBlock.h"
#include "support/LevelStart.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::Entity;
using tork::factory::EntityFactory;
using tork::test::countLines;
using tork::test::readText;

namespace {

namespace fs = std::filesystem;

// A level and a blueprint holding 1e39 in every number member that a reader takes as a float.
const std::string DATA = std::string(QUILLISK_SOURCE_DIR) + "/tests/data/entity/infinite/";

class NonFiniteValueTest : public ::testing::Test {
protected:
    void SetUp() override { fs::copy(DATA + "BP", bpDir(), fs::copy_options::recursive); }
    void TearDown() override {
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // A fresh factory started on path, with that level loaded; returns the error stream.
    std::string load(const std::string& path) { return tork::test::startLevel(factory, bpDir(), path); }
    std::string save(const std::string& name) {
        const std::string path = dir.file(name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(factory->saveLevel(factory->getActiveEntities(), path));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing left for the writer's guard";
        return readText(path);
    }
    // Each entity's name and the keys of its object as saved.
    static std::vector<std::string> shapeOf(const std::string& text) {
        Json::Value root;
        EXPECT_TRUE(tork::json::parse(text, root, "saved level"));
        std::vector<std::string> shape;
        for (const Json::Value& entity : root["entities"]) {
            std::string line = entity["Name"].asString() + ":";
            for (const std::string& key : entity.getMemberNames())
                line += " " + key;
            shape.push_back(line);
        }
        return shape;
    }
    std::string bpDir() const { return dir.path + "/BP/"; }

    tork::test::TempDir dir;
    tork::test::InstalledBlock block{4u << 20};
    std::unique_ptr<EntityFactory> factory;
};

TEST_F(NonFiniteValueTest, ALevelFullOfInfinitiesSavesAReadableLevelWithTheSameEntities) {
    const std::string err = load(DATA + "level.json");
    EXPECT_NE(err.find("member 'x' (1e+39) does not fit in a float; kept"), std::string::npos) << err;
    EXPECT_NE(
        err.find(DATA +
                 "level.json: TransformComponent: member \"x\" (1e+39) does not fit in a float; read as 0"),
        std::string::npos)
        << err;
    EXPECT_EQ(err.find("not valid JSON"), std::string::npos) << err;
    ASSERT_EQ(factory->getActiveEntities().size(), 6u);

    const std::string first = save("first.json");
    EXPECT_EQ(first.find("e+9999"), std::string::npos) << first;

    // The saved level reads without a word about it (the blueprint file still holds its 1e39s)
    // and saves again unchanged.
    const std::string again = load(dir.file("first.json"));
    EXPECT_EQ(again.find("first.json"), std::string::npos) << again;
    ASSERT_EQ(factory->getActiveEntities().size(), 6u);
    const std::string second = save("second.json");
    EXPECT_EQ(first, second);
    const std::vector<std::string> expected = {
        "Creature: AIComponent Active AnimatorComponent ColliderComponent ID Name Prefab RendererComponent "
        "RigidbodyComponent Tag TransformComponent",
        "Water: Active ColliderComponent ElevatorComponent GooComponent ID Name Prefab RendererComponent "
        "StaticbodyComponent TransformComponent",
        "Sparks: Active ID Name ParticleEmitterComponent Prefab TransformComponent",
        "Ground: Active ID Name Prefab TilesComponent TransformComponent",
        // A prefab instance writes what differs from its blueprint: with the values refused, its
        // Transform and Body are the blueprint's, and so is its animation list.
        "Boulder: AIComponent Active ColliderComponent ElevatorComponent GooComponent ID Name "
        "ParticleEmitterComponent Prefab RendererComponent TextComponent TilesComponent",
        "Score: Active ID Name Prefab RendererComponent TextComponent TransformComponent",
    };
    EXPECT_EQ(shapeOf(second), expected);
}

// The writers' last guard: whatever got past the readers and setters is written so that it reads.
TEST_F(NonFiniteValueTest, TheWriterPutsTheNearestFiniteFloatForWhatIsNotFinite) {
    Json::Value value;
    value["a"]["x"] = std::numeric_limits<double>::infinity();
    value["a"]["y"] = -std::numeric_limits<double>::infinity();
    value["list"].append(std::nan(""));
    value["ok"] = 2.5;
    const std::string path = dir.file("guarded.json");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(tork::saveJsonFile(value, path));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ": 3 numbers that are not finite written as the nearest finite float (first: a.x)\n");
    Json::Value back;
    ASSERT_TRUE(tork::json::parse(readText(path), back, path));
    EXPECT_EQ(back["a"]["x"].asFloat(), std::numeric_limits<float>::max());
    EXPECT_EQ(back["a"]["y"].asFloat(), std::numeric_limits<float>::lowest());
    EXPECT_EQ(back["list"][0].asDouble(), 0.0);
    EXPECT_EQ(back["ok"].asDouble(), 2.5);
    // The caller's value is left as it was.
    EXPECT_TRUE(std::isinf(value["a"]["x"].asDouble()));
}

TEST_F(NonFiniteValueTest, SaveDataRefusesAFloatThatIsNotFinite) {
    tork::SaveData data(dir.file("save.json"));
    data.setFloat("volume", 0.5f);
    testing::internal::CaptureStderr();
    data.setFloat("volume", std::numeric_limits<float>::infinity());
    data.setFloat("volume", std::nanf(""));
    data.setFloat("fresh", -std::numeric_limits<float>::infinity());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 1) << err;
    EXPECT_NE(err.find("setFloat(\"volume\", inf) refused"), std::string::npos) << err;
    EXPECT_EQ(data.getFloat("volume"), 0.5f);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(data.save());
    testing::internal::GetCapturedStdout();
    tork::SaveData again(dir.file("save.json"));
    EXPECT_EQ(again.getFloat("volume"), 0.5f);
}

} // namespace
