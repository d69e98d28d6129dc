// One frame of the real game on the sample level: every system of the engine's list updated
// with one due step, as the main loop calls them, on a copy of res/ started with "playOnStart"
// under a display (Xvfb in CI). The frame clock is told that exactly 1/60 s passed per frame
// and its busy-wait at the end of a frame is never called, so only the systems' work is timed.
// Arg 1: the whole frame, drawing and the swap included. Arg 0: the same frame without the
// graphics system's update (simulation, scripts and scene alone).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "core/Engine.h"
#include "core/FrameRateController.h"
#include "core/MemoryManager.h"
#include "core/Profiler.h"
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "graphics/Graphics.h"
#include "support/SampleFolder.h"

using namespace tork;

namespace {

// Slightly over the float step, so every frame takes exactly one step out of the accumulator.
constexpr std::int64_t FRAME_NANOSECONDS = 16666700;
constexpr int SETTLE_FRAMES = 30;

std::int64_t frameClockNow = 0;
std::int64_t readFrameClock() {
    return frameClockNow;
}

std::int64_t cpuNanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the game changes for the process (the allocator, the main thread's processor, the frame
// clock), put back for the benchmarks that follow.
class ProcessState {
public:
    ProcessState() : allocator(memory::getGlobalAllocator()) {
        CPU_ZERO(&affinity);
        haveAffinity = sched_getaffinity(0, sizeof(affinity), &affinity) == 0;
        frameClockNow = 0;
        FrameRateController::resetForTests();
        FrameRateController::setClock(&readFrameClock);
    }
    ~ProcessState() {
        FrameRateController::setClock(nullptr);
        FrameRateController::resetForTests();
        memory::setGlobalAllocator(allocator);
        if (haveAffinity) sched_setaffinity(0, sizeof(affinity), &affinity);
    }
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

private:
    memory::Allocator* allocator;
    cpu_set_t affinity;
    bool haveAffinity = false;
};

// The main loop's frame without its closing wait; returns the steps the frame clock gave.
int runFrame(Engine& engine, const system::ISystem* skipped) {
    frameClockNow += FRAME_NANOSECONDS;
    FrameRateController::beginFrame();
    int steps = FrameRateController::getSteps();
    const int given = steps;
    Profiler& profiler = Profiler::getInstance();
    profiler.beginFrame();
    const auto& systems = engine.getSystems();
    const std::size_t count = systems.size();
    for (std::size_t i = 0; i < count; ++i)
        if (systems[i].get() != skipped) systems[i]->update(fixedDeltaTime(), &steps);
    profiler.endFrame();
    return given;
}

void BM_SampleLevelFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: the game needs a window and a GL context");
        return;
    }
    const bool draw = state.range(0) != 0;
    // One window and GL context at a time: the drawn-frame benchmarks' scene goes first.
    bench::releaseSharedScenes();
    ProcessState restored;
    test::SampleFolder folder;

    EngineHost host("res/json/config.json");
    auto game = std::make_unique<Game>();
    setCurrentScene(game.get());
    host.setScene(std::move(game));
    const bool started = host.init("Quillisk!") == 0;
    Engine& engine = *host.getEngine();
    const system::ISystem* skipped = draw ? nullptr : Graphics::get();

    int oddSteps = 0;
    if (started) {
        for (int i = 0; i < SETTLE_FRAMES; ++i)
            runFrame(engine, nullptr);
    }
    if (!started) {
        state.SkipWithError("the game did not start (no window or no GL context)");
    } else if (currentSceneState() != SceneState::PLAY) {
        state.SkipWithError("the sample level is not in PLAY after start-up");
    } else {
        std::int64_t threadNs = 0;
        std::int64_t processNs = 0;
        for (auto _ : state) {
            // The process clock, slow to read with many threads, stays outside the thread's span.
            const std::int64_t process0 = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
            const std::int64_t thread0 = cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
            if (runFrame(engine, skipped) != 1) ++oddSteps;
            threadNs += cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
            processNs += cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        }
        // Microseconds of CPU per frame: the main thread's, and the whole process's (Mesa's
        // render threads and the audio thread besides).
        state.counters["main_cpu_us"] =
            benchmark::Counter(static_cast<double>(threadNs) / 1000.0, benchmark::Counter::kAvgIterations);
        state.counters["process_cpu_us"] =
            benchmark::Counter(static_cast<double>(processNs) / 1000.0, benchmark::Counter::kAvgIterations);
        if (oddSteps != 0) state.SkipWithError("a measured frame did not get exactly one due step");
    }

    // The game's own teardown: the loop is left at once, every entity goes, then the systems.
    // A game that did not start is taken down by the host alone.
    if (started) {
        engine.quit();
        host.run();
    }
}
// 2,000 frames (33 s of play) stay inside the level's 90-second clock.
BENCHMARK(BM_SampleLevelFrame)
    ->ArgName("draw")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
