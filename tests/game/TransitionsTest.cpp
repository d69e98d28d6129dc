// Fades: the per-step arithmetic in 32-bit floats, fades of no usable length, the shared
// durations, the quad's renderer and graphics slot, and the Lua side.
#include "game/Transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "scripting/LuaState.h"
#include "support/InstalledBlock.h"

namespace {

using tork::TransitionMode;
using tork::Transitions;

class TransitionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Objects made in a test body are gone by now; the block must be whole again.
        EXPECT_EQ(0u, block.usedBytes());
    }

    static void initQuad(Transitions& fade) { fade.init("res/graphics/misc/black.png", 400.0f, 200.0f, 3); }

    tork::test::InstalledBlock block{1 << 20};
};

// A fade moves its alpha by 1/60 s of its duration per call: k calls after the start a fade-out
// of d seconds shows k / (60 d), a fade-in 1 - k / (60 d). The steps are summed in floats, so the
// values are near those, and the end comes in the call whose sum first passes the duration.
float alphaAfter(bool in, float duration, int calls) {
    const float part = static_cast<float>(calls) / (60.0f * duration);
    return in ? 1.0f - part : part;
}

TEST_F(TransitionsTest, AFadeMovesOneSixtiethOfASecondPerCall) {
    EXPECT_EQ(0.016666668f, Transitions::STEP);
    struct Case {
        bool in;
        float duration;
        int endingCall; // the call after the start that returns false
    };
    // A 1 s fade-out passes 1 at the 61st step (60 steps of the float sum give exactly 1); a
    // 0.5 s fade-in is clear about 30 calls after it started.
    const Case cases[] = {{false, 1.0f, 61}, {true, 0.5f, 30}, {true, 1.0f, 61}, {false, 0.25f, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.in ? "fadeIn " : "fadeOut ") + std::to_string(c.duration));
        Transitions fade;
        initQuad(fade);
        auto call = [&] { return c.in ? fade.fadeIn(c.duration) : fade.fadeOut(c.duration); };
        ASSERT_TRUE(call());
        EXPECT_EQ(c.in ? 1.0f : 0.0f, fade.getAlpha());
        EXPECT_EQ(c.in ? TransitionMode::FADE_IN : TransitionMode::FADE_OUT, fade.getMode());

        for (int k = 1; k < c.endingCall; ++k) {
            ASSERT_TRUE(call()) << "call " << k;
            ASSERT_NEAR(alphaAfter(c.in, c.duration, k), fade.getAlpha(), 1e-5f) << "call " << k;
            for (const tork::QuadVertex& v : fade.getRenderer()->quad.vertices)
                ASSERT_EQ(fade.getAlpha(), v.alpha);
        }
        EXPECT_FALSE(call());
        EXPECT_EQ(c.in ? 0.0f : 1.0f, fade.getAlpha()) << "exactly, at the end";
        for (const tork::QuadVertex& v : fade.getRenderer()->quad.vertices)
            EXPECT_EQ(fade.getAlpha(), v.alpha);
        EXPECT_FALSE(fade.isActive());
        EXPECT_EQ(c.in ? c.duration : 0.0f, fade.getTimer());
    }
}

TEST_F(TransitionsTest, UpdateAdvancesTheRunningFadeInItsOwnDirection) {
    Transitions fade;
    initQuad(fade);
    fade.update(); // nothing runs
    EXPECT_FALSE(fade.isActive());
    EXPECT_EQ(0.0f, fade.getAlpha());

    // 0.1 s: six steps of 1/60 s, and the seventh passes the end.
    fade.fadeOut(0.1f);
    for (int k = 1; k <= 6; ++k) {
        fade.update();
        ASSERT_TRUE(fade.isActive()) << "update " << k;
        ASSERT_NEAR(k / 6.0f, fade.getAlpha(), 1e-5f) << "update " << k;
    }
    fade.update();
    EXPECT_FALSE(fade.isActive());
    EXPECT_EQ(1.0f, fade.getAlpha());
    fade.update();
    EXPECT_EQ(1.0f, fade.getAlpha()); // black stays until the next fade
}

TEST_F(TransitionsTest, FadesOfNoUsableLengthGiveOnlyZeroOrOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float duration : {0.0f, -1.0f, nan, inf}) {
        for (const bool in : {true, false}) {
            SCOPED_TRACE(std::string(in ? "fadeIn " : "fadeOut ") + std::to_string(duration));
            Transitions fade;
            initQuad(fade);
            auto call = [&] { return in ? fade.fadeIn(duration) : fade.fadeOut(duration); };
            EXPECT_TRUE(call());
            EXPECT_EQ(in ? 1.0f : 0.0f, fade.getAlpha());
            EXPECT_FALSE(call());
            EXPECT_EQ(in ? 0.0f : 1.0f, fade.getAlpha());
            EXPECT_TRUE(std::isfinite(fade.getTimer()));
        }
    }

    // The fade-in length was last set to 0: advancing a fade-out through fadeIn must not divide by it.
    Transitions fade;
    initQuad(fade);
    fade.fadeIn(0.0f);
    fade.fadeIn(0.0f);
    ASSERT_EQ(0.0f, Transitions::getFadeInDuration());
    fade.fadeOut(1.0f);
    for (int i = 0; i < 10; ++i)
        fade.fadeOut(1.0f);
    EXPECT_TRUE(fade.fadeIn(1.0f));
    EXPECT_EQ(1.0f, fade.getAlpha());
}

TEST_F(TransitionsTest, ACallAgainstTheRunningDirectionUsesTheSharedDurations) {
    Transitions first;
    Transitions second;
    initQuad(first);
    initQuad(second);
    // The fade-in length is shared: the second object's fade-in sets it for the first.
    second.fadeIn(0.5f);
    first.fadeOut(1.0f);
    float timer = 0.0f;
    for (int i = 0; i < 30; ++i) {
        first.fadeOut(1.0f);
        timer += Transitions::STEP;
    }
    EXPECT_TRUE(first.fadeIn(9.0f)); // the argument of an active call is ignored
    timer -= Transitions::STEP;
    EXPECT_EQ(timer, first.getTimer());
    EXPECT_EQ(timer / 0.5f, first.getAlpha());
    EXPECT_EQ(TransitionMode::FADE_OUT, first.getMode());
    EXPECT_EQ(1.0f, Transitions::getFadeOutDuration());
}

TEST_F(TransitionsTest, WithoutAQuadRendererNothingHappens) {
    Transitions fade; // never initialised, as one a script makes
    const float inBefore = Transitions::getFadeInDuration();
    const float outBefore = Transitions::getFadeOutDuration();
    EXPECT_FALSE(fade.fadeIn(3.0f));
    EXPECT_FALSE(fade.fadeOut(3.0f));
    fade.update();
    EXPECT_FALSE(fade.isActive());
    EXPECT_EQ(TransitionMode::NONE, fade.getMode());
    EXPECT_EQ(inBefore, Transitions::getFadeInDuration());
    EXPECT_EQ(outBefore, Transitions::getFadeOutDuration());
}

TEST_F(TransitionsTest, InitKeepsTheFirstRendererAndRegistersTheQuadOnce) {
    tork::Graphics graphics;
    {
        Transitions fade;
        testing::internal::CaptureStderr();
        fade.init("res/graphics/misc/black.png", 400.0f, 200.0f, 3);
        tork::Renderer* renderer = fade.getRenderer();
        ASSERT_NE(nullptr, renderer);
        EXPECT_EQ(400.0f, renderer->quad.width);
        EXPECT_EQ(3, renderer->quad.layer);
        EXPECT_EQ(tork::ShaderRegistry::getInstance().getShaderId("UIShader"), renderer->quad.shaderId);
        fade.fadeOut(0.0f);
        fade.fadeOut(0.0f);
        ASSERT_EQ(1.0f, fade.getAlpha());

        fade.init("res/other.png", 10.0f, 10.0f, 1);
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_EQ(renderer, fade.getRenderer());
        EXPECT_EQ(400.0f, renderer->quad.width);
        EXPECT_EQ(0.0f, fade.getAlpha()); // clear again
        const int slot = graphics.findSlot(fade.getQuad().id);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(renderer, graphics.getSlots()[static_cast<std::size_t>(slot)].renderer);
        EXPECT_EQ(1u, graphics.getRegisteredIdCount());
    }
    // The slot no longer points at the freed renderer.
    EXPECT_EQ(0u, graphics.getRegisteredIdCount());
}

class TransitionsLuaTest : public TransitionsTest {
protected:
    std::string errorOf(const std::string& code) {
        const tork::LuaResult result = lua.runText(code, "test");
        if (result.ok()) return "(no error)";
        return result.message.substr(0, result.message.find('\n'));
    }
    bool global(const char* name) {
        lua_getglobal(lua.get(), name);
        const bool value = lua_toboolean(lua.get(), -1) != 0;
        lua_pop(lua.get(), 1);
        return value;
    }

    tork::LuaState lua;
};

TEST_F(TransitionsLuaTest, TheGlobalIsTheSceneObjectAndScriptsMayMakeTheirOwn) {
    Transitions fade;
    initQuad(fade);
    fade.publish(lua); // before any registration of the script interface
    ASSERT_TRUE(lua.runText("started = Transition:fadeOut(1)", "test").ok());
    EXPECT_TRUE(global("started"));
    EXPECT_TRUE(fade.isActive());
    EXPECT_EQ(TransitionMode::FADE_OUT, fade.getMode());

    // Registering the type again, as every script reload does, keeps the global working.
    Transitions::registerLuaBindings(lua);
    ASSERT_TRUE(lua.runText("again = Transition:fadeOut(1); same = Transition == Transition", "test").ok());
    EXPECT_TRUE(global("again"));
    EXPECT_TRUE(global("same"));
    EXPECT_EQ(Transitions::STEP, fade.getTimer());

    // A script's own object has no quad: it does nothing and reports the fade as over.
    ASSERT_TRUE(lua.runText("local own = Transitions.new(); ownIn = own:fadeIn(1); ownOut = own:fadeOut(1);"
                            "ownIsNotGlobal = own ~= Transition",
                            "test")
                    .ok());
    EXPECT_FALSE(global("ownIn"));
    EXPECT_FALSE(global("ownOut"));
    EXPECT_TRUE(global("ownIsNotGlobal"));
    EXPECT_EQ(Transitions::STEP, fade.getTimer());

    EXPECT_EQ("test:1: bad argument #1 to 'fadeIn' (number expected, got string)",
              errorOf("Transition:fadeIn('1')"));
    EXPECT_EQ("test:1: bad argument #1 to 'fadeIn' (Transitions expected, got number)",
              errorOf("Transition.fadeIn(1)"));
}

} // namespace
