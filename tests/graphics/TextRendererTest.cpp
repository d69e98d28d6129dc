#include <gtest/gtest.h>

#include <string>

#include "TestFont.h"
#include "graphics/TextRenderer.h"
#include "support/TestText.h"

using tork::TextRenderer;
using tork::Vec3;

using tork::test::countLines;

namespace {

// No GL context in this binary: every call below that reached GL would crash, so finishing
// these tests shows that an unusable renderer stays away from it.
TEST(TextRenderer, AMissingFontIsOneLineAndDrawingDoesNothing) {
    TextRenderer renderer(7);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(renderer.loadFont("res/fonts/NoSuchFont.otf"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 1) << err;
    EXPECT_EQ(err.rfind("ERROR::FREETYPE: Failed to load font", 0), 0u) << err;
    EXPECT_FALSE(renderer.isReady());

    renderer.drawLine("Quillisk!", 0.0f, 0.0f, 1.0f, Vec3(1, 1, 1), 1);
    renderer.drawText("one\ntwo", 0.0f, 0.0f, 1.0f, Vec3(1, 1, 1), 1);
    renderer.release();
    EXPECT_EQ(renderer.getAtlasTexture(), 0u);
}

TEST(TextRenderer, AFontWithoutAGlContextIsOneLineAndDrawsNothing) {
    TextRenderer renderer(7);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(renderer.loadFont(tork::test::testFontPath()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 1) << err;
    EXPECT_NE(err.find("no GL context"), std::string::npos) << err;
    EXPECT_FALSE(renderer.isReady());
    renderer.drawText("Quillisk!", 0.0f, 0.0f, 1.0f, Vec3(1, 1, 1), 1);
}

} // namespace
