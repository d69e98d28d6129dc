// Plays one Animator's animations: the state being shown, its frame and the time on it.
#pragma once

#include "graphics/Animation.h"

namespace tork {

class AnimationController {
public:
    // The time, state and loop fields of the inspector (src/editor/AnimatorPanel.cpp).
    void drawInspector();
    AnimationController() = default;
    explicit AnimationController(const AnimationMap& animations) : animations(animations) {}

    // Restarts at frame 0 with the loop flag of the new state's animation; the state already
    // playing is left alone. A state without an animation gets an empty one (so no loop).
    void setState(int newState);
    // The state's animation; a state without one gets an empty animation added for it.
    Animation& animationOf(int forState);
    // Advances by the fixed steps due this frame (the frame clock's count).
    void update();
    // Advances by steps fixed steps of 1/60 s. A frame is shown for at least its animation's
    // speed; the time left over when it changes is dropped, not carried over.
    void update(int steps);
    // The rectangle of the current frame of state's animation, or of state 0's when state has
    // none with frames. An index past the end of a shortened animation gives its last frame, and
    // with no frames anywhere the whole texture is shown; never null.
    const FrameUV* getCurrentFrame(int forState) const;

    float time = 0.0f; // seconds the current frame has been shown
    int frameIndex = 0;
    // Starts true, so a new Animator loops its first animation whatever that says.
    bool loop = true;
    int state = 0; // an animation::AnimState value
    AnimationMap animations;
};

} // namespace tork
