// The Lua interpreter: one lua_State with no standard library opened, its globals and read-only
// enumeration tables, environments whose reads fall back to the globals, text chunks and
// protected calls. Depends on the Lua 5.3 C API and the binding helpers beside it.
//
// Scripts get the language and what the engine registers, nothing else: not even the base
// functions. Only text chunks are loaded; precompiled bytecode is refused, since a crafted one
// can break the interpreter. Every call into a script is protected and comes back as a
// LuaResult; C++ code never sees a Lua error or an exception.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "scripting/LuaFunction.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaStack.h"

namespace tork {

struct LuaResult {
    int status = LUA_OK; // LUA_OK, or LUA_ERRRUN, LUA_ERRSYNTAX, LUA_ERRFILE, LUA_ERRMEM, ...
    std::string message; // the error's text; a runtime error's ends with a stack traceback
    bool ok() const { return status == LUA_OK; }
};

struct LuaEnumValue {
    const char* name = nullptr;
    lua_Integer value = 0;
};

// How often the interpreter has been entered, for a watchdog on another thread (ScriptWatchdog):
// written only by the thread that runs scripts, with plain stores; read anywhere.
struct LuaRunCounter {
    std::atomic<std::uint32_t> outerRuns{0}; // calls into Lua from outside any other
    std::atomic<int> depth{0};               // calls into Lua now running, nested ones included
    std::atomic<bool> hookArmed{false};      // set by the watchdog after arming its hook
};

class LuaState {
public:
    // Lua's heap has a ceiling of its own, so that a script piling up tables or objects gets
    // "not enough memory" for the call that asked, long before the process runs out. Real level
    // scripts use a few megabytes; 256 MiB leaves them room a hundred times over.
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t{256} << 20;

    LuaState();
    // Closes the state: Lua-owned objects are destroyed, LuaRefs still around become empty.
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* get() const { return state.get(); }
    LuaRunCounter& getRunCounter() { return runCounter; }

    // Bytes Lua holds now, and the most it may hold while a script runs (the engine's own
    // work between calls is not refused). A lower limit than what is in use takes effect as Lua
    // frees: no script grows it until then.
    std::size_t getMemoryUsed() const;
    std::size_t getMemoryLimit() const;
    void setMemoryLimit(std::size_t bytes);
    // What Lua's allocator counts against the limit.
    struct Heap;

    // This interpreter's number, never given to another one in the process.
    std::uint32_t getId() const { return id; }
    // The open interpreter numbered id; null once it is closed (or for 0).
    static lua_State* fromId(std::uint32_t id);

    // A pointer is set as a non-owning reference (nil when null); any other value is copied.
    template <class T> void setGlobal(const char* name, T&& value) {
        lua::push(get(), std::forward<T>(value));
        lua_setglobal(get(), name);
    }
    // A lua_CFunction, a plain function or a lambda; see lua::pushFunction.
    template <class F> void setFunction(const char* name, F function) {
        lua::pushFunction(get(), std::move(function));
        lua_setglobal(get(), name);
    }

    // A global table of named integers that scripts can read but not change; reading a name it
    // lacks gives nil.
    void setEnumeration(const char* name, std::initializer_list<LuaEnumValue> values);
    template <class E>
    void setEnumeration(const char* name, const std::unordered_map<std::string, E>& values) {
        lua_State* L = get();
        lua_createtable(L, 0, static_cast<int>(values.size()));
        for (const auto& [key, value] : values) {
            lua_pushinteger(L, static_cast<lua_Integer>(value));
            lua_setfield(L, -2, key.c_str());
        }
        publishEnumeration(name);
    }

    // A new table whose reads of missing names fall back to the globals; writes stay in it.
    LuaRef newEnvironment();
    // Sets table[key] without metamethods. Reports and does nothing when table is not a table.
    template <class T> void setField(const LuaRef& table, const char* key, T&& value) {
        lua_State* L = get();
        if (!pushTable(table, key)) return;
        lua_pushstring(L, key);
        lua::push(L, std::forward<T>(value));
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    // table[key] as a script reads it (an environment falls back to the globals); empty when
    // table is not a table.
    LuaRef getField(const LuaRef& table, const char* key);

    // Loads a text chunk and runs it in environment (in the globals when it is empty).
    // chunkName is how messages name it ("level1:3: ...").
    LuaResult runText(std::string_view code, const std::string& chunkName,
                      const LuaRef& environment = LuaRef());
    // The same for a file, its path taken as it is.
    LuaResult runFile(const std::string& path, const LuaRef& environment = LuaRef());
    // Compiles a file without running it; chunk refers to the compiled main function.
    LuaResult loadFile(const std::string& path, LuaRef& chunk);
    // Runs a chunk that loadFile compiled in environment, as runFile would. The compiled code is
    // shared: each run gets its own _ENV, so the functions the chunk defines keep the environment
    // of their run. Not while the same chunk is running: that run would change environment too.
    LuaResult runShared(const LuaRef& chunk, const LuaRef& environment);
    // Calls function without arguments, protected, with a traceback; its results are dropped.
    LuaResult call(const LuaRef& function);

    // "runtime", "syntax", "memory", "gc", "handler", "file" or "yielded".
    static const char* statusName(int status);

private:
    friend class LuaRef;

    void publishEnumeration(const char* name);
    bool pushTable(const LuaRef& table, const char* key);
    LuaResult runLoaded(int status, const LuaRef& environment);

    // Shared with the state's deleter: Lua frees into it while it closes.
    std::shared_ptr<Heap> heap;
    std::shared_ptr<lua_State> state;
    std::uint32_t id = 0;
    LuaRunCounter runCounter;
};

} // namespace tork
