// The three main editor windows over more than one start: their default places on a first start,
// then the places and sizes the layout file keeps for them.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/DockSettings.h"
#include "editor/EditorFixture.h"
#include "editor/GuiSettingsFile.h"

namespace tork::test {
namespace {

constexpr const char* HIERARCHY = "Scene Hierarchy Window";
constexpr const char* INSPECTOR = "Inspector Window";
constexpr const char* DIRECTORY = "Directory Window";

ImVec2 placeOf(const char* window) {
    const ImGuiWindow* found = ImGui::FindWindowByName(window);
    return found ? found->Pos : ImVec2(-1.0f, -1.0f);
}

void expectAt(const char* window, ImVec2 expected) {
    const ImVec2 at = placeOf(window);
    EXPECT_FLOAT_EQ(at.x, expected.x) << window;
    EXPECT_FLOAT_EQ(at.y, expected.y) << window;
}

void expectSized(const char* window, ImVec2 expected) {
    const ImGuiWindow* found = ImGui::FindWindowByName(window);
    ASSERT_NE(found, nullptr) << window;
    EXPECT_FLOAT_EQ(found->Size.x, expected.x) << window;
    EXPECT_FLOAT_EQ(found->Size.y, expected.y) << window;
}

class EditorLayoutTest : public EditorFixture {
protected:
    EditorLayoutTest() { registerDockSettings(); }
    ~EditorLayoutTest() override { shutdownDocks(); }

    // Presses on the window's title bar and drags it by the offset, in steps as a hand does.
    static void dragTitle(GuiDriver& driver, const char* window, ImVec2 by) {
        const ImGuiWindow* found = ImGui::FindWindowByName(window);
        ASSERT_NE(found, nullptr) << window;
        const ImVec2 from(found->Pos.x + found->Size.x / 2.0f, found->Pos.y + found->TitleBarHeight() - 6.0f);
        ImGuiIO& io = ImGui::GetIO();
        driver.moveMouse(from);
        io.MouseDown[0] = true;
        driver.frame();
        for (int step = 1; step <= 4; ++step)
            driver.moveMouse(ImVec2(from.x + by.x * step / 4.0f, from.y + by.y * step / 4.0f));
        io.MouseDown[0] = false;
        driver.runFrames(2);
    }

    // The widget's place relative to its window's.
    ImVec2 offsetIn(GuiDriver& driver, const char* window, const char* label) {
        const GuiDriver::Item* item = driver.find(window, label);
        if (!item) {
            ADD_FAILURE() << label;
            return ImVec2();
        }
        const ImVec2 at = placeOf(window);
        return ImVec2(item->min.x - at.x, item->min.y - at.y);
    }
};

TEST_F(EditorLayoutTest, TheWindowsKeepThePlacesTheDesignerGaveThemAtTheNextStart) {
    useLevel(writeLevel("level.json", "[]"));
    start();
    GuiSettingsFile firstStart;
    firstStart.load();
    gui.runFrames(2);
    // No layout yet: the default places.
    expectAt(HIERARCHY, ImVec2(0.0f, 17.0f));
    expectAt(INSPECTOR, ImVec2(1920.0f - 320.0f, 17.0f));
    expectAt(DIRECTORY, ImVec2(0.0f, 1080.0f * 2.0f / 3.0f + 17.0f));
    const ImVec2 buttonOffset = offsetIn(gui, HIERARCHY, "Add Empty Game Object");
    const ImVec2 backOffset = offsetIn(gui, DIRECTORY, "<-");

    const struct {
        const char* window;
        ImVec2 by;
    } moves[] = {{HIERARCHY, ImVec2(300.0f, 120.0f)},
                 {INSPECTOR, ImVec2(-400.0f, 60.0f)},
                 {DIRECTORY, ImVec2(150.0f, -250.0f)}};
    ImVec2 moved[3];
    for (int i = 0; i < 3; ++i) {
        const ImVec2 before = placeOf(moves[i].window);
        dragTitle(gui, moves[i].window, moves[i].by);
        moved[i] = placeOf(moves[i].window);
        ASSERT_FLOAT_EQ(moved[i].x, before.x + moves[i].by.x) << moves[i].window;
        ASSERT_FLOAT_EQ(moved[i].y, before.y + moves[i].by.y) << moves[i].window;
    }
    ASSERT_TRUE(firstStart.save());

    // The next start, same screen: every window where it was left, its widgets with it.
    {
        GuiDriver next;
        next.draw = gui.draw;
        next.beforeFrame = gui.beforeFrame;
        registerDockSettings();
        GuiSettingsFile secondStart;
        secondStart.load();
        next.runFrames(3);
        for (int i = 0; i < 3; ++i)
            expectAt(moves[i].window, moved[i]);
        const GuiDriver::Item* button = next.find(HIERARCHY, "Add Empty Game Object");
        ASSERT_NE(button, nullptr);
        EXPECT_FLOAT_EQ(button->min.x, moved[0].x + buttonOffset.x);
        EXPECT_FLOAT_EQ(button->min.y, moved[0].y + buttonOffset.y);
        const GuiDriver::Item* back = next.find(DIRECTORY, "<-");
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->min.x, moved[2].x + backOffset.x);
        EXPECT_FLOAT_EQ(back->min.y, moved[2].y + backOffset.y);
    }

    // A smaller screen than the layout was made on: each window's title bar can still be taken.
    {
        GuiDriver small(1280.0f, 600.0f);
        small.draw = gui.draw;
        small.beforeFrame = gui.beforeFrame;
        registerDockSettings();
        GuiSettingsFile smallStart;
        smallStart.load();
        small.runFrames(3);
        for (const char* window : {HIERARCHY, INSPECTOR, DIRECTORY}) {
            const ImGuiWindow* found = ImGui::FindWindowByName(window);
            ASSERT_NE(found, nullptr) << window;
            EXPECT_GE(found->Pos.y, 0.0f) << window;
            EXPECT_LE(found->Pos.y + found->TitleBarHeight(), 600.0f) << window;
            EXPECT_LE(found->Pos.x + 16.0f, 1280.0f) << window;
            EXPECT_GE(found->Pos.x + found->Size.x, 16.0f) << window;
        }
    }
}

// A layout file made by hand, or on another screen: each window takes its size from it as well
// as its place, none of them the defaults of a first start.
TEST_F(EditorLayoutTest, TheWindowsTakeTheirSizesFromTheLayoutFileAsWellAsTheirPlaces) {
    dir.write(GuiSettingsFile::DEFAULT_PATH, "[Window][Scene Hierarchy Window]\nPos=40,60\nSize=410,530\n\n"
                                             "[Window][Inspector Window]\nPos=1300,90\nSize=500,640\n\n"
                                             "[Window][Directory Window]\nPos=200,700\nSize=1200,300\n");
    const struct {
        const char* window;
        ImVec2 at;
        ImVec2 size;
    } layout[] = {{HIERARCHY, ImVec2(40.0f, 60.0f), ImVec2(410.0f, 530.0f)},
                  {INSPECTOR, ImVec2(1300.0f, 90.0f), ImVec2(500.0f, 640.0f)},
                  {DIRECTORY, ImVec2(200.0f, 700.0f), ImVec2(1200.0f, 300.0f)}};
    useLevel(writeLevel("level.json", "[]"));
    start();
    GuiSettingsFile settings;
    settings.load();
    gui.runFrames(2);
    for (const auto& row : layout) {
        expectAt(row.window, row.at);
        expectSized(row.window, row.size);
    }
}

} // namespace
} // namespace tork::test
