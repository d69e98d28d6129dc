/*
 * Checks how the platform layer turns SDL's per-scancode key array and mouse-button mask into a
 * fixed-size snapshot indexed by virtual key code, and how presses arriving through the event
 * queue reach the input system. buildKeySnapshot is fed hand-built state arrays, and downCodes
 * compares the result with the set of codes expected down; every other entry must read zero. The
 * event test pushes synthetic SDL events, drains them with pollEvent and then runs
 * InputSystem::update, so a press and release between two updates must still show up in that
 * frame.
 */
#include "platform/KeyState.h"

#include <SDL2/SDL.h>

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "platform/InputSystem.h"
#include "platform/PlatformEvents.h"

namespace {

using tork::platform::KEY_DOWN;
using tork::platform::KEY_SNAPSHOT_SIZE;

// Collects every index equal to KEY_DOWN and fails the test for any other index that is not zero,
// so an entry left at a fill value or set to a third value is caught rather than ignored.
std::set<int> downCodes(const unsigned char (&snapshot)[KEY_SNAPSHOT_SIZE]) {
    std::set<int> codes;
    for (int code = 0; code < KEY_SNAPSHOT_SIZE; ++code) {
        if (snapshot[code] == KEY_DOWN)
            codes.insert(code);
        else
            EXPECT_EQ(snapshot[code], 0) << "code " << code;
    }
    return codes;
}

TEST(KeyState, MapsScancodesAndButtonsToVirtualKeys) {
    // Each case lists the scancodes held, the SDL button mask and the exact set of codes the
    // snapshot must mark down. A side-specific modifier yields its own code plus a shared one:
    // left shift gives 160 and 16, and both shifts give 16 once plus 160 and 161.
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> keys;
        unsigned int buttons;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"nothing", {}, 0, {}},
        {"letters", {SDL_SCANCODE_A, SDL_SCANCODE_M, SDL_SCANCODE_Z}, 0, {'A', 'M', 'Z'}},
        {"digits", {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_9}, 0, {'0', '1', '9'}},
        {"left shift", {SDL_SCANCODE_LSHIFT}, 0, {16, 160}},
        {"right shift", {SDL_SCANCODE_RSHIFT}, 0, {16, 161}},
        {"both shifts", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, 0, {16, 160, 161}},
        {"left control", {SDL_SCANCODE_LCTRL}, 0, {17, 162}},
        {"right control", {SDL_SCANCODE_RCTRL}, 0, {17, 163}},
        {"left alt", {SDL_SCANCODE_LALT}, 0, {18, 164}},
        {"right alt", {SDL_SCANCODE_RALT}, 0, {18, 165}},
        {"arrows",
         {SDL_SCANCODE_LEFT, SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN},
         0,
         {37, 38, 39, 40}},
        {"editing keys", {SDL_SCANCODE_DELETE, SDL_SCANCODE_INSERT, SDL_SCANCODE_BACKSPACE}, 0, {46, 45, 8}},
        {"both enters", {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}, 0, {13}},
        {"escape, tab, space", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB, SDL_SCANCODE_SPACE}, 0, {27, 9, 32}},
        {"numpad",
         {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_DIVIDE},
         0,
         {96, 105, 109, 111}},
        {"function keys", {SDL_SCANCODE_F1, SDL_SCANCODE_F12}, 0, {112, 123}},
        {"punctuation",
         {SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_GRAVE, SDL_SCANCODE_APOSTROPHE},
         0,
         {186, 192, 222}},
        {"left button", {}, SDL_BUTTON_LMASK, {1}},
        {"right button", {}, SDL_BUTTON_RMASK, {2}},
        {"middle button", {}, SDL_BUTTON_MMASK, {4}},
        {"buttons with a key", {SDL_SCANCODE_W}, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, {1, 2, 'W'}},
        {"unmapped keys and buttons",
         {SDL_SCANCODE_F13, SDL_SCANCODE_LGUI, SDL_SCANCODE_APPLICATION},
         SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero-initialised so only the case's scancodes read as pressed; indexing by SDL_Scancode
        // matches the layout of SDL's keyboard state array of SDL_NUM_SCANCODES entries.
        std::array<unsigned char, SDL_NUM_SCANCODES> state{};
        for (SDL_Scancode key : c.keys)
            state[key] = 1;
        unsigned char snapshot[KEY_SNAPSHOT_SIZE];
        // The 0x55 fill proves buildKeySnapshot writes every entry: any index it skipped would
        // still hold 0x55 and trip the zero check in downCodes.
        std::fill(std::begin(snapshot), std::end(snapshot), 0x55);
        tork::platform::buildKeySnapshot(state.data(), static_cast<int>(state.size()), c.buttons, snapshot);
        EXPECT_EQ(downCodes(snapshot), c.expected);
    }
}

// SDL's array may be shorter than the table expects; nothing past its end is read.
TEST(KeyState, ReadsOnlyWithinTheGivenState) {
    // Every scancode up to SDL_SCANCODE_B reads as held, yet only 'A' and 'B' come out because the
    // lower scancodes map to nothing, and the array's length bounds what is read.
    std::vector<unsigned char> shortState(SDL_SCANCODE_B + 1, 1);
    unsigned char snapshot[KEY_SNAPSHOT_SIZE];
    tork::platform::buildKeySnapshot(shortState.data(), static_cast<int>(shortState.size()), 0, snapshot);
    EXPECT_EQ(downCodes(snapshot), (std::set<int>{'A', 'B'}));

    // A null array with length zero is accepted; the button mask alone still marks code 4 for the
    // middle button.
    tork::platform::buildKeySnapshot(nullptr, 0, SDL_BUTTON_MMASK, snapshot);
    EXPECT_EQ(downCodes(snapshot), std::set<int>{4});
}

// The pressed or released state is derived from the type, so SDL_KEYDOWN reads pressed and any
// other type released.
SDL_Event keyEvent(Uint32 type, SDL_Scancode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// Drains the queue through the platform's own poll rather than SDL's, since the test relies on
// that poll noting presses; the translated events are discarded.
void pump() {
    tork::platform::Event event;
    while (tork::platform::pollEvent(event)) {
    }
}

// Fast taps, scripted input and remote desktops press and release a key between two polls of the
// key state; the press still counts in that frame, and the release in the next.
TEST(KeyState, APressAndReleaseWithinOneFrameIsATriggerThenARelease) {
    // Events need SDL's event subsystem; it is shut down at the end so later tests start without
    // it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    tork::input::InputSystem input;
    // One frame with nothing pushed, so every case starts from a frame with nothing held.
    input.update(0.0f, nullptr);
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        int code;
    } cases[] = {
        {"ENTER", {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN), keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN)}, 13},
        {"left shift",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), keyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT)},
         160},
        {"left button",
         {buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)},
         1},
        {"right button",
         {buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
          buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT)},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (SDL_Event event : c.events)
            SDL_PushEvent(&event);
        // By the time update runs, both the press and the release are drained, so the key is
        // already up; trigger and down must still hold for this frame.
        pump();
        input.update(0.0f, nullptr);
        EXPECT_TRUE(input.getKeyTrigger(c.code));
        EXPECT_TRUE(input.getKeyDown(c.code));
        // A second frame with no new events must report the release and must not repeat the
        // trigger.
        pump();
        input.update(0.0f, nullptr);
        EXPECT_FALSE(input.getKeyTrigger(c.code));
        EXPECT_TRUE(input.getKeyUp(c.code));
    }
    // A press is noted once: it does not come back in later frames, and strange buttons note nothing.
    SDL_Event odd = buttonEvent(SDL_MOUSEBUTTONDOWN, 200);
    SDL_PushEvent(&odd);
    pump();
    unsigned char snapshot[KEY_SNAPSHOT_SIZE];
    // Reads the snapshot directly after the pump; it must be empty.
    tork::platform::readKeySnapshot(snapshot);
    EXPECT_EQ(downCodes(snapshot), std::set<int>{});
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
