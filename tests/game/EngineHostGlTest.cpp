/*
 * Starts an EngineHost from a config file and checks what init builds: ten systems in a fixed
 * order, a 320 x 200 window with the given title, and a scene already playing the configured
 * level. It checks that the factory uses the scene's level path and that focus changes mute and
 * restore the music. QuittingGame logs its init, updates and deletion to a journal and quits the
 * engine on its second frame. After run, the journal and the null singletons show that one init
 * and two frames ran and that systems were torn down while the window system was still alive.
 */
#include "game/EngineHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "core/Engine.h"
#include "core/Profiler.h"
#include "entity/EntityFactory.h"
#include "game/CurrentScene.h"
#include "game/Game.h"
#include "graphics/Graphics.h"
#include "platform/WindowSystem.h"
#include "scripting/ScriptSystem.h"
#include "support/GlDriver.h"
#include "support/TempDir.h"

namespace {

// This is a global because the scene's destructor runs inside the host's teardown and must leave
// its note where the test can read it afterwards.
std::vector<std::string> journal;

// The game scene, ending the run in its second frame and noting its init, frames and deletion.
class QuittingGame : public Game {
public:
    void init() override {
        journal.push_back("init Scene Base");
        Game::init();
    }
    void update(float dt, int* steps) override {
        journal.push_back("update Scene Base");
        Game::update(dt, steps);
        // Quitting on the second frame ends host.run after exactly two updates.
        if (++frames == 2) tork::Engine::get()->quit();
    }
    ~QuittingGame() override {
        // Systems go in reverse order, so the window system must still be there.
        journal.push_back(tork::WindowSystem::get() ? "delete Scene Base, window alive"
                                                    : "delete Scene Base, window gone");
    }
    int frames = 0;
};

TEST(EngineHostGl, StartsTheWindowRunsFramesAndTearsDownInReverse) {
    journal.clear();
    tork::Profiler::getInstance().resetForTests();
    tork::Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));
    tork::test::TempDir dir;
    // The level file is empty, and its path is placed in the config as the first level.
    const std::string level = dir.write("level.json", R"({"entities": []})");
    const std::string config = dir.write("config.json", R"({"resolution": {"width": 320, "height": 200},
        "playOnStart": true, "firstLevelFilePath": ")" + level +
                                                            R"("})");
    {
        tork::EngineHost host(config);
        auto owned = std::make_unique<QuittingGame>();
        QuittingGame* scene = owned.get();
        // The host owns the scene after setScene, so only the raw pointer is kept for checks; run
        // must clear the current scene again.
        tork::setCurrentScene(scene);
        host.setScene(std::move(owned));
        // setScene has already taken playOnStart from the config, before init.
        EXPECT_TRUE(scene->playOnStart);
        ASSERT_EQ(0, host.init("Quillisk!"));
        tork::test::keepGlDriverLoaded();

        const auto& systems = host.getEngine()->getSystems();
        // These names are expected exactly as the systems report them.
        const std::vector<std::string> names = {"Window",    "Input",     "AIntel",         "Physics",
                                                "Coliision", "Graphics",  "Entity Factory", "Particle System",
                                                "Scripting", "Scene Base"};
        ASSERT_EQ(names.size(), systems.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], systems[i]->getName()) << i;
        EXPECT_EQ(scene, systems[9].get());
        EXPECT_EQ(tork::ScriptSystem::get(), systems[8].get());
        // Play on start: running, with the editor off, before the first frame.
        EXPECT_EQ(tork::SceneState::PLAY, scene->getState());
        EXPECT_EQ(level, scene->levelPath);
        EXPECT_EQ(level, scene->savePath);
        ASSERT_NE(nullptr, tork::factory::EntityFactory::get());
        // The factory's level path is the scene's own string, not a copy, so they share one
        // address.
        EXPECT_EQ(&scene->levelPath, &tork::factory::EntityFactory::get()->getLevelPath());
        ASSERT_NE(nullptr, tork::Graphics::get());
        EXPECT_TRUE(tork::Graphics::get()->isReady());
        EXPECT_FALSE(tork::Graphics::get()->isEditorUIOn());
        EXPECT_GE(tork::Graphics::get()->findSlot(scene->transitions.getQuad().id), 0);
        ASSERT_NE(nullptr, tork::WindowSystem::get());
        EXPECT_EQ(320, tork::WindowSystem::get()->getClientWidth());
        EXPECT_EQ(200, tork::WindowSystem::get()->getClientHeight());
        EXPECT_EQ("Quillisk!", tork::WindowSystem::get()->getPlatformWindow().getTitle());

        // Losing the focus mutes the music; getting it back restores full volume.
        tork::platform::Event focus;
        focus.type = tork::platform::EventType::FocusLost;
        tork::WindowSystem::get()->handleEvent(focus);
        EXPECT_EQ(0.0f, tork::Sound::getInstance()->getMusicVolume());
        focus.type = tork::platform::EventType::FocusGained;
        tork::WindowSystem::get()->handleEvent(focus);
        EXPECT_EQ(1.0f, tork::Sound::getInstance()->getMusicVolume());

        // run returns after the quit, and by then the window, graphics and script singletons and
        // the current scene are all null.
        host.run();
        EXPECT_EQ(nullptr, tork::WindowSystem::get());
        EXPECT_EQ(nullptr, tork::Graphics::get());
        EXPECT_EQ(nullptr, tork::ScriptSystem::get());
        EXPECT_EQ(nullptr, tork::getCurrentScene());
    }
    // Checked after the host's scope ends, because the scene's deletion is noted only then.
    EXPECT_EQ((std::vector<std::string>{"init Scene Base", "update Scene Base", "update Scene Base",
                                        "delete Scene Base, window alive"}),
              journal);
    EXPECT_EQ(nullptr, tork::Engine::get());
    tork::Profiler::getInstance().resetForTests();
}

} // namespace
