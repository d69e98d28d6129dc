// The component that holds an entity's sprite-strip animation for each animation state and
// the controller that plays them ("AnimatorComponent").
#pragma once

#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "graphics/Animation.h"
#include "graphics/AnimationController.h"

namespace tork {

class Entity;

class Animator : public Component {
public:
    Animator(Entity* owner, const AnimationMap& animations);
    Animator(const Animator& other) = default;

    Component* clone() const override;
    // Writes "AnimatorComponent": one element per animation, in state order, with the file
    // the owner's Renderer records for the state. The same form for prefab instances.
    void serialize(Json::Value& entityObject) const override;

    // Full and blueprint modes read alike; prefab entries keep the blueprint's animations.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    // Replaces the animation of state with a copy of animation.
    void setAnimation(int state, const Animation& animation);
    // Forgets the animation of state; a state without one is left alone.
    void removeAnimation(int state);
    const AnimationMap& getAnimations() const { return controller.animations; }

    AnimationController controller;
    int lastRendererState = 0; // the Renderer texture state last switched to
};

} // namespace tork
