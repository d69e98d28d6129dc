/*
 * Tests for the inspector's Renderer, Text, Animator, Audio and Camera panels, driven through the
 * fixture's GUI driver. Each test builds a level from JSON entity strings with the fixture's
 * startWith, selects an entity or a blueprint, then types, clicks or drops onto widgets named
 * "Component Title/Widget" inside INSPECTOR. It then checks the component fields, the render slots
 * kept by graphics, the saved level file or the blueprint held by factory. Panel edits only reach
 * a component once a level is started and the entity or blueprint is selected, and a switch of
 * selection needs at least one gui frame before the new panel can be typed into.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <json/json.h>

#include "audio/AudioComponent.h"
#include "editor/DirectoryWindow.h"
#include "editor/PanelFixture.h"
#include "entity/JsonFile.h"
#include "graphics/Animator.h"
#include "graphics/Camera.h"
#include "graphics/RenderSlot.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "support/TestText.h"

namespace tork::test {
namespace {

// A 20 by 20 textured quad at depth 1 using the basic texture shader, shared by level entities and
// by the Crate blueprint file.
const std::string RENDERER = R"("RendererComponent": {"active": true, "depth": 1, "filename": "res/a.png",
    "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0})";
// White text "Hi" at font size 1 with no offset, used by the lone Label entity.
const std::string TEXT = R"("TextComponent": {"color": {"b": 1.0, "g": 1.0, "r": 1.0}, "fontSize": 1.0,
    "offset": {"x": 0.0, "y": 0.0}, "text": "Hi"})";

// Fixture adding a three-entity level builder and a texture drag payload builder on top of
// PanelFixture.
class PresentationPanelTest : public PanelFixture {
protected:
    // A drawn parent with a drawn child, and a lone Text.
    Entity& startDrawn(const std::string& marked) {
        // Parent has id 0 and lists the Child's ID 1 under "Childs"; Label (id 2) carries a Text
        // but no Renderer. The name passed as marked is the entity the inspector starts on.
        return startWith(
            entity("Parent", 0, transformJson() + ", " + RENDERER + R"(, "Childs": [{"ID": 1}])") + "," +
                entity("Child", 1, transformJson() + ", " + RENDERER) + "," +
                entity("Label", 2, transformJson() + ", " + TEXT),
            marked);
    }
    // Builds the payload a texture drop carries: the id's raw bytes in native order followed by
    // the path, with no separator or terminator.
    static std::string texturePayload(std::uint32_t id, const std::string& path) {
        // The four bytes of a std::uint32_t come first; memcpy fills them, so the id can be any
        // value, including ones with zero bytes.
        std::string bytes(sizeof id, '\0');
        std::memcpy(bytes.data(), &id, sizeof id);
        return bytes + path;
    }
};

// Each case types into one Renderer field, then checks the quad field and, for colour and
// transparency, the copy in every vertex.
TEST_F(PresentationPanelTest, TheQuadFieldsWriteTheQuadAndItsVerticesWithinTheirRanges) {
    struct Case {
        const char* widget;
        const char* typed;
        // Member pointers let the single loop below check a different QuadMesh field per case.
        float QuadMesh::*field;
        float QuadVertex::*vertex; // null: the field has no copy in the vertices
        float expected;
    };
    // The expected values show the limits: "nan" leaves the height at the file's 20, G of 45 is
    // cut to 30, B of -3 rises to 0, and a transparency of 7 is cut to 1.
    const Case cases[] = {
        {"Image Width", "64", &QuadMesh::width, nullptr, 64.0f},
        {"Image Height", "nan", &QuadMesh::height, nullptr, 20.0f},
        {"R", "0", &QuadMesh::r, &QuadVertex::r, 0.0f},
        {"G", "45", &QuadMesh::g, &QuadVertex::g, 30.0f},
        {"B", "-3", &QuadMesh::b, &QuadVertex::b, 0.0f},
        {"Transparency", "0.25", &QuadMesh::alpha, &QuadVertex::alpha, 0.25f},
        {"Transparency", "7", &QuadMesh::alpha, &QuadVertex::alpha, 1.0f},
    };
    Entity& parent = startDrawn("Parent");
    QuadMesh& quad = parent.getComponent<Renderer>()->quad;
    // The cases run in order on the same quad, so each one starts from the earlier edits; the
    // second Transparency case starts from 0.25.
    for (const Case& c : cases) {
        typeValue(std::string("Renderer Component/") + c.widget, c.typed);
        EXPECT_FLOAT_EQ(quad.*c.field, c.expected) << c.widget << " " << c.typed;
        // Width and height have no per-vertex copy, so only the quad field is checked for them.
        if (!c.vertex) continue;
        for (const QuadVertex& v : quad.vertices)
            EXPECT_FLOAT_EQ(v.*c.vertex, c.expected) << c.widget << " " << c.typed;
    }
    // A layer of 9 is cut to 2.
    typeValue("Renderer Component/Layer", "9");
    EXPECT_EQ(quad.layer, 2);
}

// The panel's colour and transparency are written into the level, and so are back after Play
// then Stop, which reads the level again from its snapshot; an untouched quad writes none of them.
// Save Prefab keeps them in the blueprint as well.
TEST_F(PresentationPanelTest, ColourAndTransparencyAreSavedAndSurvivePlayThenStop) {
    // The blueprint file must be written before loadBlueprints so that the factory finds Crate.
    dir.write("BP/Crate.json", "{" + RENDERER + ", " + transformJson() + "}");
    factory.loadBlueprints();
    startDrawn("Child");
    const struct {
        const char* widget;
        const char* typed;
    } edits[] = {{"R", "0.5"}, {"G", "2"}, {"Transparency", "0.25"}};
    for (const auto& edit : edits)
        typeValue(std::string("Renderer Component/") + edit.widget, edit.typed);
    // Output is captured to keep the save's console lines out of the test log.
    testing::internal::CaptureStdout();
    gui.click("##MainMenuBar", "Quick Save");
    testing::internal::GetCapturedStdout();
    Json::Value saved;
    // The saved file is read back as JSON from the scene's save path.
    ASSERT_TRUE(json::parse(readText(scene.savePath), saved, "saved level"));
    // Each channel is written only when it was edited. Child carries r, g and alpha but no b, and
    // the other entities carry none of the four keys. Label has no RendererComponent at all, so
    // its lookup finds no keys.
    for (const Json::Value& entry : saved["entities"]) {
        const Json::Value& r = entry["RendererComponent"];
        if (entry["Name"] == "Child") {
            EXPECT_EQ(r["r"].asFloat(), 0.5f) << r.toStyledString();
            EXPECT_EQ(r["g"].asFloat(), 2.0f);
            EXPECT_FALSE(r.isMember("b"));
            EXPECT_EQ(r["alpha"].asFloat(), 0.25f);
        } else {
            for (const char* key : {"r", "g", "b", "alpha"})
                EXPECT_FALSE(r.isMember(key)) << entry["Name"] << " " << key;
        }
    }

    // Play then Stop reloads the level, so the edited colours must come back from the saved data.
    gui.click("##MainMenuBar", "Play");
    gui.click("##MainMenuBar", "Stop");
    // Child is looked up by name again after Stop rather than through the reference from
    // startDrawn.
    const Entity* child = entityNamed("Child");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->getComponent<Renderer>(), nullptr);
    for (const QuadVertex& v : child->getComponent<Renderer>()->quad.vertices) {
        EXPECT_EQ(v.r, 0.5f);
        EXPECT_EQ(v.g, 2.0f);
        // The untouched blue channel stays at 1.0.
        EXPECT_EQ(v.b, 1.0f);
        EXPECT_EQ(v.alpha, 0.25f);
    }

    // The selection moves from the scene to the Crate prefab: the scene selection is cleared and
    // turned off, and the blueprint is marked.
    EditorState::clearSelection();
    EditorState::sceneSelection = false;
    factory.getBlueprint("Crate")->selected = true;
    // One frame lets the inspector show the blueprint's panel before B is typed.
    gui.frame();
    typeValue("Renderer Component/B", "0");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(gui.click(INSPECTOR, "Save Prefab"));
    testing::internal::GetCapturedStdout();
    // The blueprint is fetched again because Save Prefab replaces it, as the fade-quad test below
    // checks.
    const Entity* crate = factory.getBlueprint("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->getComponent<Renderer>()->quad.vertices[0].b, 0.0f)
        << readText(dir.path + "/BP/Crate.json");
}

TEST_F(PresentationPanelTest, ADroppedTextureIsShownAtOnceAndTheChildrenFollowIsActive) {
    Entity& parent = startDrawn("Parent");
    Renderer& renderer = *parent.getComponent<Renderer>();
    // Earlier error output is discarded, so the checks below see only the lines logged by the
    // drop.
    takeErr();
    // A payload carrying id 77 and "res/b.png" is dropped on the Texture target.
    dropOn("Renderer Component/Texture", TEXTURE_PAYLOAD, texturePayload(77, "res/b.png"));
    // The drop updates the quad's texture id and the first texture state's file during that same
    // frame.
    EXPECT_EQ(renderer.quad.textureId, 77u);
    EXPECT_EQ(renderer.textureStates.front().file, "res/b.png");
    const std::string err = takeErr();
    EXPECT_NE(err.find("Receiving: "), std::string::npos) << err;
    EXPECT_NE(err.find("New: 77, res/b.png"), std::string::npos) << err;

    // The Is Active checkbox switches the parent's Renderer off.
    ASSERT_TRUE(gui.click(INSPECTOR, "Renderer Component/Is Active"));
    EXPECT_FALSE(renderer.active);
    // A script switching the child on is overruled while the parent's panel is shown.
    entityNamed("Child")->getComponent<Renderer>()->active = true;
    // Drawing the parent's panel again turns the child back off.
    gui.frame();
    EXPECT_FALSE(entityNamed("Child")->getComponent<Renderer>()->active);
}

TEST_F(PresentationPanelTest, RemovingARendererOrALoneTextFreesTheRenderSlot) {
    Entity& parent = startDrawn("Parent");
    // findSlot gives a non-negative index for an entity that has a render slot and a negative
    // value once it has none.
    ASSERT_GE(graphics.findSlot(parent.id), 0);
    pressRemove("Renderer Component");
    EXPECT_FALSE(parent.hasComponent<Renderer>());
    EXPECT_LT(graphics.findSlot(parent.id), 0);

    // The selection moves from Parent to Label before Label's Text panel is used.
    parent.selected = false;
    Entity& label = *entityNamed("Label");
    label.selected = true;
    ASSERT_GE(graphics.findSlot(label.id), 0);
    pressRemove("Text Component");
    EXPECT_FALSE(label.hasComponent<Text>());
    EXPECT_LT(graphics.findSlot(label.id), 0);
}

// A Text added in the inspector is drawn from the next frame on, where its entity stands, as an
// added Renderer is: also when the entity gets its Transform only after the Text.
TEST_F(PresentationPanelTest, AnAddedTextIsDrawnAtOnce) {
    // Placed starts with a Transform; Bare starts with no components at all.
    startWith(entity("Placed", 0, transformJson()) + "," + entity("Bare", 1, ""), "Placed");
    std::vector<std::string> drawn;
    // The hook records each drawn text with its position in std::to_string's six-decimal form,
    // which the expected string below matches.
    graphics.getHooks().drawText = [&](const std::string& text, float x, float y, float, const Vec3&, int) {
        drawn.push_back(text + " at " + std::to_string(x) + ", " + std::to_string(y));
    };
    const struct {
        const char* entity;
        std::vector<const char*> kinds;
        const char* text;
    } cases[] = {{"Placed", {"Text"}, "Level 3"}, {"Bare", {"Text", "Transform"}, "Level 4"}};
    for (const auto& c : cases) {
        EditorState::clearSelection();
        entityNamed(c.entity)->selected = true;
        // Two frames let the inspector switch to the newly selected entity before Add Component is
        // clicked.
        gui.runFrames(2);
        testing::internal::CaptureStdout();
        for (const char* kind : c.kinds) {
            ASSERT_TRUE(gui.click(INSPECTOR, "Add Component")) << c.entity;
            // The kind is picked from the popup that Add Component opens, so no window name is
            // given.
            ASSERT_TRUE(gui.click("", kind)) << c.entity << " " << kind;
        }
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(gui.type(INSPECTOR, "Text Component/Text", c.text, true)) << c.entity;
        // Y is set to 400, so the text must be drawn at that height.
        typeValue("Transform Component/Y", "400");
        drawn.clear();
        // One update at zero time runs a single pass, which calls the drawText hook for every text
        // it draws.
        int steps = 1;
        graphics.update(0.0f, &steps);
        // The expected entry is the typed text at x 0 and y 400.
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::string(c.text) + " at 0.000000, 400.000000"),
                  drawn.end())
            << c.entity << " drew: " << testing::PrintToString(drawn);
    }
}

TEST_F(PresentationPanelTest, TheTextFieldEditsLongStringsInFullAndTheWorkingValuesAreShared) {
    Entity& label = startDrawn("Label");
    Text& text = *label.getComponent<Text>();
    // The text is set directly to 150 characters before the panel shows it.
    text.text = std::string(150, 'a');
    gui.frame();
    ASSERT_TRUE(gui.click(INSPECTOR, "Text Component/Text"));
    // End puts the caret after the existing 150 characters, so the typed "bcd" is added at the
    // end.
    gui.pressKey(ImGuiKey_End);
    ImGui::GetIO().AddInputCharactersUTF8("bcd");
    // The queued characters are taken in this frame, and Enter then commits the field.
    gui.frame();
    gui.pressKey(ImGuiKey_Enter);
    // 150 existing characters plus the 3 typed gives 153.
    ASSERT_EQ(text.text.size(), 153u);
    EXPECT_EQ(text.text.substr(150), "bcd");
    // Typing past the working buffer grows it.
    ASSERT_TRUE(gui.click(INSPECTOR, "Text Component/Text"));
    // The field is emptied first, so the 300 typed characters replace the text rather than add to
    // it.
    gui.clearField();
    ImGui::GetIO().AddInputCharactersUTF8(std::string(300, 'z').c_str());
    gui.frame();
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(text.text, std::string(300, 'z'));

    // Font size is cut from 500 to 100, and the X offset is raised from -150 to -100.
    typeValue("Text Component/Font Size", "500");
    EXPECT_FLOAT_EQ(text.fontSize, 100.0f);
    typeValue("Text Component/X Offset", "-150");
    EXPECT_FLOAT_EQ(text.offsetX, -100.0f);

    // A second Text shows the first one's working values; a change there writes them.
    Entity& child = *entityNamed("Child");
    // Child gets its own Text "B" with font size 3 and zero offsets.
    child.addComponent(allocateComponent<Text>(&child, std::string("B"), 3.0f, Vec3(), 0.0f, 0.0f));
    label.selected = false;
    child.selected = true;
    // Only the edited field reaches the child: its Y offset becomes 5, and its font size stays at
    // its own 3 rather than Label's 100.
    typeValue("Text Component/Y Offset", "5");
    EXPECT_FLOAT_EQ(child.getComponent<Text>()->offsetY, 5.0f);
    EXPECT_FLOAT_EQ(child.getComponent<Text>()->fontSize, 3.0f);
}

TEST_F(PresentationPanelTest, TheAnimatorPanelOpensTheAnimationEditorAndEachPanelRemovesItsComponent) {
    Entity& parent = startDrawn("Parent");
    parent.addComponent(allocateComponent<Animator>(&parent, AnimationMap{}));
    // refreshEntity makes Parent's render slot pick up the newly added Animator.
    graphics.refreshEntity(&parent);
    gui.frame();
    // The first click opens the animation editor.
    ASSERT_TRUE(gui.click(INSPECTOR, "Animator Component/Open Animation Editor"));
    EXPECT_TRUE(editor::animationEditorOpen);
    // The editor, drawn in the same frame, has taken the reset.
    EXPECT_FALSE(editor::animationEditorReset);
    EXPECT_NE(gui.find("Animation Editor", "states"), nullptr);
    // A second click closes the editor and sets the reset flag again for its next opening.
    ASSERT_TRUE(gui.click(INSPECTOR, "Animator Component/Open Animation Editor"));
    EXPECT_FALSE(editor::animationEditorOpen);
    EXPECT_TRUE(editor::animationEditorReset);
    // Clicking the Loop checkbox turns the controller's loop off.
    ASSERT_TRUE(gui.click(INSPECTOR, "Animator Component/Loop"));
    EXPECT_FALSE(parent.getComponent<Animator>()->controller.loop);

    pressRemove("Animator Component");
    EXPECT_FALSE(parent.hasComponent<Animator>());
    // Parent keeps its slot because its Renderer remains, but the slot no longer points at an
    // Animator.
    const int slot = graphics.findSlot(parent.id);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(graphics.getSlots()[static_cast<std::size_t>(slot)].animator, nullptr);

    parent.addComponent(allocateComponent<AudioComponent>(&parent));
    parent.addComponent(allocateComponent<Camera>(&parent));
    // A frame draws the new Audio and Camera panels before they are looked up.
    gui.frame();
    // Their panels say that no file keeps them.
    EXPECT_NE(gui.find(INSPECTOR, "Audio Component/Not kept"), nullptr);
    EXPECT_NE(gui.find(INSPECTOR, "Camera Component/Not kept"), nullptr);
    pressRemove("Audio Component");
    EXPECT_FALSE(parent.hasComponent<AudioComponent>());
    pressRemove("Camera Component");
    EXPECT_FALSE(parent.hasComponent<Camera>());
}

TEST_F(PresentationPanelTest, OnlyAWaterQuadShowsTheWaterValuesWhichStayInRange) {
    std::string water = RENDERER;
    // A copy of the renderer fragment has its shader name replaced, so only Pond uses WaterShader.
    water.replace(water.find("BasicTexShader"), std::string("BasicTexShader").size(), "WaterShader");
    startWith(entity("Pond", 0, transformJson() + ", " + water) + "," +
                  entity("Rock", 1, transformJson() + ", " + RENDERER),
              "Pond");
    QuadMesh& quad = entityNamed("Pond")->getComponent<Renderer>()->quad;
    ASSERT_NE(gui.find(INSPECTOR, "Renderer Component/Amplitude"), nullptr);
    typeValue("Renderer Component/Amplitude", "0.5");
    // An amplitude of 0.5 is cut to 0.1, and a frequency of 1 is raised to 10.
    EXPECT_FLOAT_EQ(quad.waterAmplitude, 0.1f);
    typeValue("Renderer Component/Frequency", "1");
    EXPECT_FLOAT_EQ(quad.waterFrequency, 10.0f);
    entityNamed("Pond")->selected = false;
    entityNamed("Rock")->selected = true;
    // Two frames let the inspector switch to Rock, whose basic shader shows no water fields.
    gui.runFrames(2);
    EXPECT_EQ(gui.find(INSPECTOR, "Renderer Component/Amplitude"), nullptr);
}

TEST_F(PresentationPanelTest, RemovingFromAPrefabLeavesTheLevelEntitiesSlotsAlone) {
    dir.write("BP/Crate.json", "{" + RENDERER + ", " + transformJson() + "}");
    factory.loadBlueprints();
    startDrawn("Parent");
    entityNamed("Parent")->selected = false;
    Entity* crate = factory.getBlueprint("Crate");
    ASSERT_NE(crate, nullptr);
    EditorState::sceneSelection = false;
    crate->selected = true;
    // The slot list is copied so it can be compared, one entry at a time, with the list after the
    // removal.
    std::vector<RenderSlot> before = graphics.getSlots();
    gui.frame();
    pressRemove("Renderer Component");
    EXPECT_FALSE(crate->hasComponent<Renderer>());
    // Removing the blueprint's Renderer must leave the level's slot count and every slot's
    // renderer and transform as they were.
    ASSERT_EQ(graphics.getSlots().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(graphics.getSlots()[i].renderer, before[i].renderer) << i;
        EXPECT_EQ(graphics.getSlots()[i].transform, before[i].transform) << i;
    }
}

// A prefab's Renderer panel refreshes a blueprint, whose number (NO_ID) is the fade quad's; the
// saved prefab then replaces and frees that blueprint. No slot may have taken its components.
TEST_F(PresentationPanelTest, APrefabsRendererEditsNeverReachTheFadeQuadsSlot) {
    dir.write("BP/Crate.json", "{" + RENDERER + ", " + transformJson() + "}");
    factory.loadBlueprints();
    startDrawn("Parent");
    entityNamed("Parent")->selected = false;
    // The fade quad's slot is found by NO_ID, the same number a blueprint carries.
    const int fadeSlot = graphics.findSlot(Entity::NO_ID);
    ASSERT_GE(fadeSlot, 0);
    // The fade slot is copied so its renderer and transform can be compared after each save.
    const RenderSlot fade = graphics.getSlots()[static_cast<std::size_t>(fadeSlot)];
    ASSERT_NE(fade.renderer, nullptr);
    EditorState::sceneSelection = false;
    factory.getBlueprint("Crate")->selected = true;
    gui.frame();
    takeErr();
    // Pass 0 edits the layer and pass 1 drops a texture, and each pass ends with Save Prefab.
    for (int way = 0; way < 2; ++way) {
        if (way == 0)
            typeValue("Renderer Component/Layer", "2");
        else
            dropOn("Renderer Component/Texture", TEXTURE_PAYLOAD, texturePayload(77, "res/b.png"));
        // The blueprint is fetched on each pass because the previous pass's save replaced it.
        const Entity* blueprint = factory.getBlueprint("Crate");
        for (const RenderSlot& slot : graphics.getSlots())
            EXPECT_NE(slot.renderer, blueprint->getComponent<Renderer>()) << way;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(gui.click(INSPECTOR, "Save Prefab")) << way;
        testing::internal::GetCapturedStdout();
        ASSERT_NE(factory.getBlueprint("Crate"), blueprint) << way; // the old one is freed
        int steps = 1;
        graphics.update(0.0f, &steps); // reads every slot's Renderer and Transform
        // After the save and an update, the fade quad must still own the same slot index with its
        // own renderer and transform.
        EXPECT_EQ(graphics.findSlot(Entity::NO_ID), fadeSlot) << way;
        EXPECT_EQ(graphics.getSlots()[static_cast<std::size_t>(fadeSlot)].renderer, fade.renderer) << way;
        EXPECT_EQ(graphics.getSlots()[static_cast<std::size_t>(fadeSlot)].transform, fade.transform) << way;
        // A frame redraws the inspector for the replacing blueprint before the next pass edits it.
        gui.frame();
    }
    // Both edits survive their saves: layer 2 from pass 0 and the dropped texture file from pass
    // 1.
    EXPECT_EQ(factory.getBlueprint("Crate")->getComponent<Renderer>()->quad.layer, 2);
    EXPECT_EQ(factory.getBlueprint("Crate")->getComponent<Renderer>()->textureStates.front().file,
              "res/b.png");
}

} // namespace
} // namespace tork::test
