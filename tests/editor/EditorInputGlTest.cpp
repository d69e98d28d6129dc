// The editor's input as a designer meets it, in a real window under Xvfb with SDL events in the
// window's own queue: clicks on the drawn pixels of sample entities pick them in the perspective
// editor view; the wheel over the inspector and over the directory's prefab list leaves the
// camera alone; during Play a click on an
// editor window that lies over a tool button does not reach the game, a click beside it does,
// and a tool key works while an editor window (not a text field) has the keyboard.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "editor/DirectoryWindow.h"
#include "editor/EditorState.h"
#include "editor/GuiProbe.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "game/Game.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"
#include "support/SampleFolder.h"
#include "support/SamplePlayer.h"
#include "support/SampleRun.h"
#include "support/SdlEvents.h"

namespace {

using tork::Entity;
using tork::Vec3;

struct Picked {
    std::string name;
    std::string shader;
    float z = 0.0f;
    bool selectedAlone = false;
    bool underGuiAtClick = false;
    bool guiWantedMouse = false;
    std::string selected; // every entity marked after the click
};

struct Seen {
    std::vector<Picked> picks;
    bool perspective = false;
    bool inspectorFound = false;
    float zBeforeWheel = 0.0f;
    float zAfterWheelOverInspector = 0.0f;
    bool prefabFound = false;
    float zAfterWheelOverPrefabs = 0.0f;
    float zAfterWheelOverGame = 0.0f;
    float zAfterWheelJustOverPrefabs = 0.0f;
    float zAfterWheelJustOverGame = 0.0f;
    bool playFound = false;
    int stateAfterPlay = -1;
    bool toolCovered = false;
    bool besideUncovered = false;
    int toolBefore = -1;
    bool gameSawCoveredClick = false;
    int toolAfterCoveredClick = -1;
    int toolAfterUncoveredClick = -1;
    bool windowHadKeyboard = false;
    bool textInput = true;
    int toolAfterKey = -1;
    bool finished = false;
} seen;

ImVec2 playCentre;
ImVec2 prefabCentre;
ImVec2 gameCentre;
// Where the directory's prefab list showed each prefab in the last frame.
std::vector<ImVec2> prefabCentres;
int prefabFrame = -1;
// The camera as the game set it up, taken at its first frame (taking it before would create the
// single instance before the window and fit its eye to no window).
std::unique_ptr<tork::GameCamera> cameraAtStart;

// Whether a window pixel lies on an editor window (the menu bar included), or within margin of
// one: a window that resizes from its edges takes the mouse a few pixels outside itself.
bool underGui(ImVec2 p, float margin = 0.0f) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (ImGuiWindow* window : g.Windows) {
        if (!window->WasActive || window->Hidden) continue;
        if (p.x >= window->Pos.x - margin && p.x < window->Pos.x + window->Size.x + margin &&
            p.y >= window->Pos.y - margin && p.y < window->Pos.y + window->Size.y + margin)
            return true;
    }
    return false;
}

bool drawnWithScreenMatrix(Entity& entity) {
    tork::Renderer* renderer = entity.getComponent<tork::Renderer>();
    return renderer &&
           tork::ShaderRegistry::getInstance().getShaderName(renderer->getQuad()->shaderId) == "UIShader";
}

// The window pixel (y down) where a point of the entity's space is drawn: its matrix applied as
// the GPU applies it, then the graphics system's viewport.
ImVec2 drawnAt(Entity& entity, const Vec3& p) {
    const tork::Matrix4 matrix = drawnWithScreenMatrix(entity)
                                     ? tork::GameCamera::screenMatrix()
                                     : tork::GameCamera::getInstance()->drawnMatrix();
    const float* m = matrix.m;
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const tork::Graphics* graphics = tork::Graphics::get();
    const float height = static_cast<float>(tork::WindowSystem::get()->getClientHeight());
    return ImVec2(graphics->getViewportX() + (x / w + 1.0f) / 2.0f * graphics->getViewportWidth(),
                  height -
                      (graphics->getViewportY() + (y / w + 1.0f) / 2.0f * graphics->getViewportHeight()));
}

ImVec2 centreOf(Entity& entity) {
    return drawnAt(entity, entity.getComponent<tork::Transform>()->getPosition());
}

// The entity's pick box as drawn: its two corners carried to the screen.
bool drawnBoxHolds(Entity& entity, ImVec2 p) {
    tork::Renderer* renderer = entity.getComponent<tork::Renderer>();
    const tork::Transform* transform = entity.getComponent<tork::Transform>();
    if (!renderer || !transform) return false;
    const Vec3 c = transform->getPosition();
    const Vec3 s = transform->getScale();
    const float hw = renderer->getQuad()->width * s.x / 2.0f, hh = renderer->getQuad()->height * s.y / 2.0f;
    const ImVec2 a = drawnAt(entity, Vec3(c.x - hw, c.y - hh, c.z));
    const ImVec2 b = drawnAt(entity, Vec3(c.x + hw, c.y + hh, c.z));
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// Sample entities whose centre pixel shows them on top, in the game view and clear of the editor
// windows, at least 16 pixels wide and high: one of each kind the view draws differently where
// the level has one (world quads at depth 0, at another depth, and UI quads).
std::vector<Entity*> pickTargets() {
    const std::vector<Entity*> entities = tork::factory::EntityFactory::get()->getActiveEntities();
    const tork::Graphics* graphics = tork::Graphics::get();
    const float height = static_cast<float>(tork::WindowSystem::get()->getClientHeight());
    const float left = graphics->getViewportX(), right = left + graphics->getViewportWidth();
    const float top = height - graphics->getViewportY() - graphics->getViewportHeight();
    const float bottom = height - graphics->getViewportY();
    std::vector<Entity*> eligible;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        Entity* entity = entities[i];
        if (!entity || !entity->getComponent<tork::Renderer>() || !entity->getComponent<tork::Transform>())
            continue;
        const ImVec2 p = centreOf(*entity);
        if (p.x < left + 2 || p.x > right - 2 || p.y < top + 2 || p.y > bottom - 2 || underGui(p, 8.0f))
            continue;
        const ImVec2 inset[] = {ImVec2(p.x - 8, p.y - 8), ImVec2(p.x + 8, p.y + 8)};
        if (!drawnBoxHolds(*entity, inset[0]) || !drawnBoxHolds(*entity, inset[1])) continue;
        bool covered = false;
        for (std::size_t j = i + 1; j < entities.size() && !covered; ++j)
            covered = entities[j] && drawnBoxHolds(*entities[j], p);
        if (!covered) eligible.push_back(entity);
    }
    std::vector<Entity*> chosen;
    const std::function<bool(Entity&)> kinds[] = {
        [](Entity& e) {
            return !drawnWithScreenMatrix(e) && e.getComponent<tork::Transform>()->getPosition().z == 0.0f;
        },
        [](Entity& e) {
            return !drawnWithScreenMatrix(e) && e.getComponent<tork::Transform>()->getPosition().z != 0.0f;
        },
        [](Entity& e) { return drawnWithScreenMatrix(e); },
    };
    for (const auto& kind : kinds)
        for (Entity* entity : eligible)
            if (kind(*entity)) {
                chosen.push_back(entity);
                break;
            }
    for (Entity* entity : eligible)
        if (chosen.size() < 3 && std::find(chosen.begin(), chosen.end(), entity) == chosen.end())
            chosen.push_back(entity);
    return chosen;
}

void wheel(ImVec2 at) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(tork::test::nativeWindow());
    event.wheel.y = 1;
    event.wheel.mouseX = int(at.x);
    event.wheel.mouseY = int(at.y);
    SDL_PushEvent(&event);
}

// A prefab of the directory's list that no other window covers; (-1, -1) when there is none.
ImVec2 uncoveredPrefab() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImVec2& p : prefabCentres) {
        bool covered = false;
        for (ImGuiWindow* window : g.Windows) {
            if (!window->WasActive || window->Hidden || window->RootWindow == nullptr ||
                std::string(window->RootWindow->Name) == "Directory Window")
                continue;
            covered =
                covered || (p.x >= window->Pos.x - 8.0f && p.x < window->Pos.x + window->Size.x + 8.0f &&
                            p.y >= window->Pos.y - 8.0f && p.y < window->Pos.y + window->Size.y + 8.0f);
        }
        if (!covered) return p;
    }
    return ImVec2(-1.0f, -1.0f);
}

ImVec2 windowCentre(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (!window || !window->WasActive) return ImVec2(-1.0f, -1.0f);
    return ImVec2(window->Pos.x + window->Size.x / 2.0f, window->Pos.y + window->Size.y / 2.0f);
}

// A script of steps: each runs once in the scene's update, then the next one waits the frames
// the step asked for, so the events it queued have gone through a whole frame.
class DesignedGame : public Game {
public:
    DesignedGame() { plan(); }

    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        watch();
        if (wait > 0) {
            --wait;
            return;
        }
        if (next < script.size()) {
            wait = script[next].second;
            script[next++].first();
        } else {
            seen.finished = true;
            tork::Engine::get()->quit();
        }
        if (++frames > 1500) tork::Engine::get()->quit();
    }

private:
    void then(int frames, std::function<void()> step) { script.emplace_back(std::move(step), frames); }

    void clickAt(ImVec2 at) {
        then(2, [at] { tork::test::pushMouseMotion(at); });
        then(1, [at] { tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, at); });
        then(3, [at] { tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, at); });
    }

    void pick(std::size_t index) {
        then(0, [this, index] {
            aim = index < targets.size() && targets[index] ? centreOf(*targets[index]) : ImVec2(-1.0f, -1.0f);
        });
        then(2, [this] { tork::test::pushMouseMotion(aim); });
        then(1, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, aim); });
        then(3, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, aim); });
        then(0, [this, index] {
            if (index >= targets.size() || !targets[index]) return;
            Picked picked;
            picked.name = targets[index]->name;
            picked.shader = drawnWithScreenMatrix(*targets[index]) ? "UI" : "world";
            picked.z = targets[index]->getComponent<tork::Transform>()->getPosition().z;
            picked.selectedAlone = targets[index]->selected;
            picked.underGuiAtClick = underGui(aim);
            picked.guiWantedMouse = ImGui::GetIO().WantCaptureMouse;
            for (Entity* other : tork::factory::EntityFactory::get()->getActiveEntities()) {
                if (other && other->selected) picked.selected += other->name + " ";
                if (other && other != targets[index] && other->selected) picked.selectedAlone = false;
            }
            seen.picks.push_back(picked);
        });
    }

    void plan() {
        then(10, [] {
            cameraAtStart = std::make_unique<tork::GameCamera>(*tork::GameCamera::getInstance());
            // The diagnostic windows go down over the directory, wherever a layout put them, so
            // the game view shows its tool bar as well as its world.
            float x = 0.0f;
            for (const char* name : {"Debug Window [D]", "Profiler", "Camera"}) {
                ImGui::SetWindowPos(name, ImVec2(x, 600.0f));
                x += 300.0f;
            }
        });
        then(3, [] {});
        then(0, [this] {
            seen.perspective = tork::GameCamera::getInstance()->projection == tork::PERSP;
            targets = pickTargets();
        });
        pick(0);
        pick(1);

        // The wheel over the inspector, then over the game view.
        then(0, [this] {
            aim = windowCentre("Inspector Window");
            seen.inspectorFound = aim.x >= 0.0f;
            seen.zBeforeWheel = tork::GameCamera::getInstance()->z;
        });
        then(2, [this] { tork::test::pushMouseMotion(aim); });
        then(3, [this] { wheel(aim); });
        then(0, [this] {
            seen.zAfterWheelOverInspector = tork::GameCamera::getInstance()->z;
            aim = uncoveredPrefab();
            prefabCentre = aim;
            seen.prefabFound = aim.x >= 0.0f;
        });
        then(2, [this] { tork::test::pushMouseMotion(aim); });
        then(3, [this] { wheel(aim); });
        then(0, [this] {
            seen.zAfterWheelOverPrefabs = tork::GameCamera::getInstance()->z;
            aim = targets.empty() ? ImVec2(-1.0f, -1.0f) : centreOf(*targets[0]);
        });
        then(2, [this] { tork::test::pushMouseMotion(aim); });
        then(3, [this] { wheel(aim); });
        then(0, [this] {
            seen.zAfterWheelOverGame = tork::GameCamera::getInstance()->z;
            gameCentre = aim;
        });
        // The pointer moves between the game view and the prefab list and the wheel turns
        // before the GUI has drawn a frame with the pointer in its new place.
        then(0, [] {
            tork::test::pushMouseMotion(prefabCentre);
            wheel(prefabCentre);
        });
        then(3, [] { seen.zAfterWheelJustOverPrefabs = tork::GameCamera::getInstance()->z; });
        then(0, [] {
            tork::test::pushMouseMotion(gameCentre);
            wheel(gameCentre);
        });
        then(3, [] { seen.zAfterWheelJustOverGame = tork::GameCamera::getInstance()->z; });
        // The camera has moved: the last pick is chosen and aimed through the view as it is now
        // drawn.
        then(0, [this] {
            const std::vector<Entity*> now = pickTargets();
            if (targets.size() > 2) targets[2] = now.size() > 2 ? now[2] : nullptr;
        });
        pick(2);

        // Play.
        then(0, [this] { aim = playCentre; });
        then(2, [this] { tork::test::pushMouseMotion(aim); });
        then(1, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, aim); });
        then(60, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, aim); });
        then(0, [this] {
            seen.stateAfterPlay = static_cast<int>(state);
            // The Debug window over the fly tool's button, its left edge just left of it, so
            // the hammer's button beside it stays in the open.
            if (Entity* fly = tork::test::named("ToolFly")) {
                covered = centreOf(*fly);
                ImGui::SetWindowPos("Debug Window [D]", ImVec2(covered.x - 10.0f, covered.y - 10.0f));
                ImGui::SetWindowCollapsed("Debug Window [D]", false);
                ImGui::SetWindowFocus("Debug Window [D]");
            }
            if (Entity* hammer = tork::test::named("ToolHammer")) beside = centreOf(*hammer);
        });
        then(3, [] {});
        then(0, [this] {
            seen.toolCovered = underGui(covered);
            seen.besideUncovered = !underGui(beside, 8.0f) && beside.x > 0.0f;
            seen.toolBefore = static_cast<int>(getCursor().getState());
            watching = true;
        });
        then(2, [this] { tork::test::pushMouseMotion(covered); });
        then(1, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, covered); });
        then(5, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, covered); });
        then(0, [this] {
            watching = false;
            seen.toolAfterCoveredClick = static_cast<int>(getCursor().getState());
        });
        then(2, [this] { tork::test::pushMouseMotion(beside); });
        then(1, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, beside); });
        then(5, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, beside); });
        then(0, [this] { seen.toolAfterUncoveredClick = static_cast<int>(getCursor().getState()); });

        // The inspector takes the keyboard (a window, no text field): F still chooses the fly.
        then(0, [this] { aim = windowCentre("Inspector Window"); });
        then(2, [this] { tork::test::pushMouseMotion(aim); });
        then(1, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONDOWN, aim); });
        then(3, [this] { tork::test::pushLeftButton(SDL_MOUSEBUTTONUP, aim); });
        then(0, [] {
            seen.windowHadKeyboard = ImGui::GetIO().WantCaptureKeyboard;
            seen.textInput = ImGui::GetIO().WantTextInput;
        });
        then(4, [] { tork::test::pushKey(SDL_KEYDOWN, SDL_SCANCODE_F); });
        then(0, [this] { seen.toolAfterKey = static_cast<int>(getCursor().getState()); });
    }

    // While the covered click goes on, any sign of it in the game is noted.
    void watch() {
        if (!watching) return;
        const tork::input::InputSystem* input = tork::input::InputSystem::get();
        if ((input && input->getKeyDown(1)) || getCursor().isButtonHeld()) seen.gameSawCoveredClick = true;
    }

    std::vector<std::pair<std::function<void()>, int>> script;
    std::size_t next = 0;
    int wait = 0;
    int frames = 0;
    std::vector<Entity*> targets;
    ImVec2 aim;
    ImVec2 covered;
    ImVec2 beside;
    bool watching = false;
};

TEST(EditorInputGl, PicksWhatIsDrawnAndKeepsTheGuiInputFromTheGame) {
    tork::test::SampleFolder folder(tork::test::SampleFolder::Start::AsShipped);
    tork::EditorState::reset();
    seen = Seen{};
    prefabCentres.clear();
    tork::editor::setGuiProbe([](const char* label) {
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        if (window && std::string(window->Name).find("Prefab view") != std::string::npos) {
            if (ImGui::GetFrameCount() != prefabFrame) prefabCentres.clear();
            prefabFrame = ImGui::GetFrameCount();
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            prefabCentres.push_back(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
            return;
        }
        if (std::string(label) != "Play") return;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        playCentre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
        seen.playFound = true;
    });

    testing::internal::CaptureStderr();
    // Steps as the clock counts them (0), as a designer's session runs.
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<DesignedGame>(), {}, 0));
    testing::internal::GetCapturedStderr();
    tork::editor::setGuiProbe(nullptr);
    tork::EditorState::reset();
    tork::resetDirectoryWindow();
    // The camera is one instance for the process: the wheel turns of this test are undone.
    if (cameraAtStart) *tork::GameCamera::getInstance() = *cameraAtStart;
    cameraAtStart.reset();

    EXPECT_TRUE(seen.finished);
    EXPECT_TRUE(seen.perspective);
    ASSERT_EQ(seen.picks.size(), 3u);
    for (const Picked& picked : seen.picks)
        EXPECT_TRUE(picked.selectedAlone)
            << picked.name << " (" << picked.shader << ", z " << picked.z << ")" << picked.underGuiAtClick
            << picked.guiWantedMouse << " marked: " << picked.selected;

    // The view draws UI quads and world quads through different matrices: both kinds are picked.
    const auto kind = [](const char* shader) {
        return std::count_if(seen.picks.begin(), seen.picks.end(),
                             [shader](const Picked& p) { return p.shader == shader; });
    };
    EXPECT_GE(kind("UI"), 1);
    EXPECT_GE(kind("world"), 1);

    EXPECT_TRUE(seen.inspectorFound);
    EXPECT_EQ(seen.zAfterWheelOverInspector, seen.zBeforeWheel);
    EXPECT_TRUE(seen.prefabFound);
    EXPECT_EQ(seen.zAfterWheelOverPrefabs, seen.zBeforeWheel);
    EXPECT_EQ(seen.zAfterWheelOverGame, seen.zBeforeWheel + 50.0f);
    EXPECT_EQ(seen.zAfterWheelJustOverPrefabs, seen.zAfterWheelOverGame);
    EXPECT_EQ(seen.zAfterWheelJustOverGame, seen.zAfterWheelOverGame + 50.0f);

    EXPECT_TRUE(seen.playFound);
    EXPECT_EQ(seen.stateAfterPlay, 0); // PLAY
    EXPECT_TRUE(seen.toolCovered);
    EXPECT_TRUE(seen.besideUncovered);
    EXPECT_EQ(seen.toolBefore, static_cast<int>(tork::CursorState::GLOVE));
    EXPECT_FALSE(seen.gameSawCoveredClick);
    EXPECT_EQ(seen.toolAfterCoveredClick, seen.toolBefore);
    EXPECT_EQ(seen.toolAfterUncoveredClick, static_cast<int>(tork::CursorState::HAMMER));

    EXPECT_TRUE(seen.windowHadKeyboard);
    EXPECT_FALSE(seen.textInput);
    EXPECT_EQ(seen.toolAfterKey, static_cast<int>(tork::CursorState::FLY));
}

} // namespace
