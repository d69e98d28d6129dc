// The sample game as a player starts it: the real systems, the real res/ folder (copied, so the
// save data the scripts write stays out of the repository), a few seconds of frames, and ENTER
// pressed once to move on to the second level.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "platform/KeyState.h"
#include "platform/WindowSystem.h"
#include "support/GlDriver.h"
#include "support/SampleFolder.h"
#include "support/SampleRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

bool enterDown = false;
// What the player saw; kept outside the scene, which the engine deletes at the end of the run.
std::string firstTitle;
std::string secondTitle;

// The game scene, watching what a player would see: the title's text each frame, ENTER pressed
// once the first level runs, and the end of the run once the second level shows its title.
class WatchedGame : public Game {
public:
    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        ++frames;
        const std::string title = titleText();
        if (title.rfind("Level 1:", 0) == 0) {
            firstTitle = firstTitle.empty() ? title : firstTitle;
            if (enterPressedAt < 0 && frames > 10) enterPressedAt = frames;
        }
        enterDown = enterPressedAt >= 0 && frames - enterPressedAt < 2;
        if (title.rfind("Level 2:", 0) == 0) {
            secondTitle = title;
            tork::Engine::get()->quit();
        }
        if (frames >= 900) tork::Engine::get()->quit();
    }

    static std::string titleText() {
        tork::factory::EntityFactory* entities = tork::factory::EntityFactory::get();
        tork::Entity* title = entities ? entities->findWithTag("Title") : nullptr;
        tork::Text* text = title ? title->getComponent<tork::Text>() : nullptr;
        return text ? text->text : std::string();
    }

    int frames = 0;
    int enterPressedAt = -1;
};

using tork::test::SampleFolder;

TEST(SampleGameGl, TheFirstLevelRunsItsScriptsAndEnterLeadsToTheSecond) {
    SampleFolder folder;
    tork::test::TempDir& dir = folder.dir;

    firstTitle.clear();
    secondTitle.clear();
    testing::internal::CaptureStderr();
    {
        EXPECT_EQ(0, tork::test::runSample(std::make_unique<WatchedGame>(), [](unsigned char keys[256]) {
                      for (int i = 0; i < 256; ++i)
                          keys[i] = 0;
                      if (enterDown) keys[13] = 0x80;
                  }));
    }
    const std::string errors = testing::internal::GetCapturedStderr();

    // The first level's script counts its 90 seconds down on the title.
    EXPECT_EQ(firstTitle.rfind("Level 1: Feed the chickens  1:", 0), 0u) << firstTitle;
    // The second level's script reads what the first one saved.
    EXPECT_EQ(secondTitle.rfind("Level 2: level 1 was started 1 times", 0), 0u) << secondTitle;
    const Json::Value saved = tork::loadJsonFile(dir.path + "/res/saveData.json");
    EXPECT_EQ(saved["level1Starts"].asInt(), 1);
    // Every script loaded and ran without an error.
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

// --- The pause button, clicked as a player clicks it ---

bool leftButtonDown = false;
// The scene state after each click, as the frame that followed it ended.
std::vector<tork::SceneState> statesAfterClicks;

// Moves the pointer over the pause button through SDL's event queue (so the window's pump and
// event handler carry it), then presses and releases the left button through the key snapshot,
// twice, and notes the scene state after each click.
class ClickingGame : public Game {
public:
    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        ++frames;
        if (frames >= 900 || statesAfterClicks.size() == 2) {
            tork::Engine::get()->quit();
            return;
        }
        if (phase == Phase::Waiting) {
            // The level's scripts have started and drawn a few frames.
            if (frames < 10 || getState() != tork::SceneState::PLAY) return;
            if (!pointAtPauseButton()) return;
            phase = Phase::Pointed;
            phaseFrame = frames;
        } else if (phase == Phase::Pointed && frames - phaseFrame >= 2) {
            leftButtonDown = true;
            phase = Phase::Pressed;
            phaseFrame = frames;
        } else if (phase == Phase::Pressed && frames - phaseFrame >= 2) {
            leftButtonDown = false;
            phase = Phase::Released;
            phaseFrame = frames;
        } else if (phase == Phase::Released && frames - phaseFrame >= 2) {
            statesAfterClicks.push_back(getState());
            phase = Phase::Pointed;
            phaseFrame = frames;
        }
    }

    // Queues a pointer motion to the button's centre, in client pixels, through the viewport and
    // the camera zoom the input system maps with.
    static bool pointAtPauseButton() {
        tork::factory::EntityFactory* entities = tork::factory::EntityFactory::get();
        tork::Entity* button = nullptr;
        for (tork::Entity* e : entities ? entities->getActiveEntities() : std::vector<tork::Entity*>())
            if (e && e->name == "PauseButton") button = e;
        tork::Graphics* graphics = tork::Graphics::get();
        tork::WindowSystem* window = tork::WindowSystem::get();
        if (!button || !button->getComponent<tork::Transform>() || !graphics || !window) return false;
        const tork::Vec3 at = button->getComponent<tork::Transform>()->getPosition();
        const float zoom = tork::GameCamera::getInstance()->zoom;
        const float width = static_cast<float>(graphics->getViewportWidth());
        const float height = static_cast<float>(graphics->getViewportHeight());
        const float centreX = graphics->getViewportX() + width / 2.0f;
        const float centreY =
            static_cast<float>(window->getClientHeight()) - graphics->getViewportY() - height / 2.0f;
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(window->getPlatformWindow().getNativeHandle());
        motion.motion.x = static_cast<int>(centreX + at.x * width / (1920.0f * zoom));
        motion.motion.y = static_cast<int>(centreY - at.y * height / (1080.0f * zoom));
        return SDL_PushEvent(&motion) == 1;
    }

    enum class Phase { Waiting, Pointed, Pressed, Released };
    Phase phase = Phase::Waiting;
    int frames = 0;
    int phaseFrame = 0;
};

// The scripts' mouse callbacks reach the button only when the input system is wired to them:
// a click on the sample's pause button pauses the game, and a second one lets it run on.
TEST(SampleGameGl, ClickingThePauseButtonPausesAndResumesTheGame) {
    SampleFolder folder;
    leftButtonDown = false;
    statesAfterClicks.clear();
    testing::internal::CaptureStderr();
    {
        // The keys as the platform reports them, with the left button as the test holds it.
        EXPECT_EQ(0, tork::test::runSample(std::make_unique<ClickingGame>(), [](unsigned char keys[256]) {
                      tork::platform::readKeySnapshot(keys);
                      keys[tork::input::KEY_LEFT_MOUSE] = leftButtonDown ? 0x80 : 0;
                  }));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(statesAfterClicks,
              (std::vector<tork::SceneState>{tork::SceneState::GAME_PAUSE, tork::SceneState::PLAY}));
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

// The pause button sets GAME_PAUSE: while paused the countdown a player sees stands still and
// ENTER does not move on; once resumed the clock runs again.
class PausedGame : public Game {
public:
    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        ++frames;
        const std::string title = WatchedGame::titleText();
        if (frames == 10) setState(tork::SceneState::GAME_PAUSE, true);
        if (frames == 11) pausedTitle = title;
        if (frames > 11 && frames <= 250 && title != pausedTitle) changedWhilePaused = true;
        enterDown = frames >= 100 && frames < 102;
        if (frames == 250) setState(tork::SceneState::PLAY, true);
        if (frames == 400) {
            resumedTitle = title;
            tork::Engine::get()->quit();
        }
    }

    int frames = 0;
    static std::string pausedTitle;
    static std::string resumedTitle;
    static bool changedWhilePaused;
};

std::string PausedGame::pausedTitle;
std::string PausedGame::resumedTitle;
bool PausedGame::changedWhilePaused = false;

TEST(SampleGameGl, WhilePausedTheClockAndEnterWait) {
    SampleFolder folder;
    enterDown = false;
    testing::internal::CaptureStderr();
    {
        EXPECT_EQ(0, tork::test::runSample(std::make_unique<PausedGame>(), [](unsigned char keys[256]) {
                      for (int i = 0; i < 256; ++i)
                          keys[i] = 0;
                      if (enterDown) keys[13] = 0x80;
                  }));
    }
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(PausedGame::pausedTitle.rfind("Level 1: Feed the chickens  1:", 0), 0u)
        << PausedGame::pausedTitle;
    EXPECT_FALSE(PausedGame::changedWhilePaused);
    // 150 frames after resuming, over two seconds have passed on the clock, and no level change.
    EXPECT_EQ(PausedGame::resumedTitle.rfind("Level 1:", 0), 0u) << PausedGame::resumedTitle;
    EXPECT_NE(PausedGame::resumedTitle, PausedGame::pausedTitle);
}

} // namespace
