// The scene states and their effects, the level change with its fades step by step, and the
// scene's Lua side.
#include "game/GameSceneBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/SceneFixture.h"
#include "graphics/Renderer.h"
#include "scripting/LuaState.h"

namespace {

using tork::SceneState;
using tork::TransitionMode;
using tork::Transitions;
using Journal = std::vector<std::string>;

// How many steps a fade of duration takes after its starting call, by the same float sums.
int fadeOutSteps(float duration) {
    // Adds STEP before each test and stops at the first sum strictly above duration, so a sum that
    // lands exactly on duration costs one more step. Summing in float instead of dividing duration
    // by STEP keeps the rounding of repeated additions.
    float timer = 0.0f;
    int steps = 0;
    do {
        timer += Transitions::STEP;
        ++steps;
    } while (!(timer > duration));
    return steps;
}

int fadeInSteps(float duration) {
    float timer = duration;
    int steps = 0;
    do {
        timer -= Transitions::STEP;
        ++steps;
    } while (!(timer < 0.0f));
    return steps;
}

class GameSceneBaseTest : public tork::test::SceneFixture {
protected:
    // Counts the journal entries equal to "message 12", the entry these tests treat as the level's
    // scripts being loaded again.
    int reloads() const { return static_cast<int>(std::count(journal.begin(), journal.end(), "message 12")); }
    // Runs one-step frames while the level change runs; the number of frames it took.
    int runLevelChange(int limit = 1000) {
        // The limit stops a change that never ends from hanging the test; the result then equals
        // limit, and the step-count comparison fails.
        int frames = 0;
        while (scene.transitioning && frames < limit) {
            frame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(GameSceneBaseTest, EachStateChangeHasTheEffectsOfItsRow) {
    struct Case {
        const char* name;
        SceneState from;
        bool loadPending;
        SceneState to;
        bool fullViewport;
        bool startFull; // the viewport before the change
        Journal effects;
        int viewportWidth;
    };
    const SceneState play = SceneState::PLAY;
    const SceneState editorPause = SceneState::EDITOR_PAUSE;
    const SceneState gamePause = SceneState::GAME_PAUSE;
    const SceneState startState = SceneState::START;
    const std::string initA = "init " + levelA;
    // Each row gives the state before, loadPending, the requested state and viewport flag, the
    // starting viewport, and the expected journal and viewport width. Entering PLAY from START,
    // from PLAY or with a level pending journals a reload. Entering START unloads and re-inits
    // levelA. An out-of-range state 7 is stored with no effects.
    const Case cases[] = {
        {"start to PLAY", startState, false, play, true, false, {"message 12", "state 0"}, FULL_WIDTH},
        {"PLAY to PLAY", play, false, play, false, false, {"message 12", "state 0"}, EDITOR_WIDTH},
        {"EDITOR_PAUSE to PLAY", editorPause, false, play, true, false, {"state 0"}, FULL_WIDTH},
        {"GAME_PAUSE to PLAY", gamePause, false, play, false, false, {"state 0"}, EDITOR_WIDTH},
        {"GAME_PAUSE to PLAY, level pending",
         gamePause,
         true,
         play,
         false,
         false,
         {"message 12", "state 0"},
         EDITOR_WIDTH},
        {"PLAY to EDITOR_PAUSE", play, false, editorPause, true, true, {}, EDITOR_WIDTH},
        {"PLAY to GAME_PAUSE", play, false, gamePause, true, true, {}, FULL_WIDTH},
        {"EDITOR_PAUSE to GAME_PAUSE", editorPause, false, gamePause, false, false, {}, EDITOR_WIDTH},
        {"PLAY to start",
         play,
         false,
         startState,
         true,
         true,
         {"unload", initA, "state 3", "stop music"},
         EDITOR_WIDTH},
        {"start to start",
         startState,
         false,
         startState,
         false,
         true,
         {"unload", initA, "state 3", "stop music"},
         EDITOR_WIDTH},
        {"PLAY to 7", play, false, static_cast<SceneState>(7), true, true, {}, FULL_WIDTH},
    };
    // The rows share one started scene, so each row writes state, loadPending and the viewport
    // directly instead of reaching them through earlier transitions.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.state = c.from;
        scene.loadPending = c.loadPending;
        if (c.startFull)
            graphics.setFullViewport();
        else
            graphics.setEditorViewport();
        // Only this row's effects are compared, so the previous row's journal is dropped first.
        journal.clear();
        scene.setState(c.to, c.fullViewport);
        EXPECT_EQ(c.effects, journal);
        EXPECT_EQ(c.to, scene.getState());
        EXPECT_EQ(c.viewportWidth, graphics.getViewportWidth());
    }
    // Both START rows re-init levelA, so the factory ends the table on that level.
    EXPECT_EQ(levelA, factory.getLevelPath());
}

TEST_F(GameSceneBaseTest, ALevelChangeFadesOutSwapsBehindBlackAndFadesIn) {
    start();
    scene.setState(SceneState::PLAY, false);
    // Set to PERSP so the swap can be seen resetting the camera to ORTHO.
    tork::GameCamera::getInstance()->projection = tork::PERSP;
    journal.clear();

    scene.loadScene(levelB, 0.1f);
    EXPECT_TRUE(scene.transitioning);
    EXPECT_TRUE(scene.loadPending);
    EXPECT_EQ(0.0f, scene.transitions.getAlpha());

    // The old level runs on while the screen darkens; a frame of two steps advances two.
    const int out = fadeOutSteps(0.1f);
    // frame(2) covers steps 1 and 2 and the loop covers steps 3 to out-1, so the screen is one
    // step short of full black.
    frame(2);
    for (int step = 3; step < out; ++step)
        frame();
    EXPECT_EQ(levelA, scene.levelPath);
    EXPECT_EQ(levelA, factory.getLevelPath());
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(scene.fadingIn);
    EXPECT_GT(scene.transitions.getAlpha(), 0.9f);

    // Step number out takes the timer past the duration, so the old level is unloaded and levelB
    // is initialised within this one step.
    frame(); // full black: the swap
    const Journal swap{"stop music", "stop music", "unload", "init " + levelB, "state 0", "message 12"};
    EXPECT_EQ(swap, journal);
    EXPECT_EQ(levelB, scene.levelPath);
    // The level left behind is kept as the save path.
    EXPECT_EQ(levelA, scene.savePath);
    EXPECT_EQ(levelB, factory.getLevelPath());
    EXPECT_FALSE(scene.loadPending);
    EXPECT_TRUE(scene.fadingIn);
    EXPECT_EQ(1.0f, scene.transitions.getAlpha());
    EXPECT_EQ(TransitionMode::FADE_IN, scene.transitions.getMode());
    EXPECT_EQ(tork::ORTHO, tork::GameCamera::getInstance()->projection);
    EXPECT_GE(graphics.findSlot(scene.transitions.getQuad().id), 0); // back in graphics after the unload

    // The fade-in is one-step frames counted down from the same duration. The journal staying
    // equal to swap at its end shows the fade-in adds no effects.
    EXPECT_EQ(fadeInSteps(0.1f), runLevelChange());
    EXPECT_FALSE(scene.fadingIn);
    EXPECT_EQ(0.0f, scene.transitions.getAlpha());
    EXPECT_EQ(SceneState::PLAY, scene.getState());
    EXPECT_EQ(swap, journal);
}

TEST_F(GameSceneBaseTest, ASecondRequestDuringTheFadeOutReplacesPathAndTime) {
    start();
    scene.loadScene(levelB, 0.1f);
    // Two steps of the 0.1 fade-out have run before the second request.
    frame(2);
    scene.loadScene(levelC, 0.2f); // one extra step of the running fade-out, whose length stays
    EXPECT_EQ(3 * Transitions::STEP, scene.transitions.getTimer());
    const int out = fadeOutSteps(0.1f);
    // Steps 4 to out-1 keep levelA. The second request only replaced the target, so step out swaps
    // to levelC, and the fade-in takes 0.2.
    for (int step = 4; step < out; ++step)
        frame();
    EXPECT_EQ(levelA, factory.getLevelPath());
    frame();
    EXPECT_EQ(levelC, factory.getLevelPath());
    EXPECT_EQ(fadeInSteps(0.2f), runLevelChange());
}

TEST_F(GameSceneBaseTest, ARequestDuringTheFadeInIsCarriedOutAfterIt) {
    start();
    scene.loadScene(levelB, 0.1f);
    // fadeOutSteps(0.1) frames run the whole fade-out, including the swapping step, so the fade-in
    // has just begun.
    frame(fadeOutSteps(0.1f));
    ASSERT_EQ(levelB, factory.getLevelPath());
    ASSERT_TRUE(scene.fadingIn);
    frame(2);
    const float alpha = scene.transitions.getAlpha();

    // Arrives while fading in, so it is only queued and loadPending is set; the alpha and mode
    // stay untouched.
    scene.loadScene(levelC, 0.05f);
    EXPECT_TRUE(scene.isLevelChangeQueued());
    EXPECT_TRUE(scene.loadPending);
    EXPECT_EQ(alpha, scene.transitions.getAlpha()); // the fade-in is not disturbed
    EXPECT_EQ(TransitionMode::FADE_IN, scene.transitions.getMode());

    // The fade-in runs to its end, then the queued change starts its fade-out in the same step.
    const int rest = fadeInSteps(0.1f) - 2;
    frame(rest - 1);
    EXPECT_TRUE(scene.fadingIn);
    // The last fade-in step also starts the queued fade-out at alpha 0, while levelB is still
    // loaded.
    frame();
    EXPECT_FALSE(scene.fadingIn);
    EXPECT_TRUE(scene.transitioning);
    EXPECT_FALSE(scene.isLevelChangeQueued());
    EXPECT_EQ(TransitionMode::FADE_OUT, scene.transitions.getMode());
    EXPECT_EQ(0.0f, scene.transitions.getAlpha());
    EXPECT_EQ(levelB, factory.getLevelPath());

    // A full fade-out of 0.05, including its swapping step, loads levelC.
    frame(fadeOutSteps(0.05f));
    EXPECT_EQ(levelC, factory.getLevelPath());
    EXPECT_EQ(fadeInSteps(0.05f), runLevelChange());
    EXPECT_FALSE(scene.loadPending);
}

TEST_F(GameSceneBaseTest, TheNewLevelsScriptsAreLoadedWheneverTheGameRunsOn) {
    struct Case {
        SceneState during;
        bool playOnStart;
        int reloads;
        SceneState after;
    };
    // Without playOnStart the state is kept, and scripts reload only in PLAY or GAME_PAUSE. With
    // playOnStart every row ends in PLAY with one reload, whatever state it started from.
    const Case cases[] = {
        {SceneState::PLAY, false, 1, SceneState::PLAY},
        {SceneState::GAME_PAUSE, false, 1, SceneState::GAME_PAUSE},
        {SceneState::EDITOR_PAUSE, false, 0, SceneState::EDITOR_PAUSE},
        {SceneState::START, false, 0, SceneState::START},
        {SceneState::PLAY, true, 1, SceneState::PLAY},
        {SceneState::GAME_PAUSE, true, 1, SceneState::PLAY},
        {SceneState::START, true, 1, SceneState::PLAY},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.during)) + (c.playOnStart ? " play on start" : ""));
        scene.state = c.during;
        scene.playOnStart = c.playOnStart;
        journal.clear();
        scene.loadScene(levelB, 0.05f);
        runLevelChange();
        EXPECT_EQ(c.reloads, reloads());
        EXPECT_EQ(c.after, scene.getState());
        EXPECT_EQ(levelB, factory.getLevelPath());
        // Each row starts from levelA rather than the levelB the previous row loaded.
        scene.levelPath = levelA;
    }
}

TEST_F(GameSceneBaseTest, TheCameraIsResetByRInTheEditorStatesOnly) {
    int presses = 0;
    // The hook counts every query and reports a press only for KEY_R. The final count of 2 shows
    // the key is read only in the two editor states.
    scene.getHooks().keyTriggered = [&presses](int key) {
        ++presses;
        return key == tork::GameSceneBase::KEY_R;
    };
    start();
    tork::GameCamera& camera = *tork::GameCamera::getInstance();
    for (const SceneState s :
         {SceneState::PLAY, SceneState::EDITOR_PAUSE, SceneState::GAME_PAUSE, SceneState::START}) {
        SCOPED_TRACE(static_cast<int>(s));
        scene.state = s;
        camera.setZoom(2.0f);
        frame();
        // START counts as an editor state here, along with EDITOR_PAUSE; only these reset zoom to
        // 1.
        const bool editor = s == SceneState::EDITOR_PAUSE || s == SceneState::START;
        EXPECT_EQ(editor ? 1.0f : 2.0f, camera.zoom);
    }
    EXPECT_EQ(2, presses);
}

class GameSceneBaseLuaTest : public GameSceneBaseTest {
protected:
    void SetUp() override {
        // Bindings and the Scene global, typed as the base class, are in place before start(), so
        // init already sees them.
        tork::GameSceneBase::registerLuaBindings(lua);
        lua.setGlobal("Scene", static_cast<tork::GameSceneBase*>(&scene));
        start();
    }
    std::string run(const std::string& code) {
        const tork::LuaResult result = lua.runText(code, "test");
        // Success gives an empty string. A failure gives only the message's first line, which
        // drops any traceback.
        return result.ok() ? "" : result.message.substr(0, result.message.find('\n'));
    }
    std::string eval(const std::string& expression) {
        const std::string error = run("result = " + expression);
        if (!error.empty()) return error;
        lua_getglobal(lua.get(), "result");
        // luaL_tolstring pushes a string form of the value on top of it, so two values are popped.
        std::string text = luaL_tolstring(lua.get(), -1, nullptr);
        lua_pop(lua.get(), 2);
        return text;
    }

    tork::LuaState lua;
};

TEST_F(GameSceneBaseLuaTest, ScriptsReadTheStateAndMayOnlyRunOrPause) {
    // START has no Lua name, yet getState after start() reports its number 3, and scripts cannot
    // construct a GameSceneBase.
    EXPECT_EQ("0 1 2 true",
              eval("SceneState.PLAY .. ' ' .. SceneState.EDITOR_PAUSE .. ' ' .. "
                   "SceneState.GAME_PAUSE .. ' ' .. (SceneState.START == nil and 'true' or 'false')"));
    EXPECT_EQ("3", eval("Scene:getState()"));
    EXPECT_EQ("nil", eval("GameSceneBase.new"));

    EXPECT_EQ("", run("Scene:setState(SceneState.PLAY, false)"));
    EXPECT_EQ(SceneState::PLAY, scene.getState());
    EXPECT_EQ(1, reloads());
    EXPECT_EQ("", run("Scene:setState(SceneState.GAME_PAUSE, true)"));
    EXPECT_EQ("2", eval("Scene:getState()"));

    // SceneState.START is nil, so that call fails as a missing number. Other integers outside
    // PLAY, EDITOR_PAUSE and GAME_PAUSE fail by value, fractions fail the integer check, and a dot
    // call fails the self check.
    const std::pair<const char*, const char*> refused[] = {
        {"Scene:setState(3, false)",
         "bad argument #1 to 'setState' (SceneState.PLAY, EDITOR_PAUSE or GAME_PAUSE expected, got 3)"},
        {"Scene:setState(-1, false)",
         "bad argument #1 to 'setState' (SceneState.PLAY, EDITOR_PAUSE or GAME_PAUSE expected, got -1)"},
        {"Scene:setState(SceneState.START, false)",
         "bad argument #1 to 'setState' (number expected, got nil)"},
        {"Scene:setState(0.5, false)",
         "bad argument #1 to 'setState' (number has no integer representation)"},
        {"Scene:setState(SceneState.PLAY)", "bad argument #2 to 'setState' (boolean expected, got no value)"},
        {"Scene.setState(0, false)", "bad argument #1 to 'setState' (GameSceneBase expected, got number)"},
    };
    journal.clear();
    for (const auto& [code, message] : refused)
        EXPECT_EQ(std::string("test:1: ") + message, run(code)) << code;
    // An empty journal and an unchanged GAME_PAUSE show that each refused call had no effect at
    // all.
    EXPECT_TRUE(journal.empty()) << journal.front();
    EXPECT_EQ(SceneState::GAME_PAUSE, scene.getState());
}

// A level's pause button resumes with the whole window asked for: granted to a player, but
// while the editor is on the game view stays the one the editor chose.
TEST_F(GameSceneBaseLuaTest, AScriptsResumeKeepsTheEditorsGameView) {
    for (const bool editorOn : {true, false}) {
        SCOPED_TRACE(editorOn);
        if (!editorOn) {
            // Turning the editor off carries over, since only the second iteration sends this
            // message and nothing turns the editor back on.
            tork::msg::Message off(tork::msg::EDITOR_UI_OFF);
            graphics.handleMessage(&off);
        }
        // Both iterations start from the editor viewport, so only the editor setting decides the
        // width after the resume.
        graphics.setEditorViewport();
        EXPECT_EQ("", run("Scene:setState(SceneState.PLAY, false)"));
        EXPECT_EQ("", run("Scene:setState(SceneState.GAME_PAUSE, true)"));
        EXPECT_EQ("", run("Scene:setState(SceneState.PLAY, true)"));
        EXPECT_EQ(SceneState::PLAY, scene.getState());
        EXPECT_EQ(editorOn ? EDITOR_WIDTH : FULL_WIDTH, graphics.getViewportWidth());
    }
}

TEST_F(GameSceneBaseLuaTest, ScriptsChangeTheLevel) {
    // Scripts name their levels under res/, as they name their script files.
    const char* refused[] = {"/etc/passwd", "res/../../etc/passwd", "res/json/../../x.json",
                             "json/level2.json", ""};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        // Clears earlier stderr, so the comparison sees only this call's line.
        takeErr();
        // A refused path is not a Lua error: run reports success, and the refusal shows only as a
        // stderr line with no transition started.
        EXPECT_EQ("", run(std::string("Scene:loadScene('") + path + "', 0.25)"));
        EXPECT_FALSE(scene.transitioning);
        EXPECT_EQ("", scene.nextLevelPath);
        EXPECT_EQ(std::string("Scene: cannot load \"") + path +
                      "\": a level file must be a relative path under res/ without \"..\"\n",
                  takeErr());
    }
    EXPECT_EQ("", run("Scene:loadScene('res/json/level2.json', 0.25)"));
    EXPECT_TRUE(scene.transitioning);
    EXPECT_EQ("res/json/level2.json", scene.nextLevelPath);
    EXPECT_EQ(0.25f, scene.fadeTime);
    // A missing fade time, unlike a bad path, is a Lua argument error.
    EXPECT_EQ("test:1: bad argument #2 to 'loadScene' (number expected, got no value)",
              run("Scene:loadScene('x')"));
}

} // namespace
