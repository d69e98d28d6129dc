// Registry references: they keep their value alive, release it when dropped, and may outlive
// the interpreter.
#include <gtest/gtest.h>

#include <utility>

#include "scripting/LuaRef.h"
#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"

using tork::LuaRef;
using tork::LuaState;

namespace {

struct Tracked {
    ~Tracked() { ++destroyed; }
    static int destroyed;
};
int Tracked::destroyed = 0;

class LuaRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tracked::destroyed = 0;
        tork::LuaUsertype::of<Tracked>(*lua, "Tracked")
            .methods({{"new", tork::lua::constructors<Tracked()>}});
    }
    // A reference to a new Lua-owned Tracked that nothing else holds.
    LuaRef newTracked() {
        lua_State* L = lua->get();
        EXPECT_TRUE(lua->runText("made = Tracked.new()", "test").ok());
        lua_getglobal(L, "made");
        LuaRef ref(*lua, -1);
        lua_pop(L, 1);
        EXPECT_TRUE(lua->runText("made = nil", "test").ok());
        return ref;
    }
    void collect() { lua_gc(lua->get(), LUA_GCCOLLECT, 0); }

    std::unique_ptr<LuaState> lua = std::make_unique<LuaState>();
};

TEST_F(LuaRefTest, KeepsItsValueAliveUntilReleased) {
    LuaRef ref = newTracked();
    collect();
    EXPECT_EQ(Tracked::destroyed, 0);
    EXPECT_TRUE(ref.valid());

    LuaRef moved = std::move(ref);
    EXPECT_FALSE(ref.valid());
    collect();
    EXPECT_EQ(Tracked::destroyed, 0);

    moved = newTracked(); // the first one is released by the assignment
    collect();
    EXPECT_EQ(Tracked::destroyed, 1);
    { LuaRef scoped = std::move(moved); }
    collect();
    EXPECT_EQ(Tracked::destroyed, 2);
}

TEST_F(LuaRefTest, OutlivesTheState) {
    LuaRef ref = newTracked();
    lua.reset();
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_FALSE(ref.valid());
    LuaState other;
    ref.push(other.get());
    EXPECT_TRUE(lua_isnil(other.get(), -1));
    lua_pop(other.get(), 1);
    ref.reset(); // after the close: nothing to release, nothing touched
}

TEST_F(LuaRefTest, NilAndEmptyReferencesPushNil) {
    lua_State* L = lua->get();
    lua_pushnil(L);
    const LuaRef nil(*lua, -1);
    lua_pop(L, 1);
    const LuaRef empty;
    for (const LuaRef* ref : {&nil, &empty}) {
        EXPECT_FALSE(ref->valid());
        ref->push(L);
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
    }
}

} // namespace
