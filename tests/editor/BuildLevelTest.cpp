// The editor builds a small level from nothing, saves it and loads it again.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <json/json.h>

#include "editor/AnimationEditor.h"
#include "editor/EditorPayloads.h"
#include "editor/PanelFixture.h"
#include "editor/TileEditor.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/Tiles.h"

namespace tork::test {
namespace {

// Fixture that starts from closed panels and an empty tile editor, with a two-entry animation list
// ("res/walk.png" has 4 frames).
class BuildLevelTest : public PanelFixture {
protected:
    BuildLevelTest() {
        editor::resetPanelState();
        clearTileEditor();
        useAnimationList({{"res/idle.png", Animation{2, 0.5f, true, {}}},
                          {"res/walk.png", Animation{4, 0.1f, false, {}}}});
        // Starting clean means the editor holds no unsaved change and no loop flag from an earlier
        // test.
        animationEditorState().dirty = false;
        animationEditorState().loop = false;
    }
    // The open flags are process-wide: a later test must not find the windows open.
    ~BuildLevelTest() override {
        clearTileEditor();
        editor::resetPanelState();
    }

    // Drags a prefab from a test window into the game view, as the directory window offers it.
    void dropPrefab(const std::string& name) {
        // The earlier drawing is kept so it can be put back after the drag, and the source window
        // is not drawn in later frames.
        const auto before = extraDraw;
        extraDraw = [before, name] {
            if (before) before();
            ImGui::SetNextWindowPos(ImVec2(10.0f, 900.0f));
            ImGui::Begin("Prefab Source");
            ImGui::Button("prefab");
            editor::probeItem("prefab");
            if (ImGui::BeginDragDropSource()) {
                offerPrefabPayload(name);
                ImGui::EndDragDropSource();
            }
            ImGui::End();
        };
        // Dropping at (600, 500) in the game view places one instance of the named prefab, as the
        // lookups below expect.
        gui.dragTo("Prefab Source", "prefab", ImVec2(600.0f, 500.0f));
        extraDraw = before;
        gui.frame();
    }

    // Clearing the selection first leaves only this entity in the inspector; two frames let its
    // panels draw.
    void select(Entity& e) {
        EditorState::clearSelection();
        e.selected = true;
        gui.runFrames(2);
    }

    // Returns the first active entity that matches, or null if none does.
    Entity* withComponent(bool (*has)(const Entity&)) const {
        for (Entity* e : factory.getActiveEntities())
            if (e && has(*e)) return e;
        return nullptr;
    }

    static Json::Value readJson(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        Json::Value root;
        std::string errors;
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string s = text.str();
        // A parse failure marks the test failed but still returns root, so later checks report
        // what is missing.
        EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &root, &errors)) << path << ": " << errors;
        return root;
    }
};

TEST_F(BuildLevelTest, PlacePaintAnimateTuneSaveAndLoad) {
    dir.write("BP/Crate.json", "{" + transformJson() + R"(, "RendererComponent": {"active": true, "depth": 1,
        "filename": "res/idle.png", "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0}})");
    dir.write("BP/Sparks.json",
              "{" + transformJson() + R"(, "ParticleEmitterComponent": {"maxParticles": 4}})");
    factory.loadBlueprints();
    // The level starts with no entities, so each one found later was built here.
    const std::string level = writeLevel("built.json", "[]");
    useLevel(level);
    start();
    // The inspector is placed and sized so that the panels to be clicked lie on screen.
    extraDraw = [] {
        ImGui::SetWindowPos(INSPECTOR, ImVec2(1200.0f, 17.0f));
        ImGui::SetWindowSize(INSPECTOR, ImVec2(700.0f, 1060.0f));
    };
    gui.runFrames(2);
    ASSERT_TRUE(factory.getActiveEntities().empty());

    // Place the prefabs.
    dropPrefab("Crate");
    dropPrefab("Sparks");
    Entity* crate = withComponent([](const Entity& e) { return e.prefabName == "Crate"; });
    Entity* sparks = withComponent([](const Entity& e) { return e.prefabName == "Sparks"; });
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(sparks, nullptr);

    // Paint two tiles and apply them.
    clickMenu("Windows", "Create New Tile Object");
    TileEditorState& tiles = tileEditorState();
    tiles.selectedTextureName = "res/grass.png";
    tiles.selectedTextureId = getTextureId(tiles.selectedTextureName);
    GuiDriver::Item canvas;
    ASSERT_TRUE(gui.locate("Tile Editor Window", "Tiler", canvas));
    // Two clicks one cell apart paint the first and second cells, so the saved second tile has x =
    // 1.0.
    for (const ImVec2 at : {ImVec2(10.0f, 10.0f), ImVec2(tiles.cellSize + 10.0f, 10.0f)})
        gui.clickAt(ImVec2(canvas.min.x + at.x, canvas.min.y + at.y));
    ASSERT_TRUE(gui.click("Tile Editor Window", "Apply"));
    Entity* tileObject = withComponent([](const Entity& e) { return e.hasComponent<Tiles>(); });
    ASSERT_NE(tileObject, nullptr);

    // An entity of its own, drawn and animated: its Animator is read back from the level file
    // (a prefab instance's would come from its blueprint).
    ASSERT_TRUE(gui.click("Scene Hierarchy Window", "Add Empty Game Object"));
    // The new game object is the last active entity.
    Entity* hero = factory.getActiveEntities().back();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->prefabName.empty());
    select(*hero);
    for (const char* kind : {"Render", "Animation"}) {
        ASSERT_TRUE(gui.click(INSPECTOR, "Add Component"));
        ASSERT_TRUE(gui.click("", kind));
        gui.frame();
    }
    ASSERT_NE(hero->getComponent<Animator>(), nullptr);
    ASSERT_TRUE(gui.click(INSPECTOR, "Animator Component/Open Animation Editor"));
    const auto inspector = extraDraw;
    extraDraw = [inspector] {
        inspector();
        ImGui::SetWindowPos("Animation Editor", ImVec2(20.0f, 40.0f));
        ImGui::SetWindowSize("Animation Editor", ImVec2(500.0f, 500.0f));
    };
    gui.runFrames(2);
    ASSERT_TRUE(gui.click("Animation Editor", "states"));
    ASSERT_TRUE(gui.click("", "IDLE"));
    ASSERT_TRUE(gui.click("Animation Editor", "animations"));
    ASSERT_TRUE(gui.click("", "res/walk.png"));
    ASSERT_TRUE(gui.click("Animation Editor", "Save"));
    // A second press of the button closes the editor before the layout is restored.
    ASSERT_TRUE(gui.click(INSPECTOR, "Animator Component/Open Animation Editor"));
    extraDraw = inspector;

    // Tune the emitter.
    select(*sparks);
    typeValue("Particle Emitter Component/##ParticleMaxParticles", "20");
    ASSERT_EQ(sparks->getComponent<ParticleEmitter>()->maxParticles, 20);

    // Quick Save writes to the level's own path; after Stop, the checks below find that level
    // loaded again with four entities.
    gui.click("##MainMenuBar", "Quick Save");
    const Json::Value saved = readJson(level);
    gui.click("##MainMenuBar", "Stop");

    // The file holds what was built...
    const Json::Value& entries = saved["entities"];
    // Four entries: the two prefab instances, the tile object and the hero.
    ASSERT_EQ(entries.size(), 4u) << saved.toStyledString();
    int found = 0;
    for (const Json::Value& entry : entries) {
        if (entry["Prefab"] == "Crate") {
            ++found;
        } else if (entry["Prefab"] == "Sparks") {
            ++found;
            EXPECT_EQ(entry["ParticleEmitterComponent"]["maxParticles"].asInt(), 20)
                << entry.toStyledString();
        } else if (entry.isMember("TilesComponent")) {
            ++found;
            EXPECT_EQ(entry["TilesComponent"]["size"].asInt(), 2);
            EXPECT_EQ(entry["TilesComponent"]["tiles"][1]["x"].asFloat(), 1.0f);
            EXPECT_EQ(entry["TilesComponent"]["tiles"][1]["name"], "res/grass.png");
        } else if (entry.isMember("AnimatorComponent")) {
            ++found;
            ASSERT_EQ(entry["AnimatorComponent"].size(), 1u) << entry.toStyledString();
            const Json::Value& idle = entry["AnimatorComponent"][0];
            EXPECT_EQ(idle["state"], "IDLE");
            EXPECT_EQ(idle["frames"].asInt(), 4);
            // IDLE was given "res/walk.png", so the renderer's file is saved as that strip.
            EXPECT_EQ(entry["RendererComponent"]["filename"], "res/walk.png") << entry.toStyledString();
        }
    }
    EXPECT_EQ(found, 4);
    // Each placed prefab's blueprint is saved too, in the order Crate then Sparks.
    ASSERT_EQ(saved["Blueprints"].size(), 2u);
    EXPECT_EQ(saved["Blueprints"][0]["Prefab"], "Crate");
    EXPECT_EQ(saved["Blueprints"][1]["Prefab"], "Sparks");

    // ...and the level loaded from it is the same level.
    ASSERT_EQ(factory.getActiveEntities().size(), 4u);
    const Entity* loadedHero = withComponent([](const Entity& e) { return e.hasComponent<Animator>(); });
    ASSERT_NE(loadedHero, nullptr);
    EXPECT_EQ(loadedHero->getComponent<Animator>()->getAnimations().count(animation::IDLE), 1u);
    ASSERT_NE(loadedHero->getComponent<Renderer>()->getTextureFile(animation::IDLE), nullptr);
    EXPECT_STREQ(loadedHero->getComponent<Renderer>()->getTextureFile(animation::IDLE), "res/walk.png");
    // Saving the loaded level again and comparing the result shows that loading kept everything.
    ASSERT_TRUE(factory.saveLevel(factory.getActiveEntities(), "again.json"));
    // Loading numbers the entities again and names the unnamed ones; the rest reads back as saved.
    const auto content = [](Json::Value level) {
        for (Json::Value& entry : level["entities"]) {
            entry.removeMember("ID");
            entry.removeMember("Name");
        }
        return level;
    };
    const Json::Value again = readJson("again.json");
    EXPECT_EQ(content(again), content(saved)) << again.toStyledString();
}

} // namespace
} // namespace tork::test
