// The one reader every data file goes through: regular files only, checked on the open
// descriptor, within a size limit; and the rule that keeps paths given by data under res/.
#include "core/FileReader.h"

#include <gtest/gtest.h>

#include "support/NotAFile.h"
#include "support/TempDir.h"

namespace {

using tork::FileReader;
using tork::test::TempDir;

// A read that succeeds replaces out with the file's bytes and clears reason, so both start as
// "old" to show they are overwritten.
TEST(FileReader, ReadsRegularFilesWithinTheLimit) {
    TempDir dir;
    // Seventeen bytes with a NUL and a 0xff byte inside; the length argument keeps the bytes after
    // the NUL, so the read must not stop at text boundaries.
    const std::string text("line one\n\0binary\xff", 17);
    const std::string path = dir.write("data.bin", text);
    std::string out = "old";
    std::string reason = "old";
    // The limit equals the file size, so the limit is inclusive: 17 bytes pass a limit of 17.
    ASSERT_TRUE(FileReader::read(path, 17, out, reason)) << reason;
    EXPECT_EQ(text, out);
    EXPECT_EQ("", reason);

    // An empty file passes even a limit of 0 and leaves out empty.
    EXPECT_TRUE(FileReader::read(dir.write("empty", ""), 0, out, reason));
    EXPECT_EQ("", out);

    // A symlink to a regular file is that file.
    std::filesystem::create_symlink(path, dir.file("link.bin"));
    EXPECT_TRUE(FileReader::read(dir.file("link.bin"), 100, out, reason));
    EXPECT_EQ(text, out);
}

TEST(FileReader, RefusesWhatIsNoRegularFileOrTooLarge) {
    TempDir dir;
    std::vector<tork::test::NotAFile> cases = tork::test::notAFileCases(dir, ".json");
    cases.push_back({"missing", dir.file("none.json"), "No such file or directory"});
    // 1025 bytes against a limit of 1024: the reason gives the limit in KiB and the actual size.
    cases.push_back({"one byte over the limit", dir.write("big.json", std::string(1025, 'x')),
                     "more than 1 KiB (1025 bytes)"});
    cases.push_back({"no name", "", "no file name"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "old";
        std::string reason;
        // On every refusal out is left empty rather than holding "old", and reason names the
        // cause.
        EXPECT_FALSE(FileReader::read(c.path, 1024, out, reason));
        EXPECT_EQ(c.reason, reason);
        EXPECT_EQ("", out);
    }
    // Files that report no size still stop at the limit.
    std::string out;
    std::string reason;
    // Files under /proc report a size of 0, so the limit has to hold while reading; the reason
    // then gives no byte count.
    EXPECT_FALSE(FileReader::read("/proc/self/maps", 16, out, reason));
    EXPECT_EQ("more than 16 bytes", reason);
}

// isMissing is true only when nothing is there, including a path that runs through a regular file
// as if it were a directory; a directory or a device exists and so is not missing.
TEST(FileReader, TellsMissingFilesFromRefusedOnes) {
    TempDir dir;
    EXPECT_TRUE(FileReader::isMissing(dir.file("none.json")));
    EXPECT_TRUE(FileReader::isMissing(dir.write("plain", "") + "/under.json"));
    EXPECT_FALSE(FileReader::isMissing(dir.path));
    EXPECT_FALSE(FileReader::isMissing("/dev/zero"));
}

// A resource path must start with exactly "res/" and have no ".." component; ".." inside a name
// such as "a..b.lua" is allowed, while "./", absolute and other prefixes are refused.
TEST(FileReader, ResourcePathsStayUnderRes) {
    const std::pair<const char*, bool> cases[] = {
        {"res/json/level1.json", true},
        {"res/scripts/a..b.lua", true},
        {"res/", true},
        {"res/../x.json", false},
        {"res/json/../../x.json", false},
        {"res/json/..", false},
        {"/etc/passwd", false},
        {"./res/json/level1.json", false},
        {"json/level1.json", false},
        {"resources/x.json", false},
        {"", false},
    };
    for (const auto& [path, allowed] : cases)
        EXPECT_EQ(allowed, FileReader::isResourcePath(path)) << path;
    // A NUL inside the path is refused even though the text before and after it would pass.
    EXPECT_FALSE(FileReader::isResourcePath(std::string("res/a\0b", 7)));
}

} // namespace
