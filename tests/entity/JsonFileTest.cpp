/*
 * Tests for tork::loadJsonFile, tork::saveJsonFile and the tork::json member readers. Loading
 * prints "Failed to open:" on stdout for a missing file. It prints one stderr line for a path that
 * is not a regular file, is over 64 MiB, or does not parse, and in each of these cases it gives a
 * null value. Saving writes tab-indented text with sorted keys through a temporary sibling named
 * after the target, then renames it over the target. TemporaryNames and setTemporarySuffixSource
 * pin the suffixes so the tests can plant things under those names. The member readers leave their
 * output untouched whenever they return false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "entity/JsonFile.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"
#include "support/TemporaryNames.h"
#include "support/TestText.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using tork::test::countLines;
using tork::test::readText;
using tork::test::TempDir;
using tork::test::temporaryFilesIn;
using tork::test::TemporaryNames;

namespace {

// A parse failure is recorded with EXPECT, so the calling test goes on with a null value.
Json::Value parsed(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(tork::json::parse(text, value, "expected"));
    return value;
}

} // namespace

// There is no space between "Failed to open:" and the path, and the message goes to stdout, not
// stderr.
TEST(JsonFile, MissingFileReportsPathWithoutBlankAndGivesNull) {
    TempDir dir;
    const std::string path = dir.file("none.json");
    CaptureStdout();
    const Json::Value value = tork::loadJsonFile(path);
    EXPECT_EQ("Failed to open:" + path + "\n", GetCapturedStdout());
    EXPECT_TRUE(value.isNull());
}

// Each refused path prints nothing on stdout and exactly "path: not read: reason" on stderr.
TEST(JsonFile, WhatIsNoRegularFileIsRefusedInOneLineAndGivesNull) {
    TempDir dir;
    std::vector<tork::test::NotAFile> cases = tork::test::notAFileCases(dir, ".json");
    const std::string big = dir.file("big.json");
    // 64u << 20 is 67108864 bytes, so the file is one byte over the limit, and its size appears in
    // the reason.
    std::filesystem::resize_file(dir.write("big.json", ""), (64u << 20) + 1);
    cases.push_back({"over 64 MiB", big, "more than 64 MiB (67108865 bytes)"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStdout();
        CaptureStderr();
        const Json::Value value = tork::loadJsonFile(c.path);
        EXPECT_EQ("", GetCapturedStdout());
        EXPECT_EQ(c.path + ": not read: " + c.reason + "\n", GetCapturedStderr());
        EXPECT_TRUE(value.isNull());
    }
}

// The default settings accept comments, keep the last of two equal keys, and take any value as the
// root.
TEST(JsonFile, ReadsWithTheLibraryDefaultReaderSettings) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"empty object", "{}", "{}"},
        {"comments of both kinds", "// head\n{ /* block */ \"a\": 1, // tail\n \"b\": [2] }\n/* end */",
         R"({"a":1,"b":[2]})"},
        {"repeated key keeps the last", R"({"a": 1, "a": 2})", R"({"a":2})"},
        {"comments and blanks after the root", "{\"a\": 1}\n// done\n/* end */\n\n", R"({"a":1})"},
        {"any root value", "[1, 2.5]", "[1, 2.5]"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file.
        const std::string path = dir.write("data.json", c.text);
        CaptureStdout();
        CaptureStderr();
        const Json::Value value = tork::loadJsonFile(path);
        EXPECT_EQ("File opened successfully\n", GetCapturedStdout());
        EXPECT_EQ("", GetCapturedStderr());
        // Comparing parsed values rather than text makes the spacing of the expected strings
        // irrelevant.
        EXPECT_EQ(parsed(c.expected), value);
    }
}

// Every malformed input gives null and exactly one stderr line starting with "path: not valid
// JSON: ". The full line is checked only where a problem text is given.
TEST(JsonFile, MalformedFileIsReportedInOneLineAndGivesNull) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem; // empty: only the prefix is checked
    };
    const Case cases[] = {
        {"missing comma", R"({"a": 1 "b": 2})", "Line 1, Column 9: Missing ',' or '}' in object declaration"},
        {"empty file", "", ""},
        {"single quotes", "{'a': 1}", ""},
        {"special float", R"({"a": NaN})", ""},
        {"cut short", R"({"a": [1, 2)", ""},
        {"nested too deep", std::string(1001, '[') + std::string(1001, ']'), ""},
        {"a second document after the first", R"({"a": 1} {"b": 2})",
         "Line 1, Column 10: Extra non-whitespace after JSON value."},
        {"garbage after the document", "{\"a\": 1}\nand more", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("bad.json", c.text);
        CaptureStdout();
        CaptureStderr();
        const Json::Value value = tork::loadJsonFile(path);
        // stdout is read only to end its capture; its content is not checked.
        GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        EXPECT_TRUE(value.isNull());
        EXPECT_EQ(1, countLines(err)) << err;
        // Position 0 means the message begins with the prefix.
        EXPECT_EQ(0u, err.find(path + ": not valid JSON: ")) << err;
        if (!c.problem.empty()) {
            EXPECT_EQ(path + ": not valid JSON: " + c.problem + "\n", err);
        }
    }
}

// Keys come out in byte order, so "B" precedes "b". Because 0.1f widened to double is printed with
// 17 significant digits, it appears as 0.10000000149011612, and 30.0f keeps its ".0". The
// non-const operator[] in value["n"] adds a null member. No newline follows the closing brace.
TEST(JsonFile, WritesTabsSeventeenDigitsAndSortedKeys) {
    Json::Value value;
    value["z"] = static_cast<double>(0.1f);
    value["b"] = static_cast<double>(30.0f);
    value["B"] = 3;
    value["n"];
    value["list"].append(-1);
    TempDir dir;
    const std::string path = dir.file("out.json");
    CaptureStdout();
    ASSERT_TRUE(tork::saveJsonFile(value, path));
    EXPECT_EQ("Saved data to: " + path + "\n", GetCapturedStdout());
    EXPECT_EQ("{\n"
              "\t\"B\" : 3,\n"
              "\t\"b\" : 30.0,\n"
              "\t\"list\" : \n"
              "\t[\n"
              "\t\t-1\n"
              "\t],\n"
              "\t\"n\" : null,\n"
              "\t\"z\" : 0.10000000149011612\n"
              "}",
              readText(path));
    // A successful save leaves no temporary behind.
    EXPECT_TRUE(temporaryFilesIn(dir.path).empty());
}

// Each failed save returns false, prints no "Saved data to:", and writes one stderr line starting
// with "path: not written: ". An existing "old" file survives, and the set of temporaries is the
// same before and after.
TEST(JsonFile, FailedWriteReportsLeavesOldFileAndNoTemporary) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> setUp; // returns the target path
        bool oldFileKept;
    };
    // Every temporary name the writer tries is this one; the cases put something under it.
    TemporaryNames names({"TAKEN0"});
    const Case cases[] = {
        {"parent is a regular file", [](const TempDir& dir) { return dir.write("plain", "x") + "/out.json"; },
         false},
        {"every temporary name taken by a folder",
         [](const TempDir& dir) {
             // A folder sits at the only temporary name the writer will try, so it cannot create
             // its temporary.
             std::filesystem::create_directory(dir.file("out.json.TAKEN0.tmp"));
             return dir.write("out.json", "old");
         },
         true},
        {"target is a folder",
         [](const TempDir& dir) {
             // The target is a non-empty folder.
             std::filesystem::create_directories(dir.file("out.json/inside"));
             return dir.file("out.json");
         },
         false},
        // Neither waits for a reader, and the FIFO is not replaced by a file.
        {"target is a FIFO",
         [](const TempDir& dir) {
             ::mkfifo(dir.file("out.json").c_str(), 0600);
             // A FIFO at the target path is expected to make the save fail.
             return dir.file("out.json");
         },
         false},
        {"every temporary name taken by a FIFO",
         [](const TempDir& dir) {
             ::mkfifo(dir.file("out.json.TAKEN0.tmp").c_str(), 0600);
             // The FIFO at the only temporary name blocks the write, while the "old" target must
             // stay readable.
             return dir.write("out.json", "old");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.setUp(dir);
        // The planted folder or FIFO is part of this set, so the later comparison shows the writer
        // neither removed it nor left a temporary of its own.
        const auto before = temporaryFilesIn(dir.path);
        CaptureStdout();
        CaptureStderr();
        EXPECT_FALSE(tork::saveJsonFile(Json::Value(1), path));
        const std::string out = GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(std::string::npos, out.find("Saved data to:")) << out;
        EXPECT_EQ(1, countLines(err)) << err;
        EXPECT_EQ(0u, err.find(path + ": not written: ")) << err;
        if (c.oldFileKept) {
            EXPECT_EQ("old", readText(path));
        }
        EXPECT_EQ(before, temporaryFilesIn(dir.path));
    }
}

// The temporary file is made and written, and then the rename fails: it is removed again.
TEST(JsonFile, ATemporaryFileThatCannotReplaceTheTargetIsRemoved) {
    TempDir dir;
    const std::string path = dir.file("out.json");
    tork::setTemporarySuffixSource([&path] {
        std::filesystem::create_directories(path + "/inside"); // the target turns into a folder
        return std::string("RACE00");
    });
    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(tork::saveJsonFile(Json::Value(1), path));
    // Passing nullptr restores the default source for later tests.
    tork::setTemporarySuffixSource(nullptr);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(0u, err.find(path + ": not written: cannot replace the file: ")) << err;
    EXPECT_TRUE(temporaryFilesIn(dir.path).empty());
    // The folder the callback made is left as it was.
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
}

// A link, a file or a FIFO under a name the writer might use is never opened: not under the
// fixed name older versions used, nor under the first name tried this time. The writer takes
// another name, and what lay there is as it was.
TEST(JsonFile, NothingUnderATemporaryNameIsOpenedOrChanged) {
    // The target already holds "old" so that the save is a replacement.
    TempDir dir;
    const std::string path = dir.write("out.json", "old");
    const std::string victim = dir.write("victim.json", "{ \"keep\": true }\n");
    const std::string plain = dir.write("plain.txt", "mine");
    // The first three suffixes are occupied by a link to victim, a dangling link and a plain file,
    // so only the fourth name is free; tried() must reach 4.
    TemporaryNames names({"FIRST0", "SECOND", "THIRD0", "FOURTH"});
    // This is the suffix-less name ".tmp"; the writer must leave the link there and not write
    // through it.
    std::filesystem::create_symlink(victim, path + ".tmp");
    std::filesystem::create_symlink(victim, names.nameFor(path, 0));
    // Following this dangling link would create "nowhere", which is checked to stay absent.
    std::filesystem::create_symlink(dir.file("nowhere"), names.nameFor(path, 1));
    // The plain file is moved under the third name, and its text "mine" must be unchanged.
    std::filesystem::rename(plain, names.nameFor(path, 2));
    CaptureStdout();
    ASSERT_TRUE(tork::saveJsonFile(Json::Value(7), path));
    GetCapturedStdout();
    EXPECT_EQ(4u, names.tried());
    EXPECT_EQ("7", readText(path));
    EXPECT_EQ("{ \"keep\": true }\n", readText(victim));
    EXPECT_EQ("mine", readText(names.nameFor(path, 2)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    EXPECT_TRUE(std::filesystem::is_symlink(names.nameFor(path, 0)));
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp"));
    // The three planted names and ".tmp" remain, while the fourth temporary has become out.json.
    const std::set<std::string> left = {"out.json.FIRST0.tmp", "out.json.SECOND.tmp", "out.json.THIRD0.tmp",
                                        "out.json.tmp"};
    EXPECT_EQ(left, temporaryFilesIn(dir.path));
}

// The replacement has the permissions of the file it replaces; a new file those of the umask.
TEST(JsonFile, AReplacedFileKeepsItsPermissions) {
    // 0604 gives owner read and write plus others read, a mode no usual umask would produce, so
    // keeping it shows it was copied.
    TempDir dir;
    const std::string kept = dir.write("kept.json", "old");
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
    // The umask is fixed at 022 so the new file's mode is predictable, and the old mask is put
    // back afterwards.
    const mode_t mask = ::umask(022);
    CaptureStdout();
    EXPECT_TRUE(tork::saveJsonFile(Json::Value(1), kept));
    EXPECT_TRUE(tork::saveJsonFile(Json::Value(1), dir.file("new.json")));
    GetCapturedStdout();
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(0, ::stat(kept.c_str(), &info));
    // Masking with 07777 keeps the permission bits and drops the file-type bits.
    EXPECT_EQ(0604u, info.st_mode & 07777);
    ASSERT_EQ(0, ::stat(dir.file("new.json").c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 07777);
}

// Each reader returns true and fills its output only on success. An absent member fails without a
// message, while a wrong type or a non-object container fails with one stderr line naming where
// and the key.
TEST(JsonFile, MemberConversionsNeverThrow) {
    const Json::Value obj = parsed(
        R"({"i": 7, "r": 1280.9, "neg": -1, "big": 1e20, "s": "wide", "b": true, "n": null, "o": {}})");
    const std::string where = "res/json/x.json";
    // Each case reads one member into an output preset to a marker value and prints the result.
    struct Case {
        const char* name;
        std::function<bool(std::string&)> read;
        bool ok;
        const char* value;
        const char* report; // the error line, or empty
    };
    // The lambda holds from and where by reference; obj, list and nothing live until the test
    // ends, so the cases stay valid in the loop.
    auto asInt = [&](const Json::Value& from, const char* key) {
        return [&from, &where, key](std::string& text) {
            // -7 marks an untouched output: the absent and refused cases read back -7.
            int out = -7;
            bool ok = tork::json::readInt(from, key, out, where);
            text = std::to_string(out);
            return ok;
        };
    };
    // An array, used to show that reading a member of a non-object fails with its own message.
    const Json::Value list = parsed("[1]");
    const Json::Value nothing;
    const Case cases[] = {
        {"int", asInt(obj, "i"), true, "7", ""},
        {"real cut to its integer part", asInt(obj, "r"), true, "1280", ""},
        {"null reads 0", asInt(obj, "n"), true, "0", ""},
        {"boolean reads 1", asInt(obj, "b"), true, "1", ""},
        {"absent keeps the default", asInt(obj, "none"), false, "-7", ""},
        {"absent in a null object", asInt(nothing, "i"), false, "-7", ""},
        {"string", asInt(obj, "s"), false, "-7", "res/json/x.json: member 's' is not an integer\n"},
        {"out of range", asInt(obj, "big"), false, "-7", "res/json/x.json: member 'big' is not an integer\n"},
        {"not inside an object", asInt(list, "i"), false, "-7",
         "res/json/x.json: cannot read member 'i' of a value that is not an object\n"},
        {"negative unsigned",
         [&](std::string& text) {
             unsigned out = 9;
             bool ok = tork::json::readUInt(obj, "neg", out, where);
             text = std::to_string(out);
             return ok;
         },
         false, "9", "res/json/x.json: member 'neg' is not an unsigned integer\n"},
        {"bool of a string",
         [&](std::string& text) {
             bool out = true;
             bool ok = tork::json::readBool(obj, "s", out, where);
             text = out ? "true" : "false";
             return ok;
         },
         false, "true", "res/json/x.json: member 's' is not a boolean\n"},
        {"float of a string",
         [&](std::string& text) {
             float out = 2.0f;
             bool ok = tork::json::readFloat(obj, "s", out, where);
             text = std::to_string(out);
             return ok;
         },
         false, "2.000000", "res/json/x.json: member 's' is not a number\n"},
        {"float of a real",
         [&](std::string& text) {
             float out = 0.0f;
             bool ok = tork::json::readFloat(obj, "r", out, where);
             // The result is compared against the float literal, so "exact" means converting
             // 1280.9 to float gives that float.
             text = out == 1280.9f ? "exact" : std::to_string(out);
             return ok;
         },
         true, "exact", ""},
        {"string of an object",
         [&](std::string& text) {
             std::string out = "keep";
             bool ok = tork::json::readString(obj, "o", out, where);
             text = out;
             return ok;
         },
         false, "keep", "res/json/x.json: member 'o' is not a string\n"},
        {"string of a number",
         [&](std::string& text) {
             // Starts empty, so "7" shows readString turned the number 7 into text.
             std::string out;
             bool ok = tork::json::readString(obj, "i", out, where);
             text = out;
             return ok;
         },
         true, "7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        CaptureStderr();
        const bool ok = c.read(value);
        // An empty report means success and silent failure alike print nothing.
        EXPECT_EQ(c.report, GetCapturedStderr());
        EXPECT_EQ(c.ok, ok);
        EXPECT_EQ(c.value, value);
    }
}
