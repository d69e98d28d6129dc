// Scripts sharing one compiled file: each file is compiled once per reload and every Script runs
// that chunk in an environment of its own; a reload reads the files again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Message.h"
#include "scripting/LuaState.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"
#include "support/ComponentTestSupport.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tork::Script;
using Log = std::vector<std::string>;

// Each test runs with a temporary folder as the working directory, so the relative path
// "res/scripts/shared.lua" that every Script names resolves to the file that write() puts there.
class ScriptChunkTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        previousDir = fs::current_path();
        fs::create_directories(dir.file("res/scripts"));
        fs::current_path(dir.path);
        scripting = std::make_unique<tork::ScriptSystem>();
        // Scripts get two extra functions: log appends its text to this fixture's log, and spawn
        // adds another Script of the same file, already loaded, from inside a running script.
        scripting->addInterfaceRegistration([this](tork::LuaState& lua) {
            lua.setFunction("log", [this](const std::string& what) { log.push_back(what); });
            lua.setFunction("spawn", [this](const std::string& name) { add(name, true); });
        });
        scripting->setSceneStateSource([] { return tork::ScriptSystem::SCENE_PLAY; });
    }
    void TearDown() override {
        scripting.reset();
        fs::current_path(previousDir);
        ComponentTest::TearDown();
    }

    void write(const std::string& code) { dir.write("res/scripts/shared.lua", code); }
    // A script of the shared file whose variable "name" is name.
    Script* add(const std::string& name, bool load) {
        tork::Entity* e = makeEntity();
        Script* s = tork::allocateComponent<Script>(
            e, "res/scripts/shared.lua",
            std::vector<tork::ScriptVariable>{{"name", "string", Json::Value(name)}});
        e->addComponent(s);
        // With load false the script waits for the next reload() before its chunk runs; with load
        // true it runs at once, on the chunk compiled at the last reload.
        scripting->addScript(s, load);
        return s;
    }
    void reload() {
        tork::msg::Message message(tork::msg::RELOAD_SCRIPTS);
        scripting->handleMessage(&message);
    }
    void frame() {
        // update takes the step count by pointer; one step of 1/60 s gives each loaded script one
        // update call per frame().
        int steps = 1;
        scripting->update(1.0f / 60.0f, &steps);
    }

    tork::test::TempDir dir;
    fs::path previousDir;
    std::unique_ptr<tork::ScriptSystem> scripting;
    Log log;
};

// Both scripts run one chunk in separate environments, so the local count and the global total are
// each per script: two frames log a1:10, b1:10, a2:20, b2:20, and never a shared total of 40.
TEST_F(ScriptChunkTest, EveryScriptOfAFileKeepsItsOwnStateAndFunctions) {
    write(R"(
        local count = 0
        total = 0
        function update() count = count + 1; total = total + 10; log(name .. count .. ':' .. total) end)");
    add("a", false);
    add("b", false);
    reload();
    frame();
    frame();
    EXPECT_EQ((Log{"a1:10", "b1:10", "a2:20", "b2:20"}), log);
}

TEST_F(ScriptChunkTest, AFileIsReadOncePerReload) {
    write("function update() log(name .. ' old') end");
    add("a", false);
    reload();
    // Changed on disk: a script loaded before the next reload runs what was compiled.
    write("function update() log(name .. ' new') end");
    add("b", true);
    frame();
    EXPECT_EQ((Log{"a old", "b old"}), log);
    log.clear();
    reload();
    frame();
    EXPECT_EQ((Log{"a new", "b new"}), log);
}

// While first's chunk runs, spawn adds second; second gets a run of its own, so the global mine
// stays 'first' in first's environment and is 'second' in second's.
TEST_F(ScriptChunkTest, AScriptOfTheSameFileLoadedWhileItsChunkRunsGetsItsOwnRun) {
    write(R"(
        if name == 'first' then spawn('second') end
        mine = name
        function update() log(name .. ' sees ' .. mine) end)");
    add("first", false);
    reload();
    frame();
    EXPECT_EQ((Log{"first sees first", "second sees second"}), log);
}

} // namespace
