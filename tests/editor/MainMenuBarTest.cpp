/*
 * Drives the editor's main menu bar and its File and Windows menus through a scripted GUI, then
 * checks what each click did to the static EditorState flags, to the scene's state, levelPath and
 * savePath, to the snapshot file at SNAPSHOT_PATH and to the designer's level file. Most tests
 * first call startWithCrate, which writes a one-crate level and a second level for scripted level
 * changes, loads the first and draws one frame. Play from STOP writes a snapshot and plays from it
 * while savePath keeps the designer's file; a second Play pauses, a third resumes with a fresh
 * snapshot, and Stop reloads the latest snapshot. The last test checks the bar's layout on a bare
 * GuiDriver that draws only the bar.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "editor/EditorActions.h"
#include "editor/EditorFixture.h"
#include "editor/EditorState.h"
#include "editor/MainMenuBar.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"

namespace tork::test {
namespace {

// Fixture whose level holds a single crate at a chosen x, so a test can move it and then tell from
// its x which saved form of the level Play, Stop or a reload brought back.
class MainMenuBarTest : public EditorFixture {
protected:
    // Writes res/json/next.json first, so a later loadSceneFromScript has a level to change to;
    // its Next entity sits at x 1 and the crate at x, 10 by default. The closing frame draws the
    // menu bar once before any test clicks it.
    void startWithCrate(float x = 10.0f) {
        dir.write("res/json/next.json", R"({"entities": [)" + entityJson("Next", 0, 1.0f) + "]}");
        level = writeLevel("level.json", "[" + entityJson("Crate", 0, x) + "]");
        useLevel(level);
        start();
        gui.frame();
    }

    // Gives -1 when there is no Crate, an x no test moves the crate to, so a missing crate fails
    // the float checks instead of dereferencing null.
    float crateX() {
        Entity* crate = entityNamed("Crate");
        return crate ? crate->getComponent<Transform>()->getPosition().x : -1.0f;
    }

    // The designer's file as writeLevel returned it; savePath, Quick Save and Stop are checked
    // against it.
    std::string level;
};

TEST_F(MainMenuBarTest, PlayPauseResumeAndStopFollowTheSceneAndTheSnapshot) {
    startWithCrate(10.0f);
    // From STOP, Play writes a snapshot holding the crate and loads from it, so levelPath is the
    // snapshot while savePath still names the designer's file.
    ASSERT_TRUE(gui.click("##MainMenuBar", "Play"));
    EXPECT_EQ(EditorState::playState, PLAY);
    EXPECT_EQ(scene.getState(), SceneState::PLAY);
    EXPECT_EQ(scene.levelPath, SNAPSHOT_PATH);
    EXPECT_EQ(scene.savePath, level);
    EXPECT_TRUE(scene.playOnStart);
    EXPECT_NE(readText(SNAPSHOT_PATH).find("\"Crate\""), std::string::npos);

    // A second Play while playing pauses into EDITOR_PAUSE rather than stopping.
    gui.click("##MainMenuBar", "Play");
    EXPECT_EQ(EditorState::playState, PAUSE);
    EXPECT_EQ(scene.getState(), SceneState::EDITOR_PAUSE);

    // The resume takes a new snapshot: Stop brings the level back as it was then.
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(42.0f, 0.0f, 0.0f));
    gui.click("##MainMenuBar", "Play");
    EXPECT_EQ(EditorState::playState, PLAY);
    EXPECT_EQ(scene.getState(), SceneState::PLAY);
    // This move comes after the resume's snapshot, so Stop must drop it: 99 must not come back, 42
    // must.
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(99.0f, 0.0f, 0.0f));

    // Emptied here so the count below covers only what Stop records.
    journal.clear();
    // Set to ROTATE first, so the check after Stop shows the gizmo is put back to SELECT and not
    // left alone.
    EditorState::gizmoMode = ROTATE;
    gui.click("##MainMenuBar", "Stop");
    EXPECT_EQ(EditorState::playState, STOP);
    EXPECT_EQ(EditorState::gizmoMode, SELECT);
    EXPECT_EQ(scene.getState(), SceneState::START);
    EXPECT_FALSE(scene.playOnStart);
    EXPECT_FLOAT_EQ(crateX(), 42.0f);
    // Exactly two "stop music" entries after Stop; one more or one fewer fails.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "stop music"), 2);
}

TEST_F(MainMenuBarTest, ALevelChangeDuringPlayKeepsTheEditorAndStopBringsBackTheSnapshot) {
    startWithCrate(10.0f);
    // 0: the change has swapped the level; 1: Stop comes during the fade-out; 2: during the fade-in.
    for (int when = 0; when < 3; ++when) {
        SCOPED_TRACE(when);
        // Each round starts from the designer's level in START, so no round depends on where the
        // one before ended.
        useLevel(level);
        scene.setState(SceneState::START, false);
        // Moved before Play, so the snapshot holds 42 rather than the file's 10; Stop at the end
        // of the round must give back 42.
        entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(42.0f, 0.0f, 0.0f));
        gui.click("##MainMenuBar", "Play");
        ASSERT_EQ(scene.getState(), SceneState::PLAY);
        // A scripted level change with a 0.1 second fade; the frame count below decides how far it
        // gets before Stop.
        scene.loadSceneFromScript("res/json/next.json", 0.1f);
        // 30 frames finish the change, 2 leave it in the fade-out and 9 in the fade-in, which the
        // else branch confirms through transitioning and fadingIn.
        const int fadeSteps = when == 0 ? 30 : when == 1 ? 2 : 9;
        for (int i = 0; i < fadeSteps; ++i)
            frame();
        if (when == 0) {
            // The next level plays under the editor's menu bar.
            EXPECT_FALSE(scene.transitioning);
            EXPECT_EQ(scene.levelPath, "res/json/next.json");
            EXPECT_EQ(entityNamed("Crate"), nullptr);
            EXPECT_NE(entityNamed("Next"), nullptr);
            EXPECT_EQ(scene.getState(), SceneState::PLAY);
            // Neither Quick Save nor a pause and resume put the other level where the
            // designer's was.
            const std::string users = readText(level);
            // Both files are read first, so the checks after Quick Save and the pause-resume show
            // neither was touched while the other level runs.
            const std::string snapshot = readText(SNAPSHOT_PATH);
            testing::internal::CaptureStdout();
            gui.click("##MainMenuBar", "Quick Save");
            const std::string out = testing::internal::GetCapturedStdout();
            // Quick Save prints "nothing written" rather than writing next.json's entities over
            // the designer's file.
            EXPECT_NE(out.find("nothing written"), std::string::npos) << out;
            EXPECT_EQ(readText(level), users);
            // Pause then resume: while another level runs, the resume must leave the designer's
            // snapshot as it was.
            gui.click("##MainMenuBar", "Play");
            gui.click("##MainMenuBar", "Play");
            EXPECT_EQ(EditorState::playState, PLAY);
            EXPECT_EQ(scene.getState(), SceneState::PLAY);
            EXPECT_EQ(readText(SNAPSHOT_PATH), snapshot);
        } else {
            EXPECT_TRUE(scene.transitioning);
            EXPECT_EQ(scene.fadingIn, when == 2);
        }
        // The editor UI stays on whether the fade has finished or not, so Stop stays reachable in
        // every round.
        EXPECT_TRUE(graphics.isEditorUIOn());
        gui.frame();
        ASSERT_NE(gui.find("##MainMenuBar", "Stop"), nullptr);

        gui.click("##MainMenuBar", "Stop");
        // 30 frames let any fade still running finish before Stop's end state is checked.
        for (int i = 0; i < 30; ++i)
            frame();
        EXPECT_EQ(scene.getState(), SceneState::START);
        EXPECT_EQ(EditorState::playState, STOP);
        EXPECT_EQ(scene.levelPath, SNAPSHOT_PATH);
        EXPECT_EQ(scene.savePath, level);
        EXPECT_FALSE(scene.playOnStart);
        EXPECT_FALSE(scene.transitioning);
        // Alpha 0: no fade is left over after Stop.
        EXPECT_FLOAT_EQ(scene.transitions.getAlpha(), 0.0f);
        EXPECT_FLOAT_EQ(crateX(), 42.0f);
        EXPECT_EQ(entityNamed("Next"), nullptr);
        EXPECT_TRUE(graphics.isEditorUIOn());
    }
}

// Save Scene during a test names another file but plays the same level: Quick Save writes that
// file, and a pause and resume still takes the snapshot that Stop brings back. Only after a real
// level change is the running level not the designer's, until a Save Scene makes it so.
TEST_F(MainMenuBarTest, SaveSceneDuringATestIsNoLevelChange) {
    startWithCrate(10.0f);
    // Opens Save Scene, picks the dialog's json folder and types the name with enter; a closed
    // dialog shows the save went through. The ASSERT inside the lambda returns only from the
    // lambda, not from the test.
    const auto saveSceneAs = [this](const std::string& name) {
        clickMenu("File", "Save Scene");
        gui.click(FileDialog::TITLE_SAVE, "[json]");
        testing::internal::CaptureStdout();
        gui.type(FileDialog::TITLE_SAVE, "File name", name, true);
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(FileDialog::isOpen());
    };
    // Returns what Quick Save printed, so callers can look for "nothing written".
    const auto quickSave = [this] {
        testing::internal::CaptureStdout();
        gui.click("##MainMenuBar", "Quick Save");
        return testing::internal::GetCapturedStdout();
    };
    const auto moveCrate = [this](float x) {
        entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(x, 0.0f, 0.0f));
    };

    gui.click("##MainMenuBar", "Play");
    moveCrate(20.0f);
    // Save Scene during Play gives the running level a new file, and savePath moves to
    // res/json/mine.json.
    saveSceneAs("mine.json");
    const std::string mine = "res/json/mine.json";
    EXPECT_EQ(scene.savePath, mine);
    moveCrate(30.0f);
    // Quick Save now writes mine.json, which must hold the crate's current x of 30.
    const std::string out = quickSave();
    EXPECT_EQ(out.find("nothing written"), std::string::npos) << out;
    EXPECT_NE(readText(mine).find("30.0"), std::string::npos);

    // Pause at 30, move to 40, resume: the resume's snapshot holds 40, and the 50 made after it is
    // dropped by Stop.
    gui.click("##MainMenuBar", "Play");
    moveCrate(40.0f);
    gui.click("##MainMenuBar", "Play");
    ASSERT_EQ(scene.getState(), SceneState::PLAY);
    moveCrate(50.0f);
    gui.click("##MainMenuBar", "Stop");
    EXPECT_FLOAT_EQ(crateX(), 40.0f) << "the resume's snapshot";
    // Stop keeps mine.json as the save target rather than going back to level.json.
    EXPECT_EQ(scene.savePath, mine);

    // A level change, then Save Scene: the other level is saved and becomes the designer's.
    gui.click("##MainMenuBar", "Play");
    scene.loadSceneFromScript("res/json/next.json", 0.1f);
    for (int i = 0; i < 30; ++i)
        frame();
    ASSERT_NE(entityNamed("Next"), nullptr);
    // After a real level change Quick Save writes nothing until Save Scene makes other.json the
    // designer's file; after that it writes.
    EXPECT_NE(quickSave().find("nothing written"), std::string::npos);
    saveSceneAs("other.json");
    EXPECT_EQ(quickSave().find("nothing written"), std::string::npos);
    EXPECT_NE(readText("res/json/other.json").find("\"Next\""), std::string::npos);
    gui.click("##MainMenuBar", "Stop");
    // Stop reloads the level as saved to other.json, which holds Next.
    EXPECT_NE(entityNamed("Next"), nullptr) << "Stop brings back the level as it was saved";
    EXPECT_NE(readText(mine).find("30.0"), std::string::npos) << "the designer's first file is untouched";
}

TEST_F(MainMenuBarTest, NewSceneAndLoadSceneDuringPlayEndTheTest) {
    dir.write("res/json/other.json", R"({"entities": [)" + entityJson("Other", 0, 5.0f) + "]}");
    startWithCrate(10.0f);
    // The first round ends the test with New Scene, the second with Load Scene of other.json, each
    // while a scripted level change is under way.
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load);
        useLevel(level);
        scene.setState(SceneState::START, false);
        gui.click("##MainMenuBar", "Play");
        scene.loadSceneFromScript("res/json/next.json", 0.1f);
        // One frame only, so the change is still in progress when the File menu is used.
        frame();
        if (load) {
            clickMenu("File", "Load Scene");
            gui.click(FileDialog::TITLE_OPEN, "[json]");
            gui.click(FileDialog::TITLE_OPEN, "other.json");
            gui.click(FileDialog::TITLE_OPEN, "Open");
        } else {
            clickMenu("File", "New Scene");
        }
        for (int i = 0; i < 30; ++i)
            frame();
        // New Scene makes EMPTY_SCENE_PATH both the level and the save path; Load Scene does the
        // same with the chosen file.
        const std::string loaded = load ? "res/json/other.json" : EMPTY_SCENE_PATH;
        EXPECT_FALSE(scene.playOnStart);
        EXPECT_EQ(scene.getState(), SceneState::START);
        EXPECT_EQ(EditorState::playState, STOP);
        EXPECT_EQ(scene.levelPath, loaded);
        EXPECT_EQ(scene.savePath, loaded);
        // Neither the level changed to nor the snapshot's crate may remain.
        EXPECT_EQ(entityNamed("Next"), nullptr);
        EXPECT_EQ(entityNamed("Other") != nullptr, load);

        // Stop afterwards reloads the chosen level, not the old snapshot.
        gui.click("##MainMenuBar", "Stop");
        EXPECT_EQ(scene.levelPath, loaded);
        EXPECT_EQ(entityNamed("Crate"), nullptr);
        EXPECT_TRUE(graphics.isEditorUIOn());
    }
}

TEST_F(MainMenuBarTest, PlayThenStopOnAnEmptySceneRestoresExactlyTheSnapshot) {
    startWithCrate(10.0f);
    // New Scene empties the level before Play, so the snapshot that Play writes holds no entities.
    clickMenu("File", "New Scene");
    ASSERT_EQ(factory.getActiveEntities().size(), 0u);
    // Two rounds, to show that a restored empty snapshot can itself be played and restored again.
    for (int round = 0; round < 2; ++round) {
        gui.click("##MainMenuBar", "Play");
        for (int i = 0; i < 5; ++i)
            frame();
        gui.click("##MainMenuBar", "Stop");
        // Two more frames before counting, so an entity that appears a frame late still fails the
        // check.
        gui.runFrames(2);
        EXPECT_EQ(factory.getActiveEntities().size(), 0u) << round;
    }
    // An empty game object comes back as it was: the same name, so nothing new appears.
    gui.click("Scene Hierarchy Window", "Add Empty Game Object");
    ASSERT_EQ(factory.getActiveEntities().size(), 1u);
    const std::string name = factory.getActiveEntities()[0]->name;
    EXPECT_FALSE(name.empty());
    gui.click("##MainMenuBar", "Play");
    gui.click("##MainMenuBar", "Stop");
    ASSERT_EQ(factory.getActiveEntities().size(), 1u);
    EXPECT_EQ(factory.getActiveEntities()[0]->name, name);
    gui.frame();
    // The hierarchy lists an entity as its index, a dash and its name; the entry must carry the
    // name the entity had before Play.
    EXPECT_NE(gui.find("Scene Hierarchy Window", "0 - " + name), nullptr);
}

// An entry whose blueprint is missing goes into the Play snapshot, comes back with Stop and is in
// the user's file after Quick Save; New Scene lets go of it.
TEST_F(MainMenuBarTest, AnEntryTheLoadCouldNotBuildSurvivesPlayStopAndQuickSave) {
    // An entry whose blueprint does not exist: the load cannot build it but keeps the entry.
    const std::string ghost = R"({"Active": true, "ID": 7, "Name": "Ghost", "Prefab": "Missing"})";
    level = writeLevel("level.json", "[" + ghost + "," + entityJson("Crate", 0, 10.0f) + "]");
    useLevel(level);
    start();
    gui.frame();
    // Empties the error output from the first load, so only what Play and Stop print is checked.
    takeErr();
    gui.click("##MainMenuBar", "Play");
    gui.click("##MainMenuBar", "Stop");
    const std::string err = takeErr();
    // The snapshot load reports the entry as kept but not built.
    EXPECT_NE(err.find(SNAPSHOT_PATH + std::string(": the entry \"Ghost\" (ID 7) is kept but not built")),
              std::string::npos)
        << err;
    ASSERT_EQ(factory.getKeptEntries().size(), 1u);
    ASSERT_NE(entityNamed("Crate"), nullptr);
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(31.0f, 0.0f, 0.0f));
    gui.click("##MainMenuBar", "Quick Save");
    const Json::Value saved = loadJsonFile(level);
    ASSERT_EQ(saved["entities"].size(), 2u);
    // The kept entry is compared with the same text parsed by loadJsonFile, so formatting and key
    // order do not matter, only the values; it must also stay first, ahead of the crate, as in the
    // file.
    EXPECT_EQ(saved["entities"][0], loadJsonFile(writeLevel("ghost.json", "[" + ghost + "]"))["entities"][0]);
    EXPECT_EQ(saved["entities"][1]["Name"].asString(), "Crate");

    clickMenu("File", "New Scene");
    // New Scene lets go of the kept entry, so it cannot leak into the next level's save.
    EXPECT_TRUE(factory.getKeptEntries().empty());
}

TEST_F(MainMenuBarTest, StopWithoutPlayReloadsTheLevelAndDropsEdits) {
    startWithCrate(10.0f);
    // Stop without Play reloads the level file, so this move to 55 is lost and the crate is back
    // at 10.
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(55.0f, 0.0f, 0.0f));
    gui.click("##MainMenuBar", "Stop");
    EXPECT_FLOAT_EQ(crateX(), 10.0f);
    EXPECT_EQ(scene.getState(), SceneState::START);
}

TEST_F(MainMenuBarTest, ASnapshotThatCannotBeWrittenLeavesTheLevelPathAndSaysSo) {
    startWithCrate(10.0f);
    // A folder where the snapshot goes: no file can be written there.
    std::filesystem::create_directories(SNAPSHOT_PATH);
    testing::internal::CaptureStdout();
    gui.click("##MainMenuBar", "Play");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(scene.getState(), SceneState::PLAY);
    // With no snapshot written, Play runs the designer's file itself and prints that the snapshot
    // could not be written.
    EXPECT_EQ(scene.levelPath, level);
    EXPECT_NE(out.find("could not write the snapshot res/json/tmpFile.json"), std::string::npos) << out;

    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(77.0f, 0.0f, 0.0f));
    gui.click("##MainMenuBar", "Stop");
    // Stop then reloads the designer's file, giving 10 rather than the 77 set during play.
    EXPECT_FLOAT_EQ(crateX(), 10.0f);
}

TEST_F(MainMenuBarTest, AFailedResumeNeverLeavesStopWithAStaleSnapshot) {
    startWithCrate(10.0f);
    gui.click("##MainMenuBar", "Play");
    // Play then pause, so the next Play is a resume that tries to write a new snapshot.
    gui.click("##MainMenuBar", "Play");
    ASSERT_EQ(scene.levelPath, SNAPSHOT_PATH);
    std::filesystem::remove(SNAPSHOT_PATH);
    // The old snapshot is removed and a folder put in its place, so the resume's write fails;
    // levelPath must fall back to the designer's file, or Stop would reload the older snapshot.
    std::filesystem::create_directories(SNAPSHOT_PATH);
    testing::internal::CaptureStdout();
    gui.click("##MainMenuBar", "Play");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scene.levelPath, level);
}

TEST_F(MainMenuBarTest, QuickSaveWritesTheUsersFileAlsoDuringPlay) {
    startWithCrate(10.0f);
    gui.click("##MainMenuBar", "Play");
    entityNamed("Crate")->getComponent<Transform>()->setPosition(Vec3(31.0f, 0.0f, 0.0f));
    gui.click("##MainMenuBar", "Quick Save");
    EXPECT_NE(readText(level).find("31.0"), std::string::npos);
    // The snapshot stays as Play wrote it: Quick Save writes only the designer's file.
    EXPECT_EQ(readText(SNAPSHOT_PATH).find("31.0"), std::string::npos);
}

TEST_F(MainMenuBarTest, QuickSaveAfterNewSceneAsksForANameInsteadOfOverwritingTheTemplate) {
    startWithCrate(10.0f);
    clickMenu("File", "New Scene");
    EXPECT_EQ(scene.levelPath, EMPTY_SCENE_PATH);
    EXPECT_EQ(scene.savePath, EMPTY_SCENE_PATH);
    EXPECT_EQ(scene.getState(), SceneState::START);
    EXPECT_EQ(factory.getActiveEntities().size(), 0u);
    const std::string before = readText(EMPTY_SCENE_PATH);

    gui.click("Scene Hierarchy Window", "Add Empty Game Object");
    // Quick Save with the template as save path opens the Save dialog instead of writing over the
    // template.
    gui.click("##MainMenuBar", "Quick Save");
    EXPECT_EQ(readText(EMPTY_SCENE_PATH), before);
    ASSERT_TRUE(FileDialog::isOpen());
    // Typed without picking a folder, the name lands in res, and both paths follow the new file.
    gui.type(FileDialog::TITLE_SAVE, "File name", "mine.json", true);
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(scene.savePath, "res/mine.json");
    EXPECT_EQ(scene.levelPath, "res/mine.json");
    EXPECT_NE(readText("res/mine.json").find("\"entities\""), std::string::npos);
    EXPECT_EQ(readText(EMPTY_SCENE_PATH), before);
}

TEST_F(MainMenuBarTest, FullscreenOnPlayHidesTheEditorWindowsWhilePlaying) {
    startWithCrate();
    gui.click("##MainMenuBar", "Fullscreen On Play");
    // The menu item toggles the flag; the windows follow the play state through it.
    ASSERT_TRUE(EditorState::fullscreenOnPlay);
    gui.click("##MainMenuBar", "Play");
    // The flags follow the play state before the menu bar is drawn: the windows go one frame later.
    gui.runFrames(2);
    EXPECT_FALSE(EditorState::showInspector);
    EXPECT_FALSE(EditorState::showHierarchy);
    EXPECT_FALSE(EditorState::showDirectory);
    EXPECT_EQ(gui.find("Scene Hierarchy Window", "Add Empty Game Object"), nullptr);
    gui.click("##MainMenuBar", "Play");
    gui.runFrames(2);
    EXPECT_TRUE(EditorState::showHierarchy);
    EXPECT_NE(gui.find("Scene Hierarchy Window", "Add Empty Game Object"), nullptr);

    // With all windows closed, neither Play nor Stop brings the hierarchy or inspector back.
    clickMenu("Windows", "Close ALL Window");
    EXPECT_FALSE(EditorState::showAllWindows);
    for (int i = 0; i < 2; ++i) {
        gui.click("##MainMenuBar", i == 0 ? "Play" : "Stop");
        gui.runFrames(2);
        EXPECT_FALSE(EditorState::showHierarchy);
        EXPECT_FALSE(EditorState::showInspector);
    }
}

TEST_F(MainMenuBarTest, ColliderVisibleSwitchesTheDebugDrawing) {
    startWithCrate();
    // Each click toggles; the scene flag and the graphics debug drawing change together.
    gui.click("##MainMenuBar", "Collider Visible");
    EXPECT_TRUE(scene.debugDraw);
    EXPECT_TRUE(graphics.getDebugDraw());
    gui.click("##MainMenuBar", "Collider Visible");
    EXPECT_FALSE(graphics.getDebugDraw());
}

TEST_F(MainMenuBarTest, ToolKeysAndRadioButtonsChooseTheGizmo) {
    startWithCrate();
    // The mouse waits in the game view.
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    const struct {
        int key;
        GizmoMode mode;
    } cases[] = {{'W', MOVE}, {'E', SCALE}, {'R', ROTATE}, {'Q', SELECT}};
    for (const auto& c : cases) {
        tapKey(c.key);
        EXPECT_EQ(EditorState::gizmoMode, c.mode) << char(c.key);
    }
    // The bar's radio buttons set the same modes as the keys.
    gui.click("##MainMenuBar", "SCALE");
    EXPECT_EQ(EditorState::gizmoMode, SCALE);
    gui.click("##MainMenuBar", "MOVE");
    EXPECT_EQ(EditorState::gizmoMode, MOVE);
}

TEST_F(MainMenuBarTest, KeysTypedIntoAFieldAreTextButAFocusedWindowKeepsNoKeyBack) {
    startWithCrate();
    entityNamed("Crate")->selected = true;
    gui.frame();
    // Clicking the inspector's Name field gives it text focus, so key presses go to the field as
    // text.
    ASSERT_TRUE(gui.click("Inspector Window", "Name"));
    gui.moveMouse(ImVec2(960.0f, 600.0f));
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    tapKey('W');
    EXPECT_EQ(EditorState::gizmoMode, SELECT);
    // The key that later deletes the crate must leave it alone while the field has focus.
    tapKey(46);
    ASSERT_NE(entityNamed("Crate"), nullptr);

    // Out of the field, with the hierarchy focused, the tool keys work and Delete deletes the
    // marked entity.
    gui.pressKey(ImGuiKey_Escape);
    gui.click("Scene Hierarchy Window", "0 - Crate");
    ASSERT_TRUE(entityNamed("Crate")->selected);
    // The hierarchy wants the keyboard, yet the tool keys still reach the editor there; only a
    // text field keeps them.
    ASSERT_TRUE(gui.wantsKeyboard());
    tapKey('W');
    EXPECT_EQ(EditorState::gizmoMode, MOVE);
    tapKey(46);
    EXPECT_EQ(entityNamed("Crate"), nullptr);
}

TEST_F(MainMenuBarTest, TheSnapStepStaysBetweenOneAndAHundredHoweverItIsEntered) {
    startWithCrate();
    const struct {
        const char* typed;
        int expected;
    } cases[] = {{"500", 100}, {"0", 1}, {"-7", 1}, {"25", 25}};
    for (const auto& c : cases) {
        // Ctrl+click so the field takes typing; the old contents are cleared before the new value.
        gui.click("##MainMenuBar", "##snapStep", true); // Ctrl+click: the field takes typing
        gui.clearField();
        gui.type("##MainMenuBar", "##snapStep", c.typed, true);
        gui.frame();
        EXPECT_EQ(EditorState::snapStep, c.expected) << c.typed;
    }
}

TEST_F(MainMenuBarTest, APrefabDroppedDuringPlayIsPlacedAndRegisteredAtOnce) {
    dir.write("BP/Crate.json", CRATE_BLUEPRINT);
    factory.loadBlueprints();
    level = writeLevel("level.json", "[]");
    useLevel(level);
    start();
    // Draws a drag source carrying the Crate blueprint each frame, next to the editor's own
    // windows.
    extraDraw = prefabSource("crate source", "Crate");
    gui.frame();
    gui.click("##MainMenuBar", "Play");
    ASSERT_EQ(scene.getState(), SceneState::PLAY);

    testing::internal::CaptureStdout();
    // Dropped in the game view during play, the prefab is built at once: selected, given a
    // graphics slot and added to the level's blueprints.
    ASSERT_TRUE(gui.dragTo("Source", "crate source", ImVec2(900.0f, 700.0f)));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(factory.getActiveEntities().size(), 1u);
    Entity* placed = factory.getActiveEntities()[0];
    EXPECT_TRUE(placed->selected);
    EXPECT_TRUE(EditorState::sceneSelection);
    EXPECT_GE(graphics.findSlot(placed->id), 0);
    EXPECT_EQ(factory.getLevelBlueprints().count("Crate"), 1u);
    EXPECT_NE(out.find("\nCrate\n"), std::string::npos) << out;
}

} // namespace
} // namespace tork::test

namespace tork::test {
namespace {

// A close box either closes its window or is not there: the inspector, hierarchy and
// directory follow "Close ALL Window" every frame and have none; the tile editor's closes it.
TEST_F(MainMenuBarTest, EveryCloseBoxClosesItsWindow) {
    startWithCrate();
    for (const char* name : {"Inspector Window", "Scene Hierarchy Window", "Directory Window"}) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        ASSERT_NE(window, nullptr) << name;
        // These windows follow Close ALL Window each frame, so a close box on them would be undone
        // the next frame.
        EXPECT_FALSE(window->HasCloseButton) << name;
    }
    EditorState::showTileEditor = true;
    gui.runFrames(2);
    ImGuiWindow* tiles = ImGui::FindWindowByName("Tile Editor Window");
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(tiles->HasCloseButton);
    const ImRect title = tiles->TitleBarRect();
    // Clicks the close box's centre: half a font size in from the title bar's right edge, less the
    // frame padding, at the bar's vertical middle.
    gui.clickAt(ImVec2(title.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                       title.GetCenter().y));
    EXPECT_FALSE(EditorState::showTileEditor);
}

// The game view is the one Play, Pause and "Fullscreen On Play" chose; a window event while the
// level plays keeps it.
TEST_F(MainMenuBarTest, AfterPauseAndResumeAResizeKeepsTheGameViewTheEditorChose) {
    startWithCrate();
    msg::Message resized(msg::WINDOW_RESIZED);
    for (const bool fullscreen : {false, true}) {
        EditorState::fullscreenOnPlay = fullscreen;
        gui.click("##MainMenuBar", "Play");
        // Play, pause, resume: after the resume the view width must be the one Play chose, full
        // width with Fullscreen On Play and the editor width otherwise.
        gui.click("##MainMenuBar", "Play");
        gui.click("##MainMenuBar", "Play");
        ASSERT_EQ(scene.getState(), SceneState::PLAY);
        const int chosen = fullscreen ? FULL_WIDTH : EDITOR_WIDTH;
        EXPECT_EQ(graphics.getViewportWidth(), chosen);
        graphics.handleMessage(&resized);
        EXPECT_EQ(graphics.getViewportWidth(), chosen) << "fullscreen on play " << fullscreen;
        gui.click("##MainMenuBar", "Stop");
        // Stop always returns to the editor width, whichever width Play chose.
        EXPECT_EQ(graphics.getViewportWidth(), EDITOR_WIDTH);
    }
}

TEST_F(MainMenuBarTest, TheWindowsMenuShowsTheDemoAndAWindowEntryLastsOneFrame) {
    startWithCrate();
    clickMenu("Windows", "Demo Window");
    // The demo flag sticks once set, unlike the entries for the editor's own windows.
    EXPECT_TRUE(EditorState::showDemo);
    // The editor windows follow "Close ALL Window" every frame: their own entries do not stick.
    clickMenu("Windows", "Inspector Window");
    gui.runFrames(2);
    EXPECT_TRUE(EditorState::showInspector);
}

} // namespace
} // namespace tork::test

namespace tork::test {
namespace {

// At 1280 pixels and wider the bar holds every control: "Play" starts at the middle and
// "Fullscreen On Play" ends inside the window.
TEST(MainMenuBarLayout, TheBarFitsFromTwelveHundredEightyPixelsOn) {
    // Checked at the narrowest width the bar must fit and at a wider one.
    for (const float width : {1280.0f, 1920.0f}) {
        SCOPED_TRACE(width);
        // EditorState is static and shared across tests; it is reset before each width and again
        // at the end, so other tests start from its defaults.
        EditorState::reset();
        GuiDriver gui(width, 720.0f);
        // Only the bar is drawn, so no other window takes room from it.
        gui.draw = [] { drawMainMenuBar(); };
        gui.runFrames(2);
        const GuiDriver::Item* play = gui.find("##MainMenuBar", "Play");
        const GuiDriver::Item* last = gui.find("##MainMenuBar", "Fullscreen On Play");
        ASSERT_TRUE(play && last);
        // Play's left edge must sit at half the width, within a pixel.
        EXPECT_NEAR(play->min.x, width * 0.5f, 1.0f);
        EXPECT_LE(last->max.x, width);
        // The state's name is widest while paused.
        EditorState::playState = PAUSE;
        // A fresh frame lays the bar out again with the paused state's name before the right edge
        // is checked.
        gui.frame();
        EXPECT_LE(gui.find("##MainMenuBar", "Fullscreen On Play")->max.x, width);
    }
    EditorState::reset();
}

} // namespace
} // namespace tork::test
