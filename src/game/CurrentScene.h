// The process-wide current scene: the one every system asks for the scene state.
#pragma once

#include <functional>
#include <utility>

#include "game/SceneState.h"

namespace tork {

class GameSceneBase;

// Not owning; the scene clears it when it is destroyed.
void setCurrentScene(GameSceneBase* scene);
GameSceneBase* getCurrentScene();
// The current scene's state; the start state while there is no scene.
SceneState currentSceneState();

// Where a system reads the scene state: the current scene, unless a test or a benchmark has
// given it a function of its own.
class SceneStateSource {
public:
    using Function = std::function<SceneState()>;

    // An empty function goes back to the current scene.
    void set(Function function) { read = std::move(function); }
    SceneState get() const { return read ? read() : currentSceneState(); }
    bool isPlaying() const { return get() == SceneState::PLAY; }

private:
    Function read;
};

} // namespace tork
