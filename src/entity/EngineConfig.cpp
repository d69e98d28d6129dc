#include "entity/EngineConfig.h"

#include <iostream>
#include <string>

#include "entity/JsonFile.h"

namespace tork {

EngineConfig readConfig(const std::string& path) {
    EngineConfig config;
    Json::Value root;
    // A file that is missing or does not parse has had its line from the loader.
    if (!loadJsonFile(path, root)) return config;
    if (!root.isObject()) {
        std::cerr << path << ": " << json::notAnObject(root) << std::endl;
        return config;
    }
    json::readBool(root, "fullscreen", config.fullscreen, path);
    json::readBool(root, "playOnStart", config.playOnStart, path);
    const Json::Value& resolution = root["resolution"];
    json::readInt(resolution, "width", config.width, path);
    json::readInt(resolution, "height", config.height, path);
    // Present but of no use, it would only have the level readers fail on an empty name.
    if (root.isMember("firstLevelFilePath")) {
        const Json::Value& first = root["firstLevelFilePath"];
        if (!first.isString() || first.asString().empty())
            std::cerr << path << ": member 'firstLevelFilePath' is "
                      << (first.isNull() ? "null" : first.isString() ? "empty" : "not a string")
                      << "; no first level is loaded" << std::endl;
        else
            config.firstLevelFilePath = first.asString();
    }
    return config;
}

} // namespace tork
