// Control over the names the file writer gives its temporary files, so that a test can put a link,
// a folder or a FIFO under the very name a save is going to try, and can find any it left behind.
#pragma once

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entity/JsonFile.h"

namespace tork::test {

class TemporaryNames {
public:
    // The writer's suffixes come from suffixes in turn; after the last, the last one over and over.
    explicit TemporaryNames(std::vector<std::string> suffixes) : list(std::move(suffixes)) {
        setTemporarySuffixSource([this] {
            const std::string& next = list[std::min(used, list.size() - 1)];
            ++used;
            return next;
        });
    }
    ~TemporaryNames() { setTemporarySuffixSource(nullptr); }
    TemporaryNames(const TemporaryNames&) = delete;
    TemporaryNames& operator=(const TemporaryNames&) = delete;

    // The temporary name that the suffix at index gives for target.
    std::string nameFor(const std::string& target, std::size_t index = 0) const {
        return target + "." + list[index] + ".tmp";
    }
    // How many names the writer has asked for.
    std::size_t tried() const { return used; }

private:
    std::vector<std::string> list;
    std::size_t used = 0;
};

// The names in folder that end in ".tmp", sorted: what saves left there, with what the test put.
inline std::set<std::string> temporaryFilesIn(const std::string& folder) {
    std::set<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".tmp") found.insert(entry.path().filename().string());
    return found;
}

} // namespace tork::test
