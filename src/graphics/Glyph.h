// One entry of the glyph atlas: where a character's bitmap sits in the atlas texture and how
// it is placed against the pen. A character without a glyph reads as an all-zero Glyph.
#pragma once

#include "core/Vector2D.h"

namespace tork {

struct Glyph {
    unsigned textureId = 0; // the atlas texture, the same for every glyph
    Vec2 size;              // bitmap width and rows, pixels
    Vec2 bearing;           // bitmap left and top offsets from the pen, pixels
    unsigned advance = 0;   // horizontal advance in 1/64 pixel
    Vec2 uv0;               // atlas coordinates of the top-left texel
    Vec2 uv1;               // atlas coordinates of the bottom-right texel
};

} // namespace tork
