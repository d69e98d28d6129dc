// Reads one JSON file (a blueprint) member by member for the entity factory.
#pragma once

#include <fstream>
#include <string>

#include <json/json.h>

#include "entity/Serializer.h"

namespace tork {

class JsonSerializer final : public Serializer {
public:
    JsonSerializer() = default;
    JsonSerializer(const JsonSerializer&) = delete;
    JsonSerializer& operator=(const JsonSerializer&) = delete;

    // Reads and parses the whole file, then closes it; returns whether the stream is still open,
    // which is always false. Whether the file was read is told by isGood.
    bool open(const std::string& path) override;
    // True when the file was found, opened and parsed into an object. A missing file or a
    // directory gives false silently; a file that is not valid JSON or holds anything but an
    // object (null included) gives false after one line naming it.
    bool isGood() override;
    // Out is current[key] by the library's conversions; absent, null or unconvertible (reported)
    // reads as 0, 0.0 or "".
    void readInt(int& out, const std::string& key) override;
    void readFloat(float& out, const std::string& key) override;
    void readString(std::string& out, const std::string& key) override;
    // Current becomes a copy of root[key]; an absent key is added to root as null.
    void selectMember(const std::string& key) override;

    const Json::Value& getRoot() const { return root; }
    const Json::Value& getCurrent() const { return current; }

private:
    std::ifstream stream;
    Json::Value root;
    Json::Value current;
    std::string path; // names the file in reports
};

} // namespace tork
