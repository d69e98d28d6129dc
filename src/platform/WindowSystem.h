// The first engine system: opens the program's window, pumps its events once per frame and keeps
// the client size, mouse position, movement and wheel for graphics, input and the camera.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ISystem.h"
#include "core/Vector2D.h"
#include "platform/Event.h"
#include "platform/PlatformWindow.h"

namespace tork {

class WindowSystem : public system::ISystem {
public:
    using FocusListener = std::function<void(bool focused)>;

    // No window: every query answers from the defaults and every call is safe. For tests and for
    // other systems' tests that need a window system to read.
    WindowSystem();
    // Opens the window centred with the given client size, framed, then full-screen when asked.
    // When it cannot be opened one line goes to the error stream and isOpen() is false.
    WindowSystem(const std::string& caption, bool fullscreen, int width, int height);
    // Closes the window and releases SDL with it; being the last system deleted, nothing drawn
    // outlives it. SDL itself stays up while the audio layer still holds a subsystem.
    ~WindowSystem() override;
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // Pumps every pending event through handleEvent; the arguments are not used.
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Window"; }

    // The window procedure: what each event does to the fields and to the engine.
    void handleEvent(const platform::Event& event);

    void setFullscreen(bool on);
    bool isFullscreen() const { return fullscreen; }
    bool isOpen() const { return hwnd.isOpen(); }

    // Called with false when the application goes to the background and with true when it comes
    // back (music volume, the scripts' focus callbacks), in the order they were added.
    int addFocusListener(FocusListener listener);
    void removeFocusListener(int id);

    platform::PlatformWindow& getPlatformWindow() { return hwnd; }
    int getClientWidth() const { return clientWidth; }
    int getClientHeight() const { return clientHeight; }
    int getWindowWidth() const { return windowWidth; }
    int getWindowHeight() const { return windowHeight; }
    int getReferenceWidth() const { return referenceWidth; }
    int getReferenceHeight() const { return referenceHeight; }
    int getMouseX() const { return mouseX; }
    int getMouseY() const { return mouseY; }
    int getWheelDelta() const { return wheelDelta; }
    const Vector2D::Vector2D& getMouseDisplacement() const { return mouseDisplacement; }

    // The one window system of the process; null before it is built and after it is gone.
    static WindowSystem* get();

private:
    void broadcast(int messageId);
    void notifyFocus(bool focused);

    platform::PlatformWindow hwnd;
    // Whether the window was maximised when it last went full-screen from framed.
    bool wasMaximised = false;
    // Signed 120ths of a notch; cleared by the next event the procedure does not handle itself.
    int wheelDelta = 0;
    // (previous x - x, y - previous y) of the last mouse move.
    Vector2D::Vector2D mouseDisplacement;
    // Client pixels, y down; negative when the pointer is left of or above the window in a drag.
    int mouseX = 0;
    int mouseY = 0;
    bool fullscreen = false;
    // The screen size until the window exists, then the drawable client size.
    int clientWidth = 0;
    int clientHeight = 0;
    // The configured client size, which leaving full-screen restores.
    int windowWidth = 0;
    int windowHeight = 0;
    int referenceWidth = 1920;
    int referenceHeight = 1080;
    int previousMouseX = 0;
    int previousMouseY = 0;
    std::vector<std::pair<int, FocusListener>> focusListeners;
    int nextFocusListenerId = 1;
};

} // namespace tork
