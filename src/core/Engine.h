// The engine: owner of the ordered system list, the memory block and the main loop.
#pragma once

#include <vector>

#include "core/AllocBlock.h"
#include "core/ISystem.h"
#include "core/MemoryManager.h"
#include "core/Message.h"

namespace tork {

class Engine {
public:
    static constexpr unsigned MEMORY_BLOCK_BYTES = memory::ENGINE_BLOCK_BYTES;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void addSystem(system::ISystem* system);
    // Each system's init, then its registration with the profiler; the profiler calibrates last.
    void init();
    // Runs frames until the running flag is cleared; returns 1.
    int mainLoop();
    void broadcastMessage(msg::Message* message);
    // Deletes the systems from the last to the first; the list is not used afterwards.
    void destroySystems();
    void quit();
    // Gives the memory block back; everything placed in it must be gone by then.
    void releaseMemory();

    bool isRunning() const { return running; }
    const std::vector<system::ISystem*>& getSystems() const { return systems; }

    // The one engine of the process; null before it is built and after it is gone.
    static Engine* get();

private:
    bool running = true;
    std::vector<system::ISystem*> systems;
    memory::AllocBlock memoryBlock;
};

} // namespace tork
