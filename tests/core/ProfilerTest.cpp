/*
 * Tests of the process-wide Profiler singleton, which each test resets before and after it runs. A
 * test registers throwaway systems by name and then calibrates, either in one blocking call or as
 * a start/finish pair around the registrations. Calibration fixes the sorted list of names, the
 * ticks-per-second rate and the per-reading overhead. The test then records start/end tick pairs
 * and reads back cycles, seconds and shares. Cancelling a calibration that is still running, and
 * getting the readings right when values wrap or are empty, are checked too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/ISystem.h"
#include "core/ProfileScope.h"
#include "core/Profiler.h"

namespace {

using tork::Profiler;

// A system that only carries a name for the profiler to register; its update does nothing.
class NamedSystem : public tork::system::ISystem {
public:
    explicit NamedSystem(std::string systemName) : name(std::move(systemName)) {}
    void update(float, int*) override {}
    std::string getName() const override { return name; }

private:
    std::string name;
};

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profiler is a singleton shared by every test, so names and cycles left by an earlier
        // test would change these results.
        profiler.resetForTests();
        // The shortened sleep keeps each calibration fast, yet the tests still expect a rate above
        // 1e7 ticks per second.
        profiler.setCalibrationSleep(std::chrono::milliseconds(2));
    }
    void TearDown() override { profiler.resetForTests(); }

    void registerAll(const std::vector<std::string>& systemNames) {
        for (const std::string& systemName : systemNames) {
            // Each system dies at the end of its iteration, before any calibrate runs, so the
            // expected names show that registering takes the name right away.
            const NamedSystem system(systemName);
            profiler.registerSystem(&system);
        }
    }

    // Every fixture refers to the same instance, which is why SetUp and TearDown reset it.
    Profiler& profiler = Profiler::getInstance();
};

// Byte order puts uppercase before lowercase and compares letter by letter: "Particle System"
// precedes "Physics" because 'a' < 'h', and "Scene Base" precedes "Scripting" because 'e' < 'r'.
TEST_F(ProfilerTest, CalibrateListsRegisteredNamesInByteOrder) {
    registerAll({"Window", "Input", "AIntel", "Physics", "Coliision", "Graphics", "Entity Factory",
                 "Particle System", "Scripting", "Scene Base"});
    profiler.calibrate();
    const std::vector<std::string> expected = {"AIntel",    "Coliision",       "Entity Factory", "Graphics",
                                               "Input",     "Particle System", "Physics",        "Scene Base",
                                               "Scripting", "Window"};
    EXPECT_EQ(expected, profiler.getNames());
    // A shortened sleep still yields ticks per second, not ticks per sleep.
    EXPECT_GT(profiler.getTicksPerSecond(), 1e7);

    // A second calibration neither duplicates nor drops a name.
    profiler.calibrate();
    EXPECT_EQ(expected, profiler.getNames());
}

// Start-up starts the measurement before the systems load and register, and finishes it after.
TEST_F(ProfilerTest, CalibrationStartedBeforeRegistrationListsEveryNameAndMeasuresTheRate) {
    // A longer sleep keeps the measurement running while the registrations below happen.
    profiler.setCalibrationSleep(std::chrono::milliseconds(20));
    profiler.startCalibration();
    registerAll({"Window", "Graphics"});
    // Starting again waits for the running measurement instead of leaving a thread behind.
    profiler.startCalibration();
    registerAll({"Input"});
    // Finishing waits for the measurement and lists names registered both before and after the
    // second start.
    profiler.finishCalibration();
    EXPECT_EQ((std::vector<std::string>{"Graphics", "Input", "Window"}), profiler.getNames());
    EXPECT_GT(profiler.getTicksPerSecond(), 1e7);
    // Finishing again keeps the measured rate.
    const double rate = profiler.getTicksPerSecond();
    profiler.finishCalibration();
    EXPECT_EQ(rate, profiler.getTicksPerSecond());
}

// An engine made and dropped without init must not leave its second of sleep behind: the
// measurement ends at once (a full hour here would hang the test) and yields no rate.
TEST_F(ProfilerTest, CancelledCalibrationEndsAtOnceAndMeasuresNothing) {
    // The hour-long sleep would hang the test unless cancelling really ends the wait.
    profiler.setCalibrationSleep(std::chrono::hours(1));
    profiler.startCalibration();
    EXPECT_TRUE(profiler.isCalibrating());
    profiler.cancelCalibration();
    EXPECT_FALSE(profiler.isCalibrating());
    // Finishing a cancelled measurement leaves the rate at 0 rather than computing one.
    profiler.finishCalibration();
    EXPECT_EQ(0.0, profiler.getTicksPerSecond());

    // A later measurement is not cancelled by the earlier request.
    profiler.setCalibrationSleep(std::chrono::milliseconds(5));
    profiler.calibrate();
    EXPECT_GT(profiler.getTicksPerSecond(), 1e7);
}

TEST_F(ProfilerTest, SystemsWithTheSameNameShareOneEntry) {
    registerAll({"Physics", "Physics"});
    profiler.calibrate();
    EXPECT_EQ(std::vector<std::string>{"Physics"}, profiler.getNames());

    const std::uint64_t overhead = profiler.getOverhead();
    // The record stores end - start - overhead, here 100 net cycles; the next record gives 50.
    profiler.record("Physics", 1000, 1000 + overhead + 100);
    profiler.record("Physics", 1000, 1000 + overhead + 50);
    // The second record replaces the first rather than adding to it: 50, not 150.
    EXPECT_EQ(50u, profiler.getCycles("Physics"));

    // Registering again keeps the recorded value.
    registerAll({"Physics"});
    EXPECT_EQ(50u, profiler.getCycles("Physics"));
}

// Net cycles never wrap below zero: any reading at or under the overhead, or with end before
// start, gives 0.
TEST_F(ProfilerTest, RecordSubtractsOverheadWithoutWrapping) {
    profiler.calibrate();
    const std::uint64_t overhead = profiler.getOverhead();
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t cycles;
    };
    const Case cases[] = {
        {"longer than the overhead", 1000, 1000 + overhead + 250, 250},
        {"shorter than the overhead", 1000, 1000 + overhead / 2, 0},
        {"exactly the overhead", 1000, 1000 + overhead, 0},
        {"end before start", 5000, 10, 0},
        {"counter wrapped between readings", max - 5, 3, 0},
    };
    // Every case writes "Sample" again, so each check sees only its own record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profiler.record("Sample", c.start, c.end);
        EXPECT_EQ(c.cycles, profiler.getCycles("Sample"));
    }
}

TEST_F(ProfilerTest, GetSecondsOfAnUnknownNameIsZeroAndAddsNothing) {
    registerAll({"Graphics"});
    profiler.calibrate();
    // An unknown name reads as zero seconds, and the calibration that follows shows it was not
    // added to the list.
    EXPECT_EQ(0.0f, profiler.getSeconds("Nobody"));
    profiler.calibrate();
    EXPECT_EQ(std::vector<std::string>{"Graphics"}, profiler.getNames());
}

// The listed order is A, B, C, so A gets 1000 / 4000 = 0.25, B gets 3000 / 4000 = 0.75 and C gets
// 0. The total is 4000 cycles turned into seconds.
TEST_F(ProfilerTest, PercentagesAreFractionsOfTheListedNames) {
    registerAll({"C", "A", "B"});
    profiler.calibrate();
    const std::uint64_t overhead = profiler.getOverhead();
    profiler.record("A", 0, overhead + 1000);
    profiler.record("B", 0, overhead + 3000);
    // Recorded after calibration, so not listed: it must not take a share nor overrun the array.
    profiler.record("Late", 0, overhead + 9000);

    float total = -1.0f;
    float shares[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // Writes the total in seconds, then one share for each listed name, in listed order.
    profiler.getPercentages(&total, shares);

    EXPECT_FLOAT_EQ(static_cast<float>(4000.0 / profiler.getTicksPerSecond()), total);
    EXPECT_FLOAT_EQ(0.25f, shares[0]);
    EXPECT_FLOAT_EQ(0.75f, shares[1]);
    EXPECT_EQ(0.0f, shares[2]);
    // Only three names are listed, so the fourth slot keeps its sentinel.
    EXPECT_EQ(-1.0f, shares[3]);
    // A name's seconds equal its share times the total.
    EXPECT_FLOAT_EQ(1000.0f / 4000.0f * total, profiler.getSeconds("A"));
}

// With no names, only the total is written. With names but no cycles, each share is 0 instead of 0
// / 0.
TEST_F(ProfilerTest, PercentagesOfNothingAreZeroNotNaN) {
    float total = -1.0f;
    float shares[3] = {-1.0f, -1.0f, -1.0f};

    // No names listed: nothing is written past the total.
    profiler.calibrate();
    profiler.getPercentages(&total, shares);
    EXPECT_EQ(0.0f, total);
    EXPECT_EQ(-1.0f, shares[0]);

    registerAll({"Input", "Window"});
    profiler.calibrate();
    profiler.getPercentages(&total, shares);
    EXPECT_EQ(0.0f, total);
    EXPECT_EQ(0.0f, shares[0]);
    EXPECT_EQ(0.0f, shares[1]);
    EXPECT_FALSE(std::isnan(shares[0]));
    EXPECT_EQ(-1.0f, shares[2]);
}

TEST_F(ProfilerTest, ProfileScopeRecordsOnlyWhenEnabled) {
    registerAll({"Scope"});
    profiler.calibrate();
    const std::uint64_t overhead = profiler.getOverhead();
    // Seeds a known value of 777 net cycles so the test can see whether the scope overwrote it.
    profiler.record("Scope", 0, overhead + 777);

    const bool off = false;
    {
        tork::ProfileScope scope("Scope", off);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(777u, profiler.getCycles("Scope"));

    const bool on = true;
    {
        tork::ProfileScope scope("Scope", on);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The enabled scope records the 2 ms sleep, replacing 777 with a larger count.
    EXPECT_GT(profiler.getCycles("Scope"), 777u);
}

} // namespace
