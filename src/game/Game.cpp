#include "game/Game.h"

#include <iostream>

#include "core/MemoryManager.h"
#include "core/Message.h"
#include "core/ProfileScope.h"
#include "entity/EntityFactory.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "platform/InputSystem.h"
#include "scripting/LuaState.h"

using tork::SceneState;

Game::Game() = default;

Game::~Game() = default;

void Game::handleMessage(tork::msg::Message* message) {
    if (!message || message->id != tork::msg::MOUSE_WHEEL) return;
    // While the game runs the wheel belongs to the scripts.
    if (state == SceneState::EDITOR_PAUSE || state == SceneState::START)
        tork::GameCamera::getInstance()->onMouseWheel();
}

void Game::update(float dt, int* steps) {
    (void)dt;
    tork::ProfileScope scope("Scene Base", true);
    // The frame clock's count of due steps, as the engine hands it to every system.
    const int due = steps ? *steps : 0;
    if (cursor.getActive())
        if (const tork::input::InputSystem* input = tork::input::InputSystem::get())
            cursor.update(tork::Vec3(input->getCursorPosition(true)));
    for (int i = 0; i < due; ++i) {
        updateCamera();
        if (debugDraw) drawDebugOverlay();
        if (transitioning) updateTransition();
    }
}

void Game::init() {
    cursor.init("res/graphics/item/item_glove_tool_sheet.png", 75.0f, 75.0f);
    GameSceneBase::init();
    if (tork::factory::EntityFactory* entityFactory = tork::factory::EntityFactory::get())
        entityFactory->loadLevel(levelPath);
    if (tork::LuaState* lua = hooks.scriptState ? hooks.scriptState() : nullptr) {
        cursor.publish(*lua);
        transitions.publish(*lua);
    }

    tork::Graphics* graphics = tork::Graphics::get();
    if (playOnStart) {
        // The editor goes off for good: never under a test that only its Stop can end.
        if (!editorTest) {
            tork::msg::Message editorOff(tork::msg::EDITOR_UI_OFF);
            if (graphics) graphics->handleMessage(&editorOff);
        }
        setState(SceneState::PLAY, false);
    } else if (state != SceneState::PLAY && graphics) {
        graphics->setEditorViewport();
    }
    onStateChanged();
    loadPending = false;
    tork::memory::printMemoryReport(std::cerr);
}

void Game::onStateChanged() {
    cursor.setActive(state == SceneState::PLAY);
}

void Game::unload() {
    // The held lure goes with the level.
    cursor.forgetHeld();
    if (tork::factory::EntityFactory* entityFactory = tork::factory::EntityFactory::get())
        entityFactory->unloadLevel();
}

void Game::reportMemory() {
    tork::memory::printMemoryReport(std::cerr);
}
