// Level 1's script (res/scripts/level1.lua) run headless: the engine's globals stand in as small
// Lua tables, so the script's own bookkeeping of the hint line and the tools' stock can be
// watched click by click. A pool here behaves as the factory's: it hands out what it holds and
// then nil.
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>
#include <vector>

#include "entity/JsonFile.h"
#include "graphics/GlyphAtlas.h"
#include "graphics/TestFont.h"
#include "graphics/TextLayout.h"
#include "scripting/LuaState.h"

namespace {

const char* const STAND_INS = R"(
CursorState = {GLOVE = 0, HAMMER = 1, TRAMPOLINE = 2, CORN = 3, APPLE = 4, FLY = 5}
KeyCode = {G = 71, H = 72, T = 84, C = 67, A = 65, F = 70, ENTER = 13, LEFT_MOUSE = 1}
SceneState = {PLAY = 0, GAME_PAUSE = 2}
CAMPROJ = {ORTHO = 1}
SoundCode = {UI_click = 1, OST_mainmenu = 2}
TextureState = {BAR_EMPTY = 0, BAR_ONE_STAR = 1, BAR_TWO_STAR = 2, BAR_THREE_STAR = 3}
timeLimit = 90
cornToWin = 2
nextLevel = "res/json/level2.json"
showHints = false

hintText = ""
placedCount = 0
pressed = nil
clicking = false
local none = function() end
local hint = {getTextComponent = function() return {setText = function(_, text) hintText = text end} end}
local pools = {}
GameObject = {
    findWithTag = function(_, tag) if tag == "Hint" then return hint end return nil end,
    createGameObjectPool = function(_, name, count) pools[name] = (pools[name] or 0) + count end,
    instantiate = function(_, name)
        if (pools[name] or 0) == 0 then return nil end
        pools[name] = pools[name] - 1
        placedCount = placedCount + 1
        return {getLureComponent = function() return {updatePlaceNum = none} end}
    end,
}
-- A level that starts again unloads first, and the unload empties every pool.
function unloadPools() pools = {} end
Input = {
    getKeyTrigger = function(_, key) return key == pressed end,
    getMouseTrigger = function(_, key) return clicking and key == KeyCode.LEFT_MOUSE end,
    getCursorPosition = function() return {x = 0, y = 0} end,
}
Vec3 = {new = function(x, y, z) return {x = x, y = y, z = z} end}
Scene = {getState = function() return SceneState.PLAY end, loadScene = none}
Sound = {playMusic = none}
Camera = {setProjection = none, reset = none, shake = none}
SaveData = {getInt = function() return 0 end, setInt = none, save = none}
Cursor = {setEnabled = none, setState = none}
fixedDeltaTime = function() return 1 / 60 end
convertSecToMinSec = function() return {minute = 1, second = 30} end
)";

class SampleLevelScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lua.runText(STAND_INS, "stand-ins").ok());
        const tork::LuaResult loaded = lua.runFile("res/scripts/level1.lua");
        ASSERT_TRUE(loaded.ok()) << loaded.message;
        run("init()");
    }

    void run(const std::string& code) {
        const tork::LuaResult result = lua.runText(code, "test");
        ASSERT_TRUE(result.ok()) << code << ": " << result.message;
    }
    // One frame with the key down for that frame only.
    void press(const char* key) { run(std::string("pressed = KeyCode.") + key + " update() pressed = nil"); }
    void click() { run("clicking = true update() clicking = false"); }

    std::string global(const char* name) {
        lua_State* L = lua.get();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        const std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }
    std::string hint() { return global("hintText"); }
    int placed() { return std::stoi(global("placedCount")); }

    tork::LuaState lua;
};

TEST_F(SampleLevelScriptTest, TheHintCountsEachToolsStockDownAndSaysWhenNoneIsLeft) {
    struct Case {
        const char* key;
        const char* hint; // with the stock in front, "%d" for the count
        int stock;
        const char* none;
    };
    const Case cases[] = {
        {"C", "Corn: click to drop a fresh corn for the chickens (%d left)", 6, "Corn: none left"},
        {"A", "Apple: click to drop an apple that keeps the fox busy (%d left)", 4, "Apple: none left"},
        {"F", "Fly: click near a frog to feed it (%d left)", 4, "Fly: none left"},
        {"T", "Trampoline: click the ground; a creature that walks onto it bounces (%d left)", 3,
         "Trampoline: none left"},
    };
    const auto counted = [](const char* format, int count) {
        std::string text = format;
        return text.replace(text.find("%d"), 2, std::to_string(count));
    };
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        press(c.key);
        EXPECT_EQ(hint(), counted(c.hint, c.stock));
        for (int left = c.stock - 1; left > 0; --left) {
            click();
            EXPECT_EQ(hint(), counted(c.hint, left));
        }
        click();
        EXPECT_EQ(hint(), c.none);
        EXPECT_EQ(placed(), before + c.stock);
        // A click on an empty stock puts nothing down and the hint keeps saying so.
        click();
        EXPECT_EQ(hint(), c.none);
        EXPECT_EQ(placed(), before + c.stock);
        before += c.stock;
    }
    // The glove and the hammer have no stock.
    press("G");
    EXPECT_EQ(hint(), "Glove: carry corn to the chickens, click a frog to make it sing");
    press("H");
    EXPECT_EQ(hint(), "Hammer: five blows break the rock");

    // The level started again fills every stock, as it fills the pools.
    run("unloadPools() init()");
    press("C");
    EXPECT_EQ(hint(), counted(cases[0].hint, cases[0].stock));
    click();
    EXPECT_EQ(hint(), counted(cases[0].hint, cases[0].stock - 1));
}

// Each line of every hint, with the keys line under it, fits across the screen at the hint's
// font size, the text centred as the text renderer centres it.
TEST_F(SampleLevelScriptTest, EveryHintLineFitsAcrossTheScreen) {
    testing::internal::CaptureStdout();
    const Json::Value level = tork::loadJsonFile("res/json/level1.json");
    testing::internal::GetCapturedStdout();
    float fontSize = 0.0f;
    for (const Json::Value& entity : level["entities"])
        if (entity["Name"].asString() == "Hint") fontSize = entity["TextComponent"]["fontSize"].asFloat();
    ASSERT_GT(fontSize, 0.0f);
    tork::GlyphAtlas atlas;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(atlas.load(tork::test::testFontPath()));
    testing::internal::GetCapturedStderr();

    run("showHints = true");
    std::vector<std::string> hints;
    for (const char* key : {"G", "H", "T", "C", "A", "F"}) {
        press(key);
        hints.push_back(hint());
        // Down to the last of the stock, and none.
        for (int i = 0; i < 6; ++i)
            click();
        hints.push_back(hint());
    }
    // The reference screen is 1920 wide around the middle; a margin keeps text off the edges.
    const float widest = 1920.0f - 2.0f * 64.0f;
    for (const std::string& text : hints)
        for (const tork::TextLine& line : tork::TextLayout::splitLines(text, "\n", 0.0f, fontSize)) {
            const float width = tork::TextLayout::lineWidth(atlas, line.text, fontSize);
            EXPECT_LE(width, widest) << line.text;
        }
}

} // namespace
