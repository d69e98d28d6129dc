#include "core/FrameRateController.h"

#include <chrono>

#include "core/FrameTimer.h"

namespace tork {

namespace {

constexpr float kFixedStep = 0.016666668f;
constexpr int kMaxStepsPerFrame = 10;
constexpr int kFramesPerAverage = 10;
// A frame lasts at least 1/60 s; times 3 keeps the test in whole nanoseconds.
constexpr double kMinFrameNanosecondsTimes3 = 50000000.0;

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t (*clockNow)() = steadyNow;

FrameTimer timer;
int stepsDue = 0;
int fixedStepsPerFrame = 0;
float averageFrameTime = 0.0f;
float accumulator = 0.0f;
float frameTimeSum = 0.0f;
int frameCounter = 0;

} // namespace

float fixedDeltaTime() {
    return kFixedStep;
}

namespace FrameRateController {

void start() {
    timer.start = clockNow();
    timer.previous = timer.start;
    timer.current = clockNow();
}

void beginFrame() {
    stepsDue = 0;
    timer.current = clockNow();
    const float frameTime = timer.getElapsedSeconds();
    timer.previous = timer.current;

    accumulator += frameTime;
    frameTimeSum += frameTime;
    if (++frameCounter == kFramesPerAverage) {
        averageFrameTime = frameTimeSum / static_cast<float>(kFramesPerAverage);
        frameTimeSum = 0.0f;
        frameCounter = 0;
    }

    // Every due step leaves the accumulator, even past the cap, so a stall is dropped
    // rather than caught up over the following frames.
    while (accumulator >= kFixedStep) {
        accumulator -= kFixedStep;
        ++stepsDue;
    }
    if (fixedStepsPerFrame > 0) stepsDue = fixedStepsPerFrame;
}

int getSteps() {
    return stepsDue > kMaxStepsPerFrame ? 0 : stepsDue;
}

void endFrame() {
    // Spins rather than sleeps: a sleep would overshoot the frame boundary by the scheduler's slack.
    while (static_cast<float>(clockNow() - timer.current) * 3.0 < kMinFrameNanosecondsTimes3) {
    }
}

// Infinite until the first run of 10 frames has been averaged.
float getFPS() {
    return 1000.0f / (averageFrameTime * 1000.0f);
}

float getAverageFrameTime() {
    return averageFrameTime;
}
int getStepsDue() {
    return stepsDue;
}
float getAccumulator() {
    return accumulator;
}

void setClock(std::int64_t (*nowNanoseconds)()) {
    clockNow = nowNanoseconds ? nowNanoseconds : steadyNow;
}

void setStepsPerFrame(int steps) {
    fixedStepsPerFrame = steps > 0 ? steps : 0;
}

void resetForTests() {
    timer = FrameTimer();
    stepsDue = 0;
    averageFrameTime = 0.0f;
    accumulator = 0.0f;
    frameTimeSum = 0.0f;
    frameCounter = 0;
}

} // namespace FrameRateController
} // namespace tork
