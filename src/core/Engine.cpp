#include "core/Engine.h"

#include <iostream>

#include "core/FrameRateController.h"
#include "core/MemoryManager.h"
#include "core/Profiler.h"
#include "core/QuitRequest.h"

namespace tork {

namespace {
Engine* processEngine = nullptr;
}

Engine* Engine::get() {
    return processEngine;
}

Engine::Engine() : memoryBlock(MEMORY_BLOCK_BYTES) {
    memory::setGlobalAllocator(&memoryBlock);
    processEngine = this;
    QuitRequest::clear();
    FrameRateController::start();
    // The calibration's second of sleep also covers what start-up does before init (the
    // window above all).
    Profiler::getInstance().startCalibration();
}

Engine::~Engine() {
    // Systems keep their entities and components in the block: they go first.
    destroySystems();
    // An engine that never ran init leaves no measurement sleeping behind it.
    Profiler::getInstance().cancelCalibration();
    releaseMemory();
    if (processEngine == this) processEngine = nullptr;
}

void Engine::releaseMemory() {
    memoryBlock.release();
    if (memory::getGlobalAllocator() == &memoryBlock) memory::setGlobalAllocator(nullptr);
}

void Engine::append(std::unique_ptr<system::ISystem> system) {
    if (system) systems.push_back(std::move(system));
}

void Engine::init() {
    Profiler& profiler = Profiler::getInstance();
    // The calibration's second of sleep passes while the systems load; it normally runs since
    // the engine was made.
    if (!profiler.isCalibrating()) profiler.startCalibration();
    const size_t count = systems.size();
    for (size_t i = 0; i < count; ++i) {
        systems[i]->init();
        profiler.registerSystem(systems[i].get());
    }
    for (size_t i = 0; i < count; ++i)
        systems[i]->prepareFirstFrame();
    profiler.finishCalibration();
}

void Engine::stepTogether(const std::vector<system::ISystem*>& group) {
    lockstep.clear();
    if (group.size() < 2) return;
    lockstep = group;
    for (std::size_t i = 0; i < systems.size(); ++i)
        if (lockstepAt(i) != 0) return;
    lockstep.clear();
    std::cerr << "Engine: systems to step together must follow each other in the list; each "
                 "keeps taking all of a frame's steps at once"
              << std::endl;
}

std::size_t Engine::lockstepAt(std::size_t i) const {
    if (lockstep.empty() || systems[i].get() != lockstep[0]) return 0;
    // The list may have changed since the group was set: every member must still follow.
    if (i + lockstep.size() > systems.size()) return 0;
    for (std::size_t k = 1; k < lockstep.size(); ++k)
        if (systems[i + k].get() != lockstep[k]) return 0;
    return lockstep.size();
}

void Engine::updateInLockstep(const std::vector<system::ISystem*>& group, int steps) {
    // By index: a member's update may change the group (the main loop passes its own).
    if (steps <= 0) {
        for (std::size_t k = 0; k < group.size(); ++k)
            group[k]->update(fixedDeltaTime(), &steps);
        return;
    }
    // Each member records one sample per step; the first step's replace the last frame's and
    // the later ones add to them, so the profiler shows the frame's work as for any system.
    Profiler& profiler = Profiler::getInstance();
    for (int step = 0; step < steps; ++step) {
        profiler.setSamplesAddUp(step > 0);
        for (std::size_t k = 0; k < group.size(); ++k) {
            int one = 1;
            group[k]->update(fixedDeltaTime(), &one);
        }
    }
    profiler.setSamplesAddUp(false);
}

int Engine::mainLoop() {
    Profiler& profiler = Profiler::getInstance();
    while (running) {
        FrameRateController::beginFrame();
        int steps = FrameRateController::getSteps();
        profiler.beginFrame();
        // The count is taken once: a frame updates exactly the systems that existed when it began.
        const size_t count = systems.size();
        for (size_t i = 0; i < count; ++i) {
            const std::size_t together = lockstepAt(i);
            if (together > 1 && i + together <= count) {
                // lockstepAt found the group standing here, in its order.
                updateInLockstep(lockstep, steps);
                i += together - 1;
                continue;
            }
            systems[i]->update(fixedDeltaTime(), &steps);
        }
        profiler.endFrame();
        FrameRateController::endFrame();
    }
    return 1;
}

void Engine::broadcastMessage(msg::Message* message) {
    if (message->id == msg::QUIT) quit();
    // By index: a system may add another while it handles the message.
    for (std::size_t i = 0; i < systems.size(); ++i)
        if (systems[i]) systems[i]->handleMessage(message);
}

void Engine::destroySystems() {
    lockstep.clear();
    for (size_t i = systems.size(); i-- > 0;)
        systems[i].reset();
    systems.clear();
}

// Raised as well, so that a script that never returns is stopped in the frame still running.
void Engine::quit() {
    running = false;
    QuitRequest::raise();
}

} // namespace tork
