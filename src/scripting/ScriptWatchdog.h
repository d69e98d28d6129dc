// Ends a script that never returns once the program is asked to quit. A thread of its own looks
// every 50 ms whether the interpreter is still inside the outermost call it saw last time; only
// then does it arm a count hook, which runs on the scripts' thread, asks whether a quit is
// requested (QuitRequest) and, if so, ends the running call with a Lua error. Calls that return
// in time cost a counter and never run the hook. Depends on LuaState and QuitRequest.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tork {

class LuaState;

class ScriptWatchdog {
public:
    // Watches lua until destroyed; lua must outlive the watchdog.
    explicit ScriptWatchdog(LuaState& lua);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

private:
    void watch();

    LuaState& lua;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

} // namespace tork
