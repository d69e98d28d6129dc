// Creatures over the real physics and collision systems: a chicken on a platform walks to a
// resting corn, eats it and idles again; another walks into a singing frog's reach and rides it;
// the same start draws the same idle and wander lengths; creatures that the ground keeps under a
// ledge, at a wall and on a rock go on as their state asks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/Random.h"
#include "simulation/CollisionSystem.h"
#include "simulation/CreatureTestSupport.h"
#include "simulation/PhysicsSystem.h"
#include "support/ComponentTestSupport.h"

using namespace tork;
using ai::AISystem;
using creaturetest::CreatureSpec;

namespace {

constexpr float STEP = 1.0f / 60.0f;

// The engine's world but for the factory: a destroyed entity leaves the systems and is parked.
class ParkingWorld : public ai::CreatureWorld {
public:
    void destroy(Entity* e) override {
        if (!e || !e->active) return;
        destroyed.push_back(e);
        AISystem::get()->removeEntity(e->id);
        AISystem::get()->releaseLure(e);
        physics::PhysicsSystem::get()->removeEntity(true, e->id);
        collision::CollisionSystem::get()->removeEntity(true, e->id);
        e->active = false;
    }
    std::vector<Entity*> destroyed;
};

// The three systems with a 2000-wide platform, made fresh so that a run can be repeated.
struct Scene {
    Scene() {
        resetRand15ForTests();
        AISystem::resetHopSpeedsForTests();
        auto owned = std::make_unique<ParkingWorld>();
        world = owned.get();
        creatures.setWorld(std::move(owned));
        const auto play = [] { return SceneState::PLAY; };
        creatures.setSceneStateSource(play);
        physics.setSceneStateSource(play);
        collision.setSceneStateSource(play);
    }
    // One frame with one due step, the systems in the engine's order.
    void frame() {
        int one = 1;
        creatures.update(STEP, &one);
        physics.update(STEP, &one);
        collision.update(STEP, &one);
    }

    physics::PhysicsSystem physics;
    collision::CollisionSystem collision;
    AISystem creatures;
    ParkingWorld* world = nullptr;
};

class AISystemPlayTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        build();
    }
    void build() {
        scene = std::make_unique<Scene>();
        nextId = 1;
        Entity* ground = makeEntity();
        ground->id = nextId++;
        creaturetest::makeGround(*ground, 0, -40, 2000);
        scene->physics.addEntity(false, ground);
        scene->collision.addEntity(false, ground, "DEFAULT");
    }

    Entity* creature(const CreatureSpec& traits) {
        Entity* e = makeEntity();
        e->id = nextId++;
        creaturetest::makeCreature(*e, traits);
        scene->physics.addEntity(true, e);
        scene->collision.addEntity(true, e, "CREATURE");
        scene->creatures.addEntity(e);
        return e;
    }
    Entity* lure(LureType type, float x, const std::string& layer, float y = -14) {
        Entity* e = makeEntity();
        e->id = nextId++;
        creaturetest::makeLure(*e, type, x, y, 0, nullptr);
        scene->physics.addEntity(true, e);
        scene->collision.addEntity(true, e, layer);
        return e;
    }
    // A static box: a ledge, a rock or a wall.
    Entity* block(float x, float y, float width, float height, bool solid) {
        Entity* e = makeEntity();
        e->id = nextId++;
        e->addComponent(allocateComponent<Transform>(e, x, y));
        Collider* c =
            allocateComponent<Collider>(e, width, height, Vec3(x, y), Vec3(), solid, std::string(), false);
        c->update(Vec3(x, y));
        e->addComponent(c);
        e->addComponent(allocateComponent<Body>(e, false));
        scene->physics.addEntity(false, e);
        scene->collision.addEntity(false, e, "DEFAULT");
        return e;
    }
    // Frames until the creature is in state, at most limit; -1 when it never is.
    int framesUntil(const AI& ai, AIState state, int limit) {
        for (int n = 0; n < limit; ++n) {
            if (ai.state == state) return n;
            scene->frame();
        }
        return -1;
    }

    std::unique_ptr<Scene> scene;
    std::uint32_t nextId = 1;
};

TEST_F(AISystemPlayTest, AChickenWalksToACornEatsItAndIdles) {
    Entity* hen = creature({AIType::CHICKEN, AIState::IDLE, 0, -10, {"CORN"}, true, 5.0f, 5.0f});
    Entity* corn = lure(LureType::CORN, 120, "CORN");
    AI& ai = *hen->getComponent<AI>();
    int walkedAt = -1, ateAt = -1;
    for (int n = 0; n < 1200 && scene->world->destroyed.empty(); ++n) {
        scene->frame();
        if (walkedAt < 0 && ai.state == AIState::WALKING_TO_LURE) walkedAt = n;
        if (ateAt < 0 && ai.state == AIState::EATING_LURE) ateAt = n;
    }
    ASSERT_GE(walkedAt, 0) << "the corn was noticed once it rested";
    ASSERT_GT(ateAt, walkedAt) << "and reached";
    EXPECT_NEAR(hen->getComponent<Transform>()->position.x, 120.0f, 41.0f);
    EXPECT_EQ(scene->world->destroyed, std::vector<Entity*>{corn}) << "eaten after eatTime";
    EXPECT_EQ(ai.state, AIState::IDLE);
    EXPECT_EQ(ai.targetLure, nullptr);
}

// The glove's way into a state: the field written directly, both timers zeroed.
void setByGlove(AI& ai, AIState state) {
    ai.state = state;
    ai.stateTime = ai.lastEffectTime = 0.0f;
}

// A chicken 250 away from a singing frog idles, turns and walks on its own into the frog's 100 x
// 100 sing box; the frog, still singing, picks it up and hops off with it, and a dismount puts it
// back on the ground behind the frog, where it walks again.
TEST_F(AISystemPlayTest, AChickenThatWalksIntoASingingFrogsReachIsCarriedAndPutDown) {
    // Long idle and wander times: the song lasts about half the frog's idle time.
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 0, -10, {}, true, 30.0f, 30.0f});
    // Facing away from the frog: entering WANDER turns it about.
    Entity* hen = creature({AIType::CHICKEN, AIState::IDLE, 250, -10, {"CORN"}, false, 1.0f, 30.0f});
    AI& song = *frog->getComponent<AI>();
    const Transform& frogAt = *frog->getComponent<Transform>();
    const Transform& henAt = *hen->getComponent<Transform>();
    const Renderer& frogLooks = *frog->getComponent<Renderer>();
    setByGlove(song, AIState::SINGING);

    scene->frame();
    ASSERT_EQ(song.state, AIState::SINGING);
    EXPECT_EQ(frogLooks.textureState, animation::SING) << "the song restarts properly";
    EXPECT_FALSE(song.carryingCreature) << "nothing in reach yet";

    int pickedAt = -1;
    float henXWhenPicked = 0.0f;
    for (int n = 1; n < 900 && pickedAt < 0; ++n) {
        scene->frame();
        if (song.carryingCreature) {
            pickedAt = n;
            henXWhenPicked = henAt.position.x;
        } else {
            ASSERT_EQ(song.state, AIState::SINGING)
                << "the song ended at step " << n << " with the chicken at " << henAt.position.x;
        }
    }
    ASSERT_GE(pickedAt, 0) << "the chicken never came within reach; it is at " << henAt.position.x;
    EXPECT_LE(henXWhenPicked - frogAt.position.x, 70.0f) << "the boxes overlap";
    EXPECT_LT(henXWhenPicked, 250.0f - 100.0f) << "it walked a good way on its own";
    EXPECT_EQ(hen->parent, frog);
    EXPECT_EQ(frog->children, std::vector<Entity*>{hen});
    EXPECT_FALSE(hen->active) << "off the level while it rides";
    EXPECT_EQ(song.carriedType, AIType::CHICKEN);
    EXPECT_EQ(song.state, AIState::WANDER) << "the frog leaves with its rider";
    EXPECT_EQ(frogLooks.textureState, animation::CARRY_CHICKEN_HOP);

    // The frog hops on and the rider keeps its place on it.
    const Vec3 offset = henAt.position - frogAt.position;
    const Vec3 frogFrom = frogAt.position;
    for (int n = 0; n < 180; ++n) {
        scene->frame();
        ASSERT_TRUE(song.carryingCreature) << "step " << n;
        ASSERT_NEAR(henAt.position.x - frogAt.position.x, offset.x, 1e-3f) << "step " << n;
        ASSERT_NEAR(henAt.position.y - frogAt.position.y, offset.y, 1e-3f) << "step " << n;
    }
    EXPECT_GT(std::fabs(frogAt.position.x - frogFrom.x), 20.0f) << "the frog carried it some way";

    // Off again: behind the frog, 15 up, still and active.
    setByGlove(song, AIState::DISMOUNT);
    const bool frogFacedLeft = song.facingLeft;
    int one = 1; // the AI's part of a frame alone, to see the drop before physics moves it
    scene->creatures.update(STEP, &one);
    const Vec3 dropped = henAt.position;
    const Vec3 frogThen = frogAt.position;
    EXPECT_FLOAT_EQ(dropped.x, frogThen.x + (frogFacedLeft ? 20.0f : -20.0f));
    EXPECT_FLOAT_EQ(dropped.y, frogThen.y + 15.0f);
    EXPECT_TRUE(hen->active);
    EXPECT_EQ(hen->parent, nullptr);
    EXPECT_TRUE(frog->children.empty());
    EXPECT_FALSE(song.carryingCreature);
    EXPECT_EQ(song.state, AIState::WANDER);
    EXPECT_EQ(hen->getComponent<AI>()->state, AIState::WANDER);
    EXPECT_EQ(hen->getComponent<Body>()->velocity, Vec3());

    // Back in the simulation: it lands on the ground and walks; the frog, no longer singing,
    // leaves it there.
    scene->physics.update(STEP, &one);
    scene->collision.update(STEP, &one);
    for (int n = 0; n < 120; ++n)
        scene->frame();
    EXPECT_EQ(hen->parent, nullptr);
    EXPECT_FALSE(song.carryingCreature);
    EXPECT_NEAR(henAt.position.y, -10.0f, 1.0f) << "standing on the ground";
    EXPECT_GT(std::fabs(henAt.position.x - dropped.x), 5.0f) << "and walking";
}

// Nothing seeds the generator, so every start draws the same numbers (41, 18467, 6334 first):
// on a real platform a chicken idles, wanders and idles again for the lengths they give, walking
// toward its facing while it wanders and never leaving the platform's top.
TEST_F(AISystemPlayTest, EveryStartGivesTheSameIdleAndWanderLengths) {
    Entity* hen = creature({AIType::CHICKEN, AIState::IDLE, 0.0f, -10.0f, {}, true});
    AI& ai = *hen->getComponent<AI>();
    const Transform& at = *hen->getComponent<Transform>();
    ai.minIdleTime = 0.5f;
    ai.maxIdleTime = 1.5f;
    ai.minWanderTime = 1.0f;
    ai.maxWanderTime = 2.0f;
    resetRand15ForTests();
    scene->creatures.changeState(AIState::IDLE, ai);
    const struct {
        AIState state;
        float duration;
    } timeline[] = {
        {AIState::IDLE, 41.0f / 32767.0f + 0.5f},
        {AIState::WANDER, 18467.0f / 32767.0f + 1.0f},
        {AIState::IDLE, 6334.0f / 32767.0f + 0.5f},
    };
    for (const auto& stage : timeline) {
        SCOPED_TRACE(static_cast<int>(stage.state));
        ASSERT_EQ(ai.state, stage.state);
        EXPECT_FLOAT_EQ(ai.stateDuration, stage.duration);
        const float startX = at.position.x;
        const bool facingLeft = ai.facingLeft;
        int frames = 0;
        while (ai.state == stage.state && frames < 600) {
            scene->frame();
            ++frames;
            EXPECT_NEAR(at.position.y, -10.0f, 1.0f) << "on the platform at frame " << frames;
        }
        EXPECT_NEAR(frames, static_cast<int>(std::ceil(stage.duration * 60.0f)) + 1, 1);
        if (stage.state == AIState::WANDER) {
            const float walked = at.position.x - startX;
            EXPECT_GT(std::fabs(walked), 5.0f);
            EXPECT_EQ(walked < 0.0f, facingLeft) << "toward its facing";
        }
    }
    EXPECT_TRUE(scene->world->destroyed.empty());
}

// Three places where the ground keeps a creature from going anywhere: it goes on with what its
// state asks of it, for as long as the player leaves it there.

// A chicken that notices a corn on a ledge while in the air (a trampoline's bounce) lands under
// the ledge and can come no nearer: it keeps walking to the corn, showing what it wants.
TEST_F(AISystemPlayTest, AChickenUnderALedgeKeepsWalkingToItsCorn) {
    block(0, 200, 256, 20, false);
    Entity* corn = lure(LureType::CORN, -24, "CORN", 226);
    Entity* hen = creature({AIType::CHICKEN, AIState::IDLE, -150, 230, {"CORN"}, false, 1.0f, 2.0f});
    AI& ai = *hen->getComponent<AI>();
    ASSERT_GE(framesUntil(ai, AIState::WALKING_TO_LURE, 30), 0) << "seen from the air";
    ASSERT_EQ(ai.targetLure, corn);
    for (int n = 0; n < 15 * 60; ++n) {
        scene->frame();
        ASSERT_EQ(ai.state, AIState::WALKING_TO_LURE) << "frame " << n;
        ASSERT_EQ(ai.targetLure, corn) << "frame " << n;
    }
    const Transform& at = *hen->getComponent<Transform>();
    EXPECT_LT(at.position.y, 0.0f) << "on the ground below";
    EXPECT_LT(std::fabs(at.position.x - corn->getComponent<Transform>()->position.x), 128.0f)
        << "under the ledge, below the corn";
    EXPECT_TRUE(corn->active);
    EXPECT_FALSE(corn->getComponent<Lure>()->beingEaten);
}

// A fox throws a corn against a wall, which drops it at the fox's feet again: once it has laughed
// it goes for the same corn and throws it again, keeping it from the chickens.
TEST_F(AISystemPlayTest, AFoxThrowsACornThatFallsBackAtItsFeetAgain) {
    block(200, 200, 64, 600, true);
    Entity* corn = lure(LureType::CORN, 140, "CORN");
    Entity* fox = creature({AIType::FOX, AIState::IDLE, 90, -10, {"CORN"}, false, 1.0f, 2.0f});
    AI& ai = *fox->getComponent<AI>();
    int throws = 0;
    AIState before = ai.state;
    for (int n = 0; n < 12 * 60; ++n) {
        scene->frame();
        if (ai.state == AIState::THROWING_LURE && before != AIState::THROWING_LURE) {
            ++throws;
            EXPECT_EQ(ai.targetLure, corn) << "throw " << throws;
        }
        ASSERT_NE(ai.state, AIState::WANDER) << "frame " << n << ": the corn lies in sight";
        before = ai.state;
    }
    EXPECT_GE(throws, 2);
    EXPECT_TRUE(corn->active);
    EXPECT_GT(corn->getComponent<Transform>()->position.x, 100.0f) << "the corn stayed by the wall";
}

// A chicken that eats a corn on top of a rock, too small to wander on either way, stays there:
// every wander turns it about and, with no ground ahead, ends at once in IDLING.
TEST_F(AISystemPlayTest, AChickenThatAteOnARockStaysOnItTurningAbout) {
    block(0, -2, 56, 56, true);
    Entity* corn = lure(LureType::CORN, 14, "CORN", 42);
    Entity* hen = creature({AIType::CHICKEN, AIState::IDLE, -6, 46, {"CORN"}, false, 1.0f, 2.0f});
    AI& ai = *hen->getComponent<AI>();
    ASSERT_GE(framesUntil(ai, AIState::EATING_LURE, 120), 0);
    ASSERT_GE(framesUntil(ai, AIState::IDLE, 6 * 60), 0) << "the meal ends";
    EXPECT_FALSE(corn->active);
    const Transform& at = *hen->getComponent<Transform>();
    int wanders = 0, wandering = 0;
    for (int n = 0; n < 10 * 60; ++n) {
        const bool facedLeft = ai.facingLeft;
        scene->frame();
        if (ai.state == AIState::WANDER) {
            ++wanders;
            EXPECT_NE(ai.facingLeft, facedLeft) << "a wander begins with a turn about";
        }
        wandering = ai.state == AIState::WANDER ? wandering + 1 : 0;
        ASSERT_LE(wandering, 1) << "frame " << n << ": it wandered on";
        ASSERT_GT(at.position.y, 30.0f) << "frame " << n << ": it left the rock";
    }
    EXPECT_GE(wanders, 3) << "idle lengths of one to two seconds";
}

} // namespace
