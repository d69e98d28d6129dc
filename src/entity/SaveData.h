// The player's progress: one flat JSON object of script-chosen keys and numbers, kept in memory and
// written to "res/saveData.json" only when a script asks.
#pragma once

#include <string>

#include <json/json.h>

namespace tork {

class SaveData {
public:
    // The one instance, reading "res/saveData.json" on first use.
    static SaveData& getInstance();

    // Reads path now. A file that is there but holds no JSON object is moved aside to a backup
    // ("<path>.corrupt", then "<path>.corrupt.1", ...) and the data starts empty.
    explicit SaveData(const std::string& path);
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    // A key that is missing is added as null and reads 0; a member that is not a number is
    // reported and reads 0.
    int getInt(const std::string& key);
    float getFloat(const std::string& key);
    void setInt(const std::string& key, int value);
    // A value that is not finite is refused (said once) and the key keeps what it held.
    void setFloat(const std::string& key, float value);

    // Writes the data to the file; true when it was written. With nothing read or set there is
    // nothing to save, and no file is written.
    bool save();

    const std::string& getPath() const { return path; }

    // Forgets what is in memory and reads the file again, as a new run would: tests that play
    // several runs in one process start each from the save on disk.
    void reloadForTests();

private:
    void readFile();

    std::string path;
    Json::Value root;
    // False when a bad file could not be moved aside: saving over it would lose it for good.
    bool mayWrite = true;
    bool nonFiniteReported = false;
};

} // namespace tork
