// The reader of DirectDraw Surface files with DXT1, DXT3 or DXT5 blocks: header checks, the
// bytes every mip level needs, and the vertical flip of the blocks GL wants bottom row first.
// No GL calls; the texture store uploads what it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tork {

// The S3TC RGBA formats GL takes the blocks in.
constexpr unsigned DDS_FORMAT_DXT1 = 0x83F1;
constexpr unsigned DDS_FORMAT_DXT3 = 0x83F2;
constexpr unsigned DDS_FORMAT_DXT5 = 0x83F3;

// The magic and the 124-byte header that come before the blocks.
constexpr std::size_t DDS_HEADER_BYTES = 128;

struct DDSImage {
    int width = 0;
    int height = 0;
    int components = 0; // 3 for DXT1, 4 for DXT3 and DXT5
    unsigned format = 0;
    int mipCount = 0;                // as the header gives it: 0 and 1 both mean one level
    std::vector<unsigned char> data; // every level's blocks, level 0 first, exactly as many as they need

    int levelCount() const { return mipCount < 2 ? 1 : mipCount; }
    unsigned blockBytes() const { return format == DDS_FORMAT_DXT1 ? 8u : 16u; }
};

// Bytes of one level of w x h pixels (each side at least 1) in blocks of blockBytes.
std::uint64_t ddsLevelBytes(std::uint64_t w, std::uint64_t h, unsigned blockBytes);

// Reads a whole DDS file from memory. The magic, the header size (124), the size (1 to 65536 on
// each side), the format and the mip-map count (no more levels than halving reaches 1 x 1) are
// checked, and the file must hold every level's blocks; the linear-size field is not trusted.
// On success the blocks are flipped and width, height and channels (the pixel format's RGB bit
// count) are set; on failure the result is null and reason says why.
std::unique_ptr<DDSImage> parseDDS(const unsigned char* bytes, std::size_t size, int& width, int& height,
                                   int& channels, std::string& reason);

// parseDDS of the file. A file that does not open or lacks the magic gets the reader's own line
// ("Error! file <path> not found!" or "Error! File is not of type .dds"), then "Error loading image
// file: <path>"; any other failure is one line: "Error loading image file: <path>: <reason>".
std::unique_ptr<DDSImage> loadDDS(const std::string& path, int& width, int& height, int& channels);

// Flips every level of the blocks upside down in place: rows of blocks are exchanged and the
// pixel rows inside each block reversed. Levels 2 pixels high have a single block row whose two
// used rows are exchanged; levels 1 pixel high, and everything after one, are left alone. An
// unknown fourCC leaves the data as it is, and nothing past size is read or written.
void flipDDSImage(int width, int height, int mipCount, const std::string& fourCC, unsigned char* data,
                  std::size_t size);

} // namespace tork
