#include "platform/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>

#include "core/Message.h"
#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "platform/PlatformWindow.h"
#include "platform/WindowSystem.h"
#include "scripting/Script.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"

namespace tork {
namespace input {

namespace {

InputSystem* processInputSystem = nullptr;

// The reference space every cursor position is given in, whatever the window size.
constexpr float REFERENCE_WIDTH = 1920.0f;
constexpr float REFERENCE_HEIGHT = 1080.0f;

// Toward zero, as a cast does, but a NaN or a value past int's range (a zoom gone wild) gives a
// defined answer instead of undefined behaviour.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The Windows codes of the left, right, middle and two side mouse buttons.
bool isMouseButton(int key) {
    return key == 1 || key == 2 || key == 4 || key == 5 || key == 6;
}

// The collider's box with its edges, and only while the collider and its entity are active.
bool pointInCollider(const Vec3& point, const Collider& collider) {
    const Entity* owner = collider.getGameObject();
    if (!owner || !owner->getActive() || !collider.active) return false;
    for (int i = 0; i < 4; ++i) {
        if ((collider.box.vertices[i] - point).dot(collider.box.normals[i]) < 0.0f) return false;
    }
    return true;
}

} // namespace

InputSystem* InputSystem::get() {
    return processInputSystem;
}

InputSystem::InputSystem() {
    processInputSystem = this;
}

InputSystem::~InputSystem() {
    if (processInputSystem == this) processInputSystem = nullptr;
}

void InputSystem::handleMessage(msg::Message* message) {
    if (message && message->id == msg::MOUSE_DISPATCH) dispatchMouseEvents();
}

void InputSystem::update(float dt, int* steps) {
    (void)dt;
    (void)steps;
    static const bool profiled = true;
    ProfileScope scope(getName(), profiled);
    std::memcpy(previousKeys, currentKeys, sizeof currentKeys);
    keyboardHeldAtUpdate = keyboardHold && keyboardHold();
    if (keySource)
        keySource(currentKeys);
    else
        platform::readKeySnapshot(currentKeys);
}

void InputSystem::init() {
    platform::raiseAndFocus();
}

// --- Keys ---

bool InputSystem::isValidKey(int key, const char* query) const {
    if (key >= 0 && key < platform::KEY_SNAPSHOT_SIZE) return true;
    std::cerr << "Input: " << query << ": key code " << key << " is outside 0..255" << std::endl;
    return false;
}

bool InputSystem::isDown(const unsigned char keys[platform::KEY_SNAPSHOT_SIZE], int key) const {
    if (isMouseButton(key) && isMouseCaptured()) return false;
    // Both snapshots read through the hold alike: once it ends, a key held through it is still
    // down in the previous one, so it does not read as pressed anew.
    if (!isMouseButton(key) && isKeyboardHeld()) return false;
    return (keys[key] & platform::KEY_DOWN) != 0;
}

bool InputSystem::getKeyDown(int key) const {
    if (!isValidKey(key, "getKeyDown")) return false;
    if (isDown(currentKeys, key)) return true;
    if ((key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN) && isMouseCaptured()) return false;
    const WindowSystem* window = WindowSystem::get();
    const int wheel = window ? window->getWheelDelta() : 0;
    if (key == KEY_WHEEL_UP) return wheel > 0;
    if (key == KEY_WHEEL_DOWN) return wheel < 0;
    return false;
}

// Snapshots only: the wheel codes have no previous frame to compare with.
bool InputSystem::getKeyTrigger(int key) const {
    if (!isValidKey(key, "getKeyTrigger")) return false;
    return isDown(currentKeys, key) && !isDown(previousKeys, key);
}

bool InputSystem::getKeyUp(int key) const {
    if (!isValidKey(key, "getKeyUp")) return false;
    return !getKeyDown(key);
}

// --- Cursor ---

Viewport InputSystem::getViewport() const {
    if (viewportSource) return viewportSource();
    Viewport viewport;
    if (const WindowSystem* window = WindowSystem::get()) {
        viewport.width = window->getClientWidth();
        viewport.height = window->getClientHeight();
    }
    return viewport;
}

Point InputSystem::getCursorPosition(bool world) const {
    const WindowSystem* window = WindowSystem::get();
    const int mouseX = window ? window->getMouseX() : 0;
    const int mouseY = window ? window->getMouseY() : 0;
    const int clientHeight = window ? window->getClientHeight() : 0;

    const Viewport viewport = getViewport();
    // A minimised window has no area to map into.
    if (viewport.width <= 0 || viewport.height <= 0) return Point();

    const CameraView camera = cameraSource ? cameraSource() : CameraView();
    const float centreX = viewport.x + static_cast<float>(viewport.width) / 2.0f;
    const float centreY =
        static_cast<float>(clientHeight) - viewport.y - static_cast<float>(viewport.height) / 2.0f;
    float x = (static_cast<float>(mouseX) - centreX) *
              (REFERENCE_WIDTH / static_cast<float>(viewport.width)) * camera.zoom;
    float y = (centreY - static_cast<float>(mouseY)) *
              (REFERENCE_HEIGHT / static_cast<float>(viewport.height)) * camera.zoom;
    if (world) {
        x += camera.zoom * camera.x;
        y += camera.zoom * camera.y;
    }
    return Point(truncateToInt(x), truncateToInt(y));
}

Vec3 InputSystem::getMousePosition() const {
    return Vec3(getCursorPosition(false));
}

// --- Colliders ---

bool InputSystem::contains(const Vec3& point, const Collider& collider) const {
    if (hitTest) return hitTest(point, collider);
    // The collision system answers for every caller alike; before it exists, the same rule here.
    if (const collision::CollisionSystem* collision = collision::CollisionSystem::get())
        return collision->containsPoint(point, &collider);
    return pointInCollider(point, collider);
}

// UI colliders live on the screen, so the camera does not move their hit area.
bool InputSystem::containsCursor(const Collider& collider) const {
    const bool ui = collider.layer == "UI";
    return contains(Vec3(getCursorPosition(!ui)), collider);
}

bool InputSystem::getMouseDownOnCollider(int key, const Collider* collider) const {
    return collider && getKeyDown(key) && containsCursor(*collider);
}

bool InputSystem::getMouseUpOnCollider(int key, const Collider* collider) const {
    if (!collider || !isValidKey(key, "getMouseUpOnCollider")) return false;
    return !getKeyDown(key) && containsCursor(*collider);
}

bool InputSystem::getMouseTriggerOnCollider(int key, const Collider* collider) const {
    return collider && getKeyTrigger(key) && containsCursor(*collider);
}

bool InputSystem::getMouseHoverOnCollider(const Collider* collider) const {
    return collider && containsCursor(*collider);
}

// --- Listeners ---

void InputSystem::addScript(Script* script) {
    if (!script) return;
    MouseListener listener;
    listener.script = script;
    listener.entity = script->getGameObject();
    listeners.push_back(listener);
}

void InputSystem::removeScript(Script* script) {
    if (!script) return;
    for (MouseListener& listener : listeners)
        if (listener.script == script) listener = MouseListener();
    if (!dispatching) dropRemoved();
}

void InputSystem::dropRemoved() {
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [](const MouseListener& listener) { return !listener.script; }),
                    listeners.end());
}

void InputSystem::clearScripts() {
    listeners.clear();
    ++listenerGeneration;
}

bool InputSystem::call(Script& script, const char* callbackName) {
    const std::uint64_t generation = listenerGeneration;
    if (scriptCaller) scriptCaller(script, callbackName);
    return generation == listenerGeneration;
}

namespace {

// The listener's collider, or null when its script or collider has been removed since it was
// added: such a listener is skipped rather than read through a freed component.
const Collider* liveCollider(const MouseListener& listener) {
    if (!listener.script || !listener.entity) return nullptr;
    if (listener.entity->getComponent<Script>() != listener.script) return nullptr;
    return listener.entity->getComponent<Collider>();
}

} // namespace

void InputSystem::dispatchMouseEvents() {
    // Whichever way the dispatch ends, the listeners removed during it go.
    struct Dispatch {
        InputSystem& input;
        bool outer;
        explicit Dispatch(InputSystem& system) : input(system), outer(!system.dispatching) {
            input.dispatching = true;
        }
        ~Dispatch() {
            if (!outer) return;
            input.dispatching = false;
            input.dropRemoved();
        }
    } dispatch(*this);
    bool pressHappened = false;
    if (isDown(currentKeys, KEY_LEFT_MOUSE) && !isDown(previousKeys, KEY_LEFT_MOUSE)) {
        pressScreenPosition = Vec3(getCursorPosition(false));
        pressWorldPosition = Vec3(getCursorPosition(true));
        pressHappened = true;
    }

    // By index and re-read after every callback: a callback may add listeners (the vector moves)
    // or remove the collider it is called for.
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        const Collider* collider = liveCollider(listeners[i]);
        if (!collider) continue;
        Script& script = *listeners[i].script;

        const Vec3& press = collider->layer == "UI" ? pressScreenPosition : pressWorldPosition;
        if (pressHappened && contains(press, *collider)) {
            listeners[i].pressed = true;
            if (!call(script, "onMouseDownEnter")) return;
            collider = liveCollider(listeners[i]);
            if (!collider) continue;
        }

        if (listeners[i].pressed) {
            if (getMouseDownOnCollider(KEY_LEFT_MOUSE, collider)) {
                if (!call(script, "onMouseDownStay")) return;
            } else {
                listeners[i].pressed = false;
                const bool releasedOver = getMouseUpOnCollider(KEY_LEFT_MOUSE, collider);
                if (!call(script, releasedOver ? "onMouseUp" : "onMouseDownExit")) return;
            }
            continue;
        }

        const bool inside = getMouseHoverOnCollider(collider);
        if (inside && !listeners[i].hover) {
            listeners[i].hover = true;
            if (!call(script, "onMouseHoverEnter")) return;
        } else if (inside) {
            if (!call(script, "onMouseHoverStay")) return;
        } else if (listeners[i].hover) {
            listeners[i].hover = false;
            if (!call(script, "onMouseHoverExit")) return;
        }
    }
}

// --- Seams ---

void InputSystem::setKeySource(KeySource source) {
    keySource = std::move(source);
}

void InputSystem::setViewportSource(ViewportSource source) {
    viewportSource = std::move(source);
}

void InputSystem::setCameraSource(CameraSource source) {
    cameraSource = std::move(source);
}

void InputSystem::setHitTest(HitTest test) {
    hitTest = std::move(test);
}

void InputSystem::setScriptCaller(ScriptCaller caller) {
    scriptCaller = std::move(caller);
}

void InputSystem::setKeyboardCapture(KeyboardCapture capture) {
    keyboardCapture = std::move(capture);
}

void InputSystem::setMouseCapture(MouseCapture capture) {
    mouseCapture = std::move(capture);
}

void InputSystem::setKeyboardHold(KeyboardHold hold) {
    keyboardHold = std::move(hold);
}

bool InputSystem::isKeyboardCaptured(int key) const {
    if (isMouseButton(key) || key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN) return false;
    return keyboardCapture && keyboardCapture();
}

bool InputSystem::isMouseCaptured() const {
    return mouseCapture && mouseCapture();
}

bool InputSystem::isKeyboardHeld() const {
    return keyboardHeldAtUpdate || (keyboardHold && keyboardHold());
}

} // namespace input
} // namespace tork
