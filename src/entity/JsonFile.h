// Reading and writing the program's JSON data files, and safe member conversions for their readers.
// Every data file goes through here so that they all share one reader and one writer setting.
#pragma once

#include <functional>
#include <string>

#include <json/json.h>

namespace tork {

// Reads a whole JSON file. Prints "File opened successfully" or, for a file that is not there,
// "Failed to open:<path>" on standard output; anything else that is not a regular file of at most
// 64 MiB, and a file that does not parse, is reported in one line on the error stream. Every
// failure gives null.
Json::Value loadJsonFile(const std::string& path);
// loadJsonFile that tells a file holding null from one that could not be read or parsed: false
// after the loader's line when it could not, true with root as parsed (null included) otherwise.
bool loadJsonFile(const std::string& path, Json::Value& root);
// The reading half of loadJsonFile, with its lines: false when the file could not be opened or read.
bool readJsonText(const std::string& path, std::string& text);

// The text of a JSON file as loadJsonFile reads it (regular files of at most 64 MiB), silently.
bool readJsonText(const std::string& path, std::string& text, std::string& reason);

// Writes value to path (tab indentation, 17 significant digits, members in key order) without ever
// leaving a partly written file, then prints "Saved data to: <path>". False when nothing was written.
// A number that is not finite, which no reader could take back, is written as the nearest finite
// float (NaN as 0), with one line on the error stream saying how many there were.
bool saveJsonFile(const Json::Value& value, const std::string& path);

// Writes value like saveJsonFile, but says "File opened successfully" on standard output as soon as
// the file is open (the level and blueprint writers' line) and nothing once it is written. With
// failure given, the reason of a failure is also put there, as writeFileSafely puts it.
bool writeJsonFile(const Json::Value& value, const std::string& path, std::string* failure = nullptr);

// Replaces the content of path with text through a temporary file beside it that is renamed over
// the target once complete, so the old file survives any failure. The temporary file is created
// new under a fresh name ("<path>.<six random letters>.tmp"); whatever already lies under a name,
// a link included, is never opened, so nothing placed beside the target can redirect the write.
// A failure is reported in one line on the error stream (and "Failed to open:<path>" on standard
// output when the file cannot be created); no temporary file is left behind. A path that names
// something other than a regular file (a FIFO, a device, a folder) is left alone and reported.
// With announceOpen, "File opened successfully" goes to standard output once the temporary file
// is open. With failure given, the reason of a failure (the error line's text after "<path>: not
// written: ") is also put there, for a caller that must show it to the user.
bool writeFileSafely(const std::string& path, const std::string& text, bool announceOpen = false,
                     std::string* failure = nullptr);

// Where the six letters of the temporary names come from; empty (the default): random. Tests give
// a source of their own to put something under the names the writer is going to try.
using TemporarySuffixSource = std::function<std::string()>;
void setTemporarySuffixSource(TemporarySuffixSource source);

namespace json {

// What a reader says of a root that is not an object: "holds null, not a JSON object" for null,
// "not a JSON object" for anything else.
const char* notAnObject(const Json::Value& root);

// Parses text with the library's default reader settings: comments of both kinds, any root value,
// a repeated key keeps its last value, nesting at most 1000 deep; but text after the root value
// other than comments and blanks is an error, not ignored. On failure
// out is null and one line "<where>: not valid JSON: <problem>" goes to the error stream.
bool parse(const std::string& text, Json::Value& out, const std::string& where);

// What in text the library would read as something else than written, so that writing the value
// back would change the file: an integer beyond 64 bits (read as a rounded real) or a string
// with a lone UTF-16 surrogate escape. Empty when there is nothing of the kind.
std::string findUnkeptValue(const std::string& text);

// The library's default writer settings, as every data file is written.
std::string toText(const Json::Value& value);

// Read member key of obj with the library's conversions (a null member gives false, 0, 0.0 or "";
// a real number is cut to its integer part). An absent member, or a null obj, leaves out as it was
// and returns false, so a caller's own default stays. A member the conversion refuses (a string
// read as a number, a number out of range, an object read as a string) or an obj that is not an
// object is reported in one line naming where and key; out is left as it was and false returned.
// The object itself, or an empty object when it is null or no object at all; anything other than
// null is reported once here, so its members do not each report the same problem.
const Json::Value& asObject(const Json::Value& object, const std::string& where);

// Whether a component may write its member into entityObject (an object, or null that becomes
// one); anything else is reported in one line naming the member, and nothing is written.
bool canHoldMember(const Json::Value& entityObject, const char* member);

bool readBool(const Json::Value& obj, const std::string& key, bool& out, const std::string& where);
bool readInt(const Json::Value& obj, const std::string& key, int& out, const std::string& where);
bool readUInt(const Json::Value& obj, const std::string& key, unsigned& out, const std::string& where);
// A number beyond a float's range (1e39 reads as an infinite float) is reported like a refused
// conversion and leaves out as it was.
bool readFloat(const Json::Value& obj, const std::string& key, float& out, const std::string& where);
bool readString(const Json::Value& obj, const std::string& key, std::string& out, const std::string& where);

} // namespace json

} // namespace tork
