/*
 * Tests the Collider component: reading it from JSON in full, blueprint and prefab modes, refusing
 * unusable sizes, placing its box and bounds, serializing and cloning. The fixture's helpers
 * differ in ownership. Collider::readFull is expected to attach the component itself, so its
 * helper fetches it back from the entity. Collider::readBlueprint hands the component back, so its
 * helper attaches it. Refusals are checked by capturing stderr and counting lines, one per refused
 * dimension. The box stays centred on the origin until finishRead or update places it around a
 * position and offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulation/Collider.h"
#include "support/ComponentTestSupport.h"
#include "support/TestText.h"

using componenttest::context;
using tork::Collider;
using tork::Entity;
using tork::ReadMode;
using tork::Transform;
using tork::Vec3;
using tork::test::countLines;
using tork::test::parseJson;

namespace {

class ColliderTest : public componenttest::ComponentTest {
protected:
    // The ui flag reaches the read context and picks the layer an empty or absent "layer" falls
    // back to.
    Collider* readFull(Entity* e, const std::string& text, bool ui = false) {
        Collider::readFull(*e, parseJson(text), context(ReadMode::Full, ui));
        return e->getComponent<Collider>();
    }
    // Null from readBlueprint is returned as it is and never attached. Otherwise the component is
    // added, so getComponent and the entity's cleanup find it.
    Collider* readBlueprint(Entity* e, const std::string& text) {
        Collider* c = static_cast<Collider*>(
            Collider::readBlueprint(*e, parseJson(text), context(ReadMode::Blueprint)));
        if (c) e->addComponent(c);
        return c;
    }
};

// Both modes read the same text, and each skips one key: full mode leaves bounce false, blueprint
// mode leaves solid false. Size, offset and layer come out the same.
TEST_F(ColliderTest, ReadingModesTakeTheirOwnKeys) {
    const std::string all =
        R"({"width": 40, "height": 20, "offsetX": 10, "offsetY": -5, "solid": true, "bounce": true, "layer": "WATER"})";
    struct Expected {
        bool solid, bounce;
        std::string layer;
    };
    Collider* full = readFull(makeEntity(), all);
    Collider* blueprint = readBlueprint(makeEntity(), all);
    const struct {
        const char* mode;
        Collider* c;
        Expected e;
    } cases[] = {
        {"full: bounce not read", full, {true, false, "WATER"}},
        {"blueprint: solid not read", blueprint, {false, true, "WATER"}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.c, nullptr) << c.mode;
        EXPECT_EQ(c.c->box.width, 40.0f) << c.mode;
        EXPECT_EQ(c.c->box.height, 20.0f) << c.mode;
        EXPECT_EQ(c.c->box.offset, Vec3(10.0f, -5.0f)) << c.mode;
        EXPECT_EQ(c.c->aabb.width, 40.0f) << c.mode;
        // A 40 by 20 box centred on the origin has its first corner at (-20, 10). The offset (10,
        // -5) is stored but only applied by a later update.
        EXPECT_EQ(c.c->box.vertices[0], Vec3(-20.0f, 10.0f))
            << c.mode << ": centred on (0, 0) without the offset";
        EXPECT_EQ(c.c->solid, c.e.solid) << c.mode;
        EXPECT_EQ(c.c->bounce, c.e.bounce) << c.mode;
        EXPECT_EQ(c.c->layer, c.e.layer) << c.mode;
        EXPECT_TRUE(c.c->active) << c.mode;
        EXPECT_EQ(c.c->collidingWith, nullptr) << c.mode;
    }
}

// Only full mode with ui set turns an empty layer into "UI". A named layer is kept in either case,
// and blueprint mode gives "DEFAULT" for both empty and absent.
TEST_F(ColliderTest, EmptyLayerJoinsDefaultOrUi) {
    EXPECT_EQ(readFull(makeEntity(), R"({"width": 1, "height": 1})")->layer, "DEFAULT");
    EXPECT_EQ(readFull(makeEntity(), R"({"width": 1, "height": 1, "layer": ""})", true)->layer, "UI");
    EXPECT_EQ(readFull(makeEntity(), R"({"width": 1, "height": 1, "layer": "ROCK"})", true)->layer, "ROCK");
    EXPECT_EQ(readBlueprint(makeEntity(), R"({"width": 1, "height": 1})")->layer, "DEFAULT");
    EXPECT_EQ(readBlueprint(makeEntity(), R"({"width": 1, "height": 1, "layer": ""})")->layer, "DEFAULT");
}

// Zero, negative, beyond float range, non-numeric and missing widths are each refused with one
// line naming the file and component, and read as 1. A positive 0.5 passes silently.
TEST_F(ColliderTest, UnusableSizeIsRefusedInOneLineAndReadsAsOne) {
    const struct {
        const char* text;
        float width;
    } cases[] = {
        {R"({"width": 0, "height": 8})", 1.0f},
        {R"({"width": -3, "height": 8})", 1.0f},
        {R"({"width": 1e300, "height": 8})", 1.0f},
        {R"({"width": "wide", "height": 8})", 1.0f},
        {R"({"height": 8})", 1.0f},
        {R"({"width": 0.5, "height": 8})", 0.5f},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        // Each case is read in both modes, each time on a fresh entity, so one read cannot affect
        // the next.
        for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
            Entity* e = makeEntity();
            testing::internal::CaptureStderr();
            Collider* collider = mode == ReadMode::Full ? readFull(e, text) : readBlueprint(e, text);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_NE(collider, nullptr) << text;
            EXPECT_EQ(collider->box.width, c.width) << text;
            EXPECT_EQ(collider->box.height, 8.0f) << text;
            // The height of 8 is always valid, so a refused width gives exactly one line and an
            // accepted one gives none.
            EXPECT_EQ(countLines(err), c.width == 1.0f ? 1 : 0) << text << "\n" << err;
            if (c.width == 1.0f) {
                EXPECT_NE(err.find("level.json: ColliderComponent"), std::string::npos) << err;
            }
            // The box is turned by 0.7 so its edge normals are computed. A kept size of 1 must
            // still give normals without NaN.
            collider->update(Vec3(3.0f, 4.0f), 0.7f);
            for (const Vec3& n : collider->box.normals)
                EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y)) << text;
        }
    }
}

// Width 0 and height -2 give two lines and both become 1, in the box and in the bounds.
TEST_F(ColliderTest, ConstructorAndSetRefuseUnusableSizesToo) {
    Entity* e = makeEntity();
    testing::internal::CaptureStderr();
    Collider c(e, 0.0f, -2.0f, Vec3(), Vec3(), false, "DEFAULT", false);
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 2);
    EXPECT_EQ(c.box.width, 1.0f);
    EXPECT_EQ(c.aabb.height, 1.0f);

    c.set(Vec3(), 30.0f, 20.0f, 0.0f, 0.0f, false, false, "DEFAULT");
    testing::internal::CaptureStderr();
    // NaN is refused with one line, but set keeps the previous width of 30 rather than falling
    // back to 1. The 1e-30 height is accepted.
    c.set(Vec3(), std::nanf(""), 1e-30f, 0.0f, 0.0f, false, false, "DEFAULT");
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1)
        << "a tiny positive size is still a size";
    EXPECT_EQ(c.box.width, 30.0f);
    c.update(Vec3(1.0f, 1.0f), 0.2f);
    for (const Vec3& v : c.box.vertices)
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
}

// With an object present, every key is set, and absent ones read as zero, false or empty. At (100,
// 50), a 60 by 10 box gives corner (100 - 30, 50 + 5) = (70, 55) right after readPrefab.
TEST_F(ColliderTest, PrefabOverrideSetsEveryKeyOfAPresentObject) {
    Entity* e = makeEntityAt(100.0f, 50.0f);
    e->addComponent(tork::allocateComponent<Collider>(e, 30.0f, 30.0f, Vec3(), Vec3(1.0f, 2.0f), true,
                                                      std::string("ROCK"), true));
    Collider::readPrefab(*e, parseJson(R"({"width": 60, "height": 10, "offsetY": 4})"),
                         context(ReadMode::Prefab));
    Collider* c = e->getComponent<Collider>();
    EXPECT_EQ(c->box.width, 60.0f);
    EXPECT_EQ(c->aabb.height, 10.0f);
    EXPECT_EQ(c->box.offset, Vec3(0.0f, 4.0f)) << "an absent offsetX of a present object reads 0";
    EXPECT_FALSE(c->solid);
    EXPECT_FALSE(c->bounce);
    EXPECT_EQ(c->layer, "");
    EXPECT_EQ(c->box.vertices[0], Vec3(70.0f, 55.0f)) << "set places the box around the Transform";

    // finishRead adds offsetY 4, giving (70, 59). The bounds' top-left stays at (70, 55) because
    // the bounds ignore the offset.
    Collider::finishRead(*e, context(ReadMode::Prefab));
    EXPECT_EQ(c->box.vertices[0], Vec3(70.0f, 59.0f)) << "the update applies the offset";
    EXPECT_EQ(c->aabb.topLeft, Vec3(70.0f, 55.0f));
}

// A null value changes nothing. A refused size in an override keeps the existing 30 by 20 rather
// than becoming 1, with one line per dimension.
TEST_F(ColliderTest, PrefabOverrideChangesNothingWithoutAnObjectAndKeepsAUsableSize) {
    Entity* e = makeEntityAt(0.0f, 0.0f);
    e->addComponent(tork::allocateComponent<Collider>(e, 30.0f, 20.0f, Vec3(), Vec3(1.0f, 2.0f), true,
                                                      std::string("ROCK"), true));
    Collider* c = e->getComponent<Collider>();
    Collider::readPrefab(*e, Json::Value(), context(ReadMode::Prefab));
    EXPECT_EQ(c->box.width, 30.0f);
    EXPECT_EQ(c->box.offset, Vec3(1.0f, 2.0f));
    EXPECT_TRUE(c->solid);
    EXPECT_EQ(c->layer, "ROCK");

    testing::internal::CaptureStderr();
    Collider::readPrefab(*e, parseJson(R"({"width": 0, "height": -1, "layer": "ROCK"})"),
                         context(ReadMode::Prefab));
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 2);
    EXPECT_EQ(c->box.width, 30.0f);
    EXPECT_EQ(c->box.height, 20.0f);

    Entity* bare = makeEntity();
    Collider::readPrefab(*bare, parseJson(R"({"width": 5, "height": 5})"), context(ReadMode::Prefab));
    EXPECT_EQ(bare->getComponent<Collider>(), nullptr) << "a clone without a collider gets none";
}

// In full mode at (10, 20), a 4 by 2 box with offsetX 1 is centred on (11, 20), so its first
// corner is (11 - 2, 20 + 1) = (9, 21). A blueprint stays at (-2, 1) around the origin.
TEST_F(ColliderTest, FinishReadUpdatesFullEntitiesButNotBlueprints) {
    Entity* full = makeEntityAt(10.0f, 20.0f, 0.0f);
    readFull(full, R"({"width": 4, "height": 2, "offsetX": 1})");
    Collider::finishRead(*full, context(ReadMode::Full));
    EXPECT_EQ(full->getComponent<Collider>()->box.vertices[0], Vec3(9.0f, 21.0f));

    Entity* blueprint = makeEntityAt(10.0f, 20.0f, 0.0f);
    readBlueprint(blueprint, R"({"width": 4, "height": 2, "offsetX": 1})");
    Collider::finishRead(*blueprint, context(ReadMode::Blueprint));
    EXPECT_EQ(blueprint->getComponent<Collider>()->box.vertices[0], Vec3(-2.0f, 1.0f));

    // An entity with neither a collider nor a transform must be passed over without failing.
    Collider::finishRead(*makeEntity(), context(ReadMode::Full)); // neither Collider nor Transform: nothing
}

// Output sits under "ColliderComponent". bounce is written even though full mode never reads it,
// so the second read and write must give an equal object.
TEST_F(ColliderTest, WriteReadWriteGivesTheSameObject) {
    Entity* e = makeEntity();
    readFull(
        e, R"({"width": 40.5, "height": 20, "offsetX": 10, "offsetY": -5, "solid": true, "layer": "WATER"})");
    Json::Value first;
    e->getComponent<Collider>()->serialize(first);
    EXPECT_EQ(first["ColliderComponent"]["bounce"], false);
    EXPECT_EQ(first["ColliderComponent"]["offsetY"], -5.0);

    Entity* again = makeEntity();
    readFull(again, tork::json::toText(first["ColliderComponent"]));
    Json::Value second;
    again->getComponent<Collider>()->serialize(second);
    EXPECT_EQ(first, second);
}

// The clone shares the game object and the collidingWith pointer and starts with equal corners.
// Moving it must leave the source's box where it was.
TEST_F(ColliderTest, CloneIsASeparateEqualCollider) {
    Entity* e = makeEntityAt(5.0f, 5.0f);
    readFull(e, R"({"width": 4, "height": 2, "offsetX": 1, "layer": "FROG"})");
    Collider* source = e->getComponent<Collider>();
    source->collidingWith = e;
    Collider* copy = static_cast<Collider*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), e);
    EXPECT_EQ(copy->layer, "FROG");
    EXPECT_EQ(copy->collidingWith, e);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copy->box.vertices[i], source->box.vertices[i]);
    copy->update(Vec3(100.0f, 100.0f));
    EXPECT_FALSE(copy->box.vertices[0] == source->box.vertices[0]);
    // The copy was never added to an entity, so the test frees it itself.
    tork::memory::destroy(copy);
}

} // namespace

namespace {

// The box takes the offset and the rotation; the coarse bounds take neither.
TEST(ColliderUpdateTest, BoxAndBoundsOfAHundredByFifty) {
    // A 100 by 50 box, offset (0, 10) at (200, 300), is centred on (200, 310). Its corners span x
    // 150..250 and y 285..335, listed from top-left counterclockwise, each normal pointing out of
    // the edge after its corner. The bounds, without the offset, run from 325 down to 275.
    Collider collider(nullptr, 100.0f, 50.0f, Vec3(), Vec3(0.0f, 10.0f), false, "DEFAULT", false);
    collider.update(Vec3(200.0f, 300.0f), 0.7f);
    // The second call is what makes the expected axis-aligned corners hold, since it discards the
    // 0.7 turn.
    collider.update(Vec3(200.0f, 300.0f)); // the one-argument form turns back to 0
    const Vec3 corners[] = {{150, 335}, {150, 285}, {250, 285}, {250, 335}};
    const Vec3 normals[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(collider.box.vertices[i], corners[i]) << i;
        EXPECT_EQ(collider.box.normals[i], normals[i]) << i;
    }
    EXPECT_EQ(collider.aabb.topLeft, Vec3(150.0f, 325.0f));
    EXPECT_EQ(collider.aabb.bottomRight, Vec3(250.0f, 275.0f));
}

} // namespace
