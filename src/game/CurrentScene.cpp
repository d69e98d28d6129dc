/*
 * Keeps a scene pointer without owning it: setCurrentScene stores it and the two getters only read
 * it.
 */
#include "game/CurrentScene.h"

#include "game/GameSceneBase.h"

namespace tork {

namespace {
GameSceneBase* currentScene = nullptr;
}

void setCurrentScene(GameSceneBase* scene) {
    currentScene = scene;
}

GameSceneBase* getCurrentScene() {
    return currentScene;
}

SceneState currentSceneState() {
    return currentScene ? currentScene->getState() : SceneState::START;
}

} // namespace tork
