#include <gtest/gtest.h>

#include <filesystem>

#include "editor/EditorFixture.h"
#include "editor/FileDialog.h"
#include "entity/Transform.h"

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

TEST_F(FileDialogTest, ATypedNameIsUsedAsTypedAndUnsafeNamesAreRefused) {
    clickMenu("File", "Save Scene");
    testing::internal::CaptureStdout();
    gui.type(saveTitle(), "File name", "../../escape", true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Not a file name"), std::string::npos) << out;
    EXPECT_TRUE(FileDialog::isOpen());
    gui.click(saveTitle(), "File name");
    gui.clearField();
    gui.type(saveTitle(), "File name", "noext", true);
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_TRUE(std::filesystem::exists("res/noext"));
    EXPECT_EQ(scene.levelPath, "res/noext");
    EXPECT_FALSE(std::filesystem::exists("escape"));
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
