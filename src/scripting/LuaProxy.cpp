/*
 * Creates and recognises the userdata proxies that stand for C++ objects. Each type's metatable
 * sits in the registry under its luaTypeId key. test compares a userdata's metatable with that
 * entry. pushPointer wraps an existing object without owning it. pushStorage and then adopt build
 * a Lua-owned object inside the same block, and typeName reads the Lua name from that metatable.
 */
#include "scripting/LuaProxy.h"

#include <cstdint>
#include <iostream>

namespace tork {

namespace {

// Userdata blocks are aligned for lua_Number and pointers only; over-aligned objects get their
// storage rounded up inside a block made that much larger.
void* storageAfter(LuaProxy* proxy, std::size_t align) {
    // The object starts right after the proxy header, rounded up to align: a header ending at
    // address 40 with align 32 gives (40+31)/32*32 = 64.
    auto address = reinterpret_cast<std::uintptr_t>(proxy + 1);
    address = (address + align - 1) / align * align;
    return reinterpret_cast<void*>(address);
}

bool pushMetatable(lua_State* L, const void* type, const char* cppName) {
    // On success the metatable stays on top for the caller; on a miss the nil that lua_rawgetp
    // pushed is popped.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, type) == LUA_TTABLE) return true;
    lua_pop(L, 1);
    std::cerr << "Lua: cannot pass an object of type " << cppName << ": the type is not registered"
              << std::endl;
    return false;
}

} // namespace

LuaProxy* LuaProxy::test(lua_State* L, int index, const void* type) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    // Made absolute because the pushes below shift relative indices.
    index = lua_absindex(L, index);
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_rawgetp(L, LUA_REGISTRYINDEX, type);
    // A raw comparison skips any __eq, so a userdata with another metatable or none yields null.
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? static_cast<LuaProxy*>(lua_touserdata(L, index)) : nullptr;
}

void LuaProxy::pushPointer(lua_State* L, const void* type, void* pointer, const char* cppName, LiveId live) {
    // pushMetatable has already popped its nil, so only this nil is left.
    if (pointer == nullptr || !pushMetatable(L, type, cppName)) {
        lua_pushnil(L);
        return;
    }
    auto* proxy = static_cast<LuaProxy*>(lua_newuserdata(L, sizeof(LuaProxy)));
    *proxy = LuaProxy{type, pointer, false, nullptr, live};
    // The stack holds the metatable and then the proxy; moving the proxy below lets
    // lua_setmetatable apply the metatable and pop it, leaving only the proxy.
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
}

void* LuaProxy::pushStorage(lua_State* L, const void* type, std::size_t size, std::size_t align,
                            const char* cppName) {
    if (!pushMetatable(L, type, cppName)) {
        lua_pushnil(L);
        return nullptr;
    }
    // The proxy stays without a metatable until adopt, so "__gc" cannot run destroy on storage
    // where nothing is built yet.
    lua_pop(L, 1);
    // Extra bytes are needed only when align exceeds the proxy's own alignment; align 32 adds 31
    // so that storageAfter can round up.
    const std::size_t slack = align > alignof(LuaProxy) ? align - 1 : 0;
    auto* proxy = static_cast<LuaProxy*>(lua_newuserdata(L, sizeof(LuaProxy) + size + slack));
    *proxy = LuaProxy{type, nullptr, false, nullptr, LiveId()};
    return storageAfter(proxy, align);
}

void LuaProxy::adopt(lua_State* L, void* object, void (*destroy)(void*)) {
    // The proxy from pushStorage is expected on top.
    auto* proxy = static_cast<LuaProxy*>(lua_touserdata(L, -1));
    proxy->pointer = object;
    proxy->owned = true;
    proxy->destroy = destroy;
    // Fetched again because pushStorage popped the metatable.
    lua_rawgetp(L, LUA_REGISTRYINDEX, proxy->type);
    lua_setmetatable(L, -2);
}

std::string LuaProxy::typeName(lua_State* L, const void* type, const char* cppName) {
    std::string name = cppName;
    // Keeps cppName when the type is unregistered or its __name is not a string.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, type) == LUA_TTABLE) {
        if (lua_getfield(L, -1, "__name") == LUA_TSTRING) name = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    // Pops the registry value in both cases, leaving the stack as it was.
    lua_pop(L, 1);
    return name;
}

} // namespace tork
