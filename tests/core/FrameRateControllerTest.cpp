#include <gtest/gtest.h>

#include <cstdint>

#include "core/FrameRateController.h"

namespace frc = tork::FrameRateController;

namespace {

constexpr std::int64_t kMs = 1000000;

// A hand-driven clock: reads return fakeNow, then move it on by fakeAdvance.
std::int64_t fakeNow = 0;
std::int64_t fakeAdvance = 0;
int fakeReads = 0;

std::int64_t readFakeClock() {
    ++fakeReads;
    const std::int64_t now = fakeNow;
    fakeNow += fakeAdvance;
    return now;
}

class FrameRateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 0;
        fakeAdvance = 0;
        fakeReads = 0;
        frc::setClock(readFakeClock);
        frc::resetForTests();
        frc::start();
    }
    void TearDown() override {
        frc::setClock(nullptr);
        frc::setStepsPerFrame(0);
        frc::resetForTests();
    }

    // One frame that began `frameNanoseconds` after the previous frame began.
    static void frameAfter(std::int64_t frameNanoseconds) {
        fakeNow += frameNanoseconds;
        frc::beginFrame();
    }
};

TEST_F(FrameRateControllerTest, TakesEveryDueStepAndKeepsTheRemainder) {
    struct Case {
        const char* what;
        std::int64_t frame;
        int stepsDue;
        int steps;
        float remainder;
    };
    const std::int64_t step = 16666667;
    const Case cases[] = {
        {"shorter than a step", 10 * kMs, 0, 0, 0.010f},
        {"40 ms", 40 * kMs, 2, 2, 0.0066667f},
        {"ten steps and a little", 10 * step + kMs / 10, 10, 10, 0.0001f},
        {"eleven steps is a stall", 11 * step + kMs / 10, 11, 0, 0.0001f},
        {"210 ms stall", 210 * kMs, 12, 0, 0.010f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frc::resetForTests();
        frc::start();
        frameAfter(c.frame);
        EXPECT_EQ(c.stepsDue, frc::getStepsDue());
        EXPECT_EQ(c.steps, frc::getSteps());
        EXPECT_NEAR(c.remainder, frc::getAccumulator(), 2e-5f);
    }
}

// For runs that must play the same on any machine: the count is fixed, whatever the frame took.
TEST_F(FrameRateControllerTest, AFixedStepCountReplacesTheClocksUntilSetBackToZero) {
    frc::setStepsPerFrame(4);
    for (std::int64_t frame : {std::int64_t{1}, 16 * kMs, 40 * kMs, 100 * kMs}) {
        frameAfter(frame);
        EXPECT_EQ(frc::getSteps(), 4) << frame;
    }
    frc::setStepsPerFrame(0);
    frameAfter(40 * kMs);
    EXPECT_EQ(frc::getSteps(), 2) << "the clock's count again";
}

TEST_F(FrameRateControllerTest, StallIsDroppedNotCaughtUp) {
    frameAfter(210 * kMs);
    ASSERT_EQ(0, frc::getSteps());
    // The 10 ms left plus 10 ms of this frame make exactly one step, not a backlog of twelve.
    frameAfter(10 * kMs);
    EXPECT_EQ(1, frc::getSteps());
    EXPECT_NEAR(0.0033333f, frc::getAccumulator(), 2e-5f);
}

TEST_F(FrameRateControllerTest, RemainderCarriesIntoTheNextFrame) {
    frameAfter(10 * kMs);
    EXPECT_EQ(0, frc::getSteps());
    frameAfter(10 * kMs);
    EXPECT_EQ(1, frc::getSteps());
    EXPECT_NEAR(0.0033333f, frc::getAccumulator(), 2e-5f);
}

TEST_F(FrameRateControllerTest, AveragesEachRunOfTenFrames) {
    for (int i = 0; i < 9; ++i)
        frameAfter(20 * kMs);
    EXPECT_EQ(0.0f, frc::getAverageFrameTime());

    frameAfter(20 * kMs);
    EXPECT_NEAR(0.020f, frc::getAverageFrameTime(), 1e-6f);
    EXPECT_NEAR(50.0f, frc::getFPS(), 0.01f);

    // The next run starts empty and the average holds until it is complete.
    for (int i = 0; i < 9; ++i)
        frameAfter(25 * kMs);
    EXPECT_NEAR(0.020f, frc::getAverageFrameTime(), 1e-6f);
    frameAfter(25 * kMs);
    EXPECT_NEAR(0.025f, frc::getAverageFrameTime(), 1e-6f);
    EXPECT_NEAR(40.0f, frc::getFPS(), 0.01f);
}

TEST_F(FrameRateControllerTest, EndFrameWaitsForOneSixtiethFromTheFrameStart) {
    frameAfter(5 * kMs);
    const std::int64_t frameStart = fakeNow;
    fakeAdvance = kMs / 10;
    fakeReads = 0;
    frc::endFrame();
    // The last read seen by endFrame is the first at or past 1/60 s after the frame's stamp.
    const std::int64_t lastRead = fakeNow - fakeAdvance;
    EXPECT_GE((lastRead - frameStart) * 3, 50000000);
    EXPECT_LT((lastRead - frameStart) * 3, 50000000 + 3 * fakeAdvance);
    EXPECT_GT(fakeReads, 1);
}

TEST_F(FrameRateControllerTest, EndFrameReturnsAtOnceAfterALongFrame) {
    frameAfter(0);
    fakeNow += 30 * kMs;
    fakeAdvance = kMs;
    fakeReads = 0;
    frc::endFrame();
    EXPECT_EQ(1, fakeReads);
}

TEST_F(FrameRateControllerTest, ShortFramesAreStretchedToSixtyPerSecond) {
    fakeAdvance = kMs / 100;
    // The first frame is timed from start(), so the second run of ten is the one to read.
    for (int i = 0; i < 20; ++i) {
        frc::beginFrame();
        fakeNow += kMs; // a frame's work much shorter than 1/60 s
        frc::endFrame();
    }
    EXPECT_LE(frc::getFPS(), 60.0f);
    EXPECT_GT(frc::getFPS(), 59.8f);
}

} // namespace
