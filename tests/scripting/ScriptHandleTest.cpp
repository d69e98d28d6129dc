// Engine objects held by scripts after the engine has destroyed them: a level change that frees
// a kept entity and its Transform, a component removed under a script, an entity destroyed. Every
// call through such a handle is a Lua error naming the type and the method, never a memory access
// (this file runs under AddressSanitizer in CI).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "entity/Entity.h"
#include "entity/Transform.h"
#include "game/SceneFixture.h"
#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"
#include "scripting/Script.h"
#include "scripting/ScriptInterface.h"
#include "scripting/ScriptSystem.h"
#include "support/ComponentTestSupport.h"

namespace {

namespace fs = std::filesystem;
using tork::Entity;
using tork::LuaResult;
using tork::LuaState;
using tork::Script;
using tork::Transform;

std::string firstLine(const LuaResult& result) {
    return result.ok() ? "" : result.message.substr(0, result.message.find('\n'));
}

// A place outside every environment and type table where a script can leave a value for a later
// level: keep(name, value) and kept(name). Scripts can hide a handle in many places; the handles,
// not the places, have to be safe.
const char* const KEEPER = "test.keeper";
int keep(lua_State* L) {
    lua_settop(L, 2);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, KEEPER);
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}
int kept(lua_State* L) {
    lua_settop(L, 1);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, KEEPER);
    lua_insert(L, 1);
    lua_gettable(L, 1);
    return 1;
}

// The real scene changing levels, with the real scripting system and script interface; the
// scripts live under res/ of the test's folder, which is the working directory meanwhile.
class LevelChangeHandleTest : public tork::test::SceneFixture {
protected:
    LevelChangeHandleTest() {
        previousDir = fs::current_path();
        fs::create_directories(dir.file("res/scripts"));
        fs::create_directories(dir.file("res/json"));
        fs::current_path(dir.path);
        // Scripts may name only levels under res/.
        levelA = "res/json/a.json";
        levelB = "res/json/b.json";
        scene.levelPath = levelA;
        scene.savePath = levelA;
        scripting = std::make_unique<tork::ScriptSystem>();
        scripting->addInterfaceRegistration(&tork::registerScriptInterface);
        scripting->addInterfaceRegistration([this](LuaState& lua) {
            tork::GameSceneBase::registerLuaBindings(lua);
            lua.setGlobal("Scene", static_cast<tork::GameSceneBase*>(&scene));
            lua.setFunction("keep", &keep);
            lua.setFunction("kept", &kept);
        });
        scripting->setSceneStateSource([this] { return static_cast<int>(scene.getState()); });
        scene.getHooks().sendToScripts = [this](tork::msg::Message& message) {
            journal.push_back("message " + std::to_string(message.id));
            scripting->handleMessage(&message);
        };
        scene.getHooks().scriptState = [this] { return &scripting->getLuaState(); };
    }
    ~LevelChangeHandleTest() override {
        factory.unloadAll();
        scripting.reset();
        fs::current_path(previousDir);
    }

    static std::string level(const std::string& script) {
        return R"({"entities": [{"ID": 0, "Name": "Holder", "Active": true,
            "TransformComponent": {"x": 1, "y": 2, "z": 0, "rot": 0, "scalex": 1, "scaley": 1},
            "ScriptComponent": {"filename": ")" +
               script + R"("}}]})";
    }
    // The scene's frame, then the scripts', as the engine orders them.
    void tick() {
        frame();
        int steps = 1;
        scripting->update(1.0f / 60.0f, &steps);
    }
    void runLevelChange() {
        for (int frames = 0; scene.transitioning && frames < 1000; ++frames)
            tick();
    }
    LuaResult run(const std::string& code) { return scripting->getLuaState().runText(code, "test"); }
    std::string global(const char* name) {
        lua_State* L = scripting->getLuaState().get();
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1) ? "nil" : luaL_tolstring(L, -1, nullptr);
        lua_settop(L, 0);
        return text;
    }

    fs::path previousDir;
    std::unique_ptr<tork::ScriptSystem> scripting;
};

TEST_F(LevelChangeHandleTest, AHandleKeptFromTheLastLevelIsAnErrorNotAFreedObject) {
    dir.write("res/scripts/level1.lua", R"(
        function init()
            keep("entity", entity)
            keep("transform", transform)
            keep("move", function() transform:setPosition(Vec3.new(5, 5, 5)) end)
            Scene:loadScene(")" + levelB + R"(", 0.05)
        end)");
    dir.write("res/scripts/level2.lua", R"(
        function update()
            keep("reached", (kept("reached") or 0) + 1)
            kept("entity"):setActive(true)
            keep("past", true)
        end)");
    dir.write(levelA, level("res/scripts/level1.lua"));
    dir.write(levelB, level("res/scripts/level2.lua"));
    scene.playOnStart = true;
    start();
    ASSERT_TRUE(scene.transitioning) << takeErr();
    runLevelChange();
    ASSERT_EQ(levelB, factory.getLevelPath());
    tick();
    tick();

    // The new level's script ran up to the stale call each frame and no further.
    EXPECT_EQ("", firstLine(run("reached = kept('reached') >= 2; past = kept('past')")));
    EXPECT_EQ("true", global("reached"));
    EXPECT_EQ("nil", global("past"));

    const std::pair<const char*, const char*> cases[] = {
        {"kept('entity'):setActive(true)", "test:1: Entity:setActive: the entity no longer exists"},
        {"kept('entity'):getName()", "test:1: Entity:getName: the entity no longer exists"},
        {"kept('entity'):getTransformComponent()",
         "test:1: Entity:getTransformComponent: the entity no longer exists"},
        {"kept('transform'):setPosition(Vec3.new(1, 2, 3))",
         "test:1: Transform:setPosition: the transform no longer exists"},
        {"kept('transform'):getGameObject()",
         "test:1: Transform:getGameObject: the transform no longer exists"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(message, firstLine(run(code))) << code;
    // A closure over the transform fails inside itself, on its line of level1.lua.
    const std::string closure = firstLine(run("kept('move')()"));
    EXPECT_NE(std::string::npos,
              closure.find("level1.lua:5: Transform:setPosition: the transform no longer exists"))
        << closure;
    // The new level's own entity is a different object, even where the old one lived.
    ASSERT_EQ(1u, scripting->getScriptCount());
    scripting->getLuaState().setGlobal("current", scripting->getScripts()[0]->getGameObject());
    EXPECT_EQ("", firstLine(run("same = kept('entity') == current")));
    EXPECT_EQ("false", global("same"));
}

class ComponentHandleTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        tork::registerScriptInterface(lua);
        lua.setFunction("use", [](Entity& entity) { return entity.getName(); });
    }
    std::string run(const std::string& code) { return firstLine(lua.runText(code, "test")); }

    LuaState lua;
};

TEST_F(ComponentHandleTest, AComponentRemovedUnderAScriptIsGoneForIt) {
    Entity* e = makeEntityAt(3.0f, 4.0f);
    e->name = "Holder";
    e->addComponent(tork::allocateComponent<Script>(e, "res/scripts/none.lua"));
    lua.setGlobal("transform", e->getComponent<Transform>());
    lua.setGlobal("script", e->getComponent<Script>());
    lua.setGlobal("entity", e);
    ASSERT_EQ("", run("transform:setPosition(Vec3.new(1, 2, 3))"));
    EXPECT_EQ(1.0f, e->getComponent<Transform>()->getPosition().x);

    e->removeComponent<Transform>();
    e->removeComponent<Script>();
    EXPECT_EQ("test:1: Transform:setPosition: the transform no longer exists",
              run("transform:setPosition(Vec3.new(1, 2, 3))"));
    EXPECT_EQ("test:1: Transform:getPosition: the transform no longer exists",
              run("transform:getPosition()"));
    EXPECT_EQ("test:1: Script:getEnvironment: the script no longer exists", run("script:getEnvironment()"));
    // The entity itself is still there, and so is a Transform added in the old one's place, for
    // handles taken from it.
    e->addComponent(tork::allocateComponent<Transform>(e, 7.0f, 8.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ("", run("assert = entity:getTransformComponent():getPosition()"));
    EXPECT_EQ("test:1: Transform:getScale: the transform no longer exists", run("transform:getScale()"));
}

TEST_F(ComponentHandleTest, ADestroyedEntityPassedAsAnArgumentIsRefusedByName) {
    Entity* e = tork::memory::create<Entity>();
    lua.setGlobal("entity", e);
    ASSERT_EQ("", run("name = use(entity)"));
    tork::memory::destroy(e);
    EXPECT_EQ("test:1: bad argument #1 to 'use' (the entity no longer exists)", run("use(entity)"));
    EXPECT_EQ("test:1: Entity:getActive: the entity no longer exists", run("Entity.getActive(entity)"));
}

// An object of the engine's that hands out a part of itself by reference.
struct Holder {
    tork::Vec3 where{1.0f, 2.0f, 3.0f};
    tork::Vec3& place() { return where; }
    tork::LiveId liveId() const { return life.get(); }
    tork::LiveRecord life;
};

TEST_F(ComponentHandleTest, APartHandedOutByReferenceDiesWithItsObject) {
    tork::LuaUsertype::of<Holder>(lua, "Holder")
        .methods({{"place", tork::lua::method<&Holder::place>}})
        .properties({{"where", tork::lua::field<&Holder::where>}});
    auto holder = std::make_unique<Holder>();
    lua.setGlobal("holder", holder.get());
    ASSERT_EQ("", run("a = holder.where; b = holder:place(); a.x = 7"));
    EXPECT_EQ(7.0f, holder->where.x);
    holder.reset();
    EXPECT_EQ("test:1: Vec3: the vec3 no longer exists", run("a.x = 8"));
    EXPECT_EQ("test:1: Vec3: the vec3 no longer exists", run("y = b.y"));
}

TEST_F(ComponentHandleTest, TypeTablesCannotBeWrittenByScripts) {
    const std::pair<const char*, const char*> cases[] = {
        {"Entity.keep = 1", "test:1: cannot set 'keep': type 'Entity' is read-only"},
        {"Vec3.t = 2", "test:1: cannot set 't': type 'Vec3' is read-only"},
        {"Transform.setPosition = nil", "test:1: cannot set 'setPosition': type 'Transform' is read-only"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(message, run(code)) << code;
    EXPECT_EQ("", run("v = Vec3.new(1, 2, 3)"));
}

} // namespace
