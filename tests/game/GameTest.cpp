// The game scene's initialisation (level, Lua global, play on start, memory report), the wheel and
// the debug overlay.
#include "game/Game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/Entity.h"
#include "game/SceneFixture.h"
#include "graphics/Renderer.h"
#include "scripting/LuaState.h"
#include "simulation/AI.h"
#include "simulation/Collider.h"

namespace {

using tork::SceneState;
using Journal = std::vector<std::string>;

class GameTest : public tork::test::SceneFixture {
protected:
    // The search restarts one character after each match, so overlapping matches count;
    // count("aaa", "aa") gives 2.
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(GameTest, WithPlayOnStartTheSceneRunsBeforeTheFirstFrameWithTheEditorOff) {
    scene.playOnStart = true;
    scene.init();
    EXPECT_EQ(SceneState::PLAY, scene.getState());
    EXPECT_FALSE(graphics.isEditorUIOn());
    // With play on start, init journals the level init, the reload, and two state entries; the
    // level stays levelA with nothing pending.
    EXPECT_EQ((Journal{"init " + levelA, "message 12", "state 0", "state 0"}), journal);
    EXPECT_EQ(levelA, factory.getLevelPath());
    EXPECT_FALSE(scene.loadPending);
}

TEST_F(GameTest, WithoutPlayOnStartTheSceneWaitsInTheEditor) {
    // The full viewport set here is narrowed to the editor width by init when the scene waits in
    // START.
    graphics.setFullViewport();
    scene.init();
    EXPECT_EQ(SceneState::START, scene.getState());
    EXPECT_TRUE(graphics.isEditorUIOn());
    EXPECT_EQ(EDITOR_WIDTH, graphics.getViewportWidth());
    EXPECT_EQ((Journal{"init " + levelA, "state 3"}), journal);
}

TEST_F(GameTest, InitPublishesTheFadeObjectAndSetsUpItsQuad) {
    tork::LuaState lua;
    scene.getHooks().scriptState = [&lua] { return &lua; };
    start();
    const tork::Renderer* renderer = scene.transitions.getRenderer();
    ASSERT_NE(nullptr, renderer);
    // The fade quad is twenty times the window in each direction, on layer 3, and registered with
    // graphics.
    EXPECT_EQ(static_cast<float>(WIDTH * 20), renderer->quad.width);
    EXPECT_EQ(static_cast<float>(HEIGHT * 20), renderer->quad.height);
    EXPECT_EQ(3, renderer->quad.layer);
    EXPECT_GE(graphics.findSlot(scene.transitions.getQuad().id), 0);

    // The Transition global exists only because the scriptState hook hands init this LuaState.
    ASSERT_TRUE(lua.runText("started = Transition:fadeOut(1)", "test").ok());
    EXPECT_TRUE(scene.transitions.isActive());

    // Graphics reads the state of the current scene.
    ASSERT_TRUE(graphics.getHooks().sceneState);
    scene.state = SceneState::GAME_PAUSE;
    EXPECT_EQ(2, graphics.getHooks().sceneState());
    tork::setCurrentScene(nullptr);
    // With no current scene, the graphics hook reports 3, the START value, instead of reading a
    // stale scene.
    EXPECT_EQ(3, graphics.getHooks().sceneState());
}

TEST_F(GameTest, TheCursorIsPublishedAndShownInPlayOnly) {
    tork::LuaState lua;
    scene.getHooks().scriptState = [&lua] { return &lua; };
    start();
    tork::CursorObject& cursor = scene.getCursor();
    EXPECT_FALSE(cursor.getActive());
    EXPECT_GE(graphics.findSlot(cursor.id), 0);
    ASSERT_TRUE(lua.runText("Cursor:setState(CursorState.HAMMER)", "test").ok());
    EXPECT_EQ(tork::CursorState::HAMMER, cursor.getState());
    for (SceneState state :
         {SceneState::PLAY, SceneState::GAME_PAUSE, SceneState::PLAY, SceneState::EDITOR_PAUSE}) {
        scene.state = state;
        scene.onStateChanged();
        // After each onStateChanged, the cursor and its renderer are active only in PLAY,
        // including after a return from GAME_PAUSE.
        EXPECT_EQ(state == SceneState::PLAY, cursor.getActive());
        EXPECT_EQ(state == SceneState::PLAY, cursor.getComponent<tork::Renderer>()->getActive());
    }
    // Every initialisation numbers the cursor afresh and returns to the glove.
    const std::uint32_t first = cursor.id;
    // A second start() runs init again on the same scene object, giving the cursor a new id and
    // resetting its state to GLOVE.
    start();
    EXPECT_NE(first, cursor.id);
    EXPECT_EQ(tork::CursorState::GLOVE, cursor.getState());
}

TEST_F(GameTest, EveryInitialisationWritesOneMemoryReport) {
    start();
    // takeErr empties the captured text, so each count covers only what happened since the
    // previous call.
    EXPECT_EQ(1, count(takeErr(), "Memory Manager"));
    scene.setState(SceneState::PLAY, false);
    EXPECT_EQ(0, count(takeErr(), "Memory Manager"));
    scene.loadScene(levelB, 0.0f);
    // A fade time of 0 still takes frames; ten frames bound the wait.
    for (int i = 0; i < 10 && scene.transitioning; ++i)
        frame();
    EXPECT_EQ(1, count(takeErr(), "Memory Manager")); // the level change
    scene.setState(SceneState::START, false);
    const std::string stop = takeErr();
    EXPECT_EQ(1, count(stop, "Memory Manager")); // the editor's "Stop"
    EXPECT_EQ(7, count(stop, "\n")) << stop;     // with the line saying the empty level has no entities
}

TEST_F(GameTest, TheWheelZoomsTheCameraInTheEditorStatesOnly) {
    tork::platform::Event wheel;
    wheel.type = tork::platform::EventType::MouseWheel;
    wheel.wheelDelta = 120;
    // The wheel turn goes through the window first, so the MOUSE_WHEEL messages below have a delta
    // to apply.
    window.handleEvent(wheel);
    tork::GameCamera& camera = *tork::GameCamera::getInstance();
    for (const SceneState s :
         {SceneState::PLAY, SceneState::EDITOR_PAUSE, SceneState::GAME_PAUSE, SceneState::START}) {
        SCOPED_TRACE(static_cast<int>(s));
        scene.state = s;
        camera.projection = tork::ORTHO;
        camera.zoom = 1.0f;
        tork::msg::Message other(tork::msg::WINDOW_RESIZED);
        // A message of another kind must leave the zoom alone in every state.
        scene.handleMessage(&other);
        EXPECT_EQ(1.0f, camera.zoom);
        tork::msg::Message turned(tork::msg::MOUSE_WHEEL);
        scene.handleMessage(&turned);
        const bool editor = s == SceneState::EDITOR_PAUSE || s == SceneState::START;
        // Zoom changes only in EDITOR_PAUSE and START; in PLAY and GAME_PAUSE it stays at 1.
        EXPECT_EQ(editor, camera.zoom != 1.0f);
    }
    // A null message is passed with no expectation, so the test passes only if the call returns.
    scene.handleMessage(nullptr);
}

TEST_F(GameTest, TheDebugOverlayQueuesEveryShapeOncePerStep) {
    start();
    tork::Entity* box = tork::memory::create<tork::Entity>();
    box->addComponent(tork::allocateComponent<tork::Collider>(box, 10.0f, 10.0f, tork::Vec3(), tork::Vec3(),
                                                              true, std::string("Ground"), false));
    tork::Entity* frog = tork::memory::create<tork::Entity>(false); // inactive ones too
    frog->addComponent(tork::allocateComponent<tork::AI>(frog, tork::FROG, tork::IDLE,
                                                         std::vector<std::string>{}, 1.0f, 2.0f, 1.0f, 2.0f,
                                                         50.0f, 50.0f, 0.5f, 30.0f, 30.0f, false));
    // The frog is created inactive, so its boxes being drawn shows the overlay includes inactive
    // entities.
    ASSERT_TRUE(factory.addToLevel(box));
    ASSERT_TRUE(factory.addToLevel(frog));

    frame(2);
    EXPECT_EQ(0, graphics.getWorldDebugCount());
    scene.setDebugDraw(true);
    EXPECT_TRUE(graphics.getDebugDraw());
    // A frame of zero steps queues nothing, even with debug drawing on, so shapes are queued per
    // step and not per frame.
    frame(0);
    EXPECT_EQ(0, graphics.getWorldDebugCount());
    frame(2);
    // Two steps of three shapes each give 6 queued shapes.
    EXPECT_EQ(2 * (1 + 2), graphics.getWorldDebugCount()); // the collider's box, the frog's two boxes
    scene.setDebugDraw(false);
    EXPECT_FALSE(graphics.getDebugDraw());
}

} // namespace
