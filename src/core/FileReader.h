// Reading whole data files safely: only regular files, opened without blocking, with a size limit
// for each kind of file, and paths that must stay under res/. Every reader of the program opens
// its files through here, so a FIFO, a device or a folder never hangs or floods it.
#pragma once

#include <cstdint>
#include <string>

namespace tork {

class FileReader {
public:
    // Size limits by kind of file, in bytes.
    static constexpr std::uint64_t JSON_LIMIT = 64ull << 20;
    static constexpr std::uint64_t IMAGE_LIMIT = 256ull << 20;
    static constexpr std::uint64_t SOUND_LIMIT = 256ull << 20;
    static constexpr std::uint64_t SCRIPT_LIMIT = 16ull << 20;
    static constexpr std::uint64_t SHADER_LIMIT = 1ull << 20;
    static constexpr std::uint64_t FONT_LIMIT = 64ull << 20;

    // Reads the whole file into out. The path is opened without blocking and checked on the open
    // descriptor, so what is read is what was checked: anything but a regular file, or a file of
    // more than limit bytes, is refused. On failure out is empty, reason says why in a few words
    // ("no such file", "a FIFO, not a regular file", "more than 64 MiB") and false is returned.
    static bool read(const std::string& path, std::uint64_t limit, std::string& out, std::string& reason);

    // True when there is no file at path at all (as opposed to one that exists and is refused).
    static bool isMissing(const std::string& path);

    // Why what path names (following symlinks) is no regular file, as read says it ("a FIFO, not
    // a regular file"); empty when it is one or when there is nothing there.
    static std::string notRegularReason(const std::string& path);

    // A relative path that starts with "res/" and has no ".." part, so it cannot leave res/.
    static bool isResourcePath(const std::string& path);
};

} // namespace tork
