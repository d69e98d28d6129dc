// The sample game as a player starts it: the real systems, the real res/ folder (copied, so the
// save data the scripts write stays out of the repository), a few seconds of frames, and ENTER
// pressed once to move on to the second level.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "support/GlDriver.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

bool enterDown = false;

// The sample copied to a temporary folder, without a save, in a player's configuration: the
// level plays at once, without the editor.
void copySampleForPlaying(const std::string& dir) {
    fs::copy(fs::path(QUILLISK_SOURCE_DIR) / "res", fs::path(dir) / "res", fs::copy_options::recursive);
    fs::remove(fs::path(dir) / "res/saveData.json");
    Json::Value config = tork::loadJsonFile(dir + "/res/json/config.json");
    config["playOnStart"] = true;
    tork::saveJsonFile(config, dir + "/res/json/config.json");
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

    static std::string titleText() {
        tork::factory::EntityFactory* entities = tork::factory::EntityFactory::get();
        tork::Entity* title = entities ? entities->findWithTag("Title") : nullptr;
        tork::Text* text = title ? title->getComponent<tork::Text>() : nullptr;
        return text ? text->text : std::string();
    }

    int frames = 0;
    int enterPressedAt = -1;
};

TEST(SampleGameGl, TheFirstLevelRunsItsScriptsAndEnterLeadsToTheSecond) {
    tork::test::TempDir dir;
    copySampleForPlaying(dir.path);
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    tork::Profiler::getInstance().resetForTests();
    tork::Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));

    firstTitle.clear();
    secondTitle.clear();
    testing::internal::CaptureStderr();
    {
        tork::EngineHost host("res/json/config.json");
        auto* game = new WatchedGame();
        tork::setCurrentScene(game);
        host.setScene(game);
        const int started = host.init("Quillisk!");
        tork::test::keepGlDriverLoaded();
        if (started == 0) {
            tork::input::InputSystem::get()->setKeySource([](unsigned char keys[256]) {
                for (int i = 0; i < 256; ++i)
                    keys[i] = 0;
                if (enterDown) keys[13] = 0x80;
            });
            host.run();
        }
        EXPECT_EQ(started, 0);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    fs::current_path(previous);
    tork::Profiler::getInstance().resetForTests();

    // The first level's script counts its 90 seconds down on the title.
    EXPECT_EQ(firstTitle.rfind("Level 1: Feed the chickens  1:", 0), 0u) << firstTitle;
    // The second level's script reads what the first one saved.
    EXPECT_EQ(secondTitle.rfind("Level 2: level 1 was started 1 times", 0), 0u) << secondTitle;
    const Json::Value saved = tork::loadJsonFile(dir.path + "/res/saveData.json");
    EXPECT_EQ(saved["level1Starts"].asInt(), 1);
    // Every script loaded and ran without an error.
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
    tork::test::TempDir dir;
    copySampleForPlaying(dir.path);
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    tork::Profiler::getInstance().resetForTests();
    tork::Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));
    enterDown = false;
    testing::internal::CaptureStderr();
    {
        tork::EngineHost host("res/json/config.json");
        auto* game = new PausedGame();
        tork::setCurrentScene(game);
        host.setScene(game);
        const int started = host.init("Quillisk!");
        tork::test::keepGlDriverLoaded();
        if (started == 0) {
            tork::input::InputSystem::get()->setKeySource([](unsigned char keys[256]) {
                for (int i = 0; i < 256; ++i)
                    keys[i] = 0;
                if (enterDown) keys[13] = 0x80;
            });
            host.run();
        }
        EXPECT_EQ(started, 0);
    }
    testing::internal::GetCapturedStderr();
    fs::current_path(previous);
    tork::Profiler::getInstance().resetForTests();

    EXPECT_EQ(PausedGame::pausedTitle.rfind("Level 1: Feed the chickens  1:", 0), 0u)
        << PausedGame::pausedTitle;
    EXPECT_FALSE(PausedGame::changedWhilePaused);
    // 150 frames after resuming, over two seconds have passed on the clock, and no level change.
    EXPECT_EQ(PausedGame::resumedTitle.rfind("Level 1:", 0), 0u) << PausedGame::resumedTitle;
    EXPECT_NE(PausedGame::resumedTitle, PausedGame::pausedTitle);
}

} // namespace
