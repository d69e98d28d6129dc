/*
 * Drives the in-game pointer entity. init builds a Transform, a Renderer with a texture state per
 * picture and an Animator with a clip per picture; update then runs once a frame: it swaps between
 * idle and pressed pictures, writes position, tilt and scale to the Transform and, when enabled,
 * acts with the glove or the hammer. The glove's state lives in heldEntity, heldId and holding,
 * and every touch of a held lure goes through heldLure, which finds it again in the factory's
 * lists by address and number. Hammer blows share one global counter across all rocks.
 */
#include "game/CursorObject.h"

#include <algorithm>
#include <iostream>

#include "audio/Sound.h"
#include "core/Enums.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Animation.h"
#include "graphics/Animator.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "platform/InputSystem.h"
#include "platform/PlatformWindow.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/ParticleSystem.h"

namespace tork {

// Reset to 0 only when a blow breaks a rock, so hits on different rocks add up: four on one rock
// and then one on another break the second.
std::int16_t hammerHitCount = 0;

namespace {

constexpr int LEFT_MOUSE = 1;

// The pictures: animation state and texture state at once.
struct Picture {
    int number;
    int frames;
    float speed;
    const char* texture; // null: the texture given to init
};
// Picture 4 has no entry because the pressed hammer keeps picture 3 and only tilts; picture 0
// draws the texture passed to init, so it adds no texture state.
constexpr Picture PICTURES[] = {
    {0, 4, 0.2f, nullptr},
    {1, 1, 0.0f, "res/graphics/item/item_glove_grab.png"},
    {2, 1, 0.0f, "res/graphics/item/item_glove_release.png"},
    {3, 3, 0.07f, "res/graphics/item/item_hammer_tool_sheet.png"},
    {5, 8, 0.07f, "res/graphics/item/item_trampoline_tool_sheet.png"},
    {6, 1, 0.0f, "res/graphics/item/item_trampoline_press.png"},
    {7, 1, 0.0f, "res/graphics/item/item_foodbait_corn.png"},
    {8, 1, 0.0f, "res/graphics/item/item_foodbait_apple.png"},
    {9, 1, 0.0f, "res/graphics/item/item_foodbait_fly_static.png"},
};

// Hammer pressed: only the tilt changes, the hammer's picture stays.
constexpr int HAMMER_PRESSED = 4;

// -1 for a value outside the named ones; setState then keeps the picture it had.
int idlePicture(CursorState s) {
    switch (s) {
    case CursorState::GLOVE:
        return 2;
    case CursorState::HAMMER:
        return 3;
    case CursorState::TRAMPOLINE:
        return 5;
    case CursorState::CORN:
        return 7;
    case CursorState::APPLE:
        return 8;
    case CursorState::FLY:
        return 9;
    }
    return -1;
}

float cameraZoom() {
    GameCamera* camera = GameCamera::getInstance();
    return camera ? camera->zoom : 1.0f;
}

Entity* firstInLayer(const Vec3& p, const char* layer) {
    collision::CollisionSystem* collision = collision::CollisionSystem::get();
    return collision ? collision->getEntityAtPoint(p, layer) : nullptr;
}

void spawnEffect(const Vec3& p, const char* name) {
    if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
        particles->spawnParticleAt(p, name, 0, false);
}

void play(SOUND_ID id) {
    if (Sound* sound = Sound::getInstance()) sound->playMusic(id);
}

// Address and number must both match: an entity built at a freed lure's address carries a
// different id and is not taken for the held one.
bool contains(const std::vector<Entity*>& list, const Entity* entity, std::uint32_t id) {
    return std::any_of(list.begin(), list.end(), [&](const Entity* e) { return e == entity && e->id == id; });
}

} // namespace

CursorObject::CursorObject() : Entity(true, false) {}

CursorObject::~CursorObject() {
    if (Graphics* graphics = Graphics::get())
        if (id != NO_ID) graphics->removeEntity(id);
}

void CursorObject::init(const std::string& texture, float width, float height) {
    // A repeated init keeps the components from the first call, so texture states and clips are
    // never added twice.
    if (!initialized) {
        initialized = true;
        addComponent(allocateComponent<Transform>(this, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
        if (Renderer* renderer =
                allocateComponent<Renderer>(this, texture, width, height, "BasicTexShader", 3, 0)) {
            // Each picture with its own file becomes a texture state under its picture number, so
            // texture state n and clip n name the same picture.
            for (const Picture& picture : PICTURES)
                if (picture.texture) renderer->addTextureState(picture.texture, picture.number);
            renderer->setActive(false); // shown by the scene in PLAY
            addComponent(renderer);
        }
        AnimationMap clips;
        for (const Picture& picture : PICTURES)
            addAnimation(clips, static_cast<animation::AnimState>(picture.number), picture.frames,
                         picture.speed, true);
        addComponent(allocateComponent<Animator>(this, clips));
    }
    if (factory::EntityFactory* factory = factory::EntityFactory::get()) id = factory->takeId();
    if (Graphics* graphics = Graphics::get()) graphics->addEntity(this);
    zoom = cameraZoom();
    // A level change has freed whatever the glove held.
    forgetHeld();
    buttonHeld = false;
    state = CursorState::GLOVE;
    setAnimation(2);
}

void CursorObject::setAnimation(int n) {
    // Bait pictures 7 to 9 draw at 0.75, tool pictures 3 to 6 at 1.8 and glove pictures 0 to 2 at
    // 1, all times the zoom: picture 5 at zoom 2 gives a scale factor of 3.6.
    const float factor = n >= 7 && n <= 9 ? 0.75f : n >= 3 && n <= 6 ? 1.8f : 1.0f;
    scaleFactor = factor * zoom;
    tilt = 0.0f;
    // The pressed hammer keeps the clip and texture of picture 3 and only tilts, though its scale
    // factor is still worked out as for a tool.
    if (n == HAMMER_PRESSED) {
        tilt = 0.6f;
        return;
    }
    if (Animator* animator = getComponent<Animator>()) {
        animator->controller.state = n;
        animator->setAnimState(n);
    }
    if (Renderer* renderer = getComponent<Renderer>()) renderer->setTextureState(n);
}

void CursorObject::setState(CursorState s) {
    // The glove's hold ends with its tool; the hammer reuses the pointer for rocks.
    if (holding && s != CursorState::GLOVE) releaseHeld();
    state = s;
    const int picture = idlePicture(s);
    if (picture >= 0) setAnimation(picture);
}

void CursorObject::updateSize() {
    zoom = cameraZoom();
    // Re-applying the current state rescales its picture to the new zoom; a glove's hold survives,
    // since the state does not change.
    setState(state);
}

void CursorObject::setActive(bool b) {
    active = b;
    if (Renderer* renderer = getComponent<Renderer>()) renderer->setActive(b);
    platform::showCursor(!b);
}

bool CursorObject::leftTriggered() const {
    const input::InputSystem* input = input::InputSystem::get();
    return input && input->getKeyTrigger(LEFT_MOUSE);
}

bool CursorObject::leftDown() const {
    const input::InputSystem* input = input::InputSystem::get();
    return input && input->getKeyDown(LEFT_MOUSE);
}

void CursorObject::update(const Vec3& position) {
    const bool triggered = leftTriggered();
    const bool down = leftDown();
    // A press swaps to the tool's pressed picture (glove 1, hammer tilt, trampoline 6); the bait
    // tools keep theirs.
    if (triggered) {
        switch (state) {
        case CursorState::GLOVE:
            buttonHeld = true;
            setAnimation(1);
            break;
        case CursorState::HAMMER:
            buttonHeld = true;
            setAnimation(HAMMER_PRESSED);
            break;
        case CursorState::TRAMPOLINE:
            buttonHeld = true;
            setAnimation(6);
            break;
        default:
            break;
        }
    }
    // On release the idle picture returns; for bait states picture is -1, but buttonHeld is never
    // set for them.
    if (buttonHeld && !down) {
        const int picture = state == CursorState::GLOVE        ? 2
                            : state == CursorState::HAMMER     ? 3
                            : state == CursorState::TRAMPOLINE ? 5
                                                               : -1;
        if (picture >= 0) {
            setAnimation(picture);
            buttonHeld = false;
        }
    }
    // Written every frame, enabled or not; setRotation and setScale are absolute and reach the
    // children too.
    if (Transform* transform = getComponent<Transform>()) {
        transform->position = position;
        transform->setRotation(tilt);
        transform->setScale(scaleFactor, scaleFactor);
    }
    // Until scripts enable the cursor it only follows the mouse and changes pictures; trampoline
    // and bait tools have no action here.
    if (!enabled) return;
    if (state == CursorState::GLOVE)
        useGlove(position);
    else if (state == CursorState::HAMMER)
        useHammer(position);
}

Entity* CursorObject::heldLure() const {
    if (!heldEntity) return nullptr;
    const factory::EntityFactory* factory = factory::EntityFactory::get();
    if (!factory) return nullptr;
    // Searched from the factory's side: a lure freed with its level is never read through the
    // stale pointer.
    if (contains(factory->getActiveEntities(), heldEntity, heldId) ||
        contains(factory->getPendingDestroy(), heldEntity, heldId))
        return heldEntity;
    // A pooled lure counts only while its number still matches heldId.
    for (const auto& pool : factory->getPools())
        if (std::find(pool.second.begin(), pool.second.end(), heldEntity) != pool.second.end() &&
            heldEntity->id == heldId)
            return heldEntity;
    return nullptr;
}

void CursorObject::releaseHeld() {
    // Only a lure the glove holds is touched; after a hammer blow heldEntity names a rock with
    // holding false, and the rock is just forgotten.
    if (holding)
        if (Entity* lure = heldLure()) {
            if (Lure* l = lure->getComponent<Lure>()) l->grabbed = false;
            if (Collider* collider = lure->getComponent<Collider>()) collider->setActive(true);
            settleLetGo(*lure);
        }
    forgetHeld();
}

// Let go inside the ground, a lure would be below where a platform holds things up and fall
// through it for ever: it is set on the ground's top instead. Let go inside a rock, the rock
// would push it out sideways, maybe into a gap by a wall where nothing holds it up.
void CursorObject::settleLetGo(Entity& lure) {
    if (collision::CollisionSystem* collision = collision::CollisionSystem::get())
        collision->settlePlaced(lure);
}

void CursorObject::forgetHeld() {
    heldEntity = nullptr;
    heldId = NO_ID;
    holding = false;
}

void CursorObject::useGlove(const Vec3& p) {
    if (holding) {
        Entity* lure = heldLure();
        const factory::EntityFactory* factory = factory::EntityFactory::get();
        // Destroyed, pooled or unloaded while held: let it go.
        if (!lure || !lure->active || !factory || !contains(factory->getActiveEntities(), lure, heldId)) {
            releaseHeld();
            return;
        }
        // The lure sits at the mouse with its velocity zeroed, so it neither falls nor keeps speed
        // to carry into the drop.
        if (Transform* transform = lure->getComponent<Transform>()) transform->position = p;
        if (Body* body = lure->getComponent<Body>()) body->velocity = Vec3(0.0f, 0.0f, 0.0f);
        if (!leftDown()) {
            play(sound_INGAME_droppinglure);
            if (Lure* l = lure->getComponent<Lure>()) {
                l->grabbed = false;
                l->updatePlaceNum();
            }
            if (Collider* collider = lure->getComponent<Collider>()) collider->setActive(true);
            settleLetGo(*lure);
            forgetHeld();
        }
        return;
    }
    if (!leftTriggered()) return;

    // Frogs come before lures at the same point; a frog is not carried: holding stays false and
    // heldEntity only names it.
    heldEntity = firstInLayer(p, "FROG");
    heldId = heldEntity ? heldEntity->id : NO_ID;
    if (heldEntity) {
        // The state is written directly: no entry actions, sounds or callbacks.
        if (AI* ai = heldEntity->getComponent<AI>()) {
            // A meal cut short lets its lure go, or it would stay claimed for the rest of the level.
            if (ai->state == AIState::EATING_LURE)
                if (ai::AISystem* creatures = ai::AISystem::get()) creatures->releaseMeal(*ai);
            // A frog without a passenger starts singing; one carrying a creature dismounts with a
            // star burst unless it is swimming, in which case nothing changes.
            if (!ai->carryingCreature) {
                ai->state = SINGING;
                ai->stateTime = 0.0f;
                ai->lastEffectTime = 0.0f;
            } else if (ai->state != SWIMMING) {
                ai->state = DISMOUNT;
                ai->stateTime = 0.0f;
                ai->lastEffectTime = 0.0f;
                if (const Transform* transform = heldEntity->getComponent<Transform>())
                    spawnEffect(transform->position, "STAR_BURST");
            }
        }
        return;
    }
    for (const char* layer : {"CORN", "APPLE", "FLY"}) {
        heldEntity = firstInLayer(p, layer);
        if (heldEntity) break;
    }
    if (!heldEntity) return;
    heldId = heldEntity->id;
    Lure* lure = heldEntity->getComponent<Lure>();
    // A lure being eaten, or an entity of those layers without a Lure, stays named but is not
    // held, so the next press searches again.
    if (!lure || lure->beingEaten) return;
    holding = true;
    lure->grabbed = true;
    lure->landed = false;
    // The collider is off while carried and its last contact cleared; the drop turns it back on.
    if (Collider* collider = heldEntity->getComponent<Collider>()) {
        collider->collidingWith = nullptr;
        collider->setActive(false);
    }
}

void CursorObject::useHammer(const Vec3& p) {
    if (!leftTriggered()) return;
    // The hammer reuses heldEntity and heldId for the rock under the pointer without setting
    // holding.
    heldEntity = firstInLayer(p, "ROCK");
    heldId = heldEntity ? heldEntity->id : NO_ID;
    // Both effects and the HAMMER_HIT entity go to this point, 30 less in x and 15 less in y than
    // the pointer.
    const Vec3 strike(p.x - 30.0f, p.y - 15.0f, p.z);
    if (!heldEntity) {
        spawnEffect(strike, "PS_Hammer_Miss");
        return;
    }
    ++hammerHitCount;
    spawnEffect(strike, "PS_Rock");
    factory::EntityFactory* factory = factory::EntityFactory::get();
    Entity* hit = factory ? factory->activateGameObjectFromPool("HAMMER_HIT") : nullptr;
    if (Transform* transform = hit ? hit->getComponent<Transform>() : nullptr) {
        transform->position = strike;
    } else {
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::cerr
                << "Cursor: the pool \"HAMMER_HIT\" has no entity with a Transform; hammer hits show no "
                   "effect (reported once)"
                << std::endl;
        }
    }
    play(sound_INGAME_hammersmash);
    if (GameCamera* camera = GameCamera::getInstance()) camera->shake(0.5f, 5.0f);
    // With HITS_TO_BREAK at 5, the blow that takes the count from 4 to 5 destroys this rock and
    // starts the count again at 0.
    if (hammerHitCount >= HITS_TO_BREAK) {
        if (factory) factory->destroy(heldEntity);
        forgetHeld();
        hammerHitCount = 0;
    }
}

} // namespace tork
