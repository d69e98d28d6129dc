/*
 * Reads DDS textures compressed as DXT1, DXT3 or DXT5 and turns their block data upside down.
 * loadDDS reads the file and checks the magic. parseDDS checks the header, the size and the mip
 * chain, then copies exactly the bytes the levels need and hands the copy to flipDDSImage. The
 * flip works one mip level at a time: each 4 x 4 block has its pixel rows reversed in place, then
 * whole rows of blocks are swapped top to bottom.
 */
#include "graphics/DDSImage.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>

#include "core/FileReader.h"

namespace tork {

namespace {

// The size a DDS header states for itself, checked against the file.
constexpr std::uint32_t DDS_HEADER_SIZE = 124;
// Caps each side so the int casts below stay in range and the 64-bit byte sums cannot overflow.
constexpr std::uint32_t MAX_SIDE = 65536;

// Little-endian, as DDS stores its fields: bytes 01 00 00 00 read as 1.
std::uint32_t readU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Levels a w x h image has from full size down to 1 x 1.
int fullChainLength(std::uint32_t w, std::uint32_t h) {
    // Example: for 256 x 64 the side halves eight times from 256 to 1, giving 9 levels.
    std::uint32_t side = std::max(w, h);
    int levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}

// DXT5 alpha indices: four rows of 12 bits in bytes 2-7, row 0 in the lowest bits.
std::uint64_t readAlphaRows(const unsigned char* block) {
    std::uint64_t bits = 0;
    // Byte 7 is shifted in first, so byte 2 ends up in the lowest bits of the 48-bit number.
    for (int i = 5; i >= 0; --i)
        bits = bits << 8 | block[2 + i];
    return bits;
}

void writeAlphaRows(unsigned char* block, std::uint64_t bits) {
    for (int i = 0; i < 6; ++i)
        block[2 + i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::uint64_t alphaRow(std::uint64_t bits, int row) {
    // Row 2, for instance, is bits 24 to 35.
    return bits >> (12 * row) & 0xFFF;
}

// Bytes 0-3 hold the two endpoint colours and stay; bytes 4-7 are one row of 2-bit indices each.
void flipColourRows4(unsigned char* c) { // c: the 8-byte colour block
    std::swap(c[4], c[7]);
    std::swap(c[5], c[6]);
}

void flipColourRows2(unsigned char* c) {
    // Only rows 0 and 1 trade places; in a 2-pixel-high level rows 2 and 3 hold no image pixels.
    std::swap(c[4], c[5]);
}

enum class Kind { NONE, DXT1, DXT3, DXT5 };

void flipBlock4(Kind kind, unsigned char* b) {
    switch (kind) {
    case Kind::DXT1:
        flipColourRows4(b);
        break;
    case Kind::DXT3:
        // DXT3 alpha takes 2 bytes per row: rows 0 and 3 swap, then rows 1 and 2; the colour block
        // follows at byte 8.
        std::swap(b[0], b[6]);
        std::swap(b[1], b[7]);
        std::swap(b[2], b[4]);
        std::swap(b[3], b[5]);
        flipColourRows4(b + 8);
        break;
    case Kind::DXT5: {
        const std::uint64_t bits = readAlphaRows(b);
        // Row 3 moves to bit 0 and row 0 to bit 36; the alpha endpoints in bytes 0-1 stay.
        writeAlphaRows(b, alphaRow(bits, 3) | alphaRow(bits, 2) << 12 | alphaRow(bits, 1) << 24 |
                              alphaRow(bits, 0) << 36);
        flipColourRows4(b + 8);
        break;
    }
    case Kind::NONE:
        break;
    }
}

void flipBlock2(Kind kind, unsigned char* b) {
    switch (kind) {
    case Kind::DXT1:
        flipColourRows2(b);
        break;
    case Kind::DXT3:
        std::swap(b[0], b[2]);
        std::swap(b[1], b[3]);
        flipColourRows2(b + 8);
        break;
    case Kind::DXT5: {
        const std::uint64_t bits = readAlphaRows(b);
        // Bits 24 and up (rows 2 and 3) stay; rows 0 and 1 trade places.
        const std::uint64_t upper = bits & ~std::uint64_t{0xFFFFFF};
        writeAlphaRows(b, upper | alphaRow(bits, 1) | alphaRow(bits, 0) << 12);
        flipColourRows2(b + 8);
        break;
    }
    case Kind::NONE:
        break;
    }
}

// Any other code means no parse and no flip.
Kind kindOf(const std::string& fourCC) {
    if (fourCC == "DXT1") return Kind::DXT1;
    if (fourCC == "DXT3") return Kind::DXT3;
    if (fourCC == "DXT5") return Kind::DXT5;
    return Kind::NONE;
}

} // namespace

std::uint64_t ddsLevelBytes(std::uint64_t w, std::uint64_t h, unsigned blockBytes) {
    // Sides below 1 count as 1 and partial blocks as whole: 10 x 6 in DXT1 is 3 x 2 blocks of 8
    // bytes, 48 bytes.
    w = std::max<std::uint64_t>(w, 1);
    h = std::max<std::uint64_t>(h, 1);
    return (w + 3) / 4 * ((h + 3) / 4) * blockBytes;
}

void flipDDSImage(int width, int height, int mipCount, const std::string& fourCC, unsigned char* data,
                  std::size_t size) {
    const Kind kind = kindOf(fourCC);
    // Unsupported formats and empty sizes leave the data as it is.
    if (kind == Kind::NONE || !data || width <= 0 || height <= 0) return;
    const std::size_t blockBytes = kind == Kind::DXT1 ? 8 : 16;
    // A mip count of 0 or 1 flips the top level only.
    const int levels = mipCount < 2 ? 1 : mipCount;
    std::uint64_t w = static_cast<std::uint64_t>(width);
    std::uint64_t h = static_cast<std::uint64_t>(height);
    std::size_t offset = 0;
    // A level 1 pixel high has nothing to flip, and every later level is 1 high too, so the loop
    // ends there.
    for (int level = 0; level < levels && h != 1; ++level) {
        const std::uint64_t bw = (w + 3) / 4;
        const std::uint64_t bh = (h + 3) / 4;
        const std::uint64_t levelBytes = bw * bh * blockBytes;
        // offset never passes size, so the subtraction cannot wrap.
        if (levelBytes > size - offset) return; // a short buffer: flip only whole levels
        unsigned char* levelData = data + offset;
        const std::size_t rowBytes = static_cast<std::size_t>(bw) * blockBytes;
        // A 2-high level has one block row (bh is 1), so only the in-block swap is needed.
        if (h == 2) {
            for (std::uint64_t i = 0; i < bw; ++i)
                flipBlock2(kind, levelData + i * blockBytes);
        } else {
            // Each block is flipped in place first, then block rows j and bh-1-j trade places;
            // with an odd bh the middle row stays.
            for (std::uint64_t i = 0; i < bw * bh; ++i)
                flipBlock4(kind, levelData + i * blockBytes);
            for (std::uint64_t j = 0; j < bh / 2; ++j)
                std::swap_ranges(levelData + j * rowBytes, levelData + (j + 1) * rowBytes,
                                 levelData + (bh - 1 - j) * rowBytes);
        }
        offset += static_cast<std::size_t>(levelBytes);
        // This is max(w / 2, 1): 3 gives 1, and 1 stays 1.
        w = w < 4 ? 1 : w / 2;
        h = h < 4 ? 1 : h / 2;
    }
}

std::unique_ptr<DDSImage> parseDDS(const unsigned char* bytes, std::size_t size, int& width, int& height,
                                   int& channels, std::string& reason) {
    // Checked before any header field is read.
    if (size < DDS_HEADER_BYTES) {
        reason = "the file is " + std::to_string(size) + " bytes, shorter than a DDS header";
        return nullptr;
    }
    if (std::memcmp(bytes, "DDS ", 4) != 0) {
        reason = "not a DDS file (no \"DDS \" magic)";
        return nullptr;
    }
    if (readU32(bytes + 4) != DDS_HEADER_SIZE) {
        reason = "header size " + std::to_string(readU32(bytes + 4)) + ", not 124";
        return nullptr;
    }
    // In the header the height comes before the width.
    const std::uint32_t h = readU32(bytes + 12);
    const std::uint32_t w = readU32(bytes + 16);
    const std::uint32_t mips = readU32(bytes + 28);
    const std::string fourCC(reinterpret_cast<const char*>(bytes + 84), 4);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) {
        reason = "unusable size " + std::to_string(w) + " x " + std::to_string(h);
        return nullptr;
    }

    auto image = std::make_unique<DDSImage>();
    if (fourCC == "DXT1") {
        image->format = DDS_FORMAT_DXT1;
        image->components = 3;
    } else if (fourCC == "DXT3") {
        image->format = DDS_FORMAT_DXT3;
        image->components = 4;
    } else if (fourCC == "DXT5") {
        image->format = DDS_FORMAT_DXT5;
        image->components = 4;
    } else {
        reason = "unsupported pixel format (only DXT1, DXT3 and DXT5 are read)";
        return nullptr;
    }
    const int chain = fullChainLength(w, h);
    // Example: 256 x 64 allows at most 9 levels, so a count of 10 is refused.
    if (mips > static_cast<std::uint32_t>(chain)) {
        reason = "mip-map count " + std::to_string(mips) + " is more than the " + std::to_string(chain) +
                 " levels of " + std::to_string(w) + " x " + std::to_string(h);
        return nullptr;
    }
    image->width = static_cast<int>(w);
    image->height = static_cast<int>(h);
    image->mipCount = static_cast<int>(mips);

    std::uint64_t needed = 0;
    std::uint64_t lw = w;
    std::uint64_t lh = h;
    // Sums the bytes of each level kept, every side halving down to 1.
    for (int level = 0; level < image->levelCount(); ++level) {
        needed += ddsLevelBytes(lw, lh, image->blockBytes());
        lw = std::max<std::uint64_t>(lw / 2, 1);
        lh = std::max<std::uint64_t>(lh / 2, 1);
    }
    // size is at least DDS_HEADER_BYTES here, so this cannot wrap.
    const std::uint64_t available = size - DDS_HEADER_BYTES;
    if (available < needed) {
        reason = "block data is " + std::to_string(available) + " bytes, its " +
                 std::to_string(image->levelCount()) + " level(s) need " + std::to_string(needed);
        return nullptr;
    }
    // Only the needed bytes are copied, and any trailing data is dropped; the flip works on this
    // copy, since the input is const.
    image->data.assign(bytes + DDS_HEADER_BYTES, bytes + DDS_HEADER_BYTES + needed);
    flipDDSImage(image->width, image->height, image->mipCount, fourCC, image->data.data(),
                 image->data.size());

    // The out-parameters are written only when parsing succeeds.
    width = image->width;
    height = image->height;
    channels = static_cast<int>(readU32(bytes + 88));
    return image;
}

std::unique_ptr<DDSImage> loadDDS(const std::string& path, int& width, int& height, int& channels) {
    std::string reason;
    std::string bytes;
    if (!FileReader::read(path, FileReader::IMAGE_LIMIT, bytes, reason)) {
        // A missing file gets the two-line report; any other failure is reported with the reader's
        // reason.
        if (FileReader::isMissing(path)) {
            std::cerr << "Error! file " << path << " not found!" << std::endl;
            std::cerr << "Error loading image file: " << path << std::endl;
        } else {
            std::cerr << "Error loading image file: " << path << ": " << reason << std::endl;
        }
        return nullptr;
    }
    // Reading on past a wrong magic would upload whatever the bytes happen to say.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "DDS ", 4) != 0) {
        std::cerr << "Error! File is not of type .dds" << std::endl;
        std::cerr << "Error loading image file: " << path << std::endl;
        return nullptr;
    }
    std::unique_ptr<DDSImage> image = parseDDS(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                               width, height, channels, reason);
    // Every failure path returns null after one report naming the path.
    if (!image) std::cerr << "Error loading image file: " << path << ": " << reason << std::endl;
    return image;
}

} // namespace tork
