// The editor over a real game scene among headless systems: the scene fixture's systems, an
// input system whose keys the test sets and which the editor holds as it does in the program,
// and the GUI driver drawing the editor's menu bar (and with it the inspector and hierarchy). The
// working directory is a temporary folder holding res/json, so the snapshot and the new-scene
// template are the editor's own relative paths.
#pragma once

#include <unistd.h>

#include <imgui.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/DirectoryWindow.h"
#include "editor/EditorActions.h"
#include "editor/EditorPayloads.h"
#include "editor/EditorSetup.h"
#include "editor/EditorState.h"
#include "editor/FileDialog.h"
#include "editor/GuiProbe.h"
#include "editor/InspectorWindow.h"
#include "editor/MainMenuBar.h"
#include "game/SceneFixture.h"
#include "platform/InputSystem.h"
#include "support/GuiDriver.h"

namespace tork::test {

class EditorFixture : public SceneFixture {
protected:
    static constexpr const char* EMPTY_LEVEL =
        R"({"Blueprints": [], "NumberOfBlueprints": 0, "entities": []})";
    // A plain 20 x 20 sprite at the origin, for a blueprint file.
    static constexpr const char* CRATE_BLUEPRINT =
        R"({"RendererComponent": {"active": true, "depth": 1, "filename": "",
        "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0},
        "TransformComponent": {"rot": 0.0, "scalex": 1.0, "scaley": 1.0, "x": 0.0, "y": 0.0, "z": 0.0}})";

    EditorFixture() {
        startDirectory = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path + "/res/json");
        std::filesystem::create_directories(dir.path + "/BP");
        dir.write("res/json/empty.json", EMPTY_LEVEL);
        std::filesystem::current_path(dir.path);
        EditorState::reset();
        EditorState::sceneSelection = true;
        EditorActions::clear();
        FileDialog::close();
        resetDirectoryWindow();
        resetInspectorWindow();
        input.setKeySource([this](unsigned char out[platform::KEY_SNAPSHOT_SIZE]) {
            std::memcpy(out, keys, platform::KEY_SNAPSHOT_SIZE);
        });
        connectEditorInput(input);
        gui.beforeFrame = [this] {
            int steps = 0;
            input.update(0.0f, &steps);
        };
        gui.draw = [this] {
            drawMainMenuBar();
            if (extraDraw) extraDraw();
        };
        gui.afterFrame = [] { EditorActions::runPending(); };
    }

    ~EditorFixture() override {
        FileDialog::close();
        EditorActions::clear();
        EditorState::reset();
        std::filesystem::current_path(startDirectory);
    }

    // A level with the given entities array (JSON text) written to the temporary folder.
    std::string writeLevel(const std::string& name, const std::string& entities) {
        return dir.write(name,
                         R"({"Blueprints": [], "NumberOfBlueprints": 0, "entities": )" + entities + "}");
    }

    void useLevel(const std::string& path) {
        scene.levelPath = path;
        scene.savePath = path;
    }

    // The one entity of the running level with this name; null when there is none.
    Entity* entityNamed(const std::string& name) const {
        for (Entity* entity : factory.getActiveEntities())
            if (entity && entity->name == name) return entity;
        return nullptr;
    }

    void holdKey(int key, bool down) { keys[key] = down ? 0x80 : 0; }
    // A key down for one frame, then up.
    void tapKey(int key) {
        holdKey(key, true);
        gui.frame();
        holdKey(key, false);
        gui.frame();
    }

    void clickMenu(const char* menu, const char* entry) {
        gui.click("##MainMenuBar", menu);
        gui.click("", entry);
    }

    static std::string entityJson(const std::string& name, int id, float x, const std::string& extra = "") {
        return R"({"Active": true, "ID": )" + std::to_string(id) + R"(, "Name": ")" + name +
               R"(", "Prefab": "", "TransformComponent": {"rot": 0.0, "scalex": 1.0, "scaley": 1.0, "x": )" +
               std::to_string(x) + R"(, "y": 0.0, "z": 0.0})" + extra + "}";
    }

    // For extraDraw: a window at the lower right with one button, label, from which the
    // blueprint's prefab is dragged as the directory window offers it.
    static std::function<void()> prefabSource(const std::string& label, const std::string& blueprint) {
        return [label, blueprint] {
            ImGui::SetNextWindowPos(ImVec2(1700.0f, 900.0f));
            ImGui::Begin("Source");
            ImGui::Button(label.c_str());
            editor::probeItem(label.c_str());
            if (ImGui::BeginDragDropSource()) {
                offerPrefabPayload(blueprint);
                ImGui::EndDragDropSource();
            }
            ImGui::End();
        };
    }

    std::filesystem::path startDirectory;
    input::InputSystem input;
    unsigned char keys[platform::KEY_SNAPSHOT_SIZE] = {};
    GuiDriver gui;
    std::function<void()> extraDraw;
};

} // namespace tork::test
