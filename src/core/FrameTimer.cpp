/*
 * Converts the nanosecond stamps' difference into seconds as a float.
 */
#include "core/FrameTimer.h"

namespace tork {

float FrameTimer::getElapsedSeconds() const {
    return static_cast<float>(current - previous) / 1000000.0f / 1000.0f;
}

} // namespace tork
