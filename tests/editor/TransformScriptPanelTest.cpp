#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/EditorGizmo.h"
#include "editor/PanelFixture.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"

namespace tork::test {
namespace {

constexpr const char* RENDERER = R"("RendererComponent": {"active": true, "depth": 1, "filename": "",
    "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0})";

class TransformScriptPanelTest : public PanelFixture {
protected:
    // P with the children C1 (which has the child G) and C2 without a Transform.
    Entity& startFamily() {
        const std::string level =
            entity("P", 0, transformJson(10.0f) + R"(, "Childs": [{"ID": 1}, {"ID": 2}])") + "," +
            entity("C1", 1, transformJson(100.0f) + R"(, "Childs": [{"ID": 3}])") + "," +
            entity("C2", 2, "") + "," + entity("G", 3, transformJson(200.0f));
        return startWith(level, "P");
    }
    Transform& transformOf(const char* name) { return *entityNamed(name)->getComponent<Transform>(); }
    // Presses the mouse on the Rotation field, whose centre it returns: moving it then drags.
    ImVec2 pressRotation() {
        GuiDriver::Item field;
        EXPECT_TRUE(gui.locate(INSPECTOR, "Transform Component/Rotation", field));
        gui.moveMouse(field.centre());
        ImGui::GetIO().MouseDown[0] = true;
        gui.frame();
        return field.centre();
    }
};

TEST_F(TransformScriptPanelTest, EditsMoveTheEntityAndCarryItsChildrenByTheSameAmount) {
    struct Case {
        const char* widget;
        const char* typed;
        float p, c1, g; // the edited value of P, its child C1 and grandchild G afterwards
    };
    const Case cases[] = {
        {"X", "25", 25.0f, 115.0f, 215.0f},
        {"Y", "-4", -4.0f, -4.0f, -4.0f},
        {"Scale X", "3", 3.0f, 3.0f, 3.0f},
        {"Scale Z", "0.5", 0.5f, 0.5f, 0.5f},
        // The field is in degrees; the Transform keeps radians.
        {"Rotation", "90", 1.5707964f, 1.5707964f, 1.5707964f},
        // A typed value outside 0 to 360 is folded into it: -30 is 330, a turn by 240 from 90.
        // NaN is refused.
        {"Rotation", "-30", 5.7595863f, 5.7595863f, 5.7595863f},
        {"X", "nan", 25.0f, 115.0f, 215.0f},
    };
    const auto field = [](const Transform& t, const std::string& widget) {
        if (widget == "X") return t.position.x;
        if (widget == "Y") return t.position.y;
        if (widget == "Scale X") return t.scale.x;
        if (widget == "Scale Z") return t.scale.z;
        return t.rotation;
    };
    startFamily();
    for (const Case& c : cases) {
        typeValue(std::string("Transform Component/") + c.widget, c.typed);
        EXPECT_FLOAT_EQ(field(transformOf("P"), c.widget), c.p) << c.widget << " " << c.typed;
        EXPECT_FLOAT_EQ(field(transformOf("C1"), c.widget), c.c1) << c.widget << " " << c.typed;
        EXPECT_FLOAT_EQ(field(transformOf("G"), c.widget), c.g) << c.widget << " " << c.typed;
    }
    EXPECT_FALSE(entityNamed("C2")->hasComponent<Transform>());
}

// A turn of the gizmo to the left leaves the rotation below 0 (here -34.48 degrees): the field
// shows it folded into 0 to 360 (325.52), and a drag of 5 pixels or a typed value turns it on
// from there by the edited amount; the children turn by the same amount.
TEST_F(TransformScriptPanelTest, RotationIsShownAndEditedFrom0To360) {
    constexpr float PER_DEGREE = 0.017453292f;
    startFamily();
    Transform& p = transformOf("P");
    p.rotation = -34.48f * PER_DEGREE;
    gui.frame();
    const ImVec2 centre = pressRotation();
    gui.moveMouse(ImVec2(centre.x + 5.0f, centre.y));
    gui.frame();
    ImGui::GetIO().MouseDown[0] = false;
    gui.runFrames(2);
    EXPECT_NEAR(p.rotation / PER_DEGREE, -29.48f, 0.01f);
    EXPECT_NEAR(transformOf("C1").rotation / PER_DEGREE, 5.0f, 0.01f);
    typeValue("Transform Component/Rotation", "330");
    EXPECT_NEAR(p.rotation / PER_DEGREE, -30.0f, 0.01f);
    // Whole turns are kept: 2 turns and 10 degrees show as 10, and 20 typed makes it 2 turns and 20.
    p.rotation = 730.0f * PER_DEGREE;
    gui.frame();
    typeValue("Transform Component/Rotation", "20");
    EXPECT_NEAR(p.rotation / PER_DEGREE, 740.0f, 0.01f);
    // A whole turn back, as a float, lies a hair below -360: 360 within the turn before. It shows
    // as 0, so 10 typed turns it on by 10, to -350, not back by 350 to -710.
    p.rotation = static_cast<float>(-2.0 * M_PI);
    gui.frame();
    typeValue("Transform Component/Rotation", "10");
    EXPECT_NEAR(p.rotation / PER_DEGREE, -350.0f, 0.01f);
    // A hair below 0, which no number of six decimals gives back, shows as 0 of the turn above
    // it too: 10 typed makes it 10, not -350.
    p.rotation = -1e-9f;
    gui.frame();
    typeValue("Transform Component/Rotation", "10");
    EXPECT_NEAR(p.rotation / PER_DEGREE, 10.0f, 0.01f);
}

// Typed values outside 0 to 360 are folded into it and turn the entity, and its children with
// it, by the difference from what the field showed, as a drag does: nothing snaps to 0, and the
// field never shows "-0.000000". A typed whole number shows as the whole number it folds to,
// not as what comes back from radians (725 is 5.000000, never 4.999999).
TEST_F(TransformScriptPanelTest, ATypedRotationOutside0To360IsFoldedAndTurnsByTheDifference) {
    constexpr float PER_DEGREE = 0.017453292f;
    const char* const ROTATION = "Transform Component/Rotation";
    startFamily();
    Transform& p = transformOf("P");
    p.rotation = 320.9f * PER_DEGREE;
    gui.frame();
    EXPECT_EQ(gui.shownValue(INSPECTOR, ROTATION), "320.899994");
    const struct {
        const char* typed;
        const char* shown;
        float p, c1; // degrees: P and its child C1 (which started at 0) afterwards
    } cases[] = {
        {"-30", "330.000000", 330.0f, 9.1f},
        {"725", "5.000000", 5.0f, -315.9f},
        {"-360", "0.000000", 0.0f, -320.9f},
        // 360 is in the field's range: a whole turn on from 0, shown as 0.
        {"360", "0.000000", 360.0f, 39.1f},
        {"90", "90.000000", 450.0f, 129.1f},
        {"-1", "359.000000", 719.0f, 398.1f},
        {"7205", "5.000000", 365.0f, 44.1f},
        {"-3610", "350.000000", 710.0f, 389.1f},
        {"1000000000", "280.000000", 640.0f, 319.1f},
        {"-0", "0.000000", 360.0f, 39.1f},
    };
    for (const auto& c : cases) {
        typeValue(ROTATION, c.typed);
        EXPECT_NEAR(p.rotation / PER_DEGREE, c.p, 0.01f) << c.typed;
        EXPECT_NEAR(transformOf("C1").rotation / PER_DEGREE, c.c1, 0.01f) << c.typed;
        EXPECT_NEAR(transformOf("G").rotation / PER_DEGREE, c.c1, 0.01f) << c.typed;
        EXPECT_EQ(gui.shownValue(INSPECTOR, ROTATION), c.shown) << c.typed;
    }
}

// What the field shows depends on the rotation alone, so a whole number it wrote shows again as
// that number when the rotation comes back from a file: here the rotation a level holds for a
// whole number of degrees, after any number of turns either way. Nothing shows as "-0.000000".
TEST_F(TransformScriptPanelTest, ARotationOfWholeDegreesShowsAsTheWholeNumber) {
    const char* const ROTATION = "Transform Component/Rotation";
    startFamily();
    Transform& p = transformOf("P");
    for (const int turns : {0, 2, -1, -3})
        for (const int degrees : {1, 5, 90, 179, 245, 300, 359}) {
            p.rotation = static_cast<float>((turns * 360.0 + degrees) * (M_PI / 180.0));
            gui.frame();
            char expected[32];
            std::snprintf(expected, sizeof expected, "%f", static_cast<double>(degrees));
            EXPECT_EQ(gui.shownValue(INSPECTOR, ROTATION), expected) << turns << " turns and " << degrees;
        }
    for (const float nearlyZero : {-0.0f, -1e-9f, 1e-9f, static_cast<float>(-2.0 * M_PI)}) {
        p.rotation = nearlyZero;
        gui.frame();
        EXPECT_EQ(gui.shownValue(INSPECTOR, ROTATION), "0.000000") << nearlyZero;
    }
}

// A drag stays within 0 to 360 however far it goes, and turns the children by what it moved.
TEST_F(TransformScriptPanelTest, DraggingTheRotationStopsAt0And360) {
    constexpr float PER_DEGREE = 0.017453292f;
    startFamily();
    Transform& p = transformOf("P");
    p.rotation = 355.0f * PER_DEGREE;
    gui.frame();
    const ImVec2 centre = pressRotation();
    const struct {
        float dx;    // pixels from where the drag began
        float p, c1; // degrees afterwards
    } steps[] = {{30.0f, 360.0f, 5.0f}, {-500.0f, 0.0f, -355.0f}};
    for (const auto& step : steps) {
        gui.moveMouse(ImVec2(centre.x + step.dx, centre.y));
        gui.frame();
        gui.frame();
        EXPECT_NEAR(p.rotation / PER_DEGREE, step.p, 0.01f) << step.dx;
        EXPECT_NEAR(transformOf("C1").rotation / PER_DEGREE, step.c1, 0.01f) << step.dx;
    }
    ImGui::GetIO().MouseDown[0] = false;
    gui.runFrames(2);
    EXPECT_EQ(gui.shownValue(INSPECTOR, "Transform Component/Rotation"), "0.000000");
}

TEST_F(TransformScriptPanelTest, HoldingAPositionFieldStopsTheGizmo) {
    startFamily();
    GuiDriver::Item y;
    ASSERT_TRUE(gui.locate(INSPECTOR, "Transform Component/Y", y));
    gui.moveMouse(y.centre());
    ImGui::GetIO().MouseDown[0] = true;
    gui.frame();
    gui.frame();
    EXPECT_TRUE(transformFieldActive);
    ImGui::GetIO().MouseDown[0] = false;
    gui.frame();
    gui.frame();
    EXPECT_FALSE(transformFieldActive);
}

TEST_F(TransformScriptPanelTest, ATransformOthersNeedStaysAndALoneOneGoes) {
    startWith(entity("Drawn", 0, transformJson() + ", " + RENDERER) + "," +
                  entity("Lone", 1, transformJson()),
              "Drawn");
    testing::internal::CaptureStdout();
    pressRemove("Transform Component");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\"Drawn\" not removed: its Renderer needs it"),
              std::string::npos);
    EXPECT_TRUE(entityNamed("Drawn")->hasComponent<Transform>());

    entityNamed("Drawn")->selected = false;
    entityNamed("Lone")->selected = true;
    gui.frame();
    pressRemove("Transform Component");
    EXPECT_FALSE(entityNamed("Lone")->hasComponent<Transform>());
    gui.runFrames(2);
    EXPECT_EQ(gui.find(INSPECTOR, "Transform Component"), nullptr);
}

TEST_F(TransformScriptPanelTest, AScriptPayloadDroppedOnTheButtonBecomesTheFileAndRemovalLetsGo) {
    dir.write("res/scripts/a.lua", "");
    ScriptSystem scripting;
    Entity& e = startWith(
        entity("S", 0, transformJson() + R"(, "ScriptComponent": {"filename": "res/scripts/a.lua"})"), "S");
    Script* script = e.getComponent<Script>();
    ASSERT_NE(script, nullptr);
    const auto& scripts = scripting.getScripts();
    ASSERT_EQ(std::count(scripts.begin(), scripts.end(), script), 1);
    dropOn("Script Component/Script File", SCRIPT_PAYLOAD, "res/scripts/b.lua");
    EXPECT_EQ(e.getComponent<Script>()->filename, "res/scripts/b.lua");
    // Another kind of payload is not taken.
    dropOn("Script Component/Script File", TEXTURE_PAYLOAD, "res/graphics/x.png");
    EXPECT_EQ(e.getComponent<Script>()->filename, "res/scripts/b.lua");

    pressRemove("Script Component");
    EXPECT_FALSE(e.hasComponent<Script>());
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), script), 0);
}

} // namespace
} // namespace tork::test
