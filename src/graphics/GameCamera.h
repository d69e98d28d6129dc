// The camera the world is drawn through: position, zoom, bounds, shake and the two projections
// over the 1920 x 1080 reference. Its matrices go to the world programs through a hook that the
// shader registry installs, so the camera itself makes no GL call.
#pragma once

#include "core/Matrix4.h"
#include "core/Vector2D.h"

namespace tork {

enum Projection : int {
    ORTHO = 0,
    PERSP = 1,
};

class GameCamera {
public:
    // Receives view and projection whenever the camera's matrices change on screen.
    using UniformHook = void (*)(const Matrix4& view, const Matrix4& projection);
    // Whether a Windows virtual-key code is down in the input system's current snapshot.
    using KeyDownQuery = bool (*)(int key);

    // One world unit per pixel of the reference screen; with fov 60 the perspective eye stands
    // where the window's client width just fits the view.
    GameCamera();
    GameCamera(const GameCamera&) = default;
    GameCamera& operator=(const GameCamera&) = default;
    virtual ~GameCamera() = default;

    // One fixed step: the shake's jitter, then, when something moved the camera, the matrices
    // rebuilt and handed to the world programs. A shake's jitters add up in the view only,
    // never in the position, and the view returns to the position when the shake ends: the
    // camera ends a shake where it began, and the mouse aims through the position throughout.
    virtual void update();

    // Created on first use, lives until the process ends.
    static GameCamera* getInstance();

    // Null hooks upload nothing and see no key down.
    static void setUniformHook(UniformHook hook);
    static void setKeyDownQuery(KeyDownQuery query);

    void updateOrthographic();
    void updatePerspective();
    void updateView();

    // Where the camera stands and how it projects; bounds are not part of it.
    struct Placement {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float zoom = 1.0f;
        Projection projection = PERSP;
    };
    Placement getPlacement() const;
    // Stands at placement, uploaded at once; a running shake and a middle-button drag end, the
    // bounds stay.
    void setPlacement(const Placement& placement);

    // Zoom 1 at the origin of the current projection, uploaded at once; bounds and a running
    // shake stay.
    void reset();
    // Between ORTHO (z 10) and PERSP (z perspectiveZ); the new projection's last matrix is used.
    bool toggleProjection();
    // Only stored; nothing is rebuilt or uploaded.
    void setProjection(Projection value) { projection = value; }
    // Not marked dirty: shows at the next change.
    void setZ(float value) { z = value; }
    // A zoom below MIN_ZOOM (or not a number) is reported in one line and taken as MIN_ZOOM.
    void setZoom(float value);
    void setPosition(const Vec2& position);
    void setHorizontalBounds(float min, float max);
    void setVerticalBounds(float upper, float lower);
    // Ignored while a shake runs. A duration or intensity that is not a finite number would
    // never end or throw the view away: it is refused, said once per camera in one line.
    void shake(float duration, float intensity);

    // Pans move by speed world units per second for one fixed step and return true when they
    // hit their bound.
    bool panLeft(float speed);
    bool panRight(float speed);
    bool panUp(float speed);
    bool panDown(float speed);
    // True, without moving, once x is not below width; otherwise a clamped step and false.
    bool panRightToWidth(float width, float speed);
    bool panUpToHeight(float height, float speed);
    // A step toward target, without bounds; true when it ends within 15 units of it. Standing
    // on the target already moves nothing and is true.
    bool panToPosition(const Vec2& target, float speed);

    // Edge scrolling: a fixed amount per call toward the window edge the mouse is near.
    void updateMousePanning();
    // The editor's arrow keys, middle-button drag and J (reset).
    void updateDebugControls();
    // One wheel step: the eye along z in PERSP, the zoom in ORTHO; only the delta's sign counts.
    void onMouseWheel();

    // The matrix of the projection in use.
    const Matrix4& currentProjection() const;
    // Projection times view as the world programs last received it: what is on screen now,
    // even while a change waits for the next step.
    const Matrix4& drawnMatrix() const { return drawn; }
    // The fixed matrix of the screen programs (UI, text): the reference screen at zoom 1,
    // whatever the camera does.
    static Matrix4 screenMatrix();

    // The zoom never goes below this: at 0 the orthographic extents collapse, below it the
    // picture turns over.
    static constexpr float MIN_ZOOM = 0.05f;

    float shakeDuration = 0.0f;
    float shakeIntensity = 0.0f;
    // The running shake's displacement of the view from the position; 0 without a shake.
    float shakeX = 0.0f;
    float shakeY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float fov = 60.0f;
    float zoom = 1.0f;
    float minX = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    float minY = 0.0f;
    float perspectiveZ = 0.0f;
    bool dirty = false;
    bool dragging = false;
    bool projectionDirty = false;
    bool shaking = false;
    // False for a second camera a script made: it moves and zooms, but its matrices never reach
    // the shaders, so the world is drawn through the single instance only.
    bool drawsWorld = true;
    Matrix4 perspective;
    Matrix4 orthographic;
    Matrix4 view;
    Projection projection = PERSP;

private:
    void upload(const Matrix4& projectionMatrix);

    Matrix4 drawn;
    bool shakeRefusalReported = false;

    Vec2 dragPoint; // mouse position at the last drag step, client pixels
};

} // namespace tork
