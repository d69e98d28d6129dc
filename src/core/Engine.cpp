#include "core/Engine.h"

namespace tork {

namespace {
Engine* processEngine = nullptr;
}

Engine* Engine::get() { return processEngine; }

Engine::Engine() { processEngine = this; }

Engine::~Engine() {
    if (processEngine == this) processEngine = nullptr;
}

void Engine::addSystem(system::ISystem* system) { systems.push_back(system); }

void Engine::init() {
    const size_t count = systems.size();
    for (size_t i = 0; i < count; ++i) systems[i]->init();
}

int Engine::mainLoop() {
    while (running) {
        int steps = 0;
        const size_t count = systems.size();
        for (size_t i = 0; i < count; ++i) systems[i]->update(1.0f / 60.0f, &steps);
    }
    return 1;
}

void Engine::broadcastMessage(msg::Message* message) {
    if (message->id == msg::QUIT) running = false;
    for (system::ISystem* system : systems) system->handleMessage(message);
}

void Engine::destroySystems() {
    for (size_t i = systems.size(); i-- > 0;) {
        delete systems[i];
        systems[i] = nullptr;
    }
}

void Engine::quit() { running = false; }

} // namespace tork
