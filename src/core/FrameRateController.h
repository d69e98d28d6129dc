// The frame clock: fixed steps of 1/60 s due each frame, a 1/60 s frame floor, and an
// average frame time for the FPS display. One per process, so free functions over file state.
#pragma once

#include <cstdint>

namespace tork {

// The fixed simulation step in seconds (1/60 s as a float); the dt of every system update.
float fixedDeltaTime();

namespace FrameRateController {

void start();
// First call of every frame: stamps the frame and takes every due step out of the accumulator.
void beginFrame();
// The steps due this frame, or 0 after a stall of more than 10 steps (those are dropped).
int getSteps();
// Last call of every frame: spins until 1/60 s has passed since beginFrame's stamp.
void endFrame();
float getFPS();

float getAverageFrameTime();
int getStepsDue();
float getAccumulator();

// Test seams. The clock returns nanoseconds; null restores the steady clock.
void setClock(std::int64_t (*nowNanoseconds)());
// Every frame takes exactly this many steps, whatever the clock says (the frame floor still
// holds), so that a run plays the same on a busy machine as on an idle one; 0 restores the
// clock's count.
void setStepsPerFrame(int steps);
void resetForTests();

} // namespace FrameRateController
} // namespace tork
