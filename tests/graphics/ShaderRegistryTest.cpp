/*
 * Checks the ShaderRegistry singleton in headless mode, where names map to program ids that have
 * no Shader objects behind them. It also checks the WaterClock value sequence and the frame
 * callbacks. Every test shares the one registry, so a test that leaves headless mode turns it back
 * on before it ends.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Matrix4.h"
#include "graphics/ShaderRegistry.h"

using tork::ShaderRegistry;

namespace {

// Counts newlines, so a warning without a trailing newline would count as zero lines.
int errorLines(const std::string& text) {
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

TEST(ShaderRegistryTest, HeadlessRegistryKnowsTheSixProgramsEachWithItsOwnId) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    // Every test in this file relies on the registry already being headless, with its six ids in
    // place.
    ASSERT_TRUE(registry.isHeadless());
    std::set<unsigned> ids;
    for (const char* name :
         {"BasicTexShader", "UIShader", "TextShader", "LineShader", "LineShaderUI", "WaterShader"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(registry.hasShader(name));
        const unsigned id = registry.getShaderId(name);
        EXPECT_NE(id, 0u);
        EXPECT_EQ(registry.getShaderName(id), name);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 6u);
}

TEST(ShaderRegistryTest, UnknownProgramHasNoName) {
    // Both id 0 and an id with no mapping give an empty name.
    EXPECT_EQ(ShaderRegistry::getInstance().getShaderName(0), "");
    EXPECT_EQ(ShaderRegistry::getInstance().getShaderName(123456u), "");
}

TEST(ShaderRegistryTest, UnknownNameWarnsOnceAndGivesTheDefaultProgram) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    const unsigned basic = registry.getShaderId("BasicTexShader");
    // The empty name and the lowercase name are unknown too, so lookups are case-sensitive.
    for (const char* name : {"NoSuchShader", "", "basictexshader"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(registry.getShaderId(name), basic);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errorLines(err), 1);
        EXPECT_NE(err.find(std::string("\"") + name + "\""), std::string::npos) << err;
        // Renderers ask for their program every time they are built: one line is enough.
        testing::internal::CaptureStderr();
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(registry.getShaderId(name), basic);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(ShaderRegistryTest, LeavingHeadlessModeEmptiesTheTablesAndReturningRestoresThem) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    const unsigned water = registry.getShaderId("WaterShader");
    // Leaving headless mode empties both tables, so the earlier water id no longer has a name.
    registry.setHeadless(false);
    EXPECT_FALSE(registry.hasShader("WaterShader"));
    EXPECT_EQ(registry.getShaderName(water), "");
    registry.registerShader("WaterShader", 42u);
    EXPECT_EQ(registry.getShaderName(42u), "WaterShader");
    // Registering the same name again drops the mapping from the old id.
    registry.registerShader("WaterShader", 43u);
    EXPECT_EQ(registry.getShaderName(42u), "") << "a re-registered name leaves its old program";
    testing::internal::CaptureStderr();
    // BasicTexShader itself is now unknown, so the fallback has no program and the result is 0.
    EXPECT_EQ(registry.getShaderId("BasicTexShader"), 0u) << "no default program to fall back on";
    testing::internal::GetCapturedStderr();
    // Turning headless mode back on brings back the same id as before, and the id registered while
    // headless was off is gone.
    registry.setHeadless(true);
    EXPECT_EQ(registry.getShaderId("WaterShader"), water);
    EXPECT_EQ(registry.getShaderName(43u), "");
}

} // namespace

namespace {

TEST(ShaderRegistryTest, WaterTimeRisesOnceThroughPiThenDropsOnceAndKeepsRising) {
    struct Sample {
        int calls;
        float value;
    };
    // The samples imply a step of about 0.0523 per call starting from about 0.031. The value after
    // call 60 wraps by about π: 3.119 + 0.052 − 3.142 gives about 0.03. From call 120 (3.1714) it
    // keeps rising, reaching 9.4514 at call 240.
    const Sample samples[] = {{1, 0.0837f},  {30, 1.6014f},  {59, 3.1191f}, {60, 0.0314f},
                              {61, 0.0837f}, {120, 3.1714f}, {240, 9.4514f}};
    tork::WaterClock clock;
    int calls = 0;
    float value = 0.0f;
    for (const Sample& s : samples) {
        while (calls < s.calls) {
            value = clock.advance();
            ++calls;
        }
        EXPECT_NEAR(value, s.value, 0.002f) << "after " << s.calls << " calls";
    }
}

TEST(ShaderRegistryTest, HeadlessRegistryRunsCallbacksWithoutPrograms) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    EXPECT_EQ(registry.getShader("BasicTexShader"), nullptr) << "stand-in programs are ids only";
    int runs = 0;
    const unsigned water = registry.getShaderId("WaterShader");
    // The second callback replaces the first for the same id, so one run adds 10, not 11.
    registry.setFrameCallback(water, [&runs] { ++runs; });
    registry.setFrameCallback(water, [&runs] { runs += 10; });
    registry.runFrameCallbacks();
    EXPECT_EQ(runs, 10) << "one callback a program, the last one set";

    // None of these may touch GL without a context.
    tork::setCameraUniforms(tork::Matrix4(), tork::Matrix4());
    tork::setWaterUniforms(0.1f, 1.0f, 0.1f, 0.1f, 1.0f);
    tork::updateWaterTime();
    tork::bindWaterTextures(7u);
    tork::unbindWaterTextures();
    // Initialising again while headless must keep the same WaterShader id.
    tork::initShaders(registry, tork::Matrix4(), tork::Matrix4(), tork::Matrix4());
    EXPECT_EQ(registry.getShaderId("WaterShader"), water);

    // Release drops the callbacks but keeps the headless ids.
    registry.release();
    runs = 0;
    registry.runFrameCallbacks();
    EXPECT_EQ(runs, 0) << "release forgets the callbacks";
    EXPECT_TRUE(registry.hasShader("WaterShader")) << "stand-in ids stay";
}

} // namespace
