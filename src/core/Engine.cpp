#include "core/Engine.h"

#include "core/FrameRateController.h"
#include "core/MemoryManager.h"
#include "core/Profiler.h"

namespace tork {

namespace {
Engine* processEngine = nullptr;
}

Engine* Engine::get() { return processEngine; }

Engine::Engine() : memoryBlock(MEMORY_BLOCK_BYTES) {
    memory::setGlobalAllocator(&memoryBlock);
    processEngine = this;
    FrameRateController::start();
}

Engine::~Engine() {
    releaseMemory();
    if (processEngine == this) processEngine = nullptr;
}

void Engine::releaseMemory() {
    memoryBlock.release();
    if (memory::getGlobalAllocator() == &memoryBlock) memory::setGlobalAllocator(nullptr);
}

void Engine::addSystem(system::ISystem* system) { systems.push_back(system); }

void Engine::init() {
    Profiler& profiler = Profiler::getInstance();
    // The calibration's second of sleep passes while the systems load.
    profiler.startCalibration();
    const size_t count = systems.size();
    for (size_t i = 0; i < count; ++i) {
        systems[i]->init();
        profiler.registerSystem(systems[i]);
    }
    profiler.finishCalibration();
}

int Engine::mainLoop() {
    Profiler& profiler = Profiler::getInstance();
    while (running) {
        FrameRateController::beginFrame();
        int steps = FrameRateController::getSteps();
        profiler.beginFrame();
        // The count is taken once: a frame updates exactly the systems that existed when it began.
        const size_t count = systems.size();
        for (size_t i = 0; i < count; ++i) systems[i]->update(fixedDeltaTime(), &steps);
        profiler.endFrame();
        FrameRateController::endFrame();
    }
    return 1;
}

void Engine::broadcastMessage(msg::Message* message) {
    if (message->id == msg::QUIT) running = false;
    for (system::ISystem* system : systems)
        if (system) system->handleMessage(message);
}

void Engine::destroySystems() {
    for (size_t i = systems.size(); i-- > 0;) {
        delete systems[i];
        systems[i] = nullptr;
    }
}

void Engine::quit() { running = false; }

} // namespace tork
