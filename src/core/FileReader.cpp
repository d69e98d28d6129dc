/*
 * Reads a whole file through one descriptor opened without blocking, then checks its type and size
 * with fstat on that same descriptor, so the checked file is the file read. Reading goes in 64 KiB
 * chunks, and the limit is checked against the bytes actually gathered. Failure reasons are short
 * phrases taken from errno text or built from the file kind and the limit. The Descriptor guard
 * closes the descriptor on every return. isMissing and notRegularReason stat the path on their
 * own; isResourcePath looks only at the text.
 */
#include "core/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tork {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

std::string notRegular(mode_t mode) {
    return std::string(kindOf(mode)) + ", not a regular file";
}

// Uses the largest unit that divides exactly: 64 << 20 gives "64 MiB", 2048 gives "2 KiB", 1536
// gives "1536 bytes"; zero gives "0 MiB".
std::string sizeText(std::uint64_t bytes) {
    if (bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1ull << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// A negative value, as open returns on failure, is never closed; copying is deleted so each
// descriptor is closed once.
class Descriptor {
public:
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

} // namespace

bool FileReader::read(const std::string& path, std::uint64_t limit, std::string& out, std::string& reason) {
    out.clear();
    reason.clear();
    if (path.empty()) {
        reason = "no file name";
        return false;
    }
    // c_str would end the name at the NUL and open a different path than the one given.
    if (path.find('\0') != std::string::npos) {
        reason = "a file name with a NUL character";
        return false;
    }
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer forever.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = notRegular(info.st_mode);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit) {
        reason = "more than " + sizeText(limit) + " (" + std::to_string(size) + " bytes)";
        return false;
    }
    // Bounded by limit, since a larger fstat size was refused above.
    out.reserve(static_cast<std::size_t>(size));
    // The size may change while we read, and some regular files report none: the limit holds
    // for what is read, not for what fstat said.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // An interrupted read is retried rather than reported.
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            out.clear();
            return false;
        }
        // Checked before appending, so out never grows past limit: with a 1 MiB limit and
        // 1,000,000 bytes held, a 65536-byte chunk makes 1,065,536 and is refused.
        if (out.size() + static_cast<std::uint64_t>(got) > limit) {
            reason = "more than " + sizeText(limit);
            out.clear();
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool FileReader::isMissing(const std::string& path) {
    struct stat info {};
    // ENOTDIR counts as missing: a path component is not a folder. Other errors, such as no
    // permission, return false.
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string FileReader::notRegularReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::string();
    return notRegular(info.st_mode);
}

bool FileReader::isResourcePath(const std::string& path) {
    if (path.compare(0, 4, "res/") != 0) return false;
    if (path.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // Splits at each '/', including the empty part after a trailing slash, and refuses only a part
    // that is exactly "..": "res/a/../b" fails, "res/a..b" passes.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

} // namespace tork
