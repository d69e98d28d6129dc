/*
 * Checks how an AnimationController steps through the strip of its current state and which frame
 * rectangle it hands out. update takes a number of steps and moves the frame index once per
 * speed's worth of them. A looping animation wraps to frame 0, while a non-looping one holds its
 * last frame. setState restarts only on a real change of state. getCurrentFrame falls back to
 * state 0's strip, or to the whole texture, and clamps indices that lie outside the strip.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Enums.h"
#include "graphics/Animation.h"
#include "graphics/AnimationController.h"

using tork::AnimationController;
using tork::AnimationMap;
using tork::FrameUV;
namespace anim = tork::animation;

namespace {

AnimationMap oneAnimation(anim::AnimState state, int frames, float speed, bool loop) {
    AnimationMap map;
    tork::addAnimation(map, state, frames, speed, loop);
    return map;
}

// The frame index after each of steps single steps.
std::vector<int> frameTrace(AnimationController& c, int steps) {
    std::vector<int> trace;
    for (int i = 0; i < steps; ++i) {
        c.update(1);
        trace.push_back(c.frameIndex);
    }
    return trace;
}

// uv holds four (u, v) corners starting at the left top, so uv[0] is the frame's left edge; for
// frame 2 of a 4-frame strip it is 2/4 = 0.5.
float leftU(const FrameUV* frame) {
    return frame->uv[0];
}

TEST(AnimationControllerTest, SpeedOfThreeStepsAdvancesEveryThirdStepAndWraps) {
    AnimationController c(oneAnimation(anim::IDLE, 4, 0.05f, true));
    // With speed 0.05 the index moves on every third step: steps 3, 6 and 9 reach frames 1 to 3,
    // and step 12 wraps the 4-frame loop back to 0.
    const std::vector<int> expected = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1};
    EXPECT_EQ(frameTrace(c, 15), expected);
    EXPECT_EQ(c.time, 0.0f) << "the remainder is dropped at each advance";

    AnimationController many(oneAnimation(anim::IDLE, 4, 0.05f, true));
    // Six steps in one call are two speeds' worth, so the index lands on frame 2, as six single
    // steps would.
    many.update(6);
    EXPECT_EQ(many.frameIndex, 2) << "several due steps in one frame all count";
}

TEST(AnimationControllerTest, NonLoopingHoldsTheLastFrameAndStopsTheClock) {
    AnimationMap map = oneAnimation(anim::IDLE, 2, 1.0f, true);
    tork::addAnimation(map, anim::JUMP, 3, 0.05f, false);
    AnimationController c(map);
    c.setState(anim::JUMP);
    EXPECT_FALSE(c.loop);
    // Six steps would reach index 2 of the 3-frame strip, and since it does not loop it stays
    // there.
    c.update(6);
    EXPECT_EQ(c.frameIndex, 2);
    EXPECT_EQ(c.time, 0.0f);
    c.update(50);
    EXPECT_EQ(c.frameIndex, 2);
    EXPECT_EQ(c.time, 0.0f) << "time stops growing on the held frame";
}

TEST(AnimationControllerTest, NewControllerLoopsItsFirstAnimationWhateverItsFlag) {
    // Although the flag is false, the constructor plays the first animation looping; a speed of
    // 0.016 is passed by every single step, so the two frames alternate from the first step.
    AnimationController c(oneAnimation(anim::IDLE, 2, 0.016f, false));
    EXPECT_TRUE(c.loop);
    EXPECT_EQ(frameTrace(c, 3), (std::vector<int>{1, 0, 1}));
}

TEST(AnimationControllerTest, AnimationsOfOneFrameOrNoneNeverMove) {
    AnimationMap map = oneAnimation(anim::IDLE, 1, 0.01f, true);
    AnimationController c(map);
    c.update(10);
    EXPECT_EQ(c.frameIndex, 0);
    EXPECT_EQ(c.time, 0.0f);
    c.setState(anim::SWIM); // no animation at all
    c.update(10);
    EXPECT_EQ(c.frameIndex, 0);
    EXPECT_EQ(c.time, 0.0f);
    // The state shown gets an empty animation of its own, which the writers then list.
    ASSERT_EQ(c.animations.size(), 2u);
    const tork::Animation& added = c.animations.at(anim::SWIM);
    EXPECT_EQ(added.frames, 0);
    EXPECT_EQ(added.speed, 0.0f);
    EXPECT_FALSE(added.loop);
    EXPECT_TRUE(added.frameUVs.empty());
    EXPECT_FALSE(c.loop);
    // Drawing it shows state 0's frame and adds nothing more.
    EXPECT_EQ(c.getCurrentFrame(anim::JUMP), &c.animations.at(anim::IDLE).frameUVs[0]);
    EXPECT_EQ(c.animations.size(), 2u);
}

TEST(AnimationControllerTest, SetStateRestartsOnlyWhenTheStateChanges) {
    AnimationMap map = oneAnimation(anim::IDLE, 4, 0.05f, true);
    tork::addAnimation(map, anim::WALK, 4, 0.05f, true);
    AnimationController c(map);
    c.setState(anim::WALK);
    c.update(4);
    ASSERT_EQ(c.frameIndex, 1);
    const float time = c.time;
    c.setState(anim::WALK);
    EXPECT_EQ(c.frameIndex, 1);
    EXPECT_EQ(c.time, time);
    c.setState(anim::IDLE);
    EXPECT_EQ(c.state, anim::IDLE);
    EXPECT_EQ(c.frameIndex, 0);
    EXPECT_EQ(c.time, 0.0f);
    EXPECT_TRUE(c.loop);
    c.setState(anim::EAT);
    EXPECT_FALSE(c.loop) << "a state without an animation does not loop";
}

TEST(AnimationControllerTest, CurrentFrameIsAlwaysARectangleOfTheStrip) {
    AnimationMap map = oneAnimation(anim::IDLE, 4, 0.05f, true);
    tork::addAnimation(map, anim::WALK, 8, 0.05f, true);
    tork::addAnimation(map, anim::EAT, 0, 0.05f, true);
    AnimationController c(map);
    struct Case {
        const char* label;
        int state;
        int frameIndex;
        float left;
    } cases[] = {
        {"frame of the state", anim::WALK, 3, 0.375f},
        {"missing state uses state 0", anim::SWIM, 2, 0.5f},
        {"empty animation uses state 0", anim::EAT, 1, 0.25f},
        {"past the end of a shortened animation: its last frame", anim::IDLE, 7, 0.75f},
        {"a negative index: the first frame", anim::WALK, -2, 0.0f},
    };
    // WALK has 8 frames, so index 3 starts at 3/8 = 0.375; SWIM and the 0-frame EAT fall back to
    // IDLE's 4 frames (index 2 gives 0.5, index 1 gives 0.25); index 7 on IDLE clamps to frame 3
    // at 0.75, and -2 clamps to frame 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        c.frameIndex = k.frameIndex;
        const FrameUV* frame = c.getCurrentFrame(k.state);
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(leftU(frame), k.left);
    }

    // A controller with no animations still returns a non-null frame, one spanning the texture
    // from (0, 0) to (1, 1).
    AnimationController none;
    const FrameUV* whole = none.getCurrentFrame(anim::WALK);
    ASSERT_NE(whole, nullptr);
    const float expected[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(whole->uv[i], expected[i]) << "nothing anywhere shows the whole texture";
}

} // namespace
