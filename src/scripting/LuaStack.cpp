#include "scripting/LuaStack.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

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

namespace {

// "ParticleEmitter" -> "particle emitter", "Entity" -> "entity"; "AI" stays as it is.
std::string noun(const char* typeName) {
    std::string words;
    const std::size_t length = std::strlen(typeName);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(typeName[i]);
        const bool lowerBefore = i > 0 && std::islower(static_cast<unsigned char>(typeName[i - 1]));
        const bool lowerAfter = i + 1 < length && std::islower(static_cast<unsigned char>(typeName[i + 1]));
        if (std::isupper(c) && (lowerBefore || lowerAfter)) {
            if (lowerBefore) words += ' ';
            words += static_cast<char>(std::tolower(c));
        } else {
            words += static_cast<char>(c);
        }
    }
    return words;
}

// Pushes the position of the script line nearest on the stack ("level1.lua:5: "): a property is
// reached through the type's C dispatch function, which luaL_where would name instead.
void whereInScript(lua_State* L) {
    lua_Debug ar{};
    for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &ar) != 0 && ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

} // namespace

void staleObject(lua_State* L, int arg) {
    const char* type = luaL_getmetafield(L, arg, "__name") == LUA_TSTRING ? lua_tostring(L, -1) : "object";
    const std::string gone = "the " + noun(type) + " no longer exists";
    lua_Debug ar{};
    const bool known = lua_getstack(L, 0, &ar) != 0 && lua_getinfo(L, "n", &ar) != 0 && ar.name != nullptr;
    // Called on the object ("e:setActive()") or taken from its type ("Entity.setActive(e)").
    const bool onObject = known && ar.namewhat != nullptr &&
                          (std::strcmp(ar.namewhat, "method") == 0 || std::strcmp(ar.namewhat, "field") == 0);
    if (arg == 1 && onObject) {
        // Level 1: the script line that made the call.
        luaL_where(L, 1);
        lua_pushfstring(L, "%s:%s: %s", type, ar.name, gone.c_str());
        lua_concat(L, 2);
        lua_error(L);
    }
    if (!known) {
        whereInScript(L);
        lua_pushfstring(L, "%s: %s", type, gone.c_str());
        lua_concat(L, 2);
        lua_error(L);
    }
    argError(L, arg, lua_pushstring(L, gone.c_str()));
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
