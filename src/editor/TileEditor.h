// The tile editor: paints a tile map on a square grid and turns it into a new entity with a
// Transform and a Tiles component ("Apply"), or writes it back into the Tiles component it was
// loaded from ("Edit").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LiveRecord.h"
#include "simulation/Tiles.h"

struct ImGuiContext;

namespace tork {

class Entity;

struct TileEditorState {
    // Zoom stops here: a smaller cell makes the grid and its hit search grow without bound, a
    // larger one leaves no whole cell on the canvas.
    static constexpr float MIN_CELL_SIZE = 8.0f;
    static constexpr float MAX_CELL_SIZE = 512.0f;

    std::vector<TileInfo> tiles;
    unsigned selectedTextureId = 0;
    std::string selectedTextureName;
    // The entity whose Tiles "Edit" writes to, kept by number and life record rather than by
    // pointer: it may be deleted (a removed component, a reloaded level) while the editor waits.
    std::uint32_t targetId = 0;
    LiveId targetLife;
    bool hasTarget = false;
    bool editExisting = false;
    // The painting began as a copy of an entity's tiles: a new tile object must not start from
    // it, even after that entity went away and "Edit" became "Apply".
    bool fromEntity = false;
    float cellSize = 64.0f;
    // Both openers' flags may be set: the window is drawn once a GUI frame.
    int lastDrawnFrame = -1;
    const ImGuiContext* lastContext = nullptr;
};

TileEditorState& tileEditorState();

// The window; open is its close flag, toggled by "Apply" and "Edit".
void drawTileEditor(bool* open);
// Loads a copy of a Tiles component's list and makes its entity the target of "Edit".
void openTileEditor(const std::vector<TileInfo>& tiles, Entity* entity);
void clearTileEditor();
// A new level entity with a Transform at the origin and a Tiles component of the edited list,
// handed to the systems as a placed entity. Null, after one line, when there is no room.
Entity* applyTileObject();
// The entity "Edit" writes to, while it is still in the running level or a blueprint; null
// otherwise.
Entity* tileEditorTarget();
// The edited list cut to texture names from "res" on, with forward slashes.
std::string shortTextureName(const std::string& path);

} // namespace tork
