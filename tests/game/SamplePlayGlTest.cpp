// Level 1 played without a person: the real engine and systems on a copy of the sample, the
// pointer moved through SDL's event queue and the left button held through the key snapshot,
// as a player's mouse would. The player picks the hammer and then the glove on the tool bar,
// carries the corn from the stone ledge to the chicken beside the rock, and watches it eat.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "game/CursorObject.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "platform/KeyState.h"
#include "platform/WindowSystem.h"
#include "simulation/AI.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"
#include "support/GlDriver.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using tork::Entity;
using tork::Vec3;

namespace {

// A copy of the sample's res/ folder in a player's configuration (the level plays at once), as
// the working directory for one test.
class PlayerFolder {
public:
    PlayerFolder() : previous(fs::current_path()) {
        fs::copy(fs::path(QUILLISK_SOURCE_DIR) / "res", fs::path(dir.path) / "res",
                 fs::copy_options::recursive);
        fs::remove(fs::path(dir.path) / "res/saveData.json");
        const std::string config = dir.path + "/res/json/config.json";
        Json::Value settings = tork::loadJsonFile(config);
        settings["playOnStart"] = true;
        tork::saveJsonFile(settings, config);
        fs::current_path(dir.path);
        tork::SaveData::getInstance().reloadForTests();
        tork::Profiler::getInstance().resetForTests();
        tork::Profiler::getInstance().setCalibrationSleep(std::chrono::milliseconds(1));
    }
    ~PlayerFolder() {
        fs::current_path(previous);
        tork::Profiler::getInstance().resetForTests();
    }
    PlayerFolder(const PlayerFolder&) = delete;
    PlayerFolder& operator=(const PlayerFolder&) = delete;

    tork::test::TempDir dir;

private:
    fs::path previous;
};

std::vector<Entity*> activeEntities() {
    tork::factory::EntityFactory* entities = tork::factory::EntityFactory::get();
    return entities ? entities->getActiveEntities() : std::vector<Entity*>();
}

Entity* named(const std::string& name) {
    for (Entity* e : activeEntities())
        if (e && e->name == name) return e;
    return nullptr;
}

bool inLevel(const Entity* entity) {
    for (Entity* e : activeEntities())
        if (e == entity) return e->active;
    return false;
}

Vec3 positionOf(const Entity* e) {
    const tork::Transform* t = e ? e->getComponent<tork::Transform>() : nullptr;
    return t ? t->getPosition() : Vec3();
}

std::string titleText() {
    tork::factory::EntityFactory* entities = tork::factory::EntityFactory::get();
    Entity* title = entities ? entities->findWithTag("Title") : nullptr;
    tork::Text* text = title ? title->getComponent<tork::Text>() : nullptr;
    return text ? text->text : std::string();
}

// Queues a pointer motion to a point of the 1920 x 1080 reference space (the camera stays at
// the origin), in client pixels through the viewport the input system maps with.
bool pointAt(const Vec3& at) {
    tork::Graphics* graphics = tork::Graphics::get();
    tork::WindowSystem* window = tork::WindowSystem::get();
    if (!graphics || !window) return false;
    const float zoom = tork::GameCamera::getInstance()->zoom;
    const float width = static_cast<float>(graphics->getViewportWidth());
    const float height = static_cast<float>(graphics->getViewportHeight());
    const float centreX = graphics->getViewportX() + width / 2.0f;
    const float centreY =
        static_cast<float>(window->getClientHeight()) - graphics->getViewportY() - height / 2.0f;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window->getPlatformWindow().getNativeHandle());
    motion.motion.x = static_cast<int>(std::lround(centreX + at.x * width / (1920.0f * zoom)));
    motion.motion.y = static_cast<int>(std::lround(centreY - at.y * height / (1080.0f * zoom)));
    return SDL_PushEvent(&motion) == 1;
}

bool leftButtonDown = false;

// What a player would have seen, kept outside the scene, which the engine deletes at the end.
struct Seen {
    tork::CursorState toolAfterHammerClick = tork::CursorState::GLOVE;
    tork::CursorState toolAfterGloveClick = tork::CursorState::HAMMER;
    bool cornHeld = false;            // the glove took the ledge corn
    bool cornLandedAfterDrop = false; // it came down and rests on the meadow
    bool chickenWalkedToCorn = false;
    bool chickenAte = false;
    float chickenStartX = 0.0f;
    float chickenXWhenEating = 0.0f;
    float cornXWhenEating = 0.0f;
    bool cornGone = false;
    std::string titleBefore;
    std::string titleAfter;
    int frames = 0;
    std::string failure;
};
Seen seen;

// Plays the level step by step; each step waits for what a player would wait for.
class PlayingGame : public Game {
public:
    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        ++seen.frames;
        if (seen.frames >= 3000) {
            seen.failure = "stopped at step " + std::to_string(step);
            tork::Engine::get()->quit();
            return;
        }
        if (getState() != tork::SceneState::PLAY) return;
        if (wait > 0) {
            --wait;
            return;
        }
        act();
    }

    void click(const char* button) {
        // Point, press, release: two frames apart, as the input system sees a click.
        switch (sub) {
        case 0:
            pointAt(positionOf(named(button)));
            break;
        case 1:
            leftButtonDown = true;
            break;
        case 2:
            leftButtonDown = false;
            break;
        }
        wait = 2;
        if (++sub == 3) {
            sub = 0;
            ++step;
        }
    }

    void act() {
        tork::CursorObject& cursor = getCursor();
        switch (step) {
        case 0: // the level's first second: everything has fallen into place
            if (seen.frames < 60) return;
            chicken = named("Chicken");
            for (Entity* e : activeEntities()) {
                // The corn lying on the stone ledge, far above the chickens.
                if (e && e->getComponent<tork::Lure>() && positionOf(e).y > -260.0f &&
                    positionOf(e).x < -200.0f)
                    corn = e;
                // The chicken nearest the rock, on the meadow's middle.
                if (e && e->getComponent<tork::AI>() && e->name == "Chicken" && positionOf(e).x > -400.0f)
                    chicken = e;
            }
            if (!corn || !chicken) {
                seen.failure = "no ledge corn or middle chicken";
                tork::Engine::get()->quit();
                return;
            }
            seen.titleBefore = titleText();
            ++step;
            return;
        case 1:
            click("ToolHammer");
            return;
        case 2:
            seen.toolAfterHammerClick = cursor.getState();
            ++step;
            return;
        case 3:
            click("ToolGlove");
            return;
        case 4:
            seen.toolAfterGloveClick = cursor.getState();
            pointAt(positionOf(corn));
            wait = 2;
            ++step;
            return;
        case 5:
            leftButtonDown = true;
            wait = 2;
            ++step;
            return;
        case 6: {
            seen.cornHeld = cursor.isHolding() && cursor.getHeldEntity() == corn;
            // Carry it to a spot of the meadow in front of the chicken, then let go.
            const Vec3 chickenAt = positionOf(chicken);
            seen.chickenStartX = chickenAt.x;
            dropX = chickenAt.x - 120.0f;
            pointAt(Vec3(dropX, -380.0f, 0.0f));
            wait = 4;
            ++step;
            return;
        }
        case 7:
            leftButtonDown = false;
            ++step;
            return;
        case 8: { // the corn falls onto the meadow
            const tork::Lure* lure = corn->getComponent<tork::Lure>();
            const tork::Collider* collider = corn->getComponent<tork::Collider>();
            if (lure && lure->landed && collider && collider->collidingWith) {
                seen.cornLandedAfterDrop = true;
                ++step;
            }
            return;
        }
        case 9: { // the chicken notices it, walks over and starts eating
            const tork::AI* ai = chicken->getComponent<tork::AI>();
            if (ai && ai->getState() == tork::AIState::WALKING_TO_LURE) seen.chickenWalkedToCorn = true;
            if (ai && ai->getState() == tork::AIState::EATING_LURE) {
                seen.chickenAte = true;
                seen.chickenXWhenEating = positionOf(chicken).x;
                seen.cornXWhenEating = positionOf(corn).x;
                ++step;
            }
            return;
        }
        case 10: // the meal ends: the corn is gone and the level counts the chicken as fed
            if (!inLevel(corn)) {
                seen.cornGone = true;
                seen.titleAfter = titleText();
                ++step;
                wait = 5;
            }
            return;
        default:
            seen.titleAfter = titleText();
            tork::Engine::get()->quit();
        }
    }

    int step = 0;
    int sub = 0;
    int wait = 0;
    float dropX = 0.0f;
    Entity* corn = nullptr;
    Entity* chicken = nullptr;
};

TEST(SamplePlayGl, TheGloveCarriesCornToAChickenThatEatsItAndCountsAsFed) {
    PlayerFolder folder;
    leftButtonDown = false;
    seen = Seen();
    testing::internal::CaptureStderr();
    {
        tork::EngineHost host("res/json/config.json");
        auto game = std::make_unique<PlayingGame>();
        tork::setCurrentScene(game.get());
        host.setScene(std::move(game));
        const int started = host.init("Quillisk!");
        tork::test::keepGlDriverLoaded();
        if (started == 0) {
            tork::input::InputSystem::get()->setKeySource([](unsigned char keys[256]) {
                tork::platform::readKeySnapshot(keys);
                keys[tork::input::KEY_LEFT_MOUSE] = leftButtonDown ? 0x80 : 0;
            });
            host.run();
        }
        EXPECT_EQ(started, 0);
    }
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(seen.failure, "");
    // The tool bar's buttons choose the cursor's tool.
    EXPECT_EQ(seen.toolAfterHammerClick, tork::CursorState::HAMMER);
    EXPECT_EQ(seen.toolAfterGloveClick, tork::CursorState::GLOVE);
    EXPECT_TRUE(seen.cornHeld);
    EXPECT_TRUE(seen.cornLandedAfterDrop);
    // The chicken went to the corn and ate it where it lay.
    EXPECT_TRUE(seen.chickenWalkedToCorn);
    EXPECT_TRUE(seen.chickenAte);
    EXPECT_LT(seen.chickenXWhenEating, seen.chickenStartX - 40.0f);
    EXPECT_LE(std::fabs(seen.chickenXWhenEating - seen.cornXWhenEating), 40.0f);
    EXPECT_TRUE(seen.cornGone);
    // The chicken's script told the level's script, whose goal counter the title shows.
    EXPECT_NE(seen.titleBefore.find("fed 0/2"), std::string::npos) << seen.titleBefore;
    EXPECT_NE(seen.titleAfter.find("fed 1/2"), std::string::npos) << seen.titleAfter;
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

} // namespace
