// The editor's process-wide state: which windows are shown, the play controls, the mouse tool
// and its grid, and whether the selection marks mean scene entities or a prefab.
#pragma once

#include <optional>
#include <string>

#include "core/Enums.h"
#include "graphics/GameCamera.h"

namespace tork {

enum GizmoMode : int {
    SELECT = 0,
    MOVE = 1,
    SCALE = 2,
    ROTATE = 3,
};

struct EditorState {
    static constexpr int SNAP_STEP_MIN = 1;
    static constexpr int SNAP_STEP_MAX = 100;

    static bool showInspector;
    static bool showGameScene; // only the menu entry's flag: nothing draws such a window
    static bool showHierarchy;
    static bool showDirectory;
    static bool showAllWindows; // the other four are derived from it every frame
    static bool showTileEditor;
    static bool showDemo;
    static PlayState playState;
    static GizmoMode gizmoMode;
    static bool snapping;
    static int snapStep; // world units, kept in SNAP_STEP_MIN..SNAP_STEP_MAX
    static bool fullscreenOnPlay;
    static bool colliderVisible;
    static bool sceneSelection; // the marks refer to scene entities, else to a prefab
    // The level Stop reloads after a Play (the snapshot), whatever level a script has changed
    // to since; empty when no test runs.
    static std::string stopLevelPath;
    // The scene's level change count when the level being played was the designer's: a test
    // whose scene has changed level since plays another level.
    static unsigned testLevelChanges;
    // The camera as it stood when the test began; the end of the test puts it back, since the
    // level's scripts move, zoom and re-project it as they play.
    static std::optional<GameCamera::Placement> cameraBeforeTest;

    // Back to the start values (a new editor session; tests).
    static void reset();
    // The snap step brought back into its range, whatever was typed.
    static void clampSnapStep();
    // Unmarks every entity of the running level and every blueprint; the marks then refer to
    // the scene again.
    static void clearSelection();
    // Unmarks the running level's entities only.
    static void clearSceneMarks();
    // Unmarks every blueprint only.
    static void clearPrefabMarks();
};

} // namespace tork
