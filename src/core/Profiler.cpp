/*
 * Times systems in processor counter ticks and turns the counts into seconds and shares.
 * Calibration runs a helper thread that sleeps for calibrationSleep between two counter reads to
 * get ticksPerSecond. finishCalibration joins that thread, measures the cost of two back-to-back
 * reads as overhead and lists the registered names. record then stores each sample minus that
 * overhead, and getSeconds and getPercentages divide by ticksPerSecond. Systems must be registered
 * before calibration for getPercentages to include them.
 */
#include "core/Profiler.h"

#include <iostream>
#include <thread>

#include "core/ProcessorClock.h"

namespace tork {

namespace {

void pinAndRaise() {
    ProcessorClock::pinToFirstProcessor();
    ProcessorClock::raisePriority();
}

// A counter that went backwards (another processor, a reset) reads as no time at all.
std::uint64_t ticksBetween(std::uint64_t start, std::uint64_t end) {
    return end > start ? end - start : 0;
}

} // namespace

Profiler& Profiler::getInstance() {
    static Profiler instance;
    return instance;
}

void Profiler::registerSystem(const system::ISystem* system) {
    if (!system) {
        std::cerr << "Profiler: cannot register a null system" << std::endl;
        return;
    }
    // emplace leaves an existing count alone, so registering a name twice does not reset it.
    cycles.emplace(system->getName(), 0);
}

Profiler::~Profiler() {
    if (calibration.joinable()) calibration.join();
}

void Profiler::calibrate() {
    startCalibration();
    finishCalibration();
}

void Profiler::startCalibration() {
    // A previous calibration thread is joined first, since assigning over a joinable std::thread
    // would call std::terminate.
    if (calibration.joinable()) calibration.join();
    measured = Measurement();
    const std::chrono::milliseconds sleep = calibrationSleep;
    calibration = std::thread([this, sleep] {
        pinAndRaise();
        Measurement m;
        ProcessorClock::serialise();
        m.start = ProcessorClock::readCounter();
        {
            std::unique_lock<std::mutex> lock(calibrationMutex);
            const auto until = std::chrono::steady_clock::now() + sleep;
            // The wait returns true only when cancelled; the thread then leaves without writing
            // measured, which stays zero.
            if (calibrationWake.wait_until(lock, until, [this] { return calibrationCancelled; })) return;
        }
        m.end = ProcessorClock::readCounterOrdered();
        ProcessorClock::serialise();
        const double secondsSlept = std::chrono::duration<double>(sleep).count();
        // Example: 300,000,000 ticks over a 100 ms sleep give 3e9 ticks per second.
        m.ticksPerSecond = static_cast<double>(ticksBetween(m.start, m.end)) / secondsSlept;
        measured = m;
    });
}

void Profiler::cancelCalibration() {
    if (!calibration.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(calibrationMutex);
        calibrationCancelled = true;
    }
    calibrationWake.notify_all();
    calibration.join();
    calibrationCancelled = false;
    measured = Measurement();
}

void Profiler::finishCalibration() {
    if (calibration.joinable()) calibration.join();
    // After a cancellation measured is zeroed, so ticksPerSecond becomes 0 and getSeconds reports
    // 0 for every name.
    ticksPerSecond = measured.ticksPerSecond;

    pinAndRaise();
    ProcessorClock::serialise();
    calibrationStart = ProcessorClock::readCounter();
    calibrationEnd = ProcessorClock::readCounterOrdered();
    // The cost of one read pair, subtracted from every later sample.
    overhead = ticksBetween(calibrationStart, calibrationEnd);
    ProcessorClock::serialise();

    // Rebuilt, not appended to, so a second calibration does not list a name twice.
    names.clear();
    names.reserve(cycles.size());
    for (const auto& entry : cycles)
        names.push_back(entry.first);
}

void Profiler::beginFrame() {
    pinAndRaise();
    ProcessorClock::serialise();
    frameStart = ProcessorClock::readCounter();
}

void Profiler::endFrame() {
    frameEnd = ProcessorClock::readCounterOrdered();
    ProcessorClock::serialise();
}

void Profiler::record(const std::string& name, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t elapsed = ticksBetween(start, end);
    // Example: 500 ticks with an overhead of 40 store 460; a sample at or below the overhead
    // stores 0.
    const std::uint64_t sample = elapsed > overhead ? elapsed - overhead : 0;
    // operator[] adds an unknown name with 0, so a name first recorded after calibration is timed
    // but left out of names and of getPercentages.
    std::uint64_t& value = cycles[name];
    value = samplesAddUp ? value + sample : sample;
}

float Profiler::getSeconds(const std::string& name) {
    if (ticksPerSecond <= 0.0) return 0.0f;
    return static_cast<float>(static_cast<double>(getCycles(name)) / ticksPerSecond);
}

void Profiler::getPercentages(float* total, float* shares) {
    // Sums over the listed names only: the caller's array has one float per name, and a
    // sample recorded under a name registered after calibration would otherwise overrun it.
    float sum = 0.0f;
    for (const std::string& name : names)
        sum += getSeconds(name);
    if (total) *total = sum;
    if (!shares) return;
    for (size_t i = 0; i < names.size(); ++i) {
        const double seconds = static_cast<double>(getCycles(names[i])) / ticksPerSecond;
        shares[i] = sum > 0.0f ? static_cast<float>(seconds / sum) : 0.0f;
    }
}

std::uint64_t Profiler::getCycles(const std::string& name) const {
    const auto found = cycles.find(name);
    return found == cycles.end() ? 0 : found->second;
}

void Profiler::setCalibrationSleep(std::chrono::milliseconds duration) {
    // Zero or negative durations become 1 ms, which keeps the division by secondsSlept away from
    // zero.
    calibrationSleep = duration.count() > 0 ? duration : std::chrono::milliseconds(1);
}

void Profiler::resetForTests() {
    // Cancelling first stops the thread before the fields it writes are reset.
    cancelCalibration();
    measured = Measurement();
    cycles.clear();
    names.clear();
    ticksPerSecond = 0.0;
    overhead = 0;
    calibrationStart = 0;
    calibrationEnd = 0;
    frameStart = 0;
    frameEnd = 0;
    samplesAddUp = false;
    calibrationSleep = kDefaultCalibrationSleep;
}

} // namespace tork
