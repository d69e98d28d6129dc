/*
 * Tests drive the editor's inspector through the PanelFixture GUI harness to check the panels for
 * gameplay components. Each test loads an entity or blueprint from JSON text, acts on it through
 * clicks, typed values, drag-and-drop or the Remove control, and then reads the component's state
 * directly. The checks cover removing a component from its own panel, toggling the tile editor,
 * how typed particle emitter settings are clamped, texture drops and emitter teardown, prefab
 * emitters, and whether drawing every panel leaves the serialized data unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <json/json.h>

#include "editor/PanelFixture.h"
#include "entity/Transform.h"
#include "simulation/ElevatorComponent.h"
#include "simulation/Goo.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PressurePlateComponent.h"
#include "simulation/Tiles.h"

namespace tork::test {
namespace {

// Inspector widget paths are the panel title, a slash, and then the widget label or id, so every
// emitter widget is addressed with this prefix.
constexpr const char* EMITTER = "Particle Emitter Component/";

class GameplayPanelTest : public PanelFixture {
protected:
    // Builds the entity "Sparks" with an empty emitter object and calls takeErr before returning
    // it to the caller.
    Entity& startEmitter() {
        Entity& e =
            startWith(entity("Sparks", 0, transformJson() + R"(, "ParticleEmitterComponent": {})"), "Sparks");
        takeErr();
        return e;
    }
    // The texture test checks this system's emitter list after removal and then updates it.
    particlesystem::ParticleSystem particles;
};

TEST_F(GameplayPanelTest, EachGameplayPanelRemovesItsOwnComponent) {
    // member is the JSON text added after the Transform, title is both the panel name and the
    // Remove target, and has tests for the component.
    struct Case {
        const char* member;
        const char* title;
        std::function<bool(const Entity&)> has;
    };
    const Case cases[] = {
        {R"("LureComponent": {"type": "CORN"})", "Lure Component",
         [](const Entity& e) { return e.hasComponent<Lure>(); }},
        {R"("GooComponent": {"fallDuration": 1.5, "normalSpeed": 16.0, "retreatDuration": 1.0, "retreatSpeed": 48.0,
            "riseDuration": 2.0, "stationaryDuration": 3.0})",
         "Goo Component", [](const Entity& e) { return e.hasComponent<Goo>(); }},
        {R"("PressurePlateComponent": null)", "Pressure Plate Component",
         [](const Entity& e) { return e.hasComponent<PressurePlateComponent>(); }},
        {R"("ElevatorComponent": {"endPosY": -60.0, "speed": 64.0, "startPosY": -396.0})",
         "Elevator Component", [](const Entity& e) { return e.hasComponent<ElevatorComponent>(); }},
        {R"("TilesComponent": {"size": 8, "tiles": []})", "Tiles Component",
         [](const Entity& e) { return e.hasComponent<Tiles>(); }},
    };
    // unloadAll at the end of each pass means the next case starts with only its own entity "G".
    // The pressure plate case passes null as its member, and the ASSERT still requires the
    // component to exist.
    for (const Case& c : cases) {
        Entity& e = startWith(entity("G", 0, transformJson() + ", " + c.member), "G");
        ASSERT_TRUE(c.has(e)) << c.title;
        pressRemove(c.title);
        EXPECT_FALSE(c.has(e)) << c.title;
        // Removal must touch only the panel's own component, so the Transform has to survive.
        EXPECT_TRUE(e.hasComponent<Transform>()) << c.title;
        factory.unloadAll();
    }
}

// Two clicks on the same button must flip editor::tileEditorOpen on and then off again.
TEST_F(GameplayPanelTest, TileEditorTogglesTheTileEditorFlag) {
    startWith(entity("T", 0, transformJson() + R"(, "TilesComponent": {"size": 8, "tiles": []})"), "T");
    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    EXPECT_TRUE(editor::tileEditorOpen);
    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    EXPECT_FALSE(editor::tileEditorOpen);
}

TEST_F(GameplayPanelTest, EmitterSettingsTypedInThePanelStayUsable) {
    struct Case {
        const char* widget;
        const char* typed;
        std::function<float(const ParticleEmitter&)> read;
        float expected;
    };
    // All cases run in order on one emitter, so the "nan" case expects the 7.5 set by the case
    // before it. Other cases trace as follows: "-5" clamps to 0 and "99999" clamps to MAX_POOL. An
    // emission rate of 0.5 gives a timer of 2.0, 0 gives 10000, and -1 leaves emissionOverTime at
    // 0.
    const Case cases[] = {
        {"##ParticleMaxParticles", "50", [](const ParticleEmitter& p) { return float(p.maxParticles); },
         50.0f},
        {"##ParticleMaxParticles", "-5", [](const ParticleEmitter& p) { return float(p.maxParticles); },
         0.0f},
        {"##ParticleMaxParticles", "99999", [](const ParticleEmitter& p) { return float(p.maxParticles); },
         float(ParticleEmitter::MAX_POOL)},
        {"##ParticleToSpawn", "-3", [](const ParticleEmitter& p) { return float(p.particletoSpawn); }, 0.0f},
        {"##ParticleDuration", "7.5", [](const ParticleEmitter& p) { return p.duration; }, 7.5f},
        {"##ParticleDuration", "nan", [](const ParticleEmitter& p) { return p.duration; }, 7.5f},
        {"##ParticleWarmUp", "1000", [](const ParticleEmitter& p) { return p.warmupTime; },
         ParticleEmitter::MAX_WARMUP},
        {"##ParticleEmissionOverTime", "0.5", [](const ParticleEmitter& p) { return p.getEmissionTimer(); },
         2.0f},
        {"##ParticleEmissionOverTime", "0", [](const ParticleEmitter& p) { return p.getEmissionTimer(); },
         10000.0f},
        {"##ParticleEmissionOverTime", "-1", [](const ParticleEmitter& p) { return p.emissionOverTime; },
         0.0f},
    };
    Entity& e = startEmitter();
    ParticleEmitter& emitter = *e.getComponent<ParticleEmitter>();
    for (const Case& c : cases) {
        typeValue(std::string(EMITTER) + c.widget, c.typed);
        EXPECT_FLOAT_EQ(c.read(emitter), c.expected) << c.widget << " " << c.typed;
    }
    // A new pool size empties the effect at once.
    typeValue(std::string(EMITTER) + "##ParticleMaxParticles", "12");
    // Resizing builds 12 pool slots, but none of them are active.
    EXPECT_EQ(emitter.getParticles().size(), 12u);
    EXPECT_EQ(emitter.getActiveCount(), 0);

    // The first click turns the emitter off, and the Simulate button turns it back on.
    ASSERT_TRUE(gui.click(INSPECTOR, std::string(EMITTER) + "##ParticleIsEnabled"));
    EXPECT_FALSE(emitter.isEnabled);
    ASSERT_TRUE(gui.click(INSPECTOR, std::string(EMITTER) + "Simulate"));
    EXPECT_TRUE(emitter.isEnabled);
}

TEST_F(GameplayPanelTest, ATextureDroppedOnTheEmitterAndRemovalLeaveNothingBehind) {
    Entity& e = startEmitter();
    ParticleEmitter* emitter = e.getComponent<ParticleEmitter>();
    ASSERT_TRUE(gui.click(INSPECTOR, std::string(EMITTER) + "Render"));
    // The drop payload is the 4-byte texture id, copied in host byte order, followed by the path.
    // Here id 9 must reach both the emitter and its quad.
    std::string bytes(4, '\0');
    const std::uint32_t id = 9;
    std::memcpy(bytes.data(), &id, sizeof id);
    dropOn(std::string(EMITTER) + "Texture", TEXTURE_PAYLOAD, bytes + "res/graphics/spark.png");
    EXPECT_EQ(emitter->textureName, "res/graphics/spark.png");
    EXPECT_EQ(emitter->getTextureId(), 9u);
    EXPECT_EQ(emitter->getQuad().textureId, 9u);

    // The panel is longer than the inspector: the wheel brings its end into view.
    gui.moveMouse(ImVec2(1500.0f, 500.0f));
    // The negative wheel value scrolls down, and the next frame applies it so that Transparency
    // becomes reachable.
    ImGui::GetIO().MouseWheel = -40.0f;
    gui.frame();
    typeValue(std::string(EMITTER) + "Transparency", "0.5");
    EXPECT_FLOAT_EQ(emitter->transparency, 0.5f);

    pressRemove("Particle Emitter Component");
    EXPECT_FALSE(e.hasComponent<ParticleEmitter>());
    const auto& listed = particles.getEmitters();
    // Removing the component must also remove its pointer from the particle system's list.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), emitter), 0);
    int steps = 1;
    // The update runs after the removal, so it must not reach the removed emitter.
    particles.update(1.0f / 60.0f, &steps); // touches no freed emitter
}

TEST_F(GameplayPanelTest, APrefabsEmitterKeepsSettingsOnlyAndBuildsNoPool) {
    dir.write("BP/Sparks.json",
              "{" + transformJson() + R"(, "ParticleEmitterComponent": {"maxParticles": 4}})");
    factory.loadBlueprints();
    startWith(entity("Other", 0, transformJson()), "Other");
    // Only the blueprint stays selected. With sceneSelection false, the inspector shows the
    // blueprint rather than a scene entity.
    entityNamed("Other")->selected = false;
    Entity* sparks = factory.getBlueprint("Sparks");
    ASSERT_NE(sparks, nullptr);
    EditorState::sceneSelection = false;
    sparks->selected = true;
    gui.frame();
    typeValue(std::string(EMITTER) + "##ParticleMaxParticles", "20");
    const ParticleEmitter& emitter = *sparks->getComponent<ParticleEmitter>();
    EXPECT_EQ(emitter.maxParticles, 20);
    // maxParticles takes the typed 20, but a blueprint keeps its particle pool empty.
    EXPECT_TRUE(emitter.getParticles().empty());
}

TEST_F(GameplayPanelTest, ShowingEveryPanelChangesNothingThatIsSaved) {
    // The particletoSpawn of -1 is out of range. Typing -1 in the panel clamps it to 0, yet this
    // test requires the saved value to stay exactly as loaded.
    const std::string members =
        transformJson() +
        R"(, "RendererComponent": {"active": true, "depth": 1, "filename": "", "height": 20.0,
        "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0},
        "ColliderComponent": {"bounce": false, "height": 50.0, "layer": "DEFAULT", "offsetX": 0.0, "offsetY": 0.0,
        "solid": false, "width": 100.0},
        "RigidbodyComponent": {"acceleration": 4.0, "jumpHeight": 120.0, "walkSpeed": 20.0},
        "TextComponent": {"color": {"b": 1.0, "g": 1.0, "r": 1.0}, "fontSize": 1.0, "offset": {"x": 0.0, "y": 0.0},
        "text": "Hi"},
        "ParticleEmitterComponent": {"particletoSpawn": -1, "maxParticles": 10})";
    Entity& e = startWith(entity("All", 0, members), "All");
    // Serializes every component into one object so that the states before and after drawing can
    // be compared as whole values.
    const auto saved = [&e] {
        Json::Value object(Json::objectValue);
        for (const auto& entry : e.getComponents())
            entry.second->serialize(object);
        return object;
    };
    const Json::Value before = saved();
    gui.runFrames(3);
    EXPECT_EQ(saved(), before) << saved().toStyledString();
}

} // namespace
} // namespace tork::test
