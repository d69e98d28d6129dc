#include "scripting/LuaFunction.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tork::lua {

void raiseException(lua_State* L, const std::string& what) {
    luaL_error(L, "%s", what.c_str());
    std::abort(); // not reached: luaL_error raises
}

void raiseOutOfMemory(lua_State* L) {
    luaL_error(L, "not enough memory");
    std::abort(); // not reached: luaL_error raises
}

void argumentCountError(lua_State* L, int got, std::initializer_list<int> counts) {
    lua_Debug ar{};
    const char* name = "?";
    int self = 0;
    if (lua_getstack(L, 0, &ar) != 0 && lua_getinfo(L, "n", &ar) != 0) {
        if (ar.name != nullptr) name = ar.name;
        // As luaL_argerror does: a method call's receiver is not one of the arguments.
        if (ar.namewhat != nullptr && std::strcmp(ar.namewhat, "method") == 0) self = 1;
    }
    std::vector<int> allowed;
    for (int count : counts) {
        if (count >= self) allowed.push_back(count - self);
    }
    std::sort(allowed.begin(), allowed.end());
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    std::string list;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (i > 0) list += i + 1 == allowed.size() ? " or " : ", ";
        list += std::to_string(allowed[i]);
    }
    luaL_error(L, "wrong number of arguments to '%s' (%s expected, got %d)", name, list.c_str(), got - self);
    std::abort(); // not reached
}

namespace detail {

void shareLiveness(lua_State* L) {
    if (lua_type(L, -1) != LUA_TUSERDATA || lua_type(L, 1) != LUA_TUSERDATA) return;
    auto* part = static_cast<LuaProxy*>(lua_touserdata(L, -1));
    const auto* whole = static_cast<const LuaProxy*>(lua_touserdata(L, 1));
    if (!part->owned && !part->live.tracked()) part->live = whole->live;
}

} // namespace detail

void propertyValueError(lua_State* L, const char* reason) {
    const char* key = lua_tostring(L, 2);
    const char* type = luaL_getmetafield(L, 1, "__name") == LUA_TSTRING ? lua_tostring(L, -1) : "?";
    // Level 2: the setter runs under the __newindex dispatch, the script is the one above it.
    luaL_where(L, 2);
    lua_pushfstring(L, "bad value for property '%s' of %s (%s)", key != nullptr ? key : "?", type, reason);
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // not reached
}

} // namespace tork::lua
