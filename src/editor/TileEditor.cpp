/*
 * Provides a tile-painting window. The left column holds the selected texture, the Edit or Apply
 * and Delete buttons, and a texture list; the right column holds a square grid where a left drag
 * paints, a right drag erases, and the middle button shifts every tile toward 0. All state lives
 * in one function-local TileEditorState, shared by the window's helpers and by openTileEditor,
 * clearTileEditor, tileEditorTarget and applyTileObject. openTileEditor loads an entity's tiles
 * for Edit, which writes them back into that entity's Tiles component; otherwise Apply creates a
 * new entity holding them. The target is kept as an id plus a live slot and generation and looked
 * up again on each use.
 */
#include "editor/TileEditor.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Texture.h"
#include "graphics/TextureStore.h"
#include "platform/InputSystem.h"

namespace tork {

namespace {

// Key codes passed to the input system's trigger check for zooming in and out.
constexpr int KEY_UP = 38;
constexpr int KEY_DOWN = 40;
constexpr float TEXTURE_BUTTON = 100.0f;
const ImVec2 UV_TOP_LEFT(0.0f, 1.0f);
const ImVec2 UV_BOTTOM_RIGHT(1.0f, 0.0f);
const ImVec4 CLEAR(0.0f, 0.0f, 0.0f, 0.0f);
const ImVec4 WHITE(1.0f, 1.0f, 1.0f, 1.0f);
constexpr const char* NO_TEXTURE_HINT = "Choose a texture in the Texture List to paint with.";

ImTextureID guiTexture(unsigned id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

bool keyTriggered(int key) {
    const input::InputSystem* input = input::InputSystem::get();
    return input && input->getKeyTrigger(key);
}

// Up doubles the cell size and Down halves it; a size of 20 becomes 40 after one Up press. The
// result is then clamped into the state's minimum and maximum.
void zoom(TileEditorState& state) {
    if (keyTriggered(KEY_UP)) state.cellSize *= 2.0f;
    if (keyTriggered(KEY_DOWN)) state.cellSize *= 0.5f;
    // Also catches a size set from outside the window, NaN included.
    if (!(state.cellSize >= TileEditorState::MIN_CELL_SIZE)) state.cellSize = TileEditorState::MIN_CELL_SIZE;
    if (state.cellSize > TileEditorState::MAX_CELL_SIZE) state.cellSize = TileEditorState::MAX_CELL_SIZE;
}

// Matches a tile whose stored x and y equal the column and row exactly, and returns end() when
// none does.
std::vector<TileInfo>::iterator tileAt(std::vector<TileInfo>& tiles, int i, int j) {
    return std::find_if(tiles.begin(), tiles.end(), [i, j](const TileInfo& tile) {
        return tile.x == static_cast<float>(i) && tile.y == static_cast<float>(j);
    });
}

// Moves the smallest x and y to 0: tiles at (3,2) and (5,4) end at (0,0) and (2,2). An empty list
// is left as it is.
void shiftToOrigin(std::vector<TileInfo>& tiles) {
    if (tiles.empty()) return;
    float minX = tiles.front().x;
    float minY = tiles.front().y;
    for (const TileInfo& tile : tiles) {
        minX = std::min(minX, tile.x);
        minY = std::min(minY, tile.y);
    }
    for (TileInfo& tile : tiles) {
        tile.x -= minX;
        tile.y -= minY;
    }
}

// Adds a tile to an empty cell, and retextures a filled cell only when its texture differs.
// Holding the button over one cell therefore adds no duplicates.
void paint(TileEditorState& state, int i, int j) {
    // A tile without a texture would be drawn black and saved without a name.
    if (state.selectedTextureName.empty()) return;
    auto tile = tileAt(state.tiles, i, j);
    if (tile == state.tiles.end()) {
        state.tiles.push_back(TileInfo{static_cast<float>(i), static_cast<float>(j), state.selectedTextureId,
                                       state.selectedTextureName});
    } else if (tile->textureId != state.selectedTextureId) {
        tile->textureId = state.selectedTextureId;
        tile->name = state.selectedTextureName;
    }
}

// The buttons are read while held, so a drag paints or erases every cell it passes. Right wins
// over middle, and middle wins over left.
void handleMouse(TileEditorState& state, ImVec2 origin, int cells) {
    const bool left = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const bool right = ImGui::IsMouseDown(ImGuiMouseButton_Right);
    const bool middle = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    if (!left && !right && !middle) return;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // With origin x 100, cell size 32 and mouse x 170, the column is floor(70/32) = 2.
    const float column = std::floor((mouse.x - origin.x) / state.cellSize);
    const float row = std::floor((mouse.y - origin.y) / state.cellSize);
    // The strip beyond the last whole cell, and a canvas without any, hold no cell.
    if (!(column >= 0.0f && row >= 0.0f && column < static_cast<float>(cells) &&
          row < static_cast<float>(cells)))
        return;
    const int i = static_cast<int>(column);
    const int j = static_cast<int>(row);
    if (right) {
        auto tile = tileAt(state.tiles, i, j);
        if (tile != state.tiles.end()) state.tiles.erase(tile);
    } else if (middle) {
        shiftToOrigin(state.tiles);
    } else {
        paint(state, i, j);
    }
}

void drawCanvas(TileEditorState& state) {
    zoom(state);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 size = ImGui::GetContentRegionAvail();
    // The invisible button refuses an empty size; a squeezed window keeps a one-pixel canvas.
    size.x = std::max(size.x, 1.0f);
    size.y = std::max(size.y, 1.0f);
    const ImVec2 end(origin.x + size.x, origin.y + size.y);
    const float cell = state.cellSize;
    // Counts whole cells along the longer side, so the grid is square; on the shorter side it is
    // cut by the clip rect. A 500×300 canvas with 32-pixel cells gives 15.
    const int cells = static_cast<int>(std::max(size.x, size.y) / cell);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(origin, end, true);
    const ImU32 grey = IM_COL32(50, 50, 50, 255);
    // cells + 1 lines in each direction bound cells cells.
    for (int i = 0; i <= cells; ++i) {
        const float offset = static_cast<float>(i) * cell;
        draw->AddLine(ImVec2(origin.x + offset, origin.y), ImVec2(origin.x + offset, end.y), grey, 1.0f);
        draw->AddLine(ImVec2(origin.x, origin.y + offset), ImVec2(end.x, origin.y + offset), grey, 1.0f);
    }
    for (const TileInfo& tile : state.tiles) {
        // A nameless tile read from a file has no texture to show; the cell stays paintable.
        if (tile.name.empty()) continue;
        // Tile positions are in cells, so they are scaled by the current cell size and painted
        // tiles follow the zoom.
        const ImVec2 from(origin.x + tile.x * cell, origin.y + tile.y * cell);
        draw->AddImage(guiTexture(tile.textureId), from, ImVec2(from.x + cell, from.y + cell), UV_TOP_LEFT,
                       UV_BOTTOM_RIGHT);
    }
    draw->PopClipRect();
    // Drawn after the clip rect is popped, so the border is not cut off.
    draw->AddRect(origin, end, IM_COL32(255, 255, 255, 255));

    // Submitted after drawing and covering the canvas, so clicks land on an item rather than on
    // the window background, and its hover state gates the mouse handling.
    ImGui::InvisibleButton("Tiler", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    editor::probeItem("Tiler");
    if (ImGui::IsItemHovered()) handleMouse(state, origin, cells);
}

// Writes the painted tiles into the target's Tiles, rebuilds it, flips the window's open flag (it
// is open when pressed) and clears the editor state.
void finishEdit(bool* open) {
    TileEditorState& state = tileEditorState();
    Entity* target = tileEditorTarget();
    Tiles* tiles = target ? target->getComponent<Tiles>() : nullptr;
    if (!tiles) {
        // Caught when the window is drawn; kept here for a target that went within this frame.
        std::cout << "Tile Editor: the tiles being edited are gone; use Apply for a new tile object"
                  << std::endl;
        state.hasTarget = state.editExisting = false;
        return;
    }
    *open = !*open;
    tiles->tiles = state.tiles;
    tiles->rebuild();
    clearTileEditor();
}

// An "Edit" whose entity or Tiles component went away turns into an "Apply": the painting stays.
void dropLostTarget(TileEditorState& state) {
    if (!state.editExisting) return;
    const Entity* target = tileEditorTarget();
    if (target && target->hasComponent<Tiles>()) return;
    std::cout << "Tile Editor: the tiles being edited are gone; Apply makes a new tile object" << std::endl;
    state.hasTarget = state.editExisting = false;
}

// Shows Edit only while an existing target is being edited, and Apply otherwise.
void drawButtons(bool* open) {
    TileEditorState& state = tileEditorState();
    ImGui::BeginGroup();
    const float width = ImGui::GetContentRegionAvail().x;
    if (state.editExisting) {
        if (ImGui::Button("Edit", ImVec2(width, 50.0f))) finishEdit(open);
        editor::probeItem("Edit");
    } else {
        // Without a new entity the painting stays in the editor.
        if (ImGui::Button("Apply", ImVec2(width, 50.0f)) && applyTileObject()) {
            *open = !*open;
            clearTileEditor();
        }
        editor::probeItem("Apply");
    }
    // Empties only the editor's tiles; the entity keeps its Tiles until Edit or Apply writes to
    // it.
    if (ImGui::Button("Delete", ImVec2(width, 50.0f))) state.tiles.clear();
    editor::probeItem("Delete");
    ImGui::EndGroup();
}

// Wraps the buttons by estimating widths. start is the first button plus the window padding, and
// each later button adds step; once running reaches the window width, the button starts a new
// line. With spacing 8, frame padding 4 and window padding 8, step is 116 and start is 124; in a
// 400-pixel window, buttons sit at 240 and 356, and the next (472) wraps.
void drawTextureList() {
    TileEditorState& state = tileEditorState();
    ImGui::BeginChild("##Childy", ImVec2(0.0f, 0.0f), true);
    ImGui::Text("Texture List");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float step = style.ItemSpacing.x + TEXTURE_BUTTON + 2.0f * style.FramePadding.x;
    const float start = 2.0f * style.WindowPadding.x + TEXTURE_BUTTON + 2.0f * style.FramePadding.x;
    float running = start;
    const float windowWidth = ImGui::GetWindowWidth();
    const std::vector<Texture*>& table = TextureStore::getTextureTable();
    bool first = true;
    for (std::size_t n = 0; n < table.size(); ++n) {
        const Texture* texture = table[n];
        if (!texture) continue;
        if (!first) {
            running += step;
            if (running < windowWidth)
                ImGui::SameLine();
            else
                running = start;
        }
        first = false;
        // IDs by table index, so two entries with the same texture still get separate buttons.
        ImGui::PushID(static_cast<int>(n));
        if (ImGui::ImageButton(guiTexture(texture->getId()), ImVec2(TEXTURE_BUTTON, TEXTURE_BUTTON),
                               UV_TOP_LEFT, UV_BOTTOM_RIGHT, -1, CLEAR, WHITE)) {
            state.selectedTextureId = texture->getId();
            state.selectedTextureName = shortTextureName(texture->getPath());
        }
        editor::probeItem(texture->getPath().c_str());
        ImGui::PopID();
    }
    ImGui::EndChild();
}

} // namespace

// A single instance, built on the first call and shared by every function here.
TileEditorState& tileEditorState() {
    static TileEditorState state;
    return state;
}

// Turns backslashes into slashes and keeps the text from the first "res" onward:
// "D:\proj\res\tiles\grass.png" becomes "res/tiles/grass.png". A path without "res" only has its
// slashes converted.
std::string shortTextureName(const std::string& path) {
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::size_t res = name.find("res");
    return res == std::string::npos ? name : name.substr(res);
}

// Always enters Edit mode. With a null entity hasTarget is false, so dropLostTarget turns the
// session into Apply on the next draw.
void openTileEditor(const std::vector<TileInfo>& tiles, Entity* entity) {
    TileEditorState& state = tileEditorState();
    state.tiles = tiles;
    state.hasTarget = entity != nullptr;
    state.targetId = entity ? entity->id : 0;
    state.targetLife = entity ? entity->liveId() : LiveId{};
    state.editExisting = true;
    state.fromEntity = true;
}

// Leaves the selected texture and the frame guard alone, so the next painting keeps the chosen
// texture.
void clearTileEditor() {
    TileEditorState& state = tileEditorState();
    state.tiles.clear();
    state.hasTarget = false;
    state.targetId = 0;
    state.targetLife = LiveId{};
    state.editExisting = false;
    state.fromEntity = false;
}

// Returns null when there is no target, no factory, or the live record has ended. Otherwise it
// searches the active entities, then the blueprints, for the same id, slot and generation.
Entity* tileEditorTarget() {
    const TileEditorState& state = tileEditorState();
    const factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!state.hasTarget || !factory || !LiveRecord::isAlive(state.targetLife)) return nullptr;
    // A reloaded level numbers its entities again: the number alone may name another one.
    const auto isTarget = [&state](const Entity* entity) {
        if (!entity || entity->id != state.targetId) return false;
        const LiveId life = entity->liveId();
        return life.slot == state.targetLife.slot && life.generation == state.targetLife.generation;
    };
    for (Entity* entity : factory->getActiveEntities())
        if (isTarget(entity)) return entity;
    // The Tiles panel of a prefab opens the editor on the blueprint.
    for (const auto& blueprint : factory->getBlueprints())
        if (isTarget(blueprint.second)) return blueprint.second;
    return nullptr;
}

// If the entity or its Transform cannot be made, nothing is added and null is returned. A failed
// Tiles allocation still adds the entity without tiles. If addToLevel fails, the entity is
// destroyed and null returned, so Apply keeps the painting.
Entity* applyTileObject() {
    factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return nullptr;
    EditorState::clearSelection();
    Entity* entity = memory::create<Entity>(true, false);
    Transform* transform =
        entity ? allocateComponent<Transform>(entity, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f) : nullptr;
    if (!entity || !transform) {
        memory::destroy(transform);
        memory::destroy(entity);
        std::cout << "Tile Editor: no room for a new tile object; nothing applied" << std::endl;
        return nullptr;
    }
    entity->id = factory->takeId();
    entity->name = tork::factory::EntityFactory::defaultName(entity->id);
    entity->selected = true;
    entity->addComponent(transform);
    if (Tiles* tiles = allocateComponent<Tiles>(entity, tileEditorState().tiles))
        entity->addComponent(tiles);
    else
        std::cout << "Tile Editor: no room for the tiles; the tile object is empty" << std::endl;
    if (!factory->addToLevel(entity)) {
        memory::destroy(entity);
        return nullptr;
    }
    factory->registerPlaced(entity, false);
    return entity;
}

// Draws at most once per frame and ImGui context, so a second call in the same frame submits no
// second window. dropLostTarget runs before the buttons, so they match the current target.
void drawTileEditor(bool* open) {
    TileEditorState& state = tileEditorState();
    const int frame = ImGui::GetFrameCount();
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (state.lastDrawnFrame == frame && state.lastContext == context) return;
    state.lastDrawnFrame = frame;
    state.lastContext = context;
    dropLostTarget(state);
    ImGui::SetNextWindowSize(ImVec2(900.0f, 600.0f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Tile Editor Window", open, ImGuiWindowFlags_MenuBar)) {
        ImGui::End();
        return;
    }
    // Two columns with a movable border: the controls on the left and the canvas on the right.
    ImGui::Columns(2, nullptr, true);
    ImGui::Text("Selected Texture: %s", state.selectedTextureName.c_str());
    if (state.selectedTextureName.empty()) {
        ImGui::TextWrapped("%s", NO_TEXTURE_HINT);
        editor::probeItem(NO_TEXTURE_HINT);
    }
    // Only shows the chosen texture; its click result is not used.
    ImGui::ImageButton(guiTexture(state.selectedTextureId), ImVec2(TEXTURE_BUTTON, TEXTURE_BUTTON),
                       UV_TOP_LEFT, UV_BOTTOM_RIGHT, -1, CLEAR, WHITE);
    ImGui::SameLine();
    drawButtons(open);
    drawTextureList();
    ImGui::NextColumn();
    drawCanvas(state);
    ImGui::Columns(1);
    ImGui::End();
}

} // namespace tork
