// The editor as a level designer opens it: the sample with "playOnStart" false in a real window
// under Xvfb. A screenshot shows the menu bar and the three editor windows; a click at the
// "Play" button's place, through the window's own event queue, makes the level play. ENTER then
// makes the level's script change to the next level, which plays under the editor's menu bar,
// and a click on "Stop" brings back the level as it was before Play, with the designer's edit.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <GL/glew.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "editor/DirectoryWindow.h"
#include "editor/EditorActions.h"
#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "entity/Transform.h"
#include "game/Game.h"
#include "graphics/Graphics.h"
#include "graphics/Text.h"
#include "platform/WindowSystem.h"
#include "support/SampleFolder.h"
#include "support/SamplePlayer.h"
#include "support/SampleRun.h"
#include "support/SdlEvents.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows from the top
    bool bright(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    }
    // Bright pixels (text) in a rectangle of the screen.
    int brightIn(ImVec2 min, ImVec2 max) const {
        int count = 0;
        for (int y = std::max(0, int(min.y)); y < std::min(height, int(max.y)); ++y)
            for (int x = std::max(0, int(min.x)); x < std::min(width, int(max.x)); ++x)
                count += bright(x, y);
        return count;
    }
};

Shot takeScreenshot(int width, int height, const std::string& path) {
    Shot shot;
    shot.width = width;
    shot.height = height;
    std::vector<unsigned char> raw(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read before the swap (from the editor's frame-end hook): the back buffer holds the frame.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    shot.rgb.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[(height - 1 - y) * row], row, &shot.rgb[y * row]);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    return shot;
}

const std::string EDITED_NAME = "Backdrop edited before Play";
constexpr float EDITED_X = 4321.0f;

struct Seen {
    int menuBarText = 0;
    int inspectorText = 0;
    int hierarchyText = 0;
    int directoryText = 0;
    bool playFound = false;
    int stateBeforeClick = -1;
    int stateAfterClick = -1;
    std::string title;
    std::string nextTitle;       // the title after ENTER
    bool editorOnInNext = false; // the editor still drawn while the next level plays
    int stateInNext = -1;
    int stateAfterStop = -1;
    bool editBack = false; // the edit made before Play is in the level Stop brought back
    bool nextGone = false; // nothing of the next level is left
    std::string levelPathAfterStop;
} seen;

ImVec2 playCentre;
ImVec2 stopCentre;

class EditedGame : public Game {
public:
    explicit EditedGame(std::string shotPath) : shotPath(std::move(shotPath)) {}

    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        ++frames;
        if (frames == 10) {
            // The next frame's GUI pass ends with the screenshot, before its buffers swap.
            tork::Graphics::get()->setEditorFrameEnd([this] {
                tork::EditorActions::runPending();
                if (!looked) look();
                looked = true;
            });
        }
        if (frames == 11) {
            // The designer's edit, not saved anywhere.
            if (tork::Entity* backdrop = tork::test::named("Backdrop")) {
                backdrop->name = EDITED_NAME;
                if (tork::Transform* transform = backdrop->getComponent<tork::Transform>())
                    transform->setPosition(tork::Vec3(EDITED_X, 0.0f, 0.0f));
            }
        }
        if (frames == 12) tork::test::pushMouseMotion(playCentre);
        if (frames == 14) {
            seen.stateBeforeClick = static_cast<int>(state);
            tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, playCentre);
        }
        if (frames == 15) tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, playCentre);
        if (frames > 900) tork::Engine::get()->quit();
        if (frames <= 15) return;
        switch (phase) {
        case Phase::Playing:
            seen.stateAfterClick = static_cast<int>(state);
            seen.title = tork::test::titleText();
            if (seen.title.rfind("Level 1:", 0) == 0) {
                // The click on "Play" left the menu bar with the keyboard: the designer clicks
                // into the game view, as a player would, before the game's keys reach it.
                tork::test::pushMouseMotion(gameSpot());
                phase = Phase::GameClickDown;
                wait = 3;
            }
            break;
        case Phase::GameClickDown:
            if (--wait > 0) break;
            tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, gameSpot());
            phase = Phase::GameClickUp;
            break;
        case Phase::GameClickUp:
            tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, gameSpot());
            phase = Phase::EnterPress;
            wait = 3;
            break;
        case Phase::EnterPress:
            if (--wait > 0) break;
            tork::test::pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
            phase = Phase::EnterDown;
            break;
        case Phase::EnterDown:
            tork::test::pushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
            phase = Phase::Changing;
            break;
        case Phase::Changing:
            // The new level's script writes its title in its first update.
            if (tork::test::titleText().rfind("Level 2:", 0) == 0) {
                seen.nextTitle = tork::test::titleText();
                seen.stateInNext = static_cast<int>(state);
                seen.editorOnInNext = tork::Graphics::get()->isEditorUIOn();
                tork::test::pushMouseMotion(stopCentre);
                phase = Phase::StopDown;
                wait = 3;
            }
            break;
        case Phase::StopDown:
            if (--wait > 0) break;
            tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, stopCentre);
            phase = Phase::StopUp;
            break;
        case Phase::StopUp:
            tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, stopCentre);
            phase = Phase::Stopped;
            wait = 5;
            break;
        case Phase::Stopped:
            if (--wait > 0) break;
            seen.stateAfterStop = static_cast<int>(state);
            seen.levelPathAfterStop = levelPath;
            if (const tork::Entity* edited = tork::test::named(EDITED_NAME))
                if (const tork::Transform* transform = edited->getComponent<tork::Transform>())
                    seen.editBack = transform->getPosition().x == EDITED_X;
            seen.nextGone =
                tork::test::titleText().rfind("Level 2:", 0) != 0 && !tork::test::named("Backdrop");
            tork::Engine::get()->quit();
            break;
        }
    }

private:
    void look() {
        tork::WindowSystem* window = tork::WindowSystem::get();
        const Shot shot = takeScreenshot(window->getClientWidth(), window->getClientHeight(), shotPath);
        auto textIn = [&shot](const char* name) {
            ImGuiWindow* w = ImGui::FindWindowByName(name);
            if (!w || !w->WasActive) return 0;
            return shot.brightIn(
                w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->TitleBarHeight() + w->MenuBarHeight()));
        };
        seen.menuBarText = textIn("##MainMenuBar");
        seen.inspectorText = textIn("Inspector Window");
        seen.hierarchyText = textIn("Scene Hierarchy Window");
        seen.directoryText = textIn("Directory Window");
    }

    // A spot of the game view that no editor window covers.
    static ImVec2 gameSpot() {
        const tork::Graphics* graphics = tork::Graphics::get();
        const tork::WindowSystem* window = tork::WindowSystem::get();
        const float left = static_cast<float>(graphics->getViewportX());
        const float top = static_cast<float>(window->getClientHeight() - graphics->getViewportY() -
                                             graphics->getViewportHeight());
        const float width = static_cast<float>(graphics->getViewportWidth());
        const float height = static_cast<float>(graphics->getViewportHeight());
        for (float fy = 0.2f; fy < 0.9f; fy += 0.1f)
            for (float fx = 0.3f; fx < 0.8f; fx += 0.1f) {
                const ImVec2 at(left + width * fx, top + height * fy);
                bool covered = false;
                // With a margin: a window is hovered a few pixels beyond its edges, where it
                // can be resized.
                const float m = 16.0f;
                for (const ImGuiWindow* w : GImGui->Windows)
                    covered =
                        covered || (w->WasActive && at.x >= w->Pos.x - m && at.x < w->Pos.x + w->Size.x + m &&
                                    at.y >= w->Pos.y - m && at.y < w->Pos.y + w->Size.y + m);
                if (!covered) return at;
            }
        return ImVec2(left + width * 0.5f, top + height * 0.5f);
    }

    enum class Phase {
        Playing,
        GameClickDown,
        GameClickUp,
        EnterPress,
        EnterDown,
        Changing,
        StopDown,
        StopUp,
        Stopped
    };

    std::string shotPath;
    int frames = 0;
    bool looked = false;
    Phase phase = Phase::Playing;
    int wait = 0;
};

TEST(EditorWindowGl, TheSampleOpensInTheEditorPlaysOnThroughALevelChangeAndStopsBackToTheEdit) {
    tork::test::SampleFolder folder(tork::test::SampleFolder::Start::AsShipped);
    const tork::test::TempDir& dir = folder.dir;
    ASSERT_FALSE(tork::loadJsonFile("res/json/config.json")["playOnStart"].asBool());
    tork::EditorState::reset();
    seen = Seen{};
    tork::editor::setGuiProbe([](const char* label) {
        const std::string name = label;
        if (name != "Play" && name != "Stop") return;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        (name == "Play" ? playCentre : stopCentre) = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
        if (name == "Play") seen.playFound = true;
    });

    testing::internal::CaptureStderr();
    // Steps as the clock counts them (0), as a designer's session runs.
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<EditedGame>(dir.path + "/editor.ppm"), {}, 0));
    const std::string errors = testing::internal::GetCapturedStderr();
    tork::editor::setGuiProbe(nullptr);
    tork::EditorState::reset();
    tork::resetDirectoryWindow();

    EXPECT_GT(seen.menuBarText, 20);
    EXPECT_GT(seen.inspectorText, 20);
    EXPECT_GT(seen.hierarchyText, 20);
    EXPECT_GT(seen.directoryText, 20);
    EXPECT_TRUE(seen.playFound);
    EXPECT_EQ(seen.stateBeforeClick, 3); // the start state: editing
    EXPECT_EQ(seen.stateAfterClick, 0);  // PLAY
    EXPECT_EQ(seen.title.rfind("Level 1:", 0), 0u) << seen.title;
    // ENTER: the next level plays, and the editor with its Stop is still there.
    EXPECT_EQ(seen.nextTitle.rfind("Level 2:", 0), 0u) << seen.nextTitle;
    EXPECT_EQ(seen.stateInNext, 0);
    EXPECT_TRUE(seen.editorOnInNext);
    // Stop: the level as it was at Play, with the edit made before it.
    EXPECT_EQ(seen.stateAfterStop, 3);
    EXPECT_EQ(seen.levelPathAfterStop, "res/json/tmpFile.json");
    EXPECT_TRUE(seen.editBack);
    EXPECT_TRUE(seen.nextGone);
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

} // namespace
