/*
 * Checks that an EngineHost built from a config path keeps a usable resolution. A missing file, a
 * missing resolution, or a zero or negative width or height all fall back to 1280 by 720 and write
 * exactly one stderr line that starts with the path. A valid resolution is taken as it is and
 * prints nothing.
 */
#include "game/EngineHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/TempDir.h"
#include "support/TestText.h"

namespace {

struct ConfigCase {
    const char* name;
    const char* text; // null: no file at all
    int width;
    int height;
    bool reported;
};

class EngineHostConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(EngineHostConfig, ResolutionFallsBackToAUsableSize) {
    const ConfigCase& c = GetParam();
    tork::test::TempDir dir;
    // The missing case names a file in the temporary folder that is never written.
    const std::string path = c.text ? dir.write("config.json", c.text) : dir.file("missing.json");

    // Capture only covers the constructor, so err holds just what loading the config printed.
    testing::internal::CaptureStderr();
    tork::EngineHost host(path);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(c.width, host.getConfig().width);
    EXPECT_EQ(c.height, host.getConfig().height);
    if (c.reported) {
        // A result of 0 from find means the message begins the output, not merely appears in it.
        EXPECT_EQ(0u, err.find(path + ": no usable \"resolution\"")) << err;
        EXPECT_EQ(1, tork::test::countLines(err)) << err;
    } else {
        EXPECT_EQ("", err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineHostConfig,
    ::testing::Values(
        ConfigCase{"Missing", nullptr, 1280, 720, true},
        ConfigCase{"NoResolution", R"({"fullscreen": false})", 1280, 720, true},
        ConfigCase{"ZeroWidth", R"({"resolution": {"width": 0, "height": 600}})", 1280, 720, true},
        ConfigCase{"Negative", R"({"resolution": {"width": 800, "height": -1}})", 1280, 720, true},
        ConfigCase{"Given", R"({"resolution": {"width": 800, "height": 600}})", 800, 600, false}),
    [](const auto& info) { return info.param.name; });

} // namespace
