/*
 * Keeps the process-wide maps between texture paths and ids in a lazily built StoreState and owns
 * the Texture objects it makes. Ids come either from a counter in headless mode or from the GL
 * names of textures passed through keep. At start-up, loadTexturesAsync lists the files, splits
 * them into slices and decodes the slices on async tasks into a pre-sized record vector. It waits
 * for every task, then turns each record into an id on the calling thread in file order and frees
 * the pixels. freeTextures destroys the owned textures and removes only the map entries that still
 * point at them.
 */
#include "graphics/TextureStore.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdint>
#include <future>
#include <iostream>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "core/FileReader.h"

#include "core/MemoryManager.h"

namespace tork {

namespace {

std::filesystem::path workingRoot() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // If the working directory cannot be read, the root falls back to the relative path "./res".
    return (ec ? std::filesystem::path(".") : cwd) / "res";
}

// Fixed before main runs, so a later change of the working directory does not move it.
const std::filesystem::path ROOT_PATH = workingRoot();

// The two maps are not kept as exact inverses, because registration overwrites. If path A gets id
// 5 and then path B gets id 5, pathsById maps 5 to B while idsByPath still maps A to 5.
struct StoreState {
    bool headless = true;
    unsigned nextHeadlessId = 1; // 0 means "no texture", so numbering starts above it
    std::unordered_map<std::string, unsigned> idsByPath;
    std::unordered_map<unsigned, std::string> pathsById;
    std::vector<Texture*> textures; // owning, from the memory manager
};

StoreState& state() {
    // Built on first use, so every function here sees one store, whatever the order in which
    // statics start.
    static StoreState store;
    return store;
}

unsigned nextCounterId(StoreState& s) {
    // Skip numbers a caller registered by hand, so two paths never share a counter id.
    while (s.nextHeadlessId == 0 || s.pathsById.count(s.nextHeadlessId) != 0)
        ++s.nextHeadlessId;
    return s.nextHeadlessId++;
}

bool isDdsPath(const std::string& path) {
    // This is an exact suffix test, unlike the substring test in Texture's constructor.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".dds") == 0;
}

bool isTextureFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot);
    // The match is case-sensitive: "a.PNG" is not collected.
    return extension == ".png" || extension == ".dds";
}

// Keeps a made texture; null when it has no picture (it is destroyed) or there is no memory.
Texture* keep(Texture* texture) {
    if (!texture) return nullptr;
    // A failed load leaves its width or id at 0. Such a texture is destroyed rather than kept, so
    // the table holds only real textures.
    if (texture->getWidth() == 0 || texture->getHeight() == 0 || texture->getId() == 0) {
        memory::destroy(texture);
        return nullptr;
    }
    StoreState& s = state();
    s.textures.push_back(texture);
    // Kept under the texture's own path, which is the string that was asked for, so the next
    // lookup of that path hits the map.
    TextureStore::registerTextureName(texture->getPath(), texture->getId());
    return texture;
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
    // No file is read, so any non-empty path gets an id even if no such file exists.
    if (s.headless) {
        const unsigned id = nextCounterId(s);
        registerTextureName(path, id);
        return id;
    }
    Texture* texture = memory::create<Texture>(path);
    if (!texture) {
        std::cerr << path << ": no memory for the texture" << std::endl;
        return 0;
    }
    texture = keep(texture);
    // A failed load records nothing, so the next call for the same path tries the file again.
    return texture ? texture->getId() : 0;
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

const std::filesystem::path& TextureStore::getRootPath() {
    return ROOT_PATH;
}

std::vector<std::string> TextureStore::collectTextureFiles(const std::filesystem::path& root) {
    std::vector<std::string> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(root, ec);
    const std::filesystem::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        if (isTextureFileName(it->path().filename().string())) files.push_back(it->path().string());
    }
    if (ec) std::cerr << root.string() << ": cannot list the texture folder: " << ec.message() << std::endl;
    return files;
}

std::vector<DecodeSlice> TextureStore::sliceTextureFiles(std::size_t fileCount, unsigned processorCount) {
    // Any other count, for example 3, gives one task. With 10 files and 4 tasks, each is 2 and the
    // slices are [0,2), [2,4), [4,6) and [6,10). With fewer files than tasks, each is 0 and the
    // last slice takes every file.
    const bool split = processorCount == 2 || processorCount == 4 || processorCount == 6 ||
                       processorCount == 8 || processorCount == 12;
    const std::size_t tasks = split ? processorCount : 1;
    const std::size_t each = fileCount / tasks;
    std::vector<DecodeSlice> slices(tasks);
    for (std::size_t k = 0; k < tasks; ++k) {
        slices[k].first = k * each;
        slices[k].end = k + 1 < tasks ? (k + 1) * each : fileCount;
    }
    return slices;
}

unsigned char* TextureStore::decodeImageFile(const std::string& path, int& width, int& height, int& channels,
                                             std::string& reason) {
    // Reset first: the callers treat a width of 0 as a failed decode.
    width = height = channels = 0;
    std::string bytes;
    if (!FileReader::read(path, FileReader::IMAGE_LIMIT, bytes, reason)) return nullptr;
    if (bytes.empty()) {
        reason = "the file is empty";
        return nullptr;
    }
    // stb_image takes the buffer length as an int.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        reason = "the file is too large";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0;
    int h = 0;
    int n = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &n)) {
        reason = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return nullptr;
    }
    // A small file may claim a huge picture; its pixels must fit the same limit as a file.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 > FileReader::IMAGE_LIMIT) {
        reason = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too large";
        return nullptr;
    }
    // The info call read only the header, so the full decode can still fail. Asking for 4 channels
    // makes the output RGBA, while channels receives the file's own count.
    unsigned char* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    if (!pixels) {
        width = height = channels = 0;
        reason = stbi_failure_reason() ? stbi_failure_reason() : "cannot be decoded";
    }
    return pixels;
}

void TextureStore::freeImage(unsigned char* pixels) {
    stbi_image_free(pixels);
}

void TextureStore::decodeTextureRange(const std::vector<std::string>& files,
                                      std::vector<TextureData>& records, std::size_t first, std::size_t end,
                                      unsigned taskIndex) {
    int loaded = 0;
    int failed = 0;
    // Bounds are checked against both vectors, so a slice reaching past them stops early instead
    // of indexing out of range.
    for (std::size_t i = first; i < end && i < files.size() && i < records.size(); ++i) {
        TextureData& record = records[i];
        std::string reason;
        record.pixels = decodeImageFile(files[i], record.width, record.height, record.channels, reason);
        record.path = files[i];
        if (record.width > 0) {
            ++loaded;
        } else if (!isDdsPath(files[i])) {
            std::cerr << files[i] + ": cannot load the image: " + reason + "\n";
            ++failed;
        }
        // DDS files are read when asked for by path; this decoder skips them on purpose, so they
        // are neither named nor counted as failed.
    }
    // One write, so the lines of tasks finishing together stay whole.
    std::cerr << "Thread ID: " + std::to_string(taskIndex) + " Loaded: " + std::to_string(loaded) +
                     " Failed: " + std::to_string(failed) + ".\n";
}

void TextureStore::loadTexturesAsync(unsigned processorCount) {
    loadTexturesAsync(processorCount, ROOT_PATH);
}

void TextureStore::loadTexturesAsync(unsigned processorCount, const std::filesystem::path& root) {
    const std::vector<std::string> files = collectTextureFiles(root);
    // Set once, before any task reads it.
    stbi_set_flip_vertically_on_load(1);
    // The records are sized up front, so each task writes only its own indices and no reallocation
    // happens. The slices never overlap, so no lock is needed.
    std::vector<TextureData> records(files.size());
    std::cerr << "Loading textures asynchronously..." << std::endl;

    const std::vector<DecodeSlice> slices = sliceTextureFiles(files.size(), processorCount);
    std::vector<std::future<void>> tasks;
    tasks.reserve(slices.size());
    for (std::size_t k = 0; k < slices.size(); ++k) {
        const DecodeSlice slice = slices[k];
        const auto index = static_cast<unsigned>(k);
        try {
            // The captured references stay valid because every task is waited for below, before
            // this function returns.
            tasks.push_back(std::async(std::launch::async, [&files, &records, slice, index] {
                decodeTextureRange(files, records, slice.first, slice.end, index);
            }));
        } catch (const std::system_error&) {
            // No thread to be had: this slice is decoded here instead.
            decodeTextureRange(files, records, slice.first, slice.end, index);
        }
    }
    for (std::future<void>& task : tasks)
        task.wait();

    std::cerr << "Storing textures..." << std::endl;
    StoreState& s = state();
    s.textures.reserve(s.textures.size() + files.size());
    int kept = 0;
    for (const TextureData& record : records) {
        if (record.width > 0 && record.height > 0) {
            if (s.headless) {
                // Records from DDS files have width 0 and are not kept here; they get an id only
                // when getTextureId asks for their path.
                registerTextureName(record.path, nextCounterId(s));
                ++kept;
            } else if (Texture* texture = memory::create<Texture>(record)) {
                kept += keep(texture) != nullptr;
            } else {
                std::cerr << record.path << ": no memory for the texture" << std::endl;
            }
        }
        // The carriage return rewrites the same progress line for each record.
        std::cerr << "Completed Texture:" << kept << "/" << files.size() << "\r";
    }
    std::cout << std::endl;
    std::cerr << "Freeing textures from buffer..." << std::endl;
    for (TextureData& record : records) {
        // This runs only after every record is turned into an id, because Texture(record) uploads
        // from these pixels without keeping them.
        stbi_image_free(record.pixels);
        record.pixels = nullptr;
    }
}

const std::vector<Texture*>& TextureStore::getTextureTable() {
    return state().textures;
}

void TextureStore::freeTextures() {
    StoreState& s = state();
    for (Texture* texture : s.textures) {
        auto path = s.idsByPath.find(texture->getPath());
        // An entry is erased only while it still maps to this texture, so a path or id that was
        // registered again to something else keeps its newer entry.
        if (path != s.idsByPath.end() && path->second == texture->getId()) s.idsByPath.erase(path);
        auto id = s.pathsById.find(texture->getId());
        if (id != s.pathsById.end() && id->second == texture->getPath()) s.pathsById.erase(id);
        memory::destroy(texture);
    }
    s.textures.clear();
}

} // namespace tork
