/*
 * Tests for the tile editor window and its link to Tiles components. The fixture resets the
 * process-wide tile editor state before and after each test, sets 64-pixel cells and a grass
 * texture, and pins the window's position and size every frame through extraDraw. pressCell turns
 * a cell index into a two-frame mouse press at that cell's centre on the "Tiler" canvas. Button 0
 * paints, button 1 erases and button 2 shifts the map. Apply builds a new entity from the
 * painting, while Edit writes it back into the Tiles whose panel opened the editor, whether that
 * entity is in the level or is a blueprint.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/PanelFixture.h"
#include "editor/TileEditor.h"
#include "entity/Transform.h"
#include "graphics/TextureStore.h"
#include "simulation/Tiles.h"

namespace tork::test {
namespace {

constexpr const char* TILE_WINDOW = "Tile Editor Window";
constexpr int KEY_UP = 38;
constexpr int KEY_DOWN = 40;

class TileEditorTest : public PanelFixture {
protected:
    // Sets a known starting state: no painting, 64-pixel cells, and grass chosen with its texture
    // id looked up by name.
    TileEditorTest() {
        clearTileEditor();
        TileEditorState& state = tileEditorState();
        state.cellSize = 64.0f;
        state.selectedTextureName = "res/grass.png";
        state.selectedTextureId = getTextureId(state.selectedTextureName);
    }
    // The open flags are process-wide: a later test must not find the windows open.
    ~TileEditorTest() override {
        clearTileEditor();
        editor::resetPanelState();
    }

    // The tile editor opened from the menu over a level holding one plain entity.
    void openFromMenu() {
        // Anchor gives the level one entity and a selection before the menu opens the editor.
        startWith(entity("Anchor", 0, transformJson()), "Anchor");
        clickMenu("Windows", "Create New Tile Object");
        ASSERT_TRUE(EditorState::showTileEditor);
        // The window is pinned at 900 by 600, large enough for every cell the tests press.
        placeWindow(ImVec2(900.0f, 600.0f));
    }

    // Pins the tile window's position and size in every frame while still running whatever
    // extraDraw did before.
    void placeWindow(ImVec2 size) {
        const auto inspector = extraDraw;
        // The earlier callback is captured by value and called first, so extraDraw does not call
        // itself.
        extraDraw = [inspector, size] {
            if (inspector) inspector();
            ImGui::SetWindowPos(TILE_WINDOW, ImVec2(20.0f, 40.0f));
            ImGui::SetWindowSize(TILE_WINDOW, size);
        };
        // Two frames let the window take the forced layout before any cell position is read.
        gui.runFrames(2);
    }

    // The top-left corner of the "Tiler" canvas, where cell (0, 0) starts.
    ImVec2 canvasOrigin() {
        GuiDriver::Item canvas;
        EXPECT_TRUE(gui.locate(TILE_WINDOW, "Tiler", canvas));
        return canvas.min;
    }

    // A press of the given mouse button at the middle of cell (i, j).
    void pressCell(int i, int j, int button = 0) {
        // With 64-pixel cells, cell (2, 1) is pressed at origin plus (160, 96).
        const float cell = tileEditorState().cellSize;
        const ImVec2 origin = canvasOrigin();
        pressAt(ImVec2(origin.x + (static_cast<float>(i) + 0.5f) * cell,
                       origin.y + (static_cast<float>(j) + 0.5f) * cell),
                button);
    }

    // The button is held for one frame and released in the next, so each press spans two frames.
    void pressAt(ImVec2 at, int button = 0) {
        gui.moveMouse(at);
        ImGui::GetIO().MouseDown[button] = true;
        gui.frame();
        ImGui::GetIO().MouseDown[button] = false;
        gui.frame();
    }

    // Reduces tiles to their (x, y) cells so whole lists can be compared, order included.
    static std::vector<std::pair<float, float>> places(const std::vector<TileInfo>& tiles) {
        std::vector<std::pair<float, float>> out;
        for (const TileInfo& tile : tiles)
            out.emplace_back(tile.x, tile.y);
        return out;
    }

    // Clicks the title bar's close button, which sits half a font size plus the frame padding in
    // from the bar's right end.
    void closeWithItsCloseBox() {
        const ImGuiWindow* window = ImGui::FindWindowByName(TILE_WINDOW);
        ASSERT_NE(window, nullptr);
        const ImRect title = window->TitleBarRect();
        gui.clickAt(ImVec2(title.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                           title.GetCenter().y));
        gui.frame(); // the frame of the click still drew the window
    }

    // A level with "Ground", whose tiles file entry is given, marked.
    Entity& startWithGround(const std::string& tiles) {
        // The given JSON becomes Ground's TilesComponent entry, next to a Transform.
        return startWith(entity("Ground", 0, transformJson() + R"(, "TilesComponent": )" + tiles), "Ground");
    }

    // Returns the first active entity holding Tiles, skipping null entries, or null if there is
    // none.
    Entity* tileObject() const {
        for (Entity* e : factory.getActiveEntities())
            if (e && e->hasComponent<Tiles>()) return e;
        return nullptr;
    }
};

TEST_F(TileEditorTest, PaintApplySaveLoadAndEditRoundTrip) {
    openFromMenu();
    pressCell(0, 0);
    pressCell(2, 1);
    pressCell(2, 1);    // the same texture again changes nothing
    pressCell(3, 3, 1); // erasing an empty cell changes nothing
    // Only the two real changes are kept, in the order they were painted.
    ASSERT_EQ(places(tileEditorState().tiles), (std::vector<std::pair<float, float>>{{0, 0}, {2, 1}}));

    // Apply closes the editor, empties the painting, and selects a new entity holding the tiles in
    // place of Anchor.
    ASSERT_TRUE(gui.click(TILE_WINDOW, "Apply"));
    EXPECT_FALSE(EditorState::showTileEditor);
    EXPECT_TRUE(tileEditorState().tiles.empty());
    Entity* applied = tileObject();
    ASSERT_NE(applied, nullptr);
    EXPECT_TRUE(applied->selected);
    EXPECT_FALSE(entityNamed("Anchor")->selected);
    ASSERT_NE(applied->getComponent<Transform>(), nullptr);
    EXPECT_EQ(applied->getComponent<Transform>()->getPosition().x, 0.0f);
    const Tiles* tiles = applied->getComponent<Tiles>();
    EXPECT_EQ(places(tiles->tiles), (std::vector<std::pair<float, float>>{{0, 0}, {2, 1}}));
    ASSERT_EQ(tiles->tileEntities.size(), 2u);
    ASSERT_NE(tiles->tileEntities[1], nullptr);
    // Cell (2, 1) becomes a tile entity at x 2 * TILE_SIZE and y -TILE_SIZE, so rows go down in
    // the world as they go down the canvas.
    EXPECT_EQ(tiles->tileEntities[1]->getComponent<Transform>()->getPosition().x, 2.0f * Tiles::TILE_SIZE);
    EXPECT_EQ(tiles->tileEntities[1]->getComponent<Transform>()->getPosition().y, -Tiles::TILE_SIZE);

    gui.click("##MainMenuBar", "Quick Save");
    gui.click("##MainMenuBar", "Stop"); // reloads the saved level
    Entity* loaded = tileObject();
    ASSERT_NE(loaded, nullptr);
    // After the reload the tiles and their texture name come back from the saved file.
    EXPECT_EQ(places(loaded->getComponent<Tiles>()->tiles),
              (std::vector<std::pair<float, float>>{{0, 0}, {2, 1}}));
    EXPECT_EQ(loaded->getComponent<Tiles>()->tiles[0].name, "res/grass.png");

    EditorState::clearSelection();
    loaded->selected = true;
    // The Tiles panel's button opens the editor on this entity's tiles, in the mode where Edit
    // writes back to the entity.
    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    ASSERT_TRUE(editor::tileEditorOpen);
    EXPECT_TRUE(tileEditorState().editExisting);
    placeWindow(ImVec2(900.0f, 600.0f));
    pressCell(1, 0);
    // Cell (1, 0) is painted and cell (0, 0) is erased with the right button.
    pressCell(0, 0, 1);
    ASSERT_TRUE(gui.click(TILE_WINDOW, "Edit"));
    EXPECT_FALSE(editor::tileEditorOpen);
    const Tiles* edited = loaded->getComponent<Tiles>();
    // The erased tile is gone and the new one is added after the kept one; two tile entities match
    // the two tiles.
    EXPECT_EQ(places(edited->tiles), (std::vector<std::pair<float, float>>{{2, 1}, {1, 0}}));
    EXPECT_EQ(edited->tileEntities.size(), 2u);
    EXPECT_FALSE(tileEditorState().editExisting);
}

TEST_F(TileEditorTest, TheMiddleButtonShiftsTheMapToTheOriginAndDeleteEmptiesIt) {
    openFromMenu();
    pressCell(3, 2);
    pressCell(4, 4);
    // The middle press moves the lowest x and y to 0. From (3, 2) and (4, 4), it takes away 3 and
    // 2 to give (0, 0) and (1, 2).
    pressCell(0, 0, 2);
    EXPECT_EQ(places(tileEditorState().tiles), (std::vector<std::pair<float, float>>{{0, 0}, {1, 2}}));
    // Delete empties the painting but leaves the window open.
    ASSERT_TRUE(gui.click(TILE_WINDOW, "Delete"));
    EXPECT_TRUE(tileEditorState().tiles.empty());
    EXPECT_TRUE(EditorState::showTileEditor);
}

TEST_F(TileEditorTest, TheCellSizeStaysInItsRangeAndOnlyWholeCellsArePainted) {
    openFromMenu();
    // Twelve steps each way are enough to reach both limits, and the size stays there.
    for (int i = 0; i < 12; ++i)
        tapKey(KEY_DOWN);
    EXPECT_EQ(tileEditorState().cellSize, TileEditorState::MIN_CELL_SIZE);
    for (int i = 0; i < 12; ++i)
        tapKey(KEY_UP);
    EXPECT_EQ(tileEditorState().cellSize, TileEditorState::MAX_CELL_SIZE);

    // A canvas smaller than one cell has no cell at all.
    placeWindow(ImVec2(900.0f, 400.0f));
    GuiDriver::Item canvas;
    ASSERT_TRUE(gui.locate(TILE_WINDOW, "Tiler", canvas));
    ASSERT_LT(std::max(canvas.max.x - canvas.min.x, canvas.max.y - canvas.min.y),
              TileEditorState::MAX_CELL_SIZE);
    pressAt(canvas.centre());
    EXPECT_TRUE(tileEditorState().tiles.empty());

    // One whole cell: the strip beyond it takes no paint.
    tapKey(KEY_DOWN);
    const float cell = tileEditorState().cellSize;
    ASSERT_GT(canvas.max.x - canvas.min.x, cell);
    // A press 10 pixels past that whole cell lands in the leftover strip and paints nothing.
    pressAt(ImVec2(canvas.min.x + cell + 10.0f, canvas.min.y + 10.0f));
    EXPECT_TRUE(tileEditorState().tiles.empty());
    pressAt(ImVec2(canvas.min.x + 10.0f, canvas.min.y + 10.0f));
    EXPECT_EQ(tileEditorState().tiles.size(), 1u);
}

TEST_F(TileEditorTest, AnEditTargetThatWasRemovedTurnsEditIntoApplyAndKeepsThePainting) {
    Entity& floor = startWith(
        entity(
            "Floor", 0,
            transformJson() +
                R"(, "TilesComponent": {"size": 1, "tiles": [{"x": 0.0, "y": 0.0, "name": "res/a.png"}]})"),
        "Floor");
    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    ASSERT_TRUE(tileEditorState().editExisting);
    placeWindow(ImVec2(900.0f, 600.0f));
    // Cell (1, 1) is painted while the editor is open on Floor's tiles, and Floor's Tiles is then
    // removed.
    pressCell(1, 1);
    pressRemove("Tiles Component");
    ASSERT_FALSE(floor.hasComponent<Tiles>());

    // The panel is gone with its component; the menu's opener shows the same painting.
    EditorState::showTileEditor = true;
    // Output is captured to find the message the editor prints when its target's tiles are gone.
    testing::internal::CaptureStdout();
    gui.runFrames(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("the tiles being edited are gone"), std::string::npos) << out;
    EXPECT_FALSE(tileEditorState().editExisting);
    EXPECT_EQ(tileEditorTarget(), nullptr);
    EXPECT_EQ(gui.find(TILE_WINDOW, "Edit"), nullptr);
    ASSERT_TRUE(gui.click(TILE_WINDOW, "Apply"));
    Entity* applied = nullptr;
    // The applied entity is any entity with Tiles other than Floor.
    for (Entity* e : factory.getActiveEntities())
        if (e && e != &floor && e->hasComponent<Tiles>()) applied = e;
    ASSERT_NE(applied, nullptr);
    // Two tiles: Floor's original (0, 0) plus the painted (1, 1).
    EXPECT_EQ(applied->getComponent<Tiles>()->tiles.size(), 2u);
}

TEST_F(TileEditorTest, APrefabsTilesAreEditedInTheBlueprint) {
    dir.write("BP/Floor.json", "{" + transformJson() + R"(, "TilesComponent": {"size": 0, "tiles": []}})");
    factory.loadBlueprints();
    startWith(entity("Other", 0, transformJson()), "Other");
    EditorState::clearSelection();
    Entity* floor = factory.getBlueprint("Floor");
    ASSERT_NE(floor, nullptr);
    // Turning off the scene selection lets the marked blueprint, not a level entity, fill the
    // inspector.
    EditorState::sceneSelection = false;
    floor->selected = true;
    gui.frame();
    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    placeWindow(ImVec2(900.0f, 600.0f));
    pressCell(1, 2);
    ASSERT_TRUE(gui.click(TILE_WINDOW, "Edit"));
    // Edit writes the painting into the blueprint's own Tiles.
    EXPECT_EQ(places(floor->getComponent<Tiles>()->tiles), (std::vector<std::pair<float, float>>{{1, 2}}));
}

// Whether the Tiles panel's editor was closed with its close box or is still open, the menu's
// entry starts a new object: empty canvas, "Apply", and the painted tiles go to a new entity.
TEST_F(TileEditorTest, CreateNewTileObjectNeverWritesIntoTheLastTiledEntity) {
    const std::string groundTiles =
        R"({"size": 2, "tiles": [{"x": 0.0, "y": 0.0, "name": "res/a.png"}, {"x": 1.0, "y": 0.0, "name": "res/a.png"}]})";
    // Both orders run in one test, so the state is reset at the start of each pass.
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed with its close box" : "left open");
        clearTileEditor();
        editor::resetPanelState();
        EditorState::showTileEditor = false;
        Entity& ground = startWithGround(groundTiles);
        ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
        placeWindow(ImVec2(900.0f, 600.0f));
        pressCell(3, 3);
        // Three tiles: the two from the file plus the painted (3, 3).
        ASSERT_EQ(tileEditorState().tiles.size(), 3u);
        if (closeFirst) {
            closeWithItsCloseBox();
            ASSERT_FALSE(editor::tileEditorOpen);
            ASSERT_EQ(gui.find(TILE_WINDOW, "Tiler"), nullptr);
        }

        clickMenu("Windows", "Create New Tile Object");
        placeWindow(ImVec2(900.0f, 600.0f));
        EXPECT_TRUE(tileEditorState().tiles.empty());
        EXPECT_EQ(tileEditorTarget(), nullptr);
        EXPECT_EQ(gui.find(TILE_WINDOW, "Edit"), nullptr);
        EXPECT_NE(gui.find(TILE_WINDOW, "Apply"), nullptr);

        pressCell(2, 2);
        ASSERT_TRUE(gui.click(TILE_WINDOW, "Apply"));
        gui.runFrames(2);
        EXPECT_EQ(gui.find(TILE_WINDOW, "Tiler"), nullptr) << "Apply closes the window";
        // Ground keeps its two file tiles, and the painted (2, 2) goes only to the new entity.
        EXPECT_EQ(places(ground.getComponent<Tiles>()->tiles),
                  (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}}));
        Entity* created = nullptr;
        for (Entity* e : factory.getActiveEntities())
            if (e && e != &ground && e->hasComponent<Tiles>()) created = e;
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(places(created->getComponent<Tiles>()->tiles),
                  (std::vector<std::pair<float, float>>{{2, 2}}));
    }
}

// A new object's painting is nobody's edit: closed with the window's close box or with the
// menu entry itself, it is there again when the menu reopens the window, and "Apply" makes a
// new entity of it.
TEST_F(TileEditorTest, ANewObjectsPaintingSurvivesClosingAndReopeningFromTheMenu) {
    for (const bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox ? "closed with its close box" : "closed with the menu entry");
        clearTileEditor();
        EditorState::showTileEditor = false;
        openFromMenu();
        pressCell(1, 1);
        pressCell(2, 1);
        // Closing either way must hide the window while keeping the painting.
        if (closeBox)
            closeWithItsCloseBox();
        else
            clickMenu("Windows", "Create New Tile Object");
        gui.frame(); // the window is drawn before the menu that closed it
        ASSERT_FALSE(EditorState::showTileEditor);
        ASSERT_EQ(gui.find(TILE_WINDOW, "Tiler"), nullptr);

        clickMenu("Windows", "Create New Tile Object");
        placeWindow(ImVec2(900.0f, 600.0f));
        // The painting from before the close comes back when the menu reopens the window.
        EXPECT_EQ(places(tileEditorState().tiles), (std::vector<std::pair<float, float>>{{1, 1}, {2, 1}}));
        EXPECT_EQ(gui.find(TILE_WINDOW, "Edit"), nullptr);
        pressCell(3, 3);
        ASSERT_TRUE(gui.click(TILE_WINDOW, "Apply"));
        EXPECT_FALSE(EditorState::showTileEditor);
        EXPECT_TRUE(tileEditorState().tiles.empty());
        Entity* applied = tileObject();
        ASSERT_NE(applied, nullptr);
        EXPECT_NE(applied, entityNamed("Anchor"));
        EXPECT_EQ(places(applied->getComponent<Tiles>()->tiles),
                  (std::vector<std::pair<float, float>>{{1, 1}, {2, 1}, {3, 3}}));
        EXPECT_FALSE(entityNamed("Anchor")->hasComponent<Tiles>());
    }
}

// An edit whose Tiles went away is shown with "Apply", but it is still that entity's painting:
// closed with its close box, it does not come back in a new object.
TEST_F(TileEditorTest, AnEditWhoseTilesWentAwayIsNotANewObjectsPainting) {
    startWithGround(R"({"size": 1, "tiles": [{"x": 0.0, "y": 0.0, "name": "res/a.png"}]})");
    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    placeWindow(ImVec2(900.0f, 600.0f));
    pressCell(1, 1);
    pressRemove("Tiles Component");
    // The window is shown again after the Tiles was removed, so it offers Apply in place of Edit.
    EditorState::showTileEditor = true;
    gui.runFrames(2);
    ASSERT_NE(gui.find(TILE_WINDOW, "Apply"), nullptr);
    closeWithItsCloseBox();
    ASSERT_FALSE(EditorState::showTileEditor);

    clickMenu("Windows", "Create New Tile Object");
    // The removed entity's painting does not carry over into a new object.
    EXPECT_TRUE(tileEditorState().tiles.empty());
}

TEST_F(TileEditorTest, PaintingWaitsForAChosenTexture) {
    const char* hint = "Choose a texture in the Texture List to paint with.";
    TileEditorState& state = tileEditorState();
    // Clearing the name and the id leaves no texture chosen, so the hint shows and presses paint
    // nothing.
    state.selectedTextureName.clear();
    state.selectedTextureId = 0;
    openFromMenu();
    EXPECT_NE(gui.find(TILE_WINDOW, hint), nullptr);
    pressCell(1, 1);
    EXPECT_TRUE(state.tiles.empty());

    state.selectedTextureName = "res/grass.png";
    state.selectedTextureId = getTextureId(state.selectedTextureName);
    // A frame lets the window see the newly chosen texture before the next press.
    gui.frame();
    EXPECT_EQ(gui.find(TILE_WINDOW, hint), nullptr);
    pressCell(1, 1);
    ASSERT_EQ(state.tiles.size(), 1u);
    EXPECT_EQ(state.tiles[0].name, "res/grass.png");
}

// A nameless tile from a file is not drawn, but it stays in its cell: painting over it gives
// it a texture, and "Edit" then builds the tile entity it lacked.
TEST_F(TileEditorTest, ANamelessTileFromAFileIsPaintedOverInTheEditor) {
    // Earlier error output is dropped, so only the load's warning is checked.
    takeErr();
    Entity& ground = startWithGround(
        R"({"size": 2, "tiles": [{"x": 0.0, "y": 0.0, "name": "res/a.png"}, {"x": 1.0, "y": 0.0, "name": ""}]})");
    const std::string errors = takeErr();
    // The loader reports one tile with an empty name, keeps it in the tile list, and leaves its
    // tile entity null.
    EXPECT_NE(errors.find("TilesComponent: 1 tile has an empty 'name'"), std::string::npos) << errors;
    ASSERT_EQ(ground.getComponent<Tiles>()->tileEntities.size(), 2u);
    EXPECT_EQ(ground.getComponent<Tiles>()->tileEntities[1], nullptr);

    ASSERT_TRUE(gui.click(INSPECTOR, "Tiles Component/TileEditor"));
    placeWindow(ImVec2(900.0f, 600.0f));
    // Painting over cell (1, 0) gives the nameless tile the grass texture.
    pressCell(1, 0);
    ASSERT_TRUE(gui.click(TILE_WINDOW, "Edit"));
    const Tiles* tiles = ground.getComponent<Tiles>();
    ASSERT_EQ(tiles->tiles.size(), 2u);
    EXPECT_EQ(tiles->tiles[1].name, "res/grass.png");
    ASSERT_NE(tiles->tileEntities[1], nullptr);
    // Edit builds the missing tile entity at x TILE_SIZE for cell (1, 0).
    EXPECT_EQ(tiles->tileEntities[1]->getComponent<Transform>()->getPosition().x, Tiles::TILE_SIZE);
}

TEST(TileEditorNames, TextureNamesStartAtResWithForwardSlashes) {
    // The name is cut to start at "res", and backslashes become forward slashes.
    EXPECT_EQ(shortTextureName("C:\\game\\res\\tiles\\a.png"), "res/tiles/a.png");
    EXPECT_EQ(shortTextureName("/home/u/res/b.png"), "res/b.png");
    // A path with no "res" part is kept as it is.
    EXPECT_EQ(shortTextureName("elsewhere/c.png"), "elsewhere/c.png");
}

} // namespace
} // namespace tork::test
