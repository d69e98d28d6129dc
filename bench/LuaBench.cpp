/*
 * Times two ways a Lua script reaches C++ objects: calling a bound method and reading and writing
 * a bound field. runLoop binds both types, sets the globals, then loads a script that defines
 * "loop" inside a new environment. Only the calls to "loop" are timed, and each call runs the body
 * CallsPerLoop times.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"

using namespace tork;

namespace {

struct Mover {
    void move(float dx, float dy) {
        x += dx;
        y += dy;
    }
    float x = 0.0f;
    float y = 0.0f;
};

struct Field {
    float x = 0.0f;
};

// Each timed call runs the body 1000 times, so items per second count single script operations.
constexpr int CallsPerLoop = 1000;

// Runs a loop of CallsPerLoop iterations of body in a script, the way a level script's
// "update" reaches an engine object.
void runLoop(benchmark::State& state, const char* body) {
    LuaState lua;
    LuaUsertype::of<Mover>(lua, "Mover").methods({{"move", lua::method<&Mover::move>}});
    LuaUsertype::of<Field>(lua, "Field").properties({{"x", lua::field<&Field::x>}});
    Mover mover;
    Field field;
    lua.setGlobal("mover", &mover);
    lua.setGlobal("field", &field);
    LuaRef environment = lua.newEnvironment();
    const std::string code =
        "function loop() for i = 1, " + std::to_string(CallsPerLoop) + " do " + body + " end end";
    // A script that fails to load skips the benchmark instead of timing failing calls.
    if (!lua.runText(code, "bench", environment).ok()) {
        state.SkipWithError("the benchmark script does not load");
        return;
    }
    LuaRef loop = lua.getField(environment, "loop");
    for (auto _ : state) {
        const LuaResult result = lua.call(loop);
        benchmark::DoNotOptimize(result.status);
    }
    // Marking the objects after the loop keeps the scripts' writes observable.
    benchmark::DoNotOptimize(mover.x);
    benchmark::DoNotOptimize(field.x);
    state.SetItemsProcessed(state.iterations() * CallsPerLoop);
}

void BM_LuaMethodCall(benchmark::State& state) {
    runLoop(state, "mover:move(1, 0.5)");
}
BENCHMARK(BM_LuaMethodCall);

void BM_LuaPropertyReadWrite(benchmark::State& state) {
    runLoop(state, "field.x = field.x + 1");
}
BENCHMARK(BM_LuaPropertyReadWrite);

} // namespace
