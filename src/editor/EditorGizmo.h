// The editor's mouse tool in the game view: picks the top entity under the mouse, moves the
// marked entities (optionally snapped to the grid), scales and rotates them, and outlines the box
// of the entity being handled.
#pragma once

namespace tork {

// Once per editor frame, before the menu bar.
void updateEditorGizmo();

// Set by the Transform panel while one of its position fields is dragged: moves wait.
extern bool transformFieldActive;

} // namespace tork
