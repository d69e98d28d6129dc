// The layout file as a crash, a full disk or a careless hand leaves it: the GUI is handed only
// what it can take, a refused layout is one line and the default layout, and the file is written
// back whole, and only into a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "editor/DockSettings.h"
#include "editor/GuiSettingsFile.h"
#include "support/GuiDriver.h"
#include "support/TempDir.h"
#include "support/TemporaryNames.h"
#include "support/TestText.h"

namespace tork::test {
namespace {

const std::string DATA = std::string(QUILLISK_SOURCE_DIR) + "/tests/data/editor/";

class GuiSettingsFileTest : public ::testing::Test {
protected:
    GuiSettingsFileTest() { registerDockSettings(); }
    ~GuiSettingsFileTest() override { shutdownDocks(); }

    // Loads the file at path and runs a few frames with a window and a table drawn; returns the
    // error stream of the whole.
    std::string loadAndRun(GuiSettingsFile& file) {
        gui.draw = [] {
            ImGui::Begin("Inspector Window");
            if (ImGui::BeginTable("table", 3)) {
                ImGui::TableNextColumn();
                ImGui::Text("cell");
                ImGui::EndTable();
            }
            ImGui::End();
        };
        testing::internal::CaptureStderr();
        file.load();
        gui.runFrames(3);
        return testing::internal::GetCapturedStderr();
    }
    std::string save(GuiSettingsFile& file) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        file.save();
        testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }
    std::string path() const { return dir.file("imgui.ini"); }

    GuiDriver gui;
    TempDir dir;
};

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string manyWindows(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[Window][W" + std::to_string(i) + "]\nPos=1,1\n";
    return text;
}

// Each damaged file: one line naming it, the default layout, and a sound file written back.
TEST_F(GuiSettingsFileTest, ARefusedLayoutIsOneLineAndTheDefaultLayout) {
    const struct {
        const char* name;
        std::string text;
        std::string line; // after "<path>: "
    } cases[] = {
        {"empty", "", "empty"},
        {"random bytes", readText(DATA + "random_bytes.ini"), "not a settings file (binary data at byte "},
        {"too many window records", manyWindows(GuiSettingsFile::MAX_GUI_RECORDS + 1),
         "more than 4096 window and table records"},
        {"larger than the limit", std::string(GuiSettingsFile::SIZE_LIMIT + 1, ';'),
         "not read: more than 2 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("imgui.ini", c.text);
        GuiSettingsFile file(path());
        const std::string err = loadAndRun(file);
        EXPECT_EQ(countLines(err), 1) << err;
        EXPECT_EQ(err.rfind(path() + ": " + c.line, 0), 0u) << err;
        EXPECT_NE(err.find("; the editor starts with its default layout\n"), std::string::npos) << err;
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
        EXPECT_EQ(ImGui::FindWindowSettings(ImHashStr("W1")), nullptr);

        EXPECT_EQ(save(file), "");
        std::string usable, refused, leftOut;
        EXPECT_TRUE(GuiSettingsFile::filter(readText(path()), usable, refused, leftOut)) << refused;
        EXPECT_EQ(leftOut, "");
        EXPECT_TRUE(temporaryFilesIn(dir.path).empty());
    }
}

TEST_F(GuiSettingsFileTest, MoreRecordsOfAnyKindThanTheBoundAreRefused) {
    std::string text;
    for (int i = 0; i <= GuiSettingsFile::MAX_RECORDS; ++i)
        text += "[Dock][Dock:" + std::to_string(i) + "]\n";
    std::string usable, refused, leftOut;
    EXPECT_FALSE(GuiSettingsFile::filter(text, usable, refused, leftOut));
    EXPECT_EQ(refused, "more than 16384 records");
}

// Table records whose column count the GUI cannot take are left out, and the rest loads.
TEST_F(GuiSettingsFileTest, TablesOutsideTheGuisRangeAreLeftOut) {
    dir.write("imgui.ini", readText(DATA + "table_counts.ini"));
    GuiSettingsFile file(path());
    const std::string err = loadAndRun(file);
    EXPECT_EQ(err, path() + ": 5 records the GUI cannot take left out (first: line 6, "
                            "[Table][0x0000ABCD,-5]: a column count outside 1 to 64)\n");
    for (ImGuiID id : {0xABCDu, 0xABCEu, 0xABCFu, 0xABD0u, 0xABD3u})
        EXPECT_EQ(ImGui::TableSettingsFindByID(id), nullptr) << id;
    ImGuiTableSettings* kept = ImGui::TableSettingsFindByID(0xABD1u);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ColumnsCount, 3);
    ImGuiTableSettings* widest = ImGui::TableSettingsFindByID(0xABD2u);
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->ColumnsCount, 64);
    const ImGuiWindowSettings* window = ImGui::FindWindowSettings(ImHashStr("Inspector Window"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 10);
    ASSERT_EQ(dockPanels()["main"].docks.Size, 1);
    EXPECT_STREQ(dockPanels()["main"].docks[0]->label, "Inspector");

    EXPECT_EQ(save(file), "");
    const std::string saved = readText(path());
    EXPECT_NE(saved.find("[Window][Inspector Window]\nPos=10,20\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Table][0x0000ABD1,3]\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Dock][Dock:0]\nlabel=Inspector\nx=5\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ABCD"), std::string::npos) << saved;
}

// A FIFO or a folder under the file's name is neither read (no hang) nor written over; the one
// line at start is all that is said, also when the layout is saved later.
TEST_F(GuiSettingsFileTest, NoRegularFileIsNeitherReadNorWritten) {
    const struct {
        const char* name;
        bool fifo;
        const char* line;
    } cases[] = {{"FIFO", true, "not read: a FIFO, not a regular file"},
                 {"folder", false, "not read: a folder, not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path());
        if (c.fifo)
            ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
        else
            std::filesystem::create_directory(path());
        GuiSettingsFile file(path());
        const std::string err = loadAndRun(file);
        EXPECT_EQ(err, path() + ": " + c.line + "; the editor starts with its default layout\n");
        ImGui::GetIO().WantSaveIniSettings = true;
        testing::internal::CaptureStderr();
        file.saveIfWanted();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(save(file), "");
        EXPECT_FALSE(ImGui::GetIO().WantSaveIniSettings);
        EXPECT_FALSE(isRegularFile(path()));
        EXPECT_TRUE(temporaryFilesIn(dir.path).empty());
    }
    // Found only at saving time, it is said once.
    std::filesystem::remove_all(path());
    GuiSettingsFile late(path());
    EXPECT_EQ(loadAndRun(late), "");
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    EXPECT_EQ(save(late), path() + ": not written: a FIFO, not a regular file\n");
    EXPECT_EQ(save(late), "");
}

// A sound layout passes through a run unchanged, and nothing is said about it.
TEST_F(GuiSettingsFileTest, ASoundLayoutIsReadAndWrittenBack) {
    const std::string layout =
        "[Window][Inspector Window]\r\nPos=60,70\r\nSize=320,200\r\nCollapsed=0\r\n\r\n"
        "; a comment\n[Unknown][thing]\nkey=1\n"
        "[Dock][panel:p]\n[Dock][Size:1]\n[Dock][Dock:0]\nlabel=Tool\n";
    dir.write("imgui.ini", layout);
    GuiSettingsFile file(path());
    EXPECT_EQ(loadAndRun(file), "");
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    ImGuiWindow* window = ImGui::FindWindowByName("Inspector Window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 60.0f);

    EXPECT_EQ(save(file), "");
    EXPECT_TRUE(isRegularFile(path()));
    const std::string saved = readText(path());
    EXPECT_NE(saved.find("[Window][Inspector Window]\nPos=60,70\nSize=320,200\nCollapsed=0\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[Dock][Dock:0]\nlabel=Tool\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Unknown"), std::string::npos) << saved;

    // No file at all: a first start, said nothing about.
    std::filesystem::remove(path());
    GuiSettingsFile none(path());
    EXPECT_EQ(loadAndRun(none), "");
}

// The layout goes into a new file that replaces the old one whole: a reader of the old file
// keeps reading all of it while the save runs, and when no new file can be made the save fails
// and the old file stays as it was. Written in place, both would see the old file cut short.
TEST_F(GuiSettingsFileTest, TheLayoutReplacesTheOldFileWholeOrNotAtAll) {
    const std::string old = readText(DATA + "table_counts.ini");
    dir.write("imgui.ini", old);
    GuiSettingsFile file(path());
    loadAndRun(file);
    {
        TemporaryNames names({"TAKEN0"});
        std::filesystem::create_directory(names.nameFor(path()));
        const std::string err = save(file);
        EXPECT_EQ(err.rfind(path() + ": not written: cannot create a temporary file beside it: ", 0), 0u)
            << err;
        EXPECT_EQ(readText(path()), old);
        EXPECT_EQ(names.tried(), 100u);
        std::filesystem::remove(names.nameFor(path()));
    }
    const int reader = ::open(path().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(save(file), "");
    std::string seen(old.size() + 1, '\0');
    const ssize_t got = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    EXPECT_EQ(seen.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), old);
    EXPECT_NE(readText(path()), old);
    EXPECT_TRUE(temporaryFilesIn(dir.path).empty());
}

// With another file linked in under a name the layout's writer might use for its temporary file
// (the fixed one of older versions, or the first it tries), that file stays as it was.
TEST_F(GuiSettingsFileTest, ALinkUnderATemporaryNameRedirectsNothing) {
    const std::string config = dir.write("config.json", "{ \"playOnStart\": false }\n");
    GuiSettingsFile file(path());
    loadAndRun(file);
    TemporaryNames names({"FIRST0", "OTHER0"});
    std::filesystem::create_symlink(config, path() + ".tmp");
    std::filesystem::create_symlink(config, names.nameFor(path()));
    EXPECT_EQ(save(file), "");
    EXPECT_EQ(readText(config), "{ \"playOnStart\": false }\n");
    EXPECT_NE(readText(path()).find("[Window][Inspector Window]"), std::string::npos);
    const std::set<std::string> links = {"imgui.ini.FIRST0.tmp", "imgui.ini.tmp"};
    EXPECT_EQ(temporaryFilesIn(dir.path), links);
}

// With the editor off from the start no frame is drawn: with no file to load, nothing is written.
TEST_F(GuiSettingsFileTest, NothingIsWrittenBeforeThereIsALayout) {
    GuiSettingsFile file(path());
    file.load();
    EXPECT_FALSE(file.save());
    EXPECT_FALSE(std::filesystem::exists(path()));
    gui.runFrames(1);
    EXPECT_EQ(save(file), "");
    EXPECT_TRUE(isRegularFile(path()));
}

} // namespace
} // namespace tork::test
