// Cycles of each engine system's update in the last frame, read from the time-stamp counter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ISystem.h"

namespace tork {

class Profiler {
public:
    static Profiler& getInstance();

    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Adds the system's display name with 0 cycles; a name already present keeps its value.
    void registerSystem(const system::ISystem* system);
    // Measures the counter's ticks per second and the cost of a reading, then lists the names.
    // Pins the process to one processor from here on, so all readings come from one counter.
    // The same as startCalibration followed at once by finishCalibration.
    void calibrate();
    // Starts the one-second measurement of the tick rate on a thread of its own, pinned to the
    // processor the main thread is pinned to afterwards, so that start-up's work runs while it
    // sleeps. A measurement still running is waited for first.
    void startCalibration();
    // Waits for the measurement, then pins and raises the calling thread, measures the cost of
    // a reading and lists the names registered by then.
    void finishCalibration();
    // Whether a measurement was started and not yet waited for.
    bool isCalibrating() const { return calibration.joinable(); }
    // Ends a measurement still running at once, without taking its figures.
    void cancelCalibration();
    void beginFrame();
    void endFrame();

    // Keeps only the latest sample of a name; a sample shorter than the overhead counts 0 cycles.
    // While samples add up, a sample is added to its name's value instead.
    void record(const std::string& name, std::uint64_t start, std::uint64_t end);
    // Systems that take a frame's steps one at a time record once per step: from their second
    // step on, the engine has their samples added up, so each shows the whole frame's work.
    void setSamplesAddUp(bool addUp) { samplesAddUp = addUp; }
    // 0 for a name never registered or recorded.
    float getSeconds(const std::string& name);
    // *total = seconds of every listed name; shares[i] = fraction of total taken by getNames()[i].
    // The caller passes one float in shares per entry of getNames(); shares are 0 when total is 0.
    void getPercentages(float* total, float* shares);

    const std::vector<std::string>& getNames() const { return names; }
    double getTicksPerSecond() const { return ticksPerSecond; }
    std::uint64_t getOverhead() const { return overhead; }
    // 0 for a name never registered or recorded.
    std::uint64_t getCycles(const std::string& name) const;

    // Test seams: a shorter calibration sleep (the tick rate is still scaled to one second),
    // and a return to the state of a new profiler.
    void setCalibrationSleep(std::chrono::milliseconds duration);
    void resetForTests();

private:
    static constexpr std::chrono::milliseconds kDefaultCalibrationSleep{1000};

    Profiler() = default;
    ~Profiler();

    std::map<std::string, std::uint64_t> cycles;
    std::vector<std::string> names;
    double ticksPerSecond = 0.0;
    std::uint64_t overhead = 0;
    std::uint64_t calibrationStart = 0;
    std::uint64_t calibrationEnd = 0;
    std::uint64_t frameStart = 0;
    std::uint64_t frameEnd = 0;
    std::chrono::milliseconds calibrationSleep = kDefaultCalibrationSleep;
    bool samplesAddUp = false;

    // The measurement thread writes only these; the members take them after the join.
    struct Measurement {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        double ticksPerSecond = 0.0;
    };
    std::thread calibration;
    Measurement measured;
    // The measurement's sleep ends early only when cancelled.
    std::mutex calibrationMutex;
    std::condition_variable calibrationWake;
    bool calibrationCancelled = false;
};

} // namespace tork
