// The scripting system over a real Lua state: callbacks by scene state, environments kept
// apart, the sandbox, reloading, script variables, load failures and the factory's registration.
// The scripts live in tests/data/scripts/res/scripts, which is the working directory's "res".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/Message.h"
#include "core/QuitRequest.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "platform/WindowSystem.h"
#include "scripting/LuaFunction.h"
#include "scripting/LuaProxy.h"
#include "scripting/LuaUsertype.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"
#include "support/ComponentTestSupport.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::Entity;
using tork::LuaRef;
using tork::LuaResult;
using tork::LuaState;
using tork::Script;
using tork::ScriptSystem;
using tork::ScriptVariable;
using tork::test::countLines;
using tork::test::parseJson;
using Log = std::vector<std::string>;

namespace {

namespace fs = std::filesystem;

// Stands in for the input system: notes the mouse dispatch in the shared log.
class FakeInput : public tork::system::ISystem {
public:
    explicit FakeInput(Log& log) : log(log) {}
    void handleMessage(tork::msg::Message* message) override {
        log.push_back("dispatch " + std::to_string(message->id));
    }
    void update(float, int*) override {}
    std::string getName() const override { return "Input"; }
    Log& log;
};

class ScriptSystemTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        previousDir = fs::current_path();
        fs::current_path(fs::path(QUILLISK_SOURCE_DIR) / "tests/data/scripts");
        system = std::make_unique<ScriptSystem>();
        // A small interface in place of the engine's: the log, the types populateEnvironment
        // hands over, and one global.
        system->addInterfaceRegistration([this](LuaState& lua) {
            ++registrations;
            lua.setFunction("log", [this](const std::string& who, const std::string& what) {
                log.push_back(who + ":" + what);
            });
            tork::LuaUsertype::of<Entity>(lua, "Entity");
            tork::LuaUsertype::of<Script>(lua, "Script");
            tork::LuaUsertype::of<tork::Transform>(lua, "Transform");
            lua.setGlobal("Greeting", std::string("hello"));
            lua.setGlobal("Stamp", std::to_string(registrations));
        });
        system->setSceneStateSource([this] { return state; });
    }
    void TearDown() override {
        system.reset();
        fs::current_path(previousDir);
        ComponentTest::TearDown();
    }

    // A script named name (its variable "name") on a new entity, listed without loading.
    Script* add(const std::string& file, const std::string& name, std::vector<ScriptVariable> extra = {}) {
        Entity* e = makeEntity();
        extra.insert(extra.begin(), ScriptVariable{"name", "string", Json::Value(name)});
        Script* s = tork::allocateComponent<Script>(e, file, extra);
        e->addComponent(s);
        system->addScript(s, false);
        return s;
    }
    void reload() {
        tork::msg::Message message(tork::msg::RELOAD_SCRIPTS);
        system->handleMessage(&message);
    }
    void frame() {
        int steps = 1;
        system->update(1.0f / 60.0f, &steps);
    }
    LuaRef field(const Script* s, const char* key) {
        return system->getLuaState().getField(s->getEnvironment(), key);
    }
    // The Lua type of an environment entry, and whether a number is an integer.
    int typeOf(const Script* s, const char* key, bool* isInteger = nullptr) {
        lua_State* L = system->getLuaState().get();
        field(s, key).push(L);
        const int type = lua_type(L, -1);
        if (isInteger) *isInteger = lua_isinteger(L, -1) != 0;
        lua_pop(L, 1);
        return type;
    }
    std::string text(const Script* s, const char* key) {
        lua_State* L = system->getLuaState().get();
        field(s, key).push(L);
        const char* value = lua_tostring(L, -1);
        std::string result = value ? value : "(not text)";
        lua_pop(L, 1);
        return result;
    }
    double number(const Script* s, const char* key) {
        lua_State* L = system->getLuaState().get();
        field(s, key).push(L);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    fs::path previousDir;
    std::unique_ptr<ScriptSystem> system;
    int state = ScriptSystem::SCENE_PLAY;
    int registrations = 0;
    Log log;
};

TEST_F(ScriptSystemTest, IsTheProcessWideScriptingSystem) {
    EXPECT_EQ(ScriptSystem::get(), system.get());
    EXPECT_EQ(system->getName(), "Scripting");
    system.reset();
    EXPECT_EQ(ScriptSystem::get(), nullptr);
}

TEST_F(ScriptSystemTest, UpdateMouseDispatchAndFocusRunOnlyInPlayAndGamePause) {
    FakeInput input(log);
    system->setInputSystem(&input);
    add("res/scripts/callbacks.lua", "a");
    add("res/scripts/updateOnly.lua", "b");
    testing::internal::CaptureStderr();
    reload();
    EXPECT_EQ(log, (Log{"a:init"}));

    const struct {
        int state;
        bool runs;
    } cases[] = {
        {ScriptSystem::SCENE_PLAY, true},
        {ScriptSystem::SCENE_EDITOR_PAUSE, false},
        {ScriptSystem::SCENE_GAME_PAUSE, true},
        {ScriptSystem::SCENE_START, false},
    };
    for (const auto& c : cases) {
        state = c.state;
        log.clear();
        frame();
        system->broadcastGameUnfocused();
        system->broadcastGameFocused();
        const Log expected =
            c.runs ? Log{"dispatch 14", "a:update", "b:update", "a:onGameUnfocused", "a:onGameFocused"}
                   : Log{};
        EXPECT_EQ(log, expected) << "state " << c.state;
    }
    // Without a scene the state is the start state; without an input system there is no dispatch.
    system->setSceneStateSource(nullptr);
    EXPECT_EQ(system->getSceneState(), ScriptSystem::SCENE_START);
    system->setSceneStateSource([] { return ScriptSystem::SCENE_PLAY; });
    system->setInputSystem(nullptr);
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"a:update", "b:update"}));
    // The missing callbacks of the second file are nil and calling them reports nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The input system names the mouse callback it runs; the script finds it by that name.
TEST_F(ScriptSystemTest, CallbacksAreFoundByName) {
    Script* s = add("res/scripts/callbacks.lua", "a");
    reload();
    log.clear();
    for (const char* name : std::initializer_list<const char*>{"onMouseUp", "onGameFocused",
                                                               "onMouseDownEnter", "noSuchCallback", nullptr})
        s->call(name);
    EXPECT_EQ(log, (Log{"a:onMouseUp", "a:onGameFocused"}));
}

TEST_F(ScriptSystemTest, EnvironmentsAreKeptApartAndReadsFallBackToTheGlobals) {
    Script* setter = add("res/scripts/setsX.lua", "setter");
    Script* reader = add("res/scripts/readsGlobals.lua", "reader");
    Script* second = add("res/scripts/setsX.lua", "second");
    reload();
    EXPECT_EQ(log, (Log{"setter:init", "reader:hello", "second:init"}));
    EXPECT_EQ(typeOf(reader, "seenX"), LUA_TNIL);
    EXPECT_EQ(text(reader, "seenGreeting"), "hello");
    lua_State* L = system->getLuaState().get();
    EXPECT_EQ(lua_getglobal(L, "x"), LUA_TNIL);
    lua_pop(L, 1);
    // The same file twice: two environments, each with its own values.
    EXPECT_EQ(number(setter, "x"), 1.0);
    EXPECT_EQ(text(setter, "name"), "setter");
    EXPECT_EQ(text(second, "name"), "second");
    EXPECT_NE(setter->getEnvironment().valid(), false);
    setter->getEnvironment().push(L);
    second->getEnvironment().push(L);
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
    // "entity" and "script" are the owner and the component itself.
    tork::LuaProxy* proxy = nullptr;
    field(setter, "script").push(L);
    proxy = tork::LuaProxy::test(L, -1, tork::luaTypeId<Script>());
    EXPECT_TRUE(proxy && proxy->pointer == setter && !proxy->owned);
    field(setter, "entity").push(L);
    proxy = tork::LuaProxy::test(L, -1, tork::luaTypeId<Entity>());
    EXPECT_TRUE(proxy && proxy->pointer == setter->getGameObject());
    lua_pop(L, 2);
}

TEST_F(ScriptSystemTest, TheStandardLibraryIsNotThere) {
    Script* s = add("res/scripts/empty.lua", "s");
    reload();
    for (const char* name :
         {"print",          "os",    "io",    "require", "load",  "dofile",       "loadfile",     "string",
          "table",          "math",  "debug", "package", "pairs", "setmetatable", "getmetatable", "rawset",
          "collectgarbage", "error", "pcall", "tostring"}) {
        EXPECT_EQ(typeOf(s, name), LUA_TNIL) << name;
    }
}

// A failing callback keeps being called, and each failure is one line naming the file, the
// callback and Lua's message, a few times a kind until the next reload, which counts the rest.
TEST_F(ScriptSystemTest, AScriptFailingInUpdateIsOneLineAFrameUntilTheLimit) {
    Script* s = add("res/scripts/failsInUpdate.lua", "s");
    const std::string line =
        "Scripting: res/scripts/failsInUpdate.lua: update: res/scripts/failsInUpdate.lua:4: "
        "attempt to call a nil value (global 'notDefinedAnywhere')\n";
    testing::internal::CaptureStderr();
    reload();
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line + line);
    EXPECT_EQ(number(s, "calls"), 3.0);

    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
    testing::internal::CaptureStderr();
    reload();
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Scripting: 8 more lines like \"" + line.substr(0, line.size() - 1) + "\" not shown\n" + line);
}

TEST_F(ScriptSystemTest, EveryCallbackErrorNamesItsCallback) {
    Script* s = add("res/scripts/failsEverywhere.lua", "s");
    testing::internal::CaptureStderr();
    reload();
    frame();
    s->call("onMouseUp");
    system->broadcastGameFocused();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 4) << err;
    for (const char* expected :
         {"failsEverywhere.lua: init: res/scripts/failsEverywhere.lua:2: attempt to call a nil "
          "value (global 'failInInit')",
          "failsEverywhere.lua: update: res/scripts/failsEverywhere.lua:3: attempt to call a "
          "nil value (global 'failInUpdate')",
          "failsEverywhere.lua: onMouseUp: res/scripts/failsEverywhere.lua:4:",
          "failsEverywhere.lua: onGameFocused: res/scripts/failsEverywhere.lua:5:"})
        EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
    // The callbacks of a copy name the same file.
    Script* copy = static_cast<Script*>(s->clone());
    ASSERT_NE(copy, nullptr);
    testing::internal::CaptureStderr();
    copy->update();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failsEverywhere.lua: update: "),
              std::string::npos);
    tork::memory::destroy(copy);
}

// Lua's heap has a ceiling: a script that keeps everything it makes gets "not enough memory" for
// that call, the others go on, and the interpreter stays usable.
TEST_F(ScriptSystemTest, AScriptRunningOutOfMemoryFailsOnlyItsOwnCall) {
    // A quit left by an earlier test would have the watchdog end these long calls first.
    tork::QuitRequest::clear();
    EXPECT_EQ(system->getLuaState().getMemoryLimit(), LuaState::DEFAULT_MEMORY_LIMIT);
    system->addInterfaceRegistration([](LuaState& lua) {
        tork::LuaUsertype::of<Entity>(lua, "Entity").methods({{"new", tork::lua::constructors<Entity()>}});
    });
    const std::size_t limit = std::size_t{8} << 20;
    system->getLuaState().setMemoryLimit(limit);
    for (const char* file : {"res/scripts/eatsMemory.lua", "res/scripts/eatsTables.lua"}) {
        system->clearScripts();
        log.clear();
        Script* eater = add(file, "eater");
        add("res/scripts/callbacks.lua", "after");
        reload();
        log.clear();
        testing::internal::CaptureStderr();
        frame();
        frame();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = std::string("Scripting: ") + file + ": update: not enough memory\n";
        EXPECT_EQ(err, line + line) << file;
        EXPECT_EQ(log, (Log{"after:update", "after:update"})) << file;
        EXPECT_LE(system->getLuaState().getMemoryUsed(), limit);
        // The engine's own work between calls still succeeds with the heap full: a reload makes
        // new environments while the script still holds everything it made.
        testing::internal::CaptureStderr();
        reload();
        frame();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line) << file;
        // Once the script is gone, its memory comes back.
        eater->getGameObject()->removeComponent<Script>();
        reload();
        // Objects with finalizers take a second collection to free.
        lua_gc(system->getLuaState().get(), LUA_GCCOLLECT, 0);
        lua_gc(system->getLuaState().get(), LUA_GCCOLLECT, 0);
        EXPECT_LT(system->getLuaState().getMemoryUsed(), limit / 4) << file;
    }
}

// A binding whose C++ side runs out of memory raises Lua's error for the call; it never leaves
// the interpreter as an exception.
TEST_F(ScriptSystemTest, MemoryRunningOutInABindingIsALuaError) {
    system->addInterfaceRegistration(
        [](LuaState& lua) { lua.setFunction("allocateTooMuch", []() -> int { throw std::bad_alloc(); }); });
    reload();
    const LuaResult result = system->getLuaState().runText("allocateTooMuch()", "chunk");
    EXPECT_EQ(result.status, LUA_ERRRUN);
    EXPECT_EQ(result.message.substr(0, result.message.find('\n')), "chunk:1: not enough memory");
}

TEST_F(ScriptSystemTest, ReloadRegistersAgainAndRunsInitInNewEnvironments) {
    Script* a = add("res/scripts/stamp.lua", "a");
    add("res/scripts/stamp.lua", "b");
    reload();
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(log, (Log{"a:1", "b:1"}));
    // Other messages do nothing.
    for (int id : {0, 1, 11, 13, 14}) {
        tork::msg::Message other(id);
        system->handleMessage(&other);
    }
    system->handleMessage(nullptr);
    EXPECT_EQ(registrations, 1);

    log.clear();
    reload();
    EXPECT_EQ(registrations, 2);
    // "kept" was stored in the old environment, which the reload replaced.
    EXPECT_EQ(log, (Log{"a:2", "b:2"}));
    EXPECT_EQ(text(a, "Stamp"), "2");
}

TEST_F(ScriptSystemTest, VariablesAreConvertedByDataTypeAndMisfitsSkippedWithALine) {
    const struct {
        const char* dataType;
        const char* json; // the value, as JSON text
        int luaType;      // LUA_TNIL: not handed over
        bool integer;
        const char* asText; // the value as lua_tostring gives it; null for booleans and nil
        bool reported;
    } cases[] = {
        {"float", "3", LUA_TNUMBER, false, "3.0", false},
        {"float", "null", LUA_TNUMBER, false, "0.0", false},
        {"int", "2.9", LUA_TNUMBER, true, "2", false},
        {"int", "-7", LUA_TNUMBER, true, "-7", false},
        {"int", "true", LUA_TNUMBER, true, "1", false},
        {"bool", "1", LUA_TBOOLEAN, false, nullptr, false},
        {"bool", "0", LUA_TBOOLEAN, false, nullptr, false},
        {"string", "\"hi\"", LUA_TSTRING, false, "hi", false},
        {"string", "5", LUA_TSTRING, false, "5", false},
        {"vector", "{\"x\": 1}", LUA_TNIL, false, nullptr, false},
        {"Int", "1", LUA_TNIL, false, nullptr, false},
        {"int", "\"abc\"", LUA_TNIL, false, nullptr, true},
        {"int", "1e20", LUA_TNIL, false, nullptr, true},
        {"float", "{\"a\": 1}", LUA_TNIL, false, nullptr, true},
        {"bool", "\"yes\"", LUA_TNIL, false, nullptr, true},
        {"string", "[1, 2]", LUA_TNIL, false, nullptr, true},
    };
    reload(); // registers the types the environments hand over
    for (const auto& c : cases) {
        const std::string label = std::string(c.dataType) + " " + c.json;
        Script* s = add("res/scripts/empty.lua", "v",
                        {ScriptVariable{"value", c.dataType, parseJson(c.json)},
                         ScriptVariable{"after", "int", Json::Value(5)}});
        testing::internal::CaptureStderr();
        ASSERT_TRUE(system->loadScript(s, true)) << label;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(err), c.reported ? 1 : 0) << label << "\n" << err;
        if (c.reported) {
            EXPECT_NE(err.find("'value'"), std::string::npos) << err;
            EXPECT_NE(err.find(c.dataType), std::string::npos) << err;
        }
        bool integer = false;
        EXPECT_EQ(typeOf(s, "value", &integer), c.luaType) << label;
        if (c.luaType == LUA_TNUMBER) {
            EXPECT_EQ(integer, c.integer) << label;
        }
        if (c.asText) {
            EXPECT_EQ(text(s, "value"), c.asText) << label;
        }
        // A misfit does not keep the variables after it from being handed over.
        EXPECT_EQ(number(s, "after"), 5.0) << label;
    }
    Script* b = add("res/scripts/empty.lua", "b", {ScriptVariable{"yes", "bool", Json::Value(1)}});
    system->loadScript(b, true);
    lua_State* L = system->getLuaState().get();
    field(b, "yes").push(L);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(ScriptSystemTest, AScriptThatFailsToLoadIsOneLineAndTheOthersStillLoad) {
    const struct {
        const char* file;
        const char* expected; // in the line
    } cases[] = {
        {"res/scripts/broken.lua", "sol: syntax error: res/scripts/broken.lua:2:"},
        {"res/scripts/raises.lua", "sol: runtime error: res/scripts/raises.lua:2:"},
        {"res/scripts/missing.lua", "sol: file error: cannot open res/scripts/missing.lua"},
        {"/etc/passwd", "under res/"},
        {"../scripts/res/scripts/callbacks.lua", "under res/"},
        {"res/../res/scripts/callbacks.lua", "under res/"},
        {"res/scripts/..", "under res/"},
        {"scripts/res/scripts/callbacks.lua", "under res/"},
        {"", "under res/"},
    };
    for (const auto& c : cases) {
        system->clearScripts();
        log.clear();
        add("res/scripts/callbacks.lua", "before");
        Script* bad = add(c.file, "bad");
        add("res/scripts/callbacks.lua", "after");
        testing::internal::CaptureStderr();
        reload();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(err), 1) << c.file << "\n" << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        if (*c.file) {
            EXPECT_NE(err.find(c.file), std::string::npos) << err;
        }
        EXPECT_EQ(log, (Log{"before:init", "after:init"})) << c.file;
        for (Script::Callback Script::*slot : Script::CALLBACK_SLOTS)
            EXPECT_TRUE((bad->*slot).empty()) << c.file;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(system->loadScript(bad, true));
        EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1);
    }
}

TEST_F(ScriptSystemTest, PrecompiledChunksAreRefused) {
    tork::test::TempDir dir;
    fs::create_directories(dir.file("res/scripts"));
    // A compiled chunk that would define "init", as luac writes it.
    lua_State* L = system->getLuaState().get();
    ASSERT_EQ(luaL_loadstring(L, "function init() log('compiled', 'init') end"), LUA_OK);
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes, 0);
    lua_pop(L, 1);
    dir.write("res/scripts/compiled.lua", bytes);
    fs::current_path(dir.path);

    Script* s = add("res/scripts/compiled.lua", "compiled");
    testing::internal::CaptureStderr();
    reload();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 1) << err;
    EXPECT_NE(err.find("res/scripts/compiled.lua: sol: syntax error"), std::string::npos) << err;
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(s->init.empty());
}

TEST_F(ScriptSystemTest, RemovedScriptsLeaveANullSlotAndAreSkipped) {
    Script* a = add("res/scripts/callbacks.lua", "a");
    Script* b = add("res/scripts/callbacks.lua", "b");
    reload();
    system->removeScript(a);
    system->removeScript(a);
    Script stranger(nullptr, "res/scripts/callbacks.lua");
    system->removeScript(&stranger);
    EXPECT_EQ(system->getScriptCount(), 2u);
    EXPECT_EQ(system->getScripts(), (std::vector<Script*>{nullptr, b}));

    log.clear();
    reload();
    frame();
    system->broadcastGameFocused();
    EXPECT_EQ(log, (Log{"b:init", "b:update", "b:onGameFocused"}));

    system->clearScripts();
    EXPECT_EQ(system->getScriptCount(), 0u);
    EXPECT_TRUE(system->getScripts().empty());
}

TEST_F(ScriptSystemTest, ACopyOfALoadedScriptSharesItsEnvironmentAndCallbacks) {
    Script* source = add("res/scripts/callbacks.lua", "a");
    reload();
    log.clear();
    Script* copy = static_cast<Script*>(source->clone());
    ASSERT_NE(copy, nullptr);
    lua_State* L = system->getLuaState().get();
    source->getEnvironment().push(L);
    copy->getEnvironment().push(L);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
    copy->update();
    tork::memory::destroy(copy);
    // The source's references outlive the copy's.
    source->update();
    EXPECT_EQ(log, (Log{"a:update", "a:update"}));
    // Once the interpreter is gone the callbacks are empty and calling them does nothing.
    system.reset();
    EXPECT_TRUE(source->update.empty());
    source->update();
    EXPECT_FALSE(source->getEnvironment().valid());
}

TEST_F(ScriptSystemTest, AScriptAddedWithLoadRunsAtOnceAndOnlyOnceInAReload) {
    Script* late = nullptr;
    // An "init" that takes an entity from a pool: its script is added and loaded there and then.
    system->addInterfaceRegistration([this, &late](LuaState& lua) {
        lua.setFunction("spawn", [this, &late] {
            late = tork::allocateComponent<Script>(
                makeEntity(), "res/scripts/callbacks.lua",
                std::vector<ScriptVariable>{{"name", "string", Json::Value("late")}});
            late->getGameObject()->addComponent(late);
            system->addScript(late, true);
        });
    });
    tork::test::TempDir dir;
    fs::create_directories(dir.file("res"));
    dir.write("res/spawner.lua", "function init() spawn() log(name, 'init') end");
    fs::current_path(dir.path);
    fs::create_directories("res/scripts");
    fs::copy_file(fs::path(QUILLISK_SOURCE_DIR) / "tests/data/scripts/res/scripts/callbacks.lua",
                  "res/scripts/callbacks.lua");
    add("res/spawner.lua", "spawner");
    reload();
    EXPECT_EQ(log, (Log{"late:init", "spawner:init"}));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(system->getScriptCount(), 2u);
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"late:update"}));
}

TEST_F(ScriptSystemTest, FocusChangesReachTheScriptsOnlyWhileTheSystemExists) {
    tork::WindowSystem window;
    tork::platform::Event lost;
    lost.type = tork::platform::EventType::FocusLost;
    tork::platform::Event gained;
    gained.type = tork::platform::EventType::FocusGained;

    system.reset();
    window.handleEvent(lost); // no scripting system yet

    system = std::make_unique<ScriptSystem>();
    system->addInterfaceRegistration([this](LuaState& lua) {
        lua.setFunction("log", [this](const std::string& who, const std::string& what) {
            log.push_back(who + ":" + what);
        });
        tork::LuaUsertype::of<Entity>(lua, "Entity");
        tork::LuaUsertype::of<Script>(lua, "Script");
    });
    system->setSceneStateSource([this] { return state; });
    system->init();
    system->init();
    add("res/scripts/callbacks.lua", "a");
    reload();
    log.clear();
    window.handleEvent(lost);
    window.handleEvent(gained);
    state = ScriptSystem::SCENE_EDITOR_PAUSE;
    window.handleEvent(lost);
    EXPECT_EQ(log, (Log{"a:onGameUnfocused", "a:onGameFocused"}));

    state = ScriptSystem::SCENE_PLAY;
    system.reset();
    window.handleEvent(gained);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ScriptSystemTest, TheFactoryListsLevelScriptsAndLoadsPooledOnesAtOnce) {
    tork::test::TempDir dir;
    fs::create_directories(dir.file("BP"));
    dir.write("BP/Glow.json", R"({"ScriptComponent": {"filename": "res/scripts/callbacks.lua",
        "variables": [{"name": "name", "dataType": "string", "value": "glow"}]}})");
    {
        tork::factory::EntityFactory factory(dir.path + "/BP/");
        testing::internal::CaptureStderr();
        factory.loadBlueprints();
        testing::internal::GetCapturedStderr();
        reload();

        // Read from a level: listed, loaded by the next reload.
        Entity* level = factory.cloneBlueprint("Glow", true);
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(factory.addToLevel(level));
        factory.registerWithSystems(level);
        EXPECT_EQ(system->getScripts(), (std::vector<Script*>{level->getComponent<Script>()}));
        EXPECT_TRUE(log.empty());

        // Taken from a pool: loaded at once; put back: its slot is emptied.
        factory.createGameObjectPool("Glow", 1);
        Entity* pooled = factory.activateGameObjectFromPool("Glow");
        ASSERT_NE(pooled, nullptr);
        EXPECT_EQ(log, (Log{"glow:init"}));
        EXPECT_EQ(system->getScriptCount(), 2u);
        factory.deactivateGameObjectFromPool("Glow", pooled);
        EXPECT_EQ(system->getScripts()[1], nullptr);

        // A destroyed entity's script stops with it: its slot is emptied, so neither the reload
        // that entering play sends nor the updates after it run the script, and nothing is said.
        reload();
        log.clear();
        factory.destroy(level);
        EXPECT_EQ(system->getScripts()[0], nullptr);
        testing::internal::CaptureStderr();
        reload();
        frame();
        system->broadcastGameFocused();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(log.empty()) << log.front();
        factory.unloadLevel();
        EXPECT_EQ(system->getScriptCount(), 0u);
        factory.unloadAll();
    }
}

// A script taken from a pool by a callback of the update loop is loaded at once and updated in
// the same frame, after the scripts before it.
TEST_F(ScriptSystemTest, AScriptAddedDuringTheUpdateRunsInTheSameFrame) {
    tork::test::TempDir dir;
    fs::create_directories(dir.file("BP"));
    dir.write("BP/Glow.json", R"({"ScriptComponent": {"filename": "res/scripts/callbacks.lua",
        "variables": [{"name": "name", "dataType": "string", "value": "glow"}]}})");
    tork::factory::EntityFactory factory(dir.path + "/BP/");
    testing::internal::CaptureStderr();
    factory.loadBlueprints();
    testing::internal::GetCapturedStderr();
    factory.createGameObjectPool("Glow", 1);
    system->addInterfaceRegistration([&factory](LuaState& lua) {
        lua.setFunction("spawn", [&factory] { factory.activateGameObjectFromPool("Glow"); });
    });
    add("res/scripts/spawner.lua", "spawner");
    add("res/scripts/callbacks.lua", "after");
    reload();
    log.clear();

    frame();
    EXPECT_EQ(log, (Log{"spawner:update", "glow:init", "after:update", "glow:update"}));
    EXPECT_EQ(system->getScriptCount(), 3u);
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"spawner:update", "after:update", "glow:update"}));
    factory.unloadAll();
}

// The editor removes components without telling the systems: a listed script that is destroyed
// leaves an empty slot, like removeScript, and nothing calls into it.
TEST_F(ScriptSystemTest, ADestroyedScriptComponentLeavesItsSlotEmpty) {
    Script* a = add("res/scripts/callbacks.lua", "a");
    add("res/scripts/callbacks.lua", "b");
    reload();
    log.clear();
    a->getGameObject()->removeComponent<Script>();
    ASSERT_EQ(system->getScriptCount(), 2u);
    EXPECT_EQ(system->getScripts()[0], nullptr);
    frame();
    system->broadcastGameFocused();
    EXPECT_EQ(log, (Log{"b:update", "b:onGameFocused"}));
}

} // namespace
