#include "scripting/LuaStack.h"

#include <algorithm>

namespace tork::lua {

void argError(lua_State* L, int arg, const char* message) {
    luaL_argerror(L, arg, message);
    std::abort(); // not reached: luaL_argerror raises
}

const char* typeMismatch(lua_State* L, int arg, const char* expected) {
    const char* actual = nullptr;
    if (luaL_getmetafield(L, arg, "__name") == LUA_TSTRING) {
        actual = lua_tostring(L, -1);
    } else if (lua_type(L, arg) == LUA_TLIGHTUSERDATA) {
        actual = "light userdata";
    } else {
        actual = luaL_typename(L, arg);
    }
    return lua_pushfstring(L, "%s expected, got %s", expected, actual);
}

void unknownName(lua_State* L, int arg, const char* name, std::vector<std::string> validNames) {
    std::sort(validNames.begin(), validNames.end());
    std::string list;
    for (const std::string& valid : validNames) {
        if (!list.empty()) list += ", ";
        list += valid;
    }
    argError(L, arg, lua_pushfstring(L, "unknown name '%s'; valid names: %s", name, list.c_str()));
}

} // namespace tork::lua
