// The sample game as a player starts it: the real systems, the real res/ folder (copied, so the
// save data the scripts write stays out of the repository), a few seconds of frames, and ENTER
// pressed once to move on to the second level.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "support/GlDriver.h"
#include "support/SampleFolder.h"
#include "support/SamplePlayer.h"
#include "support/SampleRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

using tork::test::titleText;

namespace {

bool enterDown = false;

// The key snapshot of these runs: every key up but ENTER while enterDown says so.
void enterOnly(unsigned char keys[256]) {
    for (int i = 0; i < 256; ++i)
        keys[i] = 0;
    if (enterDown) keys[13] = 0x80;
}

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
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<WatchedGame>(), enterOnly));
    const std::string errors = testing::internal::GetCapturedStderr();

    // The first level's script counts its 90 seconds down on the title.
    EXPECT_EQ(firstTitle.rfind("Level 1: Feed the chickens  1:", 0), 0u) << firstTitle;
    // The second level's script reads what the first one saved.
    EXPECT_EQ(secondTitle.rfind("Level 2: level 1 was started once", 0), 0u) << secondTitle;
    const Json::Value saved = tork::loadJsonFile(dir.path + "/res/saveData.json");
    EXPECT_EQ(saved["level1Starts"].asInt(), 1);
    // Every script loaded and ran without an error.
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

// --- The pause button, clicked as a player clicks it ---

// The scene state after each click, as the frame that followed it ended.
std::vector<tork::SceneState> statesAfterClicks;

// Aims at the pause button and clicks it, twice, noting the scene state after each click. The
// pointer moves through SDL's event queue (so the window's pump and event handler carry it), the
// button through the key snapshot.
class ClickingGame : public Game {
public:
    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        ++frames;
        if (frames >= 900 || statesAfterClicks.size() == 2) {
            tork::Engine::get()->quit();
            return;
        }
        // The level's scripts have started and drawn a few frames.
        if (!started && (frames < 10 || getState() != tork::SceneState::PLAY)) return;
        const tork::Entity* button = tork::test::named("PauseButton");
        if (!button) return;
        started = true;
        if (!hand.ready()) return;
        if (clicked) statesAfterClicks.push_back(getState());
        clicked = hand.clickAt(tork::test::positionOf(button));
    }

    tork::test::PlayerHand hand;
    int frames = 0;
    bool started = false;
    bool clicked = false; // the last click's release has had its two frames
};

// The scripts' mouse callbacks reach the button only when the input system is wired to them:
// a click on the sample's pause button pauses the game, and a second one lets it run on.
TEST(SampleGameGl, ClickingThePauseButtonPausesAndResumesTheGame) {
    SampleFolder folder;
    statesAfterClicks.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<ClickingGame>(), tork::test::playerKeys()));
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
        const std::string title = titleText();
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
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<PausedGame>(), enterOnly));
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(PausedGame::pausedTitle.rfind("Level 1: Feed the chickens  1:", 0), 0u)
        << PausedGame::pausedTitle;
    EXPECT_FALSE(PausedGame::changedWhilePaused);
    // 150 frames after resuming, over two seconds have passed on the clock, and no level change.
    EXPECT_EQ(PausedGame::resumedTitle.rfind("Level 1:", 0), 0u) << PausedGame::resumedTitle;
    EXPECT_NE(PausedGame::resumedTitle, PausedGame::pausedTitle);
}

} // namespace
