#include "scripting/ScriptWatchdog.h"

#include <chrono>
#include <cstdint>

#include "core/QuitRequest.h"
#include "scripting/LuaState.h"

namespace tork {

namespace {

constexpr std::chrono::milliseconds LOOK_INTERVAL{50};
// Instructions until the hook's first look after arming, and between its later looks within the
// same call: a few milliseconds of Lua, so each look (which may ask the platform for events) is
// rare against the work around it.
constexpr int FIRST_LOOK = 1000;
constexpr int LATER_LOOKS = 1000000;

void interruptOnQuit(lua_State* L, lua_Debug*) {
    lua_sethook(L, &interruptOnQuit, LUA_MASKCOUNT, LATER_LOOKS);
    if (QuitRequest::check()) luaL_error(L, "interrupted: the program is quitting");
}

} // namespace

ScriptWatchdog::ScriptWatchdog(LuaState& watched) : lua(watched), thread([this] { watch(); }) {}

ScriptWatchdog::~ScriptWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

// Arming a hook from another thread is what Lua's own interpreter does from a signal handler:
// lua_sethook is made to be called while the state runs.
void ScriptWatchdog::watch() {
    LuaRunCounter& counter = lua.getRunCounter();
    std::uint32_t lastRuns = counter.outerRuns.load(std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, LOOK_INTERVAL, [this] { return stopping; })) {
        const std::uint32_t runs = counter.outerRuns.load(std::memory_order_relaxed);
        // The flag follows the hook, so that the end of the call that sees it takes the hook away;
        // at worst a hook armed just as a call ended takes one look during the next one.
        if (counter.depth.load(std::memory_order_relaxed) > 0 && runs == lastRuns) {
            lua_sethook(lua.get(), &interruptOnQuit, LUA_MASKCOUNT, FIRST_LOOK);
            counter.hookArmed.store(true, std::memory_order_relaxed);
        }
        lastRuns = runs;
    }
}

} // namespace tork
