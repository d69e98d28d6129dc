#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/EditorGizmo.h"
#include "entity/Transform.h"
#include "simulation/Tiles.h"

namespace tork::test {
namespace {

constexpr int KEY_LEFT_MOUSE = 1;

const std::string SPRITE = R"(, "RendererComponent": {"active": true, "depth": 1, "filename": "",
    "height": 40.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 40.0})";

class EditorGizmoTest : public EditorFixture {
protected:
    void SetUp() override {
        platform::Event resized;
        resized.type = platform::EventType::Resized;
        resized.width = 1920;
        resized.height = 1080;
        window.handleEvent(resized);
        // One world unit a pixel, the origin in the middle of the 1920 x 1080 window.
        input.setViewportSource([] { return input::Viewport{0.0f, 0.0f, 1920, 1080}; });
        useLevel(writeLevel("sprites.json", "[" + entityJson("Back", 0, 0.0f, SPRITE) + "," +
                                                entityJson("Front", 1, 10.0f, SPRITE) + "," +
                                                entityJson("Far", 2, 300.0f, SPRITE) + "]"));
        start();
        mouseAt(0, 200);
    }

    // The mouse at a world position, for the game and for the GUI.
    void mouseAt(int x, int y) {
        platform::Event moved;
        moved.type = platform::EventType::MouseMoved;
        moved.x = 960 + x;
        moved.y = 540 - y;
        window.handleEvent(moved);
        gui.moveMouse(ImVec2(static_cast<float>(moved.x), static_cast<float>(moved.y)));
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
    clickAt(300, 0);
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
    back->addComponent(allocateComponent<Tiles>(back, std::vector<TileInfo>{{1.0f, 0.0f, 0, ""}}));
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

TEST_F(EditorGizmoTest, HoveringAFocusedEditorWindowReturnsToSelect) {
    EditorState::gizmoMode = ROTATE;
    gui.click("Scene Hierarchy Window", "Add Empty Game Object");
    gui.frame();
    EXPECT_EQ(EditorState::gizmoMode, SELECT);
}

} // namespace
} // namespace tork::test
