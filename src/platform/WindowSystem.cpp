#include "platform/WindowSystem.h"

#include <algorithm>

#include "core/Engine.h"
#include "core/Message.h"
#include "core/ProfileScope.h"
#include "core/QuitRequest.h"
#include "platform/PlatformEvents.h"

namespace tork {

namespace {
WindowSystem* processWindowSystem = nullptr;
}

WindowSystem* WindowSystem::get() {
    return processWindowSystem;
}

WindowSystem::WindowSystem() {
    processWindowSystem = this;
    QuitRequest::setProbe(&platform::quitPending);
}

WindowSystem::WindowSystem(const std::string& caption, bool startFullscreen, int width, int height)
    : windowWidth(width), windowHeight(height) {
    processWindowSystem = this;
    // A script that never returns keeps the main loop from the event queue; the scripting
    // system's hook looks there for a quit instead.
    QuitRequest::setProbe(&platform::quitPending);
    const bool opened = hwnd.open(caption, width, height);
    const platform::Size screen = platform::getScreenSize();
    clientWidth = screen.width;
    clientHeight = screen.height;
    if (!opened) return;
    if (startFullscreen) setFullscreen(true);
    // SDL reports no size while the window is created, so the first real client size is read here;
    // later changes arrive as events through update.
    const platform::Size client = hwnd.getClientSize();
    clientWidth = client.width;
    clientHeight = client.height;
}

WindowSystem::~WindowSystem() {
    if (processWindowSystem == this) {
        processWindowSystem = nullptr;
        QuitRequest::setProbe(nullptr);
    }
}

void WindowSystem::update(float dt, int* steps) {
    (void)dt;
    (void)steps;
    static const bool profiled = true;
    ProfileScope scope(getName(), profiled);
    platform::Event event;
    while (platform::pollEvent(event))
        handleEvent(event);
}

void WindowSystem::handleEvent(const platform::Event& event) {
    switch (event.type) {
    case platform::EventType::Quit:
        if (Engine* engine = Engine::get()) engine->quit();
        break;
    case platform::EventType::Resized:
        clientWidth = event.width;
        clientHeight = event.height;
        broadcast(msg::WINDOW_RESIZED);
        break;
    case platform::EventType::FocusGained:
        notifyFocus(true);
        break;
    case platform::EventType::FocusLost:
        notifyFocus(false);
        break;
    case platform::EventType::MouseMoved:
        mouseX = event.x;
        mouseY = event.y;
        mouseDisplacement.x = static_cast<float>(previousMouseX - event.x);
        mouseDisplacement.y = static_cast<float>(event.y - previousMouseY);
        previousMouseX = event.x;
        previousMouseY = event.y;
        break;
    case platform::EventType::MouseWheel:
        mouseX = event.x;
        mouseY = event.y;
        wheelDelta = event.wheelDelta;
        broadcast(msg::MOUSE_WHEEL);
        break;
    case platform::EventType::Other:
        // The wheel turn counts until some event the procedure does not handle comes along, so
        // the input system can read it as held for more than one frame.
        wheelDelta = 0;
        break;
    }
}

void WindowSystem::setFullscreen(bool on) {
    // The maximised state is taken only when leaving framed mode, so a second "on" keeps it.
    if (!fullscreen) {
        wasMaximised = hwnd.isMaximised();
        if (wasMaximised) hwnd.restore();
    }
    fullscreen = on;
    hwnd.setFullscreen(on);
    if (!on) {
        hwnd.setClientSize(windowWidth, windowHeight);
        hwnd.centre();
        if (wasMaximised) hwnd.maximise();
    }
}

int WindowSystem::addFocusListener(FocusListener listener) {
    const int id = nextFocusListenerId++;
    focusListeners.emplace_back(id, std::move(listener));
    return id;
}

void WindowSystem::removeFocusListener(int id) {
    focusListeners.erase(std::remove_if(focusListeners.begin(), focusListeners.end(),
                                        [id](const auto& entry) { return entry.first == id; }),
                         focusListeners.end());
}

void WindowSystem::broadcast(int messageId) {
    Engine* engine = Engine::get();
    if (!engine) return;
    msg::Message message(messageId);
    engine->broadcastMessage(&message);
}

void WindowSystem::notifyFocus(bool focused) {
    // A copy, so a listener may add or remove listeners while being called.
    const auto listeners = focusListeners;
    for (const auto& entry : listeners) {
        if (entry.second) entry.second(focused);
    }
}

} // namespace tork
