#include "entity/JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <random>

#include "core/FileReader.h"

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
    std::string reason;
    if (!readJsonText(path, text, reason)) {
        if (FileReader::isMissing(path))
            std::cout << "Failed to open:" << path << std::endl;
        else
            std::cerr << path << ": not read: " << reason << std::endl;
        return false;
    }
    std::cout << "File opened successfully" << std::endl;
    return true;
}

Json::Value loadJsonFile(const std::string& path) {
    Json::Value root;
    loadJsonFile(path, root);
    return root;
}

bool loadJsonFile(const std::string& path, Json::Value& root) {
    root = Json::Value();
    std::string text;
    return readJsonText(path, text) && json::parse(text, root, path);
}

bool readJsonText(const std::string& path, std::string& text, std::string& reason) {
    return FileReader::read(path, FileReader::JSON_LIMIT, text, reason);
}

namespace {

// Where value holds numbers that are not finite, the first one's place ("entities[2].x") and how many.
std::size_t countNonFinite(const Json::Value& value, const std::string& place, std::string& first) {
    if (value.isDouble()) {
        if (std::isfinite(value.asDouble())) return 0;
        if (first.empty()) first = place.empty() ? "the root" : place;
        return 1;
    }
    std::size_t count = 0;
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            count += countNonFinite(value[i], place + "[" + std::to_string(i) + "]", first);
    } else if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            count += countNonFinite(*it, place.empty() ? it.name() : place + "." + it.name(), first);
    }
    return count;
}

void makeFinite(Json::Value& value) {
    if (value.isDouble()) {
        const double v = value.asDouble();
        if (std::isnan(v))
            value = 0.0;
        else if (std::isinf(v))
            value = static_cast<double>(v > 0 ? std::numeric_limits<float>::max()
                                              : std::numeric_limits<float>::lowest());
        return;
    }
    if (value.isArray() || value.isObject())
        for (Json::Value& member : value)
            makeFinite(member);
}

// The library writes an infinity as 1e+9999, which no reader takes back, and a NaN as null. The
// values come from floats, so the nearest finite float stands in: the file stays readable.
std::string textToWrite(const Json::Value& value, const std::string& path) {
    std::string first;
    const std::size_t count = countNonFinite(value, "", first);
    if (count == 0) return json::toText(value);
    std::cerr << path << ": " << count << (count == 1 ? " number that is" : " numbers that are")
              << " not finite written as the nearest finite float (first: " << first << ")" << std::endl;
    Json::Value copy = value;
    makeFinite(copy);
    return json::toText(copy);
}

} // namespace

bool saveJsonFile(const Json::Value& value, const std::string& path) {
    if (!writeFileSafely(path, textToWrite(value, path))) return false;
    std::cout << "Saved data to: " << path << std::endl;
    return true;
}

bool writeJsonFile(const Json::Value& value, const std::string& path, std::string* failure) {
    return writeFileSafely(path, textToWrite(value, path), true, failure);
}

namespace {

std::string randomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Its own generator: the game's rand sequence must not depend on how often files are saved.
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(letters) - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

TemporarySuffixSource& suffixSource() {
    static TemporarySuffixSource source;
    return source;
}

// So many names taken one after another means someone is holding the names, not chance.
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

// A new file under a fresh name beside path: never an existing file nor the target of a link
// someone left there, whoever made it. -1 with errno set when no name could be had.
int createTemporary(const std::string& path, std::string& temp) {
    int error = EEXIST;
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        const TemporarySuffixSource& source = suffixSource();
        temp = path + "." + (source ? source() : randomSuffix()) + ".tmp";
        // O_EXCL refuses any existing name, a link included, even one that points nowhere.
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) return fd;
        error = errno;
        if (error != EEXIST) break;
    }
    temp.clear();
    errno = error;
    return -1;
}

} // namespace

void setTemporarySuffixSource(TemporarySuffixSource source) {
    suffixSource() = std::move(source);
}

bool writeFileSafely(const std::string& path, const std::string& text, bool announceOpen,
                     std::string* failure) {
    const auto notWritten = [&path, failure](const std::string& reason) {
        std::cerr << path << ": not written: " << reason << std::endl;
        if (failure) *failure = reason;
        return false;
    };
    // A FIFO or a device under the file's name is not replaced by a file: it is not ours.
    const std::string notRegular = FileReader::notRegularReason(path);
    if (!notRegular.empty()) return notWritten(notRegular);
    // Beside the target, so the final rename stays within one file system and is atomic.
    std::string temp;
    const int fd = createTemporary(path, temp);
    if (fd < 0) {
        const int error = errno;
        std::cout << "Failed to open:" << path << std::endl;
        return notWritten(std::string("cannot create a temporary file beside it: ") + std::strerror(error));
    }
    // The replacement keeps the permissions of the file it replaces; a new file gets the usual ones.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        static_cast<void>(::fchmod(fd, old.st_mode & 07777));
    if (announceOpen) std::cout << "File opened successfully" << std::endl;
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
        return notWritten(std::string(failed) + ": " + std::strerror(error));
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

const char* notAnObject(const Json::Value& root) {
    return root.isNull() ? "holds null, not a JSON object" : "not a JSON object";
}

bool parse(const std::string& text, Json::Value& out, const std::string& where) {
    Json::CharReaderBuilder builder;
    // Anything but comments after the document means the file is not what its writer meant.
    builder.settings_["failIfExtra"] = true;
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

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The code unit of a "\uXXXX" escape at text[at] (the backslash), or -1.
long escapedUnit(const std::string& text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    for (std::size_t i = at + 2; i < at + 6; ++i)
        if (!isHex(text[i])) return -1;
    return std::stol(text.substr(at + 2, 4), nullptr, 16);
}

// Whether the digits (no sign, no leading zeros beyond one) fit the 64-bit range of their sign.
bool fitsSixtyFourBits(const std::string& digits, bool negative) {
    const std::string limit = negative ? "9223372036854775808" : "18446744073709551615";
    if (digits.size() != limit.size()) return digits.size() < limit.size();
    return digits <= limit;
}

} // namespace

std::string findUnkeptValue(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i) {
                if (text[i] != '\\') continue;
                const long unit = escapedUnit(text, i);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const long low = escapedUnit(text, i + 6);
                    if (low < 0xDC00 || low > 0xDFFF) return "a string holds a lone UTF-16 surrogate";
                    i += 11;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return "a string holds a lone UTF-16 surrogate";
                } else {
                    ++i; // the escaped character
                }
            }
            ++i;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            const std::size_t start = i;
            while (i < n && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                             text[i] == '+' || text[i] == '.' || text[i] == 'e' || text[i] == 'E'))
                ++i;
            const std::string number = text.substr(start, i - start);
            if (number.find_first_of(".eE") != std::string::npos) continue;
            const bool negative = number[0] == '-';
            std::string digits = number.substr(negative ? 1 : 0);
            const std::size_t first = digits.find_first_not_of('0');
            digits = first == std::string::npos ? "0" : digits.substr(first);
            if (!fitsSixtyFourBits(digits, negative))
                return "the integer " + number + " does not fit in 64 bits";
        } else {
            ++i;
        }
    }
    return std::string();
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
    float value = out;
    if (!readMember(obj, key, value, where, "a number", [](const Json::Value& v) { return v.asFloat(); }))
        return false;
    // 1e39 is a fine JSON number but an infinite float, which the writer could not write back.
    if (!std::isfinite(value)) {
        std::cerr << where << ": member '" << key << "' (" << obj[key].asDouble()
                  << ") does not fit in a float; kept " << out << std::endl;
        return false;
    }
    out = value;
    return true;
}

bool readString(const Json::Value& obj, const std::string& key, std::string& out, const std::string& where) {
    return readMember(obj, key, out, where, "a string", [](const Json::Value& v) { return v.asString(); });
}

} // namespace json

} // namespace tork
