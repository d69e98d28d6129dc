// The process-wide texture store: texture ids handed out by file path, and the path of an id
// for the writers. At start-up every PNG and DDS under "res" is decoded on worker threads and
// uploaded on the main thread; later paths are loaded when first asked for. Headless (the
// default) it makes no GL call: paths get numbers from a counter instead of GL textures.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/Texture.h"

namespace tork {

// One decoding task's files: [first, end) of the file list.
struct DecodeSlice {
    std::size_t first = 0;
    std::size_t end = 0;
};

class TextureStore {
public:
    // Headless (the default): every new non-empty path gets the next number from a counter,
    // starting at 1, and no GL call is made. Switching the mode keeps the name map.
    static void setHeadless(bool headless);
    static bool isHeadless();

    // The id kept for path; 0 for the empty path and for a path that cannot be given one.
    // Paths are exact strings: "res/a.png" and "/game/res/a.png" are two keys. Out of headless
    // mode an unknown path is loaded from its file (GL context current) and kept.
    static unsigned getTextureId(const std::string& path);

    // Keeps id under path, inserting or replacing.
    static void registerTextureName(const std::string& path, unsigned id);

    // The path id was last kept under; empty when no path has that id.
    static std::string getTextureName(unsigned id);

    // The working directory's "res" folder, as it was when the program started.
    static const std::filesystem::path& getRootPath();

    // Full paths of every entry under root whose name ends in ".png" or ".dds" (lower case),
    // in walk order. A folder that is missing or cannot be read is reported in one line and
    // ends the walk with what was found so far.
    static std::vector<std::string> collectTextureFiles(const std::filesystem::path& root);

    // How fileCount files are shared among the decoding tasks: processorCount tasks when it is
    // 2, 4, 6, 8 or 12, else one. With c = fileCount / tasks, task k takes [k c, (k + 1) c) and
    // the last one the rest.
    static std::vector<DecodeSlice> sliceTextureFiles(std::size_t fileCount, unsigned processorCount);

    // Reads a raster image file (regular files of at most 256 MiB) and decodes it to 8-bit RGBA
    // with the decoder's current flip setting; the pixels are freed with freeImage. Null when it
    // cannot, with reason saying why ("no such file", "the file is empty", the decoder's word).
    static unsigned char* decodeImageFile(const std::string& path, int& width, int& height, int& channels,
                                          std::string& reason);
    static void freeImage(unsigned char* pixels);

    // One decoding task: files [first, end) decoded to RGBA into the records of the same index,
    // then "Thread ID: <task> Loaded: <n> Failed: <m>." on the error stream. Each raster file that
    // fails is named in a line of its own with the reason and counted; DDS files, left to the DDS
    // reader, are skipped and not counted. Touches nothing else.
    static void decodeTextureRange(const std::vector<std::string>& files, std::vector<TextureData>& records,
                                   std::size_t first, std::size_t end, unsigned taskIndex);

    // The start-up load of every texture file under root (the root path unless given): decoded
    // in parallel, then kept under their full paths in file order, on the calling thread. Out of
    // headless mode each becomes a GL texture (GL context current); headless, a counter id.
    static void loadTexturesAsync(unsigned processorCount);
    static void loadTexturesAsync(unsigned processorCount, const std::filesystem::path& root);

    // The GL textures kept so far, in the order they were kept.
    static const std::vector<Texture*>& getTextureTable();

    // Destroys every kept GL texture (GL context current) and forgets the paths they were kept under.
    static void freeTextures();
};

inline unsigned getTextureId(const std::string& path) {
    return TextureStore::getTextureId(path);
}

inline void registerTextureName(const std::string& path, unsigned id) {
    TextureStore::registerTextureName(path, id);
}

} // namespace tork
