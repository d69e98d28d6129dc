#include "platform/InputSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "core/Message.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "platform/Event.h"
#include "platform/WindowSystem.h"
#include "scripting/Script.h"
#include "simulation/Collider.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"
#include "support/WindowEvents.h"

namespace {

using tork::Collider;
using tork::Entity;
using tork::Point;
using tork::Script;
using tork::Vec3;
using tork::input::CameraView;
using tork::input::InputSystem;
using tork::input::Viewport;
using tork::platform::Event;

constexpr int LEFT = 1;
constexpr int RIGHT = 2;
constexpr int KEY_A = 65;
constexpr int KEY_B = 66;

// A window system without a window and an input system whose keys come from `keys`, over a
// memory block for the entities. Every entity made here is destroyed with the fixture.
class InputSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        input.setKeySource([this](unsigned char out[tork::platform::KEY_SNAPSHOT_SIZE]) {
            std::memcpy(out, keys, sizeof keys);
        });
        input.setScriptCaller([this](Script& script, const char* name) { calls.push_back({&script, name}); });
        resize(1920, 1080);
    }
    void TearDown() override {
        input.clearScripts();
        for (Entity* e : entities)
            tork::memory::destroy(e);
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    void resize(int width, int height) { tork::test::resize(window, width, height); }
    void moveMouse(int x, int y) { tork::test::moveMouse(window, x, y); }
    void turnWheel(int delta) { tork::test::turnWheel(window, delta); }
    // One frame of polling with exactly these keys down.
    void frame(const std::vector<int>& down) {
        std::memset(keys, 0, sizeof keys);
        for (int key : down)
            keys[key] = tork::platform::KEY_DOWN;
        int steps = 1;
        input.update(1.0f / 60.0f, &steps);
    }
    void dispatch() {
        tork::msg::Message message(tork::msg::MOUSE_DISPATCH);
        input.handleMessage(&message);
    }

    // An entity with a Script and, when asked, a 100 x 100 collider around centre on layer.
    Entity* makeListener(bool withCollider = true, const Vec3& centre = Vec3(),
                         const std::string& layer = "") {
        Entity* e = tork::memory::create<Entity>();
        entities.push_back(e);
        e->addComponent(tork::allocateComponent<Script>(e, "res/scripts/button.lua"));
        if (withCollider)
            e->addComponent(
                tork::allocateComponent<Collider>(e, 100.0f, 100.0f, centre, Vec3(), false, layer, false));
        return e;
    }
    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const auto& c : calls)
            names.push_back(c.second);
        return names;
    }

    tork::test::InstalledBlock block{1u << 20};
    tork::WindowSystem window;
    InputSystem input;
    unsigned char keys[tork::platform::KEY_SNAPSHOT_SIZE] = {};
    std::vector<std::pair<Script*, std::string>> calls;
    std::vector<Entity*> entities;
};

TEST_F(InputSystemTest, IsTheProcessWideInputSystemNamedInput) {
    EXPECT_EQ(InputSystem::get(), &input);
    EXPECT_EQ(input.getName(), "Input");
    {
        InputSystem second;
        EXPECT_EQ(InputSystem::get(), &second);
    }
    EXPECT_EQ(InputSystem::get(), nullptr);
}

TEST_F(InputSystemTest, KeysOverFrames) {
    struct Frame {
        std::vector<int> down;
        bool trigger, isDown, up;
    };
    // Key A through a tap, a hold and a second press; B is held throughout and must not disturb A.
    const Frame frames[] = {
        {{KEY_B}, false, false, true},        {{KEY_A, KEY_B}, true, true, false},
        {{KEY_A, KEY_B}, false, true, false}, {{KEY_A, KEY_B}, false, true, false},
        {{KEY_B}, false, false, true},        {{}, false, false, true},
        {{KEY_A}, true, true, false},         {{}, false, false, true},
    };
    int index = 0;
    for (const Frame& f : frames) {
        frame(f.down);
        EXPECT_EQ(input.getKeyTrigger(KEY_A), f.trigger) << "frame " << index;
        EXPECT_EQ(input.getKeyDown(KEY_A), f.isDown) << "frame " << index;
        EXPECT_EQ(input.getKeyUp(KEY_A), f.up) << "frame " << index;
        ++index;
    }
}

TEST_F(InputSystemTest, OnlyTheHighBitMeansDown) {
    // The low bit is the toggle state (Caps Lock on), not a held key.
    keys[20] = 0x01;
    int steps = 1;
    input.update(0.0f, &steps);
    EXPECT_FALSE(input.getKeyDown(20));
    EXPECT_TRUE(input.getKeyUp(20));
    keys[20] = 0x81;
    input.update(0.0f, &steps);
    EXPECT_TRUE(input.getKeyDown(20));
    EXPECT_TRUE(input.getKeyTrigger(20));
}

TEST_F(InputSystemTest, WheelCodesFollowTheWindowsWheelDelta) {
    frame({});
    turnWheel(120);
    for (int frames = 0; frames < 2; ++frames) {
        // The delta stays until the window system clears it, so the wheel reads as held.
        EXPECT_TRUE(input.getKeyDown(14));
        EXPECT_FALSE(input.getKeyUp(14));
        EXPECT_FALSE(input.getKeyTrigger(14));
        EXPECT_FALSE(input.getKeyDown(15));
        EXPECT_TRUE(input.getKeyUp(15));
        frame({});
    }
    turnWheel(-240);
    EXPECT_FALSE(input.getKeyDown(14));
    EXPECT_TRUE(input.getKeyDown(15));
    EXPECT_FALSE(input.getKeyTrigger(15));
    window.handleEvent(Event()); // an event the window procedure leaves alone clears the delta
    EXPECT_FALSE(input.getKeyDown(14));
    EXPECT_FALSE(input.getKeyDown(15));
    EXPECT_TRUE(input.getKeyUp(15));
}

TEST_F(InputSystemTest, KeyCodesOutsideTheSnapshotAreRefused) {
    std::memset(keys, 0xFF, sizeof keys);
    int steps = 1;
    input.update(0.0f, &steps);
    EXPECT_TRUE(input.getKeyDown(0));
    EXPECT_TRUE(input.getKeyDown(255));
    Entity* e = makeListener();
    const Collider* collider = e->getComponent<Collider>();
    input.setHitTest([](const Vec3&, const Collider&) { return true; });
    for (int key : {-1, 256, 1000, INT_MIN, INT_MAX}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(input.getKeyDown(key)) << key;
        EXPECT_FALSE(input.getKeyTrigger(key)) << key;
        EXPECT_FALSE(input.getKeyUp(key)) << key;
        EXPECT_FALSE(input.getMouseDownOnCollider(key, collider)) << key;
        EXPECT_FALSE(input.getMouseUpOnCollider(key, collider)) << key;
        EXPECT_FALSE(input.getMouseTriggerOnCollider(key, collider)) << key;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("outside 0..255"), std::string::npos) << err;
    }
}

TEST_F(InputSystemTest, CursorMapsIntoTheReferenceSpace) {
    struct Case {
        const char* name;
        int clientW, clientH;
        bool customViewport;
        Viewport viewport;
        CameraView camera;
        int mouseX, mouseY;
        Point screen, world;
    };
    const Case cases[] = {
        {"centre of a full window", 1920, 1080, false, {}, {}, 960, 540, {0, 0}, {0, 0}},
        {"corners of a smaller window", 1280, 720, false, {}, {}, 0, 0, {-960, 540}, {-960, 540}},
        {"bottom-right corner", 1280, 720, false, {}, {}, 1280, 720, {960, -540}, {960, -540}},
        // The editor's viewport of a 1920 x 1080 window: 1280 x 720 at (320, 343) from the bottom.
        {"editor viewport centre", 1920, 1080, true, {320, 343, 1280, 720}, {}, 960, 377, {0, 0}, {0, 0}},
        {"editor viewport corner",
         1920,
         1080,
         true,
         {320, 343, 1280, 720},
         {},
         320,
         737,
         {-960, -540},
         {-960, -540}},
        {"zoom 2, camera at (100, 0)",
         1920,
         1080,
         false,
         {},
         {2.0f, 100.0f, 0.0f},
         960,
         540,
         {0, 0},
         {200, 0}},
        {"camera offset scaled by the zoom",
         1920,
         1080,
         false,
         {},
         {0.5f, 100.0f, -40.0f},
         1060,
         540,
         {50, 0},
         {100, -20}},
        // 1.92 reference units per pixel: -1.92 truncates to -1, not -2.
        {"truncated toward zero", 1000, 1000, false, {}, {}, 499, 499, {-1, 1}, {-1, 1}},
        {"pointer left of and above the window",
         1920,
         1080,
         false,
         {},
         {},
         -10,
         -10,
         {-970, 550},
         {-970, 550}},
        {"viewport without width",
         1920,
         1080,
         true,
         {0, 0, 0, 1080},
         {2.0f, 5.0f, 5.0f},
         100,
         100,
         {0, 0},
         {0, 0}},
        {"viewport without height", 1920, 1080, true, {0, 0, 1920, 0}, {}, 100, 100, {0, 0}, {0, 0}},
        {"negative viewport", 1920, 1080, true, {0, 0, -1920, -1080}, {}, 100, 100, {0, 0}, {0, 0}},
        {"minimised window", 0, 0, false, {}, {}, 100, 100, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        resize(c.clientW, c.clientH);
        moveMouse(c.mouseX, c.mouseY);
        if (c.customViewport)
            input.setViewportSource([&c] { return c.viewport; });
        else
            input.setViewportSource(nullptr);
        input.setCameraSource([&c] { return c.camera; });
        const Point screen = input.getCursorPosition(false);
        const Point world = input.getCursorPosition(true);
        EXPECT_EQ(screen.x, c.screen.x) << c.name;
        EXPECT_EQ(screen.y, c.screen.y) << c.name;
        EXPECT_EQ(world.x, c.world.x) << c.name;
        EXPECT_EQ(world.y, c.world.y) << c.name;
        EXPECT_EQ(input.getMousePosition(),
                  Vec3(static_cast<float>(c.screen.x), static_cast<float>(c.screen.y), 0.0f))
            << c.name;
    }
}

TEST_F(InputSystemTest, ColliderQueriesUseTheBoxAndTheCameraOnlyOutsideUI) {
    // 100 x 100 around (300, 0); the cursor stays at the window's centre, reference (0, 0).
    Collider* ui = makeListener(true, Vec3(300.0f, 0.0f), "UI")->getComponent<Collider>();
    Entity* worldEntity = makeListener(true, Vec3(300.0f, 0.0f), "DEFAULT");
    Collider* world = worldEntity->getComponent<Collider>();
    moveMouse(960, 540);
    CameraView camera;
    input.setCameraSource([&camera] { return camera; });

    EXPECT_FALSE(input.getMouseHoverOnCollider(ui));
    EXPECT_FALSE(input.getMouseHoverOnCollider(world));
    camera.x = 300.0f; // moves the world under the cursor, not the screen
    EXPECT_FALSE(input.getMouseHoverOnCollider(ui));
    EXPECT_TRUE(input.getMouseHoverOnCollider(world));
    camera.x = 350.0f; // the box's edge still counts
    EXPECT_TRUE(input.getMouseHoverOnCollider(world));
    camera.x = 351.0f;
    EXPECT_FALSE(input.getMouseHoverOnCollider(world));
    camera.x = 0.0f;
    moveMouse(960 + 300, 540);
    EXPECT_TRUE(input.getMouseHoverOnCollider(ui));
    EXPECT_FALSE(input.getMouseHoverOnCollider(nullptr));

    camera.x = -200.0f; // the world box is left of the cursor now
    frame({LEFT});
    EXPECT_TRUE(input.getMouseTriggerOnCollider(LEFT, ui));
    EXPECT_TRUE(input.getMouseDownOnCollider(LEFT, ui));
    EXPECT_FALSE(input.getMouseUpOnCollider(LEFT, ui));
    EXPECT_FALSE(input.getMouseDownOnCollider(LEFT, world));
    frame({LEFT});
    EXPECT_FALSE(input.getMouseTriggerOnCollider(LEFT, ui));
    EXPECT_TRUE(input.getMouseDownOnCollider(LEFT, ui));
    frame({});
    EXPECT_TRUE(input.getMouseUpOnCollider(LEFT, ui));
    EXPECT_FALSE(input.getMouseUpOnCollider(LEFT, world));

    // Inactive colliders and inactive entities are never under the cursor.
    camera.x = 300.0f;
    moveMouse(960, 540);
    ASSERT_TRUE(input.getMouseHoverOnCollider(world));
    world->setActive(false);
    EXPECT_FALSE(input.getMouseHoverOnCollider(world));
    world->setActive(true);
    worldEntity->setActive(false);
    EXPECT_FALSE(input.getMouseHoverOnCollider(world));
}

TEST_F(InputSystemTest, MouseCallbacksFollowTheLeftButtonAndTheCursor) {
    // The collider is hit right of reference x 100; "in" puts the cursor at x 200, "out" at 0.
    input.setHitTest([](const Vec3& point, const Collider&) { return point.x >= 100.0f; });
    input.addScript(makeListener()->getComponent<Script>());
    struct Frame {
        const char* what;
        bool in;
        std::vector<int> down;
        std::vector<std::string> expected;
    };
    const Frame frames[] = {
        {"outside", false, {}, {}},
        {"enter", true, {}, {"onMouseHoverEnter"}},
        {"stay", true, {}, {"onMouseHoverStay"}},
        {"press", true, {LEFT}, {"onMouseDownEnter", "onMouseDownStay"}},
        {"hold", true, {LEFT}, {"onMouseDownStay"}},
        {"release over it", true, {}, {"onMouseUp"}},
        {"hover resumes as it was", true, {}, {"onMouseHoverStay"}},
        {"leave", false, {}, {"onMouseHoverExit"}},
        {"outside again", false, {}, {}},
        {"press outside", false, {LEFT}, {}},
        {"drag in while held", true, {LEFT}, {"onMouseHoverEnter"}},
        {"release", true, {}, {"onMouseHoverStay"}},
        {"press again", true, {LEFT}, {"onMouseDownEnter", "onMouseDownStay"}},
        {"drag off while held", false, {LEFT}, {"onMouseDownExit"}},
        {"back while held: no new press", true, {LEFT}, {"onMouseHoverStay"}},
        {"right button drives nothing", true, {RIGHT}, {"onMouseHoverStay"}},
        {"press", true, {LEFT, RIGHT}, {"onMouseDownEnter", "onMouseDownStay"}},
        {"release off it", false, {}, {"onMouseDownExit"}},
        {"leave", false, {}, {"onMouseHoverExit"}},
    };
    for (const Frame& f : frames) {
        calls.clear();
        moveMouse(f.in ? 960 + 200 : 960, 540);
        frame(f.down);
        dispatch();
        EXPECT_EQ(callNames(), f.expected) << f.what;
    }
}

TEST_F(InputSystemTest, APressIsTestedWhereItHappened) {
    // Each layer is hit only where its own press position lies.
    input.setHitTest([](const Vec3& point, const Collider& c) {
        return point.x >= 100.0f && (c.layer == "UI" ? point.y < 100.0f : point.y >= 100.0f);
    });
    input.addScript(makeListener(true, Vec3(), "UI")->getComponent<Script>());
    input.addScript(makeListener(true, Vec3(), "DEFAULT")->getComponent<Script>());
    CameraView camera{1.0f, 0.0f, 150.0f};
    input.setCameraSource([&camera] { return camera; });
    moveMouse(960 + 200, 540);
    frame({LEFT});
    dispatch();
    EXPECT_EQ(input.getPressScreenPosition(), Vec3(200.0f, 0.0f, 0.0f));
    EXPECT_EQ(input.getPressWorldPosition(), Vec3(200.0f, 150.0f, 0.0f));
    // Both are pressed: the UI one by the screen position, the other by the world one.
    const std::vector<std::string> bothPressed = {"onMouseDownEnter", "onMouseDownStay", "onMouseDownEnter",
                                                  "onMouseDownStay"};
    EXPECT_EQ(callNames(), bothPressed);
}

TEST_F(InputSystemTest, WhileTheMouseIsHeldElsewhereItsButtonsReadUpAndTheWheelStill) {
    bool guiHasMouse = false;
    input.setMouseCapture([&guiHasMouse] { return guiHasMouse; });
    input.setHitTest([](const Vec3&, const Collider&) { return true; });
    const Entity* button = makeListener();
    input.addScript(button->getComponent<Script>());
    const Collider* collider = button->getComponent<Collider>();

    // A click on an editor window over the collider: nothing of it reaches the game.
    guiHasMouse = true;
    turnWheel(120);
    frame({LEFT, RIGHT, 4, KEY_A});
    dispatch();
    for (int key : {LEFT, RIGHT, 4, 14}) {
        EXPECT_FALSE(input.getKeyDown(key)) << key;
        EXPECT_FALSE(input.getKeyTrigger(key)) << key;
        EXPECT_TRUE(input.getKeyUp(key)) << key;
    }
    EXPECT_FALSE(input.getMouseDownOnCollider(LEFT, collider));
    EXPECT_FALSE(input.getMouseTriggerOnCollider(LEFT, collider));
    EXPECT_TRUE(input.getMouseUpOnCollider(LEFT, collider));
    // The keyboard is not the mouse; the pointer still hovers.
    EXPECT_TRUE(input.getKeyTrigger(KEY_A));
    EXPECT_FALSE(input.isKeyboardCaptured(KEY_A));
    EXPECT_EQ(callNames(), std::vector<std::string>{"onMouseHoverEnter"});

    // The GUI lets go while the button is still down: that is no press either.
    guiHasMouse = false;
    calls.clear();
    frame({LEFT});
    dispatch();
    EXPECT_TRUE(input.getKeyDown(LEFT));
    EXPECT_FALSE(input.getKeyTrigger(LEFT));
    EXPECT_TRUE(input.getKeyDown(14));
    EXPECT_EQ(callNames(), std::vector<std::string>{"onMouseHoverStay"});

    // A press in the game view is the game's.
    calls.clear();
    frame({});
    frame({LEFT});
    dispatch();
    EXPECT_TRUE(input.getKeyTrigger(LEFT));
    EXPECT_EQ(callNames(), (std::vector<std::string>{"onMouseDownEnter", "onMouseDownStay"}));
}

// A modal editor dialog holds the keyboard: for the whole frame in which it closes (on the
// Enter that confirmed it, say) no reader later in that frame sees a key, and a key still down
// afterwards is no new press. It holds from the moment it opens, and leaves the mouse alone.
TEST_F(InputSystemTest, AHeldKeyboardReadsUpThroughTheFrameTheHoldEnds) {
    bool held = false;
    input.setKeyboardHold([&held] { return held; });
    frame({});
    held = true; // opened during this frame, after the snapshot
    frame({KEY_A, LEFT});
    EXPECT_FALSE(input.getKeyDown(KEY_A));
    EXPECT_FALSE(input.getKeyTrigger(KEY_A));
    EXPECT_TRUE(input.getKeyUp(KEY_A));
    EXPECT_TRUE(input.getKeyTrigger(LEFT));
    frame({KEY_B});
    held = false; // closed by B during this frame
    EXPECT_FALSE(input.getKeyDown(KEY_B));
    EXPECT_FALSE(input.getKeyTrigger(KEY_B));
    frame({KEY_B});
    EXPECT_TRUE(input.getKeyDown(KEY_B));
    EXPECT_FALSE(input.getKeyTrigger(KEY_B));
    frame({});
    frame({KEY_B});
    EXPECT_TRUE(input.getKeyTrigger(KEY_B));
}

TEST_F(InputSystemTest, OnlyMouseDispatchRunsTheCallbacks) {
    input.setHitTest([](const Vec3&, const Collider&) { return true; });
    input.addScript(makeListener()->getComponent<Script>());
    input.addScript(nullptr);
    ASSERT_EQ(input.getListeners().size(), 1u);
    frame({});
    for (int id : {0, 7, 11, 12, 13, 15}) {
        tork::msg::Message message(id);
        input.handleMessage(&message);
    }
    input.handleMessage(nullptr);
    EXPECT_TRUE(calls.empty());
    dispatch();
    EXPECT_EQ(callNames(), std::vector<std::string>{"onMouseHoverEnter"});
}

TEST_F(InputSystemTest, AListenerWhoseColliderOrScriptIsGoneIsSkipped) {
    input.setHitTest([](const Vec3&, const Collider&) { return true; });
    Entity* lostCollider = makeListener();
    Entity* lostScript = makeListener();
    Entity* kept = makeListener();
    for (Entity* e : {lostCollider, lostScript, kept})
        input.addScript(e->getComponent<Script>());
    Script* keptScript = kept->getComponent<Script>();

    frame({LEFT});
    dispatch();
    ASSERT_EQ(calls.size(), 6u);
    // Removed while a press is in progress: the freed components are never read again.
    lostCollider->removeComponent<Collider>();
    lostScript->removeComponent<Script>();
    calls.clear();
    for (int i = 0; i < 3; ++i) {
        frame(i == 2 ? std::vector<int>{} : std::vector<int>{LEFT});
        dispatch();
    }
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& c : calls)
        EXPECT_EQ(c.first, keptScript);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"onMouseDownStay", "onMouseDownStay", "onMouseUp"}));
}

TEST_F(InputSystemTest, CallbacksMayChangeTheListeners) {
    input.setHitTest([](const Vec3&, const Collider&) { return true; });
    Script* first = makeListener()->getComponent<Script>();
    Script* second = makeListener()->getComponent<Script>();
    input.addScript(first);
    input.addScript(second);
    // Adding listeners from a callback moves the vector under the dispatch; the new ones are
    // reached in the same dispatch.
    input.setScriptCaller([&](Script& script, const char* name) {
        calls.push_back({&script, name});
        if (&script == first)
            for (int i = 0; i < 20; ++i)
                input.addScript(second);
    });
    frame({});
    dispatch();
    EXPECT_EQ(calls.size(), 22u);
    // A level unloaded from a callback ends the dispatch at once.
    calls.clear();
    input.setScriptCaller([&](Script& script, const char* name) {
        calls.push_back({&script, name});
        input.clearScripts();
    });
    dispatch();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(input.getListeners().empty());

    // A callback that removes its own script and the next one: neither is called again, in this
    // dispatch or later, and the one after them still is.
    Script* third = makeListener()->getComponent<Script>();
    for (Script* s : {first, second, third})
        input.addScript(s);
    calls.clear();
    input.setScriptCaller([&](Script& script, const char* name) {
        calls.push_back({&script, name});
        if (&script == first) {
            input.removeScript(first);
            input.removeScript(second);
        }
    });
    frame({});
    dispatch();
    dispatch();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, first);
    EXPECT_EQ(calls[1].first, third);
    EXPECT_EQ(calls[2].first, third);
    ASSERT_EQ(input.getListeners().size(), 1u);
    EXPECT_EQ(input.getListeners()[0].script, third);
}

// The factory hands the input system the scripts of level entities that also have a collider,
// drops a destroyed entity's listener at once and every listener at the unload.
TEST_F(InputSystemTest, TheFactoryRegistersLevelScriptsWithAColliderOnly) {
    tork::test::TempDir dir;
    std::filesystem::create_directories(dir.path + "/BP");
    dir.write("BP/Button.json", R"({"ScriptComponent": {"filename": "res/scripts/b.lua"},
                                    "ColliderComponent": {"width": 10, "height": 10}})");
    auto factory = std::make_unique<tork::factory::EntityFactory>(dir.path + "/BP/");
    factory->loadBlueprints();

    auto levelEntity = [&](bool script, bool collider) {
        Entity* e = tork::memory::create<Entity>();
        if (script) e->addComponent(tork::allocateComponent<Script>(e, "res/scripts/a.lua"));
        if (collider)
            e->addComponent(
                tork::allocateComponent<Collider>(e, 10.0f, 10.0f, Vec3(), Vec3(), false, "", false));
        factory->addToLevel(e);
        factory->registerWithSystems(e);
        return e;
    };
    Entity* button = levelEntity(true, true);
    levelEntity(true, false);
    levelEntity(false, true);
    factory->createGameObjectPool("Button", 1);
    ASSERT_NE(factory->activateGameObjectFromPool("Button"), nullptr);
    ASSERT_EQ(input.getListeners().size(), 1u);
    EXPECT_EQ(input.getListeners()[0].script, button->getComponent<Script>());

    input.setHitTest([](const Vec3&, const Collider& c) { return c.getGameObject()->getActive(); });
    frame({});
    dispatch();
    factory->destroy(button);
    EXPECT_TRUE(input.getListeners().empty());
    dispatch();
    EXPECT_EQ(callNames(), (std::vector<std::string>{"onMouseHoverEnter"}));

    factory->unloadLevel();
    EXPECT_TRUE(input.getListeners().empty());
    factory->unloadAll();
    factory.reset();
}

} // namespace
