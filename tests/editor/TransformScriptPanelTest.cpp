#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
        // Out of range typing is clamped; NaN is refused.
        {"Rotation", "720", 6.2831855f, 6.2831855f, 6.2831855f},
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
    GuiDriver::Item field;
    ASSERT_TRUE(gui.locate(INSPECTOR, "Transform Component/Rotation", field));
    ImGuiIO& io = ImGui::GetIO();
    gui.moveMouse(field.centre());
    io.MouseDown[0] = true;
    gui.frame();
    gui.moveMouse(ImVec2(field.centre().x + 5.0f, field.centre().y));
    gui.frame();
    io.MouseDown[0] = false;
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
