/*
 * Checks Transform, the component that holds an entity's position, rotation and scale, on entities
 * built by hand whose components come from an installed memory block that must be empty again
 * after each test. The operations that carry a change down the children are run on trees with bare
 * children, on hand-made cycles and with values that are not finite, to check what each one
 * changes, skips or refuses. Serialization is checked for plain entities and for prefab instances,
 * which write only the keys that differ from their blueprint. The blueprint is found through a
 * lookup function installed with setBlueprintLookup and removed again in TearDown.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "support/InstalledBlock.h"
#include "support/TestText.h"

using tork::allocateComponent;
using tork::Entity;
using tork::Transform;
using tork::Vec2;
using tork::Vec3;

namespace {

// The only blueprint that lookUpFox can return; a test sets it, and TearDown clears it so that no
// later test finds a blueprint.
Entity* foxBlueprint = nullptr;

Entity* lookUpFox(const std::string& name) {
    return name == "Fox" ? foxBlueprint : nullptr;
}

class TransformTest : public ::testing::Test {
protected:
    // The lookup is removed before the entities go. Clearing the vector destroys every entity and
    // so returns its components to the block before usedBytes is checked.
    void TearDown() override {
        tork::setBlueprintLookup(nullptr);
        foxBlueprint = nullptr;
        entities.clear();
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // An entity named as given, with a Transform unless withTransform is false.
    Entity& make(const std::string& name, bool withTransform = true, float x = 0.0f, float y = 0.0f) {
        // Entities are held through unique_ptr, so the references handed out stay valid when the
        // vector grows.
        entities.emplace_back(std::make_unique<Entity>());
        Entity& e = *entities.back();
        e.name = name;
        if (withTransform) e.addComponent(allocateComponent<Transform>(&e, x, y));
        return e;
    }
    // The entity must have been made with a Transform, because the pointer is dereferenced without
    // a check.
    static Transform& tf(Entity& e) { return *e.getComponent<Transform>(); }

    // 1u << 20 gives 1048576 bytes for the components allocated in one test.
    tork::test::InstalledBlock block{1u << 20};
    std::vector<std::unique_ptr<Entity>> entities;
};

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// The four values are compared exactly, initialRotation included, so a copy or an untouched
// transform must match bit for bit.
bool same(const Transform& a, const Transform& b) {
    return a.getPosition() == b.getPosition() && a.getRotation() == b.getRotation() &&
           a.getScale() == b.getScale() && a.initialRotation == b.initialRotation;
}

struct Op {
    const char* name;
    std::function<void(Transform&)> run;
};

// Every operation that carries the children along.
const std::vector<Op>& recursiveOps() {
    // The vector is built once and shared. Each operation changes a default transform; rotate
    // passes a negative limit, so it is never refused.
    static const std::vector<Op> ops = {
        {"move", [](Transform& t) { t.move(Vec3(1.0f, 2.0f, 3.0f)); }},
        {"setPositionRecursive", [](Transform& t) { t.setPositionRecursive(Vec3(4.0f, 5.0f, 6.0f)); }},
        {"rotate", [](Transform& t) { t.rotate(0.25f, -1.0f); }},
        {"setRotation", [](Transform& t) { t.setRotation(0.75f); }},
        {"scaleBy 2-D", [](Transform& t) { t.scaleBy(Vec2(1.0f, 2.0f)); }},
        {"scaleBy 3-D", [](Transform& t) { t.scaleBy(Vec3(1.0f, 2.0f, 3.0f)); }},
        {"setScale", [](Transform& t) { t.setScale(3.0f, 4.0f); }},
    };
    return ops;
}

TEST_F(TransformTest, ConstructionAndClone) {
    Entity& e = make("E", false);
    Transform* plain = allocateComponent<Transform>(&e);
    // A transform built without a position has z at 1 and unit scale, not zeros.
    expectVec(plain->getPosition(), 0.0f, 0.0f, 1.0f);
    expectVec(plain->getScale(), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(plain->getRotation(), 0.0f);
    EXPECT_EQ(plain->initialRotation, 0.0f);
    EXPECT_EQ(plain->getGameObject(), &e);

    Transform* placed = allocateComponent<Transform>(&e, 3, 4);
    expectVec(placed->getPosition(), 3.0f, 4.0f, 1.0f);

    Transform* fromVec2 = allocateComponent<Transform>(&e, Vec2(5.0f, 6.0f), 0.5f, 2.0f, 3.0f);
    expectVec(fromVec2->getPosition(), 5.0f, 6.0f, 1.0f);
    expectVec(fromVec2->getScale(), 2.0f, 3.0f, 1.0f);
    EXPECT_EQ(fromVec2->initialRotation, 0.5f);
    EXPECT_EQ(fromVec2->getRotation(), 0.5f);

    // rotation and scale.z are set directly after construction, so the clone is checked against
    // current values, not against the constructor's arguments.
    fromVec2->rotation = 1.5f;
    fromVec2->scale.z = 7.0f;
    auto* copy = static_cast<Transform*>(fromVec2->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, fromVec2);
    EXPECT_TRUE(same(*copy, *fromVec2));
    EXPECT_EQ(copy->getGameObject(), &e);

    // These four components were never added to the entity, so they are destroyed by hand;
    // otherwise the block would not be empty in TearDown.
    for (Transform* t : {plain, placed, fromVec2, copy})
        tork::memory::destroy(t);
}

TEST_F(TransformTest, RotateHonoursTheLimitAroundInitialRotation) {
    Entity& parent = make("Parent");
    Entity& child = make("Child");
    ASSERT_TRUE(parent.addChild(&child));

    struct Step {
        float delta, limit, expected;
    };
    // Each row follows the previous one; parent and child start at 0 and move together.
    const Step steps[] = {
        {0.5f, 0.5f, 0.5f},    // an equal distance is allowed
        {0.1f, 0.5f, 0.5f},    // too far: nothing turns, children included
        {-0.5f, 0.5f, 0.0f},   //
        {-0.5f, 0.5f, -0.5f},  // the limit holds on both sides
        {-0.1f, 0.5f, -0.5f},  //
        {-3.0f, -1.0f, -3.5f}, // a negative limit never refuses
        {10.0f, -0.01f, 6.5f}, //
        {0.0f, 0.5f, 6.5f},    // already outside: even a zero turn is refused
        {1.0f, std::numeric_limits<float>::quiet_NaN(), 6.5f},
    };
    // The limit bounds the distance of the resulting rotation from initialRotation. For example,
    // 0.5 + 0.1 = 0.6 lies more than 0.5 from 0, so the turn is refused, while -3.5 is allowed
    // because a negative limit turns the check off. The NaN limit in the last row refuses the
    // turn, and the rotation stays at 6.5.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "delta " << s.delta << " limit " << s.limit);
        tf(parent).rotate(s.delta, s.limit);
        EXPECT_FLOAT_EQ(tf(parent).getRotation(), s.expected);
        EXPECT_FLOAT_EQ(tf(child).getRotation(), s.expected);
    }
    EXPECT_EQ(tf(parent).initialRotation, 0.0f);
}

TEST_F(TransformTest, EachChildChecksItsOwnLimitAndARefusalStopsItsSubtree) {
    Entity& parent = make("Parent");
    Entity& child = make("Child");
    Entity& grandchild = make("Grandchild");
    ASSERT_TRUE(parent.addChild(&child));
    ASSERT_TRUE(child.addChild(&grandchild));
    tf(child).rotation = 0.4f; // initialRotation stays 0

    // The parent turns from 0 to 0.2, within its limit. The child would reach 0.6, more than 0.5
    // from its own initialRotation of 0, so it is refused, and the grandchild below it is not
    // visited even though it would have reached only 0.2.
    tf(parent).rotate(0.2f, 0.5f);
    EXPECT_FLOAT_EQ(tf(parent).getRotation(), 0.2f);
    EXPECT_FLOAT_EQ(tf(child).getRotation(), 0.4f);
    EXPECT_FLOAT_EQ(tf(grandchild).getRotation(), 0.0f);
}

TEST_F(TransformTest, RecursionSkipsAChildWithoutTransformAndItsSubtree) {
    for (const Op& op : recursiveOps()) {
        SCOPED_TRACE(op.name);
        entities.clear();
        // root -> bare (no Transform) -> hidden; root -> sibling
        Entity& root = make("Root");
        Entity& bare = make("Bare", false);
        Entity& hidden = make("Hidden");
        Entity& sibling = make("Sibling");
        ASSERT_TRUE(root.addChild(&bare));
        ASSERT_TRUE(bare.addChild(&hidden));
        ASSERT_TRUE(root.addChild(&sibling));
        // A Transform with no entity keeps the defaults, so it shows which transforms the
        // operation never reached.
        Transform untouched(nullptr);

        op.run(tf(root));
        // Every operation in the list changes a default transform, so a root or sibling still
        // equal to the defaults would mean it was skipped.
        EXPECT_FALSE(same(tf(root), untouched));
        EXPECT_FALSE(same(tf(sibling), untouched));
        EXPECT_TRUE(same(tf(hidden), untouched));
    }
}

TEST_F(TransformTest, AHandMadeCycleIsWalkedOnce) {
    for (const Op& op : recursiveOps()) {
        SCOPED_TRACE(op.name);
        entities.clear();
        // The same operation on a plain parent -> child pair gives the expected values.
        Entity& parent = make("Parent");
        Entity& child = make("Child");
        ASSERT_TRUE(parent.addChild(&child));
        // The plain pair gives the values that one visit of each node should produce, for
        // comparison with the looping graphs below.
        op.run(tf(parent));

        // a -> b -> a and c -> c, linked by hand past addChild.
        Entity& a = make("A");
        Entity& b = make("B");
        // The links are pushed straight onto the children vectors, so the graph holds a loop and
        // no parent pointers are set.
        a.children.push_back(&b);
        b.children.push_back(&a);
        Entity& c = make("C");
        c.children.push_back(&c);

        op.run(tf(a));
        op.run(tf(c));
        // A, B and C each end up changed exactly once: equal to the plain pair means the walk
        // neither repeated a node nor stopped early.
        EXPECT_TRUE(same(tf(a), tf(parent)));
        EXPECT_TRUE(same(tf(b), tf(child)));
        EXPECT_TRUE(same(tf(c), tf(parent)));
    }
}

TEST_F(TransformTest, SetPositionLeavesChildrenSetPositionRecursiveMovesThemInXY) {
    Entity& parent = make("Parent", true, 1.0f, 2.0f);
    Entity& child = make("Child", true, 5.0f, 5.0f);
    ASSERT_TRUE(parent.addChild(&child));

    // setPosition takes the z it is given, and the child keeps its old position.
    tf(parent).setPosition(Vec3(10.0f, 10.0f, 3.0f));
    expectVec(tf(parent).getPosition(), 10.0f, 10.0f, 3.0f);
    expectVec(tf(child).getPosition(), 5.0f, 5.0f, 1.0f);

    tf(parent).setPositionRecursive(Vec3(20.0f, 30.0f, 7.0f));
    expectVec(tf(parent).getPosition(), 20.0f, 30.0f, 7.0f);
    // The child moves by the parent's change in x and y, (10, 20), so (5, 5) becomes (15, 25).
    expectVec(tf(child).getPosition(), 15.0f, 25.0f, 1.0f); // z is not carried

    // move shifts x and y only; the z of 9 is dropped for the parent too. The child gets the same
    // (-1, 1): 15 - 1 = 14 and 25 + 1 = 26.
    tf(parent).move(Vec3(-1.0f, 1.0f, 9.0f));
    expectVec(tf(parent).getPosition(), 19.0f, 31.0f, 7.0f);
    expectVec(tf(child).getPosition(), 14.0f, 26.0f, 1.0f);
}

// What is not finite could not be saved and read back: every operation refuses it, for the
// parent and for each child whose own result it would be, and each transform says so once.
TEST_F(TransformTest, NoOperationLeavesAValueThatIsNotFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Op> ops = {
        {"setPosition", [=](Transform& t) { t.setPosition(Vec3(inf, 0.0f, 0.0f)); }},
        {"setPositionRecursive", [=](Transform& t) { t.setPositionRecursive(Vec3(0.0f, nan, 0.0f)); }},
        {"move", [=](Transform& t) { t.move(Vec3(-inf, 0.0f, 0.0f)); }},
        {"move beyond a float", [](Transform& t) { t.move(Vec3(3e38f, 0.0f, 0.0f)); }},
        {"rotate", [=](Transform& t) { t.rotate(inf, -1.0f); }},
        {"setRotation", [=](Transform& t) { t.setRotation(nan); }},
        {"scaleBy 2-D", [=](Transform& t) { t.scaleBy(Vec2(inf, 0.0f)); }},
        {"scaleBy 3-D", [=](Transform& t) { t.scaleBy(Vec3(0.0f, 0.0f, nan)); }},
        {"setScale", [=](Transform& t) { t.setScale(1.0f, -inf); }},
    };
    // 3e38 is close to the largest float, so adding 3e38 more in "move beyond a float" overflows
    // to infinity, and the child at the same x overflows with its parent.
    Entity& parent = make("Parent", true, 3e38f, 2.0f);
    Entity& child = make("Child", true, 3e38f, 5.0f);
    ASSERT_TRUE(parent.addChild(&child));
    // Copies made before any operation, so each refusal can be checked against the original
    // values.
    const Transform parentBefore = tf(parent);
    const Transform childBefore = tf(child);
    // stderr is captured across all nine operations, yet only one line per transform is expected:
    // the first refusal reports it, and later refusals stay silent.
    testing::internal::CaptureStderr();
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        op.run(tf(parent));
        EXPECT_TRUE(same(tf(parent), parentBefore));
        EXPECT_TRUE(same(tf(child), childBefore));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Transform of \"Parent\": a position that is not a finite number refused; it keeps its last "
              "finite one\n"
              "Transform of \"Child\": a position that is not a finite number refused; it keeps its last "
              "finite one\n");
}

TEST_F(TransformTest, SetScaleAndSetRotationAreAbsoluteScaleByAdds) {
    Entity& parent = make("Parent");
    Entity& child = make("Child");
    ASSERT_TRUE(parent.addChild(&child));
    tf(parent).scale = Vec3(2.0f, 2.0f, 1.0f);
    tf(child).scale = Vec3(3.0f, 4.0f, 1.0f);
    tf(child).rotation = 1.0f;

    // scaleBy adds to each scale: the parent goes from 2 + 1 to 3, and the child from (3, 4) to
    // (4, 5).
    tf(parent).scaleBy(Vec2(1.0f, 1.0f));
    expectVec(tf(parent).getScale(), 3.0f, 3.0f, 1.0f);
    expectVec(tf(child).getScale(), 4.0f, 5.0f, 1.0f);
    tf(parent).scaleBy(Vec3(0.0f, 0.0f, 1.0f));
    // Adding 1 in z brings the child's z scale from 1 to 2; the parent's z, also 2 now, is checked
    // in the next step.
    expectVec(tf(child).getScale(), 4.0f, 5.0f, 2.0f);

    // setScale sets x and y absolutely and leaves z alone: the parent keeps z 2, and the child
    // becomes (5, 6) rather than having 5 and 6 added to its scale.
    tf(parent).setScale(5.0f, 6.0f);
    expectVec(tf(parent).getScale(), 5.0f, 6.0f, 1.0f + 1.0f);
    expectVec(tf(child).getScale(), 5.0f, 6.0f, 2.0f);

    // setRotation sets the child to 0.7 as well, replacing its 1.0, and leaves initialRotation at
    // 0.
    tf(parent).setRotation(0.7f);
    EXPECT_FLOAT_EQ(tf(parent).getRotation(), 0.7f);
    EXPECT_FLOAT_EQ(tf(child).getRotation(), 0.7f);
    EXPECT_EQ(tf(child).initialRotation, 0.0f);
}

TEST_F(TransformTest, SerializeWritesEveryKeyAsADouble) {
    Entity& e = make("Loose", false);
    e.addComponent(allocateComponent<Transform>(&e, 1.5f, -2.0f, 0.1f, 2.0f, 3.0f));
    tf(e).rotation = 0.3f;
    // z is set directly because the constructor always starts it at 1.
    tf(e).position.z = 0.7f;

    Json::Value entityObject(Json::objectValue);
    entityObject["Name"] = "Loose";
    tf(e).serialize(entityObject);
    ASSERT_TRUE(entityObject.isMember("TransformComponent"));
    EXPECT_EQ(entityObject["Name"].asString(), "Loose");
    const Json::Value& t = entityObject["TransformComponent"];
    // Json::Value keeps object members in key order, so the six names come out sorted.
    EXPECT_EQ(t.getMemberNames(), (std::vector<std::string>{"rot", "scalex", "scaley", "x", "y", "z"}));
    const std::pair<const char*, float> expected[] = {{"x", 1.5f},   {"y", -2.0f},     {"z", 0.7f},
                                                      {"rot", 0.3f}, {"scalex", 2.0f}, {"scaley", 3.0f}};
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(t[key].isDouble());
        // 0.3f is widened to a double exactly, so the stored value is the float's own value and
        // not the double nearest 0.3.
        EXPECT_EQ(t[key].asDouble(), static_cast<double>(value)); // widened, not rounded to 0.3
    }

    Json::Value notAnObject(Json::arrayValue);
    testing::internal::CaptureStderr();
    // A target that is not an object draws a message on stderr and gets nothing added to it.
    tf(e).serialize(notAnObject);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(notAnObject.empty());
}

TEST_F(TransformTest, PrefabInstanceWritesOnlyWhatDiffersFromItsBlueprint) {
    Entity& blueprint = make("Fox", false);
    blueprint.addComponent(allocateComponent<Transform>(&blueprint, 1.0f, 2.0f, 0.5f, 1.0f, 1.0f));
    Entity& bare = make("Bare", false);
    foxBlueprint = &blueprint;
    // Only "Fox" finds the blueprint, so the "Wolf" case below acts as a prefab whose blueprint is
    // not loaded.
    tork::setBlueprintLookup(lookUpFox);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* what;
        std::string prefab;
        std::function<void(Transform&)> change;
        std::vector<std::string> keys; // empty: no member at all
        // y is compared only when "y" is among the written keys.
        float y;                       // the value written for "y", when it is written
    };
    const std::vector<Case> cases = {
        {"equal", "Fox", [](Transform&) {}, {}, 0.0f},
        {"only y", "Fox", [](Transform& t) { t.position.y = 9.0f; }, {"y"}, 9.0f},
        {"NaN y", "Fox", [nan](Transform& t) { t.position.y = nan; }, {"y"}, nan},
        {"rotation, not initialRotation", "Fox", [](Transform& t) { t.initialRotation = 3.0f; }, {}, 0.0f},
        {"z and scales",
         "Fox",
         [](Transform& t) {
             t.position.z = 0.0f;
             t.scale = Vec3(2.0f, 3.0f, 4.0f);
         },
         {"scalex", "scaley", "z"},
         0.0f},
        {"blueprint not loaded", "Wolf", [](Transform&) {}, {"rot", "scalex", "scaley", "x", "y", "z"}, 2.0f},
    };
    // Every key that equals the blueprint's value is left out. A NaN y never compares equal, so it
    // is written. initialRotation is not compared, so changing only that writes nothing. A z scale
    // of 4 gives no key, because only the x and y scales are written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entity& instance = make("Instance", false);
        instance.prefabName = c.prefab;
        instance.addComponent(allocateComponent<Transform>(&instance, 1.0f, 2.0f, 0.5f, 1.0f, 1.0f));
        c.change(tf(instance));

        Json::Value entityObject(Json::objectValue);
        tf(instance).serialize(entityObject);
        // An empty key list means the whole "TransformComponent" member must be absent, not just
        // empty.
        if (c.keys.empty()) {
            EXPECT_FALSE(entityObject.isMember("TransformComponent"));
            continue;
        }
        const Json::Value& t = entityObject["TransformComponent"];
        EXPECT_EQ(t.getMemberNames(), c.keys);
        if (!t.isMember("y")) continue;
        // NaN compares unequal even to itself, so it is checked with isnan rather than EXPECT_EQ.
        if (std::isnan(c.y)) {
            EXPECT_TRUE(std::isnan(t["y"].asDouble()));
        } else {
            EXPECT_EQ(t["y"].asDouble(), c.y);
        }
    }

    // A blueprint without a Transform gives nothing to compare with: everything is written.
    foxBlueprint = &bare;
    // The bare blueprint has no Transform to compare with, so all six keys are written.
    Json::Value entityObject(Json::objectValue);
    Entity& instance = make("Instance", false);
    instance.prefabName = "Fox";
    instance.addComponent(allocateComponent<Transform>(&instance));
    tf(instance).serialize(entityObject);
    EXPECT_EQ(entityObject["TransformComponent"].size(), 6u);
}

TEST_F(TransformTest, DeserializeReadsTheFullEntityForm) {
    struct Case {
        const char* json;
        float x, y, z, rot, scaleX, scaleY;
        std::vector<std::string> complaints; // keys named on the error stream
    };
    const Case cases[] = {
        {R"({"x": 1, "y": 2.5, "z": 3, "rot": 0.5, "scalex": 2, "scaley": 4})", 1, 2.5f, 3, 0.5f, 2, 4, {}},
        {R"({"x": 1, "scalex": 0, "scaley": 0.0})", 1, 0, 0, 0, 1, 1, {}},
        {R"({})", 0, 0, 0, 0, 1, 1, {}},
        {R"({"x": "abc", "y": 2, "scaley": true, "rot": null})", 0, 2, 0, 0, 1, 1, {"x", "scaley", "rot"}},
        {R"([1, 2])", 0, 0, 0, 0, 1, 1, {}},
    };
    // A missing key resets its value: x, y, z and rot to 0, even though make() starts z at 1, and
    // the scales to 1. A scale of 0 also reads as 1, with no complaint. A value of the wrong type
    // is named on stderr and gets its default. An array is not read at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value object = tork::test::parseJson(c.json);
        Entity& e = make("E");
        testing::internal::CaptureStderr();
        tf(e).deserialize(object);
        const std::string err = testing::internal::GetCapturedStderr();

        expectVec(tf(e).getPosition(), c.x, c.y, c.z);
        EXPECT_FLOAT_EQ(tf(e).getRotation(), c.rot);
        // deserialize never sets initialRotation, so it stays 0 even when "rot" is 0.5.
        EXPECT_EQ(tf(e).initialRotation, 0.0f);
        EXPECT_FLOAT_EQ(tf(e).getScale().x, c.scaleX);
        EXPECT_FLOAT_EQ(tf(e).getScale().y, c.scaleY);
        for (const std::string& key : c.complaints)
            EXPECT_NE(err.find("\"" + key + "\""), std::string::npos) << err;
        // Input that is not an object must draw a complaint, and an object with no bad keys must
        // leave stderr empty.
        if (!object.isObject()) {
            EXPECT_NE(err, "");
        } else if (c.complaints.empty()) {
            EXPECT_EQ(err, "");
        }
    }
}

} // namespace
