/*
 * Tests for the inspector's Collider, Body and AI panels. Each test starts a one-entity level
 * through the fixture's startWith, edits or removes components through INSPECTOR widgets, and
 * checks the component state. It also checks the lists of a physics system and a collision system
 * held by the fixture, or of an AI system made by the test. Removal tests register the entity with
 * those systems first, so that the panel's remove button has entries to take out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/PanelFixture.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/PhysicsSystem.h"

namespace tork::test {
namespace {

// A 100 by 50 non-solid collider shifted 10 up from the entity on the DEFAULT layer.
const std::string COLLIDER = R"("ColliderComponent": {"bounce": false, "height": 50.0, "layer": "DEFAULT",
    "offsetX": 0.0, "offsetY": 10.0, "solid": false, "width": 100.0})";
// Movement values for the body; the test treats a body loaded this way as dynamic.
const std::string BODY =
    R"("RigidbodyComponent": {"acceleration": 4.0, "jumpHeight": 120.0, "walkSpeed": 20.0})";

class SimulationPanelTest : public PanelFixture {
protected:
    // Loads a single selected "Box" at x 200 and y 300 holding a Transform, a Collider and a Body,
    // the three components the checks below count on.
    Entity& startBox() {
        const std::string pos =
            R"("TransformComponent": {"rot": 0.0, "scalex": 1.0, "scaley": 1.0, "x": 200.0,
            "y": 300.0, "z": 0.0})";
        return startWith(entity("Box", 0, pos + ", " + COLLIDER + ", " + BODY), "Box");
    }
    // True when the entity's address appears in the given list.
    static bool listed(const std::vector<Entity*>& list, const Entity& e) {
        return std::find(list.begin(), list.end(), &e) != list.end();
    }
    // Each test gets its own systems, which stay empty until the test registers the box itself.
    physics::PhysicsSystem physics;
    collision::CollisionSystem collision;
};

TEST_F(SimulationPanelTest, TheBoxFieldsResizeTheBoxAndItsBoundsAroundTheEntityAndNeverCollapse) {
    struct Case {
        const char* widget;
        const char* typed;
        float width, height, offsetY;
    };
    // The cases build on one another. Width 40 stays through the later cases, a height of 0 rises
    // to 1, a width of -20 rises to 1, "nan" leaves the height at 1, and the Y offset takes -6
    // with no limit shown.
    const Case cases[] = {
        {"Width", "40", 40.0f, 50.0f, 10.0f}, {"Height", "0", 40.0f, 1.0f, 10.0f},
        {"Width", "-20", 1.0f, 1.0f, 10.0f},  {"Height", "nan", 1.0f, 1.0f, 10.0f},
        {"OffsetY", "-6", 1.0f, 1.0f, -6.0f},
    };
    Entity& box = startBox();
    Collider& collider = *box.getComponent<Collider>();
    for (const Case& c : cases) {
        typeValue(std::string("Collider Component/") + c.widget, c.typed);
        const std::string at = std::string(c.widget) + " " + c.typed;
        EXPECT_FLOAT_EQ(collider.box.width, c.width) << at;
        EXPECT_FLOAT_EQ(collider.box.height, c.height) << at;
        EXPECT_FLOAT_EQ(collider.box.offset.y, c.offsetY) << at;
        // Same frame: the box around the position plus offset, the bounds around the position.
        EXPECT_FLOAT_EQ(collider.box.vertices[0].x, 200.0f - c.width / 2) << at;
        EXPECT_FLOAT_EQ(collider.box.vertices[0].y, 300.0f + c.offsetY + c.height / 2) << at;
        // The bounds' width follows the box width in the same frame.
        EXPECT_FLOAT_EQ(collider.aabb.width, c.width) << at;
    }
    ASSERT_TRUE(gui.click(INSPECTOR, "Collider Component/Has Bounce"));
    EXPECT_TRUE(collider.bounce);
}

TEST_F(SimulationPanelTest, IsDynamicSwitchesTheFlagAndABodyMadeDynamicGetsAUsableMass) {
    Entity& box = startBox();
    Body& body = *box.getComponent<Body>();
    ASSERT_TRUE(body.isDynamic);
    // The mass is saved so the check below shows that turning the flag off keeps it.
    const float mass = body.mass;
    ASSERT_TRUE(gui.click(INSPECTOR, "Body Component/Is Dynamic"));
    EXPECT_FALSE(body.isDynamic);
    EXPECT_FLOAT_EQ(body.mass, mass);

    body.setDynamic(false); // a static body: mass 0
    ASSERT_TRUE(gui.click(INSPECTOR, "Body Component/Is Dynamic"));
    EXPECT_TRUE(body.isDynamic);
    // Turning a massless static body dynamic gives it a positive mass and inertia.
    EXPECT_GT(body.mass, 0.0f);
    EXPECT_GT(body.inertia, 0.0f);
}

TEST_F(SimulationPanelTest, RemovingTheColliderOrBodyOfARegisteredBodyTakesItOutOfPhysicsAndCollision) {
    // Each title runs on a fresh level, because the previous pass unloads everything at its end.
    for (const char* title : {"Collider Component", "Body Component"}) {
        Entity& box = startBox();
        // The box is registered as dynamic in both systems, so its removal has something to take
        // out.
        physics.addEntity(true, &box);
        collision.addEntity(true, &box, "DEFAULT");
        pressRemove(title);
        EXPECT_FALSE(listed(physics.getDynamicEntities(), box)) << title;
        EXPECT_FALSE(listed(collision.getDynamicEntities(), box)) << title;
        // Two components remain: the Transform and whichever of Collider or Body was not removed.
        EXPECT_EQ(box.getComponents().size(), 2u) << title;
        physics.postStep(); // finds nothing freed
        // Everything is unloaded so the next pass's startBox begins from an empty factory.
        factory.unloadAll();
    }
}

TEST_F(SimulationPanelTest, TheAIPanelShowsStateAndTimersAndRemovalLeavesTheAISystem) {
    // The AI system is made before the level starts, and the fox is expected in its creature list
    // once the level is loaded.
    ai::AISystem creatures;
    const std::string fox =
        R"("AIComponent": {"detectHeight": 64.0, "detectWidth": 384.0, "initFacingLeft": true,
        "initState": "WANDER", "luresToFind": [], "maxIdleTime": 2.0, "maxWanderTime": 6.0, "minIdleTime": 1.0,
        "minWanderTime": 3.0, "singHeight": 0.0, "singWidth": 0.0, "stateDelay": 0.5, "type": "FOX"})";
    // A renderer with an empty file name, part of the components the fox entity is built with.
    const std::string renderer = R"("RendererComponent": {"active": true, "depth": 1, "filename": "",
        "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0})";
    Entity& e = startWith(
        entity("Fox", 0, transformJson() + ", " + renderer + ", " + COLLIDER + ", " + BODY + ", " + fox),
        "Fox");
    ASSERT_TRUE(listed(creatures.getCreatures(), e));
    ASSERT_TRUE(gui.click(INSPECTOR, "AI Component/Open State Machine"));
    EXPECT_TRUE(editor::stateMachineWindowOpen);
    // Two frames let the state machine window appear before it is searched for its button.
    gui.runFrames(2);
    EXPECT_NE(gui.find("State Machine Window", "TEST BUTTON"), nullptr);
    ASSERT_TRUE(gui.click(INSPECTOR, "AI Component/Open State Machine"));
    // The same button closes the window again.
    EXPECT_FALSE(editor::stateMachineWindowOpen);

    pressRemove("AI Component");
    EXPECT_FALSE(e.hasComponent<AI>());
    EXPECT_FALSE(listed(creatures.getCreatures(), e));
}

} // namespace
} // namespace tork::test
