#include "platform/PlatformEvents.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <utility>

#include "platform/KeyState.h"

namespace tork {
namespace platform {

namespace {

NativeEventHook nativeEventHook;

Event resizedTo(int width, int height) {
    Event out;
    out.type = EventType::Resized;
    out.width = width;
    out.height = height;
    return out;
}

Event translateWindowEvent(const SDL_WindowEvent& event) {
    Event out;
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Without the high-DPI flag the window size is the drawable size in pixels.
        return resizedTo(event.data1, event.data2);
    case SDL_WINDOWEVENT_MINIMIZED:
        // SDL keeps reporting the old size while minimised; the viewport must see an empty area.
        return resizedTo(0, 0);
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Coming back from minimised sends no size change, so the current size is reported here.
        if (SDL_Window* window = SDL_GetWindowFromID(event.windowID)) {
            out = resizedTo(0, 0);
            SDL_GL_GetDrawableSize(window, &out.width, &out.height);
        }
        return out;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.type = EventType::FocusGained;
        return out;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.type = EventType::FocusLost;
        return out;
    case SDL_WINDOWEVENT_CLOSE:
        out.type = EventType::Quit;
        return out;
    default:
        return out;
    }
}

Event translateWheel(const SDL_MouseWheelEvent& wheel) {
    Event out;
    // A sideways-only turn is a different message on the desktop this game was made for.
    if (wheel.y == 0 && wheel.preciseY == 0.0f) return out;
    // Report the physical direction: positive is away from the user, as a wheel notch of +120.
    const float notches = wheel.preciseY != 0.0f ? wheel.preciseY : static_cast<float>(wheel.y);
    const float sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    out.type = EventType::MouseWheel;
    out.wheelDelta = static_cast<int>(std::lround(sign * notches * 120.0f));
    out.x = wheel.mouseX;
    out.y = wheel.mouseY;
    return out;
}

} // namespace

NativeEventKind classifyNativeEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        return NativeEventKind::Keyboard;
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return NativeEventKind::MouseButtonOrWheel;
    default:
        return NativeEventKind::Other;
    }
}

void setNativeEventHook(NativeEventHook hook) {
    nativeEventHook = std::move(hook);
}

Event translateEvent(const SDL_Event& event) {
    Event out;
    switch (event.type) {
    case SDL_QUIT:
        out.type = EventType::Quit;
        return out;
    case SDL_WINDOWEVENT:
        return translateWindowEvent(event.window);
    case SDL_MOUSEMOTION:
        out.type = EventType::MouseMoved;
        out.x = event.motion.x;
        out.y = event.motion.y;
        return out;
    case SDL_MOUSEWHEEL:
        return translateWheel(event.wheel);
    default:
        return out;
    }
}

bool quitPending() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    SDL_PumpEvents();
    SDL_Event events[32];
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    const int count = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return false;
}

bool pollEvent(Event& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        // Noted whoever takes the event: the key snapshot is polled state, which the GUI cannot
        // take away either.
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0)
            notePressedScancode(event.key.keysym.scancode);
        if (event.type == SDL_MOUSEBUTTONDOWN) notePressedButton(event.button.button);
        const bool consumed = nativeEventHook && nativeEventHook(event);
        if (consumed && event.type != SDL_QUIT) continue;
        out = translateEvent(event);
        return true;
    }
    return false;
}

} // namespace platform
} // namespace tork
