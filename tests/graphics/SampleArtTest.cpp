// The sample pictures agree with their list (res/graphics/README.md) and with the animation list:
// sizes are read from the PNG and DDS headers themselves, so a redrawn picture of the wrong size
// or a strip with the wrong frame count shows here rather than as a stretched sprite.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/TempDir.h"

using tork::test::readText;
namespace fs = std::filesystem;

namespace {

const char* const LIST = "res/graphics/README.md";

struct Listed {
    int frameWidth = 0;
    int frameHeight = 0;
    int frames = 0;
    int width = 0;
    int height = 0;
};

// Every table row of the list: | file | w x h | frames | W x H | used by |
std::map<std::string, Listed> readList() {
    const std::string text = readText(LIST);
    const std::regex row(R"(\n\| (res/graphics/\S+) \| (\d+) x (\d+) \| (\d+) \| (\d+) x (\d+) \|)");
    std::map<std::string, Listed> list;
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it) {
        const std::smatch& m = *it;
        list[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
    }
    return list;
}

struct ImageHeader {
    std::string kind; // "PNG", "DXT1", "DXT5", or empty when the file is neither
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1; // PNG only
};

std::uint32_t bigEndian(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint32_t littleEndian(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Reads only the fixed header bytes: the PNG signature and IHDR chunk, or the 128-byte DDS
// header with its four-character code.
ImageHeader readHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b(128, '\0');
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    b.resize(static_cast<std::size_t>(in.gcount()));
    ImageHeader h;
    if (b.size() >= 33 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
        h.kind = "PNG";
        h.width = bigEndian(b, 16);
        h.height = bigEndian(b, 20);
        h.colourType = static_cast<unsigned char>(b[25]);
    } else if (b.size() == 128 && b.compare(0, 4, "DDS ") == 0 && littleEndian(b, 4) == 124) {
        h.kind = b.substr(84, 4);
        h.height = littleEndian(b, 12);
        h.width = littleEndian(b, 16);
    }
    return h;
}

TEST(SampleArtTest, EveryListedPictureExistsWithItsListedSize) {
    const std::map<std::string, Listed> list = readList();
    ASSERT_GT(list.size(), 40u) << "the table rows of " << LIST << " were not found";
    std::set<std::string> ddsKinds;
    for (const auto& [file, listed] : list) {
        SCOPED_TRACE(file);
        EXPECT_EQ(listed.width, listed.frameWidth * listed.frames) << "frames lie side by side";
        EXPECT_EQ(listed.height, listed.frameHeight);
        ASSERT_TRUE(fs::is_regular_file(file));
        const ImageHeader h = readHeader(file);
        const bool png = file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;
        if (png) {
            EXPECT_EQ(h.kind, "PNG");
            EXPECT_EQ(h.colourType, 6) << "8-bit RGBA";
        } else {
            EXPECT_TRUE(h.kind == "DXT1" || h.kind == "DXT5") << "kind '" << h.kind << "'";
            ddsKinds.insert(h.kind);
        }
        EXPECT_EQ(h.width, static_cast<std::uint32_t>(listed.width));
        EXPECT_EQ(h.height, static_cast<std::uint32_t>(listed.height));
    }
    EXPECT_EQ(ddsKinds, (std::set<std::string>{"DXT1", "DXT5"})) << "both block formats have a sample";
}

// The texture store loads every picture under res/ at start-up; one the list forgot would be a
// stale leftover of an older art table.
TEST(SampleArtTest, EveryPictureUnderTheGraphicsFolderIsListed) {
    const std::map<std::string, Listed> list = readList();
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator("res/graphics")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".png" && ext != ".dds") continue;
        ++pictures;
        EXPECT_EQ(list.count(entry.path().generic_string()), 1u) << entry.path();
    }
    EXPECT_EQ(pictures, static_cast<int>(list.size()));
}

Json::Value readJson(const std::string& path) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << path << ": " << errors;
    return root;
}

TEST(SampleArtTest, AnimationListHoldsExactlyTheCreatureStrips) {
    const std::map<std::string, Listed> list = readList();
    std::set<std::string> strips;
    for (const auto& entry : list)
        if (entry.first.rfind("res/graphics/creatures/", 0) == 0) strips.insert(entry.first);
    ASSERT_FALSE(strips.empty());

    // What the blueprints' Animators play for each file: the list should offer the same.
    std::map<std::string, Json::Value> played;
    for (const auto& entry : fs::directory_iterator("res/json/BP")) {
        const Json::Value bp = readJson(entry.path().string());
        for (const Json::Value& anim : bp["AnimatorComponent"])
            played.emplace(anim["filename"].asString(), anim);
    }

    const Json::Value root = readJson("res/anim/anim.json");
    const Json::Value& animations = root["Animations"];
    ASSERT_TRUE(animations.isArray());
    EXPECT_EQ(root["NumberOfAnimations"].asInt(), static_cast<int>(animations.size()));
    std::set<std::string> named;
    for (const Json::Value& anim : animations) {
        const std::string file = anim["filename"].asString();
        SCOPED_TRACE(file);
        EXPECT_TRUE(named.insert(file).second) << "listed twice";
        const auto listed = list.find(file);
        ASSERT_NE(listed, list.end()) << "not in " << LIST;
        const int frames = anim["frames"].asInt();
        EXPECT_EQ(frames, listed->second.frames);
        const ImageHeader h = readHeader(file);
        EXPECT_EQ(h.width, static_cast<std::uint32_t>(frames * listed->second.frameWidth));
        EXPECT_EQ(h.height, static_cast<std::uint32_t>(listed->second.frameHeight));
        const auto bp = played.find(file);
        if (bp != played.end()) {
            EXPECT_EQ(frames, bp->second["frames"].asInt()) << "the blueprint's Animator";
            EXPECT_FLOAT_EQ(anim["speed"].asFloat(), bp->second["speed"].asFloat());
            EXPECT_EQ(anim["loop"].asBool(), bp->second["loop"].asBool());
        }
    }
    EXPECT_EQ(named, strips);
}

} // namespace
