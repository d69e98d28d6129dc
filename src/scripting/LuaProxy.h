// The userdata that stands for a C++ object in Lua, {type, pointer, owned}, and the checks that
// make one safe to trust. Depends on the Lua 5.3 C API only.
#pragma once

#include <lua.hpp>

#include "core/LiveRecord.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace tork {

// The address of LuaTypeTag<T>::id is the identity of T on the Lua side: the registry keeps the
// type's metatable under it as a light userdata key.
template <class T> struct LuaTypeTag { static constexpr char id = 0; };
template <class T> constexpr const void* luaTypeId() {
    return &LuaTypeTag<std::remove_cv_t<T>>::id;
}

struct LuaProxy {
    const void* type = nullptr;       // luaTypeId of the object's type
    void* pointer = nullptr;          // never null: a null object reaches Lua as nil
    bool owned = false;               // Lua owns the object, which lives in the same userdata
    void (*destroy)(void*) = nullptr; // the owned object's destructor, run by "__gc"
    LiveId live;                      // the engine object's record; untracked for the others

    // False once the engine has destroyed the object: pointer must not be followed then.
    bool alive() const { return LiveRecord::isAlive(live); }

    // The proxy at index when it is a userdata carrying the metatable registered for type;
    // null for anything else (another type, a table, a number, a foreign userdata).
    static LuaProxy* test(lua_State* L, int index, const void* type);

    // Pushes a non-owning proxy for pointer, or nil when it is null. A type that was never
    // registered in this state is reported on the error stream (cppName names it) and pushed
    // as nil, so that C++ code never raises a Lua error here.
    // live is the object's record when its class carries one, so that the proxy can tell when
    // the object is gone.
    static void pushPointer(lua_State* L, const void* type, void* pointer, const char* cppName,
                            LiveId live = LiveId());

    // Pushes a proxy with room for an object of the given size and alignment behind it and
    // returns that room; the caller constructs the object there and then calls adopt(). Returns
    // null and pushes nil when the type is not registered.
    static void* pushStorage(lua_State* L, const void* type, std::size_t size, std::size_t align,
                             const char* cppName);
    // Marks the proxy on top of the stack as owning the object just built in its storage and
    // gives it its type's metatable, so that "__gc" runs destroy exactly once.
    static void adopt(lua_State* L, void* object, void (*destroy)(void*));

    // The Lua name of a registered type ("Vec2"), or cppName when it is not registered. Leaves
    // the stack alone, so that a missing argument past its top still reads as "no value".
    static std::string typeName(lua_State* L, const void* type, const char* cppName);
};

} // namespace tork
