/*
 * Defines every static member of EditorState with its start value. reset writes the same values
 * back. The clear helpers walk the factory's active entities or blueprints, skip null entries, and
 * do nothing when no factory exists.
 */
#include "editor/EditorState.h"

#include <algorithm>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"

namespace tork {

bool EditorState::showInspector = true;
bool EditorState::showGameScene = true;
bool EditorState::showHierarchy = true;
bool EditorState::showDirectory = true;
bool EditorState::showAllWindows = true;
bool EditorState::showTileEditor = false;
bool EditorState::showDemo = false;
PlayState EditorState::playState = STOP;
GizmoMode EditorState::gizmoMode = SELECT;
bool EditorState::snapping = false;
// The start value 5 lies inside SNAP_STEP_MIN..SNAP_STEP_MAX, which is 1..100.
int EditorState::snapStep = 5;
bool EditorState::fullscreenOnPlay = false;
bool EditorState::colliderVisible = false;
bool EditorState::sceneSelection = false;
std::string EditorState::stopLevelPath;
unsigned EditorState::testLevelChanges = 0;
std::optional<GameCamera::Placement> EditorState::cameraBeforeTest;

// These values must match the initializers above, or a reset session would start differently from
// a fresh one.
void EditorState::reset() {
    showInspector = showGameScene = showHierarchy = showDirectory = showAllWindows = true;
    showTileEditor = showDemo = false;
    playState = STOP;
    gizmoMode = SELECT;
    snapping = false;
    snapStep = 5;
    fullscreenOnPlay = colliderVisible = sceneSelection = false;
    stopLevelPath.clear();
    testLevelChanges = 0;
    cameraBeforeTest.reset();
}

void EditorState::clampSnapStep() {
    // For example, a typed 0 becomes 1, and a typed 250 becomes 100.
    snapStep = std::clamp(snapStep, SNAP_STEP_MIN, SNAP_STEP_MAX);
}

void EditorState::clearSceneMarks() {
    if (factory::EntityFactory* factory = factory::EntityFactory::get())
        for (Entity* entity : factory->getActiveEntities())
            if (entity) entity->selected = false;
}

void EditorState::clearPrefabMarks() {
    if (factory::EntityFactory* factory = factory::EntityFactory::get())
        for (const auto& blueprint : factory->getBlueprints())
            if (blueprint.second) blueprint.second->selected = false;
}

void EditorState::clearSelection() {
    clearSceneMarks();
    clearPrefabMarks();
    // This is set even when no factory exists and nothing was unmarked; the gizmo's pick sets it
    // back to false right after when a click finds no entity.
    sceneSelection = true;
}

} // namespace tork
