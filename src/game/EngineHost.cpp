#include "game/EngineHost.h"

#include <iostream>

#include "core/Engine.h"
#include "entity/EntityFactory.h"
#include "platform/WindowSystem.h"
#include "scripting/ScriptSystem.h"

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

void EngineHost::setScene(system::ISystem* gameScene) { scene = gameScene; }

int EngineHost::init(const std::string& caption) {
    auto* window = new WindowSystem(caption, config.fullscreen, config.width, config.height);
    engine->addSystem(window);
    const bool windowOpen = window->isOpen();

    auto* entityFactory = new factory::EntityFactory();
    // The factory reads the first level's blueprint list at init; until the game scene holds the
    // level path, the configured first level is handed to the factory directly.
    entityFactory->setLevelPath(config.firstLevelFilePath);
    engine->addSystem(entityFactory);
    engine->addSystem(new ScriptSystem());

    // The scene goes last, also after a failed start, so that the engine owns and deletes it.
    if (scene) engine->addSystem(scene);
    if (!windowOpen) return 1;
    engine->init();
    return 0;
}

void EngineHost::run() {
    engine->mainLoop();
    // Every entity goes while all systems still exist, so none is left holding a freed one.
    if (factory::EntityFactory* entityFactory = factory::EntityFactory::get()) entityFactory->unloadAll();
    engine->destroySystems();
}

} // namespace tork
