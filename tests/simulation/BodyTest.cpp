/*
 * Checks how Body is built from RigidbodyComponent and StaticbodyComponent entries in Full,
 * Blueprint and Prefab modes, how bad mass or inertia is refused, what the writer emits compared
 * with a prefab's blueprint, and that clones copy runtime state. expectValues compares the kind
 * and mass figures each case gives, and also fixes the shared friction, restitution, enabled and
 * airborne defaults every body starts with. Errors are counted as captured stderr lines, one per
 * refused value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulation/Body.h"
#include "support/ComponentTestSupport.h"
#include "support/TestText.h"

using componenttest::context;
using tork::Body;
using tork::Entity;
using tork::ReadMode;
using tork::test::countLines;
using tork::test::parseJson;

namespace {

class BodyTest : public componenttest::ComponentTest {};

struct Values {
    bool dynamic;
    float walkSpeed, acceleration, jumpHeight, mass, invMass, inertia, invInertia;
};

void expectValues(const Body* b, const Values& v, const std::string& what) {
    ASSERT_NE(b, nullptr) << what;
    EXPECT_EQ(b->isDynamic, v.dynamic) << what;
    EXPECT_EQ(b->walkSpeed, v.walkSpeed) << what;
    EXPECT_EQ(b->acceleration, v.acceleration) << what;
    EXPECT_EQ(b->jumpHeight, v.jumpHeight) << what;
    EXPECT_EQ(b->mass, v.mass) << what;
    EXPECT_FLOAT_EQ(b->invMass, v.invMass) << what;
    EXPECT_EQ(b->inertia, v.inertia) << what;
    EXPECT_FLOAT_EQ(b->invInertia, v.invInertia) << what;
    EXPECT_FLOAT_EQ(b->staticFriction, 0.55f) << what;
    EXPECT_FLOAT_EQ(b->dynamicFriction, 0.35f) << what;
    EXPECT_FLOAT_EQ(b->restitution, 0.2f) << what;
    EXPECT_TRUE(b->enabled) << what;
    EXPECT_FALSE(b->airborne) << what;
}

TEST_F(BodyTest, KeysAndModesBuildTheirBodies) {
    // A mass of 50 gives an invMass of 1/50 = 0.02; inertia is absent and takes 8000 in both rigid
    // reads.
    const Json::Value rigid = parseJson(R"({"walkSpeed": 80, "acceleration": 7, "mass": 50})");
    const Json::Value none;
    Entity* fullRigid = makeEntity();
    Body::readRigidbodyFull(*fullRigid, rigid, context(ReadMode::Full));
    Entity* fullStatic = makeEntity();
    Body::readStaticbodyFull(*fullStatic, none, context(ReadMode::Full));
    Entity* bpRigid = makeEntity();
    bpRigid->addComponent(Body::readRigidbodyBlueprint(*bpRigid, rigid, context(ReadMode::Blueprint)));
    Entity* bpStatic = makeEntity();
    bpStatic->addComponent(Body::readStaticbodyBlueprint(*bpStatic, none, context(ReadMode::Blueprint)));

    // The Blueprint rigid read ignores the object and takes walkSpeed 30, acceleration 5,
    // jumpHeight 150 and mass 200 (invMass 0.005), while a Full rigid read leaves an absent
    // jumpHeight at 0. Static bodies carry zero mass, inertia and inverses.
    const struct {
        const char* what;
        Entity* e;
        Values v;
    } cases[] = {
        {"full rigidbody: object values, absent jumpHeight 0",
         fullRigid,
         {true, 80, 7, 0, 50, 0.02f, 8000, 1.0f / 8000}},
        {"full staticbody", fullStatic, {false, 0, 0, 150, 0, 0, 0, 0}},
        {"blueprint rigidbody: object ignored", bpRigid, {true, 30, 5, 150, 200, 0.005f, 8000, 1.0f / 8000}},
        {"blueprint staticbody", bpStatic, {false, 0, 0, 150, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        expectValues(c.e->getComponent<Body>(), c.v, c.what);

    Entity* defaultMass = makeEntity();
    // An empty rigid object falls back to a mass of 200.
    Body::readRigidbodyFull(*defaultMass, parseJson("{}"), context(ReadMode::Full));
    EXPECT_EQ(defaultMass->getComponent<Body>()->mass, 200.0f);
}

TEST_F(BodyTest, BothKeysInAFullEntryKeepTheFirstBody) {
    Entity* e = makeEntity();
    Body::readRigidbodyFull(*e, parseJson(R"({"walkSpeed": 10})"), context(ReadMode::Full));
    testing::internal::CaptureStderr();
    // The static read comes second, so it is the one refused and the dynamic body survives.
    Body::readStaticbodyFull(*e, Json::Value(), context(ReadMode::Full));
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1) << "the duplicate is refused";
    EXPECT_TRUE(e->getComponent<Body>()->isDynamic);
}

TEST_F(BodyTest, UnusableMassOrInertiaIsRefusedInOneLine) {
    const struct {
        const char* text;
        float mass;
    } cases[] = {{R"({"mass": 0})", 200},
                 {R"({"mass": -5})", 200},
                 {R"({"mass": 1e300})", 200},
                 {R"({"mass": "heavy"})", 200},
                 {R"({"mass": 0.5})", 0.5f}};
    // Zero, negative, beyond float range and non-numeric masses each log one line and fall back to
    // 200; 0.5 is accepted silently and gives an invMass of 2.
    for (const auto& c : cases) {
        Entity* e = makeEntity();
        testing::internal::CaptureStderr();
        Body::readRigidbodyFull(*e, parseJson(c.text), context(ReadMode::Full));
        const std::string err = testing::internal::GetCapturedStderr();
        const Body* b = e->getComponent<Body>();
        EXPECT_EQ(b->mass, c.mass) << c.text;
        EXPECT_TRUE(std::isfinite(b->invMass)) << c.text;
        EXPECT_EQ(countLines(err), c.mass == 200 ? 1 : 0) << c.text << "\n" << err;
    }

    Entity* e = makeEntity();
    testing::internal::CaptureStderr();
    // Arguments: dynamic, walkSpeed, acceleration, jumpHeight, mass 0 and inertia -1. Both values
    // are refused, one line each, and replaced by 200 and 8000.
    Body direct(e, true, 0.0f, 0.0f, 150.0f, 0.0f, -1.0f);
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 2);
    EXPECT_EQ(direct.mass, 200.0f);
    EXPECT_EQ(direct.inertia, 8000.0f);
    EXPECT_FLOAT_EQ(direct.invInertia, 1.0f / 8000);

    testing::internal::CaptureStderr();
    Body still(e, false, 0.0f, 0.0f, 150.0f, 0.0f, 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a static body's zero mass is no fault";
}

TEST_F(BodyTest, PrefabOverridesSwitchOnlyTheKind) {
    Entity* e = makeEntity();
    // A dynamic body with walkSpeed 30, acceleration 5, jumpHeight 120 and mass 60, like the Body
    // a prefab clone would already hold.
    e->addComponent(tork::allocateComponent<Body>(e, true, 30.0f, 5.0f, 120.0f, 60.0f));
    Body* b = e->getComponent<Body>();
    // The Static override keeps the movement values and zeroes mass, inertia and their inverses.
    Body::readStaticbodyPrefab(*e, Json::Value(), context(ReadMode::Prefab));
    expectValues(b, {false, 30, 5, 120, 0, 0, 0, 0}, "made static");

    // Turning the static body dynamic does not bring back mass 60; it takes the defaults 200 and
    // 8000.
    Body::readRigidbodyPrefab(*e, parseJson("{}"), context(ReadMode::Prefab));
    expectValues(b, {true, 30, 5, 120, 200, 0.005f, 8000, 1.0f / 8000},
                 "a static body made dynamic takes the defaults");

    // Both keys: the Rigidbody override runs first, so the clone ends static.
    Body::readRigidbodyPrefab(*e, parseJson(R"({"walkSpeed": 99})"), context(ReadMode::Prefab));
    Body::readStaticbodyPrefab(*e, Json::Value(), context(ReadMode::Prefab));
    EXPECT_FALSE(b->isDynamic);
    // The Rigidbody override's walkSpeed of 99 never lands, because the override switches only the
    // kind.
    EXPECT_EQ(b->walkSpeed, 30.0f);

    Entity* bare = makeEntity();
    Body::readRigidbodyPrefab(*bare, parseJson("{}"), context(ReadMode::Prefab));
    // With no Body to override, a Prefab entry adds none.
    EXPECT_EQ(bare->getComponent<Body>(), nullptr);
}

TEST_F(BodyTest, WriterWritesTheKindAndPrefabsOnlyADifferentKind) {
    // The Fox blueprint is dynamic; the Sign blueprint exists but has no Body.
    Entity* dynamicBlueprint = makeBlueprint("Fox");
    dynamicBlueprint->addComponent(tork::allocateComponent<Body>(dynamicBlueprint, true));
    Entity* bodilessBlueprint = makeBlueprint("Sign");

    // Writes the body of a fresh entity, dynamic or static, with the given prefab name.
    const auto written = [this](bool dynamic, const std::string& prefab) {
        Entity* e = makeEntity();
        e->prefabName = prefab;
        e->addComponent(tork::allocateComponent<Body>(e, dynamic, 80.0f, 7.0f, 140.0f));
        Json::Value object(Json::objectValue);
        e->getComponent<Body>()->serialize(object);
        return object;
    };
    const Json::Value rigid =
        parseJson(R"({"RigidbodyComponent": {"walkSpeed": 80.0, "acceleration": 7.0, "jumpHeight": 140.0}})");
    const Json::Value stat = parseJson(R"({"StaticbodyComponent": null})");
    const Json::Value nothing(Json::objectValue);
    // A written rigid entry holds just the three movement values, and a static one is a null value
    // under its key.
    const struct {
        bool dynamic;
        const char* prefab;
        const Json::Value& expected;
    } cases[] = {
        {true, "", rigid},    {false, "", stat},     {true, "Fox", nothing},
        {false, "Fox", stat}, {true, "Gone", rigid}, {true, "Sign", rigid},
    };
    // With no prefab, the kind is written. A Fox clone writes nothing when it matches its dynamic
    // blueprint and writes the static key when it differs. A prefab with no blueprint, or a
    // blueprint with no body, gives nothing to compare, so the full entry is written.
    for (const auto& c : cases)
        EXPECT_EQ(written(c.dynamic, c.prefab), c.expected) << c.dynamic << " " << c.prefab;
    (void)bodilessBlueprint;
}

TEST_F(BodyTest, WriteReadWriteGivesTheSameObject) {
    Entity* e = makeEntity();
    Body::readRigidbodyFull(*e, parseJson(R"({"walkSpeed": 12.5, "acceleration": 3, "jumpHeight": 150})"),
                            context(ReadMode::Full));
    Json::Value first;
    e->getComponent<Body>()->serialize(first);
    Entity* again = makeEntity();
    // The written inner object feeds straight back into the Full reader.
    Body::readRigidbodyFull(*again, first["RigidbodyComponent"], context(ReadMode::Full));
    Json::Value second;
    again->getComponent<Body>()->serialize(second);
    EXPECT_EQ(first, second);
}

TEST_F(BodyTest, CloneCopiesEveryField) {
    Entity* e = makeEntity();
    // A mass of 100 gives an invMass of 0.01, which is checked on the copy.
    Body source(e, true, 30.0f, 5.0f, 150.0f, 100.0f);
    // Runtime state is set away from its defaults so that the copy is seen to carry each field.
    source.velocity = tork::Vec3(1.0f, 2.0f);
    source.force = tork::Vec3(3.0f, 4.0f);
    source.airborne = true;
    source.angularVelocity = 0.5f;
    source.torque = 2.0f;
    source.enabled = false;
    Body* copy = static_cast<Body*>(source.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(copy->getGameObject(), e);
    EXPECT_EQ(copy->velocity, source.velocity);
    EXPECT_EQ(copy->force, source.force);
    EXPECT_TRUE(copy->airborne);
    EXPECT_FALSE(copy->enabled);
    EXPECT_EQ(copy->angularVelocity, 0.5f);
    EXPECT_EQ(copy->torque, 2.0f);
    EXPECT_EQ(copy->invMass, 0.01f);
    tork::memory::destroy(copy);
}

} // namespace
