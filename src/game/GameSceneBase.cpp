#include "game/GameSceneBase.h"

#include <iostream>

#include "audio/Sound.h"
#include "core/FileReader.h"
#include "core/Message.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "game/CurrentScene.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "platform/WindowSystem.h"
#include "simulation/AI.h"
#include "simulation/Collider.h"

namespace tork {

GameSceneBase::GameSceneBase() = default;

GameSceneBase::~GameSceneBase() {
    if (getCurrentScene() == this) setCurrentScene(nullptr);
    // The factory may outlive the scene; it must not keep reading a freed string.
    factory::EntityFactory* entityFactory = factory::EntityFactory::get();
    if (entityFactory && &entityFactory->getLevelPath() == &levelPath) entityFactory->bindLevelPath(nullptr);
}

void GameSceneBase::init() {
    const WindowSystem* window = WindowSystem::get();
    const int width = window ? window->getClientWidth() : 0;
    const int height = window ? window->getClientHeight() : 0;
    transitions.init(FADE_TEXTURE, static_cast<float>(width * FADE_SIZE_FACTOR),
                     static_cast<float>(height * FADE_SIZE_FACTOR), FADE_LAYER);
    if (Graphics* graphics = Graphics::get())
        graphics->getHooks().sceneState = [] { return static_cast<int>(currentSceneState()); };
}

void GameSceneBase::sendReloadScripts() {
    ++scriptReloads;
    msg::Message reload(msg::RELOAD_SCRIPTS);
    if (hooks.sendToScripts) hooks.sendToScripts(reload);
}

void GameSceneBase::stopAllMusic() {
    if (hooks.stopAllMusic)
        hooks.stopAllMusic();
    else
        Sound::getInstance()->stopAllMusic();
}

void GameSceneBase::setState(const SceneState& newState, const bool& fullViewport) {
    // Copies: the arguments may be this scene's own fields, which the effects change.
    const SceneState next = newState;
    const bool full = fullViewport;
    const SceneState old = state;
    state = next;
    Graphics* graphics = Graphics::get();
    switch (next) {
    case SceneState::PLAY:
        // From EDITOR_PAUSE, or GAME_PAUSE without a new level, the scripts go on with their state.
        if (old == SceneState::PLAY || old == SceneState::START ||
            (old == SceneState::GAME_PAUSE && loadPending))
            sendReloadScripts();
        onStateChanged();
        if (full && graphics) graphics->setFullViewport();
        break;
    case SceneState::EDITOR_PAUSE:
        if (graphics) graphics->setEditorViewport();
        break;
    case SceneState::GAME_PAUSE:
        break;
    case SceneState::START:
        unload();
        init();
        stopAllMusic();
        if (graphics) graphics->setEditorViewport();
        break;
    default:
        break;
    }
}

void GameSceneBase::loadSceneFromScript(const std::string& path, const float& t) {
    // Scripts name levels as they name script files: under res/, never outside it.
    if (!FileReader::isResourcePath(path)) {
        std::cerr << "Scene: cannot load \"" << path
                  << "\": a level file must be a relative path under res/ without \"..\"" << std::endl;
        return;
    }
    loadScene(path, t);
}

void GameSceneBase::loadScene(const std::string& path, const float& t) {
    const std::string requested = path;
    const float seconds = t;
    fadeTime = seconds;
    nextLevelPath = requested;
    loadPending = true;
    // During the fade-in the fade object belongs to the fade-in; the request waits for its end.
    if (transitioning && fadingIn) {
        changeQueued = true;
        return;
    }
    transitions.fadeOut(seconds);
    transitioning = true;
}

void GameSceneBase::cancelLevelChange() {
    transitioning = false;
    fadingIn = false;
    changeQueued = false;
    loadPending = false;
    nextLevelPath.clear();
    transitions.stop();
}

void GameSceneBase::setDebugDraw(const bool& on) {
    debugDraw = on;
    if (Graphics* graphics = Graphics::get()) graphics->setDebugDraw(on);
}

void GameSceneBase::updateCamera() {
    GameCamera* camera = GameCamera::getInstance();
    if (state == SceneState::EDITOR_PAUSE || state == SceneState::START) {
        if (hooks.keyTriggered && hooks.keyTriggered(KEY_R)) camera->reset();
        camera->updateDebugControls();
    }
    camera->update();
}

void GameSceneBase::updateTransition() {
    transitions.update();
    if (!fadingIn && !transitions.isActive()) {
        // Full black: the swap happens behind it.
        fadingIn = true;
        stopAllMusic();
        stopAllMusic();
        GameCamera* camera = GameCamera::getInstance();
        if (camera->projection == PERSP) camera->toggleProjection();
        camera->reset();
        unload();
        levelPath = nextLevelPath;
        ++levelChanges;
        const unsigned reloadsBefore = scriptReloads;
        init();
        // Without play-on-start nothing in init reloads the scripts, and a game running on would
        // be left with the new level's scripts never loaded.
        if (scriptReloads == reloadsBefore && (state == SceneState::PLAY || state == SceneState::GAME_PAUSE))
            sendReloadScripts();
        transitions.fadeIn(fadeTime);
        transitioning = true;
        return;
    }
    if (fadingIn && !transitions.isActive()) {
        transitioning = false;
        fadingIn = false;
        if (changeQueued) {
            changeQueued = false;
            transitions.fadeOut(fadeTime);
            transitioning = true;
        }
    }
}

void GameSceneBase::drawDebugOverlay() {
    Graphics* graphics = Graphics::get();
    const factory::EntityFactory* entityFactory = factory::EntityFactory::get();
    if (!graphics || !entityFactory) return;
    // Inactive entities too: the overlay shows what the level holds.
    for (Entity* entity : entityFactory->getActiveEntities()) {
        if (!entity) continue;
        if (Collider* collider = entity->getComponent<Collider>())
            graphics->addColliderDebugShape(&collider->box, collider);
        if (AI* ai = entity->getComponent<AI>()) {
            graphics->addDebugShape(&ai->detectionBox);
            if (ai->getType() == FROG) graphics->addDebugShape(&ai->singBox);
        }
    }
}

} // namespace tork
