// Text the tests capture or write: its lines counted and its JSON parsed, the same way everywhere.
#pragma once

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <string>

#include "entity/JsonFile.h"

namespace tork::test {

// The number of line ends: a message of one line counts 1, nothing counts 0.
inline int countLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Parses with the game's own reader settings; text that does not parse fails the calling test
// and gives null.
inline Json::Value parseJson(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(json::parse(text, value, "test")) << text;
    return value;
}

} // namespace tork::test
