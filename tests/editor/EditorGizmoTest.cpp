#include <gtest/gtest.h>

#include <cmath>

#include "editor/EditorFixture.h"
#include "editor/EditorGizmo.h"
#include "entity/Transform.h"
#include "graphics/GameCamera.h"
#include "simulation/Tiles.h"
#include "support/WindowEvents.h"

namespace tork::test {
namespace {

constexpr int KEY_LEFT_MOUSE = 1;
constexpr int KEY_SHIFT = 16;

const std::string SPRITE = R"(, "RendererComponent": {"active": true, "depth": 1, "filename": "",
    "height": 40.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 40.0})";

class EditorGizmoTest : public EditorFixture {
protected:
    void SetUp() override {
        resize(window, 1920, 1080);
        // One world unit a pixel, the origin in the middle of the 1920 x 1080 window: the
        // orthographic view at zoom 1 over the whole window.
        input.setViewportSource([] { return input::Viewport{0.0f, 0.0f, 1920, 1080}; });
        GameCamera& camera = *GameCamera::getInstance();
        camera.projection = ORTHO;
        camera.reset();
        useLevel(writeLevel("sprites.json", "[" + entityJson("Back", 0, 0.0f, SPRITE) + "," +
                                                entityJson("Front", 1, 10.0f, SPRITE) + "," +
                                                entityJson("Far", 2, 300.0f, SPRITE) + "]"));
        start();
        mouseAt(0, 200);
    }

    // The mouse at a world position, for the game and for the GUI.
    void mouseAt(int x, int y) { mouseAtPixel(960 + x, 540 - y); }

    // The mouse on a pixel of the 1920 x 1080 window (y down), for the game and for the GUI.
    void mouseAtPixel(int x, int y) {
        moveMouse(window, x, y);
        gui.moveMouse(ImVec2(static_cast<float>(x), static_cast<float>(y)));
    }

    void press() {
        holdKey(KEY_LEFT_MOUSE, true);
        gui.frame();
    }
    void release() {
        holdKey(KEY_LEFT_MOUSE, false);
        gui.frame();
    }
    void clickAt(int x, int y) {
        mouseAt(x, y);
        press();
        release();
    }

    Vec3 positionOf(const char* name) { return entityNamed(name)->getComponent<Transform>()->getPosition(); }
};

TEST_F(EditorGizmoTest, AClickSelectsTheTopSpriteAndEmptySpaceClearsEverything) {
    clickAt(5, 0); // inside both Back and Front
    EXPECT_TRUE(entityNamed("Front")->selected);
    EXPECT_FALSE(entityNamed("Back")->selected);
    // A mirrored sprite (negative scale) is picked like any other.
    entityNamed("Far")->getComponent<Transform>()->setScale(-1.0f, 1.0f);
    clickAt(315, 0);
    EXPECT_TRUE(entityNamed("Far")->selected);
    EXPECT_FALSE(entityNamed("Front")->selected);
    holdKey(17, true); // Ctrl adds
    clickAt(10, 0);
    holdKey(17, false);
    EXPECT_TRUE(entityNamed("Front")->selected);
    EXPECT_TRUE(entityNamed("Far")->selected);
    clickAt(600, 300);
    for (const char* name : {"Back", "Front", "Far"})
        EXPECT_FALSE(entityNamed(name)->selected) << name;
    EXPECT_FALSE(EditorState::sceneSelection);
    EXPECT_EQ(gui.find("Inspector Window", "Delete GameObject"), nullptr);
    // The next pick is shown in the inspector as in the hierarchy.
    clickAt(315, 0);
    EXPECT_TRUE(entityNamed("Far")->selected);
    EXPECT_TRUE(EditorState::sceneSelection);
    gui.frame();
    EXPECT_NE(gui.find("Inspector Window", "Delete GameObject"), nullptr);
}

TEST_F(EditorGizmoTest, SnappedMovesRoundTowardZeroAndStackTheMarkedEntities) {
    entityNamed("Back")->selected = true;
    entityNamed("Far")->selected = true;
    EditorState::gizmoMode = MOVE;
    EditorState::snapping = true;
    EditorState::snapStep = 5;
    const struct {
        int x;
        float expected;
    } cases[] = {{12, 10.0f}, {-12, -10.0f}, {4, 0.0f}};
    for (const auto& c : cases) {
        mouseAt(0, 0);
        press();
        mouseAt(c.x, 7);
        release();
        EXPECT_FLOAT_EQ(positionOf("Back").x, c.expected) << c.x;
        EXPECT_FLOAT_EQ(positionOf("Far").x, c.expected) << c.x;
        EXPECT_FLOAT_EQ(positionOf("Back").y, 5.0f) << c.x;
    }
    EXPECT_FLOAT_EQ(positionOf("Front").x, 10.0f);
}

TEST_F(EditorGizmoTest, AnUnsnappedMoveFollowsTheMouse) {
    entityNamed("Front")->selected = true;
    EditorState::gizmoMode = MOVE;
    mouseAt(0, 0);
    press();
    mouseAt(25, -8);
    mouseAt(30, -10);
    release();
    EXPECT_FLOAT_EQ(positionOf("Front").x, 40.0f);
    EXPECT_FLOAT_EQ(positionOf("Front").y, -10.0f);
}

TEST_F(EditorGizmoTest, MovesCarryTheTilesByTheDistanceTheOwnerWent) {
    Entity* back = entityNamed("Back");
    back->addComponent(allocateComponent<Tiles>(back, std::vector<TileInfo>{{1.0f, 0.0f, 0, "res/a.png"}}));
    const Transform* tile = back->getComponent<Tiles>()->tileEntities.at(0)->getComponent<Transform>();
    ASSERT_FLOAT_EQ(tile->getPosition().x, Tiles::TILE_SIZE);
    back->selected = true;
    EditorState::gizmoMode = MOVE;
    mouseAt(0, 0);
    press();
    mouseAt(30, -10);
    release();
    EXPECT_FLOAT_EQ(tile->getPosition().x, Tiles::TILE_SIZE + 30.0f);
    EXPECT_FLOAT_EQ(tile->getPosition().y, -10.0f);

    // Snapped: the owner jumps to the grid point and the tiles go the same way.
    EditorState::snapping = true;
    EditorState::snapStep = 25;
    const Vec3 before = positionOf("Back");
    mouseAt(0, 0);
    press();
    mouseAt(-60, 12);
    release();
    const Vec3 after = positionOf("Back");
    EXPECT_FLOAT_EQ(after.x, -50.0f);
    EXPECT_FLOAT_EQ(after.y, 0.0f);
    EXPECT_FLOAT_EQ(tile->getPosition().x, Tiles::TILE_SIZE + 30.0f + (after.x - before.x));
    EXPECT_FLOAT_EQ(tile->getPosition().y, -10.0f + (after.y - before.y));
}

TEST_F(EditorGizmoTest, ScaleGrowsTheMarkedSpritesByTheDragOverAHundred) {
    entityNamed("Front")->selected = true;
    EditorState::gizmoMode = SCALE;
    mouseAt(0, 0);
    press();
    mouseAt(30, -10);
    mouseAt(50, -20);
    release();
    const Vec3 scale = entityNamed("Front")->getComponent<Transform>()->getScale();
    EXPECT_FLOAT_EQ(scale.x, 1.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.8f);
    EXPECT_FLOAT_EQ(entityNamed("Back")->getComponent<Transform>()->getScale().x, 1.0f);
    // Scaling is not moving: the sprite stays where it was.
    EXPECT_FLOAT_EQ(positionOf("Front").x, 10.0f);
}

TEST_F(EditorGizmoTest, RotateTurnsByTheSidewaysDragInRadians) {
    Entity* front = entityNamed("Front");
    front->selected = true;
    EditorState::gizmoMode = ROTATE;
    mouseAt(0, 0);
    press();
    mouseAt(50, 300); // only the sideways travel turns
    mouseAt(150, -40);
    release();
    EXPECT_FLOAT_EQ(front->getComponent<Transform>()->getRotation(), 1.5f);
    EXPECT_FLOAT_EQ(entityNamed("Back")->getComponent<Transform>()->getRotation(), 0.0f);

    // No limit: a drag back past the start turns the other way.
    mouseAt(0, 0);
    press();
    mouseAt(-400, 0);
    release();
    EXPECT_FLOAT_EQ(front->getComponent<Transform>()->getRotation(), -2.5f);
}

TEST_F(EditorGizmoTest, ShiftTogglesSnappingOncePerPress) {
    ASSERT_FALSE(EditorState::snapping);
    holdKey(KEY_SHIFT, true);
    gui.runFrames(3);
    EXPECT_TRUE(EditorState::snapping);
    holdKey(KEY_SHIFT, false);
    gui.frame();
    tapKey(KEY_SHIFT);
    EXPECT_FALSE(EditorState::snapping);
}

TEST_F(EditorGizmoTest, AFocusedWindowKeepsTheToolAndItsKeysButTypingTakesThem) {
    EditorState::gizmoMode = ROTATE;
    // The hierarchy takes the focus, and the pointer rests on it.
    gui.click("Scene Hierarchy Window", "Add Empty Game Object");
    gui.frame();
    EXPECT_EQ(EditorState::gizmoMode, ROTATE);
    tapKey('W');
    EXPECT_EQ(EditorState::gizmoMode, MOVE);
    // Back in the game view, the hierarchy still focused: Shift is the gizmo's.
    mouseAt(0, 200);
    tapKey(KEY_SHIFT);
    EXPECT_TRUE(EditorState::snapping);

    // Typing into a field: over the GUI the tool goes back to SELECT, and wherever the pointer
    // is, letters and Shift are text.
    ASSERT_TRUE(gui.click("##MainMenuBar", "##snapStep", true));
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(EditorState::gizmoMode, SELECT);
    mouseAt(0, 200);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    tapKey('E');
    tapKey(KEY_SHIFT);
    EXPECT_EQ(EditorState::gizmoMode, SELECT);
    EXPECT_TRUE(EditorState::snapping);
}

// The editor's own view: perspective, the game drawn in the middle two thirds of the window.
class EditorViewPickTest : public EditorGizmoTest {
protected:
    void SetUp() override {
        EditorGizmoTest::SetUp();
        viewport = Graphics::editorViewport(1920, 1080);
        input.setViewportSource([this] {
            return input::Viewport{viewport.x, viewport.y, viewport.width, viewport.height};
        });
        // As at start-up: the eye fitted to this window's width, then moved off the origin.
        GameCamera& camera = *GameCamera::getInstance();
        camera = GameCamera();
        ASSERT_EQ(camera.projection, PERSP);
        camera.setPosition(Vec2(150.0f, -40.0f));
        camera.update();
    }

    // The window pixel (y down) where a point is drawn: the matrix applied as the GPU applies it.
    ImVec2 drawnAt(const Matrix4& matrix, const Vec3& p) const {
        const float* m = matrix.m;
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        return ImVec2(viewport.x + (x / w + 1.0f) / 2.0f * static_cast<float>(viewport.width),
                      1080.0f - (viewport.y + (y / w + 1.0f) / 2.0f * static_cast<float>(viewport.height)));
    }

    void clickPixel(ImVec2 pixel) {
        mouseAtPixel(static_cast<int>(std::lround(pixel.x)), static_cast<int>(std::lround(pixel.y)));
        press();
        release();
    }

    Graphics::Viewport viewport;
};

TEST_F(EditorViewPickTest, AClickOnTheDrawnPixelsOfAnEntitySelectsIt) {
    const std::string badge = R"(, "RendererComponent": {"active": true, "depth": 1, "filename": "",
        "height": 40.0, "shader": "UIShader", "type": "ENTITY", "width": 40.0})";
    useLevel(writeLevel("view.json", "[" + entityJson("Left", 0, -500.0f, SPRITE) + "," +
                                         entityJson("Raised", 1, 350.0f, SPRITE) + "," +
                                         entityJson("Badge", 2, 600.0f, badge) + "]"));
    scene.setState(SceneState::START, false);
    entityNamed("Left")->getComponent<Transform>()->setPosition(Vec3(-500.0f, 150.0f, 0.0f));
    entityNamed("Raised")->getComponent<Transform>()->setPosition(Vec3(350.0f, -200.0f, 1.0f));
    entityNamed("Badge")->getComponent<Transform>()->setPosition(Vec3(600.0f, 300.0f, 0.0f));

    const Matrix4 world = GameCamera::getInstance()->drawnMatrix();
    const struct {
        const char* name;
        Matrix4 drawnWith; // UI quads stay on the screen whatever the camera does
        Vec3 offset;       // from the centre, inside the 40 x 40 quad
    } cases[] = {
        {"Left", world, Vec3(0.0f, 0.0f)},
        {"Left", world, Vec3(-15.0f, 15.0f)},
        {"Raised", world, Vec3(15.0f, -15.0f)},
        {"Badge", GameCamera::screenMatrix(), Vec3(-15.0f, 15.0f)},
        {"Badge", GameCamera::screenMatrix(), Vec3(0.0f, 0.0f)},
    };
    for (const auto& c : cases) {
        const Vec3 centre = entityNamed(c.name)->getComponent<Transform>()->getPosition();
        clickPixel(drawnAt(c.drawnWith, Vec3(centre.x + c.offset.x, centre.y + c.offset.y, centre.z)));
        for (const char* name : {"Left", "Raised", "Badge"})
            EXPECT_EQ(entityNamed(name)->selected, std::string(name) == c.name)
                << c.name << " clicked, " << name;
    }

    // Where the orthographic reading of the pointer would put Left there is only sky in this
    // view: the click selects nothing.
    const ImVec2 orthoPixel(
        viewport.x + viewport.width / 2.0f + (-500.0f - 150.0f) * viewport.width / 1920.0f,
        1080.0f - viewport.y - viewport.height / 2.0f - (150.0f + 40.0f) * viewport.height / 1080.0f);
    clickPixel(orthoPixel);
    EXPECT_FALSE(entityNamed("Left")->selected);
}

TEST_F(EditorViewPickTest, ADroppedPrefabLandsUnderThePointer) {
    dir.write("BP/Crate.json", CRATE_BLUEPRINT);
    factory.loadBlueprints();
    extraDraw = prefabSource("crate source", "Crate");
    gui.frame();
    const ImVec2 target(700.0f, 300.0f);
    for (int i = 0; i < 2; ++i) {
        const std::size_t before = factory.getActiveEntities().size();
        // The game reads the pointer from the window, the GUI from its own input: both are here.
        mouseAtPixel(static_cast<int>(target.x), static_cast<int>(target.y));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(gui.dragTo("Source", "crate source", target));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(factory.getActiveEntities().size(), before + 1);
        const Vec3 placed = factory.getActiveEntities().back()->getComponent<Transform>()->getPosition();
        const ImVec2 drawn = drawnAt(GameCamera::getInstance()->drawnMatrix(), placed);
        // Whole world units: within a pixel of the release point.
        EXPECT_NEAR(drawn.x, target.x, 1.0f) << i;
        EXPECT_NEAR(drawn.y, target.y, 1.0f) << i;
        // Zoomed out with the wheel's eye step, the next drop still lands under the pointer.
        GameCamera::getInstance()->z -= 300.0f;
        GameCamera::getInstance()->dirty = true;
        GameCamera::getInstance()->update();
    }
}

} // namespace
} // namespace tork::test
