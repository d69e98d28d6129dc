#include "game/EngineHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "graphics/Graphics.h"
#include "platform/WindowSystem.h"
#include "scripting/ScriptSystem.h"
#include "support/GlDriver.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> journal;

// Stands where the scene will be: records its calls and ends the run in its second frame.
class LastSystem : public tork::system::ISystem {
public:
    void init() override { journal.push_back("init Last"); }
    void update(float, int*) override {
        journal.push_back("update Last");
        if (++frames == 2) tork::Engine::get()->quit();
    }
    std::string getName() const override { return "Last"; }
    ~LastSystem() override {
        // Systems go in reverse order, so the window system must still be there.
        journal.push_back(tork::WindowSystem::get() ? "delete Last, window alive" : "delete Last, window gone");
    }
    int frames = 0;
};

TEST(EngineHostGl, StartsTheWindowRunsFramesAndTearsDownInReverse) {
    journal.clear();
    tork::Profiler::getInstance().resetForTests();
    tork::Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));
    tork::test::TempDir dir;
    const std::string config = dir.write("config.json", R"({"resolution": {"width": 320, "height": 200}})");
    {
        tork::EngineHost host(config);
        host.setScene(new LastSystem());
        ASSERT_EQ(0, host.init("Quillisk!"));
        tork::test::keepGlDriverLoaded();

        const auto& systems = host.getEngine()->getSystems();
        ASSERT_EQ(6u, systems.size());
        EXPECT_EQ("Window", systems[0]->getName());
        EXPECT_EQ("Input", systems[1]->getName());
        EXPECT_EQ("Graphics", systems[2]->getName());
        EXPECT_EQ("Entity Factory", systems[3]->getName());
        EXPECT_EQ("Scripting", systems[4]->getName());
        EXPECT_EQ("Last", systems[5]->getName());
        ASSERT_NE(nullptr, tork::Graphics::get());
        EXPECT_TRUE(tork::Graphics::get()->isReady());
        EXPECT_EQ(tork::ScriptSystem::get(), systems[4]);
        ASSERT_NE(nullptr, tork::WindowSystem::get());
        EXPECT_EQ(320, tork::WindowSystem::get()->getClientWidth());
        EXPECT_EQ(200, tork::WindowSystem::get()->getClientHeight());
        EXPECT_EQ("Quillisk!", tork::WindowSystem::get()->getPlatformWindow().getTitle());

        host.run();
        EXPECT_EQ(nullptr, tork::WindowSystem::get());
        EXPECT_EQ(nullptr, tork::Graphics::get());
        EXPECT_EQ(nullptr, tork::ScriptSystem::get());
    }
    EXPECT_EQ((std::vector<std::string>{"init Last", "update Last", "update Last", "delete Last, window alive"}),
              journal);
    EXPECT_EQ(nullptr, tork::Engine::get());
    tork::Profiler::getInstance().resetForTests();
}

} // namespace
