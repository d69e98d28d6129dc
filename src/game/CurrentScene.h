// The process-wide current scene: the one every system asks for the scene state.
#pragma once

#include "game/SceneState.h"

namespace tork {

class GameSceneBase;

// Not owning; the scene clears it when it is destroyed.
void setCurrentScene(GameSceneBase* scene);
GameSceneBase* getCurrentScene();
// The current scene's state; the start state while there is no scene.
SceneState currentSceneState();

} // namespace tork
