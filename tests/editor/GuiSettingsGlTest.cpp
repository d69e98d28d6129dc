// The editor started on a damaged layout file, as a crash or a full disk leaves it: the game
// starts, runs its frames and quits, one line names the file, and what is left is a layout file
// that loads without a word (or, for a FIFO, the FIFO untouched).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Engine.h"
#include "editor/GuiSettingsFile.h"
#include "game/Game.h"
#include "support/SampleFolder.h"
#include "support/SampleRun.h"
#include "support/TestText.h"

namespace {

// The game scene with the editor on, ending the run after a few frames.
class ShortEditorRun : public Game {
public:
    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        if (++frames == 10) tork::Engine::get()->quit();
    }
    int frames = 0;
};

int linesAbout(const std::string& text, const std::string& what) {
    int count = 0;
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        ++count;
        at += what.size();
    }
    return count;
}

TEST(GuiSettingsGl, TheEditorStartsRunsAndQuitsOnADamagedLayoutFile) {
    std::string manyWindows;
    for (int i = 0; i <= tork::GuiSettingsFile::MAX_GUI_RECORDS; ++i)
        manyWindows += "[Window][W" + std::to_string(i) + "]\nPos=1,1\n";
    const std::string data = std::string(QUILLISK_SOURCE_DIR) + "/tests/data/editor/";
    const struct {
        const char* name;
        std::function<void(const tork::test::TempDir&)> make;
    } cases[] = {
        {"empty", [](const tork::test::TempDir& dir) { dir.write("imgui.ini", ""); }},
        {"random bytes",
         [&](const tork::test::TempDir& dir) {
             dir.write("imgui.ini", tork::test::readText(data + "random_bytes.ini"));
         }},
        {"tables with bad column counts",
         [&](const tork::test::TempDir& dir) {
             dir.write("imgui.ini", tork::test::readText(data + "table_counts.ini"));
         }},
        {"too many window records",
         [&](const tork::test::TempDir& dir) { dir.write("imgui.ini", manyWindows); }},
        {"FIFO",
         [](const tork::test::TempDir& dir) { ASSERT_EQ(::mkfifo(dir.file("imgui.ini").c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tork::test::SampleFolder folder(tork::test::SampleFolder::Start::AsShipped);
        // The game's working directory is the folder's.
        const std::string path = "imgui.ini";
        c.make(folder.dir);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, tork::test::runSample(std::make_unique<ShortEditorRun>()));
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(linesAbout(err, "imgui.ini"), 1) << err;

        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        if (std::string(c.name) == "FIFO") {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
            continue;
        }
        ASSERT_TRUE(S_ISREG(info.st_mode));
        std::string usable, refused, leftOut;
        EXPECT_TRUE(tork::GuiSettingsFile::filter(tork::test::readText(path), usable, refused, leftOut))
            << refused;
        EXPECT_EQ(leftOut, "");
        EXPECT_NE(usable.find("[Window][Inspector Window]"), std::string::npos) << usable;
    }
}

} // namespace
