// The glyph atlas of one font: FreeType rasterises character codes 0 to 127 at 48 pixels and
// lays them side by side in one row of alpha texels. Only FreeType here; the upload is GL's.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/Glyph.h"

namespace tork {

class GlyphAtlas {
public:
    static constexpr int PIXEL_HEIGHT = 48;
    static constexpr int GLYPH_COUNT = 128;

    // Rasterises the font at path and builds the glyph table and the texels. A FreeType
    // failure is one line on the error stream; a font that cannot be opened, or of which
    // no glyph renders, leaves the atlas empty and returns false. A code that does not
    // render is reported and gets no glyph (it draws nothing and does not advance).
    bool load(const std::string& path);
    bool isLoaded() const { return loaded; }

    // The glyph of a byte; the empty glyph for bytes 128 to 255 and codes that did not render.
    const Glyph& getGlyph(char code) const;

    // Every glyph's textureId, once the texels are uploaded.
    void setTextureId(unsigned id);

    // Atlas size in texels and its alpha texels, row 0 on top, rows tightly packed. Texels
    // below a glyph shorter than the atlas are 0.
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const std::vector<unsigned char>& getPixels() const { return pixels; }
    // The texels are needed only until they are uploaded.
    void releasePixels() { std::vector<unsigned char>().swap(pixels); }

    std::unordered_map<char, Glyph> glyphs;

private:
    bool loaded = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

} // namespace tork
