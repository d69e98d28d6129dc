#include "graphics/AnimationController.h"

#include "core/FrameRateController.h"

namespace tork {

namespace {

// The one step the whole game counts in: 1/60 s as a float.
constexpr float STEP_SECONDS = 0.016666668f;

// Looks without adding: the frame shown falls back to state 0 rather than making an entry.
const Animation* find(const AnimationMap& animations, int state) {
    auto it = animations.find(static_cast<animation::AnimState>(state));
    return it == animations.end() ? nullptr : &it->second;
}

const FrameUV WHOLE_TEXTURE{{0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f}};

} // namespace

void AnimationController::setState(int newState) {
    if (newState == state) return;
    time = 0.0f;
    frameIndex = 0;
    state = newState;
    loop = animationOf(newState).loop;
}

Animation& AnimationController::animationOf(int forState) {
    // A state without an animation gets an empty one (no frames, no loop) that stays in the map,
    // so the Animator's writer and the animation editor list every state it was asked to show.
    return animations[static_cast<animation::AnimState>(forState)];
}

void AnimationController::update() {
    update(FrameRateController::getSteps());
}

void AnimationController::update(int steps) {
    for (int i = 0; i < steps; ++i) {
        const Animation& a = animationOf(state);
        if (a.frames <= 1) continue;
        if (!loop && frameIndex == a.frames - 1) return;
        time += STEP_SECONDS;
        if (time >= a.speed) {
            ++frameIndex;
            if (frameIndex >= a.frames) frameIndex = 0;
            time = 0.0f;
        }
    }
}

const FrameUV* AnimationController::getCurrentFrame(int forState) const {
    const Animation* a = find(animations, forState);
    if (!a || a->frameUVs.empty()) a = find(animations, 0);
    if (!a || a->frameUVs.empty()) return &WHOLE_TEXTURE;
    // The editor may swap in a shorter animation while a later frame plays.
    const int last = static_cast<int>(a->frameUVs.size()) - 1;
    const int index = frameIndex < 0 ? 0 : (frameIndex > last ? last : frameIndex);
    return &a->frameUVs[static_cast<std::size_t>(index)];
}

} // namespace tork
