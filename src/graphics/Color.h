// An RGBA colour in 0 .. 1, for debug outlines and lines.
#pragma once

namespace tork {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

} // namespace tork
