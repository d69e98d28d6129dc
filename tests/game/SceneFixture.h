// A game scene among headless systems: a memory block, a window system without a window
// (600 x 300 client pixels), the graphics bookkeeping and an entity factory reading levels from a
// temporary folder. The scene's calls to itself and to the systems it reaches through hooks are
// written to a journal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Message.h"
#include "entity/EntityFactory.h"
#include "game/CurrentScene.h"
#include "game/Game.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "platform/WindowSystem.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"

namespace tork::test {

// The real game scene, with its own operations written to the journal before they run.
class RecordingGame : public Game {
public:
    explicit RecordingGame(std::vector<std::string>& log) : journal(log) {}
    void init() override {
        journal.push_back("init " + levelPath);
        Game::init();
    }
    void unload() override {
        journal.push_back("unload");
        Game::unload();
    }
    void onStateChanged() override {
        journal.push_back("state " + std::to_string(static_cast<int>(state)));
        Game::onStateChanged();
    }
    std::vector<std::string>& journal;
};

class SceneFixture : public ::testing::Test {
protected:
    static constexpr int WIDTH = 600;
    static constexpr int HEIGHT = 300;
    static constexpr int FULL_WIDTH = WIDTH;
    static constexpr int EDITOR_WIDTH = 2 * WIDTH / 3;

    SceneFixture() : factory(dir.path + "/BP/") {
        platform::Event resized;
        resized.type = platform::EventType::Resized;
        resized.width = WIDTH;
        resized.height = HEIGHT;
        window.handleEvent(resized);
        levelA = dir.write("a.json", R"({"entities": []})");
        levelB = dir.write("b.json", R"({"entities": []})");
        levelC = dir.write("c.json", R"({"entities": []})");
        scene.levelPath = levelA;
        scene.savePath = levelA;
        setCurrentScene(&scene);
        scene.getHooks().sendToScripts = [this](msg::Message& message) {
            journal.push_back("message " + std::to_string(message.id));
        };
        scene.getHooks().stopAllMusic = [this] { journal.push_back("stop music"); };
        resetCamera();
        // Level loads and memory reports are not what these tests look at; takeErr reads them.
        testing::internal::CaptureStderr();
    }

    ~SceneFixture() override {
        testing::internal::GetCapturedStderr();
        factory.unloadAll();
        // The fade quad's renderer goes back to this test's block.
        owned.reset();
        resetCamera();
    }

    // What went to the error stream since the last call.
    std::string takeErr() {
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }

    // The scene as the engine starts it; the journal starts empty afterwards.
    void start() {
        scene.init();
        journal.clear();
    }

    void frame(int steps = 1) { scene.update(1.0f / 60.0f, &steps); }

    static void resetCamera() {
        GameCamera& camera = *GameCamera::getInstance();
        camera = GameCamera();
    }

    TempDir dir;
    InstalledBlock block{4 << 20};
    WindowSystem window;
    Graphics graphics;
    factory::EntityFactory factory;
    std::vector<std::string> journal;
    std::string levelA;
    std::string levelB;
    std::string levelC;
    std::unique_ptr<RecordingGame> owned = std::make_unique<RecordingGame>(journal);
    RecordingGame& scene = *owned;
};

} // namespace tork::test
