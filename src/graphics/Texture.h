// One GL texture, made from pixels decoded at start-up or from a file: PNG and other raster
// images through stb_image (RGBA, bottom row first), DDS files through the DXT reader.
// GL context current for every call.
#pragma once

#include <string>

namespace tork {

// One file's decoded pixels, from a start-up decoding task to the upload on the main thread.
struct TextureData {
    unsigned char* pixels = nullptr; // 8-bit RGBA, owned until the store frees it with stb_image
    std::string path;
    int width = 0;
    int height = 0;
    int channels = 0; // the file's own count, as the decoder reports it
};

class Texture {
public:
    // Uploads the record's pixels; the record keeps them. A record without pixels makes no texture.
    explicit Texture(const TextureData& record);
    // Loads the file: through the DDS reader when the path contains ".dds", otherwise decoded to
    // RGBA. A file that cannot be read leaves width and height 0 and makes no texture.
    explicit Texture(const std::string& path);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    unsigned getId() const { return id; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getChannels() const { return channels; }
    const std::string& getPath() const { return path; }

private:
    void uploadRGBA(const unsigned char* rgba);
    void uploadDDS();

    unsigned id = 0;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::string path;
};

} // namespace tork
