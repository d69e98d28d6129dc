// The entity factory hands creatures to the AI system: level creatures join, pooled copies do
// not, a destroyed creature leaves, a destroyed or pooled lure is let go by every creature, and
// an unload empties the list; a carrier that leaves puts its rider down.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"

using namespace tork;
using ai::AISystem;
using factory::EntityFactory;

namespace {

constexpr const char* HEN = R"({
    "TransformComponent": {"x": 0, "y": 0},
    "RendererComponent": {"width": 40, "height": 40, "shader": "BasicTexShader"},
    "ColliderComponent": {"width": 40, "height": 40},
    "RigidbodyComponent": {"walkSpeed": 30, "acceleration": 5, "jumpHeight": 150},
    "AIComponent": {"type": "CHICKEN", "initState": "IDLE", "luresToFind": [{"type": "CORN"}],
                    "minIdleTime": 1, "maxIdleTime": 1, "detectWidth": 300, "detectHeight": 200}
})";
constexpr const char* CORN = R"({
    "TransformComponent": {"x": 50, "y": 0},
    "ColliderComponent": {"width": 32, "height": 32},
    "RigidbodyComponent": {"walkSpeed": 0, "acceleration": 0, "jumpHeight": 0},
    "LureComponent": {"type": "CORN"}
})";

class AISystemFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path + "/BP");
        dir.write("BP/Hen.json", HEN);
        dir.write("BP/Corn.json", CORN);
        // No other system runs: the engine world's queries find nothing, its effects go nowhere.
        creatures = std::make_unique<AISystem>();
        factory = std::make_unique<EntityFactory>(dir.path + "/BP/");
        testing::internal::CaptureStderr();
        factory->loadBlueprints();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        factory->unloadAll();
        factory.reset();
        creatures.reset();
    }
    // A copy read as a level entity is: in the running level, registered by its components.
    Entity* level(const std::string& name) {
        Entity* e = factory->cloneBlueprint(name, true);
        factory->addToLevel(e);
        factory->registerWithSystems(e);
        return e;
    }

    test::TempDir dir;
    test::InstalledBlock block{1u << 22};
    std::unique_ptr<AISystem> creatures;
    std::unique_ptr<EntityFactory> factory;
};

TEST_F(AISystemFactoryTest, LevelCreaturesJoinAndLeaveTheAISystem) {
    Entity* hen = level("Hen");
    Entity* other = level("Hen");
    EXPECT_EQ(creatures->getCreatures(), (std::vector<Entity*>{hen, other}));

    factory->createGameObjectPool("Hen", 1);
    EXPECT_NE(factory->activateGameObjectFromPool("Hen"), nullptr);
    EXPECT_EQ(creatures->getCreatureCount(), 2u) << "a pooled copy is not a creature of the AI system";

    factory->destroy(hen);
    EXPECT_EQ(creatures->getCreatures(), std::vector<Entity*>{other});
    factory->unloadLevel();
    EXPECT_EQ(creatures->getCreatureCount(), 0u);
}

TEST_F(AISystemFactoryTest, ALureThatLeavesTheLevelIsLetGo) {
    Entity* hen = level("Hen");
    AI& ai = *hen->getComponent<AI>();
    Entity* corn = level("Corn");
    ai.targetLure = corn;
    factory->destroy(corn);
    EXPECT_EQ(ai.targetLure, nullptr);

    factory->createGameObjectPool("Corn", 1);
    Entity* pooled = factory->activateGameObjectFromPool("Corn");
    ASSERT_NE(pooled, nullptr);
    ai.targetLure = pooled;
    factory->deactivateGameObjectFromPool("Corn", pooled);
    EXPECT_EQ(ai.targetLure, nullptr);
}

// A carrier taken out of the level by the factory, destroyed or back to its pool, puts its rider
// down upright, shown and wandering instead of keeping it hidden on board.
TEST_F(AISystemFactoryTest, ACarrierThatLeavesTheLevelPutsItsRiderDown) {
    factory->createGameObjectPool("Hen", 0);
    for (bool toPool : {false, true}) {
        SCOPED_TRACE(toPool ? "back to its pool" : "destroyed");
        Entity* carrier = level("Hen");
        Entity* rider = level("Hen");
        ASSERT_TRUE(carrier->addChild(rider));
        rider->active = false;
        carrier->getComponent<AI>()->carryingCreature = true;
        carrier->getComponent<Transform>()->rotate(1.5f, -1.0f);
        carrier->getComponent<Renderer>()->setActive(false);

        if (toPool)
            factory->deactivateGameObjectFromPool("Hen", carrier);
        else
            factory->destroy(carrier);
        EXPECT_TRUE(rider->active);
        EXPECT_EQ(rider->parent, nullptr);
        EXPECT_TRUE(carrier->children.empty());
        EXPECT_FALSE(carrier->getComponent<AI>()->carryingCreature);
        EXPECT_EQ(rider->getComponent<Transform>()->rotation, 0.0f);
        EXPECT_TRUE(rider->getComponent<Renderer>()->active);
        EXPECT_EQ(rider->getComponent<AI>()->state, AIState::WANDER);
    }
}

} // namespace
