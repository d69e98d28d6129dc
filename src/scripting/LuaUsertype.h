// Registering a C++ class with Lua: one metatable per type, a table of methods (read through the
// type's global table, where "new" lives and which scripts cannot write) and tables of property
// accessors. Depends on LuaState and
// LuaFunction.
//
//   LuaUsertype::of<Vec2>(lua, "Vec2")
//       .methods({
//           {"new", lua::constructors<Vec2(), Vec2(float, float)>},
//           {"normalize", lua::method<&Vec2::normalize>},
//       })
//       .properties({
//           {"x", lua::field<&Vec2::x>},
//           {"length", lua::getter<&Vec2::length>},   // read-only
//       });
//
// Objects reach Lua as proxies {type, pointer, owned, live}; an engine object's proxy knows when
// the object is destroyed, and every call through it checks (see LuaStack). A read looks in the methods
// first, then in the getters, and gives nil for anything else; a write goes to a setter, and writing an
// unknown or read-only name is a Lua error. "==" compares the objects' addresses; "__gc"
// destroys only what Lua owns. Registering a type again keeps its metatable and its entries
// and adds the new ones, so objects already in Lua keep working.
#pragma once

#include <lua.hpp>

#include <initializer_list>

#include "scripting/LuaFunction.h"
#include "scripting/LuaProxy.h"
#include "scripting/LuaState.h"

namespace tork {

struct LuaMethod {
    const char* name = nullptr;
    lua_CFunction function = nullptr;
};

struct LuaProperty {
    LuaProperty(const char* propertyName, lua_CFunction get, lua_CFunction set = nullptr)
        : name(propertyName), accessors{get, set} {}
    LuaProperty(const char* propertyName, LuaAccessors both) : name(propertyName), accessors(both) {}

    const char* name = nullptr;
    LuaAccessors accessors;
};

class LuaUsertype {
public:
    // Creates T's metatable under the Lua name, or reopens it when T is registered already, and
    // sets the global name to the type's table of methods.
    template <class T> static LuaUsertype of(LuaState& lua, const char* name) {
        return LuaUsertype(lua.get(), luaTypeId<T>(), name);
    }

    LuaUsertype& methods(std::initializer_list<LuaMethod> list);
    LuaUsertype& properties(std::initializer_list<LuaProperty> list);

private:
    LuaUsertype(lua_State* state, const void* type, const char* name);

    lua_State* L = nullptr;
    const void* type = nullptr;
};

} // namespace tork
