/*
 * Makes one GL texture, either from an RGBA record decoded elsewhere or from a file. Paths
 * containing ".dds" go through loadDDS and are uploaded level by level as compressed data. Other
 * files are decoded by TextureStore::decodeImageFile and uploaded by uploadRGBA. The id stays 0
 * whenever nothing was uploaded, and both the destructor and the store's keep rely on that.
 */
#include "graphics/Texture.h"

#include <GL/glew.h>
#include <stb_image.h>

#include <iostream>

#include "graphics/DDSImage.h"
#include "graphics/TextureStore.h"

namespace tork {

Texture::Texture(const TextureData& record)
    : width(record.width), height(record.height), channels(record.channels), path(record.path) {
    if (record.pixels && width > 0 && height > 0) uploadRGBA(record.pixels);
}

Texture::Texture(const std::string& filePath) : path(filePath) {
    if (path.find(".dds") != std::string::npos) {
        uploadDDS();
        return;
    }
    // The flip is a global stb_image setting, and decodeImageFile uses whatever setting is
    // current, so it is set just before decoding.
    stbi_set_flip_vertically_on_load(1);
    std::string reason;
    unsigned char* rgba = TextureStore::decodeImageFile(path, width, height, channels, reason);
    if (!rgba) {
        std::cerr << path << ": cannot load the image: " << reason << std::endl;
        return;
    }
    uploadRGBA(rgba);
    // glTexImage2D has copied the pixels by the time it returns, so the decoded buffer can be
    // freed straight away.
    TextureStore::freeImage(rgba);
}

Texture::~Texture() {
    if (id != 0) glDeleteTextures(1, &id);
}

void Texture::uploadRGBA(const unsigned char* rgba) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of RGBA bytes are always 4-aligned, whatever the unpack alignment was left at.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Texture::uploadDDS() {
    std::unique_ptr<DDSImage> image = loadDDS(path, width, height, channels);
    if (!image) {
        // Zero sizes mark the texture as empty, so the store destroys it instead of keeping it.
        width = height = channels = 0;
        return;
    }
    if (!glCompressedTexImage2D) { // GLEW not started: no context to upload to
        std::cerr << path << ": no GL context for the texture" << std::endl;
        width = height = channels = 0;
        return;
    }
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const int levels = image->levelCount();
    // With a single level, a mipmap filter would leave the texture incomplete, so plain linear
    // filtering is used.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels < 2 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A partial chain must still be complete for mip-mapped sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // The reader kept exactly the bytes these levels need, so every upload stays inside the data.
    std::size_t offset = 0;
    int w = image->width;
    int h = image->height;
    for (int level = 0; level < levels; ++level) {
        // Each dimension halves per level but never drops below 1. For example, a 256 x 64 image
        // with nine levels goes 4 x 1, then 2 x 1, then 1 x 1 for its last three levels.
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
        const auto size = static_cast<std::size_t>(ddsLevelBytes(w, h, image->blockBytes()));
        glCompressedTexImage2D(GL_TEXTURE_2D, level, image->format, w, h, 0, static_cast<GLsizei>(size),
                               image->data.data() + offset);
        // The levels lie back to back in the data, so the next one starts where this one ends.
        offset += size;
        w /= 2;
        h /= 2;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace tork
