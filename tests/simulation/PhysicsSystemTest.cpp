#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/Message.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/Manifold.h"
#include "simulation/PhysicsSystem.h"
#include "support/ComponentTestSupport.h"

using tork::Body;
using tork::Collider;
using tork::Entity;
using tork::Manifold;
using tork::SceneState;
using tork::Transform;
using tork::Vec3;
using tork::physics::PhysicsSystem;

namespace {

constexpr float STEP = 1.0f / 60.0f;

class PhysicsSystemTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        physics.setSceneStateSource([this] { return state; });
    }

    // A dynamic creature body (mass 200, jump height 150, walk 30 at 5 a call) with a collider.
    Entity* dynamicAt(float x, float y) {
        Entity* e = makeEntityAt(x, y);
        e->addComponent(tork::allocateComponent<Body>(e, true, 30.0f, 5.0f, 150.0f));
        e->addComponent(tork::allocateComponent<Collider>(e, 40.0f, 40.0f, Vec3(x, y), Vec3(), false,
                                                          std::string("DEFAULT"), false));
        physics.addEntity(true, e);
        return e;
    }
    Entity* staticAt(float x, float y) {
        Entity* e = makeEntityAt(x, y);
        e->addComponent(tork::allocateComponent<Body>(e, false));
        return e;
    }
    static Body& body(Entity* e) { return *e->getComponent<Body>(); }
    static Transform& transform(Entity* e) { return *e->getComponent<Transform>(); }

    // One engine step as the systems run it: integration, then the collision system's post-step.
    void step(int steps = 1) {
        physics.update(STEP, &steps);
        for (int i = 0; i < steps; ++i)
            physics.postStep();
    }

    PhysicsSystem physics;
    SceneState state = SceneState::PLAY;
};

TEST_F(PhysicsSystemTest, TheSystemIsTheProcessWideOneAndNamedPhysics) {
    EXPECT_EQ(PhysicsSystem::get(), &physics);
    EXPECT_EQ(physics.getName(), "Physics");
    EXPECT_EQ(PhysicsSystem::gravity(), Vec3(0.0f, -300.0f, 0.0f));
}

// The accumulator is applied twice per step: the exact figures the creatures' data is tuned to.
TEST_F(PhysicsSystemTest, OneStepGivesTheTunedVelocities) {
    struct Case {
        const char* what;
        void (*impulse)(PhysicsSystem&, Entity*);
        Vec3 velocity;
    };
    const Case cases[] = {
        {"free fall", [](PhysicsSystem&, Entity*) {}, Vec3(0.0f, -10.0f)},
        {"jump", [](PhysicsSystem& p, Entity* e) { p.jump(e); }, Vec3(0.0f, 110.01f)},
        {"hop right", [](PhysicsSystem& p, Entity* e) { p.hop(e, true, 1000.0f, 0.0f); },
         Vec3(10.0008f, 110.01f)},
    };
    for (const Case& c : cases) {
        Entity* e = dynamicAt(0.0f, 100.0f);
        c.impulse(physics, e);
        step();
        EXPECT_NEAR(body(e).velocity.x, c.velocity.x, 1e-3f) << c.what;
        EXPECT_NEAR(body(e).velocity.y, c.velocity.y, 1e-3f) << c.what;
        EXPECT_EQ(body(e).force, Vec3()) << c.what << ": the post-step empties the accumulator";
        physics.clearEntities();
    }
}

TEST_F(PhysicsSystemTest, ImpulsesAddToTheAccumulator) {
    struct Case {
        const char* what;
        void (*impulse)(PhysicsSystem&, Entity*);
        Vec3 force;
        bool airborne;
        float velocityY;
    };
    const Case cases[] = {
        {"jump", [](PhysicsSystem& p, Entity* e) { p.jump(e); }, Vec3(0.0f, 60.0f), true, -40.0f},
        {"bounce 420 stops the fall first", [](PhysicsSystem& p, Entity* e) { p.bounce(e, 420.0f); },
         Vec3(0.0f, 168.0f), true, 0.0f},
        {"throw 150 facing left", [](PhysicsSystem& p, Entity* e) { p.throwBody(&body(e), 150.0f, true); },
         Vec3(-60.0f, 60.0f), false, -40.0f},
        {"throw 150 facing right", [](PhysicsSystem& p, Entity* e) { p.throwBody(&body(e), 150.0f, false); },
         Vec3(60.0f, 60.0f), false, -40.0f},
        {"hop left with extra height", [](PhysicsSystem& p, Entity* e) { p.hop(e, false, 2000.0f, 1000.0f); },
         Vec3(-10.0f, 65.0f), true, -40.0f},
    };
    for (const Case& c : cases) {
        Entity* e = dynamicAt(0.0f, 0.0f);
        body(e).velocity = Vec3(7.0f, -40.0f);
        body(e).angularVelocity = 2.0f;
        c.impulse(physics, e);
        EXPECT_NEAR(body(e).force.x, c.force.x, 1e-4f) << c.what;
        EXPECT_NEAR(body(e).force.y, c.force.y, 1e-4f) << c.what;
        EXPECT_EQ(body(e).airborne, c.airborne) << c.what;
        EXPECT_EQ(body(e).angularVelocity, 0.0f) << c.what;
        EXPECT_EQ(body(e).velocity, Vec3(7.0f, c.velocityY)) << c.what;
    }
}

TEST_F(PhysicsSystemTest, ImpulsesLeaveStaticBodiesAndMissingBodiesAlone) {
    Entity* ground = staticAt(0.0f, 0.0f);
    physics.jump(ground);
    physics.bounce(ground, 420.0f);
    physics.throwBody(&body(ground), 150.0f, true);
    EXPECT_EQ(body(ground).force, Vec3()) << "inverse mass 0";
    Entity* bare = makeEntityAt(0.0f, 0.0f);
    physics.jump(bare);
    physics.hop(nullptr, true, 1.0f, 1.0f);
    physics.throwBody(nullptr, 1.0f, true);
    physics.walk(true, nullptr);
}

// velocity.x + force.x steps toward the walk speed by at most the acceleration and lands on it.
TEST_F(PhysicsSystemTest, WalkApproachesTheWalkSpeedAndStops) {
    struct Case {
        const char* what;
        bool facingLeft;
        float velocityX;
        float forces[7]; // force.x after each of 7 calls
    };
    const Case cases[] = {
        {"right from rest", false, 0.0f, {5, 10, 15, 20, 25, 30, 30}},
        {"left from rest", true, 0.0f, {-5, -10, -15, -20, -25, -30, -30}},
        {"right from 28 lands exactly", false, 28.0f, {2, 2, 2, 2, 2, 2, 2}},
        {"right while moving left turns around", false, -30.0f, {5, 10, 15, 20, 25, 30, 35}},
        {"left when too fast slows at once", true, -50.0f, {20, 20, 20, 20, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        Entity* e = dynamicAt(0.0f, 0.0f);
        body(e).velocity.x = c.velocityX;
        for (int i = 0; i < 7; ++i) {
            physics.walk(c.facingLeft, &body(e));
            EXPECT_FLOAT_EQ(body(e).force.x, c.forces[i]) << c.what << ", call " << i + 1;
        }
    }
}

TEST_F(PhysicsSystemTest, RotationStaysWithinItsLimitOfTheInitialRotationAndAStoppedTurnEndsTheSpin) {
    Entity* e = dynamicAt(0.0f, 0.0f);
    body(e).angularVelocity = 60.0f * 0.05f; // 0.05 rad a step
    step();
    EXPECT_NEAR(transform(e).rotation, 0.05f, 1e-6f)
        << "turns in the update; the post-step's turn would pass 0.087";
    EXPECT_EQ(body(e).angularVelocity, 0.0f)
        << "the limit stops the turn, and the spin with it: kept, it would feed every contact";
    body(e).angularVelocity = -60.0f * 0.05f;
    step();
    EXPECT_NEAR(transform(e).rotation, -0.05f, 1e-6f) << "back through the initial rotation";
}

TEST_F(PhysicsSystemTest, OutsidePlayNothingMovesAndTheStepLengthStays) {
    for (SceneState s : {SceneState::START, SceneState::EDITOR_PAUSE, SceneState::GAME_PAUSE}) {
        state = s;
        Entity* e = dynamicAt(0.0f, 0.0f);
        int steps = 3;
        physics.update(0.5f, &steps);
        EXPECT_EQ(body(e).force, Vec3());
        EXPECT_EQ(transform(e).position, Vec3(0.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(physics.getStepLength(), STEP);
    }
}

// All due steps are integrated before the collision system post-steps any of them.
TEST_F(PhysicsSystemTest, TwoDueStepsIntegrateTwiceWithoutAPostStepBetween) {
    Entity* e = dynamicAt(0.0f, 0.0f);
    int steps = 2;
    physics.update(STEP, &steps);
    const float first = -5.0f;
    const float second = first + (first * 0.005f - 300.0f) * STEP;
    EXPECT_NEAR(body(e).force.y, second, 1e-4f) << "the accumulator is only emptied by the post-step";
    EXPECT_NEAR(body(e).velocity.y, first + second, 1e-4f);
}

TEST_F(PhysicsSystemTest, MessageTenRunsThePostStep) {
    Entity* e = dynamicAt(0.0f, 0.0f);
    body(e).force = Vec3(0.0f, 6.0f);
    tork::msg::Message other(tork::msg::MOUSE_DISPATCH);
    physics.handleMessage(&other);
    EXPECT_EQ(body(e).velocity, Vec3());
    tork::msg::Message postStep(tork::msg::PHYSICS_POST_STEP);
    physics.handleMessage(&postStep);
    EXPECT_EQ(body(e).velocity, Vec3(0.0f, 6.0f));
    EXPECT_EQ(body(e).force, Vec3());
    EXPECT_EQ(e->getComponent<Collider>()->box.vertices[0], Vec3(-20.0f, 20.1f)) << "the collider follows";
}

TEST_F(PhysicsSystemTest, InactiveEntitiesAndDisabledBodiesDoNotMove) {
    Entity* inactive = dynamicAt(0.0f, 0.0f);
    inactive->active = false;
    Entity* disabled = dynamicAt(0.0f, 0.0f);
    body(disabled).enabled = false;
    Entity* lacking = makeEntity(); // no Transform or Body: left alone, no crash
    physics.addEntity(true, lacking);
    step();
    EXPECT_EQ(body(inactive).velocity, Vec3());
    EXPECT_EQ(body(disabled).velocity, Vec3());
}

TEST_F(PhysicsSystemTest, ListsAddRemoveByIdKeepingOrderAndClear) {
    Entity* a = dynamicAt(0.0f, 0.0f);
    Entity* b = dynamicAt(0.0f, 0.0f);
    Entity* c = dynamicAt(0.0f, 0.0f);
    a->id = 1, b->id = 2, c->id = 3;
    Entity* ground = staticAt(0.0f, 0.0f);
    ground->id = 2;
    physics.addEntity(false, ground);
    physics.removeEntity(true, 2);
    physics.removeEntity(true, 99);
    ASSERT_EQ(physics.getDynamicEntities(), (std::vector<Entity*>{a, c}));
    EXPECT_EQ(physics.getDynamicCount(), 2u);
    EXPECT_EQ(physics.getStaticCount(), 1u) << "the static list is another list";
    std::string err;
    EXPECT_EQ(errorLines([&] { physics.addEntity(true, nullptr); }, &err), 1) << err;
    physics.clearEntities();
    EXPECT_TRUE(physics.getDynamicEntities().empty());
    EXPECT_TRUE(physics.getStaticEntities().empty());
    EXPECT_EQ(physics.getDynamicCount() + physics.getStaticCount(), 0u);
}

// --- Contact resolution ---

class ResolutionTest : public PhysicsSystemTest {
protected:
    // A falls onto B: one contact under A's centre, normal from A down to B.
    Manifold contact(Entity* a, Entity* b, float penetration) {
        Manifold m;
        m.bodyA = &body(a);
        m.bodyB = &body(b);
        m.transformA = &transform(a);
        m.transformB = &transform(b);
        m.normal = Vec3(0.0f, -1.0f);
        m.contacts[0] = Vec3(transform(a).position.x, transform(a).position.y - 20.0f);
        m.contactCount = 1;
        m.penetration = penetration;
        return m;
    }
};

TEST_F(ResolutionTest, FallingBouncesByRestitutionRestingStops) {
    struct Case {
        const char* what;
        float velocityY;
        float expectedY;
        float expectedShift; // of A's position, from the positional correction
    };
    const Case cases[] = {
        // j = 1.2 * 100 / 0.005; A gets +120; the next pass separates and ends the resolution,
        // and A is still pushed out by 0.4 of its overlap: a body bouncing a little on one
        // corner every step would otherwise never be corrected and sink through the ground.
        {"falling at 100 bounces at 20", -100.0f, 20.0f, 0.8f},
        // Slower than one step of gravity: restitution 0, stopped dead, pushed out by 0.4 of 2.
        {"resting", -4.0f, 0.0f, 0.8f},
    };
    for (const Case& c : cases) {
        Entity* a = dynamicAt(0.0f, 20.0f);
        Entity* b = staticAt(0.0f, 0.0f);
        body(a).velocity = Vec3(0.0f, c.velocityY);
        Manifold m = contact(a, b, 2.0f);
        physics.resolveCollision(m);
        EXPECT_NEAR(body(a).velocity.y, c.expectedY, 1e-3f) << c.what;
        EXPECT_EQ(body(a).velocity.x, 0.0f) << c.what << ": no tangent, no friction, no NaN";
        EXPECT_NEAR(transform(a).position.y, 20.0f + c.expectedShift, 1e-4f) << c.what;
        EXPECT_EQ(body(b).velocity, Vec3()) << c.what << ": a static body never moves";
        EXPECT_EQ(transform(b).position, Vec3(0.0f, 0.0f, 1.0f)) << c.what;
    }
}

// The contact of two bodies bounces with the smaller of their restitutions.
TEST_F(ResolutionTest, RestitutionIsTheSmallerOfTheTwoBodies) {
    struct Case {
        float a, b;
        float bounce; // velocity.y after falling onto B at 100
    };
    const Case cases[] = {{0.2f, 0.8f, 20.0f}, {0.8f, 0.2f, 20.0f}, {0.5f, 0.5f, 50.0f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        Entity* a = dynamicAt(0.0f, 20.0f);
        Entity* b = staticAt(0.0f, 0.0f);
        body(a).restitution = c.a;
        body(b).restitution = c.b;
        body(a).velocity = Vec3(0.0f, -100.0f);
        Manifold m = contact(a, b, 0.0f);
        physics.resolveCollision(m);
        EXPECT_NEAR(body(a).velocity.y, c.bounce, 1e-3f) << c.a << " on " << c.b;
    }
}

// Friction along the contact: the tangent speed is cancelled (the contact sticks) while it is
// below the normal impulse times the static friction, sqrt(sfA * sfB); above it the contact
// slides and loses the normal impulse times the dynamic friction, sqrt(dfA * dfB). The normal
// impulse here is (1 + e) * |vy| / invMass, with e = 0.2, or 0 once slower than a step of gravity.
TEST_F(ResolutionTest, AContactSticksBelowStaticFrictionAndSlidesAboveSlowedByDynamicFriction) {
    struct Case {
        const char* what;
        float vx, vy;
        float staticA, staticB; // dynamic friction stays 0.35 on both
        float expectedX;
    };
    const Case cases[] = {
        {"falling, 50 sideways under 1.2 * 100 * 0.55 = 66: sticks", 50.0f, -100.0f, 0.55f, 0.55f, 0.0f},
        {"falling, 80 sideways over 66: slides, loses 1.2 * 100 * 0.35", 80.0f, -100.0f, 0.55f, 0.55f, 38.0f},
        {"falling, 50 over 1.2 * 100 * sqrt(0.9 * 0.1) = 36: slides", 50.0f, -100.0f, 0.9f, 0.1f, 8.0f},
        {"falling to the left, sticks the same", -50.0f, -100.0f, 0.55f, 0.55f, 0.0f},
        {"resting, 2 under 4 * 0.55 = 2.2: sticks", 2.0f, -4.0f, 0.55f, 0.55f, 0.0f},
        {"resting, 2.9 over 2.2: slides, loses 4 * 0.35", 2.9f, -4.0f, 0.55f, 0.55f, 1.5f},
    };
    for (const Case& c : cases) {
        Entity* a = dynamicAt(0.0f, 20.0f);
        Entity* b = staticAt(0.0f, 0.0f);
        body(a).staticFriction = c.staticA;
        body(b).staticFriction = c.staticB;
        body(a).velocity = Vec3(c.vx, c.vy);
        Manifold m = contact(a, b, 0.0f);
        physics.resolveCollision(m);
        EXPECT_NEAR(body(a).velocity.x, c.expectedX, 1e-3f) << c.what;
    }
}

// A contact off the centre turns the body: pushed up right of its centre, it turns
// counter-clockwise (positive), left of it clockwise, by the same amount; under the centre not at all.
TEST_F(ResolutionTest, AnOffCentreContactSpinsTheBodyAwayFromIt) {
    struct Case {
        float armX;
        int sign;
    };
    const Case cases[] = {{10.0f, 1}, {-10.0f, -1}, {0.0f, 0}};
    float spins[3] = {};
    for (int i = 0; i < 3; ++i) {
        Entity* a = dynamicAt(0.0f, 20.0f);
        Entity* b = staticAt(0.0f, 0.0f);
        body(a).velocity = Vec3(0.0f, -100.0f);
        Manifold m = contact(a, b, 0.0f);
        m.contacts[0].x += cases[i].armX;
        physics.resolveCollision(m);
        spins[i] = body(a).angularVelocity;
        if (cases[i].sign == 0)
            EXPECT_EQ(spins[i], 0.0f);
        else
            EXPECT_GT(spins[i] * static_cast<float>(cases[i].sign), 0.01f) << cases[i].armX;
    }
    EXPECT_FLOAT_EQ(spins[0], -spins[1]) << "mirror contacts, mirror spins";
    // The spin shows at the next integration.
    Entity* a = dynamicAt(0.0f, 20.0f);
    body(a).angularVelocity = spins[0];
    step();
    EXPECT_GT(transform(a).rotation, 0.0f);
}

// A body turned beyond its rotation limit (placed so in the editor) cannot turn: a contact
// resolves it as a body without spin, or the contact point's velocity, cancelled through a spin
// that never happens, would leave it creeping sideways off its corner.
TEST_F(ResolutionTest, ABodyThatCannotTurnTakesNoSpinFromAContact) {
    Entity* a = dynamicAt(0.0f, 20.0f);
    Entity* b = staticAt(0.0f, 0.0f);
    transform(a).rotation = 0.5f; // initialRotation stays 0
    body(a).velocity = Vec3(0.0f, -4.0f);
    Manifold m = contact(a, b, 0.0f);
    m.contacts[0].x += 10.0f;
    physics.resolveCollision(m);
    EXPECT_EQ(body(a).angularVelocity, 0.0f);
    EXPECT_NEAR(body(a).velocity.x, 0.0f, 1e-5f) << "no sideways creep";
    EXPECT_NEAR(body(a).velocity.y, 0.0f, 1e-4f) << "stopped as a body without spin";
}

TEST_F(ResolutionTest, SeparatingContactChangesNothing) {
    Entity* a = dynamicAt(0.0f, 20.0f);
    Entity* b = staticAt(0.0f, 0.0f);
    body(a).velocity = Vec3(3.0f, 50.0f);
    Manifold m = contact(a, b, 5.0f);
    physics.resolveCollision(m);
    EXPECT_EQ(body(a).velocity, Vec3(3.0f, 50.0f));
    EXPECT_EQ(transform(a).position.y, 20.0f);
}

TEST_F(ResolutionTest, FrictionSlowsASlidingBody) {
    Entity* a = dynamicAt(0.0f, 20.0f);
    Entity* b = staticAt(0.0f, 0.0f);
    body(a).velocity = Vec3(50.0f, -100.0f);
    Manifold m = contact(a, b, 0.0f);
    physics.resolveCollision(m);
    EXPECT_LT(body(a).velocity.x, 50.0f);
    EXPECT_GE(body(a).velocity.x, 0.0f) << "friction never reverses the slide";
    EXPECT_TRUE(std::isfinite(body(a).angularVelocity));
}

// Two bodies without mass (a static body reached as dynamic, a zero mass forced in) would
// divide by zero; the contact gives no impulse instead.
TEST_F(ResolutionTest, MasslessPairsGiveNoImpulseAndNoNaN) {
    Entity* a = dynamicAt(0.0f, 20.0f);
    Entity* b = staticAt(0.0f, 0.0f);
    Body& bodyA = body(a);
    bodyA.mass = bodyA.invMass = bodyA.inertia = bodyA.invInertia = 0.0f;
    bodyA.velocity = Vec3(1.0f, -100.0f);
    Manifold m = contact(a, b, 3.0f);
    std::string err;
    EXPECT_EQ(errorLines([&] { physics.resolveCollision(m); }, &err), 0) << err;
    EXPECT_EQ(bodyA.velocity, Vec3(1.0f, -100.0f));
    EXPECT_EQ(transform(a).position.y, 20.0f);
    step();
    EXPECT_TRUE(std::isfinite(bodyA.velocity.y));
}

// Resolving several manifolds together must give each body exactly what resolving them one by
// one gives: bouncing, resting, sliding, separating, one contact or two, massless, a second
// body that moves; a full batch and one partly filled.
TEST_F(ResolutionTest, BatchedResolutionIsBitForBitTheSingleOne) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> speed(-150.0f, 60.0f), arm(-30.0f, 30.0f), unit(0.0f, 1.0f);
    struct World {
        std::vector<Entity*> bodies;
        std::vector<Manifold> manifolds;
    };
    auto build = [&](unsigned seed) {
        rng.seed(seed);
        World w;
        Entity* ground = staticAt(0.0f, 0.0f);
        for (int i = 0; i < 40; ++i) {
            Entity* e = dynamicAt(arm(rng), 20.0f + arm(rng));
            body(e).velocity = Vec3(speed(rng), speed(rng));
            body(e).angularVelocity = arm(rng) * 0.01f;
            if (i == 4) body(e).mass = body(e).invMass = body(e).inertia = body(e).invInertia = 0.0f;
            Manifold m = contact(e, ground, unit(rng) * 3.0f);
            const float angle = arm(rng) * 0.02f;
            m.normal = Vec3(std::sin(angle), -std::cos(angle));
            m.contactCount = unit(rng) < 0.3f ? 1 : 2;
            m.contacts[1] = m.contacts[0] + Vec3(arm(rng), arm(rng) * 0.1f);
            if (i % 17 == 9) {
                Entity* other = dynamicAt(arm(rng), arm(rng));
                body(other).velocity = Vec3(speed(rng), speed(rng));
                m.bodyB = &body(other);
                m.transformB = &transform(other);
                w.bodies.push_back(other);
            }
            w.bodies.push_back(e);
            w.manifolds.push_back(m);
        }
        return w;
    };
    auto state = [&](const World& w) {
        std::vector<float> out;
        for (Entity* e : w.bodies)
            for (float v : {body(e).velocity.x, body(e).velocity.y, body(e).angularVelocity,
                            transform(e).position.x, transform(e).position.y})
                out.push_back(v);
        return out;
    };
    // Both register widths: the 8-wide one where the processor has it, and the 4-wide one.
    for (bool wide : {true, false}) {
        physics.setWideLanes(wide);
        for (unsigned seed = 1; seed <= 8; ++seed) {
            World one = build(seed);
            for (Manifold& m : one.manifolds)
                physics.resolveCollision(m);
            World together = build(seed);
            physics.resolveCollisions(together.manifolds.data(), static_cast<int>(together.manifolds.size()));
            const std::vector<float> a = state(one), b = state(together);
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                << "seed " << seed << (wide ? ", wide" : ", narrow");
        }
    }
}

// A body never takes a NaN or an infinity: it keeps its last finite state, said once.
TEST_F(PhysicsSystemTest, NonFiniteValuesNeverSpread) {
    static const float nan = std::numeric_limits<float>::quiet_NaN();
    static const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        void (*spoil)(PhysicsSystem&, Body&);
    };
    const Case cases[] = {
        {"NaN bounce height", [](PhysicsSystem& p, Body& b) { p.bounce(b.getGameObject(), nan); }},
        {"infinite throw", [](PhysicsSystem& p, Body& b) { p.throwBody(&b, inf, false); }},
        {"infinite inverse mass",
         [](PhysicsSystem&, Body& b) { b.invMass = inf, b.force = Vec3(0.0f, 1.0f); }},
        {"NaN torque", [](PhysicsSystem&, Body& b) { b.torque = nan; }},
    };
    for (const Case& c : cases) {
        Entity* e = dynamicAt(10.0f, 20.0f);
        body(e).velocity = Vec3(1.0f, -2.0f);
        c.spoil(physics, body(e));
        std::string err;
        const int lines = errorLines(
            [&] {
                for (int i = 0; i < 5; ++i) {
                    c.spoil(physics, body(e));
                    step();
                }
            },
            &err);
        EXPECT_EQ(lines, 1) << c.what << ": " << err;
        EXPECT_NE(err.find("\"\""), std::string::npos) << c.what << ": the line names the entity";
        const Vec3 p = transform(e).position;
        const Vec3 v = body(e).velocity;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.what;
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.what;
        EXPECT_TRUE(std::isfinite(body(e).angularVelocity)) << c.what;
        EXPECT_TRUE(std::isfinite(transform(e).rotation)) << c.what;
        physics.clearEntities();
    }
}

} // namespace
