#include "platform/PlatformWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tork {
namespace platform {

namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// The window raiseAndFocus acts on: the one the program opened first and still has.
SDL_Window* mainWindow = nullptr;

// Without a runtime folder (and no socket path of its own) no Wayland compositor can be reached,
// and the Wayland client library says so on the error stream itself when SDL tries it.
bool waylandUnreachable() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return (runtime == nullptr || runtime[0] == '\0') && !(display != nullptr && display[0] == '/');
}

// SDL's own order of the drivers that show a window, without Wayland.
constexpr const char* DRIVERS_WITHOUT_WAYLAND = "x11,kmsdrm";

void setGLAttributes() {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

} // namespace

PlatformWindow::~PlatformWindow() {
    close();
}

bool PlatformWindow::open(const std::string& windowCaption, int width, int height) {
    close();
    caption = windowCaption;
    if (!startVideo()) return false;
    // The attributes are read when the window picks its visual, so they go first.
    setGLAttributes();
    // A missing configuration gives 0 x 0; SDL refuses sizes below one pixel.
    window =
        SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(width, 1),
                         std::max(height, 1), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "%s: cannot create the window: %s\n", caption.c_str(), SDL_GetError());
        close();
        return false;
    }
    if (!mainWindow) mainWindow = window;
    return true;
}

bool PlatformWindow::startVideo() {
    // A busy X server now and then refuses a new connection, and SDL then reports its driver as
    // not available (or falls back to drawing nowhere); a moment later the same connection is
    // accepted. A few tries keep a loaded machine from looking like one without a display.
    constexpr int ATTEMPTS = 10;
    constexpr Uint32 PAUSE_MS = 20;
    const bool skipWayland = SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && waylandUnreachable();
    bool noDisplay = false;
    for (int attempt = 1; attempt <= ATTEMPTS; ++attempt) {
        if (attempt > 1) SDL_Delay(PAUSE_MS);
        if (skipWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, DRIVERS_WITHOUT_WAYLAND);
        // SDL's event subsystem turns SIGINT and SIGTERM into its quit event from here on.
        const bool started = SDL_InitSubSystem(SUBSYSTEMS) == 0;
        if (skipWayland) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!started) {
            // With Wayland out of reach as well, nothing is left that could show a window.
            noDisplay = skipWayland;
            continue;
        }
        sdlStarted = true;
        // With no display SDL falls back to drawing nowhere; a game nobody can see or close is a
        // failure, unless that driver was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !(requested && std::strstr(requested, driver))) {
            noDisplay = true;
            close();
            continue;
        }
        return true;
    }
    if (noDisplay)
        std::fprintf(stderr, "%s: cannot create the window: no display to show it on\n", caption.c_str());
    else
        std::fprintf(stderr, "%s: cannot create the window: %s\n", caption.c_str(), SDL_GetError());
    return false;
}

void PlatformWindow::close() {
    destroyGLContext();
    if (window) {
        if (mainWindow == window) mainWindow = nullptr;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        sdlStarted = false;
        SDL_QuitSubSystem(SUBSYSTEMS);
        // Another owner (the audio layer) may still hold a subsystem; SDL goes only with the last.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
}

Size PlatformWindow::getClientSize() const {
    Size size;
    if (window) SDL_GL_GetDrawableSize(window, &size.width, &size.height);
    return size;
}

std::string PlatformWindow::getTitle() const {
    return window ? SDL_GetWindowTitle(window) : std::string();
}

void PlatformWindow::setFullscreen(bool on) {
    if (!window) return;
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        std::fprintf(stderr, "%s: cannot switch full-screen mode: %s\n", caption.c_str(), SDL_GetError());
}

bool PlatformWindow::isFullscreen() const {
    return window &&
           (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool PlatformWindow::isMaximised() const {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void PlatformWindow::maximise() {
    if (window) SDL_MaximizeWindow(window);
}

void PlatformWindow::restore() {
    if (window) SDL_RestoreWindow(window);
}

void PlatformWindow::setClientSize(int width, int height) {
    if (window) SDL_SetWindowSize(window, std::max(width, 1), std::max(height, 1));
}

void PlatformWindow::centre() {
    if (window) SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void PlatformWindow::raiseAndFocus() {
    if (window) SDL_RaiseWindow(window);
}

bool PlatformWindow::createGLContext() {
    if (glContext) return true;
    if (!window) {
        std::fprintf(stderr, "%s: cannot create the GL context: no window\n", caption.c_str());
        return false;
    }
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        std::fprintf(stderr, "%s: cannot create the GL context: %s\n", caption.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

void PlatformWindow::destroyGLContext() {
    if (!glContext) return;
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
}

bool PlatformWindow::makeCurrent() {
    if (!glContext) return false;
    if (SDL_GL_MakeCurrent(window, glContext) != 0) {
        std::fprintf(stderr, "%s: cannot make the GL context current: %s\n", caption.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

bool PlatformWindow::setSwapInterval(int interval) {
    // Without a current context SDL has nothing to set; not worth a line.
    return glContext && SDL_GL_SetSwapInterval(interval) == 0;
}

void PlatformWindow::swapBuffers() {
    if (glContext) SDL_GL_SwapWindow(window);
}

Size getScreenSize() {
    Size size;
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        size.width = mode.w;
        size.height = mode.h;
    }
    return size;
}

void showCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void raiseAndFocus() {
    if (mainWindow) SDL_RaiseWindow(mainWindow);
}

} // namespace platform
} // namespace tork
