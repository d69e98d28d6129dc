#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/ShaderRegistry.h"

using tork::ShaderRegistry;

namespace {

int errorLines(const std::string& text) {
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

TEST(ShaderRegistryTest, HeadlessRegistryKnowsTheSixProgramsEachWithItsOwnId) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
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
    EXPECT_EQ(ShaderRegistry::getInstance().getShaderName(0), "");
    EXPECT_EQ(ShaderRegistry::getInstance().getShaderName(123456u), "");
}

TEST(ShaderRegistryTest, UnknownNameWarnsOnceAndGivesTheDefaultProgram) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    const unsigned basic = registry.getShaderId("BasicTexShader");
    for (const char* name : {"NoSuchShader", "", "basictexshader"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(registry.getShaderId(name), basic);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errorLines(err), 1);
        EXPECT_NE(err.find(std::string("\"") + name + "\""), std::string::npos) << err;
    }
}

TEST(ShaderRegistryTest, LeavingHeadlessModeEmptiesTheTablesAndReturningRestoresThem) {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    const unsigned water = registry.getShaderId("WaterShader");
    registry.setHeadless(false);
    EXPECT_FALSE(registry.hasShader("WaterShader"));
    EXPECT_EQ(registry.getShaderName(water), "");
    registry.registerShader("WaterShader", 42u);
    EXPECT_EQ(registry.getShaderName(42u), "WaterShader");
    registry.registerShader("WaterShader", 43u);
    EXPECT_EQ(registry.getShaderName(42u), "") << "a re-registered name leaves its old program";
    testing::internal::CaptureStderr();
    EXPECT_EQ(registry.getShaderId("BasicTexShader"), 0u) << "no default program to fall back on";
    testing::internal::GetCapturedStderr();
    registry.setHeadless(true);
    EXPECT_EQ(registry.getShaderId("WaterShader"), water);
    EXPECT_EQ(registry.getShaderName(43u), "");
}

} // namespace
