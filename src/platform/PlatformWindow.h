// The program's window and its GL context over SDL2, plus the few desktop queries that go with it.
// Owns SDL's video and event subsystems for as long as a window is open.
#pragma once

#include <string>

struct SDL_Window;

namespace tork {
namespace platform {

struct Size {
    int width = 0;
    int height = 0;
};

class PlatformWindow {
public:
    PlatformWindow() = default;
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Starts SDL video and events, sets the GL attributes and creates a framed, resizable window
    // centred on the primary screen with the given client size. On failure prints
    // "<caption>: cannot create the window: <reason>" on the error stream and returns false.
    bool open(const std::string& caption, int width, int height);
    // Destroys the context and the window and releases SDL; safe to call when nothing is open.
    void close();
    bool isOpen() const { return window != nullptr; }

    // Drawable size of the client area in pixels; 0 x 0 when no window is open.
    Size getClientSize() const;
    std::string getTitle() const;

    // Borderless full-screen over the desktop at its current mode, or back to framed.
    void setFullscreen(bool on);
    bool isFullscreen() const;
    bool isMaximised() const;
    void maximise();
    void restore();
    void setClientSize(int width, int height);
    void centre();
    void raiseAndFocus();

    // The GL context the graphics system draws with (compatibility profile 3.3 requested).
    // createGLContext makes it current; it prints one line and returns false on failure.
    bool createGLContext();
    void destroyGLContext();
    bool hasGLContext() const { return glContext != nullptr; }
    bool makeCurrent();
    bool setSwapInterval(int interval);
    void swapBuffers();

    // For back-ends that take SDL's own handles (the GUI's SDL and OpenGL back-ends).
    SDL_Window* getNativeHandle() const { return window; }
    void* getNativeGLContext() const { return glContext; }

private:
    // Starts SDL's video and events on a real display; false, after one line, when none answers.
    bool startVideo();

    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    bool sdlStarted = false;
    std::string caption;
};

// Size of the primary screen; 0 x 0 when no display is available.
Size getScreenSize();
// Shows or hides the mouse pointer over the window.
void showCursor(bool show);
// Brings the open window to the front and gives it the keyboard focus; nothing without a window.
void raiseAndFocus();

} // namespace platform
} // namespace tork
