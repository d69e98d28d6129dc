// The game's own scene: loads the current level at every initialisation, publishes the fade
// object to the scripts, starts play when asked to, and each frame runs the scene's fixed-step
// work: camera, debug overlay and level change.
#pragma once

#include <string>

#include "game/GameSceneBase.h"

class Game : public tork::GameSceneBase {
public:
    Game();
    ~Game() override;

    // MOUSE_WHEEL zooms the camera in EDITOR_PAUSE and the start state; nothing else is handled.
    void handleMessage(tork::msg::Message* message) override;
    // The due steps (*steps, as the frame clock counts them): camera, then the debug overlay when
    // on, then the level change when one runs, once per step.
    void update(float dt, int* steps) override;
    // The fade quad, the level at levelPath, the Lua global "Transition", then PLAY when
    // playOnStart is set (the editor switched off) or the editor viewport otherwise, and the
    // memory manager's report on the error stream.
    void init() override;
    void onStateChanged() override;
    // The entity factory unloads the level.
    void unload() override;
    // The memory manager's report on the error stream.
    void reportMemory() override;
};
