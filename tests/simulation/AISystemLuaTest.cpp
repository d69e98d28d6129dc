// The AI system with real scripts: the lure callbacks of a creature's own script, a script that
// destroys creatures from inside a callback, and the global "AI" with its methods.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Message.h"
#include "core/Random.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"
#include "simulation/CreatureTestSupport.h"
#include "support/ComponentTestSupport.h"

using namespace tork;
using ai::AISystem;
using creaturetest::CreatureSpec;
using creaturetest::FakeWorld;
using Log = std::vector<std::string>;

namespace {

namespace fs = std::filesystem;

// Fixture that runs creatures under a real ScriptSystem. Every creature made by creature() carries
// its own instance of aiCallbacks.lua. The Lua state offers log, destroy, the component usertypes
// and the global AI.
class AISystemLuaTest : public componenttest::ComponentTest {
protected:
    // The random generator and the hop speeds are reset first, so each test draws the same
    // numbers. The working directory moves to the test scripts folder so the relative script path
    // in creature() resolves, and TearDown moves it back.
    void SetUp() override {
        ComponentTest::SetUp();
        resetRand15ForTests();
        AISystem::resetHopSpeedsForTests();
        previousDir = fs::current_path();
        fs::current_path(fs::path(QUILLISK_SOURCE_DIR) / "tests/data/scripts");
        auto owned = std::make_unique<FakeWorld>();
        world = owned.get();
        // The system owns the FakeWorld, and world keeps a raw pointer to it that stays valid as
        // long as creatures lives.
        creatures.setWorld(std::move(owned));
        ground = makeEntity();
        creaturetest::makeGround(*ground, 0, -40, 2000);
        scripts = std::make_unique<ScriptSystem>();
        scripts->setSceneStateSource([] { return ScriptSystem::SCENE_PLAY; });
        scripts->addInterfaceRegistration([this](LuaState& lua) {
            // Each call appends "who:what", the form the tests compare against, for example
            // "hen:detected".
            lua.setFunction("log", [this](const std::string& who, const std::string& what) {
                log.push_back(who + ":" + what);
            });
            // Destroys the creatures named, blank-separated, as the factory would.
            lua.setFunction("destroy", [this](const std::string& names) {
                // Names are split on whitespace, so "a b" destroys a and then b. A name never made
                // is looked up with operator[], which inserts it and passes nullptr to destroy.
                std::istringstream in(names);
                std::string name;
                while (in >> name)
                    world->destroy(byName[name]);
            });
            // The types the environment hands a creature's script.
            LuaUsertype::of<Entity>(lua, "Entity");
            LuaUsertype::of<Script>(lua, "Script");
            LuaUsertype::of<Renderer>(lua, "Renderer");
            LuaUsertype::of<Transform>(lua, "Transform");
            LuaUsertype::of<Collider>(lua, "Collider");
            LuaUsertype::of<AI>(lua, "AI");
            registerAISystemBindings(lua);
            // AI names the process-wide AISystem, which here is the fixture's creatures, so a
            // script's AI calls act on the system the test steps.
            lua.setGlobal("AI", AISystem::get());
        });
    }
    void TearDown() override {
        // The ScriptSystem goes first, while the fixture and the directory its scripts came from
        // are still in place; its Lua functions capture this.
        scripts.reset();
        fs::current_path(previousDir);
        ComponentTest::TearDown();
    }

    // Makes a listed creature standing on the ground, with a script whose name variable is the
    // creature's name. When victims is given, the script also gets a string of blank-separated
    // creature names. Tests call load() after making their creatures.
    Entity* creature(const std::string& name, CreatureSpec traits, const std::string& victims = "") {
        Entity* e = makeEntity();
        e->name = name;
        e->id = nextId++;
        creaturetest::makeCreature(*e, traits);
        e->getComponent<Collider>()->collidingWith = ground;
        std::vector<ScriptVariable> variables{{"name", "string", Json::Value(name)}};
        if (!victims.empty()) variables.push_back({"victims", "string", Json::Value(victims)});
        Script* s = allocateComponent<Script>(e, "res/scripts/aiCallbacks.lua", variables);
        e->addComponent(s);
        scripts->addScript(s, false);
        creatures.addEntity(e);
        // byName is the map the Lua destroy function resolves names through.
        byName[name] = e;
        return e;
    }
    // A corn resting on the ground with placement number 0, put in the world's CORN layer where
    // the system looks for lures.
    Entity* corn(float x) {
        Entity* e = makeEntity();
        e->id = nextId++;
        creaturetest::makeLure(*e, LureType::CORN, x, 0, 0, ground);
        world->layers["CORN"].push_back(e);
        return e;
    }
    void load() {
        // Tests send RELOAD_SCRIPTS after making their creatures and before the first step, so
        // every script added by creature() is loaded together.
        msg::Message reload(msg::RELOAD_SCRIPTS);
        scripts->handleMessage(&reload);
    }
    // Runs code in the shared Lua state under the chunk name "test"; the result's ok() and message
    // are what the tests check.
    LuaResult run(const std::string& code) { return scripts->getLuaState().runText(code, "test"); }
    static AI& aiOf(Entity* e) { return *e->getComponent<AI>(); }

    fs::path previousDir;
    AISystem creatures;
    FakeWorld* world = nullptr;
    std::unique_ptr<ScriptSystem> scripts;
    Entity* ground = nullptr;
    std::map<std::string, Entity*> byName;
    std::uint32_t nextId = 1;
    Log log;
};

TEST_F(AISystemLuaTest, TheCreaturesOwnScriptHearsOfLuresAndEating) {
    creature("hen", {});
    // At 900 this creature is far from the corn, so its script stays silent and only the hen's
    // lines appear.
    creature("quiet", {AIType::CHICKEN, AIState::IDLE, 900, 0});
    load();
    corn(20);
    // On the first step the hen notices the corn at 20; on the second it has reached it and starts
    // eating. The 400 further steps outlast a chicken's five-second meal of about 300 steps.
    creatures.step();
    EXPECT_EQ(log, Log{"hen:detected"});
    creatures.step();
    EXPECT_EQ(log, (Log{"hen:detected", "hen:started"}));
    for (int i = 0; i < 400; ++i)
        creatures.step();
    EXPECT_EQ(log, (Log{"hen:detected", "hen:started", "hen:finished"}));
}

// The first creature's callback destroys itself and the next one: the walk goes on with the
// third, which gets exactly one step, and no creature is visited twice.
TEST_F(AISystemLuaTest, AScriptThatDestroysCreaturesInACallbackBreaksNothing) {
    // a's victims are itself and b, and both are destroyed from inside a's detected callback
    // during the first step.
    Entity* a = creature("a", {}, "a b");
    Entity* b = creature("b", {});
    Entity* c = creature("c", {AIType::CHICKEN, AIState::IDLE, 900, 0});
    load();
    corn(20);
    creatures.step();
    EXPECT_EQ(log, Log{"a:detected"});
    EXPECT_EQ(creatures.getCreatures(), std::vector<Entity*>{c});
    EXPECT_EQ(aiOf(b).stateTime, 0.0f);
    EXPECT_FLOAT_EQ(aiOf(c).stateTime, 1.0f / 60.0f);
    EXPECT_FALSE(a->active);
    creatures.step();
    EXPECT_FLOAT_EQ(aiOf(c).stateTime, 2.0f / 60.0f);
}

TEST_F(AISystemLuaTest, TheGlobalAIIsTheSystem) {
    Entity* e = creature("hen", {});
    load();
    EXPECT_TRUE(run("AI:setUpdate(false)").ok());
    EXPECT_FALSE(creatures.getUpdate());
    EXPECT_TRUE(run("AI:setUpdate(true)").ok());
    scripts->getLuaState().setGlobal("hen", e);
    EXPECT_TRUE(run("AI:setCreatureToRestInPeace(hen)").ok());
    EXPECT_EQ(aiOf(e).state, AIState::DYING);
    EXPECT_TRUE(world->logged("leave hen"));

    // The type registered as AISystem cannot be constructed from Lua, and the error points to the
    // global instead.
    const LuaResult made = run("AISystem.new()");
    EXPECT_FALSE(made.ok());
    EXPECT_NE(made.message.find("use the global AI"), std::string::npos) << made.message;
    // A number where an entity is expected fails the check on the first argument.
    const LuaResult wrong = run("AI:setCreatureToRestInPeace(3)");
    EXPECT_FALSE(wrong.ok());
    EXPECT_NE(wrong.message.find("bad argument #1"), std::string::npos) << wrong.message;
}

} // namespace
