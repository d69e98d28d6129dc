// Plays one Animator's animations: the state being shown, its frame and the time on it.
#pragma once

#include "graphics/Animation.h"

namespace tork {

class AnimationController {
public:
    AnimationController() = default;
    explicit AnimationController(const AnimationMap& animations) : animations(animations) {}

    float time = 0.0f; // seconds the current frame has been shown
    int frameIndex = 0;
    // Starts true, so a new Animator loops its first animation whatever that says.
    bool loop = true;
    int state = 0; // an animation::AnimState value
    AnimationMap animations;
};

} // namespace tork
