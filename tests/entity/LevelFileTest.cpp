#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "core/RepeatLimiter.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/LevelFile.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "support/InstalledBlock.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"
#include "support/TemporaryNames.h"
#include "support/TestText.h"

using tork::Entity;
using tork::Transform;
using tork::Vec3;
using tork::factory::EntityFactory;
using tork::test::countLines;
using tork::test::readText;

namespace {

namespace fs = std::filesystem;

const std::string DATA = std::string(QUILLISK_SOURCE_DIR) + "/tests/data/entity/";

// A factory over a temporary copy of the fixture blueprints ("Fox" at (10, 20), rotation 0.5,
// scale (2, 1); "Rock" at (1, 2)), in an allocator block that must end as it started.
class LevelFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs::copy(DATA + "BP", bpDir(), fs::copy_options::recursive); }
    void TearDown() override {
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // A fresh factory (the previous one is gone first) started on levelPath.
    EntityFactory& start(const std::string& levelPath = "") {
        factory.reset();
        factory = std::make_unique<EntityFactory>(bpDir());
        factory->setLevelPath(levelPath);
        testing::internal::CaptureStderr();
        factory->init();
        startErrors = testing::internal::GetCapturedStderr();
        return *factory;
    }
    // Loads a level given as text; returns the stderr of the load.
    std::string loadText(const std::string& text) {
        const std::string path = dir.write("level.json", text);
        testing::internal::CaptureStderr();
        factory->loadLevel(path);
        return testing::internal::GetCapturedStderr();
    }
    std::string bpDir() const { return dir.path + "/BP/"; }
    const std::vector<Entity*>& level() const { return factory->getActiveEntities(); }
    Entity* named(const std::string& name) const {
        for (Entity* e : level())
            if (e->name == name) return e;
        return nullptr;
    }

    tork::test::TempDir dir;
    tork::test::InstalledBlock block{1u << 20};
    std::unique_ptr<EntityFactory> factory;
    std::string startErrors;
};

struct Pose {
    Vec3 position;
    float rotation = 0.0f;
    float initialRotation = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
};

void expectPose(const Transform* t, const Pose& p) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPosition(), p.position);
    EXPECT_FLOAT_EQ(t->rotation, p.rotation);
    EXPECT_FLOAT_EQ(t->initialRotation, p.initialRotation);
    EXPECT_FLOAT_EQ(t->scale.x, p.scaleX);
    EXPECT_FLOAT_EQ(t->scale.y, p.scaleY);
}

TEST_F(LevelFileTest, StartUpReadsBlueprintsAndTheLevelListWithoutNoise) {
    // The fixture's Fox carries "Childs" and "CameraComponent", which blueprints do not read:
    // both are passed over in silence.
    EntityFactory& f = start(DATA + "level_roundtrip.json");
    EXPECT_EQ(startErrors, "Creating Blueprints...\nCreating Level Blueprints...\n");
    EXPECT_EQ(f.getBlueprints().size(), 2u);
    ASSERT_EQ(f.getLevelBlueprints().count("Fox"), 1u);
    EXPECT_EQ(f.getLevelBlueprints().at("Fox"), f.getBlueprint("Fox"));
    EXPECT_TRUE(f.getBlueprint("Fox")->children.empty());
}

// The factory reads and writes the scene's level path itself, so the editor's choice of a level
// is what the next load and the blueprint list see.
TEST_F(LevelFileTest, TheLevelPathIsTheScenes) {
    std::string scenePath = DATA + "level_roundtrip.json";
    factory = std::make_unique<EntityFactory>(bpDir());
    factory->bindLevelPath(&scenePath);
    testing::internal::CaptureStderr();
    factory->init();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(factory->getLevelBlueprints().count("Fox"), 1u);

    const std::string other = dir.write("other.json", "{}");
    factory->loadLevel(other);
    EXPECT_EQ(scenePath, other);
    factory->loadLevel(scenePath); // the bound string itself
    EXPECT_EQ(scenePath, other);
    scenePath = "res/json/chosen.json";
    EXPECT_EQ(factory->getLevelPath(), "res/json/chosen.json");

    // Unbound (the scene is gone), it keeps the last value as its own.
    factory->bindLevelPath(nullptr);
    scenePath = "changed";
    EXPECT_EQ(factory->getLevelPath(), "res/json/chosen.json");
}

// No name is no file: "Failed to open:" with nothing after it named nothing. Whoever left the
// name empty (the configuration reader) says why.
TEST_F(LevelFileTest, AnEmptyLevelPathIsNotReadAsAFile) {
    testing::internal::CaptureStdout();
    EntityFactory& f = start("");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Failed to open:"), std::string::npos) << out;
    EXPECT_EQ(startErrors, "Creating Blueprints...\nCreating Level Blueprints...\n");
    EXPECT_TRUE(f.getLevelBlueprints().empty());
}

// Start-up reads the level file twice (its blueprint list, then the level): the second read
// reuses the first parse only while the file is unchanged, and prints what every read prints.
TEST_F(LevelFileTest, StartUpLoadsTheLevelFileAsItIsWhenLoaded) {
    const struct {
        const char* name;
        bool changedBetween;
    } cases[] = {{"unchanged", false}, {"rewritten after start-up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.write("startup.json", R"({"entities": [{"Name": "First", "TransformComponent": {"x": 1}}]})");
        EntityFactory& f = start(path);
        if (c.changedBetween)
            dir.write("startup.json",
                      R"({"entities": [{"Name": "Second", "TransformComponent": {"x": 2}}]})");
        testing::internal::CaptureStdout();
        f.loadLevel(path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "File opened successfully\n");
        ASSERT_EQ(level().size(), 1u);
        EXPECT_EQ(level()[0]->name, c.changedBetween ? "Second" : "First");
        // A second load of the same file parses it again.
        f.unloadLevel();
        f.loadLevel(path);
        ASSERT_EQ(level().size(), 1u);
        EXPECT_EQ(level()[0]->name, c.changedBetween ? "Second" : "First");
    }
}

TEST_F(LevelFileTest, AMissingOrUnusableLevelIsAnEmptyLevel) {
    EntityFactory& f = start();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f.loadLevel(dir.file("nowhere.json"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open:" + dir.file("nowhere.json") + "\n");
    // Also on the error stream, where a player starting the game looks.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              dir.file("nowhere.json") + ": nothing loaded; the level is empty\n");
    EXPECT_TRUE(level().empty());
    EXPECT_EQ(f.getLevelPath(), dir.file("nowhere.json"));

    const struct {
        const char* text;
        int errorLines;
    } cases[] = {
        // A level that gives no entity says so in a line of its own, besides what else it reports.
        {"{}", 1},
        {"null", 1},
        {R"({"NumberOfBlueprints": 0})", 1},
        {"[1, 2]", 1},
        {R"({"entities": {"Name": "x"}})", 2},
        {R"({"entities": [5, "x"], "ui": 3})", 4},
        {"{", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string err = loadText(c.text);
        EXPECT_EQ(countLines(err), c.errorLines) << err;
        EXPECT_TRUE(level().empty());
    }
    EXPECT_EQ(loadText("{}"), dir.file("level.json") + ": the level has no entities\n");
}

TEST_F(LevelFileTest, AFloodOfOneMessageIsCutToAFewLinesAndACount) {
    start();
    // 100 entities that each list all 100 as children: 9,900 links refused, each worth a line.
    Json::Value root(Json::objectValue);
    for (int i = 0; i < 100; ++i) {
        Json::Value entity(Json::objectValue);
        entity["Name"] = "e" + std::to_string(i);
        entity["ID"] = i;
        for (int c = 0; c < 100; ++c)
            entity["Childs"][c]["ID"] = c;
        root["entities"].append(entity);
    }
    const std::string err = loadText(tork::json::toText(root));
    EXPECT_EQ(level().size(), 100u);
    EXPECT_LE(countLines(err), 20) << err.substr(0, 2000);
    const std::string path = dir.file("level.json");
    EXPECT_NE(err.find(path + ": 9697 more lines like \"Entity \"e1\": cannot add \"e7\" as a child: it "
                              "already has the parent \"e0\"\" not shown\n"),
              std::string::npos)
        << err;
}

TEST_F(LevelFileTest, ALevelThatIsNoRegularFileIsRefusedInOneLine) {
    EntityFactory& f = start();
    for (const auto& c : tork::test::notAFileCases(dir, ".json")) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        f.loadLevel(c.path);
        EXPECT_EQ(c.path + ": not read: " + c.reason + "\n" + c.path +
                      ": nothing loaded; the level is empty\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_TRUE(level().empty());
    }
    testing::internal::CaptureStderr();
    f.loadLevel("");
    EXPECT_EQ("Entity Factory: no level file named; the level is empty\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(LevelFileTest, ALoadedLevelHoldsWhatTheFileSays) {
    start(DATA + "level_roundtrip.json");
    testing::internal::CaptureStderr();
    factory->loadLevel(DATA + "level_roundtrip.json");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(level().size(), 6u);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < level().size(); ++i) {
        EXPECT_EQ(level()[i]->id, i); // numbered in reading order; "ID" links and is kept for the save
        names.push_back(level()[i]->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Parent", "Fox", "Fox", "Sleeper", "Rock", "Score"}));

    Entity* parent = level()[0];
    EXPECT_EQ(parent->tag, "boss");
    EXPECT_EQ(parent->children, (std::vector<Entity*>{level()[1], level()[2]}));
    // The file's "Childs" IDs give way to the children's own numbers.
    EXPECT_EQ(parent->childIds, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(level()[1]->parent, parent);
    expectPose(parent->getComponent<Transform>(), {Vec3(1.0f, 2.0f, 3.0f), 0.25f, 0.0f, 1.5f, 2.0f});

    // Prefab instances: the blueprint's values where the entry has no key, its tag, its flag.
    EXPECT_EQ(level()[1]->tag, "fox");
    EXPECT_TRUE(level()[1]->active);
    expectPose(level()[1]->getComponent<Transform>(), {Vec3(50.0f, 20.0f, 1.0f), 0.5f, 0.5f, 2.0f, 1.0f});
    EXPECT_FALSE(level()[2]->active);
    expectPose(level()[4]->getComponent<Transform>(), {Vec3(1.0f, 2.0f, 1.0f), 1.0f, 0.0f, 3.0f, 1.0f});
    EXPECT_EQ(factory->findWithTag("rock"), level()[4]);

    EXPECT_FALSE(level()[3]->active); // a full entity's "Active"
    EXPECT_TRUE(level()[5]->active);
    EXPECT_EQ(level()[5]->getComponent<Transform>()->position.x, 5.0f);
}

// Saving what was loaded and loading and saving that again writes the same file. Each pass runs
// in a fresh factory, so that both number their entities from 0.
TEST_F(LevelFileTest, SaveLoadSaveGivesTheSameFile) {
    const std::string first = dir.file("first.json");
    const std::string second = dir.file("second.json");
    start(DATA + "level_roundtrip.json");
    factory->loadLevel(DATA + "level_roundtrip.json");
    ASSERT_TRUE(factory->saveLevel(level(), first));

    start(first);
    factory->loadLevel(first);
    ASSERT_TRUE(factory->saveLevel(level(), second));
    EXPECT_EQ(readText(first), readText(second));

    const Json::Value saved = tork::loadJsonFile(first);
    EXPECT_EQ(saved["NumberOfBlueprints"].asUInt(), 1u);
    EXPECT_EQ(saved["Blueprints"][0]["Prefab"].asString(), "Fox");
    EXPECT_FALSE(saved.isMember("ui"));
    const Json::Value& entities = saved["entities"];
    ASSERT_EQ(entities.size(), 6u);
    EXPECT_EQ(entities[0]["Childs"][0]["ID"].asUInt(), entities[1]["ID"].asUInt());
    EXPECT_EQ(entities[0]["Childs"][1]["ID"].asUInt(), entities[2]["ID"].asUInt());
    // A prefab instance writes only what differs from its blueprint.
    EXPECT_EQ(entities[1]["TransformComponent"].getMemberNames(), std::vector<std::string>{"x"});
    EXPECT_FALSE(entities[2].isMember("TransformComponent"));
    EXPECT_FALSE(entities[2]["Active"].asBool());
    EXPECT_FALSE(entities[3]["Active"].asBool());
    EXPECT_EQ(entities[3]["Prefab"].asString(), "");
    EXPECT_FALSE(entities[3].isMember("Tag"));
    EXPECT_EQ(entities[4]["Tag"].asString(), "rock");
    EXPECT_FALSE(entities[4].isMember("CameraComponent"));
    EXPECT_EQ(entities[5]["Name"].asString(), "Score");
}

// Both writers announce the opened file, not the save data's "Saved data to:" line.
TEST_F(LevelFileTest, WritersSayTheFileOpened) {
    start();
    loadText(R"({"entities": [{"Name": "Crate"}]})");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(factory->saveLevel(level(), dir.file("out.json")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File opened successfully\n");

    testing::internal::CaptureStdout();
    ASSERT_NE(factory->saveBlueprint(level()[0], false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File opened successfully\n");

    const std::string nowhere = dir.file("no/such/folder.json");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(factory->saveLevel(level(), nowhere));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open:" + nowhere + "\n");
}

// A link to the level left under a name the level or blueprint writer might use for its
// temporary file (the fixed one of older versions, or the first it tries) redirects neither.
TEST_F(LevelFileTest, ALinkUnderATemporaryNameRedirectsNoSave) {
    start();
    const std::string levelText = R"({"entities": [{"Name": "Crate"}]})";
    loadText(levelText);
    const std::string victim = dir.file("level.json");
    const struct {
        const char* name;
        std::string target;
        std::function<bool()> save;
    } writers[] = {
        {"level", dir.file("out.json"), [&] { return factory->saveLevel(level(), dir.file("out.json")); }},
        {"blueprint", bpDir() + "Crate.json",
         [&] { return factory->saveBlueprint(level()[0], false) != nullptr; }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        tork::test::TemporaryNames names({"FIRST0", "OTHER0"});
        fs::create_symlink(victim, w.target + ".tmp");
        fs::create_symlink(victim, names.nameFor(w.target));
        const auto links = tork::test::temporaryFilesIn(fs::path(w.target).parent_path().string());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(w.save());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(readText(victim), levelText);
        Json::Value written;
        EXPECT_TRUE(tork::json::parse(readText(w.target), written, w.target));
        EXPECT_TRUE(written.isObject());
        EXPECT_EQ(links.size(), 2u);
        EXPECT_EQ(tork::test::temporaryFilesIn(fs::path(w.target).parent_path().string()), links);
    }
}

// A level is saved with the numbers it was read with, however often it was loaded; an entity
// that came from no file, or shares an earlier entity's number, takes the next number free, and
// a child the file does not hold is no link.
TEST_F(LevelFileTest, SavedNumbersAreTheFilesOwnAndNewOnesAreFree) {
    start();
    loadText(R"({"entities": [
        {"Name": "Parent", "ID": 40, "Childs": [{"ID": 7}, {"ID": 8}]},
        {"Name": "Child", "ID": 7},
        {"Name": "Twin", "ID": 8},
        {"Name": "Unnumbered"}]})");
    ASSERT_EQ(level().size(), 4u);
    Entity* parent = named("Parent");
    ASSERT_EQ(parent->children.size(), 2u);
    EXPECT_EQ(level()[0]->id, 0u);
    // Added in the editor: no number of its own, and a parent whose child leaves the level.
    loadText(R"({"entities": [{"Name": "Added"}, {"Name": "Spark"}]})");
    named("Spark")->transient = true;
    ASSERT_TRUE(named("Added")->addChild(named("Spark")));
    named("Twin")->fileId = 40; // two entities of one number
    ASSERT_TRUE(factory->saveLevel(level(), dir.file("out.json")));
    const Json::Value saved = tork::loadJsonFile(dir.file("out.json"));
    const Json::Value& entities = saved["entities"];
    ASSERT_EQ(entities.size(), 5u);
    std::vector<unsigned> numbers;
    for (const Json::Value& entity : entities)
        numbers.push_back(entity["ID"].asUInt());
    EXPECT_EQ(numbers, (std::vector<unsigned>{40, 7, 41, 42, 43}));
    EXPECT_EQ(entities[0]["Childs"][0]["ID"].asUInt(), 7u);
    EXPECT_EQ(entities[0]["Childs"][1]["ID"].asUInt(), 41u);
    EXPECT_FALSE(entities[4].isMember("Childs"));
}

TEST_F(LevelFileTest, TransientEntitiesAreNotSaved) {
    start();
    loadText(R"({"entities": [{"Name": "kept"}, {"Name": "spark"}]})");
    level()[1]->transient = true;
    ASSERT_TRUE(factory->saveLevel(level(), dir.file("out.json")));
    const Json::Value saved = tork::loadJsonFile(dir.file("out.json"));
    ASSERT_EQ(saved["entities"].size(), 1u);
    EXPECT_EQ(saved["entities"][0]["Name"].asString(), "kept");
}

TEST_F(LevelFileTest, LinksThatBreakTheHierarchyAreRefused) {
    start();
    const std::string err = loadText(R"({"entities": [
        {"Name": "A", "ID": 1, "Childs": [{"ID": 2}]},
        {"Name": "B", "ID": 2, "Childs": [{"ID": 1}]},
        {"Name": "Self", "ID": 3, "Childs": [{"ID": 3}]},
        {"Name": "D", "ID": 4, "Childs": [{"ID": 5}, {"ID": 99}]},
        {"Name": "E", "ID": 5},
        {"Name": "F", "ID": 6, "Childs": [{"ID": 5}]},
        {"Name": "NoId"},
        {"Name": "G", "ID": 7, "Childs": [{"ID": 4294967295}, {"ID": "x"}, 8, {"ID": -1}]}
    ]})");
    // B -> A closes a cycle, Self -> Self, F -> E is a second parent; three wrong-typed links.
    EXPECT_EQ(countLines(err), 6) << err;
    EXPECT_EQ(named("A")->children, std::vector<Entity*>{named("B")});
    EXPECT_TRUE(named("B")->children.empty());
    EXPECT_EQ(named("A")->parent, nullptr);
    EXPECT_TRUE(named("Self")->children.empty());
    EXPECT_EQ(named("Self")->parent, nullptr);
    EXPECT_EQ(named("D")->children, std::vector<Entity*>{named("E")});
    EXPECT_EQ(named("D")->childIds, std::vector<std::int32_t>{static_cast<std::int32_t>(named("E")->id)});
    EXPECT_TRUE(named("F")->children.empty());
    EXPECT_TRUE(named("G")->children.empty());
    for (const char* refused : {"B", "Self", "F", "G"})
        EXPECT_TRUE(named(refused)->childIds.empty()) << refused;
    EXPECT_EQ(named("NoId")->parent, nullptr);
}

// A chain as deep as the level is long links in either file order, and the link that would close
// it into a loop is still refused (which link that is depends on the order they are read in).
TEST_F(LevelFileTest, DeepChainsLinkInEitherOrderAndStillRefuseTheCycle) {
    const int depth = 3000;
    for (const bool rootFirst : {true, false}) {
        SCOPED_TRACE(rootFirst ? "each entity lists the next" : "each entity lists the one before");
        start();
        const int leaf = rootFirst ? depth - 1 : 0;
        const int root = depth - 1 - leaf;
        std::string text = R"({"entities": [)";
        for (int i = 0; i < depth; ++i) {
            const int child = rootFirst ? i + 1 : i - 1;
            std::vector<int> links;
            if (child >= 0 && child < depth) links.push_back(child);
            if (i == leaf) links.push_back(root);
            text += (i ? ",{" : "{") + std::string(R"("Name": "n)") + std::to_string(i) + R"(", "ID": )" +
                    std::to_string(i) + R"(, "Childs": [)";
            for (std::size_t k = 0; k < links.size(); ++k)
                text += (k ? "," : "") + std::string(R"({"ID": )") + std::to_string(links[k]) + "}";
            text += "]}";
        }
        text += "]}";
        const std::string err = loadText(text);
        EXPECT_EQ(countLines(err), 1) << err;
        EXPECT_NE(err.find("is an ancestor of"), std::string::npos) << err;
        // Still one chain through every entity: one root, no entity with two children.
        const Entity* bottom = nullptr;
        int roots = 0;
        for (const Entity* e : level()) {
            EXPECT_LE(e->children.size(), 1u) << e->name;
            roots += e->parent == nullptr;
            if (e->children.empty()) bottom = e;
        }
        EXPECT_EQ(roots, 1);
        ASSERT_NE(bottom, nullptr);
        int walked = 0;
        for (const Entity* up = bottom; up && walked <= depth; up = up->parent)
            ++walked;
        EXPECT_EQ(walked, depth);
    }
}

// A level of count entities "e0", "e1", ... that all carry the "ID" 3 and all list 3 under "Childs".
std::string sharedNumberLevel(int count) {
    Json::Value root(Json::objectValue);
    for (int i = 0; i < count; ++i) {
        Json::Value& entity = root["entities"].append(Json::Value(Json::objectValue));
        entity["Name"] = "e" + std::to_string(i);
        entity["ID"] = 3;
        entity["Childs"].append(Json::Value(Json::objectValue))["ID"] = 3;
    }
    return tork::json::toText(root);
}

// Entities that all carry one number and all list it under "Childs": the first takes the others,
// each is refused as its own child or its ancestor's, and the hierarchy stays a forest whatever
// the count (a few are tried one by one, many through the entities still free). Saved and read
// again, the clashing numbers have become distinct and give the same tree.
TEST_F(LevelFileTest, SharedNumbersLinkIntoASoundHierarchy) {
    auto expectSound = [this](std::size_t count) {
        ASSERT_EQ(level().size(), count);
        for (const Entity* e : level()) {
            ASSERT_EQ(e->childIds.size(), e->children.size()) << e->name;
            for (std::size_t k = 0; k < e->children.size(); ++k) {
                EXPECT_EQ(e->children[k]->parent, e) << e->name;
                EXPECT_EQ(e->childIds[k], static_cast<std::int32_t>(e->children[k]->id)) << e->name;
            }
            if (e->parent) {
                EXPECT_EQ(std::count(e->parent->children.begin(), e->parent->children.end(), e), 1)
                    << e->name;
            }
            std::size_t depth = 0;
            for (const Entity* up = e->parent; up && depth <= count; up = up->parent)
                ++depth;
            EXPECT_LT(depth, count) << e->name << " hangs in a cycle";
        }
        const Entity* root = level()[0];
        EXPECT_EQ(root->parent, nullptr);
        EXPECT_EQ(root->children, std::vector<Entity*>(level().begin() + 1, level().end()));
    };
    for (const int count : {2, 5, 9, 40}) {
        SCOPED_TRACE(count);
        start();
        const std::string err = loadText(sharedNumberLevel(count));
        expectSound(static_cast<std::size_t>(count));
        EXPECT_NE(
            err.find("Entity \"e0\": cannot add \"e0\" as a child: an entity cannot be its own child\n"),
            std::string::npos)
            << err;
        if (count > 1) {
            EXPECT_NE(err.find("Entity \"e1\": cannot add \"e0\" as a child: it is an ancestor of \"e1\"\n"),
                      std::string::npos)
                << err;
        }
        EXPECT_LE(countLines(err), 20) << err;

        ASSERT_TRUE(factory->saveLevel(level(), dir.file("out.json")));
        const Json::Value saved = tork::loadJsonFile(dir.file("out.json"));
        std::vector<unsigned> numbers;
        for (const Json::Value& entity : saved["entities"])
            numbers.push_back(entity["ID"].asUInt());
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end());
        factory->unloadLevel();
        testing::internal::CaptureStderr();
        factory->loadLevel(dir.file("out.json"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        expectSound(static_cast<std::size_t>(count));
    }
}

// 40 entities that carry one number and each list it: the first claim takes the other 39; each
// later claim is refused only the first entity (its ancestor) and says in one line how many of
// the number already have a parent, not one line for each, and the load cuts both kinds of line
// to five and a count. Nor does a later claim look at the 39 again: only the entities of the
// number still without a parent are candidates, so the first claim looks at all 40 and each later
// one at the first entity alone.
TEST_F(LevelFileTest, LaterClaimsOnASharedNumberPassOverTheEntitiesAlreadyLinked) {
    constexpr int count = 40;
    start();
    const std::string err = loadText(sharedNumberLevel(count));
    ASSERT_EQ(level().size(), static_cast<std::size_t>(count));

    auto ancestor = [](const std::string& claimant) {
        return "Entity \"" + claimant + "\": cannot add \"e0\" as a child: it is an ancestor of \"" +
               claimant + "\"";
    };
    auto alreadyLinked = [](const std::string& claimant) {
        return "Entity \"" + claimant + "\": cannot add the " + std::to_string(count - 1) +
               " entities numbered 3 that already have a parent as its children";
    };
    const std::string path = dir.file("level.json");
    const int shown = tork::RepeatLimiter::DEFAULT_PER_KIND;
    std::string expected = "Entity \"e0\": cannot add \"e0\" as a child: an entity cannot be its own child\n";
    for (int i = 1; i <= shown; ++i)
        expected += ancestor("e" + std::to_string(i)) + "\n" + alreadyLinked("e" + std::to_string(i)) + "\n";
    const std::string firstHeld = "e" + std::to_string(shown + 1);
    const std::string held = std::to_string(count - 1 - shown);
    expected += path + ": " + held + " more lines like \"" + ancestor(firstHeld) + "\" not shown\n";
    expected += path + ": " + held + " more lines like \"" + alreadyLinked(firstHeld) + "\" not shown\n";
    EXPECT_EQ(err, expected);

    EXPECT_EQ(factory->getLevelFile().getLinkCandidates(), static_cast<std::size_t>(count + (count - 1)));
}

// "A" and then "B" list the number that count entities share: A takes them all, and B is refused
// each of them. Up to eight, B gets a line for each (the load shows five and counts the rest);
// from nine on, one line says how many already have a parent.
TEST_F(LevelFileTest, AClaimOnMoreThanEightOfANumberIsRefusedInOneLine) {
    auto claimedTwice = [](int count) {
        Json::Value root(Json::objectValue);
        Json::Value& entities = root["entities"];
        for (const std::string parent : {"A", "B"}) {
            Json::Value& entity = entities.append(Json::Value(Json::objectValue));
            entity["Name"] = parent;
            entity["ID"] = parent == "A" ? 1 : 2;
            entity["Childs"].append(Json::Value(Json::objectValue))["ID"] = 3;
        }
        for (int i = 0; i < count; ++i) {
            Json::Value& entity = entities.append(Json::Value(Json::objectValue));
            entity["Name"] = "e" + std::to_string(i);
            entity["ID"] = 3;
        }
        return tork::json::toText(root);
    };
    auto refused = [](int i) {
        return "Entity \"B\": cannot add \"e" + std::to_string(i) +
               "\" as a child: it already has the parent \"A\"";
    };
    const std::string path = dir.file("level.json");
    const int shown = tork::RepeatLimiter::DEFAULT_PER_KIND;
    std::string eight;
    for (int i = 0; i < shown; ++i)
        eight += refused(i) + "\n";
    eight +=
        path + ": " + std::to_string(8 - shown) + " more lines like \"" + refused(shown) + "\" not shown\n";
    const struct {
        int count;
        std::string err;
    } cases[] = {
        {8, eight},
        {9,
         "Entity \"B\": cannot add the 9 entities numbered 3 that already have a parent as its children\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        start();
        EXPECT_EQ(loadText(claimedTwice(c.count)), c.err);
        ASSERT_EQ(named("A")->children.size(), static_cast<std::size_t>(c.count));
        EXPECT_TRUE(named("B")->children.empty());
    }
}

// An entry the load cannot build (its blueprint gone or unreadable, or no object at all) is kept
// as it was read: a save writes the file it was given, byte for byte, with the entry in its place,
// its number taken and the links to and from it. The load's line says so.
TEST_F(LevelFileTest, EntriesTheLoadCannotBuildAreSavedAsTheyWereRead) {
    const std::string levelText =
        R"({"NumberOfBlueprints": 2, "Blueprints": [{"Prefab": "Fox"}, {"Prefab": "Rock"}],
        "entities": [
        {"Name": "Nest", "ID": 0, "Childs": [{"ID": 4}, {"ID": 2}]},
        {"Prefab": "Fox", "Name": "Reynard", "Active": true, "ID": 4, "Childs": [{"ID": 3}],
         "TransformComponent": {"x": 0.10000000000000001}},
        {"Prefab": "Rock", "Name": "Rock", "Active": true, "ID": 2},
        {"Name": "Egg", "ID": 3},
        7
    ], "ui": ["not an entity"]})";
    // The file as the writer writes it, with every blueprint there.
    start(dir.write("level.json", levelText));
    loadText(levelText);
    ASSERT_TRUE(factory->saveLevel(level(), dir.file("written.json")));
    const std::string written = readText(dir.file("written.json"));

    const struct {
        const char* name;
        std::function<void()> breakFox;
    } cases[] = {
        {"missing", [&] { fs::remove(bpDir() + "Fox.json"); }},
        {"null", [&] { dir.write("BP/Fox.json", "null"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy(DATA + "BP", bpDir(), fs::copy_options::overwrite_existing);
        c.breakFox();
        EntityFactory& f = start(dir.file("written.json"));
        testing::internal::CaptureStderr();
        f.loadLevel(dir.file("written.json"));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string where = dir.file("written.json");
        EXPECT_EQ(err, where +
                           ": the entry \"Reynard\" (ID 4) is kept but not built: there is no blueprint "
                           "\"Fox\" to copy\n" +
                           where + ": an entry is kept but not built: it is not an object\n" + where +
                           ": an entry is kept but not built: it is not an object\n");
        ASSERT_EQ(level().size(), 3u);
        EXPECT_EQ(f.getKeptEntries().size(), 3u);
        EXPECT_EQ(named("Nest")->children, std::vector<Entity*>{named("Rock")});
        EXPECT_EQ(named("Egg")->parent, nullptr);

        ASSERT_TRUE(f.saveLevel(level(), dir.file("out.json")));
        EXPECT_EQ(readText(dir.file("out.json")), written);

        // A new entity does not take the kept entry's number; without its predecessor in the
        // file the kept entry goes first.
        Entity* added = f.cloneBlueprint("Rock", true);
        ASSERT_TRUE(f.addToLevel(added));
        testing::internal::CaptureStderr();
        f.destroy(named("Nest"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(f.saveLevel(level(), dir.file("out.json")));
        const Json::Value saved = tork::loadJsonFile(dir.file("out.json"));
        std::vector<Json::Value> entries(saved["entities"].begin(), saved["entities"].end());
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[0]["Name"], "Reynard");
        EXPECT_EQ(entries[0]["ID"].asUInt(), 4u);
        EXPECT_EQ(entries[0]["Childs"][0]["ID"].asUInt(), 3u);
        EXPECT_EQ(entries[1]["Name"], "Rock");
        EXPECT_EQ(entries[2]["Name"], "Egg");
        EXPECT_EQ(entries[2]["ID"].asUInt(), 3u);
        EXPECT_EQ(entries[3].asInt(), 7);
        EXPECT_EQ(entries[4]["ID"].asUInt(), 5u);
        EXPECT_EQ(saved["ui"], tork::loadJsonFile(dir.file("written.json"))["ui"]);

        // They belong to the level: gone with it.
        f.unloadLevel();
        EXPECT_TRUE(f.getKeptEntries().empty());
        loadText(R"({"entities": [{"Name": "Other"}]})");
        ASSERT_TRUE(f.saveLevel(level(), dir.file("out.json")));
        EXPECT_EQ(tork::loadJsonFile(dir.file("out.json"))["entities"].size(), 1u);
    }
}

TEST_F(LevelFileTest, TheLevelBlueprintListReadsWhatIsThere) {
    const struct {
        const char* text;
        std::vector<std::string> listed;
        const char* error;
    } cases[] = {
        {R"({"NumberOfBlueprints": 3, "Blueprints": [{"Prefab": "Fox"}]})", {"Fox"}, "holds 1"},
        {R"({"NumberOfBlueprints": "two", "Blueprints": [{"Prefab": "Fox"}]})", {}, "'NumberOfBlueprints'"},
        {R"({"NumberOfBlueprints": 1, "Blueprints": {"Prefab": "Fox"}})", {}, "not an array"},
        {R"({"NumberOfBlueprints": 2, "Blueprints": [{"Prefab": "Ghost"}, {"Prefab": "Rock"}]})",
         {"Rock"},
         "Ghost not found!"},
        {R"({"NumberOfBlueprints": 2, "Blueprints": [{"Prefab": "../BP/Fox"}, {"Prefab": 4}]})",
         {},
         "\"../BP/Fox\" is not a blueprint name"},
        {R"({"NumberOfBlueprints": 2, "Blueprints": [{"Prefab": "Rock"}, {"Prefab": "Rock"}]})",
         {"Rock"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EntityFactory& f = start(dir.write("first.json", c.text));
        std::vector<std::string> listed;
        for (const auto& entry : f.getLevelBlueprints())
            listed.push_back(entry.first);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed);
        EXPECT_NE(startErrors.find(c.error), std::string::npos) << startErrors;
    }
}

TEST_F(LevelFileTest, EntryRules) {
    start();
    const std::string err = loadText(R"({"entities": [
        {"Prefab": "Fox"},
        {"Prefab": "Ghost", "Active": true, "ID": 3},
        {"TransformComponent": {"x": 2}},
        {"Name": ["x"], "Tag": "t", "Active": "yes"},
        {"Prefab": "Rock", "Active": true, "Name": "Renamed", "ID": 8, "Childs": [{"ID": 9}]},
        {"Name": "child", "ID": 9}
    ]})");
    EXPECT_EQ(countLines(err), 3) << err; // the missing blueprint, "Name" and "Active" of the wrong type
    ASSERT_EQ(level().size(), 5u);
    EXPECT_FALSE(level()[0]->active); // a prefab entry without "Active"
    EXPECT_EQ(level()[1]->name, "entity_" + std::to_string(level()[1]->id));
    EXPECT_EQ(level()[2]->name, "entity_" + std::to_string(level()[2]->id));
    EXPECT_EQ(level()[2]->tag, "t");
    EXPECT_TRUE(level()[2]->active);
    EXPECT_EQ(level()[3]->name, "Renamed"); // the name written for the instance
    EXPECT_EQ(level()[0]->name, "Fox");     // none written: the blueprint's
    EXPECT_EQ(level()[3]->children, std::vector<Entity*>{level()[4]});
}

// An instance's own "Name" and "Active" outrank what its blueprint and its added components say,
// but an empty name is no name.
TEST_F(LevelFileTest, AnInstanceKeepsItsBlueprintsNameForAnEmptyOneAndItsOwnActiveFlag) {
    start();
    const std::string err = loadText(R"({"entities": [
        {"Prefab": "Rock", "Name": "", "Active": false,
         "RendererComponent": {"filename": "res/rock.png", "width": 8, "height": 8, "active": true}}
    ]})");
    EXPECT_EQ(err, "");
    ASSERT_EQ(level().size(), 1u);
    EXPECT_EQ(level()[0]->name, "Rock");
    EXPECT_FALSE(level()[0]->active);
    EXPECT_NE(level()[0]->getComponent<tork::Renderer>(), nullptr);
}

// Each reading mode of "TransformComponent": blueprints take no z and turn a scale of 0 into 1,
// full entities start from the defaults, prefab overrides touch only the keys present.
TEST_F(LevelFileTest, TransformReadingModes) {
    start();
    const Pose fox{Vec3(10.0f, 20.0f, 1.0f), 0.5f, 0.5f, 2.0f, 1.0f};
    expectPose(factory->getBlueprint("Fox")->getComponent<Transform>(), fox);

    const struct {
        const char* entry;
        Pose pose;
    } levelCases[] = {
        {R"({"TransformComponent": {"x": 1, "y": 2, "z": 3, "rot": 0.25, "scalex": 0, "scaley": 4}})",
         {Vec3(1.0f, 2.0f, 3.0f), 0.25f, 0.0f, 1.0f, 4.0f}},
        {R"({"TransformComponent": {}})", {Vec3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 1.0f, 1.0f}},
        {R"({"Prefab": "Fox", "TransformComponent": {"x": 50}})",
         {Vec3(50.0f, 20.0f, 1.0f), 0.5f, 0.5f, 2.0f, 1.0f}},
        {R"({"Prefab": "Fox", "TransformComponent": {"z": 4, "scaley": 3}})",
         {Vec3(10.0f, 20.0f, 4.0f), 0.5f, 0.5f, 2.0f, 3.0f}},
        {R"({"Prefab": "Fox", "TransformComponent": {"rot": 1}})",
         {Vec3(10.0f, 20.0f, 1.0f), 1.0f, 0.5f, 2.0f, 1.0f}},
        {R"({"Prefab": "Fox", "TransformComponent": {"y": "high"}})", fox},
        {R"({"Prefab": "Fox"})", fox},
    };
    for (const auto& c : levelCases) {
        SCOPED_TRACE(c.entry);
        loadText(std::string(R"({"entities": [)") + c.entry + "]}");
        ASSERT_EQ(level().size(), 1u);
        expectPose(level()[0]->getComponent<Transform>(), c.pose);
        factory->unloadLevel();
    }

    const struct {
        const char* object;
        Pose pose;
    } blueprintCases[] = {
        {R"({"x": 3, "y": 4, "z": 9, "rot": 2, "scalex": 5, "scaley": 0})",
         {Vec3(3.0f, 4.0f, 1.0f), 2.0f, 2.0f, 5.0f, 1.0f}},
        {R"({"x": "far"})", {Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 1.0f, 1.0f}},
        {"7", {Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : blueprintCases) {
        SCOPED_TRACE(c.object);
        Json::Value object;
        ASSERT_TRUE(tork::json::parse(c.object, object, "case"));
        Entity* entity = tork::memory::create<Entity>();
        entity->addComponent(factory->createComponentFromBlueprint("TransformComponent", object, *entity));
        expectPose(entity->getComponent<Transform>(), c.pose);
        tork::memory::destroy(entity);
    }
}

// Keys that no mode reads (components written but never read back, and unknown keys) break nothing.
TEST_F(LevelFileTest, KeysWithoutReadersAreIgnored) {
    start();
    const std::string others = R"("CameraComponent": null, "AudioComponentComponent": null, "Mystery": 1)";
    const std::string err = loadText(R"({"entities": [{"Name": "full", )" + others + R"(},
        {"Prefab": "Rock", )" + others +
                                     R"(}], "ui": [{"Name": "hud", )" + others + "}]}");
    EXPECT_EQ(err, "");
    ASSERT_EQ(level().size(), 3u);
    for (const Entity* e : level())
        EXPECT_EQ(e->getComponents().size(), e->prefabName.empty() ? 0u : 1u);

    dir.write("BP/Busy.json", "{" + others + R"(, "TransformComponent": {"x": 4}})");
    testing::internal::CaptureStderr();
    factory->loadBlueprints();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(factory->getBlueprint("Busy"), nullptr);
    EXPECT_EQ(factory->getBlueprint("Busy")->getComponents().size(), 1u);
}

} // namespace
