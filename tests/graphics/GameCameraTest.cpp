/*
 * Drives GameCamera through its hooks and the window system. Each test installs a uniform hook
 * that records every view and projection pair uploaded, and a key query that reads a set of held
 * keys, then feeds resize, mouse and wheel events through a headless WindowSystem. Assertions read
 * the camera's public fields directly, so position, zoom, bounds, dirty flags and matrices are
 * seen without a GL context. The hooks are set through static calls, so SetUp clears the recorded
 * state and TearDown removes them, keeping one test's uploads or keys out of the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/Matrix4.h"
#include "core/Random.h"
#include "graphics/GameCamera.h"
#include "platform/Event.h"
#include "platform/WindowSystem.h"
#include "support/TestText.h"
#include "support/WindowEvents.h"

using tork::GameCamera;
using tork::Matrix4;
using tork::Vec2;

namespace {

struct Upload {
    Matrix4 view;
    Matrix4 projection;
};

// Kept at namespace scope because the hooks are handed plain functions, which reach test state no
// other way.
std::vector<Upload> uploads;
std::set<int> keysDown;

void recordUpload(const Matrix4& view, const Matrix4& projection) {
    uploads.push_back({view, projection});
}

bool isDown(int key) {
    return keysDown.count(key) != 0;
}

// Exact elementwise equality, used where a matrix must come back unchanged rather than merely
// close.
bool sameMatrix(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

class GameCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        uploads.clear();
        keysDown.clear();
        GameCamera::setUniformHook(recordUpload);
        GameCamera::setKeyDownQuery(isDown);
    }
    void TearDown() override {
        GameCamera::setUniformHook(nullptr);
        GameCamera::setKeyDownQuery(nullptr);
    }

    void resize(int width, int height) { tork::test::resize(window, width, height); }
    void moveMouse(int x, int y) { tork::test::moveMouse(window, x, y); }
    void turnWheel(int delta) { tork::test::turnWheel(window, delta); }

    // A camera with wide bounds, so only the bound under test stops it.
    static GameCamera wideCamera() {
        GameCamera c;
        c.setHorizontalBounds(-10000.0f, 10000.0f);
        // Vertical bounds are passed top first, the larger value before the smaller.
        c.setVerticalBounds(10000.0f, -10000.0f);
        return c;
    }

    tork::WindowSystem window; // headless: client size 0 until resized
};

TEST_F(GameCameraTest, StartsInPerspectiveWithTheEyeFittingTheClientWidth) {
    GameCamera reference;
    EXPECT_EQ(reference.projection, tork::PERSP);
    // The eye distance follows 400 - halfWidth / tan(pi/6): with no window the 1920 reference
    // gives 400 - 960 / 0.57735 = -1262.77, and the 1280 client below gives about -708.51.
    EXPECT_NEAR(reference.perspectiveZ, -1262.77f, 0.01f) << "no window yet: the 1920 reference";
    EXPECT_EQ(reference.z, reference.perspectiveZ);
    EXPECT_EQ(reference.zoom, 1.0f);
    EXPECT_FALSE(reference.dirty);
    // At zoom 1 the orthographic scale is 2 / width and 2 / height of 1920 x 1080.
    EXPECT_FLOAT_EQ(reference.orthographic.m[0], 2.0f / 1920.0f);
    EXPECT_FLOAT_EQ(reference.orthographic.m[5], 2.0f / 1080.0f);

    resize(1280, 720);
    GameCamera small;
    EXPECT_NEAR(small.perspectiveZ, 400.0f - 640.0f / std::tan(3.14159265f / 6.0f), 0.01f);
    EXPECT_FLOAT_EQ(small.orthographic.m[0], 2.0f / 1920.0f) << "extents stay on the reference";
    EXPECT_EQ(GameCamera::getInstance(), GameCamera::getInstance());
}

TEST_F(GameCameraTest, UpdateUploadsOnlyWhenSomethingMovedTheCamera) {
    GameCamera c = wideCamera();
    c.setProjection(tork::ORTHO);
    c.update();
    c.setZ(30.0f);
    c.update();
    EXPECT_TRUE(uploads.empty()) << "setZ and setProjection alone show nothing";

    // Zoom and position each set a flag; one update then uploads once and clears both dirty and
    // projectionDirty.
    c.setZoom(2.0f);
    c.setPosition(Vec2(100.0f, -50.0f));
    c.update();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_FALSE(c.dirty);
    EXPECT_FALSE(c.projectionDirty);
    EXPECT_FLOAT_EQ(c.orthographic.m[0], 2.0f / 3840.0f) << "zoom 2 doubles the visible extents";
    EXPECT_TRUE(sameMatrix(uploads[0].projection, c.orthographic));
    EXPECT_TRUE(sameMatrix(uploads[0].view, c.view));
    // The view translation is the negated position: x 100 gives m[12] -100, and y -50 gives m[13]
    // 50.
    EXPECT_FLOAT_EQ(c.view.m[12], -100.0f) << "the view follows the position";
    EXPECT_FLOAT_EQ(c.view.m[13], 50.0f);

    c.setProjection(tork::PERSP);
    // Captured before the zoom change, so equality with the upload shows zoom left the perspective
    // matrix as it was.
    const Matrix4 perspective = c.perspective;
    c.setZoom(3.0f);
    c.update();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(sameMatrix(uploads[1].projection, perspective)) << "zoom does not enter the perspective";

    c.reset();
    ASSERT_EQ(uploads.size(), 3u) << "reset uploads at once";
    EXPECT_EQ(c.zoom, 1.0f);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.z, c.perspectiveZ);
    EXPECT_EQ(c.minX, -10000.0f) << "bounds survive a reset";
}

TEST_F(GameCameraTest, ToggleProjectionTwiceComesBack) {
    GameCamera c = wideCamera();
    c.setPosition(Vec2(5.0f, 6.0f));
    EXPECT_TRUE(c.toggleProjection());
    EXPECT_EQ(c.projection, tork::ORTHO);
    EXPECT_EQ(c.z, 10.0f);
    EXPECT_TRUE(c.toggleProjection());
    EXPECT_EQ(c.projection, tork::PERSP);
    EXPECT_EQ(c.z, c.perspectiveZ);
    EXPECT_EQ(c.x, 5.0f);
    EXPECT_EQ(c.y, 6.0f);
    EXPECT_TRUE(c.dirty);
}

TEST_F(GameCameraTest, PansStopAtTheirBoundsAndSayWhen) {
    GameCamera fresh;
    EXPECT_TRUE(fresh.panLeft(100.0f)) << "all bounds start at 0";
    EXPECT_EQ(fresh.x, 0.0f);

    GameCamera c;
    c.setHorizontalBounds(0.0f, 95.0f);
    int calls = 0;
    bool hit = false;
    // Each panRight(600) adds a little over 10 units, so nine calls reach about 90, and the tenth
    // clamps to 95 and is the first to report the bound.
    while (!hit && calls < 20) {
        hit = c.panRight(600.0f);
        ++calls;
    }
    EXPECT_EQ(calls, 10) << "10.000001 per call";
    EXPECT_EQ(c.x, 95.0f);

    // Member pointers let one loop run all four directions: at speed 120 each pans 2 units in its
    // own sign, returns false and dirties the camera, while a fresh camera with zero bounds stays
    // at 0 and returns true.
    struct Case {
        const char* label;
        bool (GameCamera::*pan)(float);
        float speed;
        float GameCamera::*axis;
        float expected;
    } cases[] = {
        {"left", &GameCamera::panLeft, 120.0f, &GameCamera::x, -2.0f},
        {"right", &GameCamera::panRight, 120.0f, &GameCamera::x, 2.0f},
        {"up", &GameCamera::panUp, 120.0f, &GameCamera::y, 2.0f},
        {"down", &GameCamera::panDown, 120.0f, &GameCamera::y, -2.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        GameCamera p = wideCamera();
        EXPECT_FALSE((p.*k.pan)(k.speed));
        EXPECT_FLOAT_EQ(p.*k.axis, k.expected);
        EXPECT_TRUE(p.dirty);
        GameCamera bounded;
        EXPECT_TRUE((bounded.*k.pan)(k.speed));
        EXPECT_EQ(bounded.*k.axis, 0.0f);
    }
}

TEST_F(GameCameraTest, PanToWidthAndHeightStopOnceThere) {
    GameCamera c;
    c.setHorizontalBounds(0.0f, 100.0f);
    c.setVerticalBounds(100.0f, 0.0f);
    c.x = 40.0f;
    c.y = 40.0f;
    // At x 40 one step of about 10 passes the width 50 and returns false; the next call finds x
    // already past it, returns true and does not move.
    EXPECT_FALSE(c.panRightToWidth(50.0f, 600.0f));
    EXPECT_FLOAT_EQ(c.x, 50.000001f);
    EXPECT_TRUE(c.panRightToWidth(50.0f, 600.0f));
    EXPECT_FLOAT_EQ(c.x, 50.000001f) << "no move once there";
    EXPECT_FALSE(c.panUpToHeight(45.0f, 600.0f));
    EXPECT_FLOAT_EQ(c.y, 50.000001f);
    EXPECT_TRUE(c.panUpToHeight(45.0f, 600.0f));

    // With zero bounds the step is clamped back to 0, yet the call still returns false, so meeting
    // a bound is not arriving.
    GameCamera unbounded;
    unbounded.x = 40.0f;
    EXPECT_FALSE(unbounded.panRightToWidth(50.0f, 600.0f)) << "the clamp does not make it true";
    EXPECT_EQ(unbounded.x, 0.0f);
}

TEST_F(GameCameraTest, PanToPositionArrivesOvershootsOrStaysPut) {
    GameCamera c;
    c.setPosition(Vec2(0.0f, 0.0f));
    int steps = 0;
    bool arrived = false;
    while (!arrived && steps < 100) {
        // The direction to (300, 400) is (0.6, 0.8); after 48 steps 20 units remain, and after 49
        // only 10, within the 15-unit arrival distance, at (294, 392).
        arrived = c.panToPosition(Vec2(300.0f, 400.0f), 600.0f); // 10 units a step
        ++steps;
    }
    EXPECT_EQ(steps, 49) << "the first step that ends within 15 units";
    EXPECT_NEAR(c.x, 294.0f, 1e-3);
    EXPECT_NEAR(c.y, 392.0f, 1e-3);

    GameCamera fast;
    EXPECT_FALSE(fast.panToPosition(Vec2(30.0f, 0.0f), 6000.0f)) << "a step of 100 jumps past by 70";
    EXPECT_NEAR(fast.x, 100.0f, 1e-3);

    GameCamera there;
    there.setPosition(Vec2(12.0f, -7.0f));
    // update clears dirty first, so the later check shows that a zero-distance pan sets nothing.
    there.update();
    EXPECT_TRUE(there.panToPosition(Vec2(12.0f, -7.0f), 600.0f));
    EXPECT_EQ(there.x, 12.0f) << "no NaN from the direction of nothing";
    EXPECT_EQ(there.y, -7.0f);
    EXPECT_FALSE(there.dirty);
}

TEST_F(GameCameraTest, ZoomStaysAboveItsMinimum) {
    GameCamera c;
    c.setProjection(tork::ORTHO);
    // Zero, negative and NaN zoom each write one stderr line and become MIN_ZOOM.
    for (float bad : {0.0f, -2.0f, std::nanf("")}) {
        SCOPED_TRACE(bad);
        testing::internal::CaptureStderr();
        c.setZoom(bad);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_EQ(c.zoom, GameCamera::MIN_ZOOM);
    }
    // With the wheel turned forward and the camera orthographic, zoom drops by 0.03 per call: 0.5
    // less 40 steps would be -0.7, so the floor at MIN_ZOOM keeps the matrix finite and positive.
    turnWheel(120);
    c.setZoom(0.5f);
    for (int i = 0; i < 40; ++i)
        c.onMouseWheel();
    EXPECT_EQ(c.zoom, GameCamera::MIN_ZOOM);
    c.update();
    EXPECT_TRUE(std::isfinite(c.orthographic.m[0]));
    EXPECT_GT(c.orthographic.m[0], 0.0f) << "the picture never turns over";
}

TEST_F(GameCameraTest, WheelMovesTheEyeOrTheZoomByOneStepWhateverTheDelta) {
    struct Case {
        tork::Projection projection;
        int delta;
        float z;
        float zoom;
    } cases[] = {
        {tork::PERSP, 120, 50.0f, 1.0f}, {tork::PERSP, 0, 50.0f, 1.0f},    {tork::PERSP, -480, -50.0f, 1.0f},
        {tork::ORTHO, 360, 0.0f, 0.97f}, {tork::ORTHO, -120, 0.0f, 1.03f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.delta);
        GameCamera c;
        c.setProjection(k.projection);
        const float z = c.z;
        turnWheel(k.delta);
        c.onMouseWheel();
        EXPECT_FLOAT_EQ(c.z - z, k.z);
        EXPECT_FLOAT_EQ(c.zoom, k.zoom);
        EXPECT_TRUE(c.dirty);
        EXPECT_TRUE(c.projectionDirty);
    }
}

// Where the view looks from: its translation, the eye negated.
Vec2 eyeOf(const Matrix4& view) {
    return Vec2(-view.m[12], -view.m[13]);
}

TEST_F(GameCameraTest, ShakeJittersTheViewWithinItsIntensityThenReturnsItToWhereItBegan) {
    // Resets the random source, so the jitter sequence is the same on every run.
    tork::resetRand15ForTests();
    GameCamera c = wideCamera();
    c.setPosition(Vec2(100.0f, 50.0f));
    c.update();
    const Matrix4 rest = c.view;
    uploads.clear();
    c.shake(0.05f, 8.0f);
    c.shake(10.0f, 100.0f);
    EXPECT_EQ(c.shakeDuration, 0.05f) << "a running shake is not restarted";
    EXPECT_EQ(c.shakeIntensity, 8.0f);
    // previous starts at the resting eye, and each shaking step's eye must lie within the
    // intensity of the step before; the last step is skipped because it puts the view back.
    Vec2 previous(100.0f, 50.0f);
    int steps = 0;
    bool moved = false;
    while (c.shaking && steps < 10) {
        c.update();
        ++steps;
        EXPECT_EQ(c.x, 100.0f) << "the jitter is in the view, not the position the mouse aims through";
        EXPECT_EQ(c.y, 50.0f);
        ASSERT_EQ(uploads.size(), static_cast<std::size_t>(steps)) << "every step of a shake is shown";
        const Vec2 eye = eyeOf(uploads.back().view);
        if (c.shaking) {
            EXPECT_LE(std::fabs(eye.x - previous.x), 8.0f);
            EXPECT_LE(std::fabs(eye.y - previous.y), 8.0f);
            moved = moved || eye.x != previous.x || eye.y != previous.y;
        }
        previous = eye;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(steps, 3) << "0.05 s of 1/60 s steps";
    EXPECT_TRUE(sameMatrix(uploads.back().view, rest)) << "the shake ends where it began, and shows it";
    EXPECT_EQ(c.shakeX, 0.0f);
    EXPECT_EQ(c.shakeY, 0.0f);
    c.update();
    EXPECT_EQ(uploads.size(), 3u) << "nothing more to show";
    c.shake(1.0f, 2.0f);
    EXPECT_EQ(c.shakeIntensity, 2.0f) << "a new shake once the last ended";
}

// A script's 0/0 once started a shake that never ended and carried the view off.
TEST_F(GameCameraTest, AShakeThatIsNotFiniteIsRefusedInOneLineAndTheViewStays) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Cases cover NaN and infinite durations and intensities, alone and together; each must leave
    // shaking off, so 120 updates upload nothing.
    const struct {
        float duration, intensity;
    } cases[] = {{nan, 8.0f}, {inf, 8.0f}, {-inf, 8.0f}, {0.5f, nan}, {0.5f, inf}, {nan, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + ", " + std::to_string(c.intensity));
        GameCamera camera = wideCamera();
        camera.setPosition(Vec2(40.0f, -20.0f));
        camera.update();
        const Matrix4 rest = camera.view;
        uploads.clear();
        testing::internal::CaptureStderr();
        camera.shake(c.duration, c.intensity);
        camera.shake(c.duration, c.intensity); // a script asking every frame says it once
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find("GameCamera: a shake of duration"), std::string::npos) << err;
        EXPECT_FALSE(camera.shaking);
        for (int step = 0; step < 120; ++step)
            camera.update();
        EXPECT_TRUE(uploads.empty()) << "nothing moved";
        EXPECT_TRUE(sameMatrix(camera.view, rest));
        camera.shake(0.05f, 3.0f);
        EXPECT_TRUE(camera.shaking) << "a finite shake still runs";
    }
}

// The five blows a rock takes once left the view wherever their jitters had added up to.
TEST_F(GameCameraTest, ShakesInARowNeverMoveTheCameraAndAPanDuringOneKeepsItsEffect) {
    tork::resetRand15ForTests();
    GameCamera c = wideCamera();
    c.setPosition(Vec2(-30.0f, 12.0f));
    c.update();
    const Matrix4 rest = c.view;
    // Each of five 0.5 s shakes runs to its end; the view must return exactly to rest and the
    // position never move, so no jitter is left over.
    for (int blow = 0; blow < 5; ++blow) {
        c.shake(0.5f, 5.0f);
        while (c.shaking)
            c.update();
        EXPECT_EQ(c.x, -30.0f) << "blow " << blow;
        EXPECT_EQ(c.y, 12.0f) << "blow " << blow;
        EXPECT_TRUE(sameMatrix(c.view, rest)) << "blow " << blow;
    }
    c.shake(0.5f, 5.0f);
    c.update();
    c.panRight(60.0f); // one step: 1 unit
    while (c.shaking)
        c.update();
    // The pan made mid-shake moves x from -30 to -29, and the view ends on that position rather
    // than the one the shake began from.
    EXPECT_FLOAT_EQ(c.x, -29.0f);
    const Vec2 eye = eyeOf(c.view);
    EXPECT_FLOAT_EQ(eye.x, -29.0f) << "the view rests on the panned position";
    EXPECT_FLOAT_EQ(eye.y, 12.0f);
}

TEST_F(GameCameraTest, EdgeScrollingMovesTowardTheEdgeTheMouseIsNear) {
    resize(800, 640); // bands: y < 20 or y > 600, x < 100 or x > 700
    struct Case {
        int mx, my;
        float dx, dy;
    } cases[] = {
        {400, 300, 0.0f, 0.0f},          {400, 19, 0.0f, 15.000001f},  {400, 20, 0.0f, 0.0f},
        {400, 601, 0.0f, -15.000001f},   {99, 300, -15.000001f, 0.0f}, {701, 300, 15.000001f, 0.0f},
        {0, 0, -15.000001f, 15.000001f}, {700, 600, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mx << ", " << k.my);
        GameCamera c = wideCamera();
        moveMouse(k.mx, k.my);
        c.updateMousePanning();
        EXPECT_FLOAT_EQ(c.x, k.dx);
        EXPECT_FLOAT_EQ(c.y, k.dy);
        EXPECT_EQ(c.dirty, k.dx != 0.0f || k.dy != 0.0f);
    }
    GameCamera bounded;
    moveMouse(0, 0);
    bounded.updateMousePanning();
    EXPECT_EQ(bounded.x, 0.0f) << "bounds hold edge scrolling";
    EXPECT_EQ(bounded.y, 0.0f);
}

TEST_F(GameCameraTest, DebugControlsArrowsDragAndReset) {
    GameCamera c;
    c.setHorizontalBounds(-7.0f, 100.0f);
    c.setVerticalBounds(100.0f, -100.0f);
    // With 39 and 38 held, one call moves x and y up by about 5 each; with 37 held, three calls
    // run x down into the -7 bound.
    keysDown = {39, 38};
    c.updateDebugControls();
    EXPECT_FLOAT_EQ(c.x, 5.0000005f);
    EXPECT_FLOAT_EQ(c.y, 5.0000005f);
    keysDown = {37};
    for (int i = 0; i < 3; ++i)
        c.updateDebugControls();
    EXPECT_EQ(c.x, -7.0f) << "arrows keep to the bounds";

    // Dragging: the world follows the pointer, one pixel per unit, without bounds.
    keysDown = {4};
    // Holding 4 starts a drag at (500, 500). The move to (300, 520) then shifts x by +200 to 193
    // and y by +20 to 25, against the pointer's 200-pixel move left and with its 20-pixel move
    // down. Releasing every key ends the drag.
    moveMouse(500, 500);
    c.updateDebugControls();
    EXPECT_TRUE(c.dragging);
    EXPECT_EQ(c.x, -7.0f) << "the first drag step only takes hold";
    moveMouse(300, 520);
    c.updateDebugControls();
    EXPECT_FLOAT_EQ(c.x, 193.0f);
    EXPECT_FLOAT_EQ(c.y, 25.0000005f);
    keysDown.clear();
    c.updateDebugControls();
    EXPECT_FALSE(c.dragging);

    keysDown = {74};
    c.updateDebugControls();
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_TRUE(c.dirty) << "J marks the camera for the next step after its reset";
}

} // namespace
