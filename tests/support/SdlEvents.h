// A designer's mouse and keyboard on the real window under Xvfb: events pushed into SDL's own
// queue for the process's window, which the window system reads at its next update.
#pragma once

#include <SDL2/SDL.h>
#include <imgui.h>

#include "platform/WindowSystem.h"

namespace tork::test {

inline SDL_Window* nativeWindow() {
    return WindowSystem::get()->getPlatformWindow().getNativeHandle();
}

// The pointer warped to a window pixel (y down), with the motion event that goes with it.
inline void pushMouseMotion(ImVec2 at) {
    SDL_WarpMouseInWindow(nativeWindow(), int(at.x), int(at.y));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(nativeWindow());
    motion.motion.x = int(at.x);
    motion.motion.y = int(at.y);
    SDL_PushEvent(&motion);
}

// The left button going down or up (type SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP) at a pixel.
inline void pushLeftButton(Uint32 type, ImVec2 at) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(nativeWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = int(at.x);
    event.button.y = int(at.y);
    SDL_PushEvent(&event);
}

// A key going down or up (type SDL_KEYDOWN or SDL_KEYUP).
inline void pushKey(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(nativeWindow());
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
}

} // namespace tork::test
