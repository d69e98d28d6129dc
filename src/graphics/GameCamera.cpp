/*
 * Keeps the world camera's position, zoom, shake and two projections, and turns them into matrices
 * only when something has changed. Setters, pans, edge scrolling, debug keys and the wheel only
 * move fields and raise dirty, plus projectionDirty when the projection matrix itself must be
 * rebuilt. update, once per fixed step, adds the shake jitter, rebuilds what is marked and sends
 * view and projection through upload to the uniform hook. reset and setPlacement do not wait for
 * update: they upload at once. The hook and the key query are file-wide function pointers shared
 * by every camera, so until they are installed nothing is uploaded and no key reads as down.
 */
#include "graphics/GameCamera.h"

#include <cmath>
#include <iostream>

#include <imgui.h>

#include "core/Random.h"
#include "platform/WindowSystem.h"

namespace tork {

namespace {

// Length of one fixed step in seconds; a pan's speed times this is its move per call, so
// panLeft(300) moves 5 units.
constexpr float STEP_SECONDS = 0.016666668f;
// The reference screen that the orthographic extents and screenMatrix are built over, whatever the
// window size.
constexpr float REFERENCE_WIDTH = 1920.0f;
constexpr float REFERENCE_HEIGHT = 1080.0f;
// World units moved per call by edge scrolling and by each arrow key; unlike pans, these do not
// scale with the step.
constexpr float EDGE_SCROLL = 15.000001f;
constexpr float ARROW_SCROLL = 5.0000005f;
constexpr float WHEEL_EYE_STEP = 50.0f;
constexpr float WHEEL_ZOOM_STEP = 0.03f;
constexpr float ARRIVED_DISTANCE = 15.0f;
constexpr float ORTHO_Z = 10.0f;

// Windows virtual-key codes as the key query takes them; the middle mouse button is asked for the
// same way as a key.
constexpr int KEY_MIDDLE_BUTTON = 4;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int KEY_J = 74;

// Shared by every camera; while null, keyDown is false and upload sends nothing.
GameCamera::UniformHook uniformHook = nullptr;
GameCamera::KeyDownQuery keyDownQuery = nullptr;

bool keyDown(int key) {
    return keyDownQuery && keyDownQuery(key);
}

// With no ImGui context (tests, tools) there is no GUI to take the mouse.
bool guiWantsMouse() {
    return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
}

// The engine's 15-bit generator scaled to 0 .. 1; the C library's rand reaches far past
// 32767 on this platform, which would throw the camera across the level.
float unitRandom() {
    return static_cast<float>(rand15() / static_cast<double>(RAND15_MAX));
}

} // namespace

GameCamera::GameCamera() {
    // Without a window yet (tests, tools) the reference width stands in for the client width.
    const WindowSystem* window = WindowSystem::get();
    const int clientWidth = window ? window->getClientWidth() : 0;
    const float width = clientWidth > 0 ? static_cast<float>(clientWidth) : REFERENCE_WIDTH;
    // Half the fov in radians. For a 1920-wide client, 960 / tan(30°) ≈ 1662.8, so perspectiveZ ≈
    // 400 - 1662.8 = -1262.8.
    const float halfFov = fov / 2.0f * 3.14159265f / 180.0f;
    perspectiveZ = 400.0f - (width / 2.0f) / std::tan(halfFov);
    z = perspectiveZ;
    updateOrthographic();
    updatePerspective();
    updateView();
    // The programs start with these matrices.
    drawn = currentProjection() * view;
}

GameCamera* GameCamera::getInstance() {
    static GameCamera instance;
    return &instance;
}

void GameCamera::setUniformHook(UniformHook hook) {
    uniformHook = hook;
}

void GameCamera::setKeyDownQuery(KeyDownQuery query) {
    keyDownQuery = query;
}

void GameCamera::updateOrthographic() {
    // Zoom scales the visible extents: at zoom 2 the view spans 3840 x 2160 world units, so a
    // larger zoom shows more of the world, drawn smaller.
    const float halfW = REFERENCE_WIDTH / 2.0f * zoom, halfH = REFERENCE_HEIGHT / 2.0f * zoom;
    orthographic = Matrix4::ortho(-halfW, halfW, -halfH, halfH, -1000.0f, 1000.0f);
}

void GameCamera::updatePerspective() {
    // The aspect ratio is the reference screen's and zoom plays no part; in PERSP the wheel moves
    // the eye instead.
    perspective = Matrix4::perspective(fov, 1.7777778f, 0.9f, 5000.0f);
}

void GameCamera::updateView() {
    // The shake offsets only the eye, so x and y stay where pans and bounds put them.
    const float eyeX = x + shakeX, eyeY = y + shakeY;
    view = Matrix4::lookAt(Vec3(eyeX, eyeY, z), Vec3(eyeX, eyeY, z - 10.0f), Vec3(0.0f, 1.0f, 0.0f));
}

const Matrix4& GameCamera::currentProjection() const {
    return projection == ORTHO ? orthographic : perspective;
}

Matrix4 GameCamera::screenMatrix() {
    const float halfW = REFERENCE_WIDTH / 2.0f, halfH = REFERENCE_HEIGHT / 2.0f;
    return Matrix4::ortho(-halfW, halfW, -halfH, halfH, -1000.0f, 1000.0f) *
           Matrix4::lookAt(Vec3(0.0f, 0.0f, 10.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
}

void GameCamera::upload(const Matrix4& projectionMatrix) {
    // drawn is refreshed even when the hook is null or drawsWorld is false, so drawnMatrix always
    // reflects this camera's last upload.
    drawn = projectionMatrix * view;
    if (uniformHook && drawsWorld) uniformHook(view, projectionMatrix);
}

void GameCamera::update() {
    if (shaking) {
        // Each step draws a sign per axis (from r1 and r2) and a size up to shakeIntensity, then
        // adds it to the running offset, so the view wanders instead of jittering around the
        // position.
        const float r1 = unitRandom(), r2 = unitRandom(), r3 = unitRandom(), r4 = unitRandom();
        const float sx = r1 > 0.5f ? -1.0f : 1.0f;
        const float sy = r2 < 0.5f ? -1.0f : 1.0f;
        shakeX += r3 * shakeIntensity * sx;
        shakeY += r4 * shakeIntensity * sy;
        // For example, a 0.5 s shake runs about 30 steps before the duration drops below 0.
        shakeDuration -= STEP_SECONDS;
        if (shakeDuration < 0.0f) {
            // Over: the view goes back to where the shake found it.
            shaking = false;
            shakeX = 0.0f;
            shakeY = 0.0f;
        }
        dirty = true;
    }
    if (!dirty) return;
    // Only the projection in use is rebuilt; the other keeps whatever it was last built with.
    if (projectionDirty) {
        if (projection == ORTHO)
            updateOrthographic();
        else
            updatePerspective();
        projectionDirty = false;
    }
    updateView();
    upload(currentProjection());
    dirty = false;
}

GameCamera::Placement GameCamera::getPlacement() const {
    return Placement{x, y, z, zoom, projection};
}

void GameCamera::setPlacement(const Placement& placement) {
    x = placement.x;
    y = placement.y;
    z = placement.z;
    zoom = placement.zoom;
    projection = placement.projection;
    shaking = false;
    shakeDuration = 0.0f;
    shakeX = 0.0f;
    shakeY = 0.0f;
    dragging = false;
    // Both projections: the one not in use was last built for another zoom or never.
    updateOrthographic();
    updatePerspective();
    updateView();
    upload(currentProjection());
    dirty = false;
    projectionDirty = false;
}

void GameCamera::reset() {
    zoom = 1.0f;
    // The matrices are rebuilt and uploaded below, so pending marks are dropped rather than left
    // for update.
    dirty = false;
    projectionDirty = false;
    x = 0.0f;
    y = 0.0f;
    if (projection == ORTHO) {
        z = ORTHO_Z;
        updateView();
        updateOrthographic();
        upload(orthographic);
    } else {
        z = perspectiveZ;
        updateView();
        updatePerspective();
        upload(perspective);
    }
}

bool GameCamera::toggleProjection() {
    if (projection == ORTHO) {
        projection = PERSP;
        // z jumps to the new projection's standing distance, but projectionDirty is not raised, so
        // the next update uploads that projection's last-built matrix.
        z = perspectiveZ;
    } else {
        projection = ORTHO;
        z = ORTHO_Z;
    }
    dirty = true;
    return true;
}

void GameCamera::setZoom(float value) {
    // Written as a negated >= so that NaN, which fails every comparison, also falls to MIN_ZOOM.
    if (!(value >= MIN_ZOOM)) {
        std::cerr << "GameCamera: zoom " << value << " is below " << MIN_ZOOM << "; using " << MIN_ZOOM
                  << std::endl;
        value = MIN_ZOOM;
    }
    zoom = value;
    projectionDirty = true;
    dirty = true;
}

void GameCamera::setPosition(const Vec2& position) {
    x = position.x;
    y = position.y;
    dirty = true;
}

void GameCamera::setHorizontalBounds(float min, float max) {
    minX = min;
    maxX = max;
}

// The arguments come upper first, then lower: the reverse of setHorizontalBounds.
void GameCamera::setVerticalBounds(float upper, float lower) {
    maxY = upper;
    minY = lower;
}

void GameCamera::shake(float duration, float intensity) {
    if (shaking) return;
    if (!std::isfinite(duration) || !std::isfinite(intensity)) {
        // Once: a script asking every frame would flood the error stream.
        if (!shakeRefusalReported)
            std::cerr << "GameCamera: a shake of duration " << duration << " and intensity " << intensity
                      << " refused; both must be finite numbers" << std::endl;
        // Set on every refusal, so the message appears at most once per camera.
        shakeRefusalReported = true;
        return;
    }
    shaking = true;
    shakeDuration = duration;
    shakeIntensity = intensity;
}

bool GameCamera::panLeft(float speed) {
    // The camera moves first and is then clamped, so the call that reaches the bound both moves
    // and returns true.
    x -= speed * STEP_SECONDS;
    dirty = true;
    if (x < minX) {
        x = minX;
        return true;
    }
    return false;
}

bool GameCamera::panRight(float speed) {
    x += speed * STEP_SECONDS;
    dirty = true;
    if (x > maxX) {
        x = maxX;
        return true;
    }
    return false;
}

bool GameCamera::panUp(float speed) {
    y += speed * STEP_SECONDS;
    dirty = true;
    if (y > maxY) {
        y = maxY;
        return true;
    }
    return false;
}

bool GameCamera::panDown(float speed) {
    y -= speed * STEP_SECONDS;
    dirty = true;
    if (y < minY) {
        y = minY;
        return true;
    }
    return false;
}

bool GameCamera::panRightToWidth(float width, float speed) {
    // The negated test makes a NaN width or x count as arrived. The step is clamped to maxX only.
    if (!(x < width)) return true;
    x += speed * STEP_SECONDS;
    if (x > maxX) x = maxX;
    dirty = true;
    return false;
}

bool GameCamera::panUpToHeight(float height, float speed) {
    if (!(y < height)) return true;
    y += speed * STEP_SECONDS;
    if (y > maxY) y = maxY;
    dirty = true;
    return false;
}

bool GameCamera::panToPosition(const Vec2& target, float speed) {
    const float dx = target.x - x, dy = target.y - y;
    // Example: 20 units away at speed 300, the 5-unit step leaves 15, which is within
    // ARRIVED_DISTANCE, so the call returns true. Arrival is measured after the move, so a step
    // longer than the distance passes the target.
    const float distance = std::sqrt(dx * dx + dy * dy);
    // On the target there is no direction to go: a unit vector of nothing is NaN.
    if (!(distance > 0.0f)) return true;
    const float step = speed * STEP_SECONDS;
    x += dx / distance * step;
    y += dy / distance * step;
    dirty = true;
    const float ex = target.x - x, ey = target.y - y;
    return std::sqrt(ex * ex + ey * ey) <= ARRIVED_DISTANCE;
}

void GameCamera::updateMousePanning() {
    const WindowSystem* window = WindowSystem::get();
    // Without a window there is no mouse position to read.
    if (!window) return;
    const int w = window->getClientWidth(), h = window->getClientHeight();
    const int mx = window->getMouseX(), my = window->getMouseY();
    // For a 1920 x 1080 client this scrolls up when my < 33, down when my > 990, left when mx <
    // 240 and right when mx > 1680. Integer division sets each band, and in a corner both axes
    // move.
    if (my < h / 32) {
        y += EDGE_SCROLL;
        if (y > maxY) y = maxY;
        dirty = true;
    }
    if (my > 30 * (h / 32)) {
        y -= EDGE_SCROLL;
        if (y < minY) y = minY;
        dirty = true;
    }
    if (mx < w / 8) {
        x -= EDGE_SCROLL;
        if (x < minX) x = minX;
        dirty = true;
    }
    if (mx > 7 * (w / 8)) {
        x += EDGE_SCROLL;
        if (x > maxX) x = maxX;
        dirty = true;
    }
}

void GameCamera::updateDebugControls() {
    if (keyDown(KEY_RIGHT)) {
        x += ARROW_SCROLL;
        if (x > maxX) x = maxX;
        dirty = true;
    }
    if (keyDown(KEY_LEFT)) {
        x -= ARROW_SCROLL;
        if (x < minX) x = minX;
        dirty = true;
    }
    if (keyDown(KEY_UP)) {
        y += ARROW_SCROLL;
        if (y > maxY) y = maxY;
        dirty = true;
    }
    if (keyDown(KEY_DOWN)) {
        y -= ARROW_SCROLL;
        if (y < minY) y = minY;
        dirty = true;
    }
    if (!guiWantsMouse()) {
        if (keyDown(KEY_MIDDLE_BUTTON)) {
            const WindowSystem* window = WindowSystem::get();
            const Vec2 m = window ? Vec2(static_cast<float>(window->getMouseX()),
                                         static_cast<float>(window->getMouseY()))
                                  : Vec2();
            // The first step of a drag only records the pointer, so it moves nothing.
            if (!dragging) {
                dragPoint = m;
                dragging = true;
            }
            // The world follows the pointer; screen y grows downward, world y upward.
            x += dragPoint.x - m.x;
            y += m.y - dragPoint.y;
            dragPoint = m;
            dirty = true;
        } else {
            // Releasing the button ends the drag. While the GUI holds the mouse, dragging is left
            // as it was.
            dragging = false;
        }
    }
    if (keyDown(KEY_J)) {
        // reset uploads at once and clears dirty; raising dirty again makes the next update upload
        // the same matrices once more.
        reset();
        dirty = true;
    }
}

// A turn over the editor's windows never comes here: the GUI keeps it before the message is sent.
void GameCamera::onMouseWheel() {
    const WindowSystem* window = WindowSystem::get();
    // With no window the delta reads as 0, which counts as a turn away from the user.
    const int delta = window ? window->getWheelDelta() : 0;
    if (projection == ORTHO) {
        // Turning the wheel away from the user zooms in.
        zoom += delta >= 0 ? -WHEEL_ZOOM_STEP : WHEEL_ZOOM_STEP;
        if (zoom < MIN_ZOOM) zoom = MIN_ZOOM;
    } else {
        z += delta >= 0 ? WHEEL_EYE_STEP : -WHEEL_EYE_STEP;
    }
    // Raised in both modes; in PERSP it only rebuilds an unchanged perspective.
    projectionDirty = true;
    dirty = true;
}

} // namespace tork
