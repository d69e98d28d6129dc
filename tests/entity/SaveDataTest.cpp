/*
 * Checks the save-data store against real files in a scratch folder. Values set on one SaveData
 * must come back from a fresh SaveData on the same path. A file that cannot be read, or whose
 * values the reader could not keep exactly, is renamed to a free ".corrupt" name and the data
 * starts empty; if no such name is free, the file is never written over. Each test captures stdout
 * and stderr around the constructor and save(), because both report on those streams and their
 * exact wording is part of what is checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "entity/SaveData.h"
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

TEST(SaveData, ValuesSurviveSaveAndANewRun) {
    TempDir dir;
    const std::string path = dir.file("saveData.json");
    CaptureStdout();
    {
        // The block ends this SaveData before the second one opens the same path, so the later
        // reads can only see what save() put on disk.
        tork::SaveData data(path);
        data.setInt("stars", 3);
        data.setFloat("volume", 0.8f);
        EXPECT_TRUE(data.save());
    }
    const std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Saved data to: " + path + "\n")) << out;

    CaptureStdout();
    tork::SaveData data(path);
    // This exact line, and nothing else on stdout, shows the file was found and parsed without
    // complaint.
    EXPECT_EQ("File opened successfully\n", GetCapturedStdout());
    EXPECT_EQ(3, data.getInt("stars"));
    // An exact comparison, not EXPECT_FLOAT_EQ: 0.8f must come back as the very same float.
    EXPECT_EQ(0.8f, data.getFloat("volume"));
    // A float member read as an int gives 0, not 0.8 truncated, and an absent key also gives 0.
    EXPECT_EQ(0, data.getInt("volume"));
    EXPECT_EQ(0, data.getInt("missing"));
}

TEST(SaveData, NothingToSaveUntilAKeyIsTouched) {
    TempDir dir;
    const std::string path = dir.file("saveData.json");
    CaptureStdout();
    tork::SaveData data(path);
    GetCapturedStdout();

    CaptureStdout();
    // A new SaveData on a missing file with no key touched refuses to save: save() returns false,
    // prints this message and creates no file.
    EXPECT_FALSE(data.save());
    EXPECT_EQ("There is nothing to save\n", GetCapturedStdout());
    EXPECT_FALSE(std::filesystem::exists(path));

    // Reading an absent key of either kind leaves it in the data as null.
    EXPECT_EQ(0.0f, data.getFloat("level"));
    EXPECT_EQ(0, data.getInt("stars"));
    CaptureStdout();
    EXPECT_TRUE(data.save());
    GetCapturedStdout();
    // The expected file shows tab indentation, nulls for the keys the getters created, and no
    // final newline.
    EXPECT_EQ("{\n\t\"level\" : null,\n\t\"stars\" : null\n}", readText(path));
}

// When no backup name is free the bad file cannot be set aside, and nothing may be written over
// it: it may still be the player's only copy of the progress.
TEST(SaveData, AnUnreadableFileThatCannotBeSetAsideIsNeverSavedOver) {
    TempDir dir;
    // The closing brace is missing, so the text cannot be parsed as an object.
    const std::string path = dir.write("saveData.json", R"({"stars": 3)");
    dir.write("saveData.json.corrupt", "taken");
    // Together with ".corrupt" above, this takes every name from ".corrupt.1" to ".corrupt.1000",
    // so none of the backup names the constructor tries is free.
    for (int n = 1; n <= 1000; ++n)
        dir.write("saveData.json.corrupt." + std::to_string(n), "taken");
    CaptureStdout();
    CaptureStderr();
    tork::SaveData data(path);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    EXPECT_NE(
        std::string::npos,
        err.find(path + ": not valid save data and it could not be kept aside; it will not be saved over\n"))
        << err;

    data.setInt("stars", 1);
    CaptureStdout();
    CaptureStderr();
    // save() refuses before writing anything: no stdout line, one stderr line, and both the bad
    // file and the placeholder backup keep their text.
    EXPECT_FALSE(data.save());
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ(path + ": not saved, the unreadable file there is kept\n", GetCapturedStderr());
    EXPECT_EQ(R"({"stars": 3)", readText(path));
    EXPECT_EQ("taken", readText(path + ".corrupt"));
    EXPECT_EQ(1, data.getInt("stars")) << "the game goes on with what it set";
}

TEST(SaveData, MemberThatIsNotANumberReadsZero) {
    TempDir dir;
    // Both members are valid JSON, so the file is accepted whole; only the typed getters complain
    // later, when they are called.
    const std::string path = dir.write("saveData.json", R"({"name": "fox", "list": [1]})");
    CaptureStdout();
    tork::SaveData data(path);
    GetCapturedStdout();
    CaptureStderr();
    EXPECT_EQ(0, data.getInt("name"));
    EXPECT_EQ(0.0f, data.getFloat("list"));
    // Each getter names the path and the member; the int getter says "integer" and the float
    // getter says "number".
    EXPECT_EQ(path + ": member 'name' is not an integer\n" + path + ": member 'list' is not a number\n",
              GetCapturedStderr());
}

TEST(SaveData, BadFileIsKeptAsABackupAndTheDataStartsEmpty) {
    // earlierBackup puts a file at ".corrupt" first, and backupSuffix is then the name the
    // constructor must pick instead. For example, with ".corrupt" taken the bad file goes to
    // ".corrupt.1".
    struct Case {
        const char* name;
        const char* text;
        bool earlierBackup;
        const char* backupSuffix;
    };
    const Case cases[] = {
        {"cut short", R"({"stars": 3)", false, ".corrupt"},
        {"empty", "", false, ".corrupt"},
        {"not an object", "[3]", false, ".corrupt"},
        {"earlier backup stays", R"({"stars": 3)", true, ".corrupt.1"},
    };
    // The cases cover a truncated object, a file of zero bytes, and valid JSON that is an array
    // rather than an object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("saveData.json", c.text);
        if (c.earlierBackup) dir.write("saveData.json.corrupt", "earlier");
        const std::string backup = path + c.backupSuffix;
        CaptureStdout();
        CaptureStderr();
        tork::SaveData data(path);
        GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        // find rather than an exact match, because the message goes on after the backup name.
        EXPECT_NE(std::string::npos, err.find(path + ": not valid save data, kept as " + backup)) << err;
        // The backup holds the bad file's exact bytes; in the "empty" case it is an empty file.
        EXPECT_EQ(c.text, readText(backup));
        if (c.earlierBackup) {
            EXPECT_EQ("earlier", readText(path + ".corrupt"));
        }
        EXPECT_EQ(0, data.getInt("stars"));

        CaptureStdout();
        data.setInt("stars", 1);
        EXPECT_TRUE(data.save());
        GetCapturedStdout();
        // A save after the backup writes only to path, so the backup still holds the original bad
        // text.
        EXPECT_EQ(c.text, readText(backup));
    }
}

// The library would read these as something else than written (a rounded real, a changed
// string), so the next save would change the player's file without a word.
TEST(SaveData, ValuesTheLibraryCannotKeepSetTheFileAside) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"big": 18446744073709551616})", "the integer 18446744073709551616 does not fit in 64 bits"},
        {R"({"small": -9223372036854775809})", "the integer -9223372036854775809 does not fit in 64 bits"},
        {R"({"\udc00": 1})", "a string holds a lone UTF-16 surrogate"},
        {R"({"a\udfffz": 1})", "a string holds a lone UTF-16 surrogate"},
    };
    // Each value parses as JSON, but keeping it would change it on the next save. The reason in
    // parentheses must name the cause, and the message must end by saying the game starts with no
    // saved progress.
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        TempDir dir;
        const std::string path = dir.write("saveData.json", text);
        CaptureStdout();
        CaptureStderr();
        tork::SaveData data(path);
        GetCapturedStdout();
        EXPECT_EQ(path + ": not valid save data (" + reason + "), kept as " + path +
                      ".corrupt; starting with no saved progress\n",
                  GetCapturedStderr());
        EXPECT_EQ(text, readText(path + ".corrupt"));
    }
}

TEST(SaveData, ValuesAtTheEdgesOfWhatIsKeptStay) {
    // This covers a leading comment that holds an oversized number, the largest unsigned and the
    // smallest signed 64-bit integers, a large double, a number padded with zeros, a paired
    // surrogate escape, and a string of digits. None of these may count as unkeepable.
    const char* text =
        "// 99999999999999999999 in a comment\n"
        "{\"max\": 18446744073709551615, \"min\": -9223372036854775808, \"real\": 1e300,\n"
        " \"zeros\": 000000000000000000000001, \"\\ud83d\\ude00\": 2, \"s\": \"99999999999999999999\"}";
    TempDir dir;
    const std::string path = dir.write("saveData.json", text);
    CaptureStdout();
    CaptureStderr();
    tork::SaveData data(path);
    GetCapturedStdout();
    // No stderr output and no ".corrupt" file: the whole text was taken as valid save data.
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
}

TEST(SaveData, FailedWriteReportsAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        // setUp builds the folder for one case and returns the path that SaveData is then opened
        // on.
        std::function<std::string(const TempDir&)> setUp; // returns the save path
    };
    const Case cases[] = {
        {"folder missing", [](const TempDir& dir) { return dir.file("gone/saveData.json"); }},
        {"parent is a regular file",
         [](const TempDir& dir) { return dir.write("res", "") + "/saveData.json"; }},
        {"cannot write beside the file",
         [](const TempDir& dir) {
             // A directory under the temporary name built from TAKEN0 sits where the writer would
             // create its file beside the save.
             std::filesystem::create_directory(dir.file("saveData.json.TAKEN0.tmp"));
             return dir.write("saveData.json", R"({"stars": 1})");
         }},
    };
    tork::test::TemporaryNames names({"TAKEN0"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.setUp(dir);
        // The contents are recorded before opening, so the check after the failed save can compare
        // them with what is there afterwards.
        const std::string before = readText(path);
        CaptureStdout();
        CaptureStderr();
        tork::SaveData data(path);
        data.setInt("stars", 5);
        EXPECT_FALSE(data.save());
        const std::string out = GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(std::string::npos, out.find("Saved data to:")) << out;
        // A failed save prints no success line and exactly one error line, whatever the reason it
        // failed.
        EXPECT_EQ(1, countLines(err)) << err;
        EXPECT_EQ(before, readText(path));
        // The value stays in memory even though it could not be written.
        EXPECT_EQ(5, data.getInt("stars"));
    }
}

// With the level linked in under a name the save data's writer might use for its temporary file
// (the fixed one of older versions, or the first it tries), the level stays as it was.
TEST(SaveData, ALinkUnderATemporaryNameRedirectsNothing) {
    TempDir dir;
    // This is the file that both links point at; its text must survive the save unchanged.
    const std::string level = dir.write("level1.json", "{\"entities\": []}\n");
    const std::string path = dir.file("saveData.json");
    tork::test::TemporaryNames names({"FIRST0", "OTHER0"});
    std::filesystem::create_symlink(level, path + ".tmp");
    // One link sits at the plain ".tmp" name and the other at the name that TemporaryNames gives
    // for FIRST0, so both names the writer might use lead to the level.
    std::filesystem::create_symlink(level, names.nameFor(path));
    CaptureStdout();
    tork::SaveData data(path);
    data.setInt("stars", 3);
    EXPECT_TRUE(data.save());
    tork::SaveData again(path);
    GetCapturedStdout();
    // The level's text is unchanged, so the writer did not follow either link; the second SaveData
    // still reads 3 from the real save file.
    EXPECT_EQ("{\"entities\": []}\n", readText(level));
    EXPECT_EQ(3, again.getInt("stars"));
    const std::set<std::string> links = {"saveData.json.FIRST0.tmp", "saveData.json.tmp"};
    // Both links are left in place, and no other temporary file remains in the folder.
    EXPECT_EQ(links, tork::test::temporaryFilesIn(dir.path));
}

TEST(SaveData, InstanceReadsResSaveDataOfTheWorkingDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("res"));
    dir.write("res/saveData.json", R"({"stars": 2})");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The instance reads "res/saveData.json" relative to the working directory when getInstance is
    // called, so the directory is switched just before the call and restored right after it.
    std::filesystem::current_path(dir.path);
    CaptureStdout();
    tork::SaveData& data = tork::SaveData::getInstance();
    GetCapturedStdout();
    std::filesystem::current_path(previous);
    // A second call returns the same object, and getPath keeps the relative path it was opened
    // with.
    EXPECT_EQ(&data, &tork::SaveData::getInstance());
    EXPECT_EQ("res/saveData.json", data.getPath());
    EXPECT_EQ(2, data.getInt("stars"));
}
