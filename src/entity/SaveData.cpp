#include "entity/SaveData.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "entity/JsonFile.h"

namespace tork {

namespace {

// A name beside path that no earlier backup holds yet; empty when none is free.
std::string freeBackupPath(const std::string& path) {
    std::string candidate = path + ".corrupt";
    for (int n = 1; n <= 1000; ++n) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
        candidate = path + ".corrupt." + std::to_string(n);
    }
    return std::string();
}

} // namespace

SaveData& SaveData::getInstance() {
    static SaveData instance("res/saveData.json");
    return instance;
}

void SaveData::reloadForTests() {
    mayWrite = true;
    root = Json::Value();
    readFile();
}

SaveData::SaveData(const std::string& savePath) : path(savePath) {
    readFile();
}

void SaveData::readFile() {
    root = loadJsonFile(path);
    std::string why;
    if (root.isObject()) {
        // A value the library would read differently from what is written would be changed by
        // the next save; such a file is kept aside like one that does not parse.
        std::string text;
        std::string reason;
        if (!readJsonText(path, text, reason)) return;
        why = json::findUnkeptValue(text);
        if (why.empty()) return;
        why = " (" + why + ")";
    }
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // No file yet (a first run) is the ordinary case, and a directory is left for save to report.
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        root = Json::Value();
        return;
    }
    // A file that gives no object (unparsable, unreadable, a bare value) still is the player's
    // progress as far as we know: keep it instead of writing over it at the next save.
    root = Json::Value();
    const std::string backup = freeBackupPath(path);
    if (!backup.empty() && std::rename(path.c_str(), backup.c_str()) == 0) {
        std::cerr << path << ": not valid save data" << why << ", kept as " << backup
                  << "; starting with no saved progress" << std::endl;
        return;
    }
    mayWrite = false;
    std::cerr << path << ": not valid save data" << why
              << " and it could not be kept aside; it will not be saved over" << std::endl;
}

int SaveData::getInt(const std::string& key) {
    // A key read while absent stays in the data as null, and a later save writes it so.
    root[key];
    int value = 0;
    json::readInt(root, key, value, path);
    return value;
}

float SaveData::getFloat(const std::string& key) {
    root[key];
    float value = 0.0f;
    json::readFloat(root, key, value, path);
    return value;
}

void SaveData::setInt(const std::string& key, int value) {
    root[key] = value;
}

void SaveData::setFloat(const std::string& key, float value) {
    // An infinity or NaN could not be written so that the next run reads it back.
    if (!std::isfinite(value)) {
        if (!nonFiniteReported)
            std::cerr << path << ": setFloat(\"" << key << "\", " << value
                      << ") refused: not a finite number; the key keeps its value" << std::endl;
        nonFiniteReported = true;
        return;
    }
    root[key] = static_cast<double>(value);
}

bool SaveData::save() {
    if (root.isNull()) {
        std::cout << "There is nothing to save" << std::endl;
        return false;
    }
    if (!mayWrite) {
        std::cerr << path << ": not saved, the unreadable file there is kept" << std::endl;
        return false;
    }
    return saveJsonFile(root, path);
}

} // namespace tork
