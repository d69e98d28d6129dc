// The window events the engine reacts to, in our own words; the platform pump fills them from SDL.
// Plain data, no SDL: the window system's tests build them by hand.
#pragma once

namespace tork {
namespace platform {

enum class EventType {
    Other,       // anything the window procedure does not handle itself
    Quit,        // the window was closed, or the process got SIGINT or SIGTERM
    Resized,     // the client area changed size (0 x 0 while minimised)
    FocusGained, // the application became active
    FocusLost,   // the application went to the background
    MouseMoved,
    MouseWheel,
};

struct Event {
    EventType type = EventType::Other;
    // Mouse position in client pixels, y down; negative or past the size when the pointer is
    // outside the client area during a drag.
    int x = 0;
    int y = 0;
    // Client size in pixels (Resized).
    int width = 0;
    int height = 0;
    // Wheel movement in 120ths of a notch, positive when turned away from the user (MouseWheel).
    int wheelDelta = 0;
};

} // namespace platform
} // namespace tork
