// The editor as a level designer opens it: the sample with "playOnStart" false in a real window
// under Xvfb. A screenshot shows the menu bar and the three editor windows; a click at the
// "Play" button's place, through the window's own event queue, makes the level play.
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
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "graphics/Graphics.h"
#include "graphics/Text.h"
#include "platform/WindowSystem.h"
#include "support/GlDriver.h"
#include "support/SampleFolder.h"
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

struct Seen {
    int menuBarText = 0;
    int inspectorText = 0;
    int hierarchyText = 0;
    int directoryText = 0;
    bool playFound = false;
    int stateBeforeClick = -1;
    int stateAfterClick = -1;
    std::string title;
} seen;

ImVec2 playCentre;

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
        if (frames == 12) moveTo(playCentre);
        if (frames == 14) {
            seen.stateBeforeClick = static_cast<int>(state);
            button(SDL_MOUSEBUTTONDOWN);
        }
        if (frames == 15) button(SDL_MOUSEBUTTONUP);
        if (frames > 15) {
            seen.stateAfterClick = static_cast<int>(state);
            tork::factory::EntityFactory* entities = tork::factory::EntityFactory::get();
            tork::Entity* title = entities ? entities->findWithTag("Title") : nullptr;
            tork::Text* text = title ? title->getComponent<tork::Text>() : nullptr;
            seen.title = text ? text->text : std::string();
            if (seen.title.rfind("Level 1:", 0) == 0 || frames > 300) tork::Engine::get()->quit();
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

    void moveTo(ImVec2 at) {
        SDL_Window* window = tork::WindowSystem::get()->getPlatformWindow().getNativeHandle();
        SDL_WarpMouseInWindow(window, int(at.x), int(at.y));
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(window);
        motion.motion.x = int(at.x);
        motion.motion.y = int(at.y);
        SDL_PushEvent(&motion);
    }

    void button(Uint32 type) {
        SDL_Window* window = tork::WindowSystem::get()->getPlatformWindow().getNativeHandle();
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = int(playCentre.x);
        event.button.y = int(playCentre.y);
        SDL_PushEvent(&event);
    }

    std::string shotPath;
    int frames = 0;
    bool looked = false;
};

TEST(EditorWindowGl, TheSampleOpensInTheEditorAndPlayStartsTheLevel) {
    tork::test::SampleFolder folder(tork::test::SampleFolder::Start::AsShipped);
    const tork::test::TempDir& dir = folder.dir;
    ASSERT_FALSE(tork::loadJsonFile("res/json/config.json")["playOnStart"].asBool());
    tork::EditorState::reset();
    seen = Seen{};
    tork::editor::setGuiProbe([](const char* label) {
        if (std::string(label) != "Play") return;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        playCentre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
        seen.playFound = true;
    });

    testing::internal::CaptureStderr();
    {
        tork::EngineHost host("res/json/config.json");
        auto game = std::make_unique<EditedGame>(dir.path + "/editor.ppm");
        tork::setCurrentScene(game.get());
        host.setScene(std::move(game));
        const int started = host.init("Quillisk!");
        tork::test::keepGlDriverLoaded();
        if (started == 0) host.run();
        EXPECT_EQ(started, 0);
    }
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
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

} // namespace
