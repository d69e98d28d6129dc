/*
 * Implements the Animator component: reading its animations from JSON, writing them back, and
 * playing them against the entity's Renderer. readAnimations builds the map and also gives texture
 * files of non-IDLE states to the Renderer already on the entity, so a Renderer added later misses
 * them. Each frame animate advances the controller, restarts it when the renderer's texture state
 * changed, and copies the current frame rectangle to the renderer. Writing lists states in sorted
 * order and, for a prefab instance, is skipped when the list matches its blueprint's.
 */
#include "graphics/Animator.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "core/NameTables.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "graphics/Renderer.h"

namespace tork {

namespace {

const char* const MEMBER = "AnimatorComponent";

// The animations of the file's array. A state other than IDLE also gives the entity's
// Renderer its texture; without a Renderer the texture has nowhere to go, which is reported,
// and the animation is kept all the same.
AnimationMap readAnimations(Entity& entity, const Json::Value& list, const std::string& where) {
    AnimationMap animations;
    // A null list reads as no animations without a message; any other value that is not an array
    // is reported.
    if (list.isNull()) return animations;
    if (!list.isArray()) {
        std::cerr << where << ": not an array; no animations read" << std::endl;
        return animations;
    }
    Renderer* renderer = entity.getComponent<Renderer>();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& element = list[i];
        if (!element.isObject()) {
            std::cerr << where << ": element " << i << " is not an object; skipped" << std::endl;
            continue;
        }
        std::string name;
        // An unknown state name skips the whole element, its texture included.
        json::readString(element, "state", name, where);
        auto found = animStateFromName().find(name);
        if (found == animStateFromName().end()) {
            std::cerr << where << ": element " << i << ": unknown state \"" << name << "\"; skipped"
                      << std::endl;
            continue;
        }
        const animation::AnimState state = found->second;
        // An IDLE element never adds a texture, even when it names a file; other states hand
        // theirs to the Renderer before the animation is built.
        if (state != animation::IDLE && element.isMember("filename")) {
            std::string file;
            json::readString(element, "filename", file, where);
            if (renderer)
                renderer->addTextureState(file, state);
            else
                std::cerr << where << ": \"" << entity.name << "\" has no Renderer; texture \"" << file
                          << "\" of state " << name << " not added" << std::endl;
        }
        // These start at 0, 0 and false, the values addAnimation gets when the reads leave them
        // unchanged.
        int frames = 0;
        float speed = 0.0f;
        bool loop = false;
        json::readInt(element, "frames", frames, where);
        json::readFloat(element, "speed", speed, where);
        json::readBool(element, "loop", loop, where);
        // A later element of the same state replaces an earlier one; addAnimation clamps the frame
        // count.
        addAnimation(animations, state, frames, speed, loop);
    }
    return animations;
}

} // namespace

Animator::Animator(Entity* owner, const AnimationMap& animations)
    : Component(owner), controller(animations) {}

Component* Animator::clone() const {
    return memory::create<Animator>(*this);
}

void Animator::setAnimState(int state) {
    // If the renderer's texture state differs from state, the next animate switches back to the
    // renderer's.
    lastRendererState = state;
    controller.setState(state);
}

bool Animator::hasAnimEnded() {
    // Example: a 4-frame animation has ended at frameIndex 3.
    return controller.frameIndex + 1 == controller.animationOf(controller.state).frames;
}

void Animator::animate(Renderer& renderer, int steps) {
    // An inactive renderer's animation neither advances nor follows its state, so it resumes where
    // it stopped.
    if (!renderer.getActive()) return;
    // The update comes before the state check, so on a frame where the renderer switches, the old
    // animation's steps are taken and then reset by setState.
    controller.update(steps);
    // The renderer's state leads: scripts and creatures change what is shown only through it.
    const int shown = renderer.getTextureState();
    if (shown != lastRendererState) {
        lastRendererState = shown;
        controller.setState(shown);
    }
    // getCurrentFrame never returns null, so the dereference holds even for a state without
    // frames.
    renderer.setFrameUVs(*controller.getCurrentFrame(shown));
}

void Animator::setAnimation(int state, const Animation& animation) {
    // Only the map changes: the playing index is kept (getCurrentFrame clamps it) and the loop
    // flag stays the old one until the next state change.
    controller.animations[static_cast<animation::AnimState>(state)] = animation;
}

void Animator::removeAnimation(int state) {
    // Erasing the playing state leaves the controller on it; its next update adds an empty entry
    // for it again.
    controller.animations.erase(static_cast<animation::AnimState>(state));
}

void Animator::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value list = animationList();
    // An instance whose animations are its blueprint's writes none, so that it keeps following
    // the blueprint; one the animation editor changed writes its whole list.
    if (owner && !owner->prefabName.empty())
        if (const Entity* blueprint = findBlueprint(owner->prefabName))
            if (const Animator* reference = blueprint->getComponent<Animator>())
                if (reference != this && reference->animationList() == list) return;
    entityObject[MEMBER] = list;
}

Json::Value Animator::animationList() const {
    // Without an owner the name is empty and no texture files are written.
    const std::string entityName = owner ? owner->name : std::string();
    const Renderer* renderer = owner ? owner->getComponent<Renderer>() : nullptr;

    // The map's own order changes with its history; state order keeps saved files stable.
    std::vector<animation::AnimState> states;
    states.reserve(controller.animations.size());
    for (const auto& entry : controller.animations)
        states.push_back(entry.first);
    std::sort(states.begin(), states.end());

    Json::Value list(Json::arrayValue);
    for (animation::AnimState state : states) {
        auto name = animStateToName().find(state);
        if (name == animStateToName().end()) {
            std::cerr << MEMBER << " of \"" << entityName << "\": state " << static_cast<int>(state)
                      << " has no name; its animation is not written" << std::endl;
            continue;
        }
        const Animation& a = controller.animations.at(state);
        Json::Value element(Json::objectValue);
        element["state"] = name->second;
        // Without a file for the state the key is left out, so reading adds no texture.
        if (const char* file = renderer ? renderer->getTextureFile(state) : nullptr)
            element["filename"] = resRelativePath(file);
        element["frames"] = a.frames;
        // The float widens to double exactly.
        element["speed"] = static_cast<double>(a.speed);
        element["loop"] = a.loop;
        list.append(element);
    }
    return list;
}

void Animator::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // A failed allocation returns null and the entity is left without an Animator.
    if (Component* animator = readBlueprint(entity, object, ctx))
        entity.addComponent(static_cast<Animator*>(animator));
}

Component* Animator::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const AnimationMap animations = readAnimations(entity, object, where);
    Animator* animator = allocateComponent<Animator>(&entity, animations);
    if (!animator)
        std::cerr << where << ": no memory for the Animator of \"" << entity.name << "\"" << std::endl;
    return animator;
}

void Animator::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    Animator* animator = entity.getComponent<Animator>();
    if (!animator) return;
    const std::string where = ctx.whereFor(MEMBER);
    // Checked here because readAnimations reads a null list as empty, which would wipe the
    // blueprint's animations.
    if (!object.isArray()) {
        std::cerr << where << ": not an array; the blueprint's animations stay" << std::endl;
        return;
    }
    // As a freshly read Animator: the new map, played from state 0.
    animator->controller = AnimationController(readAnimations(entity, object, where));
    animator->lastRendererState = 0;
}

} // namespace tork
