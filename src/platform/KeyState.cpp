/*
 * Turns SDL keyboard and mouse state into a snapshot indexed by virtual-key code, the form
 * InputSystem reads. readKeySnapshot builds the snapshot from SDL's current scancode array and
 * button mask. It then ORs in the presses the event pump noted since the previous snapshot and
 * clears them, so a key pressed and released between two snapshots still reads down in one.
 * notePressedScancode and notePressedButton are the pump's side, and notedPresses is the state
 * they share with the snapshot.
 */
#include "platform/KeyState.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace tork {
namespace platform {

namespace {

// One scancode may appear in several entries, and several scancodes may share a code; every
// matching entry is applied.
struct KeyMapping {
    SDL_Scancode scancode;
    unsigned char virtualKey;
};

// Scancodes are key positions, so letters follow the US layout whatever the user's layout is.
// The generic SHIFT, CONTROL and MENU codes are down when either side is.
constexpr KeyMapping KEY_TABLE[] = {
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},
    {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_1, '1'},
    {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},
    {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},
    {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},
    {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},
    {SDL_SCANCODE_A, 'A'},
    {SDL_SCANCODE_B, 'B'},
    {SDL_SCANCODE_C, 'C'},
    {SDL_SCANCODE_D, 'D'},
    {SDL_SCANCODE_E, 'E'},
    {SDL_SCANCODE_F, 'F'},
    {SDL_SCANCODE_G, 'G'},
    {SDL_SCANCODE_H, 'H'},
    {SDL_SCANCODE_I, 'I'},
    {SDL_SCANCODE_J, 'J'},
    {SDL_SCANCODE_K, 'K'},
    {SDL_SCANCODE_L, 'L'},
    {SDL_SCANCODE_M, 'M'},
    {SDL_SCANCODE_N, 'N'},
    {SDL_SCANCODE_O, 'O'},
    {SDL_SCANCODE_P, 'P'},
    {SDL_SCANCODE_Q, 'Q'},
    {SDL_SCANCODE_R, 'R'},
    {SDL_SCANCODE_S, 'S'},
    {SDL_SCANCODE_T, 'T'},
    {SDL_SCANCODE_U, 'U'},
    {SDL_SCANCODE_V, 'V'},
    {SDL_SCANCODE_W, 'W'},
    {SDL_SCANCODE_X, 'X'},
    {SDL_SCANCODE_Y, 'Y'},
    {SDL_SCANCODE_Z, 'Z'},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},
    {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},
    {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},
    {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},
    {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},
};

// One bit of SDL's button-state mask and the code it sets.
struct ButtonMapping {
    unsigned int mask;
    unsigned char virtualKey;
};

// Only these three buttons reach the snapshot; any other button, pressed or held, sets nothing.
constexpr ButtonMapping BUTTON_TABLE[] = {
    {SDL_BUTTON_LMASK, 1},
    {SDL_BUTTON_RMASK, 2},
    {SDL_BUTTON_MMASK, 4},
};

// Presses noted by the event pump since the last snapshot, by virtual-key code. The pump and the
// snapshot both run on the main thread.
unsigned char notedPresses[KEY_SNAPSHOT_SIZE] = {};

} // namespace

// Scans the whole table, so a shift, control or alt scancode marks both its generic code and its
// sided one.
void notePressedScancode(int scancode) {
    for (const KeyMapping& key : KEY_TABLE)
        if (key.scancode == scancode) notedPresses[key.virtualKey] = KEY_DOWN;
}

void notePressedButton(int button) {
    // The range check also keeps the shift inside SDL_BUTTON defined, since a button of 0 or below
    // would shift by a negative count.
    if (button < 1 || button > 8) return; // SDL numbers its buttons from 1; ours are the first three
    for (const ButtonMapping& mapping : BUTTON_TABLE)
        if (static_cast<unsigned int>(SDL_BUTTON(button)) == mapping.mask)
            notedPresses[mapping.virtualKey] = KEY_DOWN;
}

// Merges by OR, so a code already down stays down, then empties the noted presses so each one
// lands in a single snapshot.
void addNotedPresses(unsigned char out[KEY_SNAPSHOT_SIZE]) {
    for (int code = 0; code < KEY_SNAPSHOT_SIZE; ++code)
        out[code] |= notedPresses[code];
    std::memset(notedPresses, 0, sizeof notedPresses);
}

// When scancodeState is not null it must hold scancodeCount entries, any nonzero one meaning
// pressed.
void buildKeySnapshot(const unsigned char* scancodeState, int scancodeCount, unsigned int mouseButtons,
                      unsigned char out[KEY_SNAPSHOT_SIZE]) {
    // Clearing first makes every code not set below read up; a null scancodeState leaves only the
    // mouse buttons.
    std::memset(out, 0, KEY_SNAPSHOT_SIZE);
    if (scancodeState) {
        for (const KeyMapping& key : KEY_TABLE) {
            // Scancodes at or past scancodeCount are skipped, so a shorter array is never read
            // past its end.
            if (key.scancode < scancodeCount && scancodeState[key.scancode]) out[key.virtualKey] = KEY_DOWN;
        }
    }
    for (const ButtonMapping& button : BUTTON_TABLE) {
        if (mouseButtons & button.mask) out[button.virtualKey] = KEY_DOWN;
    }
}

void readKeySnapshot(unsigned char out[KEY_SNAPSHOT_SIZE]) {
    int count = 0;
    // SDL_GetKeyboardState returns SDL's own array and writes its length into count.
    const Uint8* state = SDL_GetKeyboardState(&count);
    // With null coordinate pointers only the button bitmask is taken.
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    buildKeySnapshot(state, count, buttons, out);
    // Must come after buildKeySnapshot, which zeroes out first and would wipe the noted presses.
    addNotedPresses(out);
}

} // namespace platform
} // namespace tork
