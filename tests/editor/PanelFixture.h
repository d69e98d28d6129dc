// The editor over a small level whose entities the inspector panels edit: one marked entity is
// shown, widgets are found as "<panel title>/<label>" in the "Inspector Window", values are typed
// into drags (Ctrl+click) and payloads are dropped from a test window of its own.
#pragma once

#include <imgui.h>

#include <string>

#include "editor/EditorFixture.h"
#include "editor/EditorPayloads.h"
#include "editor/PanelState.h"

namespace tork::test {

class PanelFixture : public EditorFixture {
protected:
    static constexpr const char* INSPECTOR = "Inspector Window";

    // Starts a level of the given entities (JSON objects) and marks the one named.
    Entity& startWith(const std::string& entities, const std::string& marked) {
        useLevel(writeLevel("panels.json", "[" + entities + "]"));
        start();
        Entity* entity = entityNamed(marked);
        editor::resetPanelState();
        EXPECT_NE(entity, nullptr) << marked;
        entity->selected = true;
        // Room for the longest panel, so that every widget can be reached.
        extraDraw = [] {
            ImGui::SetWindowPos(INSPECTOR, ImVec2(1200.0f, 17.0f));
            ImGui::SetWindowSize(INSPECTOR, ImVec2(700.0f, 1060.0f));
        };
        gui.moveMouse(ImVec2(10.0f, 1070.0f));
        gui.runFrames(2);
        return *entity;
    }

    // Ctrl+click turns a drag into a text field; the typed text replaces the value on Enter.
    void typeValue(const std::string& widget, const std::string& text) {
        ASSERT_TRUE(gui.click(INSPECTOR, widget, true)) << widget;
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        gui.frame();
        gui.pressKey(ImGuiKey_Enter);
        gui.moveMouse(ImVec2(10.0f, 1070.0f));
    }

    // Drags a payload of the given type and bytes from a test window onto the widget.
    void dropOn(const std::string& widget, const char* type, const std::string& bytes) {
        const auto before = extraDraw;
        extraDraw = [before, type, bytes] {
            if (before) before();
            ImGui::SetNextWindowPos(ImVec2(10.0f, 900.0f));
            ImGui::Begin("Payload Source");
            ImGui::Button("source");
            editor::probeItem("source");
            if (ImGui::BeginDragDropSource()) {
                offerTextPayload(type, bytes);
                ImGui::EndDragDropSource();
            }
            ImGui::End();
        };
        GuiDriver::Item target;
        ASSERT_TRUE(gui.locate(INSPECTOR, widget, target)) << widget;
        gui.dragTo("Payload Source", "source", target.centre());
        extraDraw = before;
        gui.frame();
    }

    // Presses a panel's "Remove Component" and runs the frame after, when it is carried out.
    void pressRemove(const std::string& title) {
        ASSERT_TRUE(gui.click(INSPECTOR, title + "/Remove Component")) << title;
        gui.frame();
    }

    static std::string transformJson(float x = 0.0f) {
        return R"("TransformComponent": {"rot": 0.0, "scalex": 1.0, "scaley": 1.0, "x": )" +
               std::to_string(x) + R"(, "y": 0.0, "z": 0.0})";
    }

    static std::string entity(const std::string& name, int id, const std::string& members) {
        return R"({"Active": true, "ID": )" + std::to_string(id) + R"(, "Name": ")" + name +
               R"(", "Prefab": "")" + (members.empty() ? "" : ", " + members) + "}";
    }
};

} // namespace tork::test
