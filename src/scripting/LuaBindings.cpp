/*
 * Shared helpers for the Lua registrations: refusing "new" on engine-owned single instances,
 * installing read-only integer enumerations from EnumConstant arrays, and checking an integer
 * argument against such an array.
 */
#include "scripting/LuaBindings.h"

#include <string>
#include <unordered_map>

#include "scripting/LuaStack.h"
#include "scripting/LuaState.h"

namespace tork::lua {

void refuseNew(lua_State* L, const char* type, const char* global) {
    // Only an initial capital vowel picks "an", so "Engine" gives "an Engine" and "Sound" gives "a
    // Sound".
    const bool vowel = std::string("AEIOU").find(type[0]) != std::string::npos;
    luaL_error(L, "%s.new: scripts cannot create %s %s; use the global %s", type, vowel ? "an" : "a", type,
               global);
    std::abort(); // not reached: luaL_error raises
}

void setEnumeration(LuaState& lua, const char* name, const EnumConstant* values, std::size_t count) {
    // If a name repeats, emplace keeps its first value and ignores later ones.
    std::unordered_map<std::string, lua_Integer> table;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        table.emplace(values[i].name, values[i].value);
    lua.setEnumeration(name, table);
}

int checkEnumValue(lua_State* L, int arg, const char* table, const EnumConstant* values, std::size_t count) {
    const lua_Integer value = LuaStack<lua_Integer>::check(L, arg);
    for (std::size_t i = 0; i < count; ++i)
        if (values[i].value == value) return values[i].value;
    // Reached only when no constant matches, for example 7 against values 0 to 3; the message
    // names both the table and the integer.
    argError(L, arg, lua_pushfstring(L, "not a %s value: %I", table, value));
}

} // namespace tork::lua
