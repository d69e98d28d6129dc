// Three steady-clock stamps of the frame clock, in nanoseconds.
#pragma once

#include <cstdint>

namespace tork {

class FrameTimer {
public:
    // Seconds between the stamp of this frame's start and the previous one.
    float getElapsedSeconds() const;

    std::int64_t start = 0;
    std::int64_t current = 0;
    std::int64_t previous = 0;
};

} // namespace tork
