/*
 * Keeps a Lua value alive by storing it in the registry with luaL_ref and records the
 * interpreter's number. The state is then looked up again through LuaState::fromId, so a closed
 * state is never touched.
 */
#include "scripting/LuaRef.h"

#include <utility>

#include "scripting/LuaState.h"

namespace tork {

LuaRef::LuaRef(const LuaState& lua, int index) : interpreter(lua.getId()) {
    lua_State* L = lua.get();
    // luaL_ref pops what it stores, so a copy is pushed to keep the caller's value in place.
    lua_pushvalue(L, index);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::~LuaRef() {
    reset();
}

// The source is left empty, so its destructor releases nothing.
LuaRef::LuaRef(LuaRef&& other) noexcept
    : interpreter(std::exchange(other.interpreter, 0)), ref(std::exchange(other.ref, LUA_NOREF)) {}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        // This object's old reference is released before the other's is taken over.
        reset();
        interpreter = std::exchange(other.interpreter, 0);
        ref = std::exchange(other.ref, LUA_NOREF);
    }
    return *this;
}

LuaRef LuaRef::duplicate() const {
    LuaRef copy;
    lua_State* L = state();
    if (L == nullptr || ref == LUA_NOREF || ref == LUA_REFNIL) return copy;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    copy.interpreter = interpreter;
    copy.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return copy;
}

lua_State* LuaRef::state() const {
    return LuaState::fromId(interpreter);
}

void LuaRef::push(lua_State* L) const {
    // A state other than the holder's gets nil instead of an unrelated registry slot.
    if (valid() && L == state()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    } else {
        lua_pushnil(L);
    }
}

void LuaRef::reset() {
    // Once the state is closed, valid is false and no unref is attempted; the fields are cleared
    // either way.
    if (valid()) luaL_unref(state(), LUA_REGISTRYINDEX, ref);
    interpreter = 0;
    ref = LUA_NOREF;
}

} // namespace tork
