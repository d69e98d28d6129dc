// The scripting system's frame: calling "update" on every listed script, for as many scripts as
// a busy level might hold.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/Message.h"
#include "scripting/LuaUsertype.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"

using namespace tork;

namespace {

namespace fs = std::filesystem;

// A level script's usual shape: a little state of its own and a few operations per frame.
const char* const SCRIPT = R"(
local frames = 0
speed = speed or 1.0
function update()
    frames = frames + 1
    position = (position or 0.0) + speed * 0.016666668
end
)";

// Runs the benchmark in a scratch folder holding res/scripts/bench.lua; the scripts' paths are
// relative to the working directory and must lie under res/.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillisk-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path = pattern;
        fs::create_directories(path / "res/scripts");
        std::ofstream(path / "res/scripts/bench.lua") << SCRIPT;
        previous = fs::current_path();
        fs::current_path(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (path.empty()) return;
        fs::current_path(previous, ec);
        fs::remove_all(path, ec);
    }
    bool ok() const { return !path.empty(); }

private:
    fs::path path;
    fs::path previous;
};

void BM_ScriptUpdate(benchmark::State& state) {
    ScratchFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const auto count = static_cast<std::size_t>(state.range(0));
    ScriptSystem scripting;
    scripting.addInterfaceRegistration([](LuaState& lua) { LuaUsertype::of<Script>(lua, "Script"); });
    scripting.setSceneStateSource([] { return ScriptSystem::SCENE_PLAY; });
    std::vector<std::unique_ptr<Script>> scripts;
    scripts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        scripts.push_back(std::make_unique<Script>(nullptr, "res/scripts/bench.lua"));
        scripting.addScript(scripts.back().get(), false);
    }
    msg::Message reload(msg::RELOAD_SCRIPTS);
    scripting.handleMessage(&reload);
    if (scripts.empty() || scripts.front()->update.empty()) {
        state.SkipWithError("the benchmark script does not load");
        return;
    }
    int steps = 1;
    for (auto _ : state)
        scripting.update(0.016666668f, &steps);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

BENCHMARK(BM_ScriptUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Heap bytes each loaded Script costs: the component itself, its references and its share of the
// interpreter's memory (environment, chunk, closures), all of it through malloc.
// Resident memory of the process, as the system counts it.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void BM_ScriptMemory(benchmark::State& state) {
    ScratchFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const auto count = static_cast<std::size_t>(state.range(0));
    double perScript = 0.0;
    double luaPerScript = 0.0;
    double loadedPerScript = 0.0;
    double residentPerScript = 0.0;
    for (auto _ : state) {
        ScriptSystem scripting;
        scripting.addInterfaceRegistration([](LuaState& lua) { LuaUsertype::of<Script>(lua, "Script"); });
        msg::Message reload(msg::RELOAD_SCRIPTS);
        scripting.handleMessage(&reload);
        lua_State* L = scripting.getLuaState().get();
        const std::size_t before = mallinfo2().uordblks;
        const std::size_t residentBefore = residentBytes();
        const double luaBefore = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
        std::vector<std::unique_ptr<Script>> scripts;
        scripts.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            scripts.push_back(std::make_unique<Script>(nullptr, "res/scripts/bench.lua"));
            scripting.addScript(scripts.back().get(), false);
        }
        scripting.handleMessage(&reload);
        residentPerScript =
            static_cast<double>(residentBytes() - residentBefore) / static_cast<double>(count);
        // Before a full collection: what loading left behind counts too.
        loadedPerScript = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(count);
        lua_gc(L, LUA_GCCOLLECT, 0);
        const std::size_t after = mallinfo2().uordblks;
        const double luaAfter = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
        perScript = static_cast<double>(after - before) / static_cast<double>(count);
        luaPerScript = (luaAfter - luaBefore) / static_cast<double>(count);
        scripting.clearScripts();
    }
    state.counters["bytes_per_script"] = perScript;
    state.counters["bytes_per_script_before_gc"] = loadedPerScript;
    // What the process grew by, garbage of the loads included (the first run in a process).
    state.counters["resident_bytes_per_script"] = residentPerScript;
    // The interpreter's share of it.
    state.counters["lua_bytes_per_script"] = luaPerScript;
}

BENCHMARK(BM_ScriptMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
