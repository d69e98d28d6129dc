// Engine messages: small values built on the sender's stack and delivered by direct calls.
#pragma once

namespace tork {
namespace msg {

enum MessageId : int {
    QUIT = 1,
    MOUSE_WHEEL = 7,
    PHYSICS_POST_STEP = 10,
    WINDOW_RESIZED = 11,
    RELOAD_SCRIPTS = 12,
    EDITOR_UI_OFF = 13,
    MOUSE_DISPATCH = 14,
};

struct Message {
    explicit Message(int messageId = 0) : id(messageId) {}
    virtual ~Message() = default;
    int id = 0;
};

} // namespace msg
} // namespace tork
