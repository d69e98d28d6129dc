/*
 * Clamps the frame count into 0 .. MAX_ANIMATION_FRAMES, cuts the texture into that many equal
 * vertical slices, and stores the result in the map.
 */
#include "graphics/Animation.h"

#include <iostream>

namespace tork {

void addAnimation(AnimationMap& animations, animation::AnimState state, int frames, float speed, bool loop) {
    if (frames < 0) {
        std::cerr << "addAnimation: negative frame count " << frames << " for state " << state << "; using 0"
                  << std::endl;
        frames = 0;
    } else if (frames > MAX_ANIMATION_FRAMES) {
        std::cerr << "addAnimation: frame count " << frames << " for state " << state << " is above "
                  << MAX_ANIMATION_FRAMES << "; using " << MAX_ANIMATION_FRAMES << std::endl;
        frames = MAX_ANIMATION_FRAMES;
    }
    Animation a;
    a.frames = frames;
    a.speed = speed;
    a.loop = loop;
    a.frameUVs.reserve(static_cast<std::size_t>(frames));
    // The slice width is a float computed once, so every frame's edges come from one value.
    const float c = frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float d = static_cast<float>(i) * c;
        // With 4 frames c is 0.25, so frame 2 spans u 0.5 to 0.75 and v 0 to 1, its corners in
        // FrameUV order.
        a.frameUVs.push_back(FrameUV{{d, 0.0f, d + c, 0.0f, d + c, 1.0f, d, 1.0f}});
    }
    // A count of 0 stores an animation with no rectangles.
    animations[state] = std::move(a);
}

} // namespace tork
