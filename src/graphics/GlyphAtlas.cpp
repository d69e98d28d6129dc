/*
 * Builds a one-row atlas of one-byte texels from a font file with FreeType. load reads the file
 * whole and renders each code below GLYPH_COUNT at PIXEL_HEIGHT. It copies each bitmap into a
 * tight alpha buffer, lays the bitmaps left to right in pixels (width is the sum of their widths,
 * height the tallest), and gives each Glyph its uv rectangle. setTextureId stamps one id on the
 * glyphs already present; load starts them at 0, so it must come after a successful load. getGlyph
 * returns a shared all-zero Glyph for a code that has none.
 */
#include "graphics/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <iostream>

#include "core/FileReader.h"

namespace tork {

namespace {

// One rendered code between FreeType and the atlas: its alpha rows, tightly packed.
struct Bitmap {
    char code = 0;
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> alpha;
};

// FreeType's rows may be padded, stored bottom-up (negative pitch) or one bit a texel.
bool copyBitmap(const FT_Bitmap& source, Bitmap& out) {
    out.width = static_cast<int>(source.width);
    out.rows = static_cast<int>(source.rows);
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
    if (out.alpha.empty()) return true;
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY && source.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    const int pitch = source.pitch;
    // With a negative pitch the top row lies last in memory, rows - 1 pitches past buffer, and r
    // walks back from it.
    const unsigned char* first = pitch >= 0 ? source.buffer : source.buffer - pitch * (out.rows - 1);
    for (int r = 0; r < out.rows; ++r) {
        const unsigned char* row = first + static_cast<std::ptrdiff_t>(pitch) * r;
        unsigned char* to = out.alpha.data() + static_cast<size_t>(r) * static_cast<size_t>(out.width);
        if (source.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(to, row, static_cast<size_t>(out.width));
        } else {
            // Bit 7 of each byte is the leftmost texel: c = 10 reads byte 1 with mask 0x20.
            for (int c = 0; c < out.width; ++c)
                to[c] = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
        }
    }
    return true;
}

} // namespace

const Glyph& GlyphAtlas::getGlyph(char code) const {
    static const Glyph empty;
    auto it = glyphs.find(code);
    return it == glyphs.end() ? empty : it->second;
}

void GlyphAtlas::setTextureId(unsigned id) {
    for (auto& entry : glyphs)
        entry.second.textureId = id;
}

bool GlyphAtlas::load(const std::string& path) {
    // Everything is cleared first, so any failure below leaves an empty, unloaded atlas.
    glyphs.clear();
    pixels.clear();
    width = 0;
    height = 0;
    loaded = false;

    // Read through the shared reader, so a FIFO or a device named as the font never blocks;
    // FreeType reads from these bytes until the face is done.
    std::string bytes;
    std::string reason;
    if (!FileReader::read(path, FileReader::FONT_LIMIT, bytes, reason)) {
        std::cerr << "ERROR::FREETYPE: Failed to load font " << path << ": " << reason << std::endl;
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::cerr << "ERROR::FREETYPE: Could not init FreeType Library" << std::endl;
        return false;
    }
    FT_Face face = nullptr;
    // FreeType reads from bytes without copying them, so the face is freed below, before bytes
    // goes out of scope.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
        std::cerr << "ERROR::FREETYPE: Failed to load font " << path << std::endl;
        FT_Done_FreeType(library);
        return false;
    }

    std::vector<Bitmap> bitmaps;
    // A failed size still frees the face and library below, and it leaves no glyphs.
    const bool sized = FT_Set_Pixel_Sizes(face, 0, PIXEL_HEIGHT) == 0;
    if (!sized) {
        std::cerr << "ERROR::FREETYPE: Failed to load font " << path << ": no " << PIXEL_HEIGHT
                  << "-pixel size" << std::endl;
    } else {
        for (int code = 0; code < GLYPH_COUNT; ++code) {
            Bitmap bitmap;
            bitmap.code = static_cast<char>(code);
            // A code that fails to render or has an unsupported pixel mode is reported and left
            // out; the other codes still load.
            if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0 ||
                !copyBitmap(face->glyph->bitmap, bitmap)) {
                std::cerr << "Cannot load Glyph " << code << " of " << path << std::endl;
                continue;
            }
            Glyph glyph;
            glyph.size = Vec2(static_cast<float>(bitmap.width), static_cast<float>(bitmap.rows));
            glyph.bearing = Vec2(static_cast<float>(face->glyph->bitmap_left),
                                 static_cast<float>(face->glyph->bitmap_top));
            glyph.advance = static_cast<unsigned>(face->glyph->advance.x);
            // Glyphs without pixels, such as a space, are kept for their advance; they add nothing
            // to width or height.
            glyphs.emplace(bitmap.code, glyph);
            width += bitmap.width;
            if (bitmap.rows > height) height = bitmap.rows;
            bitmaps.push_back(std::move(bitmap));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    if (width <= 0 || height <= 0) {
        // A failed size was reported already; this message covers a font that loaded but where
        // every bitmap was empty.
        if (sized)
            std::cerr << "ERROR::FREETYPE: Failed to load font " << path << ": no glyph has pixels"
                      << std::endl;
        glyphs.clear();
        width = 0;
        height = 0;
        return false;
    }

    // Every glyph sits at the top of the single row; uv1 leaves out the rows below it.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int offset = 0;
    for (const Bitmap& bitmap : bitmaps) {
        // operator[] finds the entry made while rendering, since every kept bitmap was emplaced.
        Glyph& glyph = glyphs[bitmap.code];
        // Example: widths 5 and 7 give an atlas width of 12. The second glyph spans u 5/12 to
        // 12/12 and, with 10 of 14 rows, v 0 to 10/14.
        glyph.uv0 = Vec2(static_cast<float>(offset) / static_cast<float>(width), 0.0f);
        glyph.uv1 = Vec2(static_cast<float>(offset + bitmap.width) / static_cast<float>(width),
                         static_cast<float>(bitmap.rows) / static_cast<float>(height));
        for (int r = 0; r < bitmap.rows; ++r)
            std::memcpy(pixels.data() + static_cast<size_t>(r) * static_cast<size_t>(width) +
                            static_cast<size_t>(offset),
                        bitmap.alpha.data() + static_cast<size_t>(r) * static_cast<size_t>(bitmap.width),
                        static_cast<size_t>(bitmap.width));
        offset += bitmap.width;
    }
    loaded = true;
    return true;
}

} // namespace tork
