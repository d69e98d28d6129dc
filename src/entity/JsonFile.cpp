#include "entity/JsonFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace tork {

namespace {

// The library's message is "* Line 3, Column 5\n  Missing ',' ...\n" and sometimes a further
// "See Line ..." line; the first two make the one line we report.
std::string firstProblem(const std::string& message) {
    std::string result;
    int parts = 0;
    size_t start = 0;
    while (start < message.size() && parts < 2) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        size_t first = message.find_first_not_of("* \t", start);
        if (first != std::string::npos && first < end) {
            if (parts++ > 0) result += ": ";
            result.append(message, first, end - first);
        }
        start = end + 1;
    }
    return result.empty() ? "unknown error" : result;
}

void reportWrongType(const std::string& where, const std::string& key, const char* expected) {
    std::cerr << where << ": member '" << key << "' is not " << expected << std::endl;
}

// The library's as-X conversions throw on a value they refuse; that must not end the program.
template <typename T, typename Convert>
bool readMember(const Json::Value& obj, const std::string& key, T& out, const std::string& where,
                const char* expected, Convert convert) {
    if (obj.isNull()) return false;
    if (!obj.isObject()) {
        std::cerr << where << ": cannot read member '" << key << "' of a value that is not an object"
                  << std::endl;
        return false;
    }
    const Json::Value* member = obj.find(key.data(), key.data() + key.size());
    if (member == nullptr) return false;
    try {
        out = convert(*member);
        return true;
    } catch (const std::exception&) {
        reportWrongType(where, key, expected);
        return false;
    }
}

} // namespace

bool readJsonText(const std::string& path, std::string& text) {
    std::ifstream in;
    // A directory opens as a stream on Linux but reads as nothing; it is not a file to load.
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        std::cout << "Failed to open:" << path << std::endl;
        return false;
    }
    std::cout << "File opened successfully" << std::endl;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << path << ": cannot read the file" << std::endl;
        return false;
    }
    return true;
}

Json::Value loadJsonFile(const std::string& path) {
    std::string text;
    if (!readJsonText(path, text)) return Json::Value();
    Json::Value root;
    json::parse(text, root, path);
    return root;
}

bool saveJsonFile(const Json::Value& value, const std::string& path) {
    if (!writeFileSafely(path, json::toText(value))) return false;
    std::cout << "Saved data to: " << path << std::endl;
    return true;
}

bool writeFileSafely(const std::string& path, const std::string& text) {
    // Beside the target, so the final rename stays within one file system and is atomic.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        std::cout << "Failed to open:" << path << std::endl;
        std::cerr << path << ": not written: cannot create " << temp << ": " << std::strerror(error)
                  << std::endl;
        return false;
    }
    const char* failed = nullptr;
    int error = 0;
    const char* next = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            failed = "write failed";
            error = errno;
            break;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    // Without the sync a crash soon after the rename could still leave an empty file on disk.
    if (failed == nullptr && ::fsync(fd) != 0) {
        failed = "write failed";
        error = errno;
    }
    if (::close(fd) != 0 && failed == nullptr) {
        failed = "write failed";
        error = errno;
    }
    if (failed == nullptr && ::rename(temp.c_str(), path.c_str()) != 0) {
        failed = "cannot replace the file";
        error = errno;
    }
    if (failed != nullptr) {
        ::unlink(temp.c_str());
        std::cerr << path << ": not written: " << failed << ": " << std::strerror(error) << std::endl;
        return false;
    }
    return true;
}

namespace json {

bool canHoldMember(const Json::Value& entityObject, const char* member) {
    if (entityObject.isObject() || entityObject.isNull()) return true;
    std::cerr << member << ": the entity's JSON value is not an object; nothing written" << std::endl;
    return false;
}

const Json::Value& asObject(const Json::Value& object, const std::string& where) {
    static const Json::Value empty(Json::objectValue);
    if (object.isObject()) return object;
    if (!object.isNull()) std::cerr << where << ": not an object; every member reads as missing" << std::endl;
    return empty;
}

bool parse(const std::string& text, Json::Value& out, const std::string& where) {
    const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception& e) {
        // Nesting deeper than the reader's limit is thrown, not returned.
        errors = e.what();
    }
    if (ok) return true;
    out = Json::Value();
    std::cerr << where << ": not valid JSON: " << firstProblem(errors) << std::endl;
    return false;
}

std::string toText(const Json::Value& value) {
    const Json::StreamWriterBuilder builder;
    return Json::writeString(builder, value);
}

bool readBool(const Json::Value& obj, const std::string& key, bool& out, const std::string& where) {
    return readMember(obj, key, out, where, "a boolean", [](const Json::Value& v) { return v.asBool(); });
}

bool readInt(const Json::Value& obj, const std::string& key, int& out, const std::string& where) {
    return readMember(obj, key, out, where, "an integer", [](const Json::Value& v) { return v.asInt(); });
}

bool readUInt(const Json::Value& obj, const std::string& key, unsigned& out, const std::string& where) {
    return readMember(obj, key, out, where, "an unsigned integer",
                      [](const Json::Value& v) { return v.asUInt(); });
}

bool readFloat(const Json::Value& obj, const std::string& key, float& out, const std::string& where) {
    return readMember(obj, key, out, where, "a number", [](const Json::Value& v) { return v.asFloat(); });
}

bool readString(const Json::Value& obj, const std::string& key, std::string& out, const std::string& where) {
    return readMember(obj, key, out, where, "a string", [](const Json::Value& v) { return v.asString(); });
}

} // namespace json

} // namespace tork
