/*
 * Checks loadAnimations, which reads a JSON file holding NumberOfAnimations and an Animations
 * array into an AnimationList keyed by each entry's filename. Problems are reported on standard
 * error, one line per skipped entry or unusable file, after a loading line. An unusable file
 * leaves the list just as it was. The shipped list is then checked against getAnimationNames and
 * getAnimationLibrary, the process-wide copies built from that same file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/AnimationLibrary.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::AnimationList;

namespace {

// Test inputs are found through the source-folder macro rather than the working folder.
const std::string DATA = std::string(QUILLISK_SOURCE_DIR) + "/tests/data/graphics/anim/";

// Loads path into list and returns what went to the error stream.
std::string load(AnimationList& list, const std::string& path) {
    // Standard output is captured too and then discarded, so the load prints nothing; both
    // captures are ended before the function returns.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    tork::loadAnimations(list, path);
    testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr();
}

TEST(AnimationLibraryTest, CountedEntriesAreReadAndBadOnesSkippedInOneLineEach) {
    AnimationList list;
    const std::string err = load(list, DATA + "list.json");
    EXPECT_EQ(err.rfind("Loading animations...\n", 0), 0u) << err;
    // Three lines: the loading line plus one for each skipped entry, entries 2 and 3.
    EXPECT_EQ(tork::test::countLines(err), 3) << err;
    EXPECT_NE(err.find("animation 2: \"frames\" is not an integer; skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("animation 3: no \"filename\""), std::string::npos) << err;

    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.begin()->first, "res/a.png") << "ordered by name";
    const tork::Animation& a = list.at("res/a.png");
    EXPECT_EQ(a.frames, 3);
    EXPECT_FLOAT_EQ(a.speed, 0.1f);
    EXPECT_FALSE(a.loop);
    ASSERT_EQ(a.frameUVs.size(), 3u);
    // Three frames split the strip into thirds, so the right edge of frame 1, uv[2], is at 2/3.
    EXPECT_FLOAT_EQ(a.frameUVs[1].uv[2], 2.0f / 3.0f);
    const tork::Animation& b = list.at("res/b.png");
    EXPECT_EQ(b.frames, 6) << "a later entry of a name replaces the earlier one";
    EXPECT_FALSE(b.loop);
    // The entry beyond the declared count is never read, even though the file's array holds it.
    EXPECT_EQ(list.count("res/not_counted.png"), 0u) << "NumberOfAnimations decides";
}

TEST(AnimationLibraryTest, UnusableFilesLeaveTheListAsItWas) {
    tork::test::TempDir dir;
    struct Case {
        const char* label;
        std::string path;
        int lines; // besides "Loading animations..."
        const char* mentions;
    } cases[] = {
        {"malformed", DATA + "malformed.json", 1, "malformed.json"},
        {"missing", DATA + "absent.json", 0, ""},
        {"not an object", dir.write("array.json", "[1, 2]"), 1, "not a JSON object"},
        {"null", dir.write("null.json", "null"), 1, "null.json: holds null, not a JSON object; no animations read"},
        {"no count", dir.write("nocount.json", R"({"Animations": []})"), 1, "NumberOfAnimations"},
        {"negative count", dir.write("neg.json", R"({"NumberOfAnimations": -1, "Animations": []})"), 1,
         "negative"},
        {"no array", dir.write("noarray.json", R"({"NumberOfAnimations": 2, "Animations": 7})"), 1,
         "not an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnimationList list;
        // A pre-existing entry shows that a failed load neither clears the list nor changes what
        // it holds.
        list["res/kept.png"].frames = 2;
        const std::string err = load(list, c.path);
        // The missing file adds no line of its own, so its total is the loading line alone.
        EXPECT_EQ(tork::test::countLines(err), 1 + c.lines) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.at("res/kept.png").frames, 2);
    }
}

TEST(AnimationLibraryTest, ACountPastTheArrayReadsOnlyWhatIsThere) {
    tork::test::TempDir dir;
    const std::string path = dir.write(
        "short.json", R"({"NumberOfAnimations": 3, "Animations": [{"filename": "res/x.png", "frames": 2}]})");
    AnimationList list;
    const std::string err = load(list, path);
    // Two lines: the loading line and one further report; only the single real entry is stored.
    EXPECT_EQ(tork::test::countLines(err), 2) << err;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.begin()->first, "res/x.png") << "no nameless entries from past the end";
    EXPECT_EQ(list.begin()->second.frames, 2);
    // An entry that gives no speed is stored with speed 0.
    EXPECT_EQ(list.begin()->second.speed, 0.0f);
}

TEST(AnimationLibraryTest, TheShippedListReadsCleanAndNamesFollowIt) {
    AnimationList shipped;
    const std::string err = load(shipped, tork::ANIMATION_LIST_FILE);
    EXPECT_EQ(tork::test::countLines(err), 1) << "only the loading line: " << err;
    ASSERT_EQ(shipped.count("res/graphics/creatures/fox_walk.png"), 1u);
    for (const auto& entry : shipped) {
        SCOPED_TRACE(entry.first);
        // Every shipped name lies under the creatures folder and has more than one frame and a
        // positive speed.
        EXPECT_EQ(entry.first.rfind("res/graphics/creatures/", 0), 0u);
        EXPECT_GT(entry.second.frames, 1);
        EXPECT_GT(entry.second.speed, 0.0f);
    }

    // The process's list is read from the same file on first use (tests run in the source folder).
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::vector<const char*> names = tork::getAnimationNames();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // The names are "--" followed by one name per entry, in the same bytewise key order as the
    // map.
    ASSERT_EQ(names.size(), shipped.size() + 1);
    EXPECT_STREQ(names[0], "--");
    std::size_t i = 1;
    for (const auto& entry : shipped)
        EXPECT_STREQ(names[i++], entry.first.c_str()) << "bytewise name order";
    // The library is one object for the whole process: both calls return the same address.
    EXPECT_EQ(&tork::getAnimationLibrary(), &tork::getAnimationLibrary());
}

} // namespace
