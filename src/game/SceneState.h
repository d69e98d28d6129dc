// What the running scene is doing; the other systems decide from it what to simulate.
#pragma once

namespace tork {

enum class SceneState : int {
    PLAY = 0,         // the game runs: AI, physics, collision and scripts
    EDITOR_PAUSE = 1, // the editor has paused a running test
    GAME_PAUSE = 2,   // a script has paused the game: scripts still run, the simulation does not
    START = 3,        // loaded, not started; it has no Lua name
};

} // namespace tork
