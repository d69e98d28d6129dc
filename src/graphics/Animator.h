// The component that holds an entity's sprite-strip animation for each animation state and
// the controller that plays them ("AnimatorComponent").
#pragma once

#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "graphics/Animation.h"
#include "graphics/AnimationController.h"

namespace tork {

class Entity;
class Renderer;

class Animator : public Component {
public:
    Animator(Entity* owner, const AnimationMap& animations);
    Animator(const Animator& other) = default;

    Component* clone() const override;
    void drawInspector() override; // src/editor/AnimatorPanel.cpp
    // Writes "AnimatorComponent": one element per animation, in state order, with the file
    // the owner's Renderer records for the state. A prefab instance writes it only when that
    // list differs from its blueprint's.
    void serialize(Json::Value& entityObject) const override;

    // Full and blueprint modes read alike. A prefab entry's list (written when the animation
    // editor changed the instance's animations) replaces the clone's whole map.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    // Plays state from its first frame (unless it is already playing) and records it as the
    // state last switched to.
    void setAnimState(int state);
    // Back to frame 0; the time on the frame is kept.
    void resetFrameIndex() { controller.frameIndex = 0; }
    // The playing animation shows its last frame; false for a state without an animation.
    bool hasAnimEnded();

    // One frame of the graphics system's animation pass for an active renderer: advances by
    // steps fixed steps, follows the renderer's texture state when it changed, and gives the
    // renderer the rectangle of the current frame. An inactive renderer is left alone.
    void animate(Renderer& renderer, int steps);

    // Replaces the animation of state with a copy of animation.
    void setAnimation(int state, const Animation& animation);
    // Forgets the animation of state; a state without one is left alone.
    void removeAnimation(int state);
    const AnimationMap& getAnimations() const { return controller.animations; }

    AnimationController controller;
    int lastRendererState = 0; // the Renderer texture state last switched to

private:
    Json::Value animationList() const;
};

} // namespace tork
