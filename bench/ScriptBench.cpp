// The scripting system's frame: calling "update" on every listed script, for as many scripts as
// a busy level might hold.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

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

} // namespace
