// A reference from C++ to a Lua value (a callback, an environment) held in the registry, so that
// the collector keeps the value while C++ needs it. Depends on the Lua 5.3 C API.
//
// Eight bytes: the reference and the number of the interpreter that holds it. An interpreter's
// number is never given to another, so a reference outliving its LuaState finds no state and
// does nothing, without any shared ownership.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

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

    // Another reference to the same value (empty when this one is not valid).
    LuaRef duplicate() const;

    // True while it refers to a value other than nil in a state that is still open.
    bool valid() const { return ref != LUA_NOREF && ref != LUA_REFNIL && state() != nullptr; }
    // Pushes the value, or nil when there is none, the state is closed or L is another state.
    void push(lua_State* L) const;
    void reset();

    // Told the first line of a call's error (length characters from message, not terminated
    // there), with the context the caller gave; only called when there is an error.
    using ErrorSink = void (*)(const void* context, const char* message, std::size_t length);

    // Calls the value without arguments, protected, with a traceback; results are dropped.
    // False when the call raised an error, whose first line goes to onError when it is given.
    // Nothing of this reference is used once the call has started, so the call may release it.
    // Does nothing (and is true) when the reference is not valid.
    bool callDropped(ErrorSink onError = nullptr, const void* context = nullptr) const;

    // The open state holding the value; null when the reference is empty or its state closed.
    lua_State* state() const;
    int registryIndex() const { return ref; }

private:
    std::uint32_t interpreter = 0; // LuaState number; 0 is none
    int ref = LUA_NOREF;
};

} // namespace tork
