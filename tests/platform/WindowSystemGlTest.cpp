/*
 * Runs WindowSystem against a real display and OpenGL driver: opening a window, creating a context
 * and drawing, resizes and quit arriving through update, signal handling and fullscreen switching.
 * Each fixture test owns an Engine with a MessageRecorder so broadcast messages can be checked;
 * the window, a local in the test body, is destroyed before the fixture's engine. Window changes
 * arrive asynchronously, so size checks go through pumpUntil, which calls update repeatedly until
 * a condition holds.
 */
#include "platform/WindowSystem.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Message.h"
#include "support/GlDriver.h"
#include "support/MessageRecorder.h"

namespace {

using tork::test::MessageRecorder;

// The title and the 320 by 200 size given here are what the tests below compare against.
std::unique_ptr<tork::WindowSystem> openWindow(bool fullscreen) {
    auto window = std::make_unique<tork::WindowSystem>("Quillisk!", fullscreen, 320, 200);
    tork::test::keepGlDriverLoaded();
    return window;
}

// Pumps until the condition holds; the X server answers window changes asynchronously.
template <typename Condition> bool pumpUntil(tork::WindowSystem& window, Condition condition) {
    // Up to 100 rounds with a 10 ms pause, roughly a second before giving up; each round runs one
    // frame-sized update so pending events are handled.
    for (int attempt = 0; attempt < 100; ++attempt) {
        window.update(1.0f / 60.0f, nullptr);
        if (condition()) return true;
        SDL_Delay(10);
    }
    return false;
}

class WindowSystemGlTest : public ::testing::Test {
protected:
    tork::Engine engine;
    // Kept by reference from the pointer addSystem returns, so tests can read the message ids it
    // records.
    MessageRecorder& recorder = *engine.addSystem(std::make_unique<MessageRecorder>());
};

TEST_F(WindowSystemGlTest, OpensTheWindowAndDrawsAFrame) {
    std::unique_ptr<tork::WindowSystem> opened = openWindow(false);
    tork::WindowSystem& window = *opened;
    ASSERT_TRUE(window.isOpen());
    EXPECT_EQ(window.getClientWidth(), 320);
    EXPECT_EQ(window.getClientHeight(), 200);
    EXPECT_EQ(window.getWindowWidth(), 320);
    EXPECT_EQ(window.getWindowHeight(), 200);
    EXPECT_FALSE(window.isFullscreen());

    tork::platform::PlatformWindow& platformWindow = window.getPlatformWindow();
    EXPECT_EQ(platformWindow.getTitle(), "Quillisk!");
    // A context must exist and be current before any gl call; swap interval 0 keeps swapBuffers
    // from waiting on the display.
    ASSERT_TRUE(platformWindow.createGLContext());
    ASSERT_TRUE(platformWindow.makeCurrent());
    platformWindow.setSwapInterval(0);

    int major = 0;
    int minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2) << version;
    // major * 10 + minor turns 4.6 into 46; at least 33 means version 3.3 or later.
    EXPECT_GE(major * 10 + minor, 33) << version;

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Reads one pixel inside the 320 by 200 area after clearing to red; its RGBA bytes must be
    // 255, 0, 0.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    platformWindow.swapBuffers();
    platformWindow.destroyGLContext();
}

TEST_F(WindowSystemGlTest, ResizeArrivesThroughThePump) {
    std::unique_ptr<tork::WindowSystem> opened = openWindow(false);
    tork::WindowSystem& window = *opened;
    ASSERT_TRUE(window.isOpen());
    // Resizes through the platform window directly; WindowSystem's own width changes only once the
    // resize event is pumped, and that event must broadcast WINDOW_RESIZED.
    window.getPlatformWindow().setClientSize(400, 300);
    ASSERT_TRUE(pumpUntil(window, [&] { return window.getClientWidth() == 400; }));
    EXPECT_EQ(window.getClientHeight(), 300);
    EXPECT_NE(std::find(recorder.ids.begin(), recorder.ids.end(), tork::msg::WINDOW_RESIZED),
              recorder.ids.end());
}

TEST_F(WindowSystemGlTest, QuitEventEndsTheMainLoop) {
    std::unique_ptr<tork::WindowSystem> opened = openWindow(false);
    tork::WindowSystem& window = *opened;
    ASSERT_TRUE(window.isOpen());
    window.update(1.0f / 60.0f, nullptr);
    ASSERT_TRUE(engine.isRunning());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL_PushEvent returns 1 when the event was queued.
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    window.update(1.0f / 60.0f, nullptr);
    EXPECT_FALSE(engine.isRunning());
}

// Ctrl+C and a polite kill end the game like closing its window, once the window is open.
TEST(WindowSystemSignals, SigintAndSigtermEndTheMainLoop) {
    // Whatever else of SDL the process still runs (the game's audio service) may keep a handler
    // of its own; what matters is that the window leaves things as it found them.
    struct sigaction before {};
    // Recorded before any window exists so the action left once all windows are gone can be
    // compared with it.
    ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        // A fresh engine per signal, since the first signal has already stopped the previous one.
        tork::Engine engine;
        std::unique_ptr<tork::WindowSystem> opened = openWindow(false);
        tork::WindowSystem& window = *opened;
        ASSERT_TRUE(window.isOpen());
        struct sigaction current {};
        ASSERT_EQ(sigaction(signalNumber, nullptr, &current), 0);
        // Raising it without a handler in place would end the test process itself.
        ASSERT_NE(current.sa_handler, SIG_DFL);

        ASSERT_EQ(std::raise(signalNumber), 0);
        window.update(1.0f / 60.0f, nullptr);
        EXPECT_FALSE(engine.isRunning());
    }
    // With the window gone the earlier action is back: alone, the default, so a signal ends the
    // process again.
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // SDL_WasInit(0) returns 0 when no SDL subsystem is still running, so no other part of SDL can
    // hold a handler.
    if (SDL_WasInit(0) == 0) {
        EXPECT_EQ(after.sa_handler, SIG_DFL);
    }
}

TEST_F(WindowSystemGlTest, FullscreenRoundTripRestoresTheConfiguredSize) {
    std::unique_ptr<tork::WindowSystem> opened = openWindow(false);
    tork::WindowSystem& window = *opened;
    ASSERT_TRUE(window.isOpen());
    tork::platform::PlatformWindow& platformWindow = window.getPlatformWindow();

    window.setFullscreen(true);
    // A repeated request must leave both the system's flag and the platform window fullscreen.
    window.setFullscreen(true);
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_TRUE(platformWindow.isFullscreen());

    window.setFullscreen(false);
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_FALSE(platformWindow.isFullscreen());
    // The configured 320 by 200 size comes back asynchronously after leaving fullscreen, hence the
    // pump.
    ASSERT_TRUE(pumpUntil(window, [&] {
        const tork::platform::Size size = platformWindow.getClientSize();
        return size.width == 320 && size.height == 200;
    }));
}

TEST_F(WindowSystemGlTest, FullscreenFlagAtConstruction) {
    std::unique_ptr<tork::WindowSystem> opened = openWindow(true);
    tork::WindowSystem& window = *opened;
    ASSERT_TRUE(window.isOpen());
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_TRUE(window.getPlatformWindow().isFullscreen());
}

} // namespace
