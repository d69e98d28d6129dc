/*
 * Tests tork::JsonSerializer as a reader: open a path, check isGood, pick a member with
 * selectMember, then read typed values with readInt, readFloat and readString. The tests fix what
 * a failed open leaves behind: the reader is not good, its root is null, and stderr holds a set
 * number of lines. A member of the wrong type is reported on stderr with the file path, and its
 * target is set to zero. Selecting a member that is absent gives null, and later reads then return
 * defaults without any message.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "entity/JsonSerializer.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using tork::test::countLines;
using tork::test::TempDir;

TEST(JsonSerializer, ReadsAFileItMayNotWrite) {
    TempDir dir;
    const std::string path =
        dir.write("Fox.json", R"({"Transform": {"layer": 2, "x": 1.5, "name": "Fox", "bad": "two"}})");
    // The file is read-only, so a successful open shows that reading needs no write access.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    tork::JsonSerializer reader;
    reader.open(path);
    ASSERT_TRUE(reader.isGood());
    reader.selectMember("Transform");
    int layer = 0;
    float x = 0.0f;
    std::string name;
    reader.readInt(layer, "layer");
    reader.readFloat(x, "x");
    reader.readString(name, "name");
    EXPECT_EQ(2, layer);
    EXPECT_EQ(1.5f, x);
    EXPECT_EQ("Fox", name);

    CaptureStderr();
    // "two" is a string, so readInt reports it with the path and resets layer from 2 to 0 instead
    // of keeping the old value.
    reader.readInt(layer, "bad");
    EXPECT_EQ(path + ": member 'bad' is not an integer\n", GetCapturedStderr());
    EXPECT_EQ(0, layer);
}

TEST(JsonSerializer, WhatCannotBeReadIsNotGood) {
    struct Case {
        const char* name;
        const char* text; // null: no file is written
        bool isFolder;
        // The missing file and the folder print nothing here; text that does not parse to an
        // object prints one line.
        int reports;
    };
    const Case cases[] = {
        {"missing file", nullptr, false, 0},
        {"folder", nullptr, true, 0},
        {"malformed", R"({"Transform": )", false, 1},
        {"not an object", "[1, 2]", false, 1},
        {"null", "null", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("Fox.json");
        if (c.text != nullptr) dir.write("Fox.json", c.text);
        // The folder takes the exact path the file would have had, so open meets a directory.
        if (c.isFolder) std::filesystem::create_directory(path);
        tork::JsonSerializer reader;
        CaptureStderr();
        EXPECT_FALSE(reader.open(path));
        EXPECT_EQ(c.reports, countLines(GetCapturedStderr()));
        EXPECT_FALSE(reader.isGood());
        // After a failed open the root is still a null value, so callers can query it.
        EXPECT_TRUE(reader.getRoot().isNull());
    }
}

TEST(JsonSerializer, ADeviceOrFifoIsNamedInOneLineAndNotGood) {
    TempDir dir;
    for (const auto& c : tork::test::notAFileCases(dir, ".json")) {
        if (std::string(c.name) == "folder") continue; // a folder is the caller's to report
        SCOPED_TRACE(c.name);
        tork::JsonSerializer reader;
        CaptureStderr();
        EXPECT_FALSE(reader.open(c.path));
        EXPECT_EQ(c.path + ": not read: " + c.reason + "\n", GetCapturedStderr());
        EXPECT_FALSE(reader.isGood());
    }
}

TEST(JsonSerializer, AbsentMemberReadsAsNull) {
    TempDir dir;
    const std::string path = dir.write("Fox.json", R"({"Transform": {"layer": 2}})");
    tork::JsonSerializer reader;
    reader.open(path);
    ASSERT_TRUE(reader.isGood());
    reader.selectMember("Transform");
    // The next check finds "Renderer" under the root, not inside "Transform", so each selectMember
    // starts from the root and adds an absent member there as null.
    reader.selectMember("Renderer");
    EXPECT_TRUE(reader.getCurrent().isNull());
    EXPECT_TRUE(reader.getRoot().isMember("Renderer"));
    int layer = 5;
    float x = 5.0f;
    std::string name = "x";
    CaptureStderr();
    // Reads against a null current value reset every target to zero or empty and print nothing.
    reader.readInt(layer, "layer");
    reader.readFloat(x, "x");
    reader.readString(name, "name");
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_EQ(0, layer);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ("", name);
}
