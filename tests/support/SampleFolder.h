// A copy of the sample's res/ folder, without a save, as the working directory for one test that
// runs the real game: the save data, the profiler, the random numbers and the frog hop speeds
// start afresh, and the calibration is short.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <json/json.h>

#include "core/Profiler.h"
#include "core/Random.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "simulation/AISystem.h"
#include "support/TempDir.h"

namespace tork::test {

class SampleFolder {
public:
    enum class Start { AsShipped, AsPlayer };

    // AsPlayer: "playOnStart" set, so the level plays at once without the editor.
    explicit SampleFolder(Start start = Start::AsPlayer) : previous(std::filesystem::current_path()) {
        namespace fs = std::filesystem;
        fs::copy(fs::path(QUILLISK_SOURCE_DIR) / "res", fs::path(dir.path) / "res",
                 fs::copy_options::recursive);
        fs::remove(fs::path(dir.path) / "res/saveData.json");
        if (start == Start::AsPlayer) {
            const std::string config = dir.path + "/res/json/config.json";
            Json::Value settings = loadJsonFile(config);
            settings["playOnStart"] = true;
            saveJsonFile(settings, config);
        }
        fs::current_path(dir.path);
        SaveData::getInstance().reloadForTests();
        Profiler::getInstance().resetForTests();
        Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));
        // The process keeps the generator and the frog hop speeds the first frog to hop fixed:
        // runs after others would play differently from a run alone.
        resetRand15ForTests();
        ai::AISystem::resetHopSpeedsForTests();
    }
    ~SampleFolder() {
        std::filesystem::current_path(previous);
        Profiler::getInstance().resetForTests();
    }
    SampleFolder(const SampleFolder&) = delete;
    SampleFolder& operator=(const SampleFolder&) = delete;

    TempDir dir;

private:
    std::filesystem::path previous;
};

} // namespace tork::test
