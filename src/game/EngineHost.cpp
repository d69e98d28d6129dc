#include "game/EngineHost.h"

#include <iostream>

#include "audio/Sound.h"
#include "core/Engine.h"
#include "editor/EditorSetup.h"
#include "entity/EntityFactory.h"
#include "game/CurrentScene.h"
#include "game/CursorObject.h"
#include "game/GameSceneBase.h"
#include "game/Transitions.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptInterface.h"
#include "scripting/ScriptSystem.h"
#include "simulation/AISystem.h"
#include "simulation/CollisionSystem.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"

namespace tork {

namespace {
constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;
} // namespace

EngineHost::EngineHost(const std::string& configPath)
    : engine(std::make_unique<Engine>()), config(readConfig(configPath)) {
    // A window of 0 x 0 would give the camera infinite projections; a usable size is the safe reading.
    if (config.width <= 0 || config.height <= 0) {
        std::cerr << configPath << ": no usable \"resolution\" (" << config.width << " x " << config.height
                  << "), using " << DEFAULT_WIDTH << " x " << DEFAULT_HEIGHT << std::endl;
        config.width = DEFAULT_WIDTH;
        config.height = DEFAULT_HEIGHT;
    }
}

EngineHost::~EngineHost() {
    // After a failed start run() never happened; the systems still go, in reverse order, and a
    // scene that never reached the engine goes before them, as it would have in the engine.
    ownScene.reset();
    engine.reset();
}

// The input system maps the mouse through the viewport and the camera that drawing uses, and
// the camera reads the keys the input system polls.
void EngineHost::connectInputAndDrawing(input::InputSystem& input) {
    input.setViewportSource([] {
        const Graphics* graphics = Graphics::get();
        if (!graphics) return input::Viewport{};
        return input::Viewport{graphics->getViewportX(), graphics->getViewportY(),
                               graphics->getViewportWidth(), graphics->getViewportHeight()};
    });
    input.setCameraSource([] {
        const GameCamera* camera = GameCamera::getInstance();
        return input::CameraView{camera->zoom, camera->x, camera->y};
    });
    input.setKeyboardCapture([] {
        const Graphics* graphics = Graphics::get();
        return graphics != nullptr && graphics->guiTakesText();
    });
    input.setMouseCapture([] {
        const Graphics* graphics = Graphics::get();
        return graphics != nullptr && graphics->guiWantsMouse();
    });
    // Keys typed into an editor field are not camera controls.
    GameCamera::setKeyDownQuery([](int key) {
        input::InputSystem* keys = input::InputSystem::get();
        return keys != nullptr && !keys->isKeyboardCaptured(key) && keys->getKeyDown(key);
    });
}

// The scene hands RELOAD_SCRIPTS and its Lua globals to the scripting system, reads keys from the
// input system, and is what the scripts see as "Scene"; the scripts run by the scene's state.
void EngineHost::connectSceneAndScripts(GameSceneBase& gameScene, ScriptSystem& scripting) {
    GameSceneBase::Hooks& hooks = gameScene.getHooks();
    hooks.sendToScripts = [](msg::Message& message) {
        if (ScriptSystem* scripts = ScriptSystem::get()) scripts->handleMessage(&message);
    };
    hooks.scriptState = []() -> LuaState* {
        ScriptSystem* scripts = ScriptSystem::get();
        return scripts ? &scripts->getLuaState() : nullptr;
    };
    hooks.keyTriggered = [](int key) {
        input::InputSystem* keys = input::InputSystem::get();
        return keys != nullptr && !keys->isKeyboardCaptured(key) && keys->getKeyTrigger(key);
    };
    scripting.setSceneStateSource([] { return static_cast<int>(currentSceneState()); });
}

bool EngineHost::checkResourceFolder(const std::filesystem::path& dir, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir / "res", ec)) return true;
    err << "no res/ folder in " << dir.string()
        << ": start the game from the folder that holds res/, or use scripts/run" << std::endl;
    return false;
}

void EngineHost::setScene(std::unique_ptr<GameSceneBase> gameScene) {
    ownScene = std::move(gameScene);
    scene = ownScene.get();
    if (scene) scene->setPlayOnStart(config.playOnStart);
}

int EngineHost::init(const std::string& caption) {
    auto* window = engine->addSystem(
        std::make_unique<WindowSystem>(caption, config.fullscreen, config.width, config.height));
    const bool windowOpen = window->isOpen();
    // Added before the scripting system adds its own at init, so the music is muted or back at
    // full volume before the scripts hear of the focus change.
    window->addFocusListener(
        [](bool focused) { Sound::getInstance()->setMusicVolume(focused ? 1.0f : 0.0f); });
    auto* input = engine->addSystem(std::make_unique<input::InputSystem>());
    // The simulation runs before drawing, so a frame shows the steps it has just taken.
    auto* ai = engine->addSystem(std::make_unique<ai::AISystem>());
    auto* physics = engine->addSystem(std::make_unique<physics::PhysicsSystem>());
    auto* collision = engine->addSystem(std::make_unique<collision::CollisionSystem>());
    // Step by step, so that a frame that catches up several steps moves nothing differently:
    // integrating them all before the first contact let a falling body pass through the ground.
    engine->stepTogether({ai, physics, collision});
    // A body brought back from below the level is set down where the camera looks, if it can.
    collision->setViewSource([](collision::CollisionSystem::ViewBounds& view) {
        const GameCamera* camera = GameCamera::getInstance();
        const WindowSystem* window = WindowSystem::get();
        if (!camera || !window) return false;
        const float halfWidth = static_cast<float>(window->getReferenceWidth()) / 2.0f * camera->zoom;
        const float halfHeight = static_cast<float>(window->getReferenceHeight()) / 2.0f * camera->zoom;
        view = {camera->x - halfWidth, camera->y - halfHeight, camera->x + halfWidth, camera->y + halfHeight};
        return true;
    });
    auto* graphics = engine->addSystem(std::make_unique<Graphics>());
    installEditor(*graphics);
    connectInputAndDrawing(*input);
    connectEditorInput(*input);

    auto* entityFactory = engine->addSystem(std::make_unique<factory::EntityFactory>());
    engine->addSystem(std::make_unique<particlesystem::ParticleSystem>());
    auto* scripting = engine->addSystem(std::make_unique<ScriptSystem>());
    // Scripts get their mouse callbacks from the input system, which the scripting system asks
    // to dispatch them before the scripts' update.
    scripting->setInputSystem(input);
    scripting->addInterfaceRegistration(&registerScriptInterface);
    input->setScriptCaller([](Script& script, const char* callback) { script.call(callback); });

    // The configured first level replaces the scene's default, also when it is empty. The
    // factory reads the level blueprints from the scene's current level at its init.
    if (scene) {
        scene->levelPath = config.firstLevelFilePath;
        scene->savePath = config.firstLevelFilePath;
        connectSceneAndScripts(*scene, *scripting);
    }
    if (scene)
        entityFactory->bindLevelPath(&scene->levelPath);
    else
        entityFactory->setLevelPath(config.firstLevelFilePath);

    // The scene goes last, also after a failed start, so that the engine owns and deletes it.
    if (ownScene) engine->addSystem(std::move(ownScene));
    if (!windowOpen) return 1;
    engine->init();
    // Without a GL context nothing can be drawn; the context's own line has said why.
    if (!graphics->isReady()) return 1;
    return 0;
}

void EngineHost::run() {
    engine->mainLoop();
    // Every entity goes while all systems still exist, so none is left holding a freed one.
    if (factory::EntityFactory* entityFactory = factory::EntityFactory::get()) entityFactory->unloadAll();
    engine->destroySystems();
}

} // namespace tork
