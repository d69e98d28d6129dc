// The start-up configuration, read once from "res/json/config.json".
#pragma once

#include <string>

namespace tork {

struct EngineConfig {
    std::string firstLevelFilePath;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool playOnStart = false;
};

// A missing or unreadable file, and any member that is missing or of the wrong type, leave the
// default above; problems are reported, never fatal. A "firstLevelFilePath" that is there but
// null, empty or no string is reported too: no level is loaded then, and nothing else says why.
EngineConfig readConfig(const std::string& path);

} // namespace tork
