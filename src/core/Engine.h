// The engine: owner of the ordered system list and of the main loop.
#pragma once

#include <vector>

#include "core/ISystem.h"
#include "core/Message.h"

namespace tork {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void addSystem(system::ISystem* system);
    void init();
    int mainLoop();
    void broadcastMessage(msg::Message* message);
    void destroySystems();
    void quit();

    bool isRunning() const { return running; }
    const std::vector<system::ISystem*>& getSystems() const { return systems; }

    // The one engine of the process; null before it is built and after it is gone.
    static Engine* get();

private:
    bool running = true;
    std::vector<system::ISystem*> systems;
};

} // namespace tork
