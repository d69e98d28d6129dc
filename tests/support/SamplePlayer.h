// A player's hand on the running sample (see SampleRun.h): the pointer moved to a world point
// through SDL's event queue, the left button and one key held through the key snapshot, and a
// game scene that plays step by step, each step waiting for what a player would wait for.
#pragma once

#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "game/Game.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "platform/KeyState.h"
#include "platform/WindowSystem.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"

namespace tork::test {

inline std::vector<Entity*> activeEntities() {
    factory::EntityFactory* entities = factory::EntityFactory::get();
    return entities ? entities->getActiveEntities() : std::vector<Entity*>();
}

// The first active entity of that name, or null.
inline Entity* named(const std::string& name) {
    for (Entity* e : activeEntities())
        if (e && e->name == name) return e;
    return nullptr;
}

inline Vec3 positionOf(const Entity* e) {
    const Transform* t = e ? e->getComponent<Transform>() : nullptr;
    return t ? t->getPosition() : Vec3();
}

// The centre of an entity's collider box, where a player would aim.
inline Vec3 boxCentre(const Entity* e) {
    const Collider* collider = e ? e->getComponent<Collider>() : nullptr;
    if (!collider) return positionOf(e);
    Vec3 sum;
    for (const Vec3& v : collider->box.vertices)
        sum = sum + v;
    return Vec3(sum.x / 4.0f, sum.y / 4.0f, 0.0f);
}

// What the text of the entity with that tag shows, empty when there is none.
inline std::string taggedText(const std::string& tag) {
    factory::EntityFactory* entities = factory::EntityFactory::get();
    Entity* tagged = entities ? entities->findWithTag(tag) : nullptr;
    Text* text = tagged ? tagged->getComponent<Text>() : nullptr;
    return text ? text->text : std::string();
}

// What the level's title shows: its goal and clock.
inline std::string titleText() {
    return taggedText("Title");
}

// The hint line under the tool bar.
inline std::string hintText() {
    return taggedText("Hint");
}

// Where a world point shows in the window, in client pixels from the top left, through the
// viewport and the camera the input system maps with, from the camera's position (a shake
// jitters only the view). False before the systems are up.
inline bool clientPoint(const Vec3& at, float& x, float& y) {
    Graphics* graphics = Graphics::get();
    WindowSystem* window = WindowSystem::get();
    const GameCamera* camera = GameCamera::getInstance();
    if (!graphics || !window || !camera) return false;
    const float zoom = camera->zoom;
    const Vec3 seen(at.x - zoom * camera->x, at.y - zoom * camera->y, 0.0f);
    const float width = static_cast<float>(graphics->getViewportWidth());
    const float height = static_cast<float>(graphics->getViewportHeight());
    const float centreX = graphics->getViewportX() + width / 2.0f;
    const float centreY =
        static_cast<float>(window->getClientHeight()) - graphics->getViewportY() - height / 2.0f;
    x = centreX + seen.x * width / (1920.0f * zoom);
    y = centreY - seen.y * height / (1080.0f * zoom);
    return true;
}

// Queues a pointer motion to a world point.
inline bool pointAt(const Vec3& at) {
    float x = 0.0f, y = 0.0f;
    if (!clientPoint(at, x, y)) return false;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(WindowSystem::get()->getPlatformWindow().getNativeHandle());
    motion.motion.x = static_cast<int>(std::lround(x));
    motion.motion.y = static_cast<int>(std::lround(y));
    return SDL_PushEvent(&motion) == 1;
}

// What the test holds down; outside every scene, which the engine deletes at the end of a run.
struct HeldInput {
    bool leftButton = false;
    unsigned char key = 0; // a key held down, 0 for none
};

inline HeldInput& heldInput() {
    static HeldInput held;
    return held;
}

// The key source for runSample: the platform's snapshot with what the test holds. Starts with
// nothing held.
inline input::InputSystem::KeySource playerKeys() {
    heldInput() = HeldInput();
    return [](unsigned char keys[platform::KEY_SNAPSHOT_SIZE]) {
        platform::readKeySnapshot(keys);
        keys[input::KEY_LEFT_MOUSE] = heldInput().leftButton ? 0x80 : 0;
        if (heldInput().key != 0) keys[heldInput().key] = 0x80;
    };
}

// Aims, presses and releases a frame or two apart, as the input system sees a player's moves.
// Call ready() once a frame; act only while it is true.
class PlayerHand {
public:
    // False while the hand waits: frames still to wait, or a pressed key still to let go.
    bool ready() {
        if (frames > 0) {
            --frames;
            return false;
        }
        if (keyDown) {
            heldInput().key = 0;
            keyDown = false;
            frames = 2;
            return false;
        }
        return true;
    }
    void wait(int count) { frames = count; }
    // Between clicks: not aimed for one, the button up.
    bool isFree() const { return phase == Phase::Free; }
    bool isPressing() const { return phase == Phase::Pressed; }

    // Moves the pointer and gives the motion time to arrive.
    void aimAt(const Vec3& at, int settle = 2) {
        pointAt(at);
        frames = settle;
    }
    // A key down for two frames, then up for two.
    void press(unsigned char key) {
        heldInput().key = key;
        keyDown = true;
        frames = 2;
    }
    // The left button alone, for a drag.
    void buttonDown() {
        heldInput().leftButton = true;
        frames = 2;
    }
    void buttonUp() { heldInput().leftButton = false; }

    // Presses the left button where the pointer is, then releases it; true once released.
    bool click() {
        if (phase != Phase::Pressed) {
            heldInput().leftButton = true;
            phase = Phase::Pressed;
            frames = 2;
            return false;
        }
        heldInput().leftButton = false;
        phase = Phase::Free;
        frames = 2;
        return true;
    }
    // Aims at a world point first, then clicks; true once released.
    bool clickAt(const Vec3& at) {
        if (phase == Phase::Free) {
            aimAt(at);
            phase = Phase::Aimed;
            return false;
        }
        return click();
    }
    // Follows a moving entity with the pointer (at `pointer` now) and presses only once the
    // pointer is on its collider; true once released.
    bool clickOn(const Entity& target, const Vec3& pointer) {
        if (phase == Phase::Pressed) return click();
        collision::CollisionSystem* collision = collision::CollisionSystem::get();
        if (collision && collision->containsPoint(pointer, target.getComponent<Collider>())) {
            click();
            frames = 1;
            return false;
        }
        pointAt(boxCentre(&target));
        return false;
    }

private:
    enum class Phase { Free, Aimed, Pressed };
    Phase phase = Phase::Free;
    int frames = 0;
    bool keyDown = false;
};

// The first level's clock runs out after 90 seconds, and the level change that follows frees
// every entity a run keeps pointers to: a run still going by then stops there.
inline bool leftTheFirstLevel(const Game& game) {
    if (game.levelPath == "res/json/level1.json") return false;
    Engine::get()->quit();
    return true;
}

// The game scene a test plays through: each frame in PLAY in which the hand is ready, act()
// takes the next step. A run that reaches its frame limit fails with the step it stopped at.
class PlayedGame : public Game {
public:
    // failure: where the failure is kept, outside the scene.
    PlayedGame(int frameLimit, std::string& failure) : frameLimit(frameLimit), failure(failure) {}

    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        if (leftTheFirstLevel(*this)) return;
        ++frames;
        if (frames >= frameLimit) {
            fail("stopped at step " + std::to_string(step) + where());
            return;
        }
        if (getState() != SceneState::PLAY) return;
        watch();
        if (hand.ready()) act();
    }

protected:
    virtual void act() = 0;
    // Every frame in PLAY, whether the hand is ready or not.
    virtual void watch() {}
    // What a failure adds: where things were when the run gave up.
    virtual std::string where() { return std::string(); }

    void fail(const std::string& why) {
        failure = why;
        Engine::get()->quit();
    }
    void quit() { Engine::get()->quit(); }

    int frames = 0;
    int step = 0;
    PlayerHand hand;

private:
    int frameLimit;
    std::string& failure;
};

} // namespace tork::test
