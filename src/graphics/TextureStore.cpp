#include "graphics/TextureStore.h"

#include <unordered_map>

namespace tork {

namespace {

struct StoreState {
    bool headless = true;
    unsigned nextHeadlessId = 1; // 0 means "no texture", so numbering starts above it
    std::unordered_map<std::string, unsigned> idsByPath;
    std::unordered_map<unsigned, std::string> pathsById;
};

StoreState& state() {
    static StoreState store;
    return store;
}

} // namespace

void TextureStore::setHeadless(bool headless) {
    state().headless = headless;
}

bool TextureStore::isHeadless() {
    return state().headless;
}

unsigned TextureStore::getTextureId(const std::string& path) {
    if (path.empty()) return 0;
    StoreState& s = state();
    auto it = s.idsByPath.find(path);
    if (it != s.idsByPath.end()) return it->second;
    // Without GL nothing can be decoded or uploaded; the GL store loads the file here.
    if (!s.headless) return 0;
    // Skip numbers a caller registered by hand, so two paths never share a counter id.
    while (s.nextHeadlessId == 0 || s.pathsById.count(s.nextHeadlessId) != 0)
        ++s.nextHeadlessId;
    const unsigned id = s.nextHeadlessId++;
    registerTextureName(path, id);
    return id;
}

void TextureStore::registerTextureName(const std::string& path, unsigned id) {
    StoreState& s = state();
    s.idsByPath[path] = id;
    s.pathsById[id] = path;
}

std::string TextureStore::getTextureName(unsigned id) {
    const StoreState& s = state();
    auto it = s.pathsById.find(id);
    return it == s.pathsById.end() ? std::string() : it->second;
}

} // namespace tork
