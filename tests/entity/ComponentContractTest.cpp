// What every component promises, checked once for each of the small components: a clone is a
// separate copy with the same owner and every field, a blueprint copy carries its own, the writer
// adds its member beside the others and refuses a value that is no object, and what a component
// with a reader writes reads back to the same object.
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "audio/AudioComponent.h"
#include "core/MemoryManager.h"
#include "core/Vector2D.h"
#include "entity/Entity.h"
#include "entity/ReadContext.h"
#include "graphics/Camera.h"
#include "simulation/ElevatorComponent.h"
#include "simulation/Goo.h"
#include "simulation/PressurePlateComponent.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::Entity;
using tork::Vec3;

namespace {

// One trait per component: its type and member name, how to build one and give it values that
// differ from the defaults, how to compare two, and its reader when it has one.
struct CameraCase {
    using Type = tork::Camera;
    // Checked exactly by the writer test, which also expects the single error line written for a
    // non-object to contain it.
    static constexpr const char* MEMBER = "CameraComponent";
    static constexpr bool READ_BACK = false; // written as null; no reader restores it
    // The component comes from the engine allocator with its owner already set, so the clone test
    // frees its copy with tork::memory::destroy and not with delete.
    static Type* make(Entity& owner) { return tork::allocateComponent<Type>(&owner); }
    // Position, zoom and projection are all moved, so a clone that kept a fresh camera's values
    // for any of them fails expectSame.
    static void vary(Type& c) {
        c.setPosition(tork::Vec2(40.0f, 30.0f));
        c.setZoom(2.0f);
        c.setProjection(tork::ORTHO);
    }
    // x and y are compared as plain fields even though vary sets them together through
    // setPosition.
    static void expectSame(const Type& a, const Type& b) {
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.zoom, b.zoom);
        EXPECT_EQ(a.projection, b.projection);
    }
    // Never called for the camera: READ_BACK is false, so the round-trip test returns before
    // reading.
    static void readFull(Entity&, const Json::Value&) {}
};

struct AudioCase {
    using Type = tork::AudioComponent;
    // The doubled "Component" is the exact member the writer must add; the test matches the string
    // as it stands.
    static constexpr const char* MEMBER = "AudioComponentComponent";
    static constexpr bool READ_BACK = false;
    static Type* make(Entity& owner) { return tork::allocateComponent<Type>(&owner); }
    // Only the music volume is varied; the play counter is compared at whatever value a new
    // component starts with.
    static void vary(Type& c) { c.getSound().setMusicVolume(0.25f); }
    static void expectSame(const Type& a, const Type& b) {
        EXPECT_EQ(a.getSound().getMusicVolume(), b.getSound().getMusicVolume());
        EXPECT_EQ(a.getSound().getPlayCounter(), b.getSound().getPlayCounter());
        // This compares addresses, not values: a clone that shared the source's device would pass
        // the two checks above and fail only here.
        EXPECT_NE(&a.getSound().getDevice(), &b.getSound().getDevice()) << "each has its own service";
    }
    static void readFull(Entity&, const Json::Value&) {}
};

struct GooCase {
    using Type = tork::Goo;
    static constexpr const char* MEMBER = "GooComponent";
    static constexpr bool READ_BACK = true;
    // The six constructor values are distinct and non-zero, so a copy that swapped two settings or
    // dropped one to zero shows up in expectSame.
    static Type* make(Entity& owner) {
        return tork::allocateComponent<Type>(&owner, 10.0f, 20.0f, 0.5f, 0.75f, 1.25f, 3.0f);
    }
    // state and timer are runtime fields the constructor does not take, so the clone must copy
    // them as well as the settings.
    static void vary(Type& c) {
        c.state = 2;
        c.timer = 9.0f;
    }
    static void expectSame(const Type& a, const Type& b) {
        EXPECT_EQ(a.normalSpeed, b.normalSpeed);
        EXPECT_EQ(a.retreatSpeed, b.retreatSpeed);
        EXPECT_EQ(a.riseDuration, b.riseDuration);
        EXPECT_EQ(a.fallDuration, b.fallDuration);
        EXPECT_EQ(a.retreatDuration, b.retreatDuration);
        EXPECT_EQ(a.stationaryDuration, b.stationaryDuration);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.timer, b.timer);
    }
    // Reads the written member into a fresh entity with a default ReadContext; the round-trip test
    // counts any error lines it writes.
    static void readFull(Entity& e, const Json::Value& member) {
        Type::readFull(e, member, tork::ReadContext());
    }
};

struct ElevatorCase {
    using Type = tork::ElevatorComponent;
    static constexpr const char* MEMBER = "ElevatorComponent";
    static constexpr bool READ_BACK = true;
    // The end position is negative and every value has a short binary fraction, so a sign lost in
    // writing or reading shows under exact comparison.
    static Type* make(Entity& owner) { return tork::allocateComponent<Type>(&owner, 40.0f, 128.5f, -64.25f); }
    static void vary(Type& c) { c.speed = 7.5f; }
    static void expectSame(const Type& a, const Type& b) {
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.startPosY, b.startPosY);
        EXPECT_EQ(a.endPosY, b.endPosY);
    }
    static void readFull(Entity& e, const Json::Value& member) {
        Type::readFull(e, member, tork::ReadContext());
    }
};

struct PressurePlateCase {
    using Type = tork::PressurePlateComponent;
    static constexpr const char* MEMBER = "PressurePlateComponent";
    static constexpr bool READ_BACK = true;
    static Type* make(Entity& owner) { return tork::allocateComponent<Type>(&owner); }
    // All three fields move off their starting values, so a clone or writer that skips one is
    // caught.
    static void vary(Type& c) {
        c.pressed = true;
        c.startPos = Vec3(1, 2, 3);
        c.endPos = Vec3(4, 5, 6);
    }
    static void expectSame(const Type& a, const Type& b) {
        EXPECT_EQ(a.pressed, b.pressed);
        EXPECT_EQ(a.startPos, b.startPos);
        EXPECT_EQ(a.endPos, b.endPos);
    }
    static void readFull(Entity& e, const Json::Value& member) {
        Type::readFull(e, member, tork::ReadContext());
    }
};

// Each test below runs once per Case in Components; the Case supplies the type and its hooks, the
// fixture supplies make, makeBlueprint, cloneOf and errorLines.
template <class Case> class ComponentContractTest : public testsupport::ComponentFixture {
protected:
    using T = typename Case::Type;

    // A component with values of its own, added to a new entity.
    T& added(Entity& owner) {
        // vary runs before addComponent, so the values are in place when the entity takes the
        // component.
        T* component = Case::make(owner);
        EXPECT_NE(component, nullptr);
        Case::vary(*component);
        owner.addComponent(component);
        // The reference comes back through getComponent, so every test works on the instance the
        // entity itself stores.
        return *owner.getComponent<T>();
    }
};

using Components = ::testing::Types<CameraCase, AudioCase, GooCase, ElevatorCase, PressurePlateCase>;
// Registers the five cases; a new small component joins the contract by adding its Case to
// Components.
TYPED_TEST_SUITE(ComponentContractTest, Components);

TYPED_TEST(ComponentContractTest, CloneIsASeparateCopyWithTheSameOwnerAndEveryField) {
    using T = typename TypeParam::Type;
    Entity& owner = this->make("owner");
    T& source = this->added(owner);
    // clone hands back a bare Component pointer that the test owns until it destroys it at the
    // end.
    tork::Component* copy = source.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    // ASSERT rather than EXPECT, since the static_cast below is only valid if the copy has the
    // concrete type.
    ASSERT_NE(dynamic_cast<T*>(copy), nullptr);
    // The copy keeps the source's owner; only the blueprint copy below is moved to a new entity.
    EXPECT_EQ(copy->getGameObject(), &owner);
    TypeParam::expectSame(source, *static_cast<T*>(copy));
    tork::memory::destroy(copy);
}

TYPED_TEST(ComponentContractTest, ABlueprintCopyCarriesACopyOfItsOwn) {
    using T = typename TypeParam::Type;
    Entity& blueprint = this->makeBlueprint("Thing");
    T& source = this->added(blueprint);
    // cloneOf copies the whole entity, so the component must come along as a second instance
    // pointing at the new entity.
    Entity& copy = this->cloneOf(blueprint);
    T* carried = copy.getComponent<T>();
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(carried, &source);
    EXPECT_EQ(carried->getGameObject(), &copy);
    TypeParam::expectSame(source, *carried);
}

TYPED_TEST(ComponentContractTest, TheWriterAddsItsMemberBesideTheOthersAndRefusesANonObject) {
    Entity& owner = this->make("owner");
    auto& component = this->added(owner);
    // out already holds a Name member, so size 2 afterwards shows the writer added exactly one
    // member and kept the one it found.
    Json::Value out(Json::objectValue);
    out["Name"] = "owner";
    component.serialize(out);
    EXPECT_TRUE(out.isMember(TypeParam::MEMBER));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out["Name"], "owner");

    // Writing into a string value must produce exactly one error line naming the member and leave
    // the value untouched.
    Json::Value notObject("text");
    std::string err;
    EXPECT_EQ(this->errorLines([&] { component.serialize(notObject); }, &err), 1);
    EXPECT_NE(err.find(TypeParam::MEMBER), std::string::npos) << err;
    EXPECT_EQ(notObject, Json::Value("text"));
}

// Components without a reader are written as null and come back from no file.
TYPED_TEST(ComponentContractTest, WriteReadWriteGivesTheSameObject) {
    using T = typename TypeParam::Type;
    Entity& owner = this->make("owner");
    Json::Value first(Json::objectValue);
    this->added(owner).serialize(first);
    // A component without a reader is still written under its member, as null, and the test stops
    // there.
    if (!TypeParam::READ_BACK) {
        ASSERT_TRUE(first.isMember(TypeParam::MEMBER)) << first.toStyledString();
        EXPECT_TRUE(first[TypeParam::MEMBER].isNull());
        return;
    }
    Entity& loaded = this->make("loaded");
    // Reading the member back must write no error lines and attach the component to the fresh
    // entity.
    EXPECT_EQ(this->errorLines([&] { TypeParam::readFull(loaded, first[TypeParam::MEMBER]); }), 0);
    ASSERT_NE(loaded.template getComponent<T>(), nullptr);
    Json::Value second(Json::objectValue);
    loaded.template getComponent<T>()->serialize(second);
    // Both objects hold only the member, so whole-object equality checks every written field
    // against the second write.
    EXPECT_EQ(first, second);
}

} // namespace
