// The AI system over a recording world: the list, state timings and transitions, lure choice
// and switching, eating and throwing, singing, riding and dismounting, dying, trampolines, lures
// that leave the level and creatures removed while the list is walked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "core/Random.h"
#include "game/CurrentScene.h"
#include "graphics/Animator.h"
#include "simulation/CreatureTestSupport.h"
#include "support/ComponentTestSupport.h"

using namespace tork;
using ai::AISystem;
using creaturetest::CreatureSpec;
using creaturetest::FakeWorld;

namespace {

// One step at 60 steps a second; a timed state's stateTime grows by exactly this much per step, as
// the expected values below assume.
constexpr float STEP = 1.0f / 60.0f;

// Fixture for the AI system alone, with no physics. A FakeWorld records sounds, effects, log lines
// and destroyed entities. A 2000-wide ground lets creatures stand by pointing their collider at
// it.
class AISystemTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        // Resetting the generator and hop speeds before any creature is made keeps draws and hop
        // pushes the same in every test.
        resetRand15ForTests();
        AISystem::resetHopSpeedsForTests();
        auto owned = std::make_unique<FakeWorld>();
        world = owned.get();
        system.setWorld(std::move(owned));
        // The ground is put in no layer; creatures and resting lures reach it only through
        // collidingWith.
        ground = makeEntity();
        creaturetest::makeGround(*ground, 0.0f, -40.0f, 2000.0f);
    }

    // A listed creature standing on the ground.
    Entity* creature(CreatureSpec traits, const std::string& name = "creature") {
        Entity* e = makeEntity();
        e->name = name;
        e->id = nextId++;
        // Ids start at 100 and grow per entity, so they never clash with the 12345 a test removes
        // as unknown.
        creaturetest::makeCreature(*e, traits);
        // Standing on the ground is what lets a creature walk or wander. The jump and no-room
        // tests change this to other ground.
        e->getComponent<Collider>()->collidingWith = ground;
        system.addEntity(e);
        return e;
    }
    // Makes a lure in the given layer, which defaults to CORN, where the system finds it. With
    // resting false the lure touches no ground, and the lure-choice cases show such a lure is
    // never chosen.
    Entity* lure(LureType type, float x, float y, std::uint32_t placeNum, bool resting = true,
                 const std::string& layer = "CORN") {
        Entity* e = makeEntity();
        e->id = nextId++;
        creaturetest::makeLure(*e, type, x, y, placeNum, resting ? ground : nullptr);
        world->layers[layer].push_back(e);
        return e;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            system.step();
    }
    // Steps until the state leaves from; the number of steps taken, or -1 after limit.
    int stepsUntilLeaving(AI& ai, AIState from, int limit = 1000) {
        // Counts from 1, so the result is the number of steps taken including the one that changed
        // the state. It returns -1 if the state still holds after limit steps.
        for (int n = 1; n <= limit; ++n) {
            system.step();
            if (ai.state != from) return n;
        }
        return -1;
    }
    static AI& aiOf(Entity* e) { return *e->getComponent<AI>(); }
    // Four frames in every picture; the test moves the frame itself.
    static Animator& giveAnimator(Entity* e) {
        // The animator has an empty map, and every picture up to SWIM_FOX_EAT is given four
        // frames. Tests then set frameIndex by hand to stand for the animation's progress.
        auto* animator = allocateComponent<Animator>(e, AnimationMap());
        for (int picture = 0; picture <= animation::SWIM_FOX_EAT; ++picture)
            animator->controller.animationOf(picture).frames = 4;
        e->addComponent(animator);
        return *animator;
    }

    AISystem system;
    FakeWorld* world = nullptr;
    Entity* ground = nullptr;
    std::uint32_t nextId = 100;
};

TEST_F(AISystemTest, IsTheProcessWideAISystemAndKeepsItsList) {
    // The system constructed last is the process-wide one that get() returns; a creature's world
    // callbacks reach it this way.
    EXPECT_EQ(AISystem::get(), &system);
    EXPECT_EQ(system.getName(), "AIntel");

    Entity* left = creature({AIType::CHICKEN, AIState::IDLE, 0, 0, {}, true});
    Entity* right = creature({AIType::FOX, AIState::IDLE, 0, 0, {}, false});
    Entity* third = creature({AIType::FROG});
    EXPECT_EQ(left->getComponent<Transform>()->scale.x, 1.0f);
    // A creature facing right gets a mirrored x scale, while one facing left keeps 1.
    EXPECT_EQ(right->getComponent<Transform>()->scale.x, -1.0f) << "a creature facing right is mirrored";

    Entity* part = makeEntity();
    part->addComponent(allocateComponent<Transform>(part));
    // An entity without the creature components is refused with one error line, and so is a
    // creature already listed.
    EXPECT_EQ(errorLines([&] { system.addEntity(part); }), 1);
    EXPECT_EQ(errorLines([&] { system.addEntity(left); }), 1);
    EXPECT_EQ(left->getComponent<Transform>()->scale.x, 1.0f) << "a refused entity is left alone";

    system.removeEntity(right->id);
    // Removing an id that is not listed changes nothing. Removing right keeps left and third in
    // their order.
    system.removeEntity(12345);
    ASSERT_EQ(system.getCreatureCount(), 2u);
    EXPECT_EQ(system.getCreatures(), (std::vector<Entity*>{left, third}));
    system.clearEntities();
    EXPECT_EQ(system.getCreatureCount(), 0u);
    EXPECT_TRUE(system.getCreatures().empty());
}

TEST_F(AISystemTest, UpdateRunsOnlyInPlayAndWhenEnabled) {
    Entity* e = creature({});
    AI& ai = aiOf(e);
    int two = 2;
    // Without a scene state source the system reports the start state and does nothing. Each later
    // update with count two then runs two steps.
    system.update(STEP, &two); // no scene: the start state
    EXPECT_EQ(ai.stateTime, 0.0f);
    for (SceneState other : {SceneState::EDITOR_PAUSE, SceneState::GAME_PAUSE, SceneState::START}) {
        system.setSceneStateSource([other] { return other; });
        system.update(STEP, &two);
    }
    EXPECT_EQ(ai.stateTime, 0.0f);
    system.setSceneStateSource([] { return SceneState::PLAY; });
    system.update(STEP, &two);
    EXPECT_FLOAT_EQ(ai.stateTime, 2 * STEP) << "every due step";
    ai.stateTime = 0.0f;

    system.setUpdate(false);
    e->getComponent<Transform>()->position.x = 500.0f;
    // With updates off, a step neither advances timers nor moves the detection box. After x
    // becomes 500, the box's first vertex still reads -150, left over from x 0.
    system.step();
    EXPECT_EQ(ai.stateTime, 0.0f) << "no timers";
    EXPECT_NEAR(ai.detectionBox.vertices[0].x, -150.0f, 1e-3f) << "no box update";
    system.setUpdate(true);
    system.step();
    EXPECT_FLOAT_EQ(ai.stateTime, STEP);
    // The box is 300 wide and centred on the creature: at x 500 its left edge is 500 - 150 = 350.
    EXPECT_NEAR(ai.detectionBox.vertices[0].x, 350.0f, 1e-3f) << "the box follows the creature";
}

TEST_F(AISystemTest, TheDetectionBoxSitsAboveTheCreatureByAShareOfItsSprite) {
    // The lookup is cleared right after the creature is made, yet the box still uses 150, so the
    // sprite height is taken when the creature is built.
    AI::setSpriteHeightLookup([](const Entity&) { return 150.0f; });
    Entity* e = creature({AIType::CHICKEN, AIState::IDLE, 100, 50, {}});
    AI::setSpriteHeightLookup(nullptr);
    system.step();
    const BoxShape& box = aiOf(e).detectionBox;
    EXPECT_FLOAT_EQ(box.width, 300.0f);
    EXPECT_FLOAT_EQ(box.height, 200.0f);
    // The box's centre is at 50 + 40 = 90 for a creature at y 50.
    EXPECT_FLOAT_EQ((box.vertices[0].y + box.vertices[1].y) / 2, 90.0f) << "40 above its position";
    EXPECT_FLOAT_EQ((box.vertices[0].x + box.vertices[2].x) / 2, 100.0f);
}

// Every timed state lasts its duration in whole steps and leads to the next one.
TEST_F(AISystemTest, TimedStatesEndAfterTheirDuration) {
    const struct {
        AIType type;
        AIState state;
        AIState next;
        float seconds;
    } cases[] = {
        {AIType::CHICKEN, AIState::IDLE, AIState::WANDER, 1.0f},
        {AIType::CHICKEN, AIState::WANDER, AIState::IDLE, 2.0f},
        {AIType::FOX, AIState::THROWING_LURE, AIState::LAUGHING, 1.0f},
        {AIType::FOX, AIState::LAUGHING, AIState::IDLE, 3.0f},
        {AIType::CHICKEN, AIState::EATING_LURE, AIState::IDLE, 5.0f},
        {AIType::FROG, AIState::EATING_LURE, AIState::IDLE, 0.7f},
        {AIType::FROG, AIState::SINGING, AIState::IDLE, 0.5f}, // a song runs at two steps per step
    };
    for (const auto& c : cases) {
        system.clearEntities();
        Entity* e = creature({c.type, AIState::IDLE, 0, 0, {}});
        AI& ai = aiOf(e);
        Entity* food = nullptr;
        // Eating and throwing need a target lure; an apple at 10 serves both, and an eaten one
        // must show up as destroyed.
        if (c.state == AIState::EATING_LURE || c.state == AIState::THROWING_LURE) {
            food = lure(LureType::APPLE, 10, 0, 0);
            ai.targetLure = food;
        }
        system.changeState(c.state, ai);
        if (c.state == AIState::SINGING) e->getComponent<Renderer>()->textureState = animation::SING;
        const int n = stepsUntilLeaving(ai, c.state);
        // Whole steps needed for the duration, plus one for the step that notices it is over. The
        // small subtraction keeps products like 0.7 * 60 from landing just above 42 and rounding
        // to 43, so 0.7 s expects 42 + 1 = 43 steps, give or take one.
        const int expected = static_cast<int>(std::ceil(c.seconds * 60.0f - 1e-3f)) + 1;
        EXPECT_NEAR(n, expected, 1) << c.state << " of kind " << c.type;
        EXPECT_EQ(ai.state, c.next) << c.state;
        if (c.state == AIState::EATING_LURE) {
            ASSERT_FALSE(world->destroyed.empty());
            EXPECT_EQ(world->destroyed.back(), food) << "the eaten lure is destroyed";
        }
    }
}

TEST_F(AISystemTest, ADetectionSwitchStillRunsTheOldStateForThatStep) {
    Entity* e = creature({});
    Entity* corn = lure(LureType::CORN, 100, 0, 0);
    // An idle chicken at 0 sees the corn at 100 on the first step and switches to walking toward
    // it.
    system.step();
    AI& ai = aiOf(e);
    EXPECT_EQ(ai.state, AIState::WALKING_TO_LURE);
    EXPECT_EQ(ai.targetLure, corn);
    // stateTime is one step even though the state changed, so the old state's logic ran after the
    // switch. Walking to a lure then adds nothing.
    EXPECT_FLOAT_EQ(ai.stateTime, STEP) << "the IDLING logic ran after the switch";
    EXPECT_EQ(world->played(sound_INGAME_notice_lure), 2);
    system.step();
    EXPECT_FLOAT_EQ(ai.stateTime, STEP) << "walking to a lure keeps no time";
    // The corn lies to the right, so the walk is logged to the right.
    EXPECT_TRUE(world->logged("walk R"));
}

TEST_F(AISystemTest, TheLureWithTheGreatestPlacementNumberIsChosen) {
    const struct {
        std::uint32_t first, second;
        bool firstResting, secondResting, secondEaten;
        int chosen; // 0 first, 1 second, -1 none
    } cases[] = {
        {1, 2, true, true, false, 1},    {3, 2, true, true, false, 0},  {2, 2, true, true, false, 1},
        {0, 0, true, true, false, 1},    {1, 5, true, false, false, 0}, {1, 5, true, true, true, 0},
        {1, 5, false, false, false, -1},
    };
    for (const auto& c : cases) {
        system.clearEntities();
        world->layers.clear();
        Entity* e = creature({});
        // a is 50 to the right and placed first, and b is 50 to the left and placed second, so a
        // tie shows which one the layer order favours.
        Entity* a = lure(LureType::CORN, 50, 0, c.first, c.firstResting);
        Entity* b = lure(LureType::CORN, -50, 0, c.second, c.secondResting);
        b->getComponent<Lure>()->beingEaten = c.secondEaten;
        system.step();
        Entity* expected = c.chosen == 0 ? a : c.chosen == 1 ? b : nullptr;
        EXPECT_EQ(aiOf(e).targetLure, expected) << c.first << " / " << c.second;
    }
}

TEST_F(AISystemTest, WalkingToALureEndsByKindAndLure) {
    const struct {
        AIType type;
        LureType lure;
        AIState reached;
    } cases[] = {
        {AIType::CHICKEN, LureType::CORN, AIState::EATING_LURE},
        {AIType::CHICKEN, LureType::FLY, AIState::EATING_LURE},
        {AIType::FOX, LureType::APPLE, AIState::EATING_LURE},
        {AIType::FOX, LureType::CORN, AIState::THROWING_LURE},
        {AIType::FOX, LureType::FLY, AIState::THROWING_LURE},
        {AIType::FROG, LureType::FLY, AIState::EATING_LURE},
        {AIType::FROG, LureType::CORN, AIState::THROWING_LURE},
    };
    for (const auto& c : cases) {
        system.clearEntities();
        world->layers.clear();
        Entity* e = creature({c.type, AIState::IDLE, 0, 0, {"CORN"}});
        Entity* food = lure(c.lure, 30, 0, 0);
        // A lure 30 away is seen on the first step and reached on the second.
        steps(2);
        EXPECT_EQ(aiOf(e).state, c.reached) << c.type << " at " << c.lure;
        const Lure& l = *food->getComponent<Lure>();
        // Eating marks the lure beingEaten, and throwing marks it grabbed, never both.
        EXPECT_EQ(l.beingEaten, c.reached == AIState::EATING_LURE);
        EXPECT_EQ(l.grabbed, c.reached == AIState::THROWING_LURE);
    }
}

TEST_F(AISystemTest, AFoxThrowsWhatItDoesNotEatAndLaughs) {
    // The fox faces right, toward the corn at 30.
    Entity* fox = creature({AIType::FOX, AIState::IDLE, 0, 0, {"CORN"}, false});
    Entity* corn = lure(LureType::CORN, 30, 0, 0);
    steps(2);
    AI& ai = aiOf(fox);
    ASSERT_EQ(ai.state, AIState::THROWING_LURE);
    EXPECT_EQ(fox->getComponent<Renderer>()->textureState, animation::THROW_LURE);
    ASSERT_GT(stepsUntilLeaving(ai, AIState::THROWING_LURE), 0);
    // The throw is logged only when the throwing state ends: speed 150, to the right. The lure is
    // let go and the fox is no longer after it.
    EXPECT_TRUE(world->logged("throw 150 R"));
    EXPECT_FALSE(corn->getComponent<Lure>()->grabbed);
    EXPECT_EQ(ai.targetLure, nullptr);
    EXPECT_EQ(ai.state, AIState::LAUGHING);
    EXPECT_EQ(fox->getComponent<Renderer>()->textureState, animation::LAUGH);
}

// The glove takes a lure by switching its collider off, and drops it by clearing grabbed.
TEST_F(AISystemTest, AFoxThrowsNothingTheGloveHasTaken) {
    for (bool dropped : {false, true}) {
        system.clearEntities();
        world->layers.clear();
        world->clearRecords();
        Entity* fox = creature({AIType::FOX, AIState::IDLE, 0, 0, {"CORN"}});
        Entity* corn = lure(LureType::CORN, 30, 0, 0);
        steps(2);
        ASSERT_EQ(aiOf(fox).state, AIState::THROWING_LURE);
        // With the collider switched off the glove holds the corn. Switching it back on with
        // grabbed cleared stands for a drop. Either way the fox loses its target on the next step
        // and logs no throw.
        corn->getComponent<Collider>()->active = false;
        if (dropped) {
            corn->getComponent<Collider>()->active = true;
            corn->getComponent<Lure>()->grabbed = false;
        }
        system.step();
        EXPECT_EQ(aiOf(fox).targetLure, nullptr) << (dropped ? "dropped again" : "held");
        ASSERT_GT(stepsUntilLeaving(aiOf(fox), AIState::THROWING_LURE), 0);
        EXPECT_FALSE(std::any_of(world->log.begin(), world->log.end(),
                                 [](const std::string& line) { return line.rfind("throw", 0) == 0; }));
        EXPECT_EQ(aiOf(fox).state, AIState::LAUGHING);
    }
}

TEST_F(AISystemTest, AFoxGivesUpACornThatIsBeingEatenAChickenDoesNot) {
    Entity* fox = creature({AIType::FOX, AIState::IDLE, 0, 0, {"CORN"}});
    Entity* chicken = creature({AIType::CHICKEN, AIState::IDLE, 0, 0, {"CORN"}});
    Entity* corn = lure(LureType::CORN, 500, 0, 0);
    // Emptying the layer keeps either creature from seeing the corn anew, so only the targets set
    // by hand count.
    world->layers["CORN"].clear();
    aiOf(fox).targetLure = corn;
    aiOf(chicken).targetLure = corn;
    system.changeState(AIState::WALKING_TO_LURE, aiOf(fox));
    system.changeState(AIState::WALKING_TO_LURE, aiOf(chicken));
    corn->getComponent<Lure>()->beingEaten = true;
    world->clearRecords();
    system.step();
    // Once another creature eats the corn, the fox stops with a PS_Run_Stop effect, while the
    // chicken keeps walking.
    EXPECT_EQ(aiOf(fox).state, AIState::IDLE);
    EXPECT_EQ(aiOf(fox).targetLure, nullptr);
    EXPECT_TRUE(world->spawned("PS_Run_Stop"));
    EXPECT_EQ(aiOf(chicken).state, AIState::WALKING_TO_LURE);
}

TEST_F(AISystemTest, EatingCreaturesSwitchOnlyToNewerLuresTheyWant) {
    const struct {
        AIType type;
        LureType eating;
        LureType offered;
        std::uint32_t offeredNumber;
        bool switches;
    } cases[] = {
        {AIType::FOX, LureType::APPLE, LureType::APPLE, 5, true},
        {AIType::FOX, LureType::APPLE, LureType::CORN, 5, false},
        {AIType::FOX, LureType::APPLE, LureType::APPLE, 1, false},
        {AIType::CHICKEN, LureType::CORN, LureType::FLY, 5, true},
        {AIType::CHICKEN, LureType::CORN, LureType::CORN, 2, false},
    };
    for (const auto& c : cases) {
        system.clearEntities();
        world->layers.clear();
        Entity* e = creature({c.type, AIState::IDLE, 0, 0, {"OLD", "NEW"}});
        Entity* old = lure(c.eating, 10, 0, 2, true, "OLD");
        steps(2);
        ASSERT_EQ(aiOf(e).state, AIState::EATING_LURE);
        Entity* offered = lure(c.offered, -20, 0, c.offeredNumber, true, "NEW");
        system.step();
        EXPECT_EQ(aiOf(e).targetLure == offered, c.switches) << c.type << " " << c.offered << c.offeredNumber;
        // Switching clears beingEaten on the old lure; staying keeps it set.
        EXPECT_EQ(old->getComponent<Lure>()->beingEaten, !c.switches) << "the old lure is released";
    }
}

TEST_F(AISystemTest, ASingingFrogPicksUpTheLastCreatureThatCanRide) {
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 0, 0, {}}, "frog");
    Entity* chicken = creature({AIType::CHICKEN, AIState::IDLE, 10, 0, {}}, "chicken");
    Entity* fox = creature({AIType::FOX, AIState::IDLE, -10, 0, {}}, "fox");
    // The rock is in the CREATURE layer but has no AI, and carried already has a parent, so
    // neither is taken.
    Entity* rock = makeEntity(); // in the layer, but no creature
    creaturetest::makeGround(*rock, 5, 0, 10);
    Entity* carried = creature({AIType::CHICKEN, AIState::IDLE, 0, 0, {}}, "carried");
    Entity* carrier = makeEntity();
    carrier->addChild(carried);
    world->layers["CREATURE"] = {frog, chicken, fox, rock, carried};
    // The glove's way in: the state field set directly, timers zeroed.
    AI& ai = aiOf(frog);
    ai.state = AIState::SINGING;
    ai.stateTime = ai.lastEffectTime = 0.0f;

    system.step();
    EXPECT_TRUE(ai.carryingCreature);
    // The fox is the last one that qualifies in the layer order frog, chicken, fox, rock, carried.
    // Picking it up parents it to the frog, takes it off the level and sends the frog wandering.
    EXPECT_EQ(ai.carriedType, AIType::FOX) << "the last creature that can ride; never the frog itself";
    EXPECT_EQ(fox->parent, frog);
    EXPECT_FALSE(fox->active);
    EXPECT_EQ(frog->children, std::vector<Entity*>{fox});
    EXPECT_EQ(ai.state, AIState::WANDER);
    EXPECT_TRUE(world->spawned("STAR_BURST"));
    EXPECT_EQ(world->played(sound_INGAME_FROG_mounting), 1);
    EXPECT_EQ(chicken->parent, nullptr);
}

TEST_F(AISystemTest, AFrogNeverPicksUpItselfOrTheFrogThatCarriesIt) {
    Entity* bottom = creature({AIType::FROG, AIState::IDLE, 0, 0, {}}, "bottom");
    Entity* top = creature({AIType::FROG, AIState::IDLE, 0, 0, {}}, "top");
    // top rides on bottom, and bottom is marked as carrying. A singing top must neither take
    // bottom, which carries it, nor itself.
    ASSERT_TRUE(bottom->addChild(top));
    aiOf(bottom).carryingCreature = true;
    world->layers["CREATURE"] = {bottom, top};
    AI& ai = aiOf(top);
    system.changeState(AIState::SINGING, ai);
    steps(20);
    EXPECT_FALSE(ai.carryingCreature);
    EXPECT_TRUE(top->children.empty());
    EXPECT_EQ(bottom->parent, nullptr);
    // Twenty steps later top still sings and still spawns notes, having found nobody to carry.
    EXPECT_EQ(ai.state, AIState::SINGING);
    EXPECT_TRUE(world->spawned("PS_Note")) << "it keeps singing";
}

TEST_F(AISystemTest, ADismountDropsTheRiderBehindAndBothWander) {
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 100, 50, {}, true}, "frog");
    Entity* rider = creature({AIType::CHICKEN, AIState::IDLE, 100, 50, {}, true}, "rider");
    ASSERT_TRUE(frog->addChild(rider));
    // A rider is off the level while carried, as a pickup leaves it.
    rider->active = false;
    AI& frogAI = aiOf(frog);
    frogAI.carryingCreature = true;
    rider->getComponent<Body>()->velocity = Vec3(5, 5);
    frogAI.state = AIState::DISMOUNT;

    system.step();
    EXPECT_TRUE(rider->active);
    EXPECT_EQ(rider->parent, nullptr);
    EXPECT_TRUE(frog->children.empty());
    EXPECT_FALSE(frogAI.carryingCreature);
    // The frog at (100, 50) faces left, so the rider lands 20 behind it at x 120 and 15 up at y
    // 65, with its velocity zeroed.
    EXPECT_EQ(rider->getComponent<Transform>()->position.x, 120.0f) << "behind a frog facing left";
    EXPECT_EQ(rider->getComponent<Transform>()->position.y, 65.0f);
    EXPECT_EQ(rider->getComponent<Body>()->velocity, Vec3());
    EXPECT_EQ(frogAI.state, AIState::WANDER);
    EXPECT_EQ(aiOf(rider).state, AIState::WANDER);
    // Entering WANDER turns a creature about, so both end up facing right.
    EXPECT_FALSE(frogAI.facingLeft) << "turned about on entry";
    EXPECT_FALSE(aiOf(rider).facingLeft);

    // A dismount with nobody riding drops nothing and the frog goes on.
    frogAI.state = AIState::DISMOUNT;
    system.step();
    EXPECT_EQ(frogAI.state, AIState::WANDER);
    EXPECT_EQ(rider->parent, nullptr);
}

TEST_F(AISystemTest, ADyingCreatureTurnsUntilItsLimitAndIsDestroyed) {
    Entity* e = creature({}, "doomed");
    // The dying picture must be among the renderer's states to be shown. A frog has none and keeps
    // IDLE, as a later test checks.
    e->getComponent<Renderer>()->addTextureState("res/graphics/creatures/chicken_die.png", animation::DIE);
    AI& ai = aiOf(e);
    system.setCreatureToRestInPeace(e);
    EXPECT_EQ(ai.state, AIState::DYING);
    EXPECT_TRUE(world->logged("leave doomed"));
    EXPECT_EQ(world->played(sound_INGAME_CHICKEN_die), 1);
    EXPECT_EQ(e->getComponent<Renderer>()->textureState, animation::DIE);
    steps(47);
    // The creature turns by 1/30 radian a step. After 47 steps that is 47/30, about 1.5667, just
    // under pi/2, about 1.5708. A 48th turn would reach 1.6, past the limit, so the rotation
    // stays.
    EXPECT_NEAR(e->getComponent<Transform>()->rotation, 47.0f / 30.0f, 1e-4f);
    steps(10);
    EXPECT_NEAR(e->getComponent<Transform>()->rotation, 47.0f / 30.0f, 1e-4f) << "no turn past pi/2";
    steps(120);
    EXPECT_EQ(system.getCreatureCount(), 1u) << "listed until its time is up";
    EXPECT_TRUE(world->destroyed.empty());
    steps(5);
    // Destroyed after 182 steps but not after 177, so the dying time ends between those counts;
    // only then does it leave the list.
    EXPECT_EQ(world->destroyed, std::vector<Entity*>{e});
    EXPECT_EQ(system.getCreatureCount(), 0u);
}

TEST_F(AISystemTest, ADyingChickenGoesForALureInstead) {
    Entity* e = creature({});
    system.setCreatureToRestInPeace(e);
    lure(LureType::CORN, 60, 0, 0);
    // Dying does not stop a chicken from noticing the corn at 60 and walking to it.
    system.step();
    EXPECT_EQ(aiOf(e).state, AIState::WALKING_TO_LURE);
}

TEST_F(AISystemTest, TrampolinesLaunchByKindOncePerLanding) {
    const struct {
        AIType type;
        bool carrying;
        const char* launch;
        int picture;
    } cases[] = {
        {AIType::CHICKEN, false, "bounce 420", animation::JUMP},
        {AIType::FOX, false, "bounce 365", animation::JUMP},
        {AIType::FROG, false, "bounce 365", animation::JUMP},
        {AIType::FROG, true, "bounce 100", animation::CARRY_CHICKEN_HOP},
    };
    for (const auto& c : cases) {
        system.clearEntities();
        world->clearRecords();
        Entity* e = creature({c.type, AIState::IDLE, 0, 0, {}});
        // LAUGHING is used so that the state's own logic leaves the picture the bounce sets.
        system.changeState(AIState::LAUGHING, aiOf(e)); // a state whose logic leaves the picture alone
        aiOf(e).carryingCreature = c.carrying;
        Entity* trampoline = makeEntity();
        creaturetest::makeGround(*trampoline, 0, 0, 100);
        world->layers["TRAMPOLINE"] = {trampoline};
        // Over two steps on the trampoline only one bounce is logged: the launch comes once per
        // landing, not once per step. Bounce speed is 420 for a chicken, 365 for a fox or frog,
        // and 100 for a frog with a rider.
        steps(2);
        EXPECT_EQ(std::count(world->log.begin(), world->log.end(), c.launch), 1) << c.launch;
        EXPECT_EQ(e->getComponent<Collider>()->collidingWith, trampoline);
        EXPECT_EQ(e->getComponent<Renderer>()->textureState, c.picture);
        EXPECT_TRUE(world->spawned("PS_LEAF_FLY"));
        EXPECT_EQ(world->played(sound_INGAME_bounce), 1);
        EXPECT_EQ(world->played(sound_INGAME_FROG_jump), c.type == AIType::FROG ? 1 : 0);
    }
}

// The factory tells the system about lures that leave the level; the glove's grab is a flag.
TEST_F(AISystemTest, ACreatureLetsGoOfALureThatHasLeft) {
    // Destroying a lure through the world or releasing a pooled one clears the target at once. A
    // grab only sets a flag, which the next step notices.
    enum class Gone { Destroyed, Pooled, Grabbed };
    for (Gone how : {Gone::Destroyed, Gone::Pooled, Gone::Grabbed}) {
        system.clearEntities();
        world->layers.clear();
        Entity* e = creature({});
        Entity* corn = lure(LureType::CORN, 100, 0, 0);
        system.step();
        ASSERT_EQ(aiOf(e).targetLure, corn);
        if (how == Gone::Destroyed) {
            world->destroy(corn);
        } else if (how == Gone::Pooled) {
            corn->active = false;
            // A pooled lure is switched off and out of its layer, so it cannot be found again.
            world->layers["CORN"].clear();
            system.releaseLure(corn);
        } else {
            corn->getComponent<Lure>()->grabbed = true;
        }
        if (how != Gone::Grabbed) {
            EXPECT_EQ(aiOf(e).targetLure, nullptr) << "at once";
        }
        system.step();
        EXPECT_EQ(aiOf(e).targetLure, nullptr);
        EXPECT_EQ(aiOf(e).state, AIState::IDLE);
    }
}

TEST_F(AISystemTest, AnEatingCreatureWhoseLureIsTakenStops) {
    Entity* chicken = creature({});
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 400, 0, {"FLY"}});
    Entity* corn = lure(LureType::CORN, 20, 0, 0);
    Entity* fly = lure(LureType::FLY, 420, 0, 0, true, "FLY");
    steps(2);
    ASSERT_EQ(aiOf(chicken).state, AIState::EATING_LURE);
    ASSERT_EQ(aiOf(frog).state, AIState::EATING_LURE);
    // Both meals lose their lure at once. The frog has no animator, so its gulp counts as finished
    // and it idles too.
    world->destroy(corn);
    world->destroy(fly);
    system.step();
    EXPECT_EQ(aiOf(chicken).state, AIState::IDLE);
    EXPECT_EQ(aiOf(frog).state, AIState::IDLE) << "a frog without an animation has finished its gulp";
    // Only the two lures are destroyed: a meal whose lure is gone does not destroy it again at its
    // end.
    EXPECT_EQ(world->destroyed.size(), 2u) << "nothing destroyed twice";
}

TEST_F(AISystemTest, ACreatureThatLeavesFreesTheLureItHeld) {
    Entity* chicken = creature({});
    Entity* corn = lure(LureType::CORN, 20, 0, 0);
    steps(2);
    ASSERT_TRUE(corn->getComponent<Lure>()->beingEaten);
    // Destroying the eater clears beingEaten on its corn.
    world->destroy(chicken);
    EXPECT_FALSE(corn->getComponent<Lure>()->beingEaten) << "nobody eats it any more";

    Entity* fox = creature({AIType::FOX, AIState::IDLE, 0, 0, {"FLY"}});
    Entity* fly = lure(LureType::FLY, 20, 0, 0, true, "FLY");
    steps(2);
    ASSERT_TRUE(fly->getComponent<Lure>()->grabbed);
    // A fox destroyed mid-throw leaves its fly no longer grabbed.
    world->destroy(fox);
    EXPECT_FALSE(fly->getComponent<Lure>()->grabbed) << "the throw never comes";

    // A carried creature that leaves gets off its frog.
    Entity* frog = creature({AIType::FROG});
    Entity* rider = creature({});
    frog->addChild(rider);
    aiOf(frog).carryingCreature = true;
    // A rider destroyed while carried is removed from the frog's children and clears
    // carryingCreature.
    world->destroy(rider);
    EXPECT_TRUE(frog->children.empty());
    EXPECT_FALSE(aiOf(frog).carryingCreature);
}

// The destroy of one creature takes another with it, as a script's callback might.
TEST_F(AISystemTest, CreaturesRemovedDuringTheWalkAreNeitherSkippedNorRepeated) {
    // A world whose destroy of first also destroys second, like a script callback that takes
    // another creature with it. second is cleared before the nested call, so the chain runs once.
    class Chain : public FakeWorld {
    public:
        void destroy(Entity* e) override {
            FakeWorld::destroy(e);
            if (e == first && second) {
                Entity* next = second;
                second = nullptr;
                FakeWorld::destroy(next);
            }
        }
        Entity* first = nullptr;
        Entity* second = nullptr;
    };
    auto owned = std::make_unique<Chain>();
    Chain* chain = owned.get();
    world = chain;
    system.setWorld(std::move(owned));
    Entity* a = creature({}, "a");
    Entity* b = creature({}, "b");
    Entity* c = creature({}, "c");
    Entity* d = creature({}, "d");
    chain->first = a;
    chain->second = b;
    system.setCreatureToRestInPeace(a);
    // With a zero duration, a's dying ends on this step, and destroying a takes b with it before
    // b's turn.
    aiOf(a).stateDuration = 0.0f; // destroyed in the next step
    system.step();
    EXPECT_EQ(aiOf(b).stateTime, 0.0f) << "b left before its turn";
    EXPECT_FLOAT_EQ(aiOf(c).stateTime, STEP) << "no creature skipped";
    EXPECT_FLOAT_EQ(aiOf(d).stateTime, STEP) << "nor repeated";
    // c and d each got one step and the list keeps their order.
    EXPECT_EQ(system.getCreatures(), (std::vector<Entity*>{c, d}));
    EXPECT_EQ(system.getCreatureCount(), 2u);
}

TEST_F(AISystemTest, ACreatureListedDuringTheWalkIsUpdatedInTheSameStep) {
    // The changeState of one creature may bring another in (a script spawning one, the editor).
    class Spawner : public FakeWorld {
    public:
        // The first notice_lure sound, played while first switches to the corn, lists late in the
        // middle of the walk.
        void playSound(int id) override {
            FakeWorld::playSound(id);
            if (id == sound_INGAME_notice_lure && late && !added) {
                added = true;
                AISystem::get()->addEntity(late);
            }
        }
        Entity* late = nullptr;
        bool added = false;
    };
    auto owned = std::make_unique<Spawner>();
    Spawner* spawner = owned.get();
    Entity* first = creature({});
    Entity* late = makeEntity();
    creaturetest::makeCreature(*late, {});
    spawner->late = late;
    spawner->layers["CORN"] = world->layers["CORN"];
    // The fixture's world now points at the spawner, so the lure made next goes into the spawner's
    // CORN layer.
    world = spawner;
    system.setWorld(std::move(owned));
    lure(LureType::CORN, 50, 0, 0);
    system.step();
    EXPECT_EQ(aiOf(first).state, AIState::WALKING_TO_LURE);
    // late was listed during the walk and still got its step.
    EXPECT_FLOAT_EQ(aiOf(late).stateTime, STEP);
    EXPECT_EQ(system.getCreatureCount(), 2u);
}

// A frog's hops: the three speeds taken from the first frog, side pushes toward its facing.
TEST_F(AISystemTest, AWanderingFrogHopsTowardItsFacingWhenGroundIsAhead) {
    Entity* frog = creature({AIType::FROG, AIState::WANDER, 0, 0, {}, false});
    AI& ai = aiOf(frog);
    // A long duration keeps the wander from ending during the test.
    ai.stateDuration = 10.0f;
    system.step();
    // The first step comes before nextHopTime, so no hop is logged.
    EXPECT_TRUE(world->log.empty()) << "not before nextHopTime";
    system.step();
    // W = 150 * 200 / 10.5; side push 1.5 W.
    EXPECT_TRUE(world->logged("hop R " + std::to_string(1.5f * (150.0f * 200.0f / 10.5f)) + " 0.000000"))
        << (world->log.empty() ? "" : world->log.front());
    // After a hop, the next one waits half a second, and the hop shows the JUMP picture.
    EXPECT_FLOAT_EQ(ai.nextHopTime, 0.5f);
    EXPECT_EQ(frog->getComponent<Renderer>()->textureState, animation::JUMP);
}

// Ground that reaches no further than 60 beyond either edge (a rock, an elevator) gives a wander
// nowhere to go: a chicken or fox turns about and idles again at once, a frog waits in place.
TEST_F(AISystemTest, OnGroundWithNoRoomEitherWayACreatureGoesNowhere) {
    const struct {
        AIType type;
        AIState after;
    } cases[] = {
        {AIType::CHICKEN, AIState::IDLE},
        {AIType::FOX, AIState::IDLE},
        {AIType::FROG, AIState::WANDER},
    };
    Entity* rock = makeEntity();
    // The rock is 128 wide, centred at x 10 at ground height, with edges at -54 and 74. A creature
    // at 0 on it has no room to wander either way.
    creaturetest::makeGround(*rock, 10, -40, 128);
    for (const auto& c : cases) {
        for (bool facingLeft : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) +
                         (facingLeft ? " facing left" : " facing right"));
            system.clearEntities();
            Entity* e = creature({c.type, AIState::WANDER, 0, 0, {}, facingLeft, 1.0f, 10.0f});
            e->getComponent<Collider>()->collidingWith = rock;
            AI& ai = aiOf(e);
            world->clearRecords();
            // Over 30 steps a chicken or fox gives up the wander, idling with a PS_Run_Stop, and a
            // frog stays in WANDER. Neither logs a walk or a hop, whichever way it faces.
            steps(30);
            EXPECT_EQ(ai.state, c.after);
            EXPECT_EQ(world->spawned("PS_Run_Stop"), c.after == AIState::IDLE);
            for (const std::string& line : world->log) {
                EXPECT_NE(line.rfind("walk", 0), 0u) << line;
                EXPECT_NE(line.rfind("hop", 0), 0u) << line;
            }
        }
    }
}

TEST_F(AISystemTest, ASwimmingFrogLeavesTheWaterAtItsEnd) {
    Entity* water = makeEntity();
    creaturetest::makeGround(*water, 0, 0, 400);
    world->layers["WATER"] = {water};
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 0, 0, {}});
    // A frog in the water's reach switches to SWIMMING on its first step.
    system.step();
    AI& ai = aiOf(frog);
    ASSERT_EQ(ai.state, AIState::SWIMMING);
    EXPECT_EQ(frog->getComponent<Renderer>()->textureState, animation::SWIM);
    // Standing near the end of the water: no ground ahead, so it jumps out.
    frog->getComponent<Collider>()->collidingWith = water;
    // The water spans -200 to 200, so at -150 facing left there is no water ahead and the frog
    // hops out to the left.
    frog->getComponent<Transform>()->position.x = -150.0f;
    world->clearRecords();
    system.step();
    EXPECT_EQ(ai.state, AIState::IDLE);
    ASSERT_FALSE(world->log.empty());
    EXPECT_EQ(world->log.front().rfind("hop L ", 0), 0u) << "toward its facing: " << world->log.front();
    EXPECT_TRUE(world->spawned("PS_Water_Drop"));
    // Leaving the water sends it to IDLE with a water-drop effect, and the picture it had is kept.
    EXPECT_EQ(frog->getComponent<Renderer>()->textureState, animation::WALK) << "IDLING keeps it";
}

// A frog in the water leaves the flies it sees alone, also when it is after none; on land the
// same fly is taken at once.
TEST_F(AISystemTest, ASwimmingFrogWithoutALureLeavesAFlyAlone) {
    Entity* water = makeEntity();
    creaturetest::makeGround(*water, 0, 0, 400);
    world->layers["WATER"] = {water};
    Entity* swimmer = creature({AIType::FROG, AIState::IDLE, 0, 0, {"FLY"}}, "swimmer");
    Entity* walker = creature({AIType::FROG, AIState::WANDER, 600, 0, {"FLY"}}, "walker");
    system.step();
    AI& swimming = aiOf(swimmer);
    ASSERT_EQ(swimming.state, AIState::SWIMMING);
    ASSERT_EQ(swimming.targetLure, nullptr);
    swimmer->getComponent<Collider>()->collidingWith = water;
    // Fly 1 is 60 from the swimmer and fly 2 is 50 from the walker at 600.
    Entity* nearSwimmer = lure(LureType::FLY, 60, 0, 1, true, "FLY");
    Entity* nearWalker = lure(LureType::FLY, 650, 0, 2, true, "FLY");
    world->clearRecords();
    steps(30);
    EXPECT_EQ(swimming.state, AIState::SWIMMING);
    EXPECT_EQ(swimming.targetLure, nullptr);
    EXPECT_TRUE(nearSwimmer->active);
    EXPECT_EQ(swimmer->getComponent<Renderer>()->textureState, animation::SWIM) << "no gulp";
    EXPECT_EQ(aiOf(walker).targetLure, nearWalker);
    // Only the walker switches to a lure, so notice_lure plays twice, for its switch alone. The
    // swimmer never targets its fly or gulps it.
    EXPECT_EQ(world->played(sound_INGAME_notice_lure), 2) << "the walker's switch alone";
}

// Nothing seeds the generator, so every start draws the same numbers; its first four are 41,
// 18467, 6334 and 26500. A chicken's idle and wander lengths, and so the steps at which it turns,
// are the same in every run.
TEST_F(AISystemTest, EveryStartDrawsTheSameDurations) {
    // The constructor takes the first number, so the durations use the second to fourth. A
    // duration is min plus the drawn number over 32767 times the range: idle is 18467/32767 * 2 +
    // 1, about 2.127 s, so ceil(127.6) + 1 = 129 steps. Wander is about 2.387 s, so ceil(143.2) +
    // 1 = 145 steps.
    Entity* e = creature({}); // its constructor draws the first number
    AI& ai = aiOf(e);
    ai.minIdleTime = 1.0f;
    ai.maxIdleTime = 3.0f;
    ai.minWanderTime = 2.0f;
    ai.maxWanderTime = 4.0f;
    system.changeState(AIState::IDLE, ai);
    const struct {
        AIState state;
        float duration;
    } timeline[] = {
        {AIState::IDLE, 18467.0f / 32767.0f * 2.0f + 1.0f},
        {AIState::WANDER, 6334.0f / 32767.0f * 2.0f + 2.0f},
        {AIState::IDLE, 26500.0f / 32767.0f * 2.0f + 1.0f},
    };
    bool facingLeft = ai.facingLeft;
    for (const auto& stage : timeline) {
        SCOPED_TRACE(static_cast<int>(stage.state));
        ASSERT_EQ(ai.state, stage.state);
        EXPECT_FLOAT_EQ(ai.stateDuration, stage.duration);
        EXPECT_EQ(ai.facingLeft, facingLeft);
        // Left on the step that begins with at least the duration behind it.
        const int expected = static_cast<int>(std::ceil(stage.duration * 60.0f)) + 1;
        EXPECT_NEAR(stepsUntilLeaving(ai, stage.state), expected, 1);
        // Each entry into WANDER flips the facing, and idling keeps it, which the next stage
        // checks.
        if (ai.state == AIState::WANDER) facingLeft = !facingLeft; // turned about on entry
    }
}

// However a meal ends early, its lure is free again: nobody's target, not being eaten, and
// shown again when a frog had hidden it mid-gulp.
TEST_F(AISystemTest, AMealEndedEarlyLetsItsLureGo) {
    enum class Way { Dies, Leaves, GoesForANewerLure };
    const struct {
        AIType type;
        LureType food;
    } eaters[] = {{AIType::CHICKEN, LureType::CORN}, {AIType::FROG, LureType::FLY}};
    for (const auto& eater : eaters) {
        for (Way way : {Way::Dies, Way::Leaves, Way::GoesForANewerLure}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(eater.type)) + " way " +
                         std::to_string(static_cast<int>(way)));
            system.clearEntities();
            world->layers.clear();
            Entity* e = creature({eater.type, AIState::IDLE, 0, 0, {"FOOD", "NEW"}});
            Entity* meal = lure(eater.food, 20, 0, 2, true, "FOOD");
            // The third frame of the gulp is where a frog hides its fly, so the meal is hidden by
            // the time the checks run.
            if (eater.type == AIType::FROG) giveAnimator(e).controller.frameIndex = 2;
            steps(3);
            ASSERT_EQ(aiOf(e).state, AIState::EATING_LURE);
            const bool hidden = eater.type == AIType::FROG;
            EXPECT_EQ(meal->getComponent<Renderer>()->getActive(), !hidden) << "a frog hides what it gulps";

            if (way == Way::Dies) {
                system.setCreatureToRestInPeace(e);
            } else if (way == Way::Leaves) {
                world->destroy(e);
            } else {
                // A second food with number 5, above the meal's 2, draws the eater away from its
                // meal on the next step.
                lure(eater.food, -20, 0, 5, true, "NEW");
                system.step();
                ASSERT_EQ(aiOf(e).state, AIState::WALKING_TO_LURE);
            }
            // Whichever way the meal ends, the old lure must be nobody's target, no longer being
            // eaten, and shown again.
            EXPECT_NE(aiOf(e).targetLure, meal);
            EXPECT_FALSE(meal->getComponent<Lure>()->beingEaten);
            EXPECT_TRUE(meal->getComponent<Renderer>()->getActive());
        }
    }

    // Two chickens at one corn: the one that stops leaves the corn to the other.
    system.clearEntities();
    world->layers.clear();
    Entity* first = creature({});
    Entity* second = creature({});
    Entity* corn = lure(LureType::CORN, 20, 0, 0);
    steps(2);
    ASSERT_EQ(aiOf(first).state, AIState::EATING_LURE);
    ASSERT_EQ(aiOf(second).state, AIState::EATING_LURE);
    system.setCreatureToRestInPeace(first);
    // Stopping one eater leaves beingEaten set while the other chicken still eats the same corn.
    EXPECT_TRUE(corn->getComponent<Lure>()->beingEaten) << "the second chicken still eats it";
}

// A frog that leaves the level, by a script's death or a destroy, puts its rider down first,
// as a dismount does; the rider goes on as a creature of the level.
// Every way a carrier leaves puts its rider down behind it at once, upright, shown and wandering:
// a dying frog would turn it on its side, a frog switched off by a script would hide it for good.
TEST_F(AISystemTest, AFrogThatLeavesPutsItsRiderDownUprightShownAndWandering) {
    enum class Leaves { Dies, Destroyed, SwitchedOff };
    for (Leaves how : {Leaves::Dies, Leaves::Destroyed, Leaves::SwitchedOff}) {
        SCOPED_TRACE(static_cast<int>(how));
        system.clearEntities();
        world->destroyed.clear();
        Entity* frog = creature({AIType::FROG, AIState::IDLE, 100, 50, {}, true}, "frog");
        Entity* rider = creature({AIType::CHICKEN, AIState::IDLE, 100, 50, {}, true}, "rider");
        ASSERT_TRUE(frog->addChild(rider));
        rider->active = false;
        aiOf(frog).carryingCreature = true;
        frog->getComponent<Renderer>()->setTextureState(animation::CARRY_CHICKEN_IDLE);
        rider->getComponent<Body>()->velocity = Vec3(5, 5);
        // What the ride may have done to it: turned with the frog, hidden with the frog's renderer.
        frog->getComponent<Transform>()->rotate(0.5f, -1.0f);
        frog->getComponent<Renderer>()->setActive(false);
        ASSERT_FLOAT_EQ(rider->getComponent<Transform>()->rotation, 0.5f);
        ASSERT_FALSE(rider->getComponent<Renderer>()->active);

        if (how == Leaves::Dies) {
            system.setCreatureToRestInPeace(frog);
            EXPECT_EQ(aiOf(frog).state, AIState::DYING);
            // The frogs have no dying picture: the plain frog, not an empty texture or its rider.
            EXPECT_EQ(frog->getComponent<Renderer>()->textureState, animation::IDLE);
        } else if (how == Leaves::Destroyed) {
            world->destroy(frog);
        } else {
            // A frog switched off between steps is noticed in the next step.
            frog->active = false;
            system.step();
        }
        const Transform& at = *rider->getComponent<Transform>();
        EXPECT_TRUE(rider->active);
        EXPECT_TRUE(rider->getComponent<Renderer>()->active);
        EXPECT_EQ(at.rotation, 0.0f);
        EXPECT_EQ(rider->parent, nullptr);
        EXPECT_TRUE(frog->children.empty());
        EXPECT_FALSE(aiOf(frog).carryingCreature);
        // In the switched-off case the drop happened during a step that also moved the rider, so
        // its exact place and velocity are not checked.
        if (how != Leaves::SwitchedOff) { // a step has moved it since
            EXPECT_EQ(at.position.x, 120.0f) << "behind a frog facing left";
            EXPECT_EQ(at.position.y, 65.0f);
            EXPECT_EQ(rider->getComponent<Body>()->velocity, Vec3());
        }
        EXPECT_EQ(aiOf(rider).state, AIState::WANDER);
        system.step();
        EXPECT_GT(aiOf(rider).stateTime, 0.0f) << "and goes on wandering";
        if (how == Leaves::Dies) {
            stepsUntilLeaving(aiOf(frog), AIState::DYING);
            EXPECT_EQ(world->destroyed, std::vector<Entity*>{frog});
            // The rider was put down before the frog's turning began, so the rider's rotation
            // stays 0.
            EXPECT_EQ(at.rotation, 0.0f) << "the frog died alone";
        }
        // The rider ends up last in the list.
        EXPECT_EQ(system.getCreatures().back(), rider);
    }
}

// A meal from the first bite to its end: the bite's sound with crumbs at the lure, one more a
// second while it lasts (chicken and fox), then the kind's two end-of-meal sounds.
TEST_F(AISystemTest, AMealsBitesCrumbsAndClosingSounds) {
    const struct {
        AIType type;
        LureType food;
        int bite;
        const char* crumbs;
        int bites;
        int closing[2];
    } cases[] = {
        {AIType::CHICKEN,
         LureType::CORN,
         sound_INGAME_CHICKEN_eat,
         "PS_Kernel",
         5,
         {sound_INGAME_CHICKEN_eat, sound_INGAME_CHICKEN_happy}},
        {AIType::FOX,
         LureType::APPLE,
         sound_INGAME_FOX_eat,
         "PS_Apple",
         5,
         {sound_INGAME_FOX_eat, sound_INGAME_FOX_happy}},
        {AIType::FROG, LureType::FLY, sound_INGAME_FROG_eat, nullptr, 1, {sound_INGAME_FOX_eat, 34}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        system.clearEntities();
        world->layers.clear();
        world->clearRecords();
        Entity* e = creature({c.type, AIState::IDLE, 0, 0, {"FOOD"}});
        lure(c.food, 20, 0, 0, true, "FOOD");
        steps(2);
        ASSERT_EQ(aiOf(e).state, AIState::EATING_LURE);
        ASSERT_FALSE(world->sounds.empty());
        EXPECT_EQ(world->sounds.back(), c.bite) << "the first bite";
        ASSERT_GT(stepsUntilLeaving(aiOf(e), AIState::EATING_LURE), 0);
        EXPECT_EQ(aiOf(e).state, AIState::IDLE);
        for (const char* crumbs : {"PS_Kernel", "PS_Apple"}) {
            const int expected = c.crumbs && std::string(crumbs) == c.crumbs ? c.bites : 0;
            EXPECT_EQ(std::count(world->effects.begin(), world->effects.end(), crumbs), expected) << crumbs;
        }
        // When the first closing sound is the bite sound, it adds one more bite. A chicken's
        // 5-second meal gives 5 bites, one a second, plus that closing one: 6 plays of its eat
        // sound. It also spawns 5 kernel effects and no apple ones.
        const int closingBite = c.closing[0] == c.bite ? 1 : 0;
        EXPECT_EQ(world->played(c.bite), c.bites + closingBite);
        ASSERT_GE(world->sounds.size(), 2u);
        EXPECT_EQ(world->sounds[world->sounds.size() - 2], c.closing[0]);
        EXPECT_EQ(world->sounds.back(), c.closing[1]);
    }
}

// A frog hides its fly on the third frame of the gulp; when the fly is taken away first, it
// finishes the gulp before it idles, its meal time standing still meanwhile.
TEST_F(AISystemTest, AFrogHidesItsFlyMidGulpAndFinishesAGulpCutShort) {
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 0, 0, {"FLY"}});
    // The animator's four frames let the test set the gulp's frame directly.
    Animator& gulp = giveAnimator(frog);
    Entity* fly = lure(LureType::FLY, 100, 0, 0, true, "FLY");
    steps(2);
    AI& ai = aiOf(frog);
    ASSERT_EQ(ai.state, AIState::EATING_LURE);
    gulp.controller.frameIndex = 1;
    system.step();
    // At frame index 1 the fly is still shown; at index 2, the third frame, it is hidden.
    EXPECT_TRUE(fly->getComponent<Renderer>()->getActive());
    gulp.controller.frameIndex = 2;
    system.step();
    EXPECT_FALSE(fly->getComponent<Renderer>()->getActive());

    world->destroy(fly);
    world->clearRecords();
    const float meal = ai.stateTime;
    steps(3);
    EXPECT_EQ(ai.state, AIState::EATING_LURE) << "the gulp goes on";
    // With its fly gone the frog keeps eating until the gulp finishes, and stateTime does not
    // advance for three steps.
    EXPECT_EQ(ai.stateTime, meal);
    gulp.controller.frameIndex = 3;
    // The last of the four frames ends the gulp: the frog idles and plays its two closing sounds.
    system.step();
    EXPECT_EQ(ai.state, AIState::IDLE);
    EXPECT_EQ(world->sounds, (std::vector<int>{sound_INGAME_FOX_eat, 34}));
}

// A frog's meal and swim pictures tell the water and its rider apart; in the water it eats a lure
// within 120 on the gulp's second frame, without a meal of its own.
TEST_F(AISystemTest, AFrogsPicturesShowTheWaterAndItsRider) {
    const int NONE = -1;
    const struct {
        bool water;
        int rider;
        int eat, swim;
    } cases[] = {
        {false, NONE, animation::EAT, animation::SWIM},
        {false, static_cast<int>(AIType::CHICKEN), animation::CARRY_CHICKEN_EAT,
         animation::CARRY_CHICKEN_SWIM},
        {false, static_cast<int>(AIType::FOX), animation::CARRY_FOX_EAT, animation::CARRY_FOX_SWIM},
        {true, NONE, animation::SWIM_EAT, animation::SWIM},
        {true, static_cast<int>(AIType::CHICKEN), animation::SWIM_CHICKEN_EAT, animation::CARRY_CHICKEN_SWIM},
        {true, static_cast<int>(AIType::FROG), animation::SWIM_FOX_EAT, animation::CARRY_FOX_SWIM},
    };
    Entity* pond = makeEntity();
    creaturetest::makeGround(*pond, 0, 0, 400);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.water ? "in water, " : "on land, ") + std::to_string(c.rider));
        system.clearEntities();
        world->layers.clear();
        // In the water cases, the pond is in the WATER layer and the frog stands in its middle.
        if (c.water) world->layers["WATER"] = {pond};
        Entity* frog = creature({AIType::FROG, AIState::IDLE, 0, 0, {}});
        AI& ai = aiOf(frog);
        ai.carryingCreature = c.rider != NONE;
        if (c.rider != NONE) ai.carriedType = static_cast<AIType>(c.rider);
        system.changeState(AIState::EATING_LURE, ai);
        EXPECT_EQ(frog->getComponent<Renderer>()->textureState, c.eat);
        // A frog's meal lasts 0.7 s whichever picture it shows.
        EXPECT_FLOAT_EQ(ai.stateDuration, 0.7f);
        system.changeState(AIState::SWIMMING, ai);
        EXPECT_EQ(frog->getComponent<Renderer>()->textureState, c.swim);
    }

    system.clearEntities();
    world->layers.clear();
    world->layers["WATER"] = {pond};
    Entity* frog = creature({AIType::FROG, AIState::IDLE, 0, 0, {}});
    Animator& gulp = giveAnimator(frog);
    AI& ai = aiOf(frog);
    Entity* fly = lure(LureType::FLY, 100, 0, 0, true, "FAR");
    // A swimming frog with a target fly 100 away eats it from the water without leaving SWIMMING.
    ai.targetLure = fly;
    system.changeState(AIState::SWIMMING, ai);
    world->clearRecords();
    system.step();
    EXPECT_EQ(frog->getComponent<Renderer>()->textureState, animation::SWIM_EAT);
    // The first step only shows SWIM_EAT; setting the gulp to its second frame destroys the fly
    // and clears the target.
    EXPECT_TRUE(world->destroyed.empty()) << "not before the second frame";
    gulp.controller.frameIndex = 1;
    system.step();
    EXPECT_EQ(world->destroyed, std::vector<Entity*>{fly});
    EXPECT_EQ(ai.targetLure, nullptr);
    EXPECT_EQ(ai.state, AIState::SWIMMING);
    // No FROG_eat sound plays, because this is not a meal of its own.
    EXPECT_EQ(world->played(sound_INGAME_FROG_eat), 0) << "no meal of its own";
}

// On its way to a lure a fox jumps up to one resting on higher ground above it; at the end of its
// ground a chicken or fox jumps off with its own sound, and a frog does not jump.
TEST_F(AISystemTest, JumpsOnTheWayToALure) {
    const int NO_SOUND = -1;
    const struct {
        const char* what;
        AIType type;
        float x;
        float lureY;
        // A 600-wide shelf centred at 200 spans -100 to 500 at height 80, so it lies over a fox at
        // 0. Centred at 700 it spans 400 to 1000, clear of the fox.
        float shelfX; // the centre of a 600 wide shelf the lure rests on; 0: on the ground
        bool airborne;
        bool jumps;
        int sound;
    } cases[] = {
        {"fox, lure above on a shelf over it", AIType::FOX, 0, 100, 200, false, true, NO_SOUND},
        {"fox, lure below", AIType::FOX, 0, -100, 200, false, false, NO_SOUND},
        {"fox, the shelf is not over it", AIType::FOX, 0, 100, 700, false, false, NO_SOUND},
        {"fox in the air", AIType::FOX, 0, 100, 200, true, false, NO_SOUND},
        {"chicken, lure above", AIType::CHICKEN, 0, 100, 200, false, false, NO_SOUND},
        {"chicken at the end of its ground", AIType::CHICKEN, 990, 0, 0, false, true,
         sound_INGAME_CHICKEN_flap},
        {"fox at the end of its ground", AIType::FOX, 990, 0, 0, false, true, sound_INGAME_FOX_jump},
        {"frog at the end of its ground", AIType::FROG, 990, 0, 0, false, false, NO_SOUND},
        {"chicken in the air at the end", AIType::CHICKEN, 990, 0, 0, true, false, NO_SOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system.clearEntities();
        world->layers.clear();
        Entity* e = creature({c.type, AIState::IDLE, c.x, 0, {}, false});
        Entity* shelf = ground;
        if (c.shelfX != 0) {
            shelf = makeEntity();
            creaturetest::makeGround(*shelf, c.shelfX, 80, 600);
        }
        // The lure sits 300 ahead, to the right the creature faces. It is made to rest on the
        // shelf or the ground through collidingWith.
        Entity* food = lure(LureType::APPLE, c.x + 300, c.lureY, 0, true, "FAR");
        food->getComponent<Collider>()->collidingWith = shelf;
        AI& ai = aiOf(e);
        ai.targetLure = food;
        system.changeState(AIState::WALKING_TO_LURE, ai);
        e->getComponent<Body>()->airborne = c.airborne;
        world->clearRecords();
        system.step();
        EXPECT_EQ(world->logged("jump"), c.jumps);
        // A jump shows the JUMP picture and leaves the creature touching no ground.
        if (c.jumps) {
            EXPECT_EQ(e->getComponent<Renderer>()->textureState, animation::JUMP);
            EXPECT_EQ(e->getComponent<Collider>()->collidingWith, nullptr);
        }
        if (c.sound != NO_SOUND) {
            EXPECT_EQ(world->played(c.sound), 1);
        }
        if (c.type != AIType::FROG) {
            // Only the end-of-ground jumps play a chicken's flap or a fox's jump sound, exactly
            // once; the jump up to a shelf plays neither.
            EXPECT_EQ(world->played(sound_INGAME_CHICKEN_flap) + world->played(sound_INGAME_FOX_jump),
                      c.sound == NO_SOUND ? 0 : 1);
        }
    }
}

// Busy with a lure (walking to it, singing, dying, ...), a chicken takes any other lure it finds,
// a frog any but while swimming, and a fox weighs it against the lure it is after. Without a
// current lure only the fox's weighing and the meal's comparison fall back to taking it.
TEST_F(AISystemTest, SwitchingToAnotherLureWhileBusy) {
    const struct {
        AIType type;
        AIState state;
        std::optional<LureType> current; // none: the creature is after no lure
        bool currentEaten;
        LureType offered;
        // The current lure sits far off at 1000 with number 2 in OLD, and the offered one is at 60
        // in NEW, the only layer the creature looks in. In WALKING_TO_LURE a fox leaves a current
        // apple for an apple numbered 3, but not for a corn numbered 5.
        std::uint32_t offeredNumber; // the current lure's is 2
        bool switches;
    } cases[] = {
        {AIType::FOX, AIState::WALKING_TO_LURE, LureType::CORN, false, LureType::FLY, 3, true},
        {AIType::FOX, AIState::WALKING_TO_LURE, LureType::CORN, false, LureType::APPLE, 1, false},
        {AIType::FOX, AIState::WALKING_TO_LURE, LureType::CORN, true, LureType::APPLE, 5, false},
        {AIType::FOX, AIState::WALKING_TO_LURE, LureType::APPLE, false, LureType::APPLE, 3, true},
        {AIType::FOX, AIState::WALKING_TO_LURE, LureType::APPLE, false, LureType::CORN, 5, false},
        {AIType::FOX, AIState::WALKING_TO_LURE, LureType::FLY, false, LureType::APPLE, 9, false},
        {AIType::FOX, AIState::DYING, LureType::CORN, false, LureType::CORN, 3, true},
        {AIType::FOX, AIState::DYING, LureType::FLY, false, LureType::CORN, 3, false},
        {AIType::CHICKEN, AIState::WALKING_TO_LURE, LureType::CORN, false, LureType::CORN, 1, true},
        {AIType::FROG, AIState::WALKING_TO_LURE, LureType::FLY, false, LureType::CORN, 1, true},
        {AIType::FROG, AIState::SINGING, LureType::FLY, false, LureType::FLY, 1, true},
        {AIType::FROG, AIState::SWIMMING, LureType::FLY, false, LureType::FLY, 9, false},
        {AIType::FROG, AIState::SWIMMING, std::nullopt, false, LureType::FLY, 9, false},
        {AIType::FROG, AIState::WANDER, std::nullopt, false, LureType::FLY, 9, true},
        {AIType::FROG, AIState::EATING_LURE, std::nullopt, false, LureType::FLY, 9, true},
        {AIType::FOX, AIState::WALKING_TO_LURE, std::nullopt, false, LureType::CORN, 1, true},
        {AIType::FOX, AIState::DYING, std::nullopt, false, LureType::FLY, 1, true},
        {AIType::CHICKEN, AIState::DYING, std::nullopt, false, LureType::CORN, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " in " +
                     std::to_string(static_cast<int>(c.state)) + " after " +
                     (c.current ? std::to_string(static_cast<int>(*c.current)) : "none") +
                     (c.currentEaten ? " (eaten)" : "") + ", offered " +
                     std::to_string(static_cast<int>(c.offered)) + " #" + std::to_string(c.offeredNumber));
        system.clearEntities();
        world->layers.clear();
        Entity* e = creature({c.type, AIState::IDLE, 0, 0, {"NEW"}});
        AI& ai = aiOf(e);
        // A current lure is set only for cases that have one; otherwise the creature enters the
        // state with no target.
        if (c.current) {
            Entity* current = lure(*c.current, 1000, 0, 2, true, "OLD");
            current->getComponent<Lure>()->beingEaten = c.currentEaten;
            ai.targetLure = current;
        }
        system.changeState(c.state, ai);
        Entity* offered = lure(c.offered, 60, 0, c.offeredNumber, true, "NEW");
        system.step();
        // A switch shows as the offered lure becoming the target after one step.
        EXPECT_EQ(ai.targetLure == offered, c.switches);
    }
}

} // namespace
