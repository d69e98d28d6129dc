#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
        {"on the right edge exactly", 100.0f, 40.0f, false, false},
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

} // namespace
