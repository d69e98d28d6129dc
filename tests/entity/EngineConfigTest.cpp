/*
 * Tests for tork::readConfig, driven by a table of config texts written to a temporary file. A
 * missing file writes one "Failed to open:" line to stdout and leaves every field at its default.
 * An opened file writes "File opened successfully" to stdout whatever it holds. Each member is
 * then read on its own, so one wrong or missing member only resets that field and adds one stderr
 * line, prefixed by "<path>: ".
 */
#include <gtest/gtest.h>

#include <vector>

#include "entity/EngineConfig.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using tork::test::countLines;
using tork::test::TempDir;

TEST(EngineConfig, MissingFileGivesDefaults) {
    TempDir dir;
    const std::string path = dir.file("config.json");
    CaptureStdout();
    CaptureStderr();
    const tork::EngineConfig config = tork::readConfig(path);
    // Matched exactly: there is no space after the colon, and there is a trailing newline.
    EXPECT_EQ("Failed to open:" + path + "\n", GetCapturedStdout());
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_FALSE(config.fullscreen);
    EXPECT_FALSE(config.playOnStart);
    EXPECT_EQ(0, config.width);
    EXPECT_EQ(0, config.height);
    EXPECT_EQ("", config.firstLevelFilePath);
}

TEST(EngineConfig, ReadsMembersAndDefaultsWhatIsMissingOrWrong) {
    // The expected values in plain members: g++ 12 in a Release build took the strings of an
    // EngineConfig held in each element of this array for maybe uninitialised when the array
    // is destroyed.
    struct Expected {
        // A case written with {} for expected wants every field at these defaults, as in
        // "malformed" and "not an object".
        const char* firstLevelFilePath = "";
        int width = 0;
        int height = 0;
        bool fullscreen = false;
        bool playOnStart = false;
    };
    struct Case {
        const char* name;
        const char* text;
        Expected expected;
        std::vector<std::string> reports; // each appears after "<path>: " on its own line
    };
    // "real width cut" shows a real 1280.9 becoming 1280 with no report. In "wrong types" the bad
    // width falls back to 0 while height 720 and playOnStart are still read. Text that fails to
    // parse resets the whole config.
    const Case cases[] = {
        {"complete",
         R"({"firstLevelFilePath": "res/json/level1.json", "resolution": {"width": 1920, "height": 1080},
             "fullscreen": true, "playOnStart": true, "unknown": [1]})",
         {"res/json/level1.json", 1920, 1080, true, true},
         {}},
        {"no resolution",
         R"({"fullscreen": true, "firstLevelFilePath": "a.json"})",
         {"a.json", 0, 0, true, false},
         {}},
        {"real width cut",
         R"({"resolution": {"width": 1280.9, "height": 720}})",
         {"", 1280, 720, false, false},
         {}},
        {"wrong types",
         R"({"resolution": {"width": "wide", "height": 720}, "fullscreen": "yes", "playOnStart": true})",
         {"", 0, 720, false, true},
         {"member 'fullscreen' is not a boolean", "member 'width' is not an integer"}},
        {"malformed", R"({"fullscreen": true, "resolution": {)", {}, {"not valid JSON: "}},
        {"not an object", "[800, 600]", {}, {"not a JSON object"}},
        {"null", "null", {}, {"holds null, not a JSON object"}},
        // Read as an empty name, it had both level readers fail on it without saying why.
        {"first level null",
         R"({"firstLevelFilePath": null, "fullscreen": true})",
         {"", 0, 0, true, false},
         {"member 'firstLevelFilePath' is null; no first level is loaded"}},
        {"first level empty", R"({"firstLevelFilePath": ""})", {}, {"member 'firstLevelFilePath' is empty"}},
        {"first level a number",
         R"({"firstLevelFilePath": 2})",
         {},
         {"member 'firstLevelFilePath' is not a string"}},
    };
    // One temporary folder serves every case. The same file name is written again each time, and
    // its path is taken from the write call.
    TempDir dir;
    for (const Case& c : cases) {
        // Failure messages carry the case name, since every case shares the same assertions.
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("config.json", c.text);
        CaptureStdout();
        CaptureStderr();
        const tork::EngineConfig config = tork::readConfig(path);
        EXPECT_EQ("File opened successfully\n", GetCapturedStdout());
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(c.expected.firstLevelFilePath, config.firstLevelFilePath);
        EXPECT_EQ(c.expected.width, config.width);
        EXPECT_EQ(c.expected.height, config.height);
        EXPECT_EQ(c.expected.fullscreen, config.fullscreen);
        EXPECT_EQ(c.expected.playOnStart, config.playOnStart);
        // Counting lines stops extra reports from passing. The find below only needs each report
        // to start with the listed text, so "not valid JSON: " may be followed by the parser's own
        // detail.
        EXPECT_EQ(static_cast<int>(c.reports.size()), countLines(err)) << err;
        for (const std::string& report : c.reports)
            EXPECT_NE(std::string::npos, err.find(path + ": " + report)) << err;
    }
}
