// Sprite-strip animations: every frame of one animation lies side by side in one texture, and
// a frame is the texture rectangle the quad shows while it plays.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/Enums.h"

namespace tork {

// The texture coordinates of one frame: (u, v) for the corners bottom-left, bottom-right,
// top-right, top-left, the corner order of QuadMesh.
struct FrameUV {
    float uv[8] = {};
};

struct Animation {
    int frames = 0;
    float speed = 0.0f; // seconds each frame is shown
    bool loop = false;  // start over after the last frame; otherwise hold it
    std::vector<FrameUV> frameUVs;
};

using AnimationMap = std::unordered_map<animation::AnimState, Animation>;

// More frames than any strip texture can hold; a file asking for more is cut to this.
constexpr int MAX_ANIMATION_FRAMES = 4096;

// Stores under state an animation of frames equal slices of the texture, left to right, each
// the full height; replaces what was there. A negative count is taken as 0 and a count above
// MAX_ANIMATION_FRAMES as that, each reported in one line.
void addAnimation(AnimationMap& animations, animation::AnimState state, int frames, float speed, bool loop);

} // namespace tork
