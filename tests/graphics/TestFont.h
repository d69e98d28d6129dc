// The font the text tests rasterise: the game's own when scripts/setup has put it in res/,
// else the DejaVu Sans it is copied from.
#pragma once

#include <filesystem>
#include <string>

namespace tork::test {

inline std::string testFontPath() {
    const std::string own = std::string(QUILLISK_SOURCE_DIR) + "/res/fonts/Designosaur-Regular.otf";
    if (std::filesystem::exists(own)) return own;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

} // namespace tork::test
