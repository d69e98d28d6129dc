/*
 * Tests for Entity's component store and its parent and child links. Every test runs on an
 * InstalledBlock fixture whose TearDown expects zero used bytes, so each component and heap entity
 * a test makes must be given back by the time the test ends. Probe counts its destructions through
 * a test-owned int, which shows when the entity, not the test, freed a component. Goo and
 * SpecialTransform are subclasses that show lookups and removals match the exact run-time class
 * only. Refused operations are checked through captured stderr, then through the state the entity
 * keeps afterwards.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "support/InstalledBlock.h"

using tork::allocateComponent;
using tork::Component;
using tork::Entity;
using tork::Transform;

namespace entitytest {

// Counts its destructions so tests see that the entity, not the test, destroyed it.
struct Probe : Component {
    // A null destroyed pointer makes the destructor count nothing, so a Probe can be made without
    // a counter.
    Probe(Entity* owner, int* destroyed = nullptr, int value = 0)
        : Component(owner), destroyed(destroyed), value(value) {}
    ~Probe() override {
        if (destroyed) ++*destroyed;
    }
    // The clone copies destroyed and value as well, so a clone reports to the same counter as its
    // source; the blueprint test relies on this.
    Component* clone() const override { return tork::memory::create<Probe>(*this); }
    void serialize(Json::Value&) const override {}

    // Points at a counter owned by the test, which must outlive the Probe.
    int* destroyed = nullptr;
    int value = 0;
};

// Derives from Probe, so removing Goo from an entity that holds a Probe shows the removal does not
// match by base class.
struct Goo : Probe {
    using Probe::Probe;
    Component* clone() const override { return tork::memory::create<Goo>(*this); }
};

// Adds nothing to Transform; only its distinct run-time type matters to the tests.
struct SpecialTransform : Transform {
    using Transform::Transform;
};

} // namespace entitytest

using entitytest::Goo;
using entitytest::Probe;
using entitytest::SpecialTransform;

namespace {

// The block is installed for the whole test, so every allocateComponent and memory::create call is
// counted in usedBytes.
class EntityTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(block.usedBytes(), 0u) << "a component or entity was not given back";
    }

    // 1u << 20 gives a block of 1048576 bytes.
    tork::test::InstalledBlock block{1u << 20};
};

TEST_F(EntityTest, NewEntityMatchesNoNumberAndHoldsNothing) {
    Entity e;
    EXPECT_EQ(e.id, Entity::NO_ID);
    EXPECT_EQ(e.fileId, Entity::NO_ID);
    EXPECT_EQ(Entity::NO_ID, 0xFFFFFFFFu);
    EXPECT_TRUE(e.active);
    EXPECT_FALSE(e.transient);
    EXPECT_FALSE(e.isBlueprint);
    EXPECT_FALSE(e.selected);
    EXPECT_EQ(e.parent, nullptr);
    EXPECT_TRUE(e.getComponents().empty());
    EXPECT_EQ(e.getComponent<Transform>(), nullptr);
    EXPECT_FALSE(e.hasComponent<Transform>());

    // Per the checks below, the first argument sets active and the second sets transient.
    Entity particle(false, true);
    EXPECT_FALSE(particle.getActive());
    EXPECT_TRUE(particle.transient);
}

// Each way of adding a second Transform is refused with one stderr line naming the type and the
// entity. The first Transform stays, and the refused one is destroyed by the entity.
TEST_F(EntityTest, DuplicateKeepsTheFirstAndDestroysTheSecond) {
    enum class Way { StaticType, RunTimeType, SamePointerAgain };
    for (Way way : {Way::StaticType, Way::RunTimeType, Way::SamePointerAgain}) {
        SCOPED_TRACE(static_cast<int>(way));
        Entity fox;
        fox.name = "Fox";
        Transform* first = allocateComponent<Transform>(&fox, 1.0f, 2.0f);
        fox.addComponent(first);
        // Allocating the second Transform raises usedBytes, so finding this value again afterwards
        // shows the refused one was freed.
        const auto usedWithFirst = block.usedBytes();

        // With SamePointerAgain the refused pointer is the one already held; the position check
        // below shows it was not destroyed.
        Transform* second =
            way == Way::SamePointerAgain ? first : allocateComponent<Transform>(&fox, 5.0f, 6.0f);
        testing::internal::CaptureStderr();
        if (way == Way::RunTimeType)
            fox.addComponent(static_cast<Component*>(second));
        else
            fox.addComponent(second);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Type:\"tork::Transform\" already exist in \"Fox\"!\n");

        EXPECT_EQ(fox.getComponent<Transform>(), first);
        EXPECT_EQ(fox.getComponents().size(), 1u);
        EXPECT_EQ(block.usedBytes(), usedWithFirst);
        EXPECT_FLOAT_EQ(first->getPosition().x, 1.0f); // the kept one is intact
    }
}

TEST_F(EntityTest, RemoveDestroysTheComponentOrReportsItMissing) {
    int destroyed = 0;
    Entity e;
    e.name = "Fox";
    e.addComponent(allocateComponent<Probe>(&e, &destroyed));
    e.addComponent(allocateComponent<Transform>(&e));
    const auto used = block.usedBytes();

    testing::internal::CaptureStderr();
    // The entity holds a Probe but no Goo, so nothing is removed or freed. The message has no
    // trailing newline.
    e.removeComponent<Goo>();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error removing component of type: \"entitytest::Goo\". Compoenet not found!");
    EXPECT_EQ(e.getComponents().size(), 2u);
    EXPECT_EQ(block.usedBytes(), used);

    // Removal destroys the component, which the counter and the drop in usedBytes both show.
    e.removeComponent<Probe>();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(e.hasComponent<Probe>());
    EXPECT_TRUE(e.hasComponent<Transform>());
    EXPECT_LT(block.usedBytes(), used);
}

TEST_F(EntityTest, RunTimeTypedComponentIsFoundByItsExactClassOnly) {
    Entity e;
    // The component is passed as Component*, so the entity has to take its type at run time rather
    // than from the template argument.
    Component* special = allocateComponent<SpecialTransform>(&e, 3.0f, 4.0f);
    e.addComponent(special);

    EXPECT_EQ(e.getComponent<SpecialTransform>(), special);
    EXPECT_EQ(e.getComponent<Transform>(), nullptr);
    EXPECT_FALSE(e.hasComponent<Transform>());
    EXPECT_FALSE(e.hasComponent<Component>());
    EXPECT_EQ(e.getComponent<Probe>(), nullptr);

    // These objects live on the stack with no owner and are never added. They serve only as type
    // samples for hasComponent(Component*).
    SpecialTransform sameType(nullptr);
    Transform baseType(nullptr);
    EXPECT_TRUE(e.hasComponent(&sameType));
    EXPECT_FALSE(e.hasComponent(&baseType));
    EXPECT_FALSE(e.hasComponent(nullptr));

    testing::internal::CaptureStderr();
    // Both null adds print to stderr and leave the single component in place.
    e.addComponent(static_cast<Component*>(nullptr));
    e.addComponent(static_cast<Transform*>(nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(e.getComponents().size(), 1u);
}

// Copying a blueprint yields an instance. The name and active flag are copied, and prefabName
// becomes the blueprint's name. The tag, flags, ids and hierarchy are reset, and each component is
// cloned.
TEST_F(EntityTest, BlueprintCloneCopiesWhatAnInstanceNeeds) {
    int destroyed = 0;
    // The blueprint is made inactive, so the copy's getActive() being false shows the flag is
    // copied.
    Entity blueprint(false);
    blueprint.name = "Fox";
    blueprint.tag = "Creature";
    blueprint.prefabName = "Older";
    blueprint.isBlueprint = true;
    blueprint.selected = true;
    blueprint.transient = true;
    blueprint.id = 7;
    blueprint.fileId = 3;
    Entity child;
    blueprint.children.push_back(&child);
    blueprint.childIds.push_back(3);
    blueprint.addComponent(allocateComponent<Transform>(&blueprint, 1.0f, 2.0f, 0.5f, 2.0f, 3.0f));
    blueprint.addComponent(allocateComponent<Probe>(&blueprint, &destroyed, 42));

    {
        // The copy is a stack object, so its cloned components must be destroyed by its destructor
        // for TearDown to pass.
        Entity copy(blueprint);
        EXPECT_EQ(copy.getName(), "Fox");
        EXPECT_EQ(copy.prefabName, "Fox");
        EXPECT_EQ(copy.getTag(), "");
        EXPECT_FALSE(copy.getActive());
        EXPECT_FALSE(copy.isBlueprint);
        EXPECT_FALSE(copy.selected);
        EXPECT_FALSE(copy.transient);
        EXPECT_TRUE(copy.children.empty());
        EXPECT_TRUE(copy.childIds.empty());
        EXPECT_EQ(copy.parent, nullptr);
        EXPECT_EQ(copy.id, Entity::NO_ID);
        EXPECT_EQ(copy.fileId, Entity::NO_ID);

        Transform* t = copy.getComponent<Transform>();
        Probe* p = copy.getComponent<Probe>();
        ASSERT_NE(t, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(t, blueprint.getComponent<Transform>());
        EXPECT_NE(p, blueprint.getComponent<Probe>());
        EXPECT_EQ(copy.getComponents().size(), 2u);
        EXPECT_FLOAT_EQ(t->getPosition().y, 2.0f);
        EXPECT_FLOAT_EQ(t->getScale().y, 3.0f);
        EXPECT_EQ(p->value, 42);

        // Until re-pointed, the clones still name the blueprint.
        EXPECT_EQ(t->getGameObject(), &blueprint);
        // setComponentsOwner re-points every component of the copy and leaves the blueprint's
        // components as they were.
        copy.setComponentsOwner(&copy);
        EXPECT_EQ(t->getGameObject(), &copy);
        EXPECT_EQ(p->getGameObject(), &copy);
        EXPECT_EQ(blueprint.getComponent<Transform>()->getGameObject(), &blueprint);
    }
    // The clone shares the blueprint probe's counter, so a count of 1 means only the copy's probe
    // died.
    EXPECT_EQ(destroyed, 1); // the copy's own probe, not the blueprint's
    EXPECT_NE(blueprint.getComponent<Probe>(), nullptr);
}

TEST_F(EntityTest, TeardownFreesComponentsAndLeavesChildrenAlive) {
    int parentDestroyed = 0, childDestroyed = 0;
    // Made through memory::create, so the entities themselves count in usedBytes.
    Entity* parent = tork::memory::create<Entity>();
    Entity* child = tork::memory::create<Entity>();
    ASSERT_TRUE(parent && child);
    parent->addComponent(allocateComponent<Transform>(parent));
    parent->addComponent(allocateComponent<Probe>(parent, &parentDestroyed));
    child->addComponent(allocateComponent<Probe>(child, &childDestroyed, 9));
    ASSERT_TRUE(parent->addChild(child));

    // Destroying the parent frees its own two components but not its child, whose Probe still
    // holds 9.
    tork::memory::destroy(parent);
    EXPECT_EQ(parentDestroyed, 1);
    EXPECT_EQ(childDestroyed, 0);
    ASSERT_NE(child->getComponent<Probe>(), nullptr);
    EXPECT_EQ(child->getComponent<Probe>()->value, 9);

    tork::memory::destroy(child);
    EXPECT_EQ(childDestroyed, 1);
    // The fixture checks that every byte went back.
}

// Each refusal returns false and prints one line naming both entities. The checks after the loop
// show that no link, child list or childIds entry changed.
TEST_F(EntityTest, AddChildRefusesWhatWouldBreakTheHierarchy) {
    // root -> middle -> leaf; other stands alone.
    Entity root, middle, leaf, other;
    root.name = "Root";
    middle.name = "Middle";
    leaf.name = "Leaf";
    other.name = "Other";
    // These ids are what childIds records, for example 12 for leaf under middle.
    middle.id = 11;
    leaf.id = 12;
    ASSERT_TRUE(root.addChild(&middle));
    ASSERT_TRUE(middle.addChild(&leaf));
    EXPECT_EQ(leaf.parent, &middle);
    ASSERT_EQ(middle.children.size(), 1u);
    EXPECT_EQ(middle.children[0], &leaf);
    EXPECT_EQ(middle.childIds, std::vector<std::int32_t>{12});

    struct Case {
        const char* what;
        Entity* parent;
        Entity* child;
        // The quoted name the message must contain besides the parent's name. For a null child it
        // is the parent's name again.
        std::string mustName;
    };
    const Case cases[] = {
        {"null child", &other, nullptr, "\"Other\""},
        {"itself", &other, &other, "\"Other\""},
        {"second parent", &other, &leaf, "\"Leaf\""},
        {"child already under this parent", &middle, &leaf, "\"Leaf\""},
        {"ancestor", &leaf, &root, "\"Root\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.parent->addChild(c.child));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("\"" + c.parent->name + "\""), std::string::npos) << err;
        EXPECT_NE(err.find(c.mustName), std::string::npos) << err;
        // The first newline being the last character means the message is exactly one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
    }
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_EQ(leaf.parent, &middle);
    EXPECT_TRUE(other.children.empty());
    EXPECT_TRUE(leaf.children.empty());
    EXPECT_EQ(middle.children.size(), 1u);
    EXPECT_EQ(middle.childIds, std::vector<std::int32_t>{12});
    EXPECT_TRUE(other.childIds.empty());
}

// The editor's hierarchy reads childIds beside children: re-parenting keeps the two in step.
TEST_F(EntityTest, ChildNumbersFollowTheChildren) {
    // Children are added in the order a, b, c, so childIds lists 1, 2, 3 in that order.
    Entity parent, a, b, c, stranger;
    a.id = 1;
    b.id = 2;
    c.id = 3;
    for (Entity* child : {&a, &b, &c})
        ASSERT_TRUE(parent.addChild(child));
    EXPECT_EQ(parent.childIds, (std::vector<std::int32_t>{1, 2, 3}));

    // Removing b drops its entry from both vectors at the same position and clears b.parent.
    EXPECT_TRUE(parent.removeChild(&b));
    EXPECT_EQ(parent.children, (std::vector<Entity*>{&a, &c}));
    EXPECT_EQ(parent.childIds, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(b.parent, nullptr);

    // Not a child: nothing changes, and the unlinked entity may be linked anew elsewhere.
    EXPECT_FALSE(parent.removeChild(&stranger));
    // b was already removed, so a second removal is refused just like a stranger's.
    EXPECT_FALSE(parent.removeChild(&b));
    EXPECT_FALSE(parent.removeChild(nullptr));
    EXPECT_EQ(parent.childIds, (std::vector<std::int32_t>{1, 3}));
    // An unlinked entity can take a new parent. Here b goes under c, which is itself still a child
    // of parent.
    ASSERT_TRUE(c.addChild(&b));
    EXPECT_EQ(c.childIds, std::vector<std::int32_t>{2});
    // Removing c leaves its own child b attached to it.
    EXPECT_TRUE(parent.removeChild(&c));
    EXPECT_EQ(parent.childIds, std::vector<std::int32_t>{1});
    EXPECT_EQ(b.parent, &c);
}

} // namespace
