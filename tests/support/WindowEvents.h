// Feeds a window system the events its pump would hand it, for tests without a real window.
#pragma once

#include "platform/Event.h"
#include "platform/WindowSystem.h"

namespace tork::test {

inline void resize(WindowSystem& window, int width, int height) {
    platform::Event event;
    event.type = platform::EventType::Resized;
    event.width = width;
    event.height = height;
    window.handleEvent(event);
}

inline void moveMouse(WindowSystem& window, int x, int y) {
    platform::Event event;
    event.type = platform::EventType::MouseMoved;
    event.x = x;
    event.y = y;
    window.handleEvent(event);
}

inline void turnWheel(WindowSystem& window, int delta) {
    platform::Event event;
    event.type = platform::EventType::MouseWheel;
    event.wheelDelta = delta;
    window.handleEvent(event);
}

} // namespace tork::test
