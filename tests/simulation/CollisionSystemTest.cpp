#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/CollisionTestSupport.h"
#include "simulation/Lure.h"

using tork::AI;
using tork::Body;
using tork::Collider;
using tork::Entity;
using tork::Lure;
using tork::Renderer;
using tork::SceneState;
using tork::Transform;
using tork::Vec3;
using tork::collision::CollisionSystem;
namespace anim = tork::animation;

namespace {

using CollisionSystemTest = collisiontest::CollisionTest;
using collisiontest::STEP;

TEST_F(CollisionSystemTest, TheSystemIsTheProcessWideOneAndShowsItsProfilerName) {
    EXPECT_EQ(CollisionSystem::get(), &collision);
    EXPECT_EQ(collision.getName(), "Coliision");
}

TEST_F(CollisionSystemTest, AFallingBodyLandsAndRestsOnAPlatform) {
    Entity* ground = platformAt(0.0f, 0.0f);
    Entity* box = fallingAt(0.0f, 120.0f);
    for (int i = 0; i < 240; ++i)
        frame();
    EXPECT_EQ(collider(box).collidingWith, ground);
    EXPECT_NEAR(transform(box).position.y, 52.0f, 2.0f) << "on the platform's top at 32, half a box above";
    EXPECT_NEAR(transform(box).position.x, 0.0f, 2.0f) << "contacts are resolved one after the other";
    EXPECT_LT(std::fabs(body(box).velocity.y), 11.0f) << "resting: at most one step of gravity";
    EXPECT_EQ(transform(ground).position, Vec3(0.0f, 0.0f, 1.0f)) << "static bodies never move";
}

// Tilted, a box lands on a corner and rocks against its rotation limit, or, placed turned in the
// editor beyond that limit, cannot turn at all. Either way it must come to rest on the platform:
// it used to bounce a little every step without being pushed out, or creep sideways on the spin
// it could never make, until it sank below the one-way line and fell for ever.
TEST_F(CollisionSystemTest, ATiltedBoxComesToRestOnItsCornerAndStays) {
    struct Case {
        float rotation;
        bool placedBeyondItsLimit; // initialRotation left at 0, as the level reader leaves it
    };
    const Case cases[] = {{0.2f, true},  {0.785f, true},  {1.3f, true},  {-0.5f, true},
                          {0.2f, false}, {0.785f, false}, {1.3f, false}, {-0.5f, false}};
    for (const Case& c : cases) {
        Entity* ground = platformAt(0.0f, 0.0f);
        Entity* box = fallingAt(0.0f, 120.0f);
        transform(box).rotation = c.rotation;
        if (!c.placedBeyondItsLimit) transform(box).initialRotation = c.rotation;
        float lowest = 120.0f;
        for (int i = 0; i < 900; ++i) {
            frame();
            lowest = std::min(lowest, transform(box).position.y);
        }
        const std::string what =
            std::to_string(c.rotation) + (c.placedBeyondItsLimit ? " placed beyond its limit" : "");
        EXPECT_EQ(collider(box).collidingWith, ground) << what;
        EXPECT_GT(lowest, 40.0f) << what << ": at least half its side above the top at 32";
        EXPECT_LT(std::fabs(transform(box).position.x), 8.0f) << what << ": no creeping off";
        EXPECT_LT(std::fabs(body(box).velocity.x), 0.5f) << what;
        physics.clearEntities();
        collision.clearEntities();
    }
}

TEST_F(CollisionSystemTest, RisingBodiesPassThroughEvenSolidPlatformsAndKeepTheirGround) {
    Entity* old = platformAt(500.0f, 0.0f);
    Entity* ceiling = platformAt(0.0f, 40.0f, true);
    Entity* box = fallingAt(0.0f, 30.0f);
    collider(box).collidingWith = old;
    body(box).velocity = Vec3(0.0f, 200.0f);
    frame();
    EXPECT_EQ(collider(box).collidingWith, old);
    EXPECT_GT(body(box).velocity.y, 180.0f) << "not stopped by the ceiling";
    (void)ceiling;
}

// A platform that is not solid only stops what is at least 25 above its position and strictly
// within its width.
TEST_F(CollisionSystemTest, OneWayPlatformsTestOnlyWhatComesFromAbove) {
    struct Case {
        const char* what;
        float x, y;
        bool solid;
        bool tested;
    };
    const Case cases[] = {
        {"25 above", 0.0f, 25.0f, false, true},
        {"24 above", 0.0f, 24.0f, false, false},
        {"24 above a solid platform", 0.0f, 24.0f, true, true},
        {"on the left edge exactly", -100.0f, 40.0f, false, false},
        {"just inside the left edge", -99.5f, 40.0f, false, true},
        // The right end is the platform's: of two laid end to end, one holds what is centred
        // on the seam.
        {"on the right edge exactly", 100.0f, 40.0f, false, true},
        {"just beyond the right edge", 100.5f, 40.0f, false, false},
    };
    for (const Case& c : cases) {
        Entity* ground = platformAt(0.0f, 0.0f, c.solid);
        Entity* box = fallingAt(c.x, c.y);
        // Come there by its own motion: a body set down inside the platform would be lifted out.
        body(box).justPlaced = false;
        int steps = 1;
        collision.update(STEP, &steps);
        EXPECT_EQ(collider(box).collidingWith, c.tested ? ground : nullptr) << c.what;
        physics.clearEntities();
        collision.clearEntities();
    }
}

TEST_F(CollisionSystemTest, TouchingNothingClearsTheGround) {
    Entity* box = fallingAt(0.0f, 500.0f);
    collider(box).collidingWith = box;
    frame();
    EXPECT_EQ(collider(box).collidingWith, nullptr) << "an empty static list";
    Entity* far = platformAt(1000.0f, 0.0f);
    collider(box).collidingWith = far;
    frame();
    EXPECT_EQ(collider(box).collidingWith, nullptr);
}

TEST_F(CollisionSystemTest, TheLastStaticHitInListOrderIsTheGround) {
    platformAt(-30.0f, 0.0f, true);
    Entity* second = platformAt(30.0f, 0.0f, true);
    Entity* box = fallingAt(0.0f, 45.0f);
    frame();
    EXPECT_EQ(collider(box).collidingWith, second);
}

TEST_F(CollisionSystemTest, InactiveEntitiesAndCollidersAreSkipped) {
    Entity* ground = platformAt(0.0f, 0.0f, true);
    Entity* box = fallingAt(0.0f, 45.0f);
    ground->active = false;
    frame();
    EXPECT_EQ(collider(box).collidingWith, nullptr);
    ground->active = true;
    collider(ground).active = false;
    frame();
    EXPECT_EQ(collider(box).collidingWith, nullptr);
    collider(ground).active = true;
    collider(box).active = false;
    collider(box).collidingWith = box;
    frame();
    EXPECT_EQ(collider(box).collidingWith, box) << "an inactive dynamic collider is not tested at all";
}

TEST_F(CollisionSystemTest, OutsidePlayNothingCollides) {
    platformAt(0.0f, 0.0f, true);
    Entity* box = fallingAt(0.0f, 45.0f);
    state = SceneState::GAME_PAUSE;
    frame();
    EXPECT_EQ(collider(box).collidingWith, nullptr);
    EXPECT_EQ(transform(box).position.y, 45.0f);
}

// Every due step ends with the physics post-step, after all dynamic entities were tested.
TEST_F(CollisionSystemTest, EachDueStepEndsWithThePostStep) {
    Entity* box = fallingAt(0.0f, 500.0f);
    frame(2);
    const float first = -5.0f;
    const float second = first + (first * 0.005f - 300.0f) * STEP;
    // Two integrations in the physics update, then one post-step integration per step: the
    // first with the two-step accumulator, the second with an empty one.
    EXPECT_NEAR(body(box).velocity.y, first + 2.0f * second, 1e-3f);
    EXPECT_EQ(body(box).force, Vec3());
}

// --- Landing ---

class LandingTest : public CollisionSystemTest {
protected:
    // A creature 40 wide and 80 tall (sprite scaled by -1 in y to check the absolute value).
    Entity* creature(tork::AIState s, bool carrying, tork::AIType carried, int picture) {
        Entity* e = fallingAt(0.0f, 45.0f);
        transform(e).scale = Vec3(1.0f, -1.0f);
        auto* renderer = tork::allocateComponent<Renderer>(e, std::string("res/none.png"), 40.0f, 80.0f);
        e->addComponent(renderer);
        renderer->setTextureState(picture);
        auto* ai = tork::allocateComponent<AI>(e, tork::CHICKEN, tork::IDLE, std::vector<std::string>{}, 0.0f,
                                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false);
        e->addComponent(ai);
        ai->state = s;
        ai->carryingCreature = carrying;
        ai->carriedType = carried;
        body(e).airborne = true;
        body(e).velocity = Vec3(12.0f, -30.0f);
        return e;
    }
};

TEST_F(LandingTest, AirborneCreaturesLandWithTheirPicture) {
    struct Case {
        const char* what;
        tork::AIState state;
        bool carrying;
        tork::AIType carried;
        int before;
        bool water;
        int after;
    };
    using tork::AIType;
    const Case cases[] = {
        {"wandering", tork::WANDER, false, AIType::CHICKEN, anim::JUMP, false, anim::WALK},
        {"walking to a lure, carrying a fox", tork::WALKING_TO_LURE, true, AIType::FOX, anim::JUMP, false,
         anim::CARRY_FOX_HOP},
        {"swimming into water", tork::SWIMMING, false, AIType::CHICKEN, anim::JUMP, true, anim::SWIM},
        {"swimming into water carrying a chicken", tork::SWIMMING, true, AIType::CHICKEN, anim::JUMP, true,
         anim::CARRY_CHICKEN_SWIM},
        {"swimming onto land", tork::SWIMMING, false, AIType::CHICKEN, anim::JUMP, false, anim::WALK},
        {"idle", tork::IDLE, false, AIType::CHICKEN, anim::JUMP, false, anim::IDLE},
        {"idle after a carrying hop", tork::IDLE, true, AIType::FROG, anim::CARRY_CHICKEN_HOP, false,
         anim::CARRY_FOX_IDLE},
        {"laughing after a fox hop, carrying a chicken", tork::LAUGHING, true, AIType::CHICKEN,
         anim::CARRY_FOX_HOP, false, anim::CARRY_CHICKEN_IDLE},
        {"idle, carrying a fox, from its carry idle picture", tork::IDLE, true, AIType::FOX,
         anim::CARRY_FOX_IDLE, false, anim::CARRY_FOX_IDLE},
        {"idle, its rider put down, from a carrying hop", tork::IDLE, false, AIType::CHICKEN,
         anim::CARRY_CHICKEN_HOP, false, anim::IDLE},
    };
    for (const Case& c : cases) {
        platformAt(0.0f, 0.0f, true, c.water ? "WATER" : "DEFAULT");
        Entity* e = creature(c.state, c.carrying, c.carried, c.before);
        spawns.clear();
        frame();
        EXPECT_EQ(e->getComponent<Renderer>()->getTextureState(), c.after) << c.what;
        EXPECT_FALSE(body(e).airborne) << c.what;
        EXPECT_EQ(body(e).velocity.x, 12.0f) << c.what << ": x kept";
        ASSERT_EQ(spawns.size(), 1u) << c.what;
        EXPECT_EQ(spawns[0].prefab, "PS_LEAF_FLY") << c.what;
        physics.clearEntities();
        collision.clearEntities();
    }
}

TEST_F(LandingTest, TheLeafEffectSpawnsAtTheFeet) {
    platformAt(0.0f, 0.0f, true);
    creature(tork::WANDER, false, tork::CHICKEN, anim::JUMP);
    // Where the physics update has moved it when the contact is found: velocity (12, -35).
    const Vec3 atContact(12.0f * STEP, 45.0f - 35.0f * STEP);
    frame();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_NEAR(spawns[0].at.x, atContact.x, 1e-4f);
    EXPECT_NEAR(spawns[0].at.y, atContact.y - 40.0f, 1e-4f) << "half the sprite, whatever the sign";
}

TEST_F(CollisionSystemTest, ALureSpawnsItsLandingEffectOncePerLanding) {
    Entity* pond = platformAt(0.0f, 0.0f, true, "WATER");
    Entity* corn = fallingAt(0.0f, 45.0f);
    Lure* lure = tork::allocateComponent<Lure>(corn, tork::CORN);
    corn->addComponent(lure);
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].prefab, "PS_Water_Drop_Small");
    EXPECT_TRUE(lure->landed);

    // Picked up by the glove (landed cleared) and dropped on land.
    collision.removeEntity(false, pond->id);
    physics.clearEntities();
    collision.clearEntities();
    platformAt(500.0f, 0.0f, true, "DEFAULT");
    physics.addEntity(true, corn);
    collision.addEntity(true, corn, "CORN");
    transform(corn).position = Vec3(500.0f, 45.0f);
    lure->landed = false;
    spawns.clear();
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].prefab, "PS_LEAF_FLY");
}

// A landing's effect can take entities out of collision (a script, a spawn gone wrong): the
// walk neither skips nor repeats the others and never reads past its list.
TEST_F(CollisionSystemTest, EntitiesLeavingDuringTheWalkSkipNoOther) {
    platformAt(0.0f, 0.0f, true);
    std::vector<Entity*> lures;
    for (int i = 0; i < 4; ++i) {
        Entity* e = fallingAt(-60.0f + 40.0f * static_cast<float>(i), 45.0f);
        e->id = static_cast<std::uint32_t>(10 + i);
        e->addComponent(tork::allocateComponent<Lure>(e, tork::CORN));
        lures.push_back(e);
    }
    collision.setEffectSpawner([this](const std::string&, const Vec3&) {
        // Each landing takes the first dynamic entity out, whichever it is.
        spawns.push_back({});
        if (!collision.getDynamicEntities().empty())
            collision.removeEntity(true, collision.getDynamicEntities().front()->id);
    });
    frame();
    EXPECT_EQ(spawns.size(), 4u) << "every lure landed exactly once";
    for (Entity* e : lures)
        EXPECT_TRUE(e->getComponent<Lure>()->landed);
    EXPECT_TRUE(collision.getDynamicEntities().empty());
}

// The editor can take a component away from a registered entity at any time: nothing may
// touch the freed one, and a new one is used from the next step.
TEST_F(CollisionSystemTest, ComponentsRemovedOrAddedAfterRegistrationAreFollowed) {
    Entity* ground = platformAt(0.0f, 0.0f, true);
    Entity* box = fallingAt(0.0f, 45.0f);
    frame();
    EXPECT_EQ(collider(box).collidingWith, ground);
    box->removeComponent<Collider>();
    ground->removeComponent<Body>();
    frame();
    EXPECT_LT(body(box).velocity.y, 0.0f) << "still falls, collides with nothing";
    auto* fresh = tork::allocateComponent<Collider>(box, 40.0f, 40.0f, transform(box).position, Vec3(), false,
                                                    std::string("DEFAULT"), false);
    box->addComponent(fresh);
    frame();
    EXPECT_EQ(fresh->collidingWith, ground) << "touches the ground again, without resolving against it";
    box->removeComponent<Body>();
    frame();
}

// A landing whose side effects take a static entity out: with and without the broad phase, the
// removed platform is not tested any more and the ones after it still are.
TEST_F(CollisionSystemTest, StaticsLeavingDuringTheWalkAreSkippedWithAndWithoutTheGrid) {
    for (bool grid : {true, false}) {
        collision.setBroadPhase(grid);
        Entity* first = platformAt(-10.0f, 0.0f, true);
        Entity* second = platformAt(0.0f, 0.0f, true);
        Entity* third = platformAt(10.0f, 0.0f, true);
        first->id = 1, second->id = 2, third->id = 3;
        Entity* corn = fallingAt(0.0f, 45.0f);
        corn->addComponent(tork::allocateComponent<Lure>(corn, tork::CORN));
        collision.setEffectSpawner(
            [this](const std::string&, const Vec3&) { collision.removeEntity(false, 2); });
        frame();
        EXPECT_EQ(collider(corn).collidingWith, third) << (grid ? "grid" : "every pair");
        EXPECT_EQ(collision.getStaticEntities(), (std::vector<Entity*>{first, third}));
        physics.clearEntities();
        collision.clearEntities();
    }
}

// --- Registration ---

TEST_F(CollisionSystemTest, RegistrationFillsListsAndLayersAndRemovalEmptiesBoth) {
    Entity* a = fallingAt(0.0f, 0.0f, "CORN");
    Entity* b = fallingAt(0.0f, 0.0f, "CORN");
    Entity* ground = platformAt(0.0f, 0.0f, false, "DEFAULT");
    a->id = 1, b->id = 2, ground->id = 3;
    EXPECT_EQ(collision.getDynamicCount(), 2u);
    EXPECT_EQ(collision.getStaticCount(), 1u);
    collision.removeEntity(true, 1);
    EXPECT_EQ(collision.getDynamicEntities(), std::vector<Entity*>{b});
    EXPECT_EQ(collision.getLayers().at("CORN").entities, std::vector<Entity*>{b});
    collision.removeEntity(false, 3);
    EXPECT_TRUE(collision.getLayers().at("DEFAULT").entities.empty());
    collision.clearEntities();
    EXPECT_TRUE(collision.getLayers().empty());
    EXPECT_EQ(collision.getDynamicCount() + collision.getStaticCount(), 0u);
}

TEST_F(CollisionSystemTest, EntitiesLackingWhatTheirListNeedsAreRefusedInOneLine) {
    Entity* noBody = withCollider(0.0f, 0.0f, 10.0f, 10.0f, true, "Pond");
    Entity* noCollider = makeEntityAt(0.0f, 0.0f);
    noCollider->name = "Rock";
    noCollider->addComponent(tork::allocateComponent<Body>(noCollider, false));
    std::string err;
    EXPECT_EQ(errorLines([&] { collision.addEntity(false, noBody, "WATER"); }, &err), 1);
    EXPECT_NE(err.find("Pond"), std::string::npos) << err;
    EXPECT_EQ(errorLines([&] { collision.addEntity(true, noCollider, "ROCK"); }, &err), 1);
    EXPECT_NE(err.find("Rock"), std::string::npos) << err;
    EXPECT_EQ(errorLines([&] { collision.addEntity(true, nullptr, "ROCK"); }), 1);
    EXPECT_EQ(collision.getDynamicCount() + collision.getStaticCount(), 0u);
    Entity* box = fallingAt(0.0f, 10.0f);
    frame();
    EXPECT_EQ(collider(box).collidingWith, nullptr);
}

// --- Queries ---

TEST_F(CollisionSystemTest, IntersectLayerReturnsTheLastOverlappingMember) {
    Entity* first = fallingAt(0.0f, 0.0f, "APPLE");
    Entity* second = fallingAt(10.0f, 0.0f, "APPLE");
    Entity* apart = fallingAt(500.0f, 0.0f, "APPLE");
    Entity* probe = withCollider(5.0f, 5.0f, 20.0f, 20.0f);
    EXPECT_EQ(collision.isIntersectingCollisionLayer(&collider(probe), "APPLE"), second);
    std::vector<Entity*> found{apart};
    EXPECT_EQ(collision.intersectLayer(collider(probe).box, "APPLE", &found), second);
    EXPECT_EQ(found, (std::vector<Entity*>{apart, first, second})) << "appended, never cleared";

    collider(second).active = false;
    EXPECT_EQ(collision.isIntersectingCollisionLayer(&collider(probe), "APPLE"), first);
    second->active = false;
    collider(second).active = true;
    EXPECT_EQ(collision.isIntersectingCollisionLayer(&collider(probe), "APPLE"), second)
        << "the member's own active flag is not consulted";

    EXPECT_EQ(collision.isIntersectingCollisionLayer(&collider(probe), "NOBODY"), nullptr);
    EXPECT_EQ(collision.getLayers().count("NOBODY"), 1u) << "a query leaves the empty layer behind";
    EXPECT_EQ(collision.isIntersectingCollisionLayer(nullptr, "APPLE"), nullptr);
}

TEST_F(CollisionSystemTest, EntityAtPointIsTheFirstActiveMemberContainingIt) {
    Entity* first = fallingAt(0.0f, 0.0f, "FROG");
    Entity* second = fallingAt(10.0f, 0.0f, "FROG");
    EXPECT_EQ(collision.getEntityAtPoint(Vec3(15.0f, 20.0f), "FROG"), first) << "on the top edge of both";
    first->active = false;
    EXPECT_EQ(collision.getEntityAtPoint(Vec3(15.0f, 20.0f), "FROG"), second);
    EXPECT_EQ(collision.getEntityAtPoint(Vec3(15.0f, 20.5f), "FROG"), nullptr);
    EXPECT_TRUE(collision.containsPoint(Vec3(30.0f, -20.0f), &collider(second)));
    EXPECT_FALSE(collision.containsPoint(Vec3(0.0f, 0.0f), &collider(first))) << "inactive entity";
    EXPECT_FALSE(collision.containsPoint(Vec3(0.0f, 0.0f), nullptr));
}

TEST_F(CollisionSystemTest, GroundAheadAndWithinGround) {
    Entity* ground = withCollider(150.0f, 0.0f, 200.0f, 20.0f); // spans 50 .. 250
    struct Case {
        float x;
        bool facingLeft;
        bool ahead;
        bool within;
    };
    const Case cases[] = {
        {100.0f, false, true, true},                               // 250 > 100 + 20 + 60
        {175.0f, false, false, true},                              // 250 > 255 fails
        {170.0f, false, false, true},                              // 250 > 250 fails: strictly more than 60
        {169.0f, false, true, true},  {130.0f, true, false, true}, // 130 - 80 > 50 fails
        {131.0f, true, true, true},   {70.0f, false, true, false}, // 70 - 20 > 50 fails
        {230.0f, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collision.hasGroundAhead(c.x, 40.0f, ground, c.facingLeft), c.ahead) << c.x;
        EXPECT_EQ(collision.isWithinGround(c.x, 40.0f, ground), c.within) << c.x;
    }
    EXPECT_FALSE(collision.hasGroundAhead(100.0f, 40.0f, nullptr, false));
    EXPECT_FALSE(collision.isWithinGround(100.0f, 40.0f, nullptr));
}

// --- Drops onto a one-way platform ---

// Lures and a chicken over a platform of the size and place of the first sample level's meadow:
// 1280 x 64 at (-320, -492), not solid, its top at -460. At the speed of a fall from some heights
// a body used to pass the platform's 25-unit line and its top between two tests and fall through,
// to be put back by the catch where it last stood.
class OneWayDropTest : public CollisionSystemTest {
protected:
    static constexpr float TOP = -460.0f;
    static constexpr float LINE = -467.0f; // 25 above the position: lower, the platform lets it be
    static constexpr float BOTTOM = -524.0f;
    static constexpr float VIEW_TOP = 540.0f; // the top of the view, 1080 high about 0
    static constexpr float BOUNCE = 420.0f;   // a trampoline's launch of a chicken

    // The sizes of the sample's blueprints.
    struct Faller {
        const char* what;
        float width, height, offsetY;
        bool creature; // else a lure
        // How far from its resting height it may come to rest: a wide body's contacts turn it
        // as much as they push it, and it rests a little deeper.
        float rest;
    };
    enum { CORN, APPLE, FLY, CHICKEN, FOX };
    static constexpr Faller FALLERS[] = {{"corn", 32.0f, 32.0f, 0.0f, false, 1.5f},
                                         {"apple", 32.0f, 32.0f, 0.0f, false, 1.5f},
                                         {"fly", 24.0f, 24.0f, 0.0f, false, 1.5f},
                                         {"chicken", 48.0f, 56.0f, -4.0f, true, 1.5f},
                                         {"fox", 80.0f, 56.0f, -4.0f, true, 2.5f}};

    void SetUp() override {
        CollisionSystemTest::SetUp();
        meadow = platformAt(-320.0f, -492.0f, false, "DEFAULT", 1280.0f);
        for (const Faller& f : FALLERS) {
            Entity* e = makeEntityAt(0.0f, 0.0f);
            e->name = f.what;
            e->addComponent(tork::allocateComponent<Collider>(
                e, f.width, f.height, Vec3(), Vec3(0.0f, f.offsetY), false, std::string("DEFAULT"), false));
            e->addComponent(tork::allocateComponent<Body>(e, true, 30.0f, 5.0f, 150.0f));
            if (f.creature) {
                e->addComponent(
                    tork::allocateComponent<Renderer>(e, std::string("res/none.png"), 64.0f, 64.0f));
                e->addComponent(tork::allocateComponent<AI>(e, tork::CHICKEN, tork::WANDER,
                                                            std::vector<std::string>{}, 0.0f, 0.0f, 0.0f,
                                                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false));
            } else {
                e->addComponent(tork::allocateComponent<Lure>(e, tork::CORN));
            }
            physics.addEntity(true, e);
            collision.addEntity(true, e, "DEFAULT");
            bodies.push_back(e);
        }
    }

    static float restingY(int faller) {
        const Faller& f = FALLERS[faller];
        return TOP + f.height / 2.0f - f.offsetY;
    }

    // A frame as the game plays it: the systems that feed each other take its due steps one at
    // a time, together, through the engine's lockstep.
    void frame(int steps) { tork::Engine::updateInLockstep({&physics, &collision}, steps); }

    struct Fall {
        float lowest;       // of the position at the end of each frame, once above the line
        bool touchedMeadow; // at the end of any frame
        std::string said;   // on the error stream
        Entity* body;
    };
    // Lets the faller go at `at` with that velocity, as the glove, a tool or a script leaves it
    // (a creature airborne, as a trampoline leaves it; with a bounce, launched from there by
    // one), the others out of play. Then plays `steps` steps, `perFrame` due in each frame,
    // listening to the error stream when asked.
    Fall drop(int faller, const Vec3& at, const Vec3& velocity, float bounce, int perFrame, int steps,
              bool listen = true) {
        Entity* e = bodies[static_cast<std::size_t>(faller)];
        for (Entity* other : bodies)
            other->active = other == e;
        transform(e).setPosition(at);
        transform(e).rotation = 0.0f;
        Body& b = body(e);
        b.velocity = velocity;
        b.angularVelocity = 0.0f;
        b.clearForce();
        b.airborne = FALLERS[faller].creature && creaturesAirborne;
        b.justPlaced = false; // moving, not put inside anything
        collider(e).update(at, 0.0f);
        collider(e).collidingWith = nullptr;
        if (Lure* lure = e->getComponent<Lure>()) lure->landed = false;
        if (bounce > 0.0f) physics.bounce(e, bounce);
        Fall fall{std::numeric_limits<float>::infinity(), false, "", e};
        bool above = at.y >= LINE;
        auto play = [&] {
            for (int i = 0; i < steps / perFrame; ++i) {
                frame(perFrame);
                const float y = transform(e).position.y;
                if (above) fall.lowest = std::min(fall.lowest, y);
                above = above || y >= LINE;
                fall.touchedMeadow = fall.touchedMeadow || collider(e).collidingWith == meadow;
            }
        };
        if (listen)
            errorLines(play, &fall.said);
        else
            play();
        return fall;
    }

    // Comes to rest on the meadow's top, never below the line on the way, and nothing is caught
    // falling out of the level.
    void expectRests(const Fall& fall, int faller, const std::string& what) {
        EXPECT_GE(fall.lowest, LINE) << what << ": never through the top";
        EXPECT_EQ(collider(fall.body).collidingWith, meadow) << what;
        EXPECT_NEAR(transform(fall.body).position.y, restingY(faller), FALLERS[faller].rest) << what;
        EXPECT_EQ(fall.said.find("fell out"), std::string::npos) << what << ": " << fall.said;
    }

    Entity* meadow = nullptr;
    std::vector<Entity*> bodies; // one of each faller
    // Creatures start airborne, as a trampoline or a jump leaves them; a script's setPosition
    // does not make them so.
    bool creaturesAirborne = true;
};

// The heights of the report (a corn fell through from 50, 165, 207 and 250 and landed from 100,
// 150 and 300), the top of the view and a chicken's trampoline bounces, with one step a frame
// and several, as slow frames give them.
TEST_F(OneWayDropTest, LuresAndAChickenLetGoOverTheMeadowLandFromTheReportsHeights) {
    struct Case {
        int faller;
        float y;
        float bounce;
    };
    std::vector<Case> cases;
    for (int faller : {CORN, APPLE, FLY, CHICKEN})
        for (float y : {50.0f, 100.0f, 150.0f, 165.0f, 207.0f, 250.0f, 300.0f, VIEW_TOP})
            cases.push_back({faller, y, 0.0f});
    cases.push_back({CHICKEN, restingY(CHICKEN), BOUNCE}); // a trampoline on the meadow
    cases.push_back({CHICKEN, VIEW_TOP, BOUNCE});          // launched from the top of the view
    // Long enough for the highest fall to settle, and for a fall through to reach the catch.
    const int steps = 360;
    for (int perFrame : {1, 2, 3, 10})
        for (const Case& c : cases) {
            const Fall fall = drop(c.faller, Vec3(0.0f, c.y), Vec3(), c.bounce, perFrame, steps);
            expectRests(fall, c.faller,
                        std::string(FALLERS[c.faller].what) + " from " + std::to_string(c.y) +
                            (c.bounce > 0.0f ? " bounced" : "") + ", " + std::to_string(perFrame) +
                            " steps a frame");
        }
}

// Every few units from just above the meadow to the top of the view: no window of heights is let
// through.
TEST_F(OneWayDropTest, NoHeightOverTheMeadowLetsALureOrAChickenThrough) {
    for (int perFrame : {1, 2})
        for (int faller : {CORN, FLY, CHICKEN})
            for (float y = restingY(faller) + 1.0f; y <= VIEW_TOP; y += 4.0f) {
                // The fall (10 more speed and two moves each step) and a few bounces.
                const int steps = static_cast<int>(std::sqrt(6.0f * (y - TOP))) + 30;
                const Fall fall = drop(faller, Vec3(-700.0f, y), Vec3(), 0.0f, perFrame, steps, false);
                ASSERT_GE(fall.lowest, LINE)
                    << FALLERS[faller].what << " from " << y << ", " << perFrame << " steps a frame";
            }
}

// What rises into the platform, or comes from beside or below it, is not stopped by it, however
// fast; what comes from above is, whichever way it got there.
TEST_F(OneWayDropTest, WhatComesFromBelowOrBesideGoesThroughAndFromAboveLands) {
    struct Case {
        const char* what;
        Vec3 at, velocity;
        bool lands;
        // Long enough to land, too short for a fall through to reach the catch, which would
        // set it on the platform.
        int steps = 48;
    };
    const Case cases[] = {
        {"rising into it and falling back", Vec3(0.0f, -560.0f), Vec3(0.0f, 200.0f), false},
        {"thrown up through it", Vec3(0.0f, -500.0f), Vec3(0.0f, 250.0f), true},
        {"from beside, below the line", Vec3(340.0f, -490.0f), Vec3(-900.0f, 0.0f), false},
        {"from beside, fast and below the line", Vec3(330.0f, -470.0f), Vec3(-900.0f, -150.0f), false},
        {"from beside, over the top", Vec3(340.0f, -400.0f), Vec3(-300.0f, 0.0f), true},
        {"off its end", Vec3(300.0f, -300.0f), Vec3(900.0f, -100.0f), false},
        // Thrown at its end: over it within the step, above the line and then under it.
        {"over its end from beside, above the line", Vec3(320.25f, -441.0f), Vec3(-150.0f, -1100.0f), true},
        {"over its end from beside, under the line", Vec3(330.0f, -455.0f), Vec3(-900.0f, -1200.0f), false,
         24},
        {"let go under it", Vec3(0.0f, -560.0f), Vec3(), false},
        {"let go under it, fast", Vec3(0.0f, -560.0f), Vec3(0.0f, -150.0f), false},
    };
    for (int perFrame : {1, 3})
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", " + std::to_string(perFrame) + " steps a frame";
            const Fall fall = drop(CORN, c.at, c.velocity, 0.0f, perFrame, c.steps);
            if (c.lands) {
                expectRests(fall, CORN, what);
            } else {
                EXPECT_FALSE(fall.touchedMeadow) << what;
                EXPECT_LT(transform(fall.body).position.y, BOTTOM) << what << ": fell on";
            }
        }
}

// Thrown down faster than its own height in a step, from just above the meadow to well above
// it: what it may touch in a step reaches down to where the step ends.
TEST_F(OneWayDropTest, ALureThrownDownFasterThanItsHeightInAStepLands) {
    for (int perFrame : {1, 3})
        for (float y = -420.0f; y <= -300.0f; y += 1.0f) {
            const Fall fall = drop(CORN, Vec3(-200.0f, y), Vec3(0.0f, -1600.0f), 0.0f, perFrame, 60);
            expectRests(fall, CORN,
                        "thrown down from " + std::to_string(y) + ", " + std::to_string(perFrame) +
                            " steps a frame");
        }
}

// Creatures set over the meadow at the speed of a long fall (a script's setPosition keeps the
// speed) land wherever along it they come down.
TEST_F(OneWayDropTest, CreaturesSetOverTheMeadowAtTheSpeedOfALongFallLand) {
    creaturesAirborne = false;
    for (int faller : {CHICKEN, FOX})
        for (int perFrame : {1, 3})
            for (float x = -900.0f; x <= 260.0f; x += 96.0f) {
                const Fall fall = drop(faller, Vec3(x, -250.0f), Vec3(0.0f, -3630.0f), 0.0f, perFrame, 120);
                expectRests(fall, faller,
                            std::string(FALLERS[faller].what) + " at " + std::to_string(x) + ", " +
                                std::to_string(perFrame) + " steps a frame");
            }
}

// The first sample level's ground and water side by side: the meadow, the pond (320 x 96 at
// (480, -508), its top level with the meadow's) and the ground right of it. Whatever comes down
// over them, at any x, is held by one of them: a lure sunk into the pond's end is pushed up out
// of it, never sideways out under the meadow's line, where nothing holds it.
class GroundAndWaterTest : public OneWayDropTest {
protected:
    void SetUp() override {
        OneWayDropTest::SetUp();
        pond = withCollider(480.0f, -508.0f, 320.0f, 96.0f, false, "Pond");
        collider(pond).layer = CollisionSystem::WATER_LAYER;
        pond->addComponent(tork::allocateComponent<Body>(pond, false));
        physics.addEntity(false, pond);
        collision.addEntity(false, pond, CollisionSystem::WATER_LAYER);
        ground = platformAt(816.0f, -492.0f, false, "DEFAULT", 352.0f);
    }
    Entity* pond = nullptr;
    Entity* ground = nullptr;
};

TEST_F(GroundAndWaterTest, LuresPutDownAcrossTheSeamsAreHeld) {
    std::vector<float> xs = {320.0f, 640.0f}; // centred on a seam exactly
    for (float x = 280.25f; x <= 680.0f; x += 2.5f)
        xs.push_back(x);
    for (int faller : {CORN, FLY})
        for (float y : {-380.0f, 50.0f, VIEW_TOP})
            for (float x : xs) {
                const Fall fall = drop(faller, Vec3(x, y), Vec3(), 0.0f, 1, 240);
                const std::string what = std::string(FALLERS[faller].what) + " at (" + std::to_string(x) +
                                         ", " + std::to_string(y) + ")";
                const Entity* on = collider(fall.body).collidingWith;
                EXPECT_TRUE(on == meadow || on == pond || on == ground) << what;
                EXPECT_GT(transform(fall.body).position.y, -500.0f) << what << ": sunk or fell";
                ASSERT_EQ(fall.said.find("fell out"), std::string::npos) << what << ": " << fall.said;
            }
}

// The glove carries a lure from above the platform to below it within a frame and lets it go
// there: where its step began is where it was let go, not where its collider last was, so it
// falls on.
TEST_F(OneWayDropTest, ALureCarriedFromAboveToBelowAndLetGoThereFallsOn) {
    for (int perFrame : {1, 3}) {
        drop(CORN, Vec3(0.0f, restingY(CORN)), Vec3(), 0.0f, perFrame, 30);
        Entity* corn = bodies[CORN];
        ASSERT_EQ(collider(corn).collidingWith, meadow);
        transform(corn).setPosition(Vec3(0.0f, BOTTOM - 40.0f));
        body(corn).velocity = Vec3();
        for (int i = 0; i < 12 / perFrame; ++i)
            frame(perFrame);
        EXPECT_NE(collider(corn).collidingWith, meadow) << perFrame << " steps a frame";
        EXPECT_LT(transform(corn).position.y, BOTTOM - 40.0f) << perFrame << " steps a frame";
    }
}

// Where a one-way platform stops holding, as a designer meets it: a body rests about a unit into
// the top, so the top must stand 25 - half its height + 1 above the position; and the platform's
// span is its position and width, wherever its collider is shifted to.
TEST_F(OneWayDropTest, AThinOrShiftedPlatformHoldsOnlyWhatItsPositionAndWidthReach) {
    struct Case {
        int faller;
        float top;     // above the platform's position: the box is twice as high, centred
        float offsetX; // of the collider
        float x;       // of the drop, from the platform's position
        bool held;
    };
    const Case cases[] = {
        {CORN, 9.5f, 0.0f, 0.0f, false},
        {CORN, 10.0f, 0.0f, 0.0f, true},
        {APPLE, 9.5f, 0.0f, 0.0f, false},
        {APPLE, 10.0f, 0.0f, 0.0f, true},
        {FLY, 13.5f, 0.0f, 0.0f, false},
        {FLY, 14.0f, 0.0f, 0.0f, true},
        // 800 wide: its span is 400 either side of its position, its box reaches 700 to the right.
        {CORN, 32.0f, 300.0f, 300.0f, true},
        {CORN, 32.0f, 300.0f, 500.0f, false},
    };
    const Vec3 position(1600.0f, 0.0f); // far beyond the meadow
    for (const Case& c : cases) {
        Entity* thin = makeEntityAt(position.x, position.y);
        thin->addComponent(tork::allocateComponent<Collider>(thin, 800.0f, 2.0f * c.top, position,
                                                             Vec3(c.offsetX, 0.0f), false,
                                                             std::string("DEFAULT"), false));
        collider(thin).update(position, 0.0f);
        thin->addComponent(tork::allocateComponent<Body>(thin, false));
        physics.addEntity(false, thin);
        collision.addEntity(false, thin, "DEFAULT");
        const std::string what = std::string(FALLERS[c.faller].what) + " over a top " +
                                 std::to_string(c.top) + " high, collider shifted " +
                                 std::to_string(c.offsetX) + ", at " + std::to_string(c.x);
        const Fall fall = drop(c.faller, position + Vec3(c.x, 100.0f), Vec3(), 0.0f, 1, 90);
        EXPECT_EQ(collider(fall.body).collidingWith == thin, c.held) << what;
        EXPECT_EQ(transform(fall.body).position.y > position.y, c.held) << what;
        thin->active = false; // out of the next case's way
    }
}

} // namespace
