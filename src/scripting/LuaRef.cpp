#include "scripting/LuaRef.h"

#include <utility>

#include "scripting/LuaState.h"

namespace tork {

LuaRef::LuaRef(const LuaState& lua, int index) : state(lua.state), owner(lua.get()) {
    lua_pushvalue(owner, index);
    ref = luaL_ref(owner, LUA_REGISTRYINDEX);
}

LuaRef::~LuaRef() {
    reset();
}

LuaRef::LuaRef(LuaRef&& other) noexcept
    : state(std::move(other.state)), owner(std::exchange(other.owner, nullptr)),
      ref(std::exchange(other.ref, LUA_NOREF)) {}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        reset();
        state = std::move(other.state);
        owner = std::exchange(other.owner, nullptr);
        ref = std::exchange(other.ref, LUA_NOREF);
    }
    return *this;
}

bool LuaRef::valid() const {
    return ref != LUA_NOREF && ref != LUA_REFNIL && !state.expired();
}

void LuaRef::push(lua_State* L) const {
    if (valid() && L == owner) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    } else {
        lua_pushnil(L);
    }
}

void LuaRef::reset() {
    if (valid()) luaL_unref(owner, LUA_REGISTRYINDEX, ref);
    state.reset();
    owner = nullptr;
    ref = LUA_NOREF;
}

} // namespace tork
