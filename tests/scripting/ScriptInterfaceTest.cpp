// The script interface as a script sees it: the tables, globals and free functions, a few calls on
// every usertype, the environment entries, and the calls that must fail (a second engine instance,
// out-of-table codes, negative counts, writes into enumeration tables). Small Lua snippets run
// through the real binding layer against a real engine, entity factory and components.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/Sound.h"
#include "core/Engine.h"
#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/SaveData.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/GameCamera.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaState.h"
#include "scripting/Script.h"
#include "scripting/ScriptInterface.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::Entity;
using tork::LuaRef;
using tork::LuaResult;
using tork::LuaState;
using tork::Script;
using tork::Vec3;
using tork::factory::EntityFactory;

namespace {

// A real Engine, WindowSystem and EntityFactory exist for each test, so the script globals bound
// at registration reach live engine objects; Lua snippets run through eval, run and errorOf
// against them.
class ScriptInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path + "/BP");
        // The one blueprint, "Rock", has only a Transform at (1, 2); the pool and instantiate
        // calls of the factory test use it.
        dir.write("BP/Rock.json", R"({"TransformComponent": {"x": 1, "y": 2}})");
        factory = std::make_unique<EntityFactory>(dir.path + "/BP/");
        factory->loadBlueprints();
        // The save data file of the working directory may be missing, which is reported.
        testing::internal::CaptureStdout();
        // Whatever registration prints is captured and thrown away, so it does not clutter the
        // test output.
        testing::internal::CaptureStderr();
        tork::registerScriptInterface(lua);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        // The environment source is process-wide; clearing it keeps one test's lookup function
        // from answering in the next test.
        tork::setScriptEnvironmentSource(nullptr);
        factory.reset();
        // Entities from makeEntity come from tork::memory::create, not from the factory, so they
        // are destroyed here one by one, after the factory has gone.
        for (Entity* e : entities)
            tork::memory::destroy(e);
        // Every helper pops what it pushes; a value left on the stack fails the test that left it.
        EXPECT_EQ(lua_gettop(lua.get()), 0) << "values were left on the stack";
    }

    // An entity with one component of every kind scripts can reach.
    Entity& makeFullEntity() {
        // Each component is built with fixed values the tests rely on: a Transform at (3, 4) with
        // rotation 0.5, a Renderer 32 high, a FOX AI in state SWIMMING, an APPLE lure.
        Entity& e = makeEntity("hero");
        e.tag = "player";
        e.addComponent(tork::allocateComponent<tork::Transform>(&e, 3.0f, 4.0f, 0.5f));
        e.addComponent(tork::allocateComponent<tork::Renderer>(&e, "", 64.0f, 32.0f));
        e.addComponent(tork::allocateComponent<tork::Collider>(&e, 10.0f, 10.0f, Vec3(), Vec3(), false,
                                                               std::string("ground"), false));
        e.addComponent(tork::allocateComponent<tork::Animator>(&e, tork::AnimationMap{}));
        e.addComponent(tork::allocateComponent<tork::ParticleEmitter>(&e));
        e.addComponent(tork::allocateComponent<tork::AI>(&e, tork::FOX, tork::SWIMMING,
                                                         std::vector<std::string>{}, 0.0f, 0.0f, 0.0f, 0.0f,
                                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false));
        e.addComponent(tork::allocateComponent<tork::Lure>(&e, tork::APPLE));
        e.addComponent(
            tork::allocateComponent<tork::Text>(&e, std::string("score"), 1.0f, Vec3(), 0.0f, 0.0f));
        e.addComponent(tork::allocateComponent<Script>(&e, std::string("res/scripts/hero.lua")));
        return e;
    }
    Entity& makeEntity(const std::string& name) {
        Entity* e = tork::memory::create<Entity>();
        e->name = name;
        entities.push_back(e);
        return *e;
    }
    // When the entity has no Script, a Script local to this call stands in, so an entity without
    // one still gets a script entry (see the bare entity below).
    LuaRef environmentOf(Entity& e, const tork::ScriptVariableWriter& writer = nullptr) {
        LuaRef environment = lua.newEnvironment();
        Script* script = e.getComponent<Script>();
        Script fallback(&e, "res/scripts/none.lua");
        tork::populateEnvironment(lua, environment, e, script ? *script : fallback, writer);
        return environment;
    }

    // ASSERT_TRUE inside a void helper only leaves the helper; the calling test goes on after a
    // failed snippet.
    void run(const std::string& code, const LuaRef& environment = LuaRef()) {
        const LuaResult result = lua.runText(code, "test", environment);
        ASSERT_TRUE(result.ok()) << result.message;
    }
    // The value of a Lua expression as Lua writes it: "5.0" is a float, "5" an integer.
    std::string eval(const std::string& expression, const LuaRef& environment = LuaRef()) {
        // Without an environment, a fresh one takes "result" so it never lands among the globals;
        // with one, the expression sees that script's entries and the result is written into it.
        LuaRef scope = environment.valid() ? LuaRef() : lua.newEnvironment();
        const LuaRef& where = environment.valid() ? environment : scope;
        const LuaResult result = lua.runText("result = " + expression, "test", where);
        // Only the first line of an error is kept, with an "error: " prefix, so it can be compared
        // with an expected string.
        if (!result.ok()) return "error: " + result.message.substr(0, result.message.find('\n'));
        LuaRef value = lua.getField(where, "result");
        lua_State* L = lua.get();
        value.push(L);
        // luaL_tolstring pushes the string it makes, so the value and its string are both on the
        // stack and lua_pop(L, 2) removes both.
        std::string text = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return text;
    }
    // The error that code raises, without the traceback.
    std::string errorOf(const std::string& code, const LuaRef& environment = LuaRef()) {
        const LuaResult result = lua.runText(code, "test", environment);
        // A snippet that succeeds yields "(no error)", so a comparison with an expected message
        // fails with readable output.
        if (result.ok()) return "(no error)";
        return result.message.substr(0, result.message.find('\n'));
    }
    std::string globalType(const char* name) {
        lua_State* L = lua.get();
        lua_getglobal(L, name);
        std::string type = luaL_typename(L, -1);
        lua_pop(L, 1);
        return type;
    }

    // The process-wide audio service opens SDL's output on first use: the dummy driver keeps it
    // silent on machines with and without a sound card.
    tork::test::ScopedEnv audio = tork::test::dummyAudioDriver();
    // Constructed as members, these are the instances that Engine::get and WindowSystem::get
    // return; the test for a second engine checks that neither changes.
    tork::Engine engine;
    tork::WindowSystem window;
    tork::test::TempDir dir;
    std::unique_ptr<EntityFactory> factory;
    std::vector<Entity*> entities;
    LuaState lua; // closed first: it only points at the objects above
};

TEST_F(ScriptInterfaceTest, EveryTableGlobalAndFunctionIsThere) {
    // Each name must be a table: usertypes and enumeration tables alike.
    for (const char* type : {"Point",        "Vec2",          "Vec3",         "MinSec",          "GameCamera",
                             "Engine",       "Transform",     "Renderer",     "Collider",        "Script",
                             "Text",         "Animator",      "Lure",         "ParticleEmitter", "Entity",
                             "WindowSystem", "EntityFactory", "TextureState", "AnimState",       "CAMPROJ",
                             "SoundCode",    "AIState",       "AIType"})
        EXPECT_EQ(globalType(type), "table") << type;
    // Engine instances are bound as userdata under their own global names.
    for (const char* object : {"Application", "Window", "GameObject", "Camera", "SaveData", "Sound"})
        EXPECT_EQ(globalType(object), "userdata") << object;
    for (const char* function : {"fixedDeltaTime", "convertSecToMinSec", "getRandomFloat"})
        EXPECT_EQ(globalType(function), "function") << function;
    // "AI" names the AI system, which does not exist here; the component's type stays out of reach.
    EXPECT_EQ(globalType("AI"), "nil");

    lua.setGlobal("engine", &engine);
    lua.setGlobal("window", &window);
    // Pushing the same engine object again gives a value equal to the global, which shows each
    // global is bound to the engine's own instance.
    lua.setGlobal("factory", factory.get());
    lua.setGlobal("camera", tork::GameCamera::getInstance());
    lua.setGlobal("saveData", &tork::SaveData::getInstance());
    lua.setGlobal("sound", tork::Sound::getInstance());
    EXPECT_EQ(eval("Application == engine and Window == window and GameObject == factory and "
                   "Camera == camera and SaveData == saveData and Sound == sound"),
              "true");

    // Names outside an enumeration read nil, never a default number; fixedDeltaTime prints 1/60
    // held as a float, widened to a double.
    const std::pair<const char*, const char*> values[] = {
        {"TextureState.DEFAULT", "0"},
        {"TextureState.SELECTED", "1"},
        {"TextureState.JUMP", "4"},
        {"TextureState.BAR_EMPTY", "3"},
        {"AnimState.SELECTED", "1"},
        {"AnimState.WALK", "nil"},
        {"CAMPROJ.ORTHO", "0"},
        {"CAMPROJ.PERSP", "1"},
        {"SoundCode.OST", "0"},
        {"SoundCode.OST1", "1"},
        {"SoundCode.sound_OST_Level1To4", "5"},
        {"SoundCode.sound_INGAME_FROG_death", "35"},
        {"SoundCode.UI_click", "47"},
        {"SoundCode.sound_UI_creaturesavedballoon", "56"},
        {"SoundCode.sound_OST_alllevel_V1", "nil"},
        {"AIState.IDLING", "0"},
        {"AIState.SINGING", "6"},
        {"AIState.DYING", "10"},
        {"AIState.IDLE", "nil"},
        {"AIType.FROG", "2"},
        {"fixedDeltaTime()", "0.016666667535901"},
        {"getRandomFloat(2, 2)", "2.0"},
    };
    for (const auto& [expression, expected] : values)
        EXPECT_EQ(eval(expression), expected) << expression;
}

// The key snapshot holds exactly these codes down.
void holdKeys(tork::input::InputSystem& input, std::vector<int> held) {
    // A held code gets 0x80, the high bit, in the 256-byte snapshot and every other code gets 0;
    // held is captured by value because the source is called after holdKeys returns.
    input.setKeySource([held](unsigned char keys[256]) {
        for (int i = 0; i < 256; ++i)
            keys[i] = 0;
        for (const int code : held)
            keys[code] = 0x80;
    });
}

// Keys through the global "Input": table names or plain numbers, never a code outside the snapshot.
TEST_F(ScriptInterfaceTest, KeysThroughTheInputGlobal) {
    tork::input::InputSystem input;
    holdKeys(input, {'A', 14});
    // One update takes the snapshot; registration then runs again, now that an InputSystem exists.
    input.update(1.0f / 60.0f, nullptr);
    tork::registerScriptInterface(lua);
    // KeyCode entries are plain numbers: 'A' is 65, LEFT_MOUSE 1, ESC 27.
    EXPECT_EQ(eval("KeyCode.A .. ' ' .. KeyCode.LEFT_MOUSE .. ' ' .. KeyCode.ESC"), "65 1 27");
    // After a single update with A held, A reads both down and triggered, and the raw code 14
    // works like a table name.
    EXPECT_EQ(eval("Input:getKeyDown(KeyCode.A) and Input:getKeyTrigger(KeyCode.A) and "
                   "not Input:getKeyDown(KeyCode.B) and Input:getKeyDown(14)"),
              "true");
    // 256, -1 and 1000 all fall outside the 256 entries of the snapshot and are refused with an
    // error instead of being read.
    for (const char* code : {"Input:getKeyDown(256)", "Input:getKeyUp(-1)", "Input:getMouseTrigger(1000)"})
        EXPECT_NE(errorOf(code).find("outside 0..255"), std::string::npos) << code;
    EXPECT_EQ(errorOf("InputSystem.new()"),
              "test:1: InputSystem.new: scripts cannot create an InputSystem; use the global Input");
    EXPECT_EQ(errorOf("KeyCode.A = 1"), "test:1: cannot set 'A': enumeration 'KeyCode' is read-only");
}

// While an editor field has the keyboard, what is typed there is not the game's; the mouse still is.
TEST_F(ScriptInterfaceTest, KeysHeldByAnEditorFieldAreNotTheScriptsButTheMouseIs) {
    tork::input::InputSystem input;
    holdKeys(input, {'A', 1});
    bool captured = true;
    // The capture flag is read through a reference on each query, so changing captured alters the
    // answers below without another update.
    input.setKeyboardCapture([&captured] { return captured; });
    input.update(1.0f / 60.0f, nullptr);
    tork::registerScriptInterface(lua);
    // Scripts have no tostring: each answer is a letter, upper case for true.
    const char* const seen =
        "(Input:getKeyDown(KeyCode.A) and 'D' or 'd') .. (Input:getKeyTrigger(KeyCode.A) and 'T' or 't') .. "
        "(Input:getKeyUp(KeyCode.A) and 'U' or 'u') .. ' ' .. "
        "(Input:getKeyDown(KeyCode.LEFT_MOUSE) and 'D' or 'd') .. (Input:getMouseTrigger(1) and 'T' or 't')";
    // Captured, A reads not down, not triggered and up, while the mouse (code 1) still reads down
    // and triggered; released, A reads down and triggered again.
    EXPECT_EQ(eval(seen), "dtU DT");
    captured = false;
    EXPECT_EQ(eval(seen), "DTu DT");
}

TEST_F(ScriptInterfaceTest, EnumerationTablesAreReadOnly) {
    const std::pair<const char*, const char*> writes[] = {
        {"TextureState.DEFAULT = 5", "cannot set 'DEFAULT': enumeration 'TextureState' is read-only"},
        {"AnimState.NEW = 1", "cannot set 'NEW': enumeration 'AnimState' is read-only"},
        {"CAMPROJ.ORTHO = 1", "cannot set 'ORTHO': enumeration 'CAMPROJ' is read-only"},
        {"SoundCode.OST = 3", "cannot set 'OST': enumeration 'SoundCode' is read-only"},
        {"AIState.DYING = 0", "cannot set 'DYING': enumeration 'AIState' is read-only"},
        {"AIType.EAGLE = 3", "cannot set 'EAGLE': enumeration 'AIType' is read-only"},
    };
    for (const auto& [code, message] : writes)
        EXPECT_EQ(errorOf(code), std::string("test:1: ") + message) << code;
    // 0 + 0 + 0 + 10 = 10: the refused writes changed none of the values.
    EXPECT_EQ(eval("TextureState.DEFAULT + CAMPROJ.ORTHO + SoundCode.OST + AIState.DYING"), "10");
    // The refused writes did not add their new names either.
    EXPECT_EQ(eval("AnimState.NEW == nil and AIType.EAGLE == nil"), "true");
}

TEST_F(ScriptInterfaceTest, ScriptsCannotMakeASecondEngineOrService) {
    tork::memory::Allocator* const allocator = tork::memory::getGlobalAllocator();
    const std::pair<const char*, const char*> cases[] = {
        {"Engine.new()", "Engine.new: scripts cannot create an Engine; use the global Application"},
        {"Application.new()", "Engine.new: scripts cannot create an Engine; use the global Application"},
        {"EntityFactory.new()",
         "EntityFactory.new: scripts cannot create an EntityFactory; use the global GameObject"},
        {"GameObject.new()",
         "EntityFactory.new: scripts cannot create an EntityFactory; use the global GameObject"},
        {"WindowSystem.new()", "attempt to call a nil value (field 'new')"},
        {"SaveData.new()", "attempt to call a nil value (field 'new')"},
        {"Transform.new()", "attempt to call a nil value (field 'new')"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(errorOf(code), std::string("test:1: ") + message) << code;
    // A refused new leaves the engine, the global allocator, the factory and the window as they
    // were.
    EXPECT_EQ(tork::Engine::get(), &engine);
    EXPECT_EQ(tork::memory::getGlobalAllocator(), allocator);
    EXPECT_EQ(EntityFactory::get(), factory.get());
    EXPECT_EQ(tork::WindowSystem::get(), &window);
}

// Integers print without a decimal point and floats with one: Point holds integers, Vec2 and Vec3
// hold floats.
TEST_F(ScriptInterfaceTest, MathValuesStartAtZeroAndConvertTimes) {
    const std::pair<std::string, std::string> values[] = {
        {"Point.new().x + Point.new().y", "0"},
        {"Point.new(3, -4).y", "-4"},
        {"Vec2.new().x + Vec2.new().y", "0.0"},
        {"Vec2.new(1.5, 2).y", "2.0"},
        {"Vec3.new().x + Vec3.new().y", "0.0"},
        {"Vec3.new(1, 2, 3).x", "1.0"},
        {"Vec3.new(1, 2, 3).z", "nil"},
        {"MinSec.new().minute + MinSec.new().second", "0"},
        {"convertSecToMinSec(125.7).minute .. ':' .. convertSecToMinSec(125.7).second", "2:5"},
        {"convertSecToMinSec(-61).minute .. ':' .. convertSecToMinSec(-61).second", "-1:-1"},
        {"convertSecToMinSec(0/0).minute .. ':' .. convertSecToMinSec(0/0).second", "0:0"},
        {"convertSecToMinSec(1e30).minute .. ':' .. convertSecToMinSec(1e30).second",
         std::to_string(INT_MAX) + ":7"},
        {"convertSecToMinSec(1/0).minute", std::to_string(INT_MAX)},
        {"Point.new(1.5, 2)",
         "error: test:1: bad argument #1 to 'new' (number has no integer representation)"},
        {"Vec3.new(1, 2)", "error: test:1: wrong number of arguments to 'new' (0 or 3 expected, got 2)"},
        {"Vec2.new('a', 2)", "error: test:1: bad argument #1 to 'new' (number expected, got string)"},
    };
    for (const auto& [expression, expected] : values)
        EXPECT_EQ(eval(expression), expected) << expression;
    // Vec3 has no z for scripts: reading it gives nil and writing it is an error.
    EXPECT_EQ(errorOf("local v = Vec3.new(); v.z = 1"), "test:1: Vec3 has no property 'z'");
    EXPECT_EQ(eval("(function() local t = MinSec.new(); t.minute = 4; t.second = 2; "
                   "return t.minute * 100 + t.second end)()"),
              "402");
}

// Each environment entry must be the same object that the matching Entity getter returns; the
// particle emitter is reachable under two getter names.
TEST_F(ScriptInterfaceTest, EnvironmentHoldsTheEntityItsComponentsAndVariables) {
    Entity& hero = makeFullEntity();
    LuaRef env = environmentOf(hero);
    const std::pair<const char*, const char*> sameObjects[] = {
        {"renderer", "getRendererComponent"},
        {"transform", "getTransformComponent"},
        {"collider", "getColliderComponent"},
        {"animator", "getAnimatorComponent"},
        {"particleEmitter", "getParticleComponent"},
        {"particleEmitter", "getParticleEmitterComponent"},
        {"ai", "getAIComponent"},
        {"lure", "getLureComponent"},
        {"text", "getTextComponent"},
        {"script", "getScriptComponent"},
    };
    for (const auto& [entry, getter] : sameObjects) {
        const std::string expression =
            std::string(entry) + " ~= nil and " + entry + " == entity:" + getter + "()";
        EXPECT_EQ(eval(expression, env), "true") << expression;
    }
    EXPECT_EQ(eval("entity:getParticleComponent() == entity:getParticleEmitterComponent()", env), "true");
    EXPECT_EQ(eval("entity:getName() .. '/' .. entity:getTag()", env), "hero/player");

    // Without components, the entries are unset and read nil like the getters.
    Entity& bare = makeEntity("bare");
    LuaRef bareEnv = environmentOf(bare);
    for (const auto& [entry, getter] : sameObjects) {
        if (std::string(entry) == "script") continue;
        const std::string expression = std::string(entry) + " == nil and entity:" + getter + "() == nil";
        EXPECT_EQ(eval(expression, bareEnv), "true") << expression;
    }
    EXPECT_EQ(eval("script ~= nil and entity:getName()", bareEnv), "bare");
}

TEST_F(ScriptInterfaceTest, VariablesComeBetweenTheComponentsAndTheText) {
    // The writer stores variables named like components: the hero's Text wins over the variable
    // "text", while the variable "transform" replaces the Transform entry.
    const tork::ScriptVariableWriter writer = [](LuaState& state, const LuaRef& environment, Script&) {
        state.setField(environment, "transform", 5);
        state.setField(environment, "text", std::string("variable"));
        state.setField(environment, "speed", 2.5);
    };
    Entity& hero = makeFullEntity();
    LuaRef env = environmentOf(hero, writer);
    EXPECT_EQ(eval("transform", env), "5");
    EXPECT_EQ(eval("text == entity:getTextComponent()", env), "true");
    EXPECT_EQ(eval("speed", env), "2.5");

    Entity& plain = makeEntity("plain");
    plain.addComponent(tork::allocateComponent<tork::Transform>(&plain));
    LuaRef plainEnv = environmentOf(plain, writer);
    // With no Text component, nothing replaces the variable "text".
    EXPECT_EQ(eval("text", plainEnv), "variable");
    EXPECT_EQ(eval("transform", plainEnv), "5");
}

TEST_F(ScriptInterfaceTest, ComponentMethodsReachTheEngineObjects) {
    Entity& hero = makeFullEntity();
    LuaRef env = environmentOf(hero);
    auto& transform = *hero.getComponent<tork::Transform>();
    // move adds x and y only: (3, 4) + (1, 2) gives (4, 6), while z keeps the 7 set here and
    // ignores the 50.
    transform.position.z = 7.0f;
    run("transform:move(Vec3.new(1, 2, 50))", env);
    EXPECT_FLOAT_EQ(transform.position.x, 4.0f);
    EXPECT_FLOAT_EQ(transform.position.y, 6.0f);
    EXPECT_FLOAT_EQ(transform.position.z, 7.0f);
    EXPECT_EQ(eval("transform:getPosition().x .. ',' .. transform:getPosition().y", env), "4.0,6.0");
    // A position read, changed in x and y and handed back keeps the engine's z.
    run("local p = transform:getPosition(); p.x = 10; transform:setPosition(p)", env);
    EXPECT_FLOAT_EQ(transform.position.x, 10.0f);
    EXPECT_FLOAT_EQ(transform.position.z, 7.0f);
    run("transform:setScale(2, 3)", env);
    // Scale y is 3.0 from setScale(2, 3); rotation 0.5 comes from the Transform's constructor.
    EXPECT_EQ(eval("transform:getScale().y .. ' ' .. transform:getRotation()", env), "3.0 0.5");
    EXPECT_EQ(eval("transform:getGameObject() == entity", env), "true");

    auto& renderer = *hero.getComponent<tork::Renderer>();
    // setTextureState returns the state it set, 3 for BAR_EMPTY.
    EXPECT_EQ(eval("renderer:setTextureState(TextureState.BAR_EMPTY)", env), "3");
    EXPECT_EQ(renderer.getTextureState(), 3);
    EXPECT_EQ(eval("renderer:getTextureState()", env), "3");
    run("renderer:setActive(false); renderer:setRGB(0.5, 0.25, 1); renderer:setTransparency(0.5)", env);
    EXPECT_FALSE(renderer.getActive());
    EXPECT_EQ(eval("renderer:getActive()", env), "false");
    EXPECT_EQ(eval("renderer:getHeight()", env), "32.0");

    auto& text = *hero.getComponent<tork::Text>();
    run("text:setText('Score: ' .. 12); text:setActive(false)", env);
    EXPECT_EQ(text.text, "Score: 12");
    EXPECT_FALSE(text.active);

    // collider:update takes a position and an optional second number; no arguments is an arity
    // error.
    run("collider:update(Vec3.new(5, 5, 0)); collider:update(Vec3.new(6, 6, 0), 0.5); "
        "collider:setActive(false)",
        env);
    EXPECT_FALSE(hero.getComponent<tork::Collider>()->active);
    EXPECT_EQ(errorOf("collider:update()", env),
              "test:1: wrong number of arguments to 'update' (1 or 2 expected, got 0)");

    EXPECT_EQ(eval("ai:getType() == AIType.FOX and ai:getState() == AIState.SWIMMING and "
                   "not ai:isCarryingCreature()",
                   env),
              "true");
    // lurePlaceCounter is a global counter: updatePlaceNum returns its current value, 4, and
    // leaves it at 5.
    tork::lurePlaceCounter = 4;
    EXPECT_EQ(eval("lure:updatePlaceNum()", env), "4");
    EXPECT_EQ(tork::lurePlaceCounter, 5u);

    run("animator:setAnimState(AnimState.SELECTED); animator:resetFrameIndex()", env);
    EXPECT_EQ(hero.getComponent<tork::Animator>()->controller.state, 1);
    EXPECT_EQ(eval("animator:hasAnimEnded()", env), "false");

    // The property "enabled" writes the emitter's isEnabled field.
    run("particleEmitter.enabled = false", env);
    EXPECT_FALSE(hero.getComponent<tork::ParticleEmitter>()->isEnabled);
    EXPECT_EQ(eval("entity:getParticleEmitterComponent().enabled", env), "false");

    run("entity:setActive(false)", env);
    EXPECT_FALSE(hero.getActive());
    EXPECT_EQ(eval("entity:getActive()", env), "false");

    // Lua's own objects: a bare entity of the script's, and the type checks on the way in.
    EXPECT_EQ(eval("Entity.new():getActive() and Entity.new():getTransformComponent() == nil"), "true");
    // Called with a dot, move gets the Vec3 as its first argument, where a Transform is expected.
    EXPECT_EQ(errorOf("transform.move(Vec3.new())", env),
              "test:1: bad argument #1 to 'move' (Transform expected, got Vec3)");
    EXPECT_EQ(errorOf("transform:move(Vec2.new())", env),
              "test:1: bad argument #1 to 'move' (Vec3 expected, got Vec2)");
    EXPECT_EQ(errorOf("renderer:setActive(1)", env),
              "test:1: bad argument #1 to 'setActive' (boolean expected, got number)");
}

TEST_F(ScriptInterfaceTest, EngineFactoryAndWindowThroughTheirGlobals) {
    EXPECT_EQ(eval("Window:isFullscreen()"), "false");
    run("Application:quit()");
    EXPECT_FALSE(engine.isRunning());

    // The pool gets two Rocks; instantiate takes one out and places it at x 5, so one entity is
    // active.
    run("GameObject:createGameObjectPool('Rock', 2); rock = GameObject:instantiate('Rock', Vec3.new(5, 6, "
        "0))");
    ASSERT_EQ(factory->getActiveEntities().size(), 1u);
    Entity* rock = factory->getActiveEntities()[0];
    EXPECT_FLOAT_EQ(rock->getComponent<tork::Transform>()->position.x, 5.0f);
    rock->tag = "boulder";
    EXPECT_EQ(eval("GameObject:findWithTag('boulder') == rock and GameObject:findWithTag('cloud') == nil"),
              "true");
    // Trace: rock goes back to the pool, activation hands out the other pooled copy, and
    // destroying that one empties the active list; the next activation returns rock and the one
    // after finds the pool empty.
    run("GameObject:deactivateGameObjectFromPool('Rock', rock); again = "
        "GameObject:activateGameObjectFromPool('Rock')");
    EXPECT_EQ(eval("again ~= nil and again ~= rock"), "true");
    run("GameObject:destroy(again)");
    EXPECT_TRUE(factory->getActiveEntities().empty());
    EXPECT_EQ(eval("GameObject:activateGameObjectFromPool('Rock') == rock"), "true");
    EXPECT_EQ(eval("GameObject:activateGameObjectFromPool('Rock')"), "nil");

    // A count that is not a natural number never reaches the factory.
    const std::pair<const char*, const char*> refused[] = {
        {"GameObject:createGameObjectPool('Rock', -1)",
         "bad argument #2 to 'createGameObjectPool' (count must not be negative, got -1)"},
        {"GameObject:createGameObjectPool('Rock', 1 << 40)",
         "bad argument #2 to 'createGameObjectPool' (count too large, got 1099511627776)"},
        {"GameObject:createGameObjectPool('Rock', 1.5)",
         "bad argument #2 to 'createGameObjectPool' (number has no integer representation)"},
        {"GameObject:instantiate('Rock')", "bad argument #2 to 'instantiate' (Vec3 expected, got no value)"},
    };
    // The pool stays empty, which shows that no refused call reached the factory.
    for (const auto& [code, message] : refused)
        EXPECT_EQ(errorOf(code), std::string("test:1: ") + message) << code;
    EXPECT_EQ(factory->getPools().at("Rock").size(), 0u);

    // A script filling pools without end is stopped by an error of its call at the limit, with
    // the pool as it was; a missing blueprint stays the factory's line and no error.
    factory->setPoolEntityLimit(5); // one entity of the level, then four pooled at most
    // With rock active and three Rocks pooled the count is 4; adding 2 more would make 6 > 5, so
    // the loop stops with an error on its first call.
    run("GameObject:createGameObjectPool('Rock', 3)");
    EXPECT_EQ(
        errorOf("while true do GameObject:createGameObjectPool('Rock', 2) end"),
        "test:1: cannot add 2 copies of \"Rock\" to its pool: the pools and the level would hold more than "
        "5 entities");
    EXPECT_EQ(factory->getPools().at("Rock").size(), 3u);
    // A missing blueprint writes exactly one line to stderr, and run still succeeds, so it raises
    // no Lua error.
    testing::internal::CaptureStderr();
    run("GameObject:createGameObjectPool('NoSuchThing', 2)");
    EXPECT_EQ(tork::test::countLines(testing::internal::GetCapturedStderr()), 1);
}

// The collision system's one query for scripts, through "Collision".
TEST_F(ScriptInterfaceTest, CollisionQueriesThroughTheCollisionGlobal) {
    // The system is created first so the second registration binds "Collision" to it; registration
    // output is again captured and thrown away.
    tork::collision::CollisionSystem collision;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    tork::registerScriptInterface(lua);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // Each entity gets a Transform, a Body and a 10 by 10 Collider on layer "ROCK" at x.
    auto withCollider = [this](const char* name, float x) -> Entity& {
        Entity& e = makeEntity(name);
        e.addComponent(tork::allocateComponent<tork::Transform>(&e, x, 0.0f));
        e.addComponent(tork::allocateComponent<tork::Body>(&e, false));
        auto* c = tork::allocateComponent<tork::Collider>(&e, 10.0f, 10.0f, Vec3(x, 0.0f), Vec3(), false,
                                                          std::string("ROCK"), false);
        e.addComponent(c);
        return e;
    };
    Entity& rock = withCollider("rock", 0.0f);
    // Only rock is added to the collision system; hammer queries with its own collider, whose box
    // at x 4 overlaps rock's at x 0.
    collision.addEntity(false, &rock, "ROCK");
    Entity& hammer = withCollider("hammer", 4.0f);
    LuaRef env = environmentOf(hammer);
    // The query returns the entity it hit: not the factory, and the same object as rock once rock
    // is bound as a global.
    EXPECT_EQ(eval("Collision:isIntersectingCollisionLayer(collider, 'ROCK') == GameObject", env), "false");
    lua.setGlobal("rock", &rock);
    EXPECT_EQ(eval("Collision:isIntersectingCollisionLayer(collider, 'ROCK') == rock", env), "true");
    // An unknown layer gives nil, not an error.
    EXPECT_EQ(eval("Collision:isIntersectingCollisionLayer(collider, 'APPLE')", env), "nil");
    EXPECT_EQ(errorOf("Collision:isIntersectingCollisionLayer(collider)", env),
              "test:1: bad argument #2 to 'isIntersectingCollisionLayer' (string expected, got no value)");
    EXPECT_EQ(
        errorOf("CollisionSystem.new()"),
        "test:1: CollisionSystem.new: scripts cannot create a CollisionSystem; use the global Collision");
    EXPECT_EQ(tork::collision::CollisionSystem::get(), &collision);
}

// An infinity from a script would be saved with the level and make it unreadable: the transform
// keeps its last finite values, and says so once.
TEST_F(ScriptInterfaceTest, TransformsRefuseWhatIsNotFiniteFromScripts) {
    Entity& hero = makeFullEntity();
    LuaRef env = environmentOf(hero);
    auto& transform = *hero.getComponent<tork::Transform>();
    run("transform:setPosition(Vec3.new(3, 4, 1)); transform:setScale(2, 2)", env);
    testing::internal::CaptureStderr();
    // 1e309 is infinite as a double and 1e39 as a float; the second move of 3e38 goes past the
    // float maximum, about 3.4e38; the scale gets a NaN.
    for (const char* code :
         {"transform:setPosition(Vec3.new(1e309, 0, 0))", "transform:move(Vec3.new(0, -1/0, 0))",
          "transform:move(Vec3.new(3e38, 0, 0)); transform:move(Vec3.new(3e38, 0, 0))",
          "transform:setScale(0/0, 1)", "transform:setPosition(Vec3.new(1e39, 1e39, 1e39))"})
        run(code, env);
    const std::string err = testing::internal::GetCapturedStderr();
    // Five refusals print a single line.
    EXPECT_EQ(err, "Transform of \"" + hero.name +
                       "\": a position that is not a finite number refused; it keeps its last finite one\n");
    // Only the first move of 3e38 was kept: x is 3 + 3e38, y stays 4 and the scale stays 2.
    EXPECT_FLOAT_EQ(transform.position.x, 3.0f + 3e38f);
    EXPECT_FLOAT_EQ(transform.position.y, 4.0f);
    EXPECT_FLOAT_EQ(transform.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(transform.scale.y, 2.0f);
}

TEST_F(ScriptInterfaceTest, SaveDataThroughTheUsertype) {
    // The keys carry a test prefix because the process-wide save data is shared by all tests; the
    // float is checked against 0.79 since 0.8 is not exact in binary.
    run("SaveData:setInt('scriptInterfaceTest.level', 3); SaveData:setFloat('scriptInterfaceTest.volume', "
        "0.8)");
    EXPECT_EQ(eval("SaveData:getInt('scriptInterfaceTest.level')"), "3");
    EXPECT_EQ(eval("SaveData:getFloat('scriptInterfaceTest.volume') > 0.79"), "true");
    EXPECT_EQ(tork::SaveData::getInstance().getInt("scriptInterfaceTest.level"), 3);

    // A SaveData of its own, bound only for this snippet, writes its file when save is called.
    tork::SaveData file(dir.file("save.json"));
    lua.setGlobal("file", &file);
    EXPECT_EQ(eval("(function() file:setInt('stars', 2); return file:save() end)()"), "true");
    EXPECT_NE(tork::test::readText(dir.file("save.json")).find("\"stars\""), std::string::npos);
    EXPECT_EQ(errorOf("file:setInt('stars', 2.5)"),
              "test:1: bad argument #2 to 'setInt' (number has no integer representation)");
}

TEST_F(ScriptInterfaceTest, SoundCodesOutsideTheTableAreErrors) {
    // A silent output lets playMusic count plays without any sound.
    tork::Sound quiet(tork::audio::AudioOutput::Silent);
    lua.setGlobal("quiet", &quiet);
    // playMusic returns the play counter: 1 after the first play, 2 after the second.
    EXPECT_EQ(eval("quiet:playMusic(SoundCode.UI_click)"), "1");
    EXPECT_EQ(eval("quiet:playMusic(SoundCode.OST)"), "2");
    run("quiet:setPauseMusic(1, true); quiet:stopMusic(2); quiet:setMusicVolume(0.25); "
        "quiet:zeroMusicVolume(SoundCode.UI_click); quiet:releaseTrack(SoundCode.OST1); "
        "quiet:stopAllMusic()");
    EXPECT_EQ(eval("quiet:getMusicVolume()"), "0.25");

    // The accepted codes lie between 0 and 56 but with gaps: 34 is not in the table, 57 lies past
    // its end.
    const std::pair<const char*, const char*> refused[] = {
        {"quiet:playMusic(34)", "bad argument #1 to 'playMusic' (not a SoundCode value: 34)"},
        {"quiet:playMusic(-1)", "bad argument #1 to 'playMusic' (not a SoundCode value: -1)"},
        {"quiet:playMusic(57)", "bad argument #1 to 'playMusic' (not a SoundCode value: 57)"},
        {"quiet:playMusic(1.5)", "bad argument #1 to 'playMusic' (number has no integer representation)"},
        {"quiet:playMusic(SoundCode.NOPE)", "bad argument #1 to 'playMusic' (number expected, got nil)"},
        {"quiet:zeroMusicVolume(99)", "bad argument #1 to 'zeroMusicVolume' (not a SoundCode value: 99)"},
        {"quiet:releaseTrack(-3)", "bad argument #1 to 'releaseTrack' (not a SoundCode value: -3)"},
    };
    for (const auto& [code, message] : refused)
        EXPECT_EQ(errorOf(code), std::string("test:1: ") + message) << code;
    // Still 2: none of the refused calls played anything.
    EXPECT_EQ(quiet.getPlayCounter(), 2);

    // The game's own service, on SDL's dummy output.
    EXPECT_EQ(eval("Sound:playMusic(SoundCode.INGAME_bounce) > 0"), "true");
}

TEST_F(ScriptInterfaceTest, CameraThroughItsGlobal) {
    tork::GameCamera* camera = tork::GameCamera::getInstance();
    // The camera is process-wide; the copy made here is put back at the end so later tests see it
    // unchanged.
    const tork::GameCamera saved = *camera;
    run("Camera:setProjection(CAMPROJ.ORTHO); Camera:setZ(12); Camera:setPosition(Vec2.new(30, 40))");
    EXPECT_EQ(camera->projection, tork::ORTHO);
    EXPECT_FLOAT_EQ(camera->z, 12.0f);
    EXPECT_FLOAT_EQ(camera->x, 30.0f);
    EXPECT_EQ(eval("Camera:panToPosition(Vec2.new(30, 40), 100)"), "true");
    // 2 is no CAMPROJ value: the call fails and the projection stays ORTHO.
    EXPECT_EQ(errorOf("Camera:setProjection(2)"),
              "test:1: bad argument #1 to 'setProjection' (not a CAMPROJ value: 2)");
    EXPECT_EQ(camera->projection, tork::ORTHO);
    *camera = saved;
}

TEST_F(ScriptInterfaceTest, ScriptEnvironmentsAreReachedThroughTheSource) {
    Entity& hero = makeFullEntity();
    LuaRef env = environmentOf(hero);
    run("speed = 7", env);
    // With no source set, getEnvironment has nothing to return.
    EXPECT_EQ(eval("script:getEnvironment()", env), "nil");

    // static so the captureless lambda passed to setScriptEnvironmentSource can reach it.
    static std::map<const Script*, const LuaRef*> environments;
    environments = {{hero.getComponent<Script>(), &env}};
    tork::setScriptEnvironmentSource([](const Script& script) -> const LuaRef* {
        auto it = environments.find(&script);
        return it == environments.end() ? nullptr : it->second;
    });
    Entity& other = makeEntity("other");
    other.addComponent(tork::allocateComponent<Script>(&other, std::string("res/scripts/other.lua")));
    LuaRef otherEnv = environmentOf(other);
    lua.setField(otherEnv, "hero", &hero);
    EXPECT_EQ(eval("hero:getScriptComponent():getEnvironment().speed", otherEnv), "7");
    // A write through another script's environment changes the hero's own: its speed goes from 7
    // to 9.
    run("hero:getScriptComponent():getEnvironment().speed = 9", otherEnv);
    EXPECT_EQ(eval("speed", env), "9");
    // other's Script is not in the map, so the source answers nullptr and the call gives nil.
    EXPECT_EQ(eval("script:getEnvironment()", otherEnv), "nil");
    environments.clear();
}

TEST_F(ScriptInterfaceTest, RegisteringAgainKeepsObjectsWorkingAndResetsTheGlobals) {
    Entity& hero = makeFullEntity();
    LuaRef env = environmentOf(hero);
    // kept.y is 2 and the transform's x is 3, so the sum after registering again is 5.0.
    run("kept = Vec3.new(1, 2, 3); keptTransform = transform", env);
    // Registration sets Camera again over the null pointer put here.
    lua.setGlobal("Camera", static_cast<tork::GameCamera*>(nullptr));
    tork::registerScriptInterface(lua);
    EXPECT_EQ(eval("kept.y + keptTransform:getPosition().x", env), "5.0");
    EXPECT_EQ(eval("entity:getParticleComponent() == entity:getParticleEmitterComponent()", env), "true");
    EXPECT_EQ(globalType("Camera"), "userdata");
}

// Every global assignment, in order: the global table keeps nothing itself, so each one reaches
// its __newindex, also when a name is set again.
std::vector<std::string>* assignments = nullptr;
// The __newindex handler gets the table, the key and the value; it records string keys and stores
// the pair in its upvalue table, so the global table stays empty.
int recordAssignment(lua_State* L) {
    if (assignments != nullptr && lua_type(L, 2) == LUA_TSTRING) assignments->push_back(lua_tostring(L, 2));
    // Three slots make sure a missing value is read as nil before the raw set.
    lua_settop(L, 3);
    lua_rawset(L, lua_upvalueindex(1));
    return 0;
}

TEST_F(ScriptInterfaceTest, TypesGlobalsAndFunctionsAreRegisteredInTheirOrder) {
    LuaState fresh;
    lua_State* L = fresh.get();
    // Stack trace: global table, metatable, store table; the store becomes both __index and the
    // upvalue of the handler, the metatable goes on the global table, and the final pop leaves the
    // stack empty.
    lua_pushglobaltable(L);
    lua_createtable(L, 0, 2);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__index");
    lua_pushcclosure(L, &recordAssignment, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    std::vector<std::string> order;
    // Assignments are recorded only while this registration runs.
    assignments = &order;
    tork::registerScriptInterface(fresh);
    assignments = nullptr;

    // A name listed twice is assigned twice, and the later value is what scripts read; a nil
    // assignment is counted as well, since it too reaches __newindex.
    const std::vector<std::string> expected = {
        // usertypes and enumerations
        "Point", "Vec2", "Vec3", "TextureState", "AnimState", "SceneState", "GameSceneBase", "CursorState",
        "CursorObject", "MinSec", "Transitions", "GameCamera", "CAMPROJ", "SaveData", "Sound", "SoundCode",
        "Engine", "Transform", "Renderer", "Collider", "Script", "Text", "Animator", "AIState", "AIType",
        "AI", "Lure", "ParticleEmitter", "Entity", "WindowSystem", "KeyCode", "InputSystem", "AISystem",
        "CollisionSystem", "ParticleSystem", "EntityFactory", "Entity",
        // the engine's instances
        "Application", "Window", "GameObject", "Scene", "Input", "AI", "Collision", "Camera", "SaveData",
        "Sound", "ParticleSystem",
        // free functions
        "fixedDeltaTime", "convertSecToMinSec", "getRandomFloat"};
    EXPECT_EQ(expected, order);
}

// "new" on the camera and the audio service gives a second object owned by Lua; the globals and
// the process-wide instances stay the engine's, and the script's camera draws nothing.
TEST_F(ScriptInterfaceTest, ScriptsMayMakeTheirOwnCameraAndSound) {
    tork::GameCamera* const camera = tork::GameCamera::getInstance();
    tork::Sound* const sound = tork::Sound::getInstance();
    const float zoom = camera->zoom;
    // static so the captureless hook can count uploads of the camera's matrices.
    static int uploads = 0;
    uploads = 0;
    tork::GameCamera::setUniformHook([](const tork::Matrix4&, const tork::Matrix4&) { ++uploads; });
    lua.setGlobal("camera", camera);
    lua.setGlobal("sound", sound);
    EXPECT_EQ(eval("GameCamera.new() ~= Camera and Camera == camera and Camera.new() ~= camera"), "true");
    EXPECT_EQ(eval("Sound.new() ~= Sound and Sound == sound and "
                   "Sound.new():getMusicVolume() == Sound:getMusicVolume()"),
              "true");
    // The script's own camera changes zoom, position and state but uploads nothing; a reset of the
    // engine's camera uploads once.
    run("mine = GameCamera.new(); mine:setZoom(3); mine:reset(); mine:setPosition(Vec2.new(10, 20))");
    // zoom is no property of GameCamera for scripts.
    EXPECT_EQ(eval("mine.zoom == nil"), "true");
    EXPECT_EQ(0, uploads);
    camera->reset();
    EXPECT_EQ(1, uploads);
    tork::GameCamera::setUniformHook(nullptr);
    EXPECT_EQ(camera->zoom, zoom);
    EXPECT_EQ(tork::GameCamera::getInstance(), camera);
    EXPECT_EQ(tork::Sound::getInstance(), sound);
    // Collecting the script's service leaves the engine's working.
    lua_gc(lua.get(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(eval("Sound:getMusicVolume()"), "0.5");
}

} // namespace
