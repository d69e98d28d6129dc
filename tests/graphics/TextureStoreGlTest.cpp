/*
 * Tests the texture store against a live GL context: each texture is loaded through getTextureId
 * and then read back from the driver to check its size, internal format, row order and mip chain.
 * The readLevel helper binds the texture, queries one level, copies it out as 8-bit RGBA and
 * unbinds it again. Other cases check that a truncated DDS file is refused without creating a
 * texture, and that the start-up load uploads the PNG files under res.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GlContextFixture.h"
#include "graphics/DDSImage.h"
#include "graphics/Texture.h"
#include "graphics/TextureStore.h"
#include "support/TempDir.h"
#include "support/TestText.h"

namespace {

using tork::TextureStore;

// Each test gets a GL context from GlContextTest, and readLevel is the only way the tests look at
// uploaded pixels.
class TextureStoreGlTest : public tork::test::GlContextTest {
protected:
    // One mip level as the driver reports it; format holds the internal format, so a compressed
    // upload can be compared against the DDS format constants.
    struct Level {
        GLint width = 0;
        GLint height = 0;
        GLint format = 0;
        std::vector<unsigned char> rgba; // bottom row first, as GL keeps it
        // Texels are row-major with 4 bytes each, and alpha is the fourth byte; for width 64, (32,
        // 6) reads byte (6 * 64 + 32) * 4 + 3 = 1667. The caller must keep x below width and y
        // below height.
        unsigned char alphaAt(int x, int y) const { return rgba[(y * width + x) * 4 + 3]; }
    };

    // The size is queried before reading so the buffer fits the level, and the texture is unbound
    // at the end so the next query starts from no binding.
    Level readLevel(unsigned texture, int level) {
        Level out;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &out.format);
        // Four bytes per texel, so a 64 x 32 level needs 8192 bytes.
        out.rgba.resize(static_cast<std::size_t>(out.width * out.height * 4));
        // Packing with alignment 1 keeps the rows back to back, so GL writes exactly the byte
        // count sized above.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Asking for GL_RGBA bytes makes the driver decompress DXT levels, so compressed textures
        // can be checked texel by texel.
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
};

TEST_F(TextureStoreGlTest, PngUploadsOnceUnderItsPath) {
    const std::string path = "res/graphics/misc/black.png";
    const unsigned id = tork::getTextureId(path);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(glIsTexture(id));
    // Asking again for the same path returns the kept id, and the table still holding one entry
    // shows nothing was uploaded a second time.
    EXPECT_EQ(tork::getTextureId(path), id);
    EXPECT_EQ(TextureStore::getTextureName(id), path);
    ASSERT_EQ(TextureStore::getTextureTable().size(), 1u);
    EXPECT_EQ(TextureStore::getTextureTable()[0]->getChannels(), 4);

    const Level level = readLevel(id, 0);
    EXPECT_EQ(level.width, 4);
    EXPECT_EQ(level.height, 4);
    // Byte 0 is the red of the first texel and byte 3 is its alpha: opaque black.
    EXPECT_EQ(level.rgba[0], 0);
    EXPECT_EQ(level.rgba[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureStoreGlTest, DxtFilesUploadFlippedWithTheirMipLevels) {
    // Without S3TC the DXT internal formats cannot be uploaded, so the test stops here.
    ASSERT_TRUE(GLEW_EXT_texture_compression_s3tc) << "the driver has no S3TC";

    // rock.dds (DXT1, one level): a rock in the lower part of the picture, transparent above it.
    const unsigned rock = tork::getTextureId("res/graphics/misc/rock.dds");
    ASSERT_NE(rock, 0u);
    const Level rockLevel = readLevel(rock, 0);
    EXPECT_EQ(rockLevel.format, static_cast<GLint>(tork::DDS_FORMAT_DXT1));
    EXPECT_EQ(rockLevel.width, 64);
    EXPECT_EQ(rockLevel.height, 64);
    // The rock sits low in the picture and shows at GL row 6 of 64, while row 58 is transparent,
    // so rows were flipped on upload.
    EXPECT_EQ(rockLevel.alphaAt(32, 6), 255) << "the file's bottom rows are GL's first rows";
    EXPECT_EQ(rockLevel.alphaAt(32, 58), 0);
    EXPECT_EQ(rockLevel.alphaAt(0, 32), 0) << "punch-through alpha outside the rock";

    // cloud.dds (DXT5, 64 x 32 down to 2 x 1 in six levels).
    const unsigned cloud = tork::getTextureId("res/graphics/misc/cloud.dds");
    ASSERT_NE(cloud, 0u);
    const Level cloudLevel = readLevel(cloud, 0);
    EXPECT_EQ(cloudLevel.format, static_cast<GLint>(tork::DDS_FORMAT_DXT5));
    EXPECT_EQ(cloudLevel.width, 64);
    EXPECT_EQ(cloudLevel.height, 32);
    EXPECT_GT(cloudLevel.alphaAt(35, 16), 200);
    EXPECT_LT(cloudLevel.alphaAt(1, 1), 30);
    // Level 5 is the last of six: 64x32, 32x16, 16x8, 8x4, 4x2, 2x1.
    const Level last = readLevel(cloud, 5);
    EXPECT_EQ(last.width, 2);
    EXPECT_EQ(last.height, 1);
    GLint maxLevel = 0;
    glBindTexture(GL_TEXTURE_2D, cloud);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The chain stops before 1 x 1, so GL_TEXTURE_MAX_LEVEL must be clamped to 5 for the texture
    // to be complete under mip-mapped filtering.
    EXPECT_EQ(maxLevel, 5) << "the partial chain is complete for mip-mapped sampling";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureStoreGlTest, ShortDdsFileIsRefusedInOneLineWithoutATexture) {
    std::ifstream in("res/graphics/misc/rock.dds", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Dropping 8 bytes must still leave a whole header, so the refusal comes from the short pixel
    // data.
    ASSERT_GT(bytes.size(), tork::DDS_HEADER_BYTES);
    tork::test::TempDir dir;
    const std::string path = dir.write("short.dds", bytes.substr(0, bytes.size() - 8));

    testing::internal::CaptureStderr();
    EXPECT_EQ(tork::getTextureId(path), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    // rfind with position 0 equals 0 only when err starts with this prefix.
    EXPECT_EQ(err.rfind("Error loading image file: " + path, 0), 0u) << err;
    EXPECT_TRUE(TextureStore::getTextureTable().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureStoreGlTest, StartUpLoadUploadsEveryPictureUnderRes) {
    const std::vector<std::string> files = TextureStore::collectTextureFiles(TextureStore::getRootPath());
    std::size_t pngs = 0;
    for (const std::string& file : files)
        pngs += file.find(".png") != std::string::npos;
    ASSERT_GT(pngs, 0u);

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    TextureStore::loadTexturesAsync(4);
    // Standard output is captured only to keep it quiet and is thrown away.
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The progress line counts only the PNG files as completed out of all collected files, because
    // DDS files are not decoded at start-up.
    EXPECT_NE(err.find("Completed Texture:" + std::to_string(pngs) + "/" + std::to_string(files.size())),
              std::string::npos)
        << "DDS files are left to the DDS reader: " << err;

    EXPECT_EQ(TextureStore::getTextureTable().size(), pngs);
    const std::string black = (TextureStore::getRootPath() / "graphics/misc/black.png").string();
    const unsigned id = tork::getTextureId(black);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(glIsTexture(id));
    // An unchanged table size after looking up the full path shows that the start-up load kept the
    // texture under that path, so no second upload happened.
    EXPECT_EQ(TextureStore::getTextureTable().size(), pngs) << "the full path was kept at start-up";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
