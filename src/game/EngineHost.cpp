#include "game/EngineHost.h"

#include <iostream>

#include "core/Engine.h"
#include "entity/EntityFactory.h"
#include "game/GameSceneBase.h"
#include "graphics/Graphics.h"
#include "platform/WindowSystem.h"

namespace tork {

namespace {
constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;
}

EngineHost::EngineHost(const std::string& configPath) : engine(new Engine()), config(readConfig(configPath)) {
    // A window of 0 x 0 would give the camera infinite projections; a usable size is the safe reading.
    if (config.width <= 0 || config.height <= 0) {
        std::cerr << configPath << ": no usable \"resolution\" (" << config.width << " x " << config.height
                  << "), using " << DEFAULT_WIDTH << " x " << DEFAULT_HEIGHT << std::endl;
        config.width = DEFAULT_WIDTH;
        config.height = DEFAULT_HEIGHT;
    }
}

EngineHost::~EngineHost() {
    // After a failed start run() never happened; the systems still go, in reverse order.
    engine->destroySystems();
    engine->releaseMemory();
    delete engine;
    engine = nullptr;
}

void EngineHost::setScene(GameSceneBase* gameScene) {
    scene = gameScene;
    if (scene) scene->setPlayOnStart(config.playOnStart);
}

int EngineHost::init(const std::string& caption) {
    auto* window = new WindowSystem(caption, config.fullscreen, config.width, config.height);
    engine->addSystem(window);
    const bool windowOpen = window->isOpen();

    // The input, AI, physics and collision systems will stand between the window and graphics.
    auto* graphics = new Graphics();
    engine->addSystem(graphics);

    auto* entityFactory = new factory::EntityFactory();
    engine->addSystem(entityFactory);
    // The particle and scripting systems will follow the factory; the scripting system is the one
    // the scene's hooks hand RELOAD_SCRIPTS and the Lua globals to.

    // The configured first level replaces the scene's default, also when it is empty. The
    // factory reads the level blueprints from the scene's current level at its init.
    if (scene) {
        scene->levelPath = config.firstLevelFilePath;
        scene->savePath = config.firstLevelFilePath;
    }
    entityFactory->setLevelPath(scene ? scene->levelPath : config.firstLevelFilePath);

    // The scene goes last, also after a failed start, so that the engine owns and deletes it.
    if (scene) engine->addSystem(scene);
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
