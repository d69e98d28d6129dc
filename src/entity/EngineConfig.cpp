#include "entity/EngineConfig.h"

#include <iostream>

#include "entity/JsonFile.h"

namespace tork {

EngineConfig readConfig(const std::string& path) {
    EngineConfig config;
    const Json::Value root = loadJsonFile(path);
    if (!root.isNull() && !root.isObject()) {
        std::cerr << path << ": not a JSON object" << std::endl;
        return config;
    }
    json::readBool(root, "fullscreen", config.fullscreen, path);
    json::readBool(root, "playOnStart", config.playOnStart, path);
    const Json::Value& resolution = root["resolution"];
    json::readInt(resolution, "width", config.width, path);
    json::readInt(resolution, "height", config.height, path);
    json::readString(root, "firstLevelFilePath", config.firstLevelFilePath, path);
    return config;
}

} // namespace tork
