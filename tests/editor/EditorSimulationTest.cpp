// The editor against the simulation systems: a prefab dropped into the level, an entity deleted
// from the inspector and components added there, each seen from the physics, collision, AI,
// particle, scripting and input systems' own lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "editor/DiagnosticWindows.h"
#include "editor/EditorFixture.h"
#include "editor/InspectorWindow.h"
#include "entity/Transform.h"
#include "game/CursorObject.h"
#include "graphics/GameCamera.h"
#include "graphics/Text.h"
#include "scripting/Script.h"
#include "scripting/ScriptInterface.h"
#include "scripting/ScriptSystem.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"

namespace tork::test {
namespace {

constexpr const char* HIERARCHY = "Scene Hierarchy Window";
constexpr const char* INSPECTOR = "Inspector Window";
constexpr int KEY_LEFT_MOUSE = 1;

// A creature with everything the systems take: drawn, simulated in its own layer, thinking,
// smoking and scripted.
const std::string HEN_PARTS = R"(
    "RendererComponent": {"width": 40, "height": 40, "shader": "BasicTexShader"},
    "ColliderComponent": {"width": 40, "height": 40, "layer": "CHICKEN"},
    "RigidbodyComponent": {"walkSpeed": 30, "acceleration": 5, "jumpHeight": 150},
    "AIComponent": {"type": "CHICKEN", "initState": "IDLE", "minIdleTime": 1, "maxIdleTime": 1},
    "ParticleEmitterComponent": {},
    "ScriptComponent": {"filename": "res/scripts/hen.lua"})";
const std::string GROUND_PARTS = R"(,
    "ColliderComponent": {"width": 400, "height": 20, "solid": true, "layer": "GROUND"},
    "StaticbodyComponent": {})";

template <class T> bool lists(const std::vector<T*>& list, const T* item) {
    return std::count(list.begin(), list.end(), item) == 1;
}

class EditorSimulationTest : public EditorFixture {
protected:
    EditorSimulationTest() {
        std::filesystem::create_directories("res/scripts");
        dir.write("res/scripts/hen.lua", "function init() end\n");
        scripting = std::make_unique<ScriptSystem>();
    }
    ~EditorSimulationTest() override {
        // The level goes before the systems that list its entities.
        factory.unloadLevel();
        scripting.reset();
    }

    // Every list the entity may sit in, by the system that keeps it.
    struct Membership {
        bool physics = false;
        bool collision = false;
        bool layer = false;
        bool ai = false;
        bool particles = false;
        bool script = false;
        bool mouse = false;
        bool drawn = false;
    };
    Membership membership(const Entity& entity) {
        Membership m;
        const bool dynamic = entity.hasComponent<Body>() && entity.getComponent<Body>()->isDynamic;
        m.physics = lists(dynamic ? physics.getDynamicEntities() : physics.getStaticEntities(), &entity);
        m.collision =
            lists(dynamic ? collision.getDynamicEntities() : collision.getStaticEntities(), &entity);
        const Collider* collider = entity.getComponent<Collider>();
        if (collider) m.layer = lists(collision.getLayer(collider->layer).entities, &entity);
        m.ai = lists(creatures.getCreatures(), &entity);
        m.particles = lists(particles.getEmitters(), entity.getComponent<ParticleEmitter>());
        const Script* script = entity.getComponent<Script>();
        m.script = script && lists(scripting->getScripts(), script);
        for (const auto& listener : input.getListeners())
            m.mouse = m.mouse || (script && listener.script == script);
        m.drawn = graphics.findSlot(entity.id) >= 0;
        return m;
    }

    ai::AISystem creatures;
    physics::PhysicsSystem physics;
    collision::CollisionSystem collision;
    particlesystem::ParticleSystem particles;
    std::unique_ptr<ScriptSystem> scripting;
};

TEST_F(EditorSimulationTest, ADroppedPrefabJoinsEverySystemAtOnceWithItsOwnLayer) {
    dir.write("BP/Hen.json", R"({"TransformComponent": {"x": 0, "y": 0},)" + HEN_PARTS + "}");
    factory.loadBlueprints();
    extraDraw = prefabSource("hen source", "Hen");
    // Before Play the level's scripts have not run yet: Play runs them all. During Play (and a
    // pause) they have, so the new one runs as it arrives.
    const struct {
        bool play;
        bool scriptRunsNow;
    } cases[] = {{false, false}, {true, true}};
    const std::string level = writeLevel("level.json", "[]");
    useLevel(level);
    start();
    gui.frame();
    for (const auto& c : cases) {
        if (c.play) gui.click("##MainMenuBar", "Play");
        ASSERT_EQ(scene.getState() == SceneState::PLAY, c.play);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(gui.dragTo("Source", "hen source", ImVec2(900.0f, 700.0f)));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(factory.getActiveEntities().size(), 1u) << c.play;
        const Entity& hen = *factory.getActiveEntities()[0];
        const Membership m = membership(hen);
        EXPECT_TRUE(m.drawn && m.physics && m.collision && m.ai && m.script && m.mouse) << c.play;
        EXPECT_TRUE(m.layer) << "the collider's own layer, as when read from the level file";
        EXPECT_EQ(hen.getComponent<Collider>()->layer, "CHICKEN") << "the layer its blueprint names";
        EXPECT_TRUE(m.particles) << "the emitter runs once a step, not twice";
        EXPECT_EQ(!hen.getComponent<Script>()->init.empty(), c.scriptRunsNow) << c.play;
        // The collider stands where the entity was put.
        const Vec3 at = hen.getComponent<Transform>()->getPosition();
        const Collider& collider = *hen.getComponent<Collider>();
        EXPECT_FLOAT_EQ((collider.box.vertices[0].x + collider.box.vertices[2].x) * 0.5f, at.x);
        // Stop reloads the empty level for the next case.
        useLevel(level);
        gui.click("##MainMenuBar", "Stop");
        ASSERT_TRUE(factory.getActiveEntities().empty());
    }
}

// Play runs the level's scripts, whose init changes the level (a hint's text, a position, a
// copy taken from a pool); Stop brings back the level as it was before, not as init left it.
TEST_F(EditorSimulationTest, StopBringsBackTheLevelAsItWasBeforeTheScriptsRan) {
    scripting->addInterfaceRegistration(&registerScriptInterface);
    scene.getHooks().sendToScripts = [this](msg::Message& message) { scripting->handleMessage(&message); };
    dir.write("BP/Spark.json", R"({"TransformComponent": {"x": 0, "y": 0}})");
    factory.loadBlueprints();
    dir.write("res/scripts/rules.lua", R"(
function init()
    local hint = GameObject:findWithTag("Hint")
    hint:getTextComponent():setText("Click a chicken")
    hint:getTransformComponent():setPosition(Vec3.new(5, 6, 0))
    GameObject:createGameObjectPool("Spark", 1)
    GameObject:activateGameObjectFromPool("Spark")
end
)");
    const std::string text = R"(, "Tag": "Hint", "TextComponent": {"text": "", "fontSize": 1.0},
        "ScriptComponent": {"filename": "res/scripts/rules.lua"})";
    useLevel(writeLevel("level.json", "[" + entityJson("Hint", 0, 0.0f, text) + "]"));
    start();
    gui.frame();
    for (int round = 0; round < 2; ++round) {
        gui.click("##MainMenuBar", "Play");
        ASSERT_EQ(entityNamed("Hint")->getComponent<Text>()->text, "Click a chicken") << "init ran";
        ASSERT_EQ(factory.getActiveEntities().size(), 2u);
        gui.click("##MainMenuBar", "Stop");
        const Entity* hint = entityNamed("Hint");
        EXPECT_EQ(hint->getComponent<Text>()->text, "") << round;
        EXPECT_FLOAT_EQ(hint->getComponent<Transform>()->getPosition().x, 0.0f) << round;
        EXPECT_EQ(factory.getActiveEntities().size(), 1u) << "the copy from the pool is no level entity";
    }
}

// The level's script moves, zooms, shakes and re-projects the camera as it plays, and the
// camera window's "Toggle" in the pause belongs to the test as well: Stop (or New Scene, which
// ends a test too) shows the level through the camera of the moment Play began the test.
TEST_F(EditorSimulationTest, EndingATestPutsTheCameraBackAsItWasWhenPlayBeganIt) {
    scripting->addInterfaceRegistration(&registerScriptInterface);
    scene.getHooks().sendToScripts = [this](msg::Message& message) { scripting->handleMessage(&message); };
    dir.write("res/scripts/view.lua", R"(
function init()
    Camera:setProjection(CAMPROJ.ORTHO)
    Camera:setZ(10)
    Camera:setZoom(2)
    Camera:setPosition(Vec2.new(300, 200))
    Camera:shake(5, 3)
end
)");
    const std::string scripted = R"(, "ScriptComponent": {"filename": "res/scripts/view.lua"})";
    useLevel(writeLevel("level.json", "[" + entityJson("Director", 0, 0.0f, scripted) + "]"));
    start();
    resetDiagnosticWindows();
    extraDraw = drawCameraWindow;
    gui.frame();
    GameCamera& camera = *GameCamera::getInstance();
    // The designer's view: panned and a wheel step nearer than the start, in perspective.
    const GameCamera::Placement designers{40.0f, -20.0f, camera.perspectiveZ + 50.0f, 1.0f, PERSP};
    camera.setPlacement(designers);
    const Matrix4 drawnBefore = camera.drawnMatrix();
    const auto expectDesignersView = [&](const char* how) {
        const GameCamera::Placement now = camera.getPlacement();
        EXPECT_EQ(now.projection, PERSP) << how;
        EXPECT_EQ(now.x, designers.x) << how;
        EXPECT_EQ(now.y, designers.y) << how;
        EXPECT_EQ(now.z, designers.z) << how;
        EXPECT_EQ(now.zoom, designers.zoom) << how;
        EXPECT_FALSE(camera.shaking) << how;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(camera.drawnMatrix().m[i], drawnBefore.m[i]) << how << " element " << i;
    };

    gui.click("##MainMenuBar", "Play");
    frame(3);
    ASSERT_EQ(camera.projection, ORTHO) << "the script ran";
    ASSERT_EQ(camera.zoom, 2.0f);
    gui.click("##MainMenuBar", "Play"); // pause
    ASSERT_EQ(EditorState::playState, PAUSE);
    ASSERT_TRUE(gui.click("Camera", "Toggle"));
    ASSERT_EQ(camera.projection, PERSP);
    gui.click("##MainMenuBar", "Play"); // resume
    frame(3);
    gui.click("##MainMenuBar", "Stop");
    ASSERT_EQ(EditorState::playState, STOP);
    expectDesignersView("Stop");
    // Nothing of the test goes on moving it.
    frame(30);
    expectDesignersView("Stop, 30 steps later");

    gui.click("##MainMenuBar", "Play");
    frame(3);
    ASSERT_EQ(camera.projection, ORTHO);
    clickMenu("File", "New Scene");
    gui.frame();
    ASSERT_EQ(scene.levelPath, EMPTY_SCENE_PATH);
    expectDesignersView("New Scene");

    // Without a test, Stop leaves the camera where the designer put it since.
    camera.setPosition(Vec2(7.0f, 8.0f));
    gui.click("##MainMenuBar", "Stop");
    EXPECT_EQ(camera.x, 7.0f);
    EXPECT_EQ(camera.y, 8.0f);
}

TEST_F(EditorSimulationTest, DeletingAnEntityLeavesEverySystemAndNothingStandsOnIt) {
    useLevel(writeLevel("level.json", "[" + entityJson("Hen", 0, 0.0f, "," + HEN_PARTS) + "," +
                                          entityJson("Ground", 1, 0.0f, GROUND_PARTS) + "]"));
    start();
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    Entity* hen = entityNamed("Hen");
    Entity* ground = entityNamed("Ground");
    const Membership before = membership(*hen);
    ASSERT_TRUE(before.physics && before.collision && before.layer && before.ai && before.particles &&
                before.drawn);
    ASSERT_TRUE(membership(*ground).physics);
    hen->getComponent<Collider>()->collidingWith = ground;
    ParticleEmitter* emitter = hen->getComponent<ParticleEmitter>();

    gui.click(HIERARCHY, "1 - Ground");
    gui.click(INSPECTOR, "Delete GameObject");
    ASSERT_EQ(entityNamed("Ground"), nullptr);
    const Membership groundAfter = membership(*ground);
    EXPECT_FALSE(groundAfter.physics || groundAfter.collision || groundAfter.layer);
    EXPECT_EQ(hen->getComponent<Collider>()->collidingWith, nullptr);

    gui.click(HIERARCHY, "0 - Hen");
    gui.click(INSPECTOR, "Delete GameObject");
    ASSERT_EQ(entityNamed("Hen"), nullptr);
    const Membership after = membership(*hen);
    EXPECT_FALSE(after.physics || after.collision || after.layer || after.ai || after.drawn || after.script ||
                 after.mouse);
    int steps = 1;
    particles.update(1.0f / 60.0f, &steps);
    EXPECT_EQ(std::count(particles.getEmitters().begin(), particles.getEmitters().end(), emitter), 0);
    EXPECT_TRUE(particles.getRemovalQueue().empty());
    EXPECT_FALSE(hen->selected);
}

TEST_F(EditorSimulationTest, AnAddedEmitterRunsWhileAnAddedColliderAndBodyWaitForTheNextLoad) {
    useLevel(writeLevel("level.json", "[" + entityJson("Box", 0, 0.0f) + "]"));
    start();
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    gui.click(HIERARCHY, "0 - Box");
    testing::internal::CaptureStdout();
    for (const char* kind : {"ParticleEmitter", "ParticleEmitter", "Collider", "Body"}) {
        gui.click(INSPECTOR, "Add Component");
        gui.click("", kind);
    }
    testing::internal::GetCapturedStdout();
    const Entity& box = *entityNamed("Box");
    const Membership m = membership(box);
    EXPECT_TRUE(m.particles) << "registered once, the refused second emitter never";
    EXPECT_EQ(particles.getEmitters().size(), 1u);
    EXPECT_FALSE(m.physics || m.collision);
    int steps = 2;
    particles.update(1.0f / 60.0f, &steps);

    // Play and Stop write the level and read it back: then the collider and body take part.
    gui.click("##MainMenuBar", "Play");
    gui.click("##MainMenuBar", "Stop");
    const Membership reloaded = membership(*entityNamed("Box"));
    EXPECT_TRUE(reloaded.physics && reloaded.collision && reloaded.particles);
}

TEST_F(EditorSimulationTest, AnEmitterAddedToAPrefabStaysOutOfTheParticleSystem) {
    dir.write("BP/Smoke.json", R"({"TransformComponent": {"x": 0, "y": 0}})");
    factory.loadBlueprints();
    Entity* smoke = factory.getBlueprint("Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(addComponentKind(*smoke, 14, true), "Added PARTICLEEMITTER Component\n");
    EXPECT_TRUE(smoke->hasComponent<ParticleEmitter>());
    EXPECT_TRUE(particles.getEmitters().empty());
}

TEST_F(EditorSimulationTest, ColliderVisibleOutlinesTheCollidersUntilTheLevelGoes) {
    useLevel(writeLevel("level.json", "[" + entityJson("Ground", 0, 0.0f, GROUND_PARTS) + "]"));
    start();
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    frame();
    EXPECT_EQ(graphics.getWorldDebugCount(), 0);
    gui.click("##MainMenuBar", "Collider Visible");
    frame();
    EXPECT_EQ(graphics.getWorldDebugCount(), 1);
    // Stop frees the level's colliders before the queued outlines are drawn.
    gui.click("##MainMenuBar", "Stop");
    EXPECT_EQ(graphics.getWorldDebugCount(), 0);
    frame();
    EXPECT_EQ(graphics.getWorldDebugCount(), 1);
}

TEST_F(EditorSimulationTest, TheGloveLetsGoOfALureTheEditorDeleted) {
    useLevel(writeLevel("level.json", "[" + entityJson("Corn", 0, 0.0f, R"(,
        "ColliderComponent": {"width": 40, "height": 40, "layer": "CORN"},
        "RigidbodyComponent": {}, "LureComponent": {"type": "CORN"})") +
                                          "]"));
    start();
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    CursorObject& cursor = scene.getCursor();
    holdKey(KEY_LEFT_MOUSE, true);
    int steps = 0;
    input.update(0.0f, &steps);
    cursor.useGlove(Vec3());
    holdKey(KEY_LEFT_MOUSE, false);
    Entity* corn = entityNamed("Corn");
    ASSERT_EQ(cursor.getHeldEntity(), corn);
    ASSERT_TRUE(cursor.isHolding());

    gui.click(HIERARCHY, "0 - Corn");
    gui.click(INSPECTOR, "Delete GameObject");
    ASSERT_EQ(entityNamed("Corn"), nullptr);
    cursor.useGlove(Vec3(50.0f, 50.0f, 0.0f));
    EXPECT_EQ(cursor.getHeldEntity(), nullptr);
    EXPECT_FALSE(cursor.isHolding());
    // The deleted lure is not carried to the mouse.
    EXPECT_FLOAT_EQ(corn->getComponent<Transform>()->getPosition().x, 0.0f);
}

// A script whose entity the editor deleted is not run by Play: its update, which would fail every
// step, never runs and nothing goes to the error stream; the other scripts run as before.
TEST_F(EditorSimulationTest, ADeletedEntitysScriptDoesNotRunInPlay) {
    scripting->addInterfaceRegistration(&registerScriptInterface);
    scene.getHooks().sendToScripts = [this](msg::Message& message) { scripting->handleMessage(&message); };
    scripting->setSceneStateSource([this] { return static_cast<int>(scene.getState()); });
    dir.write(
        "res/scripts/hint.lua",
        R"(function update() GameObject:findWithTag("Hint"):getTextComponent():setText("hint ran") end)");
    dir.write("res/scripts/doomed.lua", R"(
function update()
    GameObject:findWithTag("Hint"):getTextComponent():setText("doomed ran")
    Missing.x = 1
end
)");
    auto scripted = [](const std::string& file, const std::string& extra) {
        return R"(, "TextComponent": {"text": "", "fontSize": 1.0}, "ScriptComponent": {"filename": "res/scripts/)" +
               file + R"("})" + extra;
    };
    useLevel(writeLevel("level.json",
                        "[" + entityJson("Hint", 0, 0.0f, scripted("hint.lua", R"(, "Tag": "Hint")")) + "," +
                            entityJson("Doomed", 1, 0.0f, scripted("doomed.lua", "")) + "]"));
    start();
    gui.frame();
    gui.click(HIERARCHY, "1 - Doomed");
    gui.click(INSPECTOR, "Delete GameObject");
    ASSERT_EQ(entityNamed("Doomed"), nullptr);
    takeErr();
    gui.click("##MainMenuBar", "Play");
    ASSERT_EQ(scene.getState(), SceneState::PLAY);
    for (int i = 0; i < 3; ++i) {
        int steps = 1;
        scripting->update(1.0f / 60.0f, &steps);
    }
    EXPECT_EQ(entityNamed("Hint")->getComponent<Text>()->text, "hint ran");
    const std::string err = takeErr();
    EXPECT_EQ(err.find("Missing"), std::string::npos) << err;
    EXPECT_EQ(err.find("nil value"), std::string::npos) << err;
}

} // namespace
} // namespace tork::test
