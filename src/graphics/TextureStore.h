// The process-wide texture store: texture ids handed out by file path, and the path of an id
// for the writers. Until textures are uploaded to GL the store runs headless and numbers paths.
#pragma once

#include <string>

namespace tork {

class TextureStore {
public:
    // Headless (the default until the GL store is in place): every new non-empty path gets the
    // next number from a counter, starting at 1, and no GL call is made. Switching the mode
    // keeps the name map; the store is never cleared.
    static void setHeadless(bool headless);
    static bool isHeadless();

    // The id kept for path; 0 for the empty path and for a path that cannot be given one.
    // Paths are exact strings: "res/a.png" and "/game/res/a.png" are two keys.
    static unsigned getTextureId(const std::string& path);

    // Keeps id under path, inserting or replacing.
    static void registerTextureName(const std::string& path, unsigned id);

    // The path id was last kept under; empty when no path has that id.
    static std::string getTextureName(unsigned id);
};

inline unsigned getTextureId(const std::string& path) {
    return TextureStore::getTextureId(path);
}

inline void registerTextureName(const std::string& path, unsigned id) {
    TextureStore::registerTextureName(path, id);
}

} // namespace tork
