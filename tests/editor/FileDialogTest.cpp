#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/FileDialog.h"
#include "entity/Transform.h"
#include "support/TestText.h"

namespace tork::test {
namespace {

class FileDialogTest : public EditorFixture {
protected:
    void SetUp() override {
        dir.write("res/json/other.json", R"({"Blueprints": [], "NumberOfBlueprints": 0, "entities": [)" +
                                             entityJson("Other", 0, 5.0f) + "]}");
        dir.write("res/json/notes.txt", "not a level");
        level =
            dir.write("res/json/level.json", R"({"Blueprints": [], "NumberOfBlueprints": 0, "entities": [)" +
                                                 entityJson("Crate", 0, 10.0f) + "]}");
        useLevel("res/json/level.json");
        start();
        gui.frame();
    }

    const char* loadTitle() const { return FileDialog::TITLE_OPEN; }
    const char* saveTitle() const { return FileDialog::TITLE_SAVE; }

    // Types into the name field in place of what it holds, without confirming.
    void retype(const char* title, const std::string& text) {
        ASSERT_TRUE(gui.click(title, "File name"));
        gui.clearField();
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        gui.frame();
    }

    std::string level;
};

TEST_F(FileDialogTest, LoadSceneRunsOnlyWhenAFileIsConfirmed) {
    clickMenu("File", "Load Scene");
    ASSERT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(FileDialog::getFolder(), "res");
    gui.click(loadTitle(), "[json]");
    gui.frame();
    EXPECT_NE(gui.find(loadTitle(), "other.json"), nullptr);
    // The JSON filter is preselected.
    EXPECT_EQ(gui.find(loadTitle(), "notes.txt"), nullptr);
    gui.click(loadTitle(), "other.json");
    scene.playOnStart = true;
    gui.click(loadTitle(), "Open");
    gui.frame();
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.levelPath, "res/json/other.json");
    EXPECT_EQ(scene.savePath, "res/json/other.json");
    EXPECT_FALSE(scene.playOnStart);
    EXPECT_NE(entityNamed("Other"), nullptr);
    EXPECT_EQ(entityNamed("Crate"), nullptr);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path));
}

TEST_F(FileDialogTest, ACancelledLoadChangesNothing) {
    for (int way = 0; way < 2; ++way) {
        entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
        journal.clear();
        clickMenu("File", "Load Scene");
        gui.click(loadTitle(), "[json]");
        gui.click(loadTitle(), "other.json");
        if (way == 0)
            gui.click(loadTitle(), "Cancel");
        else
            gui.pressKey(ImGuiKey_Escape);
        gui.runFrames(2);
        EXPECT_FALSE(FileDialog::isOpen()) << way;
        EXPECT_EQ(scene.levelPath, "res/json/level.json") << way;
        ASSERT_NE(entityNamed("Crate"), nullptr) << way;
        EXPECT_FLOAT_EQ(entityNamed("Crate")->getComponent<Transform>()->getPosition().x, 66.0f) << way;
        EXPECT_TRUE(journal.empty()) << way;
    }
}

TEST_F(FileDialogTest, SavingOverAnExistingFileAsksFirst) {
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const std::string before = readText(level);
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    gui.type(saveTitle(), "File name", "level.json", true);
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(readText(level), before);
    gui.click(saveTitle(), "Replace");
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_NE(readText(level).find("66.0"), std::string::npos);
    EXPECT_EQ(scene.savePath, "res/json/level.json");
}

// An answer is about one file: after "Replace" for one, and while the question about one is
// shown, a second existing name typed and confirmed with Enter is asked about again and
// nothing is written to it.
TEST_F(FileDialogTest, EachExistingFileIsAskedAboutItself) {
    const std::string other = dir.file("res/json/other.json");
    const std::string otherBefore = readText(other);
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const auto typeAndEnter = [this](const char* file) {
        ASSERT_TRUE(gui.click(saveTitle(), "File name"));
        gui.clearField();
        ImGui::GetIO().AddInputCharactersUTF8(file);
        gui.frame();
        gui.pressKey(ImGuiKey_Enter);
    };
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    typeAndEnter("level.json");
    gui.click(saveTitle(), "Replace");
    ASSERT_FALSE(FileDialog::isOpen());
    const std::string levelAfter = readText(level);
    ASSERT_NE(levelAfter.find("66.0"), std::string::npos);

    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(77.0f, 0.0f, 0.0f));
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    typeAndEnter("level.json");
    ASSERT_NE(gui.find(saveTitle(), "Replace"), nullptr);
    typeAndEnter("other.json");
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_NE(gui.find(saveTitle(), "Replace"), nullptr);
    EXPECT_EQ(readText(other), otherBefore);
    EXPECT_EQ(readText(level), levelAfter);
    // The question is now about the second file: "Replace" writes that one only.
    gui.click(saveTitle(), "Replace");
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_NE(readText(other).find("77.0"), std::string::npos);
    EXPECT_EQ(readText(level), levelAfter);
}

// The question is about the name that was confirmed: editing the name (or leaving the folder)
// withdraws it, so "Replace" can never write a file other than the one the field names.
TEST_F(FileDialogTest, ChangingTheNameWithdrawsTheReplaceQuestion) {
    const std::string level2 = dir.write("res/json/level2.json", readText(level));
    const std::string other = dir.file("res/json/other.json");
    const std::string level2Before = readText(level2);
    const std::string otherBefore = readText(other);
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const auto askAboutLevel2 = [this] {
        clickMenu("File", "Save Scene");
        gui.click(saveTitle(), "[json]");
        gui.click(saveTitle(), "level2.json");
        gui.click(saveTitle(), "Save");
        gui.frame();
        ASSERT_NE(gui.find(saveTitle(), "Replace"), nullptr);
    };
    const auto retype = [this](const char* file) {
        ASSERT_TRUE(gui.click(saveTitle(), "File name"));
        gui.clearField();
        ImGui::GetIO().AddInputCharactersUTF8(file);
        gui.frame();
    };

    // A new name: the question goes, and saving writes the new file only.
    askAboutLevel2();
    retype("level3.json");
    EXPECT_EQ(gui.find(saveTitle(), "Replace"), nullptr);
    gui.click(saveTitle(), "Save");
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_NE(readText("res/json/level3.json").find("66.0"), std::string::npos);
    EXPECT_EQ(readText(level2), level2Before);
    EXPECT_EQ(scene.savePath, "res/json/level3.json");

    // Another existing name is asked about itself, and "Replace" then writes that one.
    askAboutLevel2();
    retype("other.json");
    EXPECT_EQ(gui.find(saveTitle(), "Replace"), nullptr);
    gui.click(saveTitle(), "Save");
    gui.frame();
    ASSERT_NE(gui.find(saveTitle(), "Replace"), nullptr);
    EXPECT_EQ(readText(other), otherBefore);
    gui.click(saveTitle(), "Replace");
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_NE(readText(other).find("66.0"), std::string::npos);
    EXPECT_EQ(readText(level2), level2Before);

    // Leaving the folder withdraws the question as well.
    askAboutLevel2();
    gui.click(saveTitle(), "Up");
    EXPECT_EQ(gui.find(saveTitle(), "Replace"), nullptr);
    gui.click(saveTitle(), "Cancel");
    EXPECT_EQ(readText(level2), level2Before);
}

TEST_F(FileDialogTest, UnsafeNamesAreRefusedWithTheirLineAndTheDialogStaysOpen) {
    for (const bool loading : {true, false}) {
        const char* title = loading ? loadTitle() : saveTitle();
        clickMenu("File", loading ? "Load Scene" : "Save Scene");
        journal.clear();
        for (const std::string bad : {"../../escape", "..", "a..json"}) {
            gui.click(title, "File name");
            gui.clearField();
            testing::internal::CaptureStdout();
            gui.type(title, "File name", bad, true);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find("Not a file name: \"" + bad + "\""), std::string::npos) << bad << out;
            EXPECT_EQ(countLines(out), 1) << bad << out;
            EXPECT_TRUE(FileDialog::isOpen()) << bad;
        }
        EXPECT_TRUE(journal.empty());
        gui.click(title, "Cancel");
    }
    EXPECT_FALSE(std::filesystem::exists("escape"));
    EXPECT_FALSE(std::filesystem::exists("res/a..json"));
    EXPECT_EQ(scene.levelPath, "res/json/level.json");
    EXPECT_EQ(scene.savePath, "res/json/level.json");
}

TEST_F(FileDialogTest, AFolderNameIsRefusedAndRunsNoLoadOrSave) {
    std::filesystem::create_directories("res/json/BP");
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    clickMenu("File", "Load Scene");
    gui.click(loadTitle(), "[json]");
    journal.clear();
    testing::internal::CaptureStdout();
    gui.type(loadTitle(), "File name", "BP", true);
    gui.click(loadTitle(), "Open");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("res/json/BP: a folder, not a file"), std::string::npos) << out;
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(FileDialog::getFolder(), "res/json"); // typing a folder's name does not enter it
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(scene.levelPath, "res/json/level.json");
    ASSERT_NE(entityNamed("Crate"), nullptr);
    EXPECT_FLOAT_EQ(entityNamed("Crate")->getComponent<Transform>()->getPosition().x, 66.0f);
    gui.click(loadTitle(), "Cancel");

    // Saving: with "All Files" nothing is added to the name, and a folder is no file to replace.
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "##filter");
    gui.click("", "All Files (*.*)");
    testing::internal::CaptureStdout();
    gui.type(saveTitle(), "File name", "json", true);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("res/json: a folder, not a file"), std::string::npos) << out;
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(gui.find(saveTitle(), "Replace"), nullptr);
    EXPECT_EQ(scene.savePath, "res/json/level.json");
}

TEST_F(FileDialogTest, ANameWithoutExtensionIsSavedAsJsonUnderTheJsonFilter) {
    const struct {
        bool allFiles;
        const char* typed;
        const char* written;
    } cases[] = {
        {false, "noext", "res/noext.json"},
        {false, "notes.txt", "res/notes.txt"},
        {true, "plain", "res/plain"},
    };
    for (const auto& c : cases) {
        clickMenu("File", "Save Scene");
        if (c.allFiles) {
            gui.click(saveTitle(), "##filter");
            gui.click("", "All Files (*.*)");
        }
        gui.type(saveTitle(), "File name", c.typed, true);
        EXPECT_FALSE(FileDialog::isOpen()) << c.typed;
        EXPECT_EQ(scene.savePath, c.written) << c.typed;
        EXPECT_EQ(scene.levelPath, c.written) << c.typed;
        EXPECT_NE(readText(c.written).find("\"Crate\""), std::string::npos) << c.typed;
    }
    EXPECT_FALSE(std::filesystem::exists("res/noext"));

    // The name the extension was added to is the one asked about and replaced.
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const std::string before = readText("res/json/other.json");
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    gui.type(saveTitle(), "File name", "other", true);
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(readText("res/json/other.json"), before);
    gui.click(saveTitle(), "Replace");
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_NE(readText("res/json/other.json").find("66.0"), std::string::npos);
    EXPECT_EQ(scene.savePath, "res/json/other.json");
    EXPECT_FALSE(std::filesystem::exists("res/json/other"));
}

TEST_F(FileDialogTest, AFileThatHoldsNoLevelIsNamedAndChangesNothing) {
    dir.write("res/saveData.json", R"({"level1Starts": 3})");
    dir.write("res/json/list.json", "[1, 2]");
    dir.write("res/json/broken.json", R"({"entities": [)");
    dir.write("res/json/bare.json", "{}");
    // Nested past the reader's depth limit, which the reader throws rather than returns.
    dir.write("res/json/deep.json", std::string(2000, '[') + std::string(2000, ']'));
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const struct {
        const char* folder;
        const char* file;
    } cases[] = {{nullptr, "saveData.json"},
                 {"[json]", "list.json"},
                 {"[json]", "broken.json"},
                 {"[json]", "bare.json"},
                 {"[json]", "deep.json"}};
    for (const auto& c : cases) {
        clickMenu("File", "Load Scene");
        if (c.folder) gui.click(loadTitle(), c.folder);
        gui.click(loadTitle(), c.file);
        journal.clear();
        testing::internal::CaptureStdout();
        gui.click(loadTitle(), "Open");
        gui.frame();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string(c.file) + " is not"), std::string::npos) << out;
        EXPECT_NE(out.find("nothing loaded"), std::string::npos) << out;
        EXPECT_EQ(countLines(out), 1) << out;
        EXPECT_TRUE(FileDialog::isOpen()) << c.file;
        EXPECT_TRUE(journal.empty()) << c.file;
        EXPECT_EQ(scene.levelPath, "res/json/level.json") << c.file;
        EXPECT_EQ(scene.savePath, "res/json/level.json") << c.file;
        ASSERT_NE(entityNamed("Crate"), nullptr) << c.file;
        EXPECT_FLOAT_EQ(entityNamed("Crate")->getComponent<Transform>()->getPosition().x, 66.0f);
        gui.click(loadTitle(), "Cancel");
    }
    EXPECT_EQ(readText("res/saveData.json"), R"({"level1Starts": 3})");

    // The new-scene template holds a level with no entities: it loads.
    clickMenu("File", "Load Scene");
    gui.click(loadTitle(), "[json]");
    gui.click(loadTitle(), "empty.json");
    gui.click(loadTitle(), "Open");
    gui.frame();
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.levelPath, "res/json/empty.json");
    EXPECT_EQ(factory.getActiveEntities().size(), 0u);
}

// Delete with the hierarchy's entity marked, a tool letter, and the keys the level's scripts read:
// while a dialog is open none of them reaches the editor behind it or the game, also in the frame
// the dialog closes on the Enter that confirmed it; the name field still takes its keys.
TEST_F(FileDialogTest, KeysReachNeitherTheEditorNorTheGameWhileADialogIsOpen) {
    constexpr int KEY_DELETE = 46;
    constexpr int KEY_ENTER = 13;
    std::vector<int> gameSaw;
    // Read after the editor's frame, as the game's scripts read them after the editor ran.
    gui.afterFrame = [this, &gameSaw] {
        EditorActions::runPending();
        for (const int key : {KEY_ENTER, KEY_DELETE, int('E'), int('G')})
            if (input.getKeyTrigger(key)) gameSaw.push_back(key);
    };
    gui.click("Scene Hierarchy Window", "0 - Crate");
    ASSERT_TRUE(entityNamed("Crate")->selected);
    EditorState::gizmoMode = MOVE;
    for (const bool loading : {true, false}) {
        const char* title = loading ? loadTitle() : saveTitle();
        clickMenu("File", loading ? "Load Scene" : "Save Scene");
        gui.click(title, "[json]");
        gui.click(title, "other.json");
        ASSERT_FALSE(ImGui::GetIO().WantTextInput);
        for (const int key : {KEY_DELETE, int('E'), int('G'), KEY_ENTER})
            tapKey(key);
        EXPECT_NE(entityNamed("Crate"), nullptr) << title;
        EXPECT_EQ(EditorState::gizmoMode, MOVE) << title;
        EXPECT_TRUE(FileDialog::isOpen()) << title;
        EXPECT_TRUE(gameSaw.empty()) << title;
        if (loading) gui.click(title, "Cancel");
    }

    // Typed into the name field, the keys are text, and Enter saves; the Enter still down in the
    // frames after is no new press for the game either.
    retype(saveTitle(), "typed");
    holdKey(KEY_ENTER, true);
    gui.pressKey(ImGuiKey_Enter);
    holdKey(KEY_ENTER, false);
    gui.frame();
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.savePath, "res/json/typed.json");
    EXPECT_TRUE(gameSaw.empty());
    ASSERT_NE(entityNamed("Crate"), nullptr);

    // Closed, the keys are the editor's and the game's again.
    tapKey('E');
    EXPECT_EQ(EditorState::gizmoMode, SCALE);
    tapKey(KEY_DELETE);
    EXPECT_EQ(entityNamed("Crate"), nullptr);
    EXPECT_EQ(gameSaw, (std::vector<int>{'E', KEY_DELETE}));
}

// The folder entered is turned into a plain file behind the dialog's back: nothing can be
// created in it, whoever runs the tests (root writes into a read-only folder).
TEST_F(FileDialogTest, ASaveThatCannotWriteStaysOpenWithTheReasonAndChangesNothing) {
    std::filesystem::create_directories("res/json/locked");
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    gui.click(saveTitle(), "[locked]");
    ASSERT_EQ(FileDialog::getFolder(), "res/json/locked");
    std::filesystem::remove("res/json/locked");
    dir.write("res/json/locked", "a file now");
    testing::internal::CaptureStdout();
    gui.type(saveTitle(), "File name", "level", true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to open:res/json/locked/level.json"), std::string::npos) << out;
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(FileDialog::getMessage(),
              "Save Scene: res/json/locked/level.json: not written: cannot create a "
              "temporary file beside it: Not a directory");
    EXPECT_EQ(scene.levelPath, "res/json/level.json");
    EXPECT_EQ(scene.savePath, "res/json/level.json");

    // Another folder: the line goes, and the save there goes through.
    gui.click(saveTitle(), "Up");
    EXPECT_EQ(FileDialog::getMessage(), "");
    retype(saveTitle(), "elsewhere");
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.savePath, "res/json/elsewhere.json");
    EXPECT_NE(readText("res/json/elsewhere.json").find("66.0"), std::string::npos);

    // Failed (the folder is gone), then cancelled: Quick Save still writes the level's own file.
    useLevel("res/json/level.json");
    std::filesystem::create_directories("res/json/BP");
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    gui.click(saveTitle(), "[BP]");
    std::filesystem::remove("res/json/BP");
    gui.type(saveTitle(), "File name", "level", true);
    ASSERT_TRUE(FileDialog::isOpen());
    EXPECT_NE(FileDialog::getMessage().find("No such file or directory"), std::string::npos);
    gui.click(saveTitle(), "Cancel");
    EXPECT_EQ(scene.savePath, "res/json/level.json");
    gui.click("##MainMenuBar", "Quick Save");
    EXPECT_NE(readText(level).find("66.0"), std::string::npos);
}

// A configuration or save data under a name the user picks is refused at once, with the reason
// Load Scene gives, and never asked about: no answer could make it a level's file.
TEST_F(FileDialogTest, SaveSceneRefusesToReplaceAFileThatHoldsNoLevel) {
    const std::string config =
        dir.write("res/json/config.json", R"({"resolution": {"width": 1280, "height": 720}})");
    const std::string broken = dir.write("res/json/broken.json", R"({"entities": [)");
    const std::string configBefore = readText(config);
    const std::string brokenBefore = readText(broken);
    const struct {
        const char* file;
        int way; // 0 typed and Enter, 1 its row and "Save", 2 a double-click on its row
        const char* reason;
    } cases[] = {
        {"config.json", 0, " is not a level file"},
        {"config", 1, " is not a level file"},
        {"config.json", 2, " is not a level file"},
        {"broken.json", 0, " is not valid JSON"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.file) + " " + std::to_string(c.way);
        clickMenu("File", "Save Scene");
        gui.click(saveTitle(), "[json]");
        testing::internal::CaptureStdout();
        if (c.way == 0) {
            gui.type(saveTitle(), "File name", c.file, true);
        } else if (c.way == 1) {
            retype(saveTitle(), c.file);
            gui.click(saveTitle(), "Save");
        } else {
            gui.doubleClick(saveTitle(), c.file);
        }
        gui.frame();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = std::string("Save Scene: res/json/") +
                                 (c.file == std::string("config") ? "config.json" : c.file) + c.reason;
        EXPECT_NE(out.find(line), std::string::npos) << what << out;
        EXPECT_NE(out.find("; not replaced, nothing written"), std::string::npos) << what << out;
        EXPECT_EQ(countLines(out), 1) << what << out;
        EXPECT_EQ(FileDialog::getMessage().rfind(line, 0), 0u) << what;
        EXPECT_TRUE(FileDialog::isOpen()) << what;
        EXPECT_EQ(gui.find(saveTitle(), "Replace"), nullptr) << what;
        gui.click(saveTitle(), "Cancel");
        EXPECT_EQ(readText(config), configBefore) << what;
        EXPECT_EQ(readText(broken), brokenBefore) << what;
        EXPECT_EQ(scene.savePath, "res/json/level.json") << what;
    }
}

// A line is about the folder and the name it was said of: another folder, or another name
// typed or picked, takes it away, so no line stays under a question it was not said of.
TEST_F(FileDialogTest, ALineGoesWhenTheFolderOrTheNameChanges) {
    dir.write("res/json/config.json", R"({"resolution": {"width": 1280, "height": 720}})");
    for (int change = 0; change < 4; ++change) {
        clickMenu("File", "Save Scene");
        gui.click(saveTitle(), "[json]");
        gui.type(saveTitle(), "File name", "config.json", true);
        ASSERT_NE(FileDialog::getMessage(), "") << change;
        gui.click(saveTitle(), "##filter"); // the filter is neither
        gui.click("", "All Files (*.*)");
        ASSERT_NE(FileDialog::getMessage(), "") << change;
        if (change == 0) gui.click(saveTitle(), "Up");
        if (change == 1) gui.click(saveTitle(), "[..]");
        if (change == 2) retype(saveTitle(), "config2.json");
        if (change == 3) gui.click(saveTitle(), "other.json");
        EXPECT_EQ(FileDialog::getMessage(), "") << change;
        if (change == 3) {
            // The question about other.json comes without the line about config.json.
            gui.click(saveTitle(), "Save");
            gui.frame();
            EXPECT_NE(gui.find(saveTitle(), "Replace"), nullptr);
            EXPECT_EQ(FileDialog::getMessage(), "");
        }
        gui.click(saveTitle(), "Cancel");
    }
}

// The first click of a double-click on a folder enters it; the second lands on whatever row
// the new listing puts under the pointer, a file or a folder, and must leave it alone: nothing
// is picked, entered, loaded or written.
TEST_F(FileDialogTest, ADoubleClickOnAFolderOnlyEntersIt) {
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const std::string levelBefore = readText(level);
    const std::string emptyBefore = readText("res/json/empty.json");
    const struct {
        bool loading;
        bool subfolder; // res/json/BP: the row under the second click is a folder, not a file
        const char* from;
        const char* row;
        const char* folderAfter;
    } cases[] = {
        {true, false, nullptr, "[json]", "res/json"}, {false, false, nullptr, "[json]", "res/json"},
        {true, true, nullptr, "[json]", "res/json"},  {false, true, nullptr, "[json]", "res/json"},
        {true, false, "[json]", "[..]", "res"},       {false, false, "[json]", "[..]", "res"},
    };
    for (const auto& c : cases) {
        const std::string what =
            std::string(c.loading ? "load " : "save ") + c.row + (c.subfolder ? " BP" : "");
        if (c.subfolder)
            std::filesystem::create_directories("res/json/BP");
        else
            std::filesystem::remove_all("res/json/BP");
        const char* title = c.loading ? loadTitle() : saveTitle();
        clickMenu("File", c.loading ? "Load Scene" : "Save Scene");
        if (c.from) gui.click(title, c.from);
        journal.clear();
        ASSERT_TRUE(gui.doubleClick(title, c.row)) << what;
        gui.frame();
        EXPECT_TRUE(FileDialog::isOpen()) << what;
        EXPECT_EQ(FileDialog::getFolder(), c.folderAfter) << what;
        EXPECT_EQ(gui.find(title, "Replace"), nullptr) << what;
        EXPECT_TRUE(journal.empty()) << what;
        // No file was picked either: the name field is still empty.
        testing::internal::CaptureStdout();
        gui.click(title, c.loading ? "Open" : "Save");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Not a file name: \"\""), std::string::npos) << what << out;
        gui.click(title, "Cancel");
        EXPECT_EQ(scene.levelPath, "res/json/level.json") << what;
        EXPECT_EQ(scene.savePath, "res/json/level.json") << what;
        ASSERT_NE(entityNamed("Crate"), nullptr) << what;
        EXPECT_FLOAT_EQ(entityNamed("Crate")->getComponent<Transform>()->getPosition().x, 66.0f) << what;
        EXPECT_EQ(readText(level), levelBefore) << what;
        EXPECT_EQ(readText("res/json/empty.json"), emptyBefore) << what;
    }
}

// A file is confirmed by a double-click only when both clicks fell on its row.
TEST_F(FileDialogTest, ADoubleClickOnAFileConfirmsItWhenBothClicksAreOnIt) {
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(66.0f, 0.0f, 0.0f));
    const std::string otherBefore = readText("res/json/other.json");

    // Two quick clicks straddling the line between two rows are no double-click on either.
    clickMenu("File", "Load Scene");
    gui.click(loadTitle(), "[json]");
    ASSERT_EQ(FileDialog::getFolder(), "res/json");
    gui.frame();
    const GuiDriver::Item upper = *gui.find(loadTitle(), "level.json");
    const GuiDriver::Item lower = *gui.find(loadTitle(), "other.json");
    const float between = (upper.max.y + lower.min.y) * 0.5f;
    journal.clear();
    gui.doubleClickAt(ImVec2(upper.centre().x, between - 2.5f), ImVec2(upper.centre().x, between + 2.5f));
    gui.frame();
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(scene.levelPath, "res/json/level.json");

    gui.doubleClick(loadTitle(), "other.json");
    gui.frame();
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.levelPath, "res/json/other.json");
    EXPECT_NE(entityNamed("Other"), nullptr);
    EXPECT_EQ(entityNamed("Crate"), nullptr);

    // Saving over the file it names asks first, as the Save button does.
    entityNamed("Other")->getComponent<Transform>()->setPosition(Vec3(77.0f, 0.0f, 0.0f));
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[json]");
    gui.doubleClick(saveTitle(), "other.json");
    gui.frame();
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_EQ(readText("res/json/other.json"), otherBefore);
    gui.click(saveTitle(), "Replace");
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_NE(readText("res/json/other.json").find("77.0"), std::string::npos);
}

// A press that starts a double-click forgets the row of the press before it. Here that row is a
// file's, the next press falls just under the last row (on no row) and the one after on the
// file's row, quick and near enough for a double-click: the pair did not both fall on the file.
TEST_F(FileDialogTest, APairOfPressesFromUnderTheLastRowConfirmsNoFile) {
    clickMenu("File", "Load Scene");
    gui.click(loadTitle(), "[json]");
    gui.click(loadTitle(), "other.json");
    gui.frame();
    const GuiDriver::Item last = *gui.find(loadTitle(), "other.json");
    journal.clear();
    gui.doubleClickAt(ImVec2(last.centre().x, last.max.y + 2.0f), ImVec2(last.centre().x, last.max.y - 2.0f));
    gui.frame();
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(scene.levelPath, "res/json/level.json");
    ASSERT_NE(entityNamed("Crate"), nullptr);
}

// A folder gone between its listing and the click that enters it: the line says so, and "[..]"
// is still there to lead back.
TEST_F(FileDialogTest, AFolderThatCannotBeReadStillLeadsBack) {
    std::filesystem::create_directories("res/gone");
    clickMenu("File", "Load Scene");
    gui.frame();
    std::filesystem::remove("res/gone");
    gui.click(loadTitle(), "[gone]");
    EXPECT_EQ(FileDialog::getFolder(), "res/gone");
    EXPECT_NE(FileDialog::getMessage().find("res/gone: cannot be read"), std::string::npos)
        << FileDialog::getMessage();
    ASSERT_TRUE(gui.click(loadTitle(), "[..]"));
    EXPECT_EQ(FileDialog::getFolder(), "res");
    EXPECT_EQ(FileDialog::getMessage(), "");
    gui.frame();
    EXPECT_NE(gui.find(loadTitle(), "[json]"), nullptr);
}

TEST_F(FileDialogTest, PathsLongerThanTheOldLimitAreAccepted) {
    const std::string deep = "res/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    std::filesystem::create_directories(deep);
    clickMenu("File", "Save Scene");
    gui.click(saveTitle(), "[" + std::string(120, 'a') + "]");
    gui.click(saveTitle(), "[" + std::string(120, 'b') + "]");
    gui.type(saveTitle(), "File name", "deep.json", true);
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.savePath, deep + "/deep.json");
    EXPECT_TRUE(std::filesystem::exists(deep + "/deep.json"));
}

} // namespace
} // namespace tork::test
