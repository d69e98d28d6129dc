// A reference from C++ to a Lua value (a callback, an environment) held in the registry, so that
// the collector keeps the value while C++ needs it. Depends on the Lua 5.3 C API.
#pragma once

#include <lua.hpp>

#include <memory>

namespace tork {

class LuaState;

class LuaRef {
public:
    LuaRef() = default;
    // Refers to the value at index of lua's stack; the stack is left as it was.
    LuaRef(const LuaState& lua, int index);
    // Releases the reference. After the state is closed this does nothing, so a LuaRef may
    // outlive its LuaState.
    ~LuaRef();
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(LuaRef&& other) noexcept;
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    // True while it refers to a value other than nil in a state that is still open.
    bool valid() const;
    // Pushes the value, or nil when there is none, the state is closed or L is another state.
    void push(lua_State* L) const;
    void reset();

private:
    std::weak_ptr<lua_State> state;
    lua_State* owner = nullptr;
    int ref = LUA_NOREF;
};

} // namespace tork
