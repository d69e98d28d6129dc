#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/FrameRateController.h"
#include "core/MemoryManager.h"
#include "core/Profiler.h"

namespace {

// Every call a system receives, in the order the engine made them.
std::vector<std::string> journal;

class RecordingSystem : public tork::system::ISystem {
public:
    explicit RecordingSystem(std::string n) : name(std::move(n)) {}
    ~RecordingSystem() override { journal.push_back("delete " + name); }
    void init() override { journal.push_back("init " + name); }
    void prepareFirstFrame() override {
        // Before the calibration is taken, so that its sleep covers the work.
        journal.push_back(std::string(tork::Profiler::getInstance().isCalibrating() ? "prepare " : "late ") +
                          name);
    }
    void update(float dt, int* steps) override {
        journal.push_back("update " + name);
        lastDt = dt;
        lastSteps = steps;
        ++updates;
        if (quitOnUpdate == updates) tork::Engine::get()->quit();
    }
    void handleMessage(tork::msg::Message* message) override {
        journal.push_back("message " + name + " " + std::to_string(message->id));
    }
    std::string getName() const override { return name; }

    std::string name;
    float lastDt = 0.0f;
    int* lastSteps = nullptr;
    int updates = 0;
    int quitOnUpdate = -1;
};

// A clock that moves 20 ms each time it is read, so every frame finds its 1/60 s already spent.
std::int64_t fakeNow = 0;
std::int64_t advancingClock() {
    return fakeNow += 20'000'000;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        tork::Profiler::getInstance().resetForTests();
        tork::Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));
        tork::FrameRateController::setClock(&advancingClock);
        tork::FrameRateController::resetForTests();
    }
    void TearDown() override {
        tork::FrameRateController::setClock(nullptr);
        tork::Profiler::getInstance().resetForTests();
    }
};

TEST_F(EngineTest, InitAndThenFirstFramePreparationRunInListOrderAndDestroyRunsInReverse) {
    tork::Engine engine;
    for (const char* name : {"Window", "Input", "Graphics"})
        engine.addSystem(std::make_unique<RecordingSystem>(name));
    engine.init();
    engine.destroySystems();
    EXPECT_EQ((std::vector<std::string>{"init Window", "init Input", "init Graphics", "prepare Window",
                                        "prepare Input", "prepare Graphics", "delete Graphics",
                                        "delete Input", "delete Window"}),
              journal);
    // The profiler knows every system by its display name, in byte order.
    EXPECT_EQ((std::vector<std::string>{"Graphics", "Input", "Window"}),
              tork::Profiler::getInstance().getNames());
}

// The calibration sleeps from the engine's construction on, so what start-up does before
// init overlaps it; init takes that measurement, and an engine dropped before init ends it.
TEST_F(EngineTest, CalibrationRunsFromConstructionUntilInitOrDestruction) {
    tork::Profiler& profiler = tork::Profiler::getInstance();
    {
        tork::Engine engine;
        EXPECT_TRUE(profiler.isCalibrating());
        engine.init();
        EXPECT_FALSE(profiler.isCalibrating());
        EXPECT_GT(profiler.getTicksPerSecond(), 1e7);
    }
    profiler.setCalibrationSleep(std::chrono::hours(1));
    { tork::Engine neverStarted; }
    EXPECT_FALSE(profiler.isCalibrating());
}

TEST_F(EngineTest, QuitBroadcastClearsRunningAndStillReachesEverySystem) {
    tork::Engine engine;
    engine.addSystem(std::make_unique<RecordingSystem>("A"));
    engine.addSystem(std::make_unique<RecordingSystem>("B"));
    tork::msg::Message quit(tork::msg::QUIT);
    engine.broadcastMessage(&quit);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ((std::vector<std::string>{"message A 1", "message B 1"}), journal);
    engine.destroySystems();
}

TEST_F(EngineTest, OtherMessagesKeepTheEngineRunning) {
    tork::Engine engine;
    engine.addSystem(std::make_unique<RecordingSystem>("A"));
    tork::msg::Message resized(tork::msg::WINDOW_RESIZED);
    engine.broadcastMessage(&resized);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ((std::vector<std::string>{"message A 11"}), journal);
    engine.destroySystems();
}

TEST_F(EngineTest, QuitInsideAFrameLetsEveryLaterSystemFinishThatFrame) {
    tork::Engine engine;
    auto* first = engine.addSystem(std::make_unique<RecordingSystem>("First"));
    auto* second = engine.addSystem(std::make_unique<RecordingSystem>("Second"));
    first->quitOnUpdate = 3;
    engine.init();
    journal.clear();
    EXPECT_EQ(1, engine.mainLoop());
    EXPECT_EQ(3, first->updates);
    EXPECT_EQ(3, second->updates);
    EXPECT_EQ("update Second", journal.back());
    // Every system gets the fixed step and the same pointer to the frame's step count.
    EXPECT_FLOAT_EQ(0.016666668f, second->lastDt);
    EXPECT_EQ(first->lastSteps, second->lastSteps);
    engine.destroySystems();
}

// Writes its name and the step count of every update.
class StepRecorder : public tork::system::ISystem {
public:
    explicit StepRecorder(std::string n) : name(std::move(n)) {}
    void update(float, int* steps) override {
        journal.push_back(name + " " + std::to_string(*steps));
        if (name == "Graphics" && ++frames == 3) tork::Engine::get()->quit();
    }
    std::string getName() const override { return name; }
    std::string name;
    int frames = 0;
};

// A frame that catches up several steps gives the grouped systems one step at a time, in turn,
// as that many frames of one step would; the others still see the frame's count once.
TEST_F(EngineTest, SystemsSteppedTogetherTakeEachDueStepInTurn) {
    tork::Engine engine;
    std::vector<tork::system::ISystem*> added;
    for (const char* name : {"Input", "AI", "Physics", "Collision", "Graphics"})
        added.push_back(engine.addSystem(std::make_unique<StepRecorder>(name)));
    engine.stepTogether({added[1], added[2], added[3]});
    engine.init();
    journal.clear();
    engine.mainLoop();
    std::vector<std::string> expected;
    std::size_t at = 0;
    int multiStepFrames = 0;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_LT(at, journal.size());
        const std::string input = journal[at];
        ASSERT_EQ(input.rfind("Input ", 0), 0u) << input;
        const int steps = std::stoi(input.substr(6));
        multiStepFrames += steps > 1;
        expected.push_back(input);
        for (int s = 0; s < steps; ++s)
            for (const char* name : {"AI 1", "Physics 1", "Collision 1"})
                expected.push_back(name);
        if (steps == 0)
            for (const char* name : {"AI 0", "Physics 0", "Collision 0"})
                expected.push_back(name);
        expected.push_back("Graphics " + std::to_string(steps));
        at = expected.size();
    }
    EXPECT_EQ(expected, journal);
    EXPECT_GT(multiStepFrames, 0) << "the clock must give frames of several steps";
    engine.destroySystems();
}

// The steps of each frame as its first system saw them, and the systems' updates, from the journal.
std::vector<int> framesOfSteps(const std::string& first) {
    std::vector<int> steps;
    for (const std::string& line : journal)
        if (line.rfind(first + " ", 0) == 0) steps.push_back(std::stoi(line.substr(first.size() + 1)));
    return steps;
}

// The group's members are the list's last entries: nothing after them ends the group's pass.
TEST_F(EngineTest, AGroupLastInTheListStillTakesEachStepInTurn) {
    tork::Engine engine;
    auto* input = engine.addSystem(std::make_unique<StepRecorder>("Input"));
    auto* graphics = engine.addSystem(std::make_unique<StepRecorder>("Graphics"));
    auto* ai = engine.addSystem(std::make_unique<StepRecorder>("AI"));
    auto* physics = engine.addSystem(std::make_unique<StepRecorder>("Physics"));
    engine.stepTogether({ai, physics});
    engine.init();
    journal.clear();
    engine.mainLoop();
    std::vector<std::string> expected;
    int multiStepFrames = 0;
    for (const int steps : framesOfSteps("Input")) {
        multiStepFrames += steps > 1;
        expected.push_back("Input " + std::to_string(steps));
        expected.push_back("Graphics " + std::to_string(steps));
        for (int s = 0; s < std::max(steps, 1); ++s)
            for (const char* name : {"AI ", "Physics "})
                expected.push_back(name + std::to_string(steps > 0 ? 1 : 0));
    }
    EXPECT_EQ(expected, journal);
    EXPECT_GT(multiStepFrames, 0) << "the clock must give frames of several steps";
    (void)input;
    (void)graphics;
    engine.destroySystems();
}

// Records a sample of a known number of cycles on every update.
class SamplingSystem : public StepRecorder {
public:
    static constexpr std::uint64_t CYCLES = 1000;
    using StepRecorder::StepRecorder;
    void update(float dt, int* steps) override {
        StepRecorder::update(dt, steps);
        tork::Profiler& profiler = tork::Profiler::getInstance();
        profiler.record(name, 5000, 5000 + profiler.getOverhead() + CYCLES);
    }
};

// After the group in the list: what the profiler holds for each member once its frame's steps
// are done.
class ProfileWatcher : public tork::system::ISystem {
public:
    void update(float, int*) override {
        const tork::Profiler& profiler = tork::Profiler::getInstance();
        seen.push_back({profiler.getCycles("AI"), profiler.getCycles("Physics")});
    }
    std::string getName() const override { return "Watcher"; }
    std::vector<std::vector<std::uint64_t>> seen;
};

// A frame of several steps shows in the profiler as the work of all of them, as a system that
// loops over the steps itself would; the next frame replaces it rather than adding to it.
TEST_F(EngineTest, TheProfilerShowsAGroupsWholeFrameOfSteps) {
    tork::Engine engine;
    engine.addSystem(std::make_unique<StepRecorder>("Input"));
    auto* ai = engine.addSystem(std::make_unique<SamplingSystem>("AI"));
    auto* physics = engine.addSystem(std::make_unique<SamplingSystem>("Physics"));
    auto* watcher = engine.addSystem(std::make_unique<ProfileWatcher>());
    engine.addSystem(std::make_unique<SamplingSystem>("Graphics"));
    engine.stepTogether({ai, physics});
    engine.init();
    journal.clear();
    engine.mainLoop();
    const std::vector<int> steps = framesOfSteps("Input");
    ASSERT_EQ(steps.size(), watcher->seen.size());
    int multiStepFrames = 0;
    for (std::size_t frame = 0; frame < steps.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " of " + std::to_string(steps[frame]) + " steps");
        multiStepFrames += steps[frame] > 1;
        const std::uint64_t work = static_cast<std::uint64_t>(std::max(steps[frame], 1)) * SamplingSystem::CYCLES;
        EXPECT_EQ((std::vector<std::uint64_t>{work, work}), watcher->seen[frame]);
    }
    EXPECT_GT(multiStepFrames, 0) << "the clock must give frames of several steps";
    // A system outside the group keeps its one sample of the frame.
    EXPECT_EQ(SamplingSystem::CYCLES, tork::Profiler::getInstance().getCycles("Graphics"));
    engine.destroySystems();
}

TEST_F(EngineTest, AGroupThatDoesNotFollowInTheListIsRefused) {
    tork::Engine engine;
    auto* a = engine.addSystem(std::make_unique<StepRecorder>("AI"));
    auto* graphics = engine.addSystem(std::make_unique<StepRecorder>("Graphics"));
    auto* physics = engine.addSystem(std::make_unique<StepRecorder>("Physics"));
    testing::internal::CaptureStderr();
    engine.stepTogether({a, physics});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    engine.init();
    journal.clear();
    engine.mainLoop();
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0].substr(0, 3), "AI ");
    EXPECT_EQ(journal[1].substr(0, 9), "Graphics ");
    EXPECT_EQ(journal[0].substr(3), journal[1].substr(9)) << "every system sees the frame's count";
    (void)graphics;
    engine.destroySystems();
}

TEST_F(EngineTest, DestroySystemsSkipsEntriesAlreadyGone) {
    tork::Engine engine;
    engine.addSystem(std::make_unique<RecordingSystem>("A"));
    engine.addSystem(std::unique_ptr<RecordingSystem>());
    EXPECT_EQ(1u, engine.getSystems().size()) << "a null system is not added";
    engine.destroySystems();
    engine.destroySystems();
    EXPECT_EQ((std::vector<std::string>{"delete A"}), journal);
    EXPECT_TRUE(engine.getSystems().empty());
}

// A system being deleted may still send a message: it reaches only the systems still there.
class FarewellSystem : public RecordingSystem {
public:
    using RecordingSystem::RecordingSystem;
    ~FarewellSystem() override {
        tork::msg::Message bye(tork::msg::WINDOW_RESIZED);
        tork::Engine::get()->broadcastMessage(&bye);
    }
};

TEST_F(EngineTest, TheEngineOwnsItsSystemsAndDeletesThemLastFirst) {
    {
        tork::Engine engine;
        engine.addSystem(std::make_unique<RecordingSystem>("A"));
        engine.addSystem(std::make_unique<FarewellSystem>("B"));
        std::unique_ptr<tork::system::ISystem> asBase = std::make_unique<RecordingSystem>("C");
        tork::system::ISystem* c = engine.addSystem(std::move(asBase));
        EXPECT_EQ(engine.getSystems().back().get(), c);
        journal.clear();
    }
    EXPECT_EQ((std::vector<std::string>{"delete C", "message A 11", "delete B", "delete A"}), journal);
}

TEST_F(EngineTest, TheEngineInstallsItsBlockAsTheProcessAllocatorAndTakesItBack) {
    {
        tork::Engine engine;
        EXPECT_EQ(&engine, tork::Engine::get());
        ASSERT_NE(nullptr, tork::memory::getGlobalAllocator());
        void* piece = tork::memory::allocate(64u);
        ASSERT_NE(nullptr, piece);
        tork::memory::deallocate(piece);
    }
    EXPECT_EQ(nullptr, tork::Engine::get());
    EXPECT_EQ(nullptr, tork::memory::getGlobalAllocator());
    // With no allocator left, giving memory back must be harmless.
    tork::memory::deallocate(nullptr);
}

} // namespace
