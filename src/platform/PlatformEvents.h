// The event pump: takes SDL's queued events and hands them on as our own window events.
// A hook may see each raw SDL event first (the GUI's SDL back-end needs them).
#pragma once

#include <functional>

#include "platform/Event.h"

typedef union SDL_Event SDL_Event;

namespace tork {
namespace platform {

// Sees every SDL event before it is translated; returning true consumes it, so the window
// procedure never sees it. A quit is never consumed. Note that the GUI's SDL back-end answers
// true for nearly every mouse event, so its answer must not be passed on as it is.
using NativeEventHook = std::function<bool(const SDL_Event& event)>;
void setNativeEventHook(NativeEventHook hook);

// What a hook needs to know to decide whether the GUI holds an event.
enum class NativeEventKind { Keyboard, MouseButtonOrWheel, Other };
NativeEventKind classifyNativeEvent(const SDL_Event& event);

// Translates one SDL event. Everything without a meaning of its own becomes EventType::Other.
Event translateEvent(const SDL_Event& event);

// True when a quit (SDL's quit, which SIGINT and SIGTERM also give, or a window's close) waits in
// the queue; the events stay queued for pollEvent. False when SDL is not running.
bool quitPending();

// Takes the next queued event; false when the queue is empty (or SDL is not running).
bool pollEvent(Event& out);

} // namespace platform
} // namespace tork
