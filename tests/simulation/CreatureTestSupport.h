// Creatures, lures and ground for the AI system's tests and benchmarks, and a world that stands
// in for physics, collision, particles, sound and the factory: it answers layer and ground
// queries from the entities' boxes and records every impulse, effect, sound and destroy.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/BoxShape.h"
#include "simulation/Collider.h"
#include "simulation/CreatureWorld.h"
#include "simulation/Lure.h"

namespace creaturetest {

using namespace tork;

// The axis-aligned bounds of a box; a box of no size is the point at its first corner.
struct Bounds {
    float left, right, bottom, top;
    explicit Bounds(const BoxShape& box) {
        left = right = box.vertices[0].x;
        bottom = top = box.vertices[0].y;
        for (const Vec3& v : box.vertices) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            bottom = std::min(bottom, v.y);
            top = std::max(top, v.y);
        }
    }
    bool overlaps(const Bounds& o) const {
        return left <= o.right && o.left <= right && bottom <= o.top && o.bottom <= top;
    }
};

class FakeWorld : public ai::CreatureWorld {
public:
    void walk(bool facingLeft, Body&) override { log.push_back(facingLeft ? "walk L" : "walk R"); }
    void jump(Entity& e) override {
        log.push_back("jump");
        if (Body* b = e.getComponent<Body>()) b->airborne = true;
    }
    void hop(Entity& e, bool towardRight, float side, float extraUp) override {
        log.push_back(std::string("hop ") + (towardRight ? "R " : "L ") + std::to_string(side) + " " +
                      std::to_string(extraUp));
        if (Body* b = e.getComponent<Body>()) b->airborne = true;
    }
    void bounce(Entity& e, float height) override {
        log.push_back("bounce " + std::to_string(static_cast<int>(height)));
        if (Body* b = e.getComponent<Body>()) b->airborne = true;
    }
    void throwBody(Body&, float strength, bool facingLeft) override {
        log.push_back("throw " + std::to_string(static_cast<int>(strength)) + (facingLeft ? " L" : " R"));
    }
    void leaveSimulation(Entity& e) override { log.push_back("leave " + e.name); }

    Entity* intersectLayer(const BoxShape& box, const std::string& layer,
                           std::vector<Entity*>* list) override {
        Entity* last = nullptr;
        const Bounds area(box);
        for (Entity* member : layers[layer]) {
            const Collider* c = member->getComponent<Collider>();
            if (!c || !c->active || !Bounds(c->box).overlaps(area)) continue;
            if (list) list->push_back(member);
            last = member;
        }
        return last;
    }
    Entity* isIntersectingCollisionLayer(const Collider& collider, const std::string& layer) override {
        return intersectLayer(collider.box, layer, nullptr);
    }
    // The collision system's rules, on the ground's Transform and collider width.
    bool hasGroundAhead(float x, float width, Entity* ground, bool facingLeft) override {
        if (!ground) return false;
        const float r = width / 2 + 60, g = groundX(*ground), h = groundHalf(*ground);
        return facingLeft ? x - r > g - h : g + h > x + r;
    }
    bool isWithinGround(float x, float width, Entity* ground) override {
        if (!ground) return false;
        const float g = groundX(*ground), h = groundHalf(*ground);
        return x - width / 2 > g - h && g + h > x + width / 2;
    }

    void spawnParticle(Entity&, const std::string& prefab) override { effects.push_back(prefab); }
    void spawnParticleAt(const Vec3&, const std::string& prefab) override { effects.push_back(prefab); }
    void playSound(int id) override { sounds.push_back(id); }
    // What the factory does for the AI system: a creature leaves the list, every creature lets
    // a lure go, the entity is parked.
    void destroy(Entity* e) override {
        if (!e) return;
        destroyed.push_back(e);
        if (ai::AISystem* system = ai::AISystem::get()) {
            if (e->hasComponent<AI>()) system->removeEntity(e->id);
            if (e->hasComponent<Lure>()) system->releaseLure(e);
        }
        e->active = false;
        for (auto& layer : layers) {
            auto& members = layer.second;
            members.erase(std::remove(members.begin(), members.end(), e), members.end());
        }
    }

    void clearRecords() {
        log.clear();
        effects.clear();
        sounds.clear();
    }
    bool logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    bool spawned(const std::string& prefab) const {
        return std::find(effects.begin(), effects.end(), prefab) != effects.end();
    }
    int played(int id) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), id)); }

    std::map<std::string, std::vector<Entity*>> layers;
    std::vector<std::string> log;
    std::vector<std::string> effects;
    std::vector<int> sounds;
    std::vector<Entity*> destroyed;

private:
    static float groundX(const Entity& g) { return g.getComponent<Transform>()->position.x; }
    static float groundHalf(const Entity& g) { return g.getComponent<Collider>()->box.width / 2; }
};

// Timing and size of every test creature: fixed idle and wander lengths, so that no draw of
// the generator changes a transition.
struct CreatureSpec {
    AIType type = AIType::CHICKEN;
    AIState state = AIState::IDLE;
    float x = 0.0f, y = 0.0f;
    std::vector<std::string> lures = {"CORN"};
    bool facingLeft = true;
    float idle = 1.0f;
    float wander = 2.0f;
};

// Adds the components of a creature to e: a 40 x 40 sprite and collider, a body of mass 200
// and jump height 150, a 300 x 200 detection box and a 100 x 100 sing box, placed at once.
inline void makeCreature(Entity& e, const CreatureSpec& s) {
    e.addComponent(allocateComponent<Transform>(&e, s.x, s.y));
    e.addComponent(allocateComponent<Renderer>(&e, std::string(), 40.0f, 40.0f));
    e.addComponent(
        allocateComponent<Collider>(&e, 40.0f, 40.0f, Vec3(s.x, s.y), Vec3(), false, std::string(), false));
    e.addComponent(allocateComponent<Body>(&e, true, 30.0f, 5.0f, 150.0f, 200.0f));
    AI* ai = allocateComponent<AI>(&e, s.type, s.state, s.lures, s.idle, s.idle, s.wander, s.wander, 300.0f,
                                   200.0f, 0.5f, 100.0f, 100.0f, s.facingLeft);
    e.addComponent(ai);
    ai->updateBoxes();
    ai->updateDetectionBox(Vec3(s.x, s.y), 0.0f);
    ai->updateSingBox(Vec3(s.x, s.y));
}

// A 32 x 32 lure; resting on ground when one is given.
inline void makeLure(Entity& e, LureType type, float x, float y, std::uint32_t placeNum, Entity* ground) {
    e.addComponent(allocateComponent<Transform>(&e, x, y));
    e.addComponent(allocateComponent<Renderer>(&e, std::string(), 32.0f, 32.0f));
    Collider* c =
        allocateComponent<Collider>(&e, 32.0f, 32.0f, Vec3(x, y), Vec3(), false, std::string(), false);
    c->update(Vec3(x, y));
    c->collidingWith = ground;
    e.addComponent(c);
    e.addComponent(allocateComponent<Body>(&e, true));
    Lure* lure = allocateComponent<Lure>(&e, type);
    lure->placeNum = placeNum;
    e.addComponent(lure);
}

// A static platform of the given width centred at x.
inline void makeGround(Entity& e, float x, float y, float width) {
    e.addComponent(allocateComponent<Transform>(&e, x, y));
    Collider* c =
        allocateComponent<Collider>(&e, width, 20.0f, Vec3(x, y), Vec3(), true, std::string(), false);
    c->update(Vec3(x, y));
    e.addComponent(c);
    e.addComponent(allocateComponent<Body>(&e, false));
}

} // namespace creaturetest
