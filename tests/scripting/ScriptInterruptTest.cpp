// Scripts that never return: a quit requested while one runs (the engine's quit, or a window close
// or signal that the platform holds) ends the running callback with an error, dropped as script
// errors are, so that the frame and then the main loop can end. The watchdog looks every 50 ms,
// so each endless callback here takes about that long.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Engine.h"
#include "core/QuitRequest.h"
#include "platform/WindowSystem.h"
#include "scripting/LuaState.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"
#include "support/ComponentTestSupport.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tork::QuitRequest;
using tork::Script;

// The platform's answer: a quit shows up after the probe has been asked `after` times.
int probeCalls = 0;
int quitAfter = 0;
bool probe() {
    return ++probeCalls >= quitAfter;
}

class ScriptInterruptTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        previousProbe = QuitRequest::getProbe();
        QuitRequest::clear();
        probeCalls = 0;
        quitAfter = 3;
        QuitRequest::setProbe(&probe);
        previousDir = fs::current_path();
        fs::create_directories(dir.file("res/scripts"));
        fs::current_path(dir.path);
        scripting = std::make_unique<tork::ScriptSystem>();
        scripting->addInterfaceRegistration([this](tork::LuaState& lua) {
            lua.setFunction("log", [this](const std::string& what) { log.push_back(what); });
        });
        scripting->setSceneStateSource([] { return tork::ScriptSystem::SCENE_PLAY; });
        scripting->registerScriptApi();
    }
    void TearDown() override {
        scripting.reset();
        fs::current_path(previousDir);
        QuitRequest::setProbe(previousProbe);
        QuitRequest::clear();
        ComponentTest::TearDown();
    }

    Script* add(const std::string& name, const std::string& code, bool load) {
        const std::string file = "res/scripts/" + name + ".lua";
        dir.write(file, code);
        tork::Entity* e = makeEntity();
        Script* s = tork::allocateComponent<Script>(e, file);
        e->addComponent(s);
        scripting->addScript(s, load);
        return s;
    }
    void frame() {
        int steps = 1;
        scripting->update(1.0f / 60.0f, &steps);
    }

    tork::test::TempDir dir;
    fs::path previousDir;
    QuitRequest::Probe previousProbe = nullptr;
    std::unique_ptr<tork::ScriptSystem> scripting;
    std::vector<std::string> log;
};

TEST_F(ScriptInterruptTest, AQuitWaitingOnThePlatformEndsAnEndlessUpdate) {
    add("loop", "function update() log('loop') while true do end end", true);
    add("after", "function update() log('after') end", true);
    frame();
    EXPECT_EQ((std::vector<std::string>{"loop", "after"}), log);
    EXPECT_TRUE(QuitRequest::raised());
    EXPECT_EQ(3, probeCalls);

    // Until the main loop ends, each frame's endless callback stops at its first look.
    log.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"loop", "after"}), log);
    EXPECT_EQ(3, probeCalls);
}

TEST_F(ScriptInterruptTest, AnEndlessTailCallIsEndedToo) {
    add("spin", "local function spin() return spin() end function update() log('spin') return spin() end",
        true);
    add("after", "function update() log('after') end", true);
    frame();
    EXPECT_EQ((std::vector<std::string>{"spin", "after"}), log);
    EXPECT_TRUE(QuitRequest::raised());
}

TEST_F(ScriptInterruptTest, AnEndlessInitIsDroppedAndTheOtherScriptsStillLoad) {
    add("loop", "function init() log('init') while true do end end function update() log('update') end",
        true);
    add("next", "function init() log('next') end", true);
    EXPECT_EQ((std::vector<std::string>{"init", "next"}), log);
    // The interrupted script keeps its callbacks, as after any error in init.
    log.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"update"}), log);
}

TEST_F(ScriptInterruptTest, TheEnginesQuitStopsAnEndlessCallbackOfTheLastFrame) {
    QuitRequest::setProbe(nullptr);
    add("loop", "function update() while true do end end function onGameFocused() log('focus') end", true);
    tork::memory::Allocator* fixtureBlock = tork::memory::getGlobalAllocator();
    {
        tork::Engine engine;
        EXPECT_FALSE(QuitRequest::raised());
        engine.quit();
        EXPECT_FALSE(engine.isRunning());
        frame();
        scripting->broadcastGameFocused();
    }
    tork::memory::setGlobalAllocator(fixtureBlock);
    EXPECT_EQ((std::vector<std::string>{"focus"}), log);
    // A later engine starts without the request.
    tork::Engine next;
    EXPECT_FALSE(QuitRequest::raised());
    tork::memory::setGlobalAllocator(fixtureBlock);
}

TEST_F(ScriptInterruptTest, WithoutAQuitLongScriptsRunToTheirEnd) {
    quitAfter = 1000000;
    add("long", "function update() local n = 0 for i = 1, 3000000 do n = n + 1 end log('done ' .. n) end",
        true);
    frame();
    EXPECT_EQ((std::vector<std::string>{"done 3000000"}), log);
    EXPECT_FALSE(QuitRequest::raised());
}

// The whole way: SIGTERM arrives while a script's update never returns; the platform turns it into
// a quit that the hook finds, the frame ends, and the window system ends the main loop with it.
TEST(ScriptInterruptMainLoop, ASignalDuringAnEndlessUpdateEndsTheLoop) {
    tork::test::TempDir dir;
    fs::create_directories(dir.file("res/scripts"));
    dir.write("res/scripts/forever.lua", "function update() while true do end end");
    const fs::path previousDir = fs::current_path();
    fs::current_path(dir.path);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL); // SDL's, else the signal would end the test process
    {
        tork::Engine engine;
        engine.addSystem(std::make_unique<tork::WindowSystem>());
        auto* scripting = engine.addSystem(std::make_unique<tork::ScriptSystem>());
        scripting->setSceneStateSource([] { return tork::ScriptSystem::SCENE_PLAY; });
        tork::Entity* entity = tork::memory::create<tork::Entity>();
        entity->addComponent(tork::allocateComponent<Script>(entity, "res/scripts/forever.lua"));
        scripting->addScript(entity->getComponent<Script>(), true);

        std::thread signaller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::raise(SIGTERM);
        });
        engine.mainLoop();
        signaller.join();
        EXPECT_FALSE(engine.isRunning());
        tork::memory::destroy(entity);
        engine.destroySystems();
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    fs::current_path(previousDir);
}

} // namespace
