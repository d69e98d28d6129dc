// How the entity factory hands entities to the physics and collision systems, and takes them
// back: level entities by their collider's layer, pooled copies by their pool's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "simulation/Body.h"
#include "simulation/CollisionSystem.h"
#include "simulation/PhysicsSystem.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::Entity;
using tork::collision::CollisionSystem;
using tork::factory::EntityFactory;
using tork::physics::PhysicsSystem;

namespace {

// A pooled lure blueprint: a dynamic body with a 32 by 32 collider that gives no layer. With no
// layer in the blueprint, the tests can see the pool's name become the layer.
const char* const LURE_BLUEPRINT = R"({"TransformComponent": {}, "LureComponent": {"type": "CORN"},
    "ColliderComponent": {"width": 32, "height": 32}, "RigidbodyComponent": {}})";
// A static blueprint, written below under two names, Platform and Goo. Since the two pools differ
// only by name, any difference in how they are registered comes from the name alone.
const char* const STATIC_BLUEPRINT = R"({"TransformComponent": {},
    "ColliderComponent": {"width": 256, "height": 64}, "StaticbodyComponent": null})";

class SimulationRegistrationTest : public ::testing::Test {
protected:
    // Each test gets its own temporary blueprint folder. The factory is built on that folder and
    // reads all three blueprints before any level is loaded.
    void SetUp() override {
        std::filesystem::create_directories(dir.path + "/BP");
        dir.write("BP/Corn.json", LURE_BLUEPRINT);
        dir.write("BP/Platform.json", STATIC_BLUEPRINT);
        dir.write("BP/Goo.json", STATIC_BLUEPRINT);
        factory = std::make_unique<EntityFactory>(dir.path + "/BP/");
        factory->loadBlueprints();
    }
    // The factory is reset first so that all it allocated has been given back before the block's
    // byte count is checked. Any entity memory left over fails the test.
    void TearDown() override {
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // Loads a level of these entries; returns what the load wrote on the error stream.
    std::string load(const std::string& entries) {
        // The level lists no blueprints, so only the given entries are loaded. The entries are
        // pasted raw into the array, so they must be comma-separated JSON objects or nothing at
        // all.
        const std::string path = dir.write("level.json", R"({"NumberOfBlueprints": 0, "Blueprints": [],
            "entities": [)" + entries + "]}");
        // Capturing stderr around the load lets a test check either that loading is silent or that
        // it names the faulty entity.
        testing::internal::CaptureStderr();
        factory->loadLevel(path);
        return testing::internal::GetCapturedStderr();
    }
    // A linear search of the active entities; it returns the first one with that name, or null if
    // there is none.
    Entity* named(const std::string& name) const {
        for (Entity* e : factory->getActiveEntities())
            if (e->name == name) return e;
        return nullptr;
    }
    // The layer's entity list is compared with exact vectors, so both its order and any duplicates
    // matter.
    const std::vector<Entity*>& layer(const std::string& name) { return collision.getLayer(name).entities; }
    static bool has(const std::vector<Entity*>& list, const Entity* e) {
        return std::find(list.begin(), list.end(), e) != list.end();
    }

    tork::test::TempDir dir;
    tork::test::InstalledBlock block{1u << 21};
    PhysicsSystem physics;
    CollisionSystem collision;
    std::unique_ptr<EntityFactory> factory;
};

// A body with a collider joins both systems, and a static body joins their static lists. An entity
// with only a collider, or only a rigidbody, joins neither. None of this writes anything to
// stderr.
TEST_F(SimulationRegistrationTest, LevelEntitiesJoinBothSystemsOnTheirColliderLayer) {
    const std::string err = load(R"(
        {"Name": "Hen", "TransformComponent": {}, "RigidbodyComponent": {"walkSpeed": 30},
         "ColliderComponent": {"width": 40, "height": 40}},
        {"Name": "Pond", "TransformComponent": {}, "StaticbodyComponent": null,
         "ColliderComponent": {"width": 300, "height": 90, "layer": "WATER"}},
        {"Name": "Button", "TransformComponent": {}, "ColliderComponent": {"width": 30, "height": 30}},
        {"Name": "Ghost", "TransformComponent": {}, "RigidbodyComponent": {}})");
    EXPECT_EQ(err, "");
    Entity* hen = named("Hen");
    Entity* pond = named("Pond");
    ASSERT_TRUE(hen && pond);
    EXPECT_EQ(physics.getDynamicEntities(), std::vector<Entity*>{hen});
    EXPECT_EQ(physics.getStaticEntities(), std::vector<Entity*>{pond});
    EXPECT_EQ(collision.getDynamicEntities(), std::vector<Entity*>{hen});
    EXPECT_EQ(collision.getStaticEntities(), std::vector<Entity*>{pond});
    EXPECT_EQ(layer("DEFAULT"), std::vector<Entity*>{hen}) << "a collider read without a layer";
    EXPECT_EQ(layer("WATER"), std::vector<Entity*>{pond});
}

TEST_F(SimulationRegistrationTest, PooledCopiesJoinThePoolsLayerExceptGoo) {
    load("");
    factory->createGameObjectPool("Corn", 2);
    factory->createGameObjectPool("Goo", 1);
    factory->createGameObjectPool("Platform", 1);
    // Creating the pools registers nothing with physics; copies join only when they are activated.
    EXPECT_EQ(physics.getDynamicCount() + physics.getStaticCount(), 0u) << "pooled copies are not simulated";
    Entity* corn = factory->activateGameObjectFromPool("Corn");
    Entity* goo = factory->activateGameObjectFromPool("Goo");
    Entity* platform = factory->activateGameObjectFromPool("Platform");
    ASSERT_TRUE(corn && goo && platform);
    EXPECT_EQ(layer("Corn"), std::vector<Entity*>{corn}) << "the pool's name, not the collider's \"DEFAULT\"";
    // The corn's collider gives no layer, yet it is filed under Corn, so DEFAULT stays empty.
    EXPECT_TRUE(layer("DEFAULT").empty());
    EXPECT_EQ(physics.getDynamicEntities(), std::vector<Entity*>{corn});
    // Only the platform is static to physics, so the activated Goo copy is left out of physics as
    // well as collision.
    EXPECT_EQ(physics.getStaticEntities(), std::vector<Entity*>{platform});
    EXPECT_FALSE(has(collision.getStaticEntities(), goo)) << "a pooled Goo takes no part";
    EXPECT_TRUE(layer("Goo").empty());

    // Returning the corn to its pool takes it off physics, off collision and off its layer
    // together.
    factory->deactivateGameObjectFromPool("Corn", corn);
    EXPECT_TRUE(physics.getDynamicEntities().empty());
    EXPECT_TRUE(collision.getDynamicEntities().empty());
    EXPECT_TRUE(layer("Corn").empty());
}

TEST_F(SimulationRegistrationTest, DestroyAndUnloadLeaveNoEntityInEitherSystem) {
    load(R"({"Name": "Hen", "TransformComponent": {}, "RigidbodyComponent": {},
             "ColliderComponent": {"width": 40, "height": 40, "layer": "CREATURE"}},
            {"Name": "Rock", "TransformComponent": {}, "StaticbodyComponent": null,
             "ColliderComponent": {"width": 40, "height": 40, "layer": "ROCK"}})");
    Entity* hen = named("Hen");
    ASSERT_NE(hen, nullptr);
    // Destroying the hen removes it from both dynamic lists and leaves its CREATURE layer empty.
    factory->destroy(hen);
    EXPECT_TRUE(physics.getDynamicEntities().empty());
    EXPECT_TRUE(collision.getDynamicEntities().empty());
    EXPECT_TRUE(layer("CREATURE").empty());

    // A body switched to static after it joined (the editor) still leaves the dynamic lists.
    factory->createGameObjectPool("Corn", 1);
    Entity* corn = factory->activateGameObjectFromPool("Corn");
    ASSERT_NE(corn, nullptr);
    // The corn joined as dynamic but is static when it is destroyed. It must still leave both
    // dynamic lists and the Corn layer.
    corn->getComponent<tork::Body>()->setDynamic(false);
    factory->destroy(corn);
    EXPECT_TRUE(physics.getDynamicEntities().empty());
    EXPECT_TRUE(collision.getDynamicEntities().empty());
    EXPECT_TRUE(layer("Corn").empty());
    EXPECT_EQ(physics.getStaticCount(), 1u) << "the rock stays";

    // After the unload, neither system holds any entity, and the collision system keeps no layer
    // at all, empty or not.
    factory->unloadLevel();
    EXPECT_EQ(physics.getDynamicCount() + physics.getStaticCount(), 0u);
    EXPECT_EQ(collision.getDynamicCount() + collision.getStaticCount(), 0u);
    EXPECT_TRUE(collision.getLayers().empty());
}

// A lure with a rigidbody but no collider must be reported in exactly one stderr line that carries
// its name. It must also join neither dynamic list.
TEST_F(SimulationRegistrationTest, ALureWithoutAColliderIsNamedInOneLine) {
    const std::string err =
        load(R"({"Name": "LostCorn", "TransformComponent": {}, "LureComponent": {"type": "CORN"},
                                     "RigidbodyComponent": {}})");
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("LostCorn"), std::string::npos) << err;
    EXPECT_TRUE(physics.getDynamicEntities().empty());
    EXPECT_TRUE(collision.getDynamicEntities().empty());
}

} // namespace
