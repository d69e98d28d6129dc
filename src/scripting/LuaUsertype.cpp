#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

// Where a usertype's metatable keeps its tables (the dispatch closures hold them as upvalues).
constexpr lua_Integer MethodsSlot = 1;
constexpr lua_Integer GettersSlot = 2;
constexpr lua_Integer SettersSlot = 3;
// The type's global table: empty, reading through to the methods, refusing every write, so that
// no script can leave a value there for another script or a later level.
constexpr lua_Integer FrontSlot = 4;

// Every usertype metatable holds this key, so that "==" can tell a proxy from a foreign userdata
// before it reads one.
const char proxyMarker = 0;

// __index (object, key); upvalues: methods, getters.
int index(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TNIL) return 1;
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// __newindex (object, key, value); upvalues: setters, getters, methods.
int newIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
        lua_insert(L, 1);
        lua_call(L, 3, 0);
        return 0;
    }
    const char* type = luaL_getmetafield(L, 1, "__name") == LUA_TSTRING ? lua_tostring(L, -1) : "?";
    const char* key = luaL_tolstring(L, 2, nullptr);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
        return luaL_error(L, "property '%s' of %s is read-only", key, type);
    }
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(3)) != LUA_TNIL) {
        return luaL_error(L, "cannot assign to method '%s' of %s", key, type);
    }
    return luaL_error(L, "%s has no property '%s'", type, key);
}

// __newindex of a type's global table; upvalue: the type's Lua name.
int refuseTypeWrite(lua_State* L) {
    const char* key = luaL_tolstring(L, 2, nullptr);
    return luaL_error(L, "cannot set '%s': type '%s' is read-only", key,
                      lua_tostring(L, lua_upvalueindex(1)));
}

LuaProxy* markedProxy(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    const bool marked = lua_rawgetp(L, -1, &proxyMarker) == LUA_TBOOLEAN;
    lua_pop(L, 2);
    return marked ? static_cast<LuaProxy*>(lua_touserdata(L, index)) : nullptr;
}

// __eq: the same object of the same type, whoever owns the proxies. A destroyed object's handle
// never equals one of a newer object built at the same address.
int equal(lua_State* L) {
    const LuaProxy* a = markedProxy(L, 1);
    const LuaProxy* b = markedProxy(L, 2);
    lua_pushboolean(L, a != nullptr && b != nullptr && a->type == b->type && a->pointer == b->pointer &&
                           a->live.slot == b->live.slot && a->live.generation == b->live.generation);
    return 1;
}

int collect(lua_State* L) {
    auto* proxy = static_cast<LuaProxy*>(lua_touserdata(L, 1));
    if (proxy != nullptr && proxy->owned && proxy->destroy != nullptr) {
        proxy->owned = false;
        proxy->destroy(proxy->pointer);
    }
    return 0;
}

} // namespace

LuaUsertype::LuaUsertype(lua_State* state, const void* typeId, const char* name) : L(state), type(typeId) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, type) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 4, 6);
        lua_newtable(L);
        lua_rawseti(L, -2, MethodsSlot);
        lua_newtable(L);
        lua_createtable(L, 0, 2);
        lua_rawgeti(L, -3, MethodsSlot);
        lua_setfield(L, -2, "__index");
        lua_pushstring(L, name);
        lua_pushcclosure(L, &refuseTypeWrite, 1);
        lua_setfield(L, -2, "__newindex");
        lua_setmetatable(L, -2);
        lua_rawseti(L, -2, FrontSlot);
        lua_newtable(L);
        lua_rawseti(L, -2, GettersSlot);
        lua_newtable(L);
        lua_rawseti(L, -2, SettersSlot);

        // Until the type has properties, reads go straight to the methods table, which the VM
        // looks up without calling a dispatch function.
        lua_rawgeti(L, -1, MethodsSlot);
        lua_setfield(L, -2, "__index");

        lua_rawgeti(L, -1, SettersSlot);
        lua_rawgeti(L, -2, GettersSlot);
        lua_rawgeti(L, -3, MethodsSlot);
        lua_pushcclosure(L, &newIndex, 3);
        lua_setfield(L, -2, "__newindex");

        lua_pushcfunction(L, &equal);
        lua_setfield(L, -2, "__eq");
        lua_pushcfunction(L, &collect);
        lua_setfield(L, -2, "__gc");
        lua_pushboolean(L, 1);
        lua_rawsetp(L, -2, &proxyMarker);

        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, type);
    }
    // The name is what error messages call the type ("Transform expected, got nil").
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    lua_rawgeti(L, -1, FrontSlot);
    lua_setglobal(L, name);
    lua_pop(L, 1);
}

LuaUsertype& LuaUsertype::methods(std::initializer_list<LuaMethod> list) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, type);
    lua_rawgeti(L, -1, MethodsSlot);
    for (const LuaMethod& method : list) {
        if (method.function != nullptr) {
            lua_pushcfunction(L, method.function);
        } else {
            lua_pushnil(L);
        }
        lua_setfield(L, -2, method.name);
    }
    lua_pop(L, 2);
    return *this;
}

LuaUsertype& LuaUsertype::properties(std::initializer_list<LuaProperty> list) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, type);
    if (list.size() > 0) {
        lua_rawgeti(L, -1, MethodsSlot);
        lua_rawgeti(L, -2, GettersSlot);
        lua_pushcclosure(L, &index, 2);
        lua_setfield(L, -2, "__index");
    }
    lua_rawgeti(L, -1, GettersSlot);
    lua_rawgeti(L, -2, SettersSlot);
    for (const LuaProperty& property : list) {
        if (property.accessors.get != nullptr) {
            lua_pushcfunction(L, property.accessors.get);
        } else {
            lua_pushnil(L);
        }
        lua_setfield(L, -3, property.name);
        // A property registered again without a setter becomes read-only.
        if (property.accessors.set != nullptr) {
            lua_pushcfunction(L, property.accessors.set);
        } else {
            lua_pushnil(L);
        }
        lua_setfield(L, -2, property.name);
    }
    lua_pop(L, 3);
    return *this;
}

} // namespace tork
