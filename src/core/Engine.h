// The engine: owner of the ordered system list, the memory block and the main loop.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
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
    // Deletes the systems still there, last first, then gives the memory block back.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Appends a system, which the engine owns from now on; returns it, borrowed, for wiring:
    //   auto* physics = engine.addSystem(std::make_unique<PhysicsSystem>());
    // A null system is not added.
    template <class System> System* addSystem(std::unique_ptr<System> system) {
        static_assert(std::is_base_of<system::ISystem, System>::value,
                      "an engine system derives from ISystem");
        System* added = system.get();
        append(std::move(system));
        return added;
    }
    // Systems whose steps feed each other (creature impulses, integration, contacts), already
    // in the list one after the other in this order, take a frame's due steps together: all of
    // them run the first step, then all of them the second, and so on, each update told of one
    // step. A frame of several steps then simulates exactly as that many frames of one, so a
    // busy machine moves nothing differently. A frame without a due step still calls each of
    // them once, with the count 0. A group whose members do not stand so in the list is
    // refused with one line and the frames stay as they were.
    void stepTogether(const std::vector<system::ISystem*>& group);
    // One frame of a group that steps together, as the main loop runs it: with steps due, every
    // member runs the first step, then every member the second, and so on, each told of one
    // step; with none, each is called once with the count 0.
    static void updateInLockstep(const std::vector<system::ISystem*>& group, int steps);
    // Each system's init, then its registration with the profiler; the profiler calibrates last.
    void init();
    // Runs frames until the running flag is cleared; returns 1.
    int mainLoop();
    void broadcastMessage(msg::Message* message);
    // Deletes the systems from the last to the first and empties the list. While one is deleted
    // its entry is already null, so messages sent meanwhile reach only the systems still there.
    void destroySystems();
    void quit();
    // Gives the memory block back; everything placed in it must be gone by then.
    void releaseMemory();

    bool isRunning() const { return running; }
    const std::vector<std::unique_ptr<system::ISystem>>& getSystems() const { return systems; }

    // The one engine of the process; null before it is built and after it is gone.
    static Engine* get();

private:
    void append(std::unique_ptr<system::ISystem> system);
    // How many systems from index i on form the lockstep group; 0 when none starts there.
    std::size_t lockstepAt(std::size_t i) const;

    bool running = true;
    std::vector<system::ISystem*> lockstep; // not owning
    std::vector<std::unique_ptr<system::ISystem>> systems;
    memory::AllocBlock memoryBlock;
};

} // namespace tork
