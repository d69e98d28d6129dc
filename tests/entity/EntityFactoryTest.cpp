/*
 * Tests for tork::factory::EntityFactory, built over a temporary blueprint folder and an installed
 * allocator block. The factory registers itself as the process-wide instance, and
 * tork::findBlueprint looks up through it. Entities pass between pools, the running level's active
 * list and a pending-destroy list. Each test checks that an entity is in at most one of these, and
 * that refused moves only write a stderr line. Later tests cover unloading, the render slots of a
 * tork::Graphics, blueprint loading and saving, and joining the physics and collision systems.
 * TearDown checks that every byte taken from the block was returned once the factory is gone.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/PhysicsSystem.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::Entity;
using tork::Transform;
using tork::Vec3;
using tork::factory::EntityFactory;
using tork::test::countLines;

namespace {

namespace fs = std::filesystem;

// A factory over a temporary blueprint folder holding "Fox" and "Rock", in an allocator block
// whose used bytes must be back at their start value once the factory is gone.
class EntityFactoryTest : public ::testing::Test {
protected:
    // The folder must exist before the writes. The positions Fox (10, 20) and Rock (1, 2) are what
    // later tests compare clones and saved blueprints against.
    void SetUp() override {
        fs::create_directories(bpDir());
        dir.write("BP/Fox.json", R"({"TransformComponent": {"x": 10, "y": 20}})");
        dir.write("BP/Rock.json", R"({"TransformComponent": {"x": 1, "y": 2}})");
    }
    // The factory is dropped first, so its entities are freed before the block's used bytes are
    // read. get() being null shows that destruction also unregisters it.
    void TearDown() override {
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u);
        EXPECT_EQ(EntityFactory::get(), nullptr);
    }

    // Blueprints are only available after loadBlueprints. The fixture owns the factory, so
    // TearDown still destroys it when an ASSERT ends a test early.
    EntityFactory& make() {
        factory = std::make_unique<EntityFactory>(bpDir());
        factory->loadBlueprints();
        return *factory;
    }
    // Has a trailing slash, while dir.file("nowhere") in the missing-folder test has none.
    std::string bpDir() const { return dir.path + "/BP/"; }
    // Dereferences without a check, so it is only used on entities known to carry a Transform.
    static Transform& tf(Entity* e) { return *e->getComponent<Transform>(); }

    tork::test::TempDir dir;
    // 1u << 20 is 1048576 bytes. Members are destroyed in reverse order, so the factory would go
    // before the block even without the reset in TearDown.
    tork::test::InstalledBlock block{1u << 20};
    std::unique_ptr<EntityFactory> factory;
};

// findBlueprint hands back the same pointer as the factory, nullptr for an unknown name, and
// nullptr for every name once the factory is gone.
TEST_F(EntityFactoryTest, IsTheProcessWideFactoryAndBlueprintLookup) {
    EntityFactory& f = make();
    EXPECT_EQ(EntityFactory::get(), &f);
    EXPECT_EQ(f.getName(), "Entity Factory");
    EXPECT_EQ(tork::findBlueprint("Fox"), f.getBlueprint("Fox"));
    EXPECT_EQ(tork::findBlueprint("Ghost"), nullptr);
    factory.reset();
    EXPECT_EQ(tork::findBlueprint("Fox"), nullptr);
}

// The second argument sets active. Consecutive clones get consecutive ids, and each clone has its
// own Transform pointing back at the clone. Moving it to x 99 leaves the blueprint at 10.
TEST_F(EntityFactoryTest, CloneIsANumberedCopyThatOwnsItsComponents) {
    EntityFactory& f = make();
    Entity* blueprint = f.getBlueprint("Fox");
    Entity* a = f.cloneBlueprint("Fox", false);
    Entity* b = f.cloneBlueprint("Fox", true);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(f.addToLevel(a));
    ASSERT_TRUE(f.addToLevel(b));
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(a->name, "Fox");
    EXPECT_EQ(a->prefabName, "Fox");
    EXPECT_FALSE(a->isBlueprint);
    EXPECT_FALSE(a->active);
    EXPECT_TRUE(b->active);
    ASSERT_NE(a->getComponent<Transform>(), nullptr);
    EXPECT_NE(a->getComponent<Transform>(), blueprint->getComponent<Transform>());
    EXPECT_EQ(tf(a).getGameObject(), a);
    tf(a).position.x = 99.0f;
    EXPECT_FLOAT_EQ(tf(blueprint).position.x, 10.0f);

    // The factory holds them now: a second add, or adding a blueprint, is refused.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.addToLevel(a));
    EXPECT_FALSE(f.addToLevel(blueprint));
    // One stderr line per refusal, and the active list still holds only a and b.
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 2);
    EXPECT_EQ(f.getActiveEntities().size(), 2u);
}

// Both failures name the blueprint in quotes. instantiate of the same name also gives nullptr and
// adds nothing to the level.
TEST_F(EntityFactoryTest, AMissingBlueprintGivesOneLineAndNoEntity) {
    EntityFactory& f = make();
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.cloneBlueprint("Ghost", true), nullptr);
    f.createGameObjectPool("Ghost", 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 2) << err;
    EXPECT_NE(err.find("\"Ghost\""), std::string::npos);
    EXPECT_EQ(f.getPools().count("Ghost"), 0u);
    EXPECT_EQ(f.instantiate("Ghost", Vec3(1.0f, 2.0f, 3.0f)), nullptr);
    EXPECT_TRUE(f.getActiveEntities().empty());
}

TEST_F(EntityFactoryTest, PoolsAreFirstInFirstOut) {
    EntityFactory& f = make();
    // All three copies are created inactive and wait in the pool.
    f.createGameObjectPool("Fox", 3);
    ASSERT_EQ(f.getPools().at("Fox").size(), 3u);
    for (const Entity* pooled : f.getPools().at("Fox"))
        EXPECT_FALSE(pooled->active);
    // Ids rising in the order taken show that activation takes from the front of the pool, in
    // creation order. Each taken copy is appended to the active list.
    Entity* first = f.activateGameObjectFromPool("Fox");
    Entity* second = f.activateGameObjectFromPool("Fox");
    Entity* third = f.activateGameObjectFromPool("Fox");
    ASSERT_TRUE(first && second && third);
    EXPECT_LT(first->id, second->id);
    EXPECT_LT(second->id, third->id);
    EXPECT_TRUE(second->active);
    EXPECT_EQ(f.getActiveEntities(), (std::vector<Entity*>{first, second, third}));

    // The active list keeps the order of the others. The returned copy goes to the pool's back, so
    // with the pool empty it is the next one out, and after it the pool gives nullptr.
    f.deactivateGameObjectFromPool("Fox", second);
    EXPECT_FALSE(second->active);
    EXPECT_EQ(f.getActiveEntities(), (std::vector<Entity*>{first, third}));
    EXPECT_EQ(f.activateGameObjectFromPool("Fox"), second);
    EXPECT_EQ(f.activateGameObjectFromPool("Fox"), nullptr);

    // No pool for a count of 0; asking it for an entity leaves an empty pool under the name.
    f.createGameObjectPool("Rock", 0);
    EXPECT_EQ(f.getPools().count("Rock"), 0u);
    EXPECT_EQ(f.activateGameObjectFromPool("Rock"), nullptr);
    // ASSERT, so that at() below cannot throw when the entry is missing.
    ASSERT_EQ(f.getPools().count("Rock"), 1u);
    EXPECT_TRUE(f.getPools().at("Rock").empty());
}

TEST_F(EntityFactoryTest, InstantiateAndFindWithTag) {
    EntityFactory& f = make();
    f.createGameObjectPool("Fox", 2);
    // instantiate takes a pooled copy and places it at the given position.
    Entity* hero = f.instantiate("Fox", Vec3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(tf(hero).getPosition(), Vec3(1.0f, 2.0f, 3.0f));
    hero->tag = "hero";
    EXPECT_EQ(f.findWithTag("hero"), hero);
    // Pooled copies are not searched, even though their tag is empty too.
    EXPECT_EQ(f.findWithTag(""), nullptr);
    Entity* other = f.activateGameObjectFromPool("Fox");
    // Once activated, the pooled copy's empty tag matches, so the search covers only the active
    // list.
    EXPECT_EQ(f.findWithTag(""), other);
    f.destroy(hero);
    EXPECT_EQ(f.findWithTag("hero"), nullptr);
}

// Only an entity of the running level is destroyed or pooled, so none is ever in two places.
TEST_F(EntityFactoryTest, DestroyAndDeactivateActOnlyOnTheRunningLevel) {
    EntityFactory& f = make();
    f.createGameObjectPool("Fox", 2);
    Entity* live = f.activateGameObjectFromPool("Fox");
    // The pool held two; after one was taken, the front is the one still parked.
    Entity* pooled = f.getPools().at("Fox").front();
    // destroy does not free the entity at once. It marks it inactive, drops it from the active
    // list and queues it in pending destroy.
    f.destroy(live);
    EXPECT_FALSE(live->active);
    EXPECT_EQ(f.getPendingDestroy(), std::vector<Entity*>{live});
    EXPECT_TRUE(f.getActiveEntities().empty());

    // Built on the stack, not by the factory. Refusing it must leave its active flag untouched.
    Entity outsider;
    testing::internal::CaptureStderr();
    f.destroy(live);                               // twice
    f.deactivateGameObjectFromPool("Fox", live);   // destroyed, then pooled
    f.destroy(pooled);                             // parked in a pool
    f.deactivateGameObjectFromPool("Fox", pooled); // pooled twice
    f.destroy(&outsider);                          // not the factory's
    f.deactivateGameObjectFromPool("Rock", &outsider);
    f.destroy(nullptr);
    f.deactivateGameObjectFromPool("Fox", nullptr);
    // Not every refusal writes a line: the eight calls give six.
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 6);

    // Nothing moved: live is queued once, the Fox pool holds only its parked copy, and the refused
    // Rock call made no pool.
    EXPECT_EQ(f.getPendingDestroy(), std::vector<Entity*>{live});
    EXPECT_EQ(f.getPools().at("Fox").size(), 1u);
    EXPECT_EQ(f.getPools().count("Rock"), 0u);
    EXPECT_TRUE(outsider.active);
}

// A chain of parents as deep as a big level: its root moved carries the whole chain, and the
// ways out of the level (destroyed as a script does, put into a pool, destroyed together, the
// unload) take it without overflowing the stack; every piece goes back to its block.
TEST_F(EntityFactoryTest, ADeepChainMovesAndLeavesTheLevelByEveryWay) {
    EntityFactory& f = make();
    // 100000 links; code that recurses once per link could exhaust the stack on these paths.
    const int depth = 100000;
    {
        // 256u << 20 is 268435456 bytes, enough for the whole chain. Its used bytes must be back
        // at 0 after the unload.
        tork::test::InstalledBlock room{256u << 20};
        // Entity i is named "n<i>" with ID i and an empty Transform, and lists i + 1 as its only
        // child. With depth 3 this gives n0 -> n1 -> n2, the last with no "Childs".
        std::string text = R"({"entities": [)";
        for (int i = 0; i < depth; ++i) {
            text += std::string(i ? "," : "") + R"({"Name": "n)" + std::to_string(i) + R"(", "ID": )" +
                    std::to_string(i) + R"(, "TransformComponent": {})";
            if (i + 1 < depth) text += R"(, "Childs": [{"ID": )" + std::to_string(i + 1) + "}]";
            text += "}";
        }
        // loadLevel writes to stdout; the capture keeps a large load quiet.
        testing::internal::CaptureStdout();
        f.loadLevel(dir.write("deep.json", text + "]}"));
        testing::internal::GetCapturedStdout();
        // Entities come in file order, so chain[0] is the root and chain.back() the leaf.
        const std::vector<Entity*> chain = f.getActiveEntities();
        ASSERT_EQ(chain.size(), static_cast<std::size_t>(depth));
        tf(chain[0]).move(Vec3(5.0f, 0.0f, 0.0f));
        tf(chain[0]).setPositionRecursive(Vec3(5.0f, 2.0f, 0.0f));
        // The leaf ends where the root was set, showing the call reached all 100000 links.
        EXPECT_EQ(tf(chain.back()).getPosition(), Vec3(5.0f, 2.0f, 0.0f));

        f.destroy(chain[0]);
        // No "Fox" pool existed. Pooling a level entity under a name creates the pool, and
        // chain[1] is appended at its back.
        f.deactivateGameObjectFromPool("Fox", chain[1]);
        EXPECT_EQ(f.getActiveEntities().size(), static_cast<std::size_t>(depth - 2));
        EXPECT_EQ(f.getPools().at("Fox").back(), chain[1]);
        // Listed twice, and with one already gone: each leaves once, the gone one is refused.
        std::vector<Entity*> rest(chain.begin() + 1, chain.end());
        rest.push_back(chain[2]);
        testing::internal::CaptureStderr();
        f.destroyAll(rest);
        EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1);
        EXPECT_TRUE(f.getActiveEntities().empty());
        // root + chain[2..99999] = 1 + 99998 = 99999 = depth - 1. chain[1] was refused and
        // chain[2] was queued once.
        EXPECT_EQ(f.getPendingDestroy().size(), static_cast<std::size_t>(depth - 1));
        // Queue order is kept: the root first, then the list as given.
        EXPECT_EQ(f.getPendingDestroy()[1], chain[2]);
        // Unload frees the pending, pooled and remaining entities of the chain.
        f.unloadLevel();
        EXPECT_EQ(room.usedBytes(), 0u);
    }
}

// Every way out of the running level gives the entity's render slot back, once: refused second
// attempts free nothing, and a copy taken out again gets the slot freed last.
TEST_F(EntityFactoryTest, LeavingTheLevelFreesTheRenderSlotOnce) {
    // Declared before the factory is made, so the lamps' renderers find it. The factory must be
    // reset before this object goes out of scope.
    tork::Graphics graphics;
    // Written before make(), so loadBlueprints picks the lamp up along with Fox and Rock.
    dir.write("BP/Lamp.json", R"({"TransformComponent": {"x": 0, "y": 0},
        "RendererComponent": {"filename": "res/lamp.png", "width": 8, "height": 8, "shader": "BasicTexShader"}})");
    EntityFactory& f = make();
    f.createGameObjectPool("Lamp", 3);
    Entity* pooledAway = f.activateGameObjectFromPool("Lamp");
    Entity* destroyed = f.activateGameObjectFromPool("Lamp");
    Entity* kept = f.activateGameObjectFromPool("Lamp");
    ASSERT_TRUE(pooledAway && destroyed && kept);
    ASSERT_EQ(graphics.getSlotCount(), 3);
    // Remembered so that freeing the others can be checked not to move or clear kept's slot.
    const int keptSlot = graphics.findSlot(kept->id);

    f.deactivateGameObjectFromPool("Lamp", pooledAway);
    f.destroy(destroyed);
    // findSlot gives -1 once an entity no longer holds a slot.
    EXPECT_EQ(graphics.findSlot(pooledAway->id), -1);
    EXPECT_EQ(graphics.findSlot(destroyed->id), -1);
    EXPECT_EQ(graphics.getFreeSlots().size(), 2u);

    testing::internal::CaptureStderr();
    f.deactivateGameObjectFromPool("Lamp", pooledAway);
    f.destroy(pooledAway);
    f.destroy(destroyed);
    f.deactivateGameObjectFromPool("Lamp", destroyed);
    // These retries are refused; their stderr is discarded, and only their effect on the free
    // slots is checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(graphics.getFreeSlots().size(), 2u) << "a slot freed twice would be handed out twice";
    EXPECT_EQ(graphics.findSlot(kept->id), keptSlot);
    EXPECT_EQ(graphics.getSlots()[keptSlot].renderer, kept->getComponent<tork::Renderer>());

    // Only pooledAway went back to the pool, since the destroyed lamp was queued instead.
    Entity* again = f.activateGameObjectFromPool("Lamp");
    ASSERT_EQ(again, pooledAway);
    EXPECT_EQ(graphics.getFreeSlots().size(), 1u);
    EXPECT_EQ(graphics.getSlots()[graphics.findSlot(again->id)].renderer,
              again->getComponent<tork::Renderer>());
    // Three slots still, so the freed one was reused rather than a new one added.
    EXPECT_EQ(graphics.getSlotCount(), 3);
    factory.reset(); // while the graphics system is still there
}

TEST_F(EntityFactoryTest, UnloadDeletesEveryEntityOnceAndKeepsTheBlueprints) {
    EntityFactory& f = make();
    // The baseline is blueprints only; after unload the block must be back at exactly this.
    const std::uint32_t withBlueprints = block.usedBytes();
    f.createGameObjectPool("Fox", 3);
    Entity* a = f.activateGameObjectFromPool("Fox");
    Entity* b = f.activateGameObjectFromPool("Fox");
    Entity* c = f.activateGameObjectFromPool("Fox");
    f.destroy(a);
    f.deactivateGameObjectFromPool("Fox", b);
    // A level entity may go into a pool of any name; this one creates the pool "Elsewhere".
    f.deactivateGameObjectFromPool("Elsewhere", c);
    Entity* rock = f.cloneBlueprint("Rock", true);
    f.addToLevel(rock);
    // The child is added to the level separately, so unload sees two Rock copies, parent and
    // child.
    rock->addChild(f.cloneBlueprint("Rock", true));
    f.addToLevel(rock->children.front());
    const std::uint32_t lastId = rock->children.front()->id;
    EXPECT_GT(block.usedBytes(), withBlueprints);
    // Set to a non-zero value so that unload resetting it to 0 can be seen.
    tork::lurePlaceCounter = 5;

    f.unloadLevel();
    EXPECT_EQ(block.usedBytes(), withBlueprints);
    EXPECT_EQ(tork::lurePlaceCounter, 0u);
    EXPECT_TRUE(f.getActiveEntities().empty());
    EXPECT_TRUE(f.getPendingDestroy().empty());
    // The pool map is emptied as well, so "Fox" and "Elsewhere" are gone, not just drained.
    EXPECT_TRUE(f.getPools().empty());
    EXPECT_EQ(f.getBlueprints().size(), 2u);

    // Entity numbers go on across levels.
    Entity* next = f.cloneBlueprint("Fox", true);
    ASSERT_NE(next, nullptr);
    // Numbering continues from the last id handed out before the unload.
    EXPECT_EQ(next->id, lastId + 1);
    f.addToLevel(next);
    // unloadAll also frees the blueprints, so only then is the block back at 0.
    f.unloadAll();
    EXPECT_EQ(block.usedBytes(), 0u);
    EXPECT_TRUE(f.getBlueprints().empty());
}

TEST_F(EntityFactoryTest, BlueprintsAreTheRegularJsonFilesOfTheFolder) {
    // Skipped: a .txt file (Fox.txt must not replace Fox), invalid JSON, null, a name holding
    // "..", a folder named like a JSON file and a link to a file outside. Only Fox and Rock are
    // loaded.
    dir.write("BP/notes.txt", "{}");
    dir.write("BP/Fox.txt", R"({"TransformComponent": {"x": 99}})");
    dir.write("BP/Bad.json", "{");
    dir.write("BP/Chicken.json", "null");
    dir.write("BP/a..b.json", "{}");
    dir.write("outside.json", "{}");
    fs::create_directories(bpDir() + "Sub.json");
    fs::create_symlink(dir.file("outside.json"), bpDir() + "Link.json");
    testing::internal::CaptureStderr();
    EntityFactory& f = make();
    const std::string err = testing::internal::GetCapturedStderr();

    std::vector<std::string> names;
    for (const auto& entry : f.getBlueprints())
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Fox", "Rock"}));
    EXPECT_FLOAT_EQ(f.getBlueprint("Fox")->getComponent<Transform>()->position.x, 10.0f);
    EXPECT_TRUE(f.getBlueprint("Fox")->isBlueprint);
    // A damaged file is named once, with what is wrong in it, and not called missing.
    const auto linesNaming = [&err](const std::string& file) {
        int lines = 0;
        for (std::size_t at = err.find(file); at != std::string::npos; at = err.find(file, at + 1))
            ++lines;
        return lines;
    };
    EXPECT_EQ(linesNaming("Bad.json"), 1) << err;
    EXPECT_NE(err.find("Bad.json: not valid JSON"), std::string::npos) << err;
    EXPECT_EQ(linesNaming("Chicken.json"), 1) << err;
    EXPECT_NE(err.find("BP/Chicken.json: holds null, not a JSON object"), std::string::npos) << err;
    EXPECT_EQ(err.find("not found!"), std::string::npos) << err;
    // The refused name is quoted without its ".json".
    EXPECT_NE(err.find("\"a..b\""), std::string::npos) << err;
}

TEST_F(EntityFactoryTest, AMissingBlueprintFolderGivesNoBlueprints) {
    // Unlike make(), the path has no trailing slash and names a folder that does not exist.
    factory = std::make_unique<EntityFactory>(dir.file("nowhere"));
    testing::internal::CaptureStderr();
    factory->loadBlueprints();
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_TRUE(factory->getBlueprints().empty());
}

TEST_F(EntityFactoryTest, SaveBlueprintRefusesNamesThatAreNotFileNames) {
    EntityFactory& f = make();
    Entity* rock = f.cloneBlueprint("Rock", true);
    f.addToLevel(rock);
    // Empty, path-like, parent-directory and "..". Every one must give nullptr, exactly one line,
    // and leave the entity's prefabName as it was.
    for (const std::string name : {"", "../Evil", "a/b", "a\\b", "..", "x..y", "/tmp/Evil"}) {
        SCOPED_TRACE(name);
        rock->name = name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.saveBlueprint(rock, false), nullptr);
        EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1);
        EXPECT_EQ(rock->prefabName, "Rock");
    }
    EXPECT_EQ(f.getBlueprints().size(), 2u);
    std::vector<std::string> files;
    // Walks the whole temporary folder, so a file written beside BP, not only inside it, would
    // also show up here.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        files.push_back(fs::relative(entry.path(), dir.path).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"BP", "BP/Fox.json", "BP/Rock.json"}));
    EXPECT_FALSE(fs::exists("/tmp/Evil.json"));
}

TEST_F(EntityFactoryTest, AFailedBlueprintWriteChangesNothing) {
    EntityFactory& f = make();
    Entity* rock = f.cloneBlueprint("Rock", true);
    f.addToLevel(rock);
    rock->name = "Boulder";
    fs::create_directories(bpDir() + "Boulder.json"); // nothing can be renamed over it
    // Any memory the failed save took must be given back by the time it returns.
    const std::uint32_t before = block.usedBytes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.saveBlueprint(rock, false), nullptr);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(rock->prefabName, "Rock");
    EXPECT_EQ(f.getBlueprints().size(), 2u);
    EXPECT_EQ(f.getBlueprint("Boulder"), nullptr);
    EXPECT_EQ(block.usedBytes(), before);
    EXPECT_TRUE(fs::is_directory(bpDir() + "Boulder.json"));
}

TEST_F(EntityFactoryTest, SaveBlueprintReplacesTheBlueprintAndMakesAnInstanceOfIt) {
    EntityFactory& f = make();
    // The level names Rock as a level blueprint, so saving Rock must also update that map.
    const std::string levelPath =
        dir.write("level.json", R"({"NumberOfBlueprints": 1, "Blueprints": [{"Prefab": "Rock"}]})");
    f.setLevelPath(levelPath);
    f.loadLevelBlueprints();
    ASSERT_EQ(f.getLevelBlueprints().count("Rock"), 1u);

    Entity* rock = f.cloneBlueprint("Rock", true);
    Entity* child = f.cloneBlueprint("Fox", true);
    f.addToLevel(rock);
    f.addToLevel(child);
    ASSERT_TRUE(rock->addChild(child));
    tf(rock).position.x = 42.0f;
    const Entity* old = f.getBlueprint("Rock");

    // Returns a new blueprint object. old is not dereferenced after this, only compared.
    Entity* saved = f.saveBlueprint(rock, false);
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, old);
    EXPECT_EQ(f.getBlueprint("Rock"), saved);
    EXPECT_EQ(f.getLevelBlueprints().at("Rock"), saved);
    EXPECT_TRUE(saved->isBlueprint);
    EXPECT_TRUE(saved->selected);
    EXPECT_EQ(rock->prefabName, "Rock");
    // x comes from the saved entity; y 2 is Rock's own value from its blueprint file.
    EXPECT_EQ(tf(saved).getPosition(), Vec3(42.0f, 2.0f, 1.0f));

    const Json::Value file = tork::loadJsonFile(bpDir() + "Rock.json");
    // Children are stored by ID, the entity's own name is not written, and the Transform keeps x
    // 42.
    EXPECT_EQ(file["Childs"][0]["ID"].asUInt(), child->id);
    EXPECT_EQ(file["TransformComponent"]["x"].asFloat(), 42.0f);
    EXPECT_EQ(file["TransformComponent"]["y"].asFloat(), 2.0f);
    EXPECT_FALSE(file.isMember("Name"));

    // The entity is an instance of the new blueprint: its Transform no longer differs.
    Json::Value object;
    // serialize leaves out a Transform equal to its blueprint's, so the member being absent shows
    // rock now matches the saved one.
    tf(rock).serialize(object);
    EXPECT_FALSE(object.isMember("TransformComponent"));
}

} // namespace

namespace {

// A multiset, so the order of the lists does not matter but a name listed twice still counts
// twice.
std::multiset<std::string> namesIn(const std::vector<Entity*>& entities) {
    std::multiset<std::string> names;
    for (const Entity* e : entities)
        names.insert(e->name);
    return names;
}

// A corn placed in the editor turned and scaled keeps both in the level file, and its Transform
// reads back with the turn beyond the limit its rotation may rock within. Dropped onto the meadow,
// it used to creep off its corner and sink through; it must come to rest on the meadow's top.
TEST_F(EntityFactoryTest, ACornPlacedTurnedAndScaledRestsOnTheMeadow) {
    tork::physics::PhysicsSystem physics;
    tork::collision::CollisionSystem collision;
    // Both systems are told the scene is playing, and the effect spawner does nothing, so that
    // collisions can run here.
    physics.setSceneStateSource([] { return tork::SceneState::PLAY; });
    collision.setSceneStateSource([] { return tork::SceneState::PLAY; });
    collision.setEffectSpawner([](const std::string&, const Vec3&) {});
    // Meadow: y -492 and height 64 put its top at -460. Corn: turned 0.6 and scaled 1.7, dropped
    // from y -300.
    const std::string level = dir.write("level.json", R"({"entities": [
        {"ID": 0, "Name": "Meadow", "Prefab": "", "Active": true,
         "TransformComponent": {"x": -320, "y": -492},
         "ColliderComponent": {"width": 1280, "height": 64}, "StaticbodyComponent": null},
        {"ID": 1, "Name": "Corn", "Prefab": "", "Active": true,
         "TransformComponent": {"x": 0, "y": -300, "rot": 0.6, "scalex": 1.7, "scaley": 1.7},
         "ColliderComponent": {"width": 32, "height": 32, "layer": "CORN"}, "RigidbodyComponent": {},
         "LureComponent": {"type": "CORN"}}
    ]})");
    EntityFactory& f = make();
    testing::internal::CaptureStdout();
    f.loadLevel(level);
    testing::internal::GetCapturedStdout();
    // Entities come in file order, so index 1 is the corn and index 0 the meadow.
    Entity* corn = f.getActiveEntities()[1];
    ASSERT_EQ(corn->name, "Corn");
    const Transform& t = *corn->getComponent<Transform>();
    // 900 steps of 1/60 s simulate 15 seconds, time to fall about 160 units and settle.
    for (int i = 0; i < 900; ++i) {
        int one = 1;
        physics.update(1.0f / 60.0f, &one);
        collision.update(1.0f / 60.0f, &one);
    }
    EXPECT_EQ(corn->getComponent<tork::Collider>()->collidingWith, f.getActiveEntities()[0]);
    // Resting on a corner: its lowest corner on the top at -460, 16 (cos 0.6 + sin 0.6) below it.
    EXPECT_NEAR(t.position.y, -460.0f + 16.0f * (std::cos(0.6f) + std::sin(0.6f)), 3.0f);
    EXPECT_NEAR(t.position.x, 0.0f, 3.0f) << "no creeping off";
    f.unloadLevel();
}

// Bodies with colliders move and collide: a level entity in its collider's layer ("DEFAULT"
// when it names none), a pooled copy in the layer named after its pool, since that is how the
// cursor tools find lures put down from pools. Goo from a pool and colliders without bodies stay
// out; destroy and unload take everything out again.
TEST_F(EntityFactoryTest, BodiesWithCollidersJoinPhysicsAndCollisionByLayerOrPool) {
    tork::physics::PhysicsSystem physics;
    tork::collision::CollisionSystem collision;
    // Its collider names the layer "FLY", yet a copy taken from the "CORN" pool must land in the
    // layer "CORN".
    dir.write("BP/CORN.json", R"({"TransformComponent": {"x": 0, "y": 0},
        "ColliderComponent": {"width": 32, "height": 32, "layer": "FLY"}, "RigidbodyComponent": {},
        "LureComponent": {"type": "CORN"}})");
    // A static body from a pool: pooled goo is kept out of both systems.
    dir.write("BP/Goo.json", R"({"TransformComponent": {"x": 0, "y": 0},
        "ColliderComponent": {"width": 32, "height": 32}, "StaticbodyComponent": null})");
    const std::string level = dir.write("level.json", R"({"entities": [
        {"ID": 0, "Name": "Ground", "Prefab": "", "Active": true, "TransformComponent": {"x": 0, "y": -100},
         "ColliderComponent": {"width": 500, "height": 20}, "StaticbodyComponent": null},
        {"ID": 1, "Name": "Rock", "Prefab": "", "Active": true, "TransformComponent": {"x": 50, "y": -80},
         "ColliderComponent": {"width": 20, "height": 20, "layer": "ROCK"}, "StaticbodyComponent": null},
        {"ID": 2, "Name": "Hen", "Prefab": "", "Active": true, "TransformComponent": {"x": 0, "y": 0},
         "ColliderComponent": {"width": 20, "height": 20, "layer": "CREATURE"}, "RigidbodyComponent": {}},
        {"ID": 3, "Name": "Sign", "Prefab": "", "Active": true, "TransformComponent": {"x": 0, "y": 0},
         "ColliderComponent": {"width": 20, "height": 20, "layer": "SIGN"}}
    ]})");
    EntityFactory& f = make();
    testing::internal::CaptureStdout();
    f.loadLevel(level);
    testing::internal::GetCapturedStdout();
    // Sign has a collider but no body, so it appears in neither physics list nor any layer.
    EXPECT_EQ(namesIn(physics.getStaticEntities()), (std::multiset<std::string>{"Ground", "Rock"}));
    EXPECT_EQ(namesIn(physics.getDynamicEntities()), (std::multiset<std::string>{"Hen"}));
    // Ground names no layer, so it is put in "DEFAULT".
    EXPECT_EQ(namesIn(collision.getLayer("DEFAULT").entities), (std::multiset<std::string>{"Ground"}));
    EXPECT_EQ(namesIn(collision.getLayer("ROCK").entities), (std::multiset<std::string>{"Rock"}));
    EXPECT_EQ(namesIn(collision.getLayer("CREATURE").entities), (std::multiset<std::string>{"Hen"}));
    EXPECT_TRUE(collision.getLayer("SIGN").entities.empty());

    f.createGameObjectPool("CORN", 2);
    f.createGameObjectPool("Goo", 1);
    Entity* corn = f.instantiate("CORN", Vec3(10.0f, 0.0f, 0.0f));
    ASSERT_NE(corn, nullptr);
    ASSERT_NE(f.activateGameObjectFromPool("Goo"), nullptr);
    EXPECT_EQ(collision.getLayer("CORN").entities, std::vector<Entity*>{corn});
    EXPECT_TRUE(collision.getLayer("FLY").entities.empty());
    // The two dynamic bodies are Hen and the corn; the two static ones are Ground and Rock.
    EXPECT_EQ(collision.getDynamicCount(), 2u);
    EXPECT_EQ(collision.getStaticCount(), 2u); // the goo stays out

    // Back to the pool, destroyed: out of both systems at once.
    f.deactivateGameObjectFromPool("CORN", corn);
    EXPECT_TRUE(collision.getLayer("CORN").entities.empty());
    // Active entities are in file order, so index 1 is the Rock.
    f.destroy(f.getActiveEntities()[1]); // the rock
    EXPECT_TRUE(collision.getLayer("ROCK").entities.empty());
    EXPECT_EQ(namesIn(physics.getStaticEntities()), (std::multiset<std::string>{"Ground"}));

    f.unloadLevel();
    EXPECT_EQ(physics.getDynamicCount() + physics.getStaticCount(), 0u);
    EXPECT_EQ(collision.getDynamicCount() + collision.getStaticCount(), 0u);
    // Unload also removes the now empty layers, not only their entities.
    EXPECT_TRUE(collision.getLayers().empty());
}

} // namespace
