// Loading a level of N entities: a generator repeats the sample level's entities (blueprint
// copies and full entries alike) over a grid with fresh "ID" numbers, and the factory loads
// the result as the game's start-up does; with a family size F, every (F + 1)th entity lists the
// F after it as its children. The shapes past 0 use small entities (a name, a number and the
// first sample entity's transform), so that 100,000 of them stay under the JSON size limit:
// shape 1 leaves them flat, shape 2 makes them one parent chain as deep as the level is long,
// each entity listing the next, shape 3 the same chain with each listing the one before, and
// shape 4 gives every entity the same "ID" and lists that number under each one's "Childs".
// Each run writes its level into a folder of its own, so that runs side by side (two builds
// compared) never load each other's level. Run from the repository root, where res/ is.
#include <benchmark/benchmark.h>

#include <json/json.h>

#include <cstddef>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "support/TempDir.h"

using tork::factory::EntityFactory;

namespace {

const char* const SAMPLE_LEVEL = "res/json/level1.json";

// What a level holds, whatever the order its entities are listed in: their number and their
// names. A load that dropped, added or renamed an entity gives another.
struct LevelSignature {
    std::size_t entities = 0;
    std::size_t names = 0;
    void add(const std::string& name) {
        ++entities;
        names += std::hash<std::string>()(name);
    }
    bool operator==(const LevelSignature& o) const { return entities == o.entities && names == o.names; }
};

// Writes the level into folder and returns its path, with the signature of what it holds;
// empty when the sample is missing or the file cannot be written.
std::string generateLevel(unsigned count, unsigned family, unsigned shape, const tork::test::TempDir& folder,
                          LevelSignature& written) {
    if (folder.path.empty()) return "";
    const Json::Value sample = tork::loadJsonFile(SAMPLE_LEVEL);
    if (!sample.isObject() || !sample["entities"].isArray() || sample["entities"].empty()) return "";
    const Json::Value& entries = sample["entities"];
    Json::Value level = sample;
    Json::Value& entities = level["entities"];
    entities = Json::Value(Json::arrayValue);
    Json::Value small(Json::objectValue);
    for (const Json::Value& e : entries)
        if (e.isMember("TransformComponent")) {
            small["TransformComponent"] = e["TransformComponent"];
            break;
        }
    for (unsigned i = 0; i < count; ++i) {
        Json::Value entry = shape == 0 ? entries[i % entries.size()] : small;
        if (shape != 0) entry["Name"] = "e" + std::to_string(i);
        entry["ID"] = shape == 4 ? 0u : i;
        if (entry.isMember("TransformComponent")) {
            Json::Value& t = entry["TransformComponent"];
            t["x"] = t["x"].asDouble() + static_cast<double>((i / entries.size()) % 100) * 20.0;
            t["y"] = t["y"].asDouble() + static_cast<double>(i / entries.size() / 100) * 20.0;
        }
        if (family > 0) {
            entry.removeMember("Childs");
            if (i % (family + 1) == 0)
                for (unsigned c = i + 1; c <= i + family && c < count; ++c)
                    entry["Childs"].append(Json::Value(Json::objectValue))["ID"] = c;
        }
        if (shape == 2 && i + 1 < count) entry["Childs"].append(Json::Value(Json::objectValue))["ID"] = i + 1;
        if (shape == 3 && i > 0) entry["Childs"].append(Json::Value(Json::objectValue))["ID"] = i - 1;
        if (shape == 4) entry["Childs"].append(Json::Value(Json::objectValue))["ID"] = 0;
        written.add(entry["Name"].asString());
        entities.append(entry);
    }
    const std::string path = folder.file("level.json");
    if (!tork::saveJsonFile(level, path)) return "";
    return path;
}

// Keeps the factory's per-entity lines off the terminal while it loads.
class QuietStreams {
public:
    QuietStreams() : err(std::cerr.rdbuf(sink.rdbuf())), out(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietStreams() {
        std::cerr.rdbuf(err);
        std::cout.rdbuf(out);
    }

private:
    std::ostringstream sink;
    std::streambuf* err;
    std::streambuf* out;
};

// Start-up's reading of the level (the blueprints it lists) and the load itself, per round.
void BM_LevelLoad(benchmark::State& state) {
    const auto count = static_cast<unsigned>(state.range(0));
    const auto family = static_cast<unsigned>(state.range(1));
    const auto shape = static_cast<unsigned>(state.range(2));
    const tork::test::TempDir folder;
    LevelSignature written;
    std::string path;
    {
        QuietStreams quiet;
        path = generateLevel(count, family, shape, folder, written);
    }
    if (path.empty()) {
        state.SkipWithError("no level to load: res/json/level1.json is missing (run from the repository "
                            "root) or the temporary folder cannot be written");
        return;
    }
    for (auto _ : state) {
        QuietStreams quiet;
        EntityFactory factory;
        factory.setLevelPath(path);
        factory.init();
        factory.loadLevel(path);
        benchmark::DoNotOptimize(factory.getActiveEntities().data());
        state.PauseTiming();
        LevelSignature loaded;
        for (const tork::Entity* e : factory.getActiveEntities())
            loaded.add(e->name);
        factory.unloadAll();
        state.ResumeTiming();
        // A figure for some other level would be worse than none.
        if (!(loaded == written)) {
            state.SkipWithError("the level loaded is not the one generated");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LevelLoad)
    ->ArgNames({"entities", "children", "shape"})
    ->Args({1000, 0, 0})
    ->Args({2300, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({1000, 9, 0})
    ->Args({10000, 9, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 0, 2})
    ->Args({100000, 0, 1})
    ->Args({100000, 0, 2})
    ->Args({100000, 0, 3})
    ->Args({1000, 0, 4})
    ->Args({4000, 0, 4})
    ->Args({8000, 0, 4})
    ->Args({100000, 0, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace
