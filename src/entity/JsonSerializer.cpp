#include "entity/JsonSerializer.h"

#include <filesystem>
#include <iostream>
#include <iterator>

#include "entity/JsonFile.h"

namespace tork {

bool JsonSerializer::open(const std::string& filePath) {
    path = filePath;
    root = Json::Value();
    current = Json::Value();
    if (stream.is_open()) stream.close();
    stream.clear();
    // Read access only: a blueprint the process may not write is still a blueprint to read.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    stream.open(path, std::ios::in | std::ios::binary);
    if (stream.good()) {
        std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (stream.bad()) {
            std::cerr << path << ": cannot read the file" << std::endl;
        } else if (json::parse(text, root, path)) {
            if (root.isNull() || root.isObject()) {
                stream.close();
                return stream.is_open();
            }
            std::cerr << path << ": not a JSON object" << std::endl;
            root = Json::Value();
        }
        stream.setstate(std::ios::failbit);
    }
    stream.close();
    return stream.is_open();
}

bool JsonSerializer::isGood() {
    return !stream.fail();
}

void JsonSerializer::readInt(int& out, const std::string& key) {
    out = 0;
    json::readInt(current, key, out, path);
}

void JsonSerializer::readFloat(float& out, const std::string& key) {
    out = 0.0f;
    json::readFloat(current, key, out, path);
}

void JsonSerializer::readString(std::string& out, const std::string& key) {
    out.clear();
    json::readString(current, key, out, path);
}

void JsonSerializer::selectMember(const std::string& key) {
    // open leaves root null or an object, both of which take the creating access.
    current = root[key];
}

} // namespace tork
