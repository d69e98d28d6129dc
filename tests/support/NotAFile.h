// Paths that name no regular file, as outside input may give them: a FIFO nobody writes to, the
// endless devices, a folder and a symlink to a device. Every reader must refuse each of them in a
// line of its own and return at once; before, they blocked in open or read until memory ran out.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tork::test {

struct NotAFile {
    const char* name;
    std::string path;
    const char* reason; // what the shared reader says about it
};

// Made inside dir, under names ending in extension (".json", ".png" ...), so that readers that
// go by the name still take them for their kind of file.
inline std::vector<NotAFile> notAFileCases(const TempDir& dir, const std::string& extension) {
    const std::string fifo = dir.file("fifo" + extension);
    ::mkfifo(fifo.c_str(), 0600);
    const std::string folder = dir.file("folder" + extension);
    std::filesystem::create_directory(folder);
    const std::string link = dir.file("zero" + extension);
    std::error_code ec;
    std::filesystem::create_symlink("/dev/zero", link, ec);
    return {
        {"FIFO", fifo, "a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero", "a character device, not a regular file"},
        {"/dev/urandom", "/dev/urandom", "a character device, not a regular file"},
        {"folder", folder, "a folder, not a regular file"},
        {"symlink to /dev/zero", link, "a character device, not a regular file"},
    };
}

} // namespace tork::test
