// The root of the editor: the open editor windows, the mouse tool and its keys, the main menu
// bar with the scene commands, window toggles, tool buttons and play controls, and the drop
// zone through which a dragged prefab enters the running level.
#pragma once

#include <string>

namespace tork {

class Entity;

constexpr const char* SNAPSHOT_PATH = "res/json/tmpFile.json";
constexpr const char* EMPTY_SCENE_PATH = "res/json/empty.json";

// The graphics system's fourth editor callback.
void drawMainMenuBar();

// The commands behind the menu bar's buttons, as the buttons run them.
void editorPlay();
void editorStop();
void editorNewScene();
void editorQuickSave();
// Opens the dialog; the scene reloads when the user confirms, nothing happens on cancel.
void editorLoadScene();
void editorSaveScene();
// Places an instance of the named blueprint at a world position in the running level and hands
// it to the systems its components need. Null, after one line, when nothing was placed.
Entity* placePrefab(const std::string& blueprintName, float x, float y);

} // namespace tork
