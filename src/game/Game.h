// The game's own scene: loads the current level at every initialisation, publishes the fade
// object to the scripts, starts play when asked to, and each frame runs the scene's fixed-step
// work: camera, debug overlay and level change.
#pragma once

#include <string>

#include "game/CursorObject.h"
#include "game/GameSceneBase.h"

class Game : public tork::GameSceneBase {
public:
    Game();
    ~Game() override;

    // MOUSE_WHEEL zooms the camera in EDITOR_PAUSE and the start state; nothing else is handled.
    void handleMessage(tork::msg::Message* message) override;
    // The cursor follows the mouse once a frame while it is shown; then the due steps (*steps, as
    // the frame clock counts them): camera, then the debug overlay when on, then the level change
    // when one runs, once per step.
    void update(float dt, int* steps) override;
    // The cursor, the fade quad, the level at levelPath, the Lua globals "Cursor" and
    // "Transition", then PLAY when playOnStart is set (the editor switched off unless an editor
    // test runs) or the editor viewport otherwise, and the memory manager's report on the error
    // stream.
    void init() override;
    void onStateChanged() override;
    // The entity factory unloads the level.
    void unload() override;
    // The memory manager's report on the error stream.
    void reportMemory() override;

    tork::CursorObject& getCursor() { return cursor; }

    // The in-game pointer with its tools; the Lua global "Cursor".
    tork::CursorObject cursor;
};
