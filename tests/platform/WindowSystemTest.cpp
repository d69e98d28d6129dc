/*
 * Tests WindowSystem without a window: events go straight to handleEvent, so the state it keeps
 * (client size, mouse position and displacement, wheel delta, fullscreen flag, focus listeners)
 * and the messages it broadcasts through the engine can be checked without a display. A
 * default-constructed WindowSystem is the one WindowSystem::get returns and starts with zero sizes
 * and a 1920 by 1080 reference size. Further tests cover a window system with no engine and one
 * whose window failed to open, where every call must still return and leave the engine running.
 */
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Engine.h"
#include "core/Message.h"
#include "support/MessageRecorder.h"
#include "support/TestText.h"

namespace {

using tork::platform::Event;
using tork::platform::EventType;

using tork::test::MessageRecorder;

Event makeEvent(EventType type, int x = 0, int y = 0) {
    Event event;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
}

Event resized(int width, int height) {
    Event event;
    event.type = EventType::Resized;
    event.width = width;
    event.height = height;
    return event;
}

// Wheel events carry the mouse position as well as the delta, matching what translateEvent
// produces.
Event wheel(int delta, int x, int y) {
    Event event = makeEvent(EventType::MouseWheel, x, y);
    event.wheelDelta = delta;
    return event;
}

// A window system without a window, inside a real engine with one system listening.
class WindowSystemTest : public ::testing::Test {
protected:
    tork::Engine engine;
    // Members are built in declaration order, so the engine and its recorder exist before the
    // WindowSystem is constructed.
    MessageRecorder& recorder = *engine.addSystem(std::make_unique<MessageRecorder>());
    tork::WindowSystem window;
};

TEST_F(WindowSystemTest, StartsEmptyWithTheReferenceSize) {
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(tork::WindowSystem::get(), &window);
    EXPECT_EQ(window.getClientWidth(), 0);
    EXPECT_EQ(window.getClientHeight(), 0);
    EXPECT_EQ(window.getMouseX(), 0);
    EXPECT_EQ(window.getMouseY(), 0);
    EXPECT_EQ(window.getWheelDelta(), 0);
    EXPECT_EQ(window.getMouseDisplacement().x, 0.0f);
    EXPECT_EQ(window.getMouseDisplacement().y, 0.0f);
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(window.getReferenceWidth(), 1920);
    EXPECT_EQ(window.getReferenceHeight(), 1080);
}

TEST_F(WindowSystemTest, ResizeStoresTheClientSizeAndBroadcastsOnce) {
    struct Case {
        int width, height;
    };
    // The second is what a minimised window reports.
    const Case cases[] = {{800, 600}, {0, 0}, {1920, 1080}};
    for (const Case& c : cases) {
        recorder.ids.clear();
        window.handleEvent(resized(c.width, c.height));
        EXPECT_EQ(window.getClientWidth(), c.width);
        EXPECT_EQ(window.getClientHeight(), c.height);
        // Exactly one WINDOW_RESIZED per event, even for 0 by 0.
        EXPECT_EQ(recorder.ids, std::vector<int>{tork::msg::WINDOW_RESIZED});
    }
}

TEST_F(WindowSystemTest, WheelDeltaLastsUntilAnUnhandledEvent) {
    // Both signs of the delta are stored as given.
    for (int delta : {120, -120}) {
        recorder.ids.clear();
        window.handleEvent(wheel(delta, 30, 40));
        EXPECT_EQ(window.getWheelDelta(), delta);
        EXPECT_EQ(window.getMouseX(), 30);
        EXPECT_EQ(window.getMouseY(), 40);
        EXPECT_EQ(recorder.ids, std::vector<int>{tork::msg::MOUSE_WHEEL});

        // Events the procedure handles itself leave it alone.
        window.handleEvent(makeEvent(EventType::MouseMoved, 31, 41));
        window.handleEvent(makeEvent(EventType::FocusGained));
        window.handleEvent(resized(640, 480));
        EXPECT_EQ(window.getWheelDelta(), delta);

        // Other resets the delta to 0.
        window.handleEvent(makeEvent(EventType::Other));
        EXPECT_EQ(window.getWheelDelta(), 0);
    }
}

TEST_F(WindowSystemTest, MouseMoveGivesPreviousMinusXAndYMinusPrevious) {
    window.handleEvent(makeEvent(EventType::MouseMoved, 100, 50));
    // The first move counts from (0, 0).
    EXPECT_EQ(window.getMouseDisplacement().x, -100.0f);
    EXPECT_EQ(window.getMouseDisplacement().y, 50.0f);

    // x is previous minus new while y is new minus previous: 100 to 110 gives -10, and 50 to 55
    // gives 5.
    window.handleEvent(makeEvent(EventType::MouseMoved, 110, 55));
    EXPECT_EQ(window.getMouseX(), 110);
    EXPECT_EQ(window.getMouseY(), 55);
    EXPECT_EQ(window.getMouseDisplacement().x, -10.0f);
    EXPECT_EQ(window.getMouseDisplacement().y, 5.0f);

    // A wheel turn moves the position but not the previous position the displacement counts from.
    window.handleEvent(wheel(120, 0, 0));
    // The wheel moved the position to (0, 0), yet displacement counts from the last move at (110,
    // 55): 110 - 112 = -2 and 55 - 55 = 0.
    window.handleEvent(makeEvent(EventType::MouseMoved, 112, 55));
    EXPECT_EQ(window.getMouseDisplacement().x, -2.0f);
    EXPECT_EQ(window.getMouseDisplacement().y, 0.0f);
}

TEST_F(WindowSystemTest, PositionsLeftOfOrAboveTheWindowStayNegative) {
    window.handleEvent(makeEvent(EventType::MouseMoved, 5, 5));
    window.handleEvent(makeEvent(EventType::MouseMoved, -3, -1));
    EXPECT_EQ(window.getMouseX(), -3);
    EXPECT_EQ(window.getMouseY(), -1);
    // 5 - (-3) = 8 and -1 - 5 = -6, so positions outside the window are not clamped.
    EXPECT_EQ(window.getMouseDisplacement().x, 8.0f);
    EXPECT_EQ(window.getMouseDisplacement().y, -6.0f);

    window.handleEvent(wheel(-120, -250, -40));
    EXPECT_EQ(window.getMouseX(), -250);
    EXPECT_EQ(window.getMouseY(), -40);
}

TEST_F(WindowSystemTest, FocusChangesReachTheListenersInOrder) {
    std::vector<std::string> calls;
    // addFocusListener returns an id that removeFocusListener takes; listeners are called in the
    // order they were added.
    const int music =
        window.addFocusListener([&](bool focused) { calls.push_back(focused ? "music on" : "music off"); });
    window.addFocusListener([&](bool focused) { calls.push_back(focused ? "scripts on" : "scripts off"); });

    window.handleEvent(makeEvent(EventType::FocusLost));
    window.handleEvent(makeEvent(EventType::FocusGained));
    EXPECT_EQ(calls, (std::vector<std::string>{"music off", "scripts off", "music on", "scripts on"}));

    calls.clear();
    window.removeFocusListener(music);
    window.handleEvent(makeEvent(EventType::FocusLost));
    EXPECT_EQ(calls, std::vector<std::string>{"scripts off"});
    // Focus changes reach only the listeners and broadcast no message.
    EXPECT_TRUE(recorder.ids.empty());
}

TEST_F(WindowSystemTest, QuitClearsTheEngineRunningFlag) {
    ASSERT_TRUE(engine.isRunning());
    window.handleEvent(makeEvent(EventType::Quit));
    EXPECT_FALSE(engine.isRunning());
}

TEST(WindowSystemWithoutEngine, EveryEventIsSafe) {
    // Engine::get must be null here, so no engine from another test is still alive.
    ASSERT_EQ(tork::Engine::get(), nullptr);
    tork::WindowSystem window;
    for (EventType type : {EventType::Quit, EventType::Resized, EventType::FocusGained, EventType::FocusLost,
                           EventType::MouseMoved, EventType::MouseWheel, EventType::Other})
        window.handleEvent(makeEvent(type, 1, 2));
    // The mouse position is still stored without an engine; the last event set it to 1.
    window.update(1.0f / 60.0f, nullptr);
    EXPECT_EQ(window.getMouseX(), 1);
}

// Sets environment variables for its lifetime and puts the old values back.
class EnvironmentGuard {
public:
    // Records the prior value, or that there was none, before changing it; a null value unsets the
    // variable.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentGuard() {
        // Restores in reverse order, so a variable set twice ends at its value from before the
        // first set.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        // Tells an unset variable apart from one that was set, so the destructor unsets rather
        // than sets it.
        bool present = false;
    };
    std::vector<Saved> saved;
};

TEST(WindowSystemFailedOpen, ReportsOneLineAndStaysSafe) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> environment;
    };
    const Case cases[] = {
        {"unknown video driver", {{"SDL_VIDEODRIVER", "no-such-driver"}}},
        // SDL would fall back to its offscreen driver here and open a window nobody sees.
        {"no display",
         {{"SDL_VIDEODRIVER", nullptr},
          {"DISPLAY", nullptr},
          {"WAYLAND_DISPLAY", nullptr},
          {"XDG_RUNTIME_DIR", "/nonexistent"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine and guard, so the environment is restored at the end of
        // every iteration.
        tork::Engine engine;
        EnvironmentGuard guard;
        for (const auto& variable : c.environment)
            guard.set(variable.first, variable.second);

        testing::internal::CaptureStderr();
        // Construction must return normally when SDL cannot open a window, writing one line to
        // stderr that starts with the title.
        tork::WindowSystem window("Quillisk!", true, 320, 200);
        const std::string error = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(window.isOpen());
        // rfind at position 0 returns 0 only when the message starts with this prefix.
        EXPECT_EQ(error.rfind("Quillisk!: cannot create the window: ", 0), 0u) << error;
        EXPECT_EQ(tork::test::countLines(error), 1) << error;
        // The configured size is still reported although no window exists.
        EXPECT_EQ(window.getWindowWidth(), 320);
        EXPECT_EQ(window.getWindowHeight(), 200);

        window.update(1.0f / 60.0f, nullptr);
        window.setFullscreen(false);
        window.setFullscreen(true);
        // The fullscreen flag follows the last request even without a window.
        EXPECT_TRUE(window.isFullscreen());
        window.handleEvent(resized(10, 10));
        EXPECT_EQ(window.getClientWidth(), 10);
        tork::platform::PlatformWindow& platformWindow = window.getPlatformWindow();
        // The error output of the failed context creation is captured and dropped so it does not
        // mix into the test log.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(platformWindow.createGLContext());
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(platformWindow.makeCurrent());
        platformWindow.swapBuffers();
        platformWindow.raiseAndFocus();
        EXPECT_EQ(platformWindow.getClientSize().width, 0);
        EXPECT_EQ(platformWindow.getTitle(), "");
        // A failed open does not stop the engine.
        EXPECT_TRUE(engine.isRunning());
    }
}

} // namespace
