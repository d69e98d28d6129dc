/*
 * Checks the translation from SDL events to the engine's small Event record and the queue
 * functions built on it. translateEvent is exercised table-driven, field by field; pollEvent is
 * driven by pushing events into a running SDL event subsystem, with a native hook in front of it;
 * quitPending is checked for spotting a quit without removing it from the queue. Each queue test
 * starts and stops SDL_INIT_EVENTS itself, and the hook test clears the hook before shutting down
 * so it does not outlive the vector it captures.
 */
#include "platform/PlatformEvents.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <vector>

namespace {

using tork::platform::Event;
using tork::platform::EventType;

// data1 and data2 carry the new size for a size change and are otherwise expected to be ignored,
// as the minimised and moved cases show.
SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.windowID = 9999; // no such window
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// The position fields are fixed at (-7, 12) so every wheel case checks that the translated event
// carries the mouse position, negative coordinates included; preciseX follows x so a sideways turn
// has both set.
SDL_Event wheelEvent(int y, float preciseY, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, int x = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.preciseX = static_cast<float>(x);
    event.wheel.preciseY = preciseY;
    event.wheel.direction = direction;
    event.wheel.mouseX = -7;
    event.wheel.mouseY = 12;
    return event;
}

SDL_Event plainEvent(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

TEST(PlatformEvents, TranslatesWhatTheWindowProcedureHandles) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = -15;
    motion.motion.y = -2;

    struct Case {
        const char* name;
        SDL_Event in;
        Event expected;
    };
    // Wheel deltas are scaled to 120 per notch from preciseY: 0.5 gives 60 and 2 gives 240; when
    // preciseY is 0 the integer y is used, so -1 gives -120; a flipped direction is negated,
    // turning -1 into 120; a purely horizontal turn is Other. A minimised window reports 0 by 0
    // whatever data1 and data2 hold.
    const Case cases[] = {
        {"quit", plainEvent(SDL_QUIT), {EventType::Quit, 0, 0, 0, 0, 0}},
        {"close", windowEvent(SDL_WINDOWEVENT_CLOSE), {EventType::Quit, 0, 0, 0, 0, 0}},
        {"size changed",
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480),
         {EventType::Resized, 0, 0, 640, 480, 0}},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED, 5, 5), {EventType::Resized, 0, 0, 0, 0, 0}},
        {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {EventType::FocusGained, 0, 0, 0, 0, 0}},
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {EventType::FocusLost, 0, 0, 0, 0, 0}},
        {"motion left and above", motion, {EventType::MouseMoved, -15, -2, 0, 0, 0}},
        {"wheel away", wheelEvent(1, 1.0f), {EventType::MouseWheel, -7, 12, 0, 0, 120}},
        {"wheel toward", wheelEvent(-1, -1.0f), {EventType::MouseWheel, -7, 12, 0, 0, -120}},
        {"wheel two notches", wheelEvent(2, 2.0f), {EventType::MouseWheel, -7, 12, 0, 0, 240}},
        {"natural scrolling reports the physical turn",
         wheelEvent(-1, -1.0f, SDL_MOUSEWHEEL_FLIPPED),
         {EventType::MouseWheel, -7, 12, 0, 0, 120}},
        {"half a notch", wheelEvent(0, 0.5f), {EventType::MouseWheel, -7, 12, 0, 0, 60}},
        {"wheel without a precise value", wheelEvent(-1, 0.0f), {EventType::MouseWheel, -7, 12, 0, 0, -120}},
        {"sideways wheel", wheelEvent(0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 1), {EventType::Other, 0, 0, 0, 0, 0}},
        {"restored, window gone", windowEvent(SDL_WINDOWEVENT_RESTORED), {EventType::Other, 0, 0, 0, 0, 0}},
        {"moved", windowEvent(SDL_WINDOWEVENT_MOVED, 3, 4), {EventType::Other, 0, 0, 0, 0, 0}},
        {"key down", plainEvent(SDL_KEYDOWN), {EventType::Other, 0, 0, 0, 0, 0}},
        {"button down", plainEvent(SDL_MOUSEBUTTONDOWN), {EventType::Other, 0, 0, 0, 0, 0}},
        {"text input", plainEvent(SDL_TEXTINPUT), {EventType::Other, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Event is compared member by member so a failure names the field that differs.
        const Event out = tork::platform::translateEvent(c.in);
        EXPECT_EQ(out.type, c.expected.type);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.width, c.expected.width);
        EXPECT_EQ(out.height, c.expected.height);
        EXPECT_EQ(out.wheelDelta, c.expected.wheelDelta);
    }
}

// The hook stands where the GUI's back-end sits: it sees every event first and may keep it, but a
// quit always reaches the window procedure.
TEST(PlatformEvents, HookSeesEverythingFirstAndCannotSwallowQuit) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    std::vector<Uint32> seen;
    // The hook records every type and returns true for each, asking to keep all of them; only the
    // quit is expected to reach the caller of pollEvent regardless.
    tork::platform::setNativeEventHook([&](const SDL_Event& event) {
        seen.push_back(event.type);
        return true;
    });
    SDL_Event motion = plainEvent(SDL_MOUSEMOTION);
    SDL_Event quit = plainEvent(SDL_QUIT);
    SDL_Event wheel = wheelEvent(1, 1.0f);
    SDL_PushEvent(&motion);
    SDL_PushEvent(&quit);
    SDL_PushEvent(&wheel);

    std::vector<EventType> delivered;
    Event event;
    while (tork::platform::pollEvent(event))
        delivered.push_back(event.type);
    // Cleared before the vector leaves scope, since the hook holds it by reference.
    tork::platform::setNativeEventHook(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);

    // The hook saw all three events, in the order they were pushed.
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_MOUSEMOTION, SDL_QUIT, SDL_MOUSEWHEEL}));
    EXPECT_EQ(delivered, std::vector<EventType>{EventType::Quit});
}

} // namespace

namespace {

// What the scripting system's hook asks while a script keeps the main loop from the queue: a
// quit, a window close or a signal is seen, and still there for the main loop afterwards.
TEST(PlatformEvents, AWaitingQuitIsSeenWithoutBeingTaken) {
    EXPECT_FALSE(tork::platform::quitPending()); // SDL not running
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Flushed so nothing left by earlier tests counts as a pending quit or shows up in the
    // delivered list.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event motion = plainEvent(SDL_MOUSEMOTION);
    SDL_PushEvent(&motion);
    EXPECT_FALSE(tork::platform::quitPending());

    SDL_Event focus = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event close = windowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&focus);
    SDL_PushEvent(&close);
    // The focus event ahead of the close does not hide it; quitPending looks past it.
    EXPECT_TRUE(tork::platform::quitPending());
    // Asking twice proves the check leaves the close in the queue, and the poll loop below still
    // receives all three events in order.
    EXPECT_TRUE(tork::platform::quitPending());
    std::vector<EventType> seen;
    Event event;
    while (tork::platform::pollEvent(event))
        seen.push_back(event.type);
    EXPECT_EQ((std::vector<EventType>{EventType::MouseMoved, EventType::FocusLost, EventType::Quit}), seen);
    // Once the quit has been polled, nothing pending remains.
    EXPECT_FALSE(tork::platform::quitPending());

    // SDL turns SIGTERM into its quit while its events run; without its handler the signal
    // would end the test process.
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(tork::platform::quitPending());
    // The quit SDL made from the signal is reported by quitPending and then delivered by pollEvent
    // as an Event of type Quit.
    ASSERT_TRUE(tork::platform::pollEvent(event));
    EXPECT_EQ(EventType::Quit, event.type);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
