// The second engine system: keyboard and mouse buttons polled once per frame into two snapshots,
// the wheel and cursor from the window system, and the mouse callbacks of scripts with a collider.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/Point.h"
#include "core/Vector3D.h"
#include "platform/KeyState.h"

namespace tork {

class Collider;
class Entity;
class Script;

namespace input {

// Two codes no key uses stand for the wheel turned in the current frame.
constexpr int KEY_WHEEL_UP = 14;
constexpr int KEY_WHEEL_DOWN = 15;
constexpr int KEY_LEFT_MOUSE = 1;

struct MouseListener {
    Script* script = nullptr; // not owning
    // The script's owner when it was added, not owning. The script is only touched while this
    // entity still holds it, because the editor can remove a component without telling us.
    Entity* entity = nullptr;
    bool pressed = false; // a left-button press began on the collider and has not ended
    bool hover = false;   // the cursor was over the collider at the last hover test
};

// The part of the window that shows the game: lower-left corner in client pixels, y measured up
// from the bottom of the window.
struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    int width = 0;
    int height = 0;
};

// What the cursor mapping needs of the game camera.
struct CameraView {
    float zoom = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
};

class InputSystem : public system::ISystem {
public:
    using KeySource = std::function<void(unsigned char out[platform::KEY_SNAPSHOT_SIZE])>;
    using ViewportSource = std::function<Viewport()>;
    using CameraSource = std::function<CameraView()>;
    // Whether a point (reference space, z 0) lies inside the collider.
    using HitTest = std::function<bool(const Vec3& point, const Collider& collider)>;
    // Runs one of the script's callbacks by its Lua name, without arguments, errors dropped.
    using ScriptCaller = std::function<void(Script& script, const char* callbackName)>;
    // True while something else, such as an editor field, has the keyboard.
    using KeyboardCapture = std::function<bool()>;
    // True while something else, such as an editor window under the pointer, has the mouse.
    using MouseCapture = std::function<bool()>;
    // True while something holds the whole keyboard, such as a modal editor dialog: nobody else
    // is to see a key, neither the game nor the editor behind it.
    using KeyboardHold = std::function<bool()>;

    // Becomes the process-wide input system. Snapshots and positions start at zero; keys come
    // from the platform, the viewport is the window's client area, the camera sits at the origin
    // with zoom 1, hits use the collider's box and no callback runs until a caller is installed.
    InputSystem();
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // MOUSE_DISPATCH runs dispatchMouseEvents; every other message is ignored.
    void handleMessage(msg::Message* message) override;
    // The current snapshot becomes the previous one and a new one is taken; the arguments are
    // not used.
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Input"; }
    // Brings the window to the front with the keyboard focus.
    void init() override;

    // Key codes are Windows virtual-key codes; one outside 0..255 is refused with one line and
    // every query on it answers false. While the mouse is held elsewhere its buttons read as up
    // and the wheel as still, so a click on an editor window never reaches the game. While the
    // keyboard is held every keyboard key reads as up, from the frame the hold begins through the
    // frame in which it ends, and a key still down when it ends is no new press.
    bool getKeyDown(int key) const;
    bool getKeyTrigger(int key) const;
    bool getKeyUp(int key) const;

    // The cursor in the 1920 x 1080 reference space centred on the viewport, y up, truncated
    // toward zero; (0, 0) while the viewport has no area.
    Point getCursorPosition(bool world) const;
    Vec3 getMousePosition() const;
    // The part of the window the game is drawn in: the installed source's, else the client area.
    Viewport getViewport() const;

    bool getMouseDownOnCollider(int key, const Collider* collider) const;
    bool getMouseUpOnCollider(int key, const Collider* collider) const;
    bool getMouseTriggerOnCollider(int key, const Collider* collider) const;
    bool getMouseHoverOnCollider(const Collider* collider) const;

    // A null script is ignored.
    void addScript(Script* script);
    // The script's listeners are dropped: none of its callbacks runs again, also later in a
    // dispatch that is under way.
    void removeScript(Script* script);
    void clearScripts();
    void dispatchMouseEvents();

    const std::vector<MouseListener>& getListeners() const { return listeners; }
    const Vec3& getPressScreenPosition() const { return pressScreenPosition; }
    const Vec3& getPressWorldPosition() const { return pressWorldPosition; }

    // Seams for the systems built later and for tests; an empty function restores the default.
    void setKeySource(KeySource source);
    void setViewportSource(ViewportSource source);
    void setCameraSource(CameraSource source);
    void setHitTest(HitTest test);
    void setScriptCaller(ScriptCaller caller);
    void setKeyboardCapture(KeyboardCapture capture);
    void setMouseCapture(MouseCapture capture);
    void setKeyboardHold(KeyboardHold hold);

    // Whether a key code is the keyboard's and the keyboard is held elsewhere: keys typed into an
    // editor field are not the game's. Mouse buttons and the wheel codes are never held.
    bool isKeyboardCaptured(int key) const;
    // Whether the mouse buttons and the wheel are held elsewhere.
    bool isMouseCaptured() const;
    // Whether the keyboard is held, at the last update or now.
    bool isKeyboardHeld() const;

    // The one input system of the process; null before it is built and after it is gone.
    static InputSystem* get();

private:
    bool isDown(const unsigned char keys[platform::KEY_SNAPSHOT_SIZE], int key) const;
    bool isValidKey(int key, const char* query) const;
    bool containsCursor(const Collider& collider) const;
    bool contains(const Vec3& point, const Collider& collider) const;
    // Drops the listeners removeScript emptied.
    void dropRemoved();
    // False when a callback cleared the listeners, so the dispatch must stop.
    bool call(Script& script, const char* callbackName);

    unsigned char currentKeys[platform::KEY_SNAPSHOT_SIZE] = {};
    unsigned char previousKeys[platform::KEY_SNAPSHOT_SIZE] = {};
    std::vector<MouseListener> listeners;
    Vec3 pressScreenPosition;
    Vec3 pressWorldPosition;
    // Raised by clearScripts, so a dispatch notices a callback that unloaded the level.
    std::uint64_t listenerGeneration = 0;
    // While a dispatch walks the listeners by index, a removed one is emptied in place and the
    // emptied ones are dropped when the dispatch ends.
    bool dispatching = false;

    KeySource keySource;
    ViewportSource viewportSource;
    CameraSource cameraSource;
    HitTest hitTest;
    ScriptCaller scriptCaller;
    KeyboardCapture keyboardCapture;
    MouseCapture mouseCapture;
    KeyboardHold keyboardHold;
    // The hold as it stood when this frame's snapshot was taken: a dialog closed by a key in
    // this frame has not let that key go to whoever reads it later in the frame.
    bool keyboardHeldAtUpdate = false;
};

} // namespace input
} // namespace tork
