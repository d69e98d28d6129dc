#include "entity/JsonSerializer.h"

#include <filesystem>
#include <iostream>

#include "core/FileReader.h"
#include "entity/JsonFile.h"

namespace tork {

bool JsonSerializer::open(const std::string& filePath) {
    path = filePath;
    root = Json::Value();
    current = Json::Value();
    if (stream.is_open()) stream.close();
    stream.clear();
    // Read access only: a blueprint the process may not write is still a blueprint to read. The
    // text is read through the shared reader, so only regular files of a sane size are taken.
    std::string text;
    std::string reason;
    if (!readJsonText(path, text, reason)) {
        // A missing file or a folder is the caller's to report; anything stranger is named here.
        std::error_code ec;
        if (!FileReader::isMissing(path) && !std::filesystem::is_directory(path, ec))
            std::cerr << path << ": not read: " << reason << std::endl;
        stream.setstate(std::ios::failbit);
        return false;
    }
    if (json::parse(text, root, path)) {
        if (root.isObject()) return false;
        // null too: read as an entity without components, it was never named at all.
        std::cerr << path << ": " << json::notAnObject(root) << std::endl;
        root = Json::Value();
    }
    stream.setstate(std::ios::failbit);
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
