/*
 * Checks the Animator component: reading its per-state animations from JSON, writing them back,
 * cloning it and playing it. readFull attaches the Animator to the entity, readBlueprint only
 * returns it, and readPrefab replaces a clone's animations. While reading, each state's strip file
 * is registered as a texture state on the entity's Renderer, except IDLE, which keeps the
 * Renderer's own file. serialize writes state, filename, frames, speed and loop under
 * AnimatorComponent. animate follows the Renderer's current state, steps the controller and puts
 * the frame's corners into the quad.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "core/Enums.h"
#include "entity/ReadContext.h"
#include "graphics/Animation.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"
#include "support/ComponentFixture.h"
#include "support/TestText.h"

using tork::allocateComponent;
using tork::Animation;
using tork::AnimationMap;
using tork::Animator;
using tork::Entity;
using tork::ReadContext;
using tork::ReadMode;
using tork::Renderer;
namespace anim = tork::animation;

using tork::test::parseJson;

namespace {

// The where path is what error reports quote, which the bad-element test finds as Fox.json.
ReadContext context(ReadMode mode) {
    ReadContext ctx;
    ctx.mode = mode;
    ctx.where = "res/json/BP/Fox.json";
    return ctx;
}

class AnimatorTest : public testsupport::ComponentFixture {
protected:
    // Adds a 1 by 1 Renderer showing file to the entity, and returns the reference as the entity
    // gives it back.
    Renderer& addRenderer(Entity& e, const std::string& file) {
        e.addComponent(allocateComponent<Renderer>(&e, file, 1.0f, 1.0f));
        return *e.getComponent<Renderer>();
    }

    // Three states with differing frames, speed and loop; the name THROW LURE, with a space, has
    // to map to THROW_LURE.
    const char* const foxAnimations = R"([
        {"state": "IDLE", "filename": "res/fox_idle.png", "frames": 4, "speed": 0.05, "loop": true},
        {"state": "WALK", "filename": "res/fox_walk.png", "frames": 6, "speed": 0.1, "loop": false},
        {"state": "THROW LURE", "filename": "res/fox_throw.png", "frames": 3, "speed": 0.2, "loop": true}])";
};

TEST_F(AnimatorTest, AddAnimationCutsTheStripIntoEqualSlicesLeftToRight) {
    AnimationMap map;
    tork::addAnimation(map, anim::WALK, 4, 0.05f, true);
    const Animation& a = map.at(anim::WALK);
    EXPECT_EQ(a.frames, 4);
    EXPECT_FLOAT_EQ(a.speed, 0.05f);
    EXPECT_TRUE(a.loop);
    ASSERT_EQ(a.frameUVs.size(), 4u);
    // Four frames split u into quarters, so frame 2 spans 0.5 to 0.75; the eight values are the
    // (u, v) corners left top, right top, right bottom, left bottom.
    const float expected[8] = {0.5f, 0.0f, 0.75f, 0.0f, 0.75f, 1.0f, 0.5f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(a.frameUVs[2].uv[i], expected[i]) << i;

    // A second call for the same state replaces its entry rather than adding another one.
    tork::addAnimation(map, anim::WALK, 0, 1.0f, false);
    EXPECT_TRUE(map.at(anim::WALK).frameUVs.empty()) << "replaced, and 0 frames give no rectangles";
}

TEST_F(AnimatorTest, FrameCountsOutsideTheUsableRangeAreReportedAndBounded) {
    struct Case {
        int frames;
        int kept;
    } cases[] = {{-3, 0},
                 {tork::MAX_ANIMATION_FRAMES + 1, tork::MAX_ANIMATION_FRAMES},
                 {2147483647, tork::MAX_ANIMATION_FRAMES}};
    // A negative count becomes 0, and anything above MAX_ANIMATION_FRAMES, including the largest
    // int, becomes that maximum; each case reports one line, and the number of rectangles matches
    // the count kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        AnimationMap map;
        EXPECT_EQ(errorLines([&] { tork::addAnimation(map, anim::IDLE, c.frames, 0.1f, true); }), 1);
        EXPECT_EQ(map.at(anim::IDLE).frames, c.kept);
        EXPECT_EQ(map.at(anim::IDLE).frameUVs.size(), static_cast<std::size_t>(c.kept));
    }
}

TEST_F(AnimatorTest, FullAndBlueprintModesStoreAnimationsAndGiveTheRendererItsStateTextures) {
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
        SCOPED_TRACE(mode == ReadMode::Full ? "full" : "blueprint");
        Entity& e = make("fox");
        Renderer& r = addRenderer(e, "res/fox_main.png");
        const Json::Value list = parseJson(foxAnimations);
        Animator* a = nullptr;
        if (mode == ReadMode::Full) {
            Animator::readFull(e, list, context(mode));
            a = e.getComponent<Animator>();
        } else {
            // In blueprint mode the Animator is only returned, not attached, so the test destroys
            // it itself at the end of the loop body.
            a = static_cast<Animator*>(Animator::readBlueprint(e, list, context(mode)));
            EXPECT_EQ(e.getComponent<Animator>(), nullptr);
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getGameObject(), &e);
        const AnimationMap& m = a->getAnimations();
        ASSERT_EQ(m.size(), 3u);
        EXPECT_EQ(m.at(anim::IDLE).frames, 4);
        EXPECT_FALSE(m.at(anim::WALK).loop);
        EXPECT_FLOAT_EQ(m.at(anim::THROW_LURE).speed, 0.2f);
        EXPECT_EQ(m.at(anim::THROW_LURE).frameUVs.size(), 3u);
        // A freshly read Animator plays state 0, looping, and records the Renderer's state as 0.
        EXPECT_TRUE(a->controller.loop);
        EXPECT_EQ(a->controller.state, 0);
        EXPECT_EQ(a->lastRendererState, 0);

        // IDLE keeps the Renderer's own file in slot 0, while the other states get their strip
        // files and those files' texture ids.
        ASSERT_EQ(r.textureStates.size(), 3u) << "IDLE shows the Renderer's own file";
        EXPECT_EQ(r.textureStates[0].file, "res/fox_main.png");
        EXPECT_STREQ(r.getTextureFile(anim::WALK), "res/fox_walk.png");
        EXPECT_EQ(r.stateTextures.at(anim::THROW_LURE), tork::getTextureId("res/fox_throw.png"));
        if (mode == ReadMode::Blueprint) tork::memory::destroy(a);
    }
}

TEST_F(AnimatorTest, WithoutARendererTheTextureIsReportedAndTheAnimationStillKept) {
    Entity& e = make("ghost");
    const Json::Value list = parseJson(R"([{"state": "IDLE", "filename": "res/g.png", "frames": 2},
        {"state": "WALK", "filename": "res/g_walk.png", "frames": 5, "speed": 0.1, "loop": true}])");
    std::string err;
    // One line names the entity, since there is no Renderer to receive the strip textures; the
    // animations are still stored, including IDLE, which gives no speed.
    EXPECT_EQ(errorLines([&] { Animator::readFull(e, list, context(ReadMode::Full)); }, &err), 1);
    EXPECT_NE(err.find("ghost"), std::string::npos) << err;
    const Animator* a = e.getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getAnimations().at(anim::WALK).frames, 5);
    EXPECT_EQ(a->getAnimations().at(anim::IDLE).frames, 2);
    EXPECT_EQ(e.getComponent<Renderer>(), nullptr);
}

TEST_F(AnimatorTest, BadElementsAreReportedInOneLineAndSkipped) {
    struct Case {
        const char* label;
        const char* list;
        std::size_t animations;
        int lines;
    } cases[] = {
        {"unknown state", R"([{"state": "FLY", "filename": "res/fly.png", "frames": 9},
            {"state": "IDLE", "frames": 2}])",
         1, 1},
        {"missing state", R"([{"frames": 9}, {"state": "IDLE", "frames": 2}])", 1, 1},
        {"not an object", R"([3, {"state": "IDLE", "frames": 2}])", 1, 1},
        {"not an array", R"({"state": "IDLE", "frames": 2})", 0, 1},
        {"wrong-typed frames", R"([{"state": "IDLE", "frames": "many"}])", 1, 1},
    };
    // Each bad element costs one line and is skipped while the rest is still read. A list that is
    // not an array yields no animations, and an IDLE whose frames is a string is still stored.
    // None of these reaches the Renderer's texture slot 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Entity& e = make("bad");
        Renderer& r = addRenderer(e, "res/bad_main.png");
        const Json::Value list = parseJson(c.list);
        std::string err;
        EXPECT_EQ(errorLines([&] { Animator::readFull(e, list, context(ReadMode::Full)); }, &err), c.lines);
        EXPECT_NE(err.find("Fox.json"), std::string::npos) << err;
        const Animator* a = e.getComponent<Animator>();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getAnimations().size(), c.animations);
        if (c.animations) {
            EXPECT_EQ(a->getAnimations().begin()->first, anim::IDLE);
        }
        EXPECT_EQ(r.textureStates.size(), 1u) << "no slot is overwritten";
        EXPECT_EQ(r.textureStates[0].file, "res/bad_main.png");
    }
}

TEST_F(AnimatorTest, WritingAndReadingBackGivesTheSameObjects) {
    Entity& e = make("fox");
    // The Renderer is given a full path, but the Animator writes IDLE's filename as
    // res/fox_main.png.
    Renderer& r = addRenderer(e, "C:/game/res/fox_main.png");
    Animator::readFull(e, parseJson(foxAnimations), context(ReadMode::Full));
    Json::Value first;
    // Both components write into one object, under RendererComponent and AnimatorComponent, and
    // each reader is later fed its own key.
    r.serialize(first);
    e.getComponent<Animator>()->serialize(first);
    const Json::Value& list = first["AnimatorComponent"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["state"], "IDLE") << "written in state order";
    EXPECT_EQ(list[0]["filename"], "res/fox_main.png");
    EXPECT_EQ(list[2]["state"], "THROW LURE");
    EXPECT_EQ(list[2]["frames"], 3);
    EXPECT_FLOAT_EQ(list[1]["speed"].asFloat(), 0.1f);
    EXPECT_EQ(list[1]["loop"], false);

    Entity& back = make("fox");
    const ReadContext ctx = context(ReadMode::Full);
    // The Renderer is read first, so the Animator's strips have a Renderer to register on.
    Renderer::readFull(back, first["RendererComponent"], ctx);
    Animator::readFull(back, first["AnimatorComponent"], ctx);
    Json::Value second;
    back.getComponent<Renderer>()->serialize(second);
    back.getComponent<Animator>()->serialize(second);
    // The two writes being equal shows that state order, values and the shortened path all survive
    // a second round.
    EXPECT_EQ(first, second);
}

// An instance writes its list only when the animation editor changed it, so an untouched one
// keeps following its blueprint; a written list replaces a fresh clone's animations.
TEST_F(AnimatorTest, AnInstanceWritesItsListOnlyWhenItDiffersAndReadsItBack) {
    Entity& fox = makeBlueprint("Fox");
    addRenderer(fox, "res/fox_main.png");
    fox.addComponent(static_cast<Animator*>(
        Animator::readBlueprint(fox, parseJson(foxAnimations), context(ReadMode::Blueprint))));
    // An untouched clone writes no AnimatorComponent key at all.
    Entity& same = cloneOf(fox);
    Json::Value untouched(Json::objectValue);
    same.getComponent<Animator>()->serialize(untouched);
    EXPECT_FALSE(untouched.isMember("AnimatorComponent"));
    Json::Value blueprintObject(Json::objectValue);
    fox.getComponent<Animator>()->serialize(blueprintObject);
    EXPECT_EQ(blueprintObject["AnimatorComponent"].size(), 3u) << "a blueprint writes its own list";

    Entity& edited = cloneOf(fox);
    AnimationMap strips;
    tork::addAnimation(strips, anim::RUN, 5, 0.3f, true);
    // Adding RUN and removing WALK keeps the count at 3 but makes the list differ from the
    // blueprint's, so the instance writes it.
    edited.getComponent<Animator>()->setAnimation(anim::RUN, strips.at(anim::RUN));
    edited.getComponent<Animator>()->removeAnimation(anim::WALK);
    Json::Value written(Json::objectValue);
    edited.getComponent<Animator>()->serialize(written);
    ASSERT_EQ(written["AnimatorComponent"].size(), 3u);

    Entity& back = cloneOf(fox);
    const ReadContext ctx = context(ReadMode::Prefab);
    // Reading the written list into a fresh clone gives that clone RUN and no WALK.
    Animator::readPrefab(back, written["AnimatorComponent"], ctx);
    const AnimationMap& animations = back.getComponent<Animator>()->getAnimations();
    EXPECT_EQ(animations.count(anim::WALK), 0u);
    ASSERT_EQ(animations.count(anim::RUN), 1u);
    EXPECT_EQ(animations.at(anim::RUN).frames, 5);
    EXPECT_EQ(fox.getComponent<Animator>()->getAnimations().count(anim::WALK), 1u) << "the blueprint stays";
}

TEST_F(AnimatorTest, WritingWithoutAFileOrAStateNameLeavesThoseOut) {
    Entity& e = make("lonely");
    AnimationMap map;
    tork::addAnimation(map, anim::JUMP, 2, 0.1f, true);
    // State 2 stands for a state with no name, so writing it reports one line and leaves it out of
    // the list.
    tork::addAnimation(map, static_cast<anim::AnimState>(2), 2, 0.1f, true);
    Animator a(&e, map);
    Json::Value out;
    EXPECT_EQ(errorLines([&] { a.serialize(out); }), 1) << "state 2 has no name";
    const Json::Value& list = out["AnimatorComponent"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["state"], "JUMP");
    EXPECT_FALSE(list[0].isMember("filename")) << "no Renderer records a file for it";
}

TEST_F(AnimatorTest, CloneIsASeparateEqualCopy) {
    Entity& e = make("fox");
    AnimationMap map;
    tork::addAnimation(map, anim::RUN, 3, 0.1f, false);
    Animator* a = allocateComponent<Animator>(&e, map);
    a->lastRendererState = anim::RUN;
    // The copy is a new component on the same entity and carries lastRendererState; neither it nor
    // the original is attached, so both are destroyed by hand.
    auto* copy = static_cast<Animator*>(a->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->getGameObject(), &e);
    EXPECT_EQ(copy->lastRendererState, anim::RUN);
    Json::Value x, y;
    a->serialize(x);
    copy->serialize(y);
    EXPECT_EQ(x, y);
    copy->removeAnimation(anim::RUN);
    copy->removeAnimation(anim::SWIM);
    EXPECT_EQ(a->getAnimations().size(), 1u) << "the copy's map is its own";
    // The braces give frames, speed, loop and an empty rectangle list; setAnimation stores the
    // frame count as given, and the copy stays empty.
    a->setAnimation(anim::SWIM, Animation{2, 0.5f, true, {}});
    EXPECT_EQ(a->getAnimations().at(anim::SWIM).frames, 2);
    EXPECT_TRUE(copy->getAnimations().empty());
    tork::memory::destroy(copy);
    tork::memory::destroy(a);
}

// ---------------------------------------------------------------- playing

TEST_F(AnimatorTest, HasAnimEndedOnTheLastFrameAndResetKeepsTheTime) {
    Entity& e = make("hen");
    AnimationMap map;
    tork::addAnimation(map, anim::IDLE, 2, 0.05f, true);
    tork::addAnimation(map, anim::JUMP, 3, 0.05f, false);
    Animator a(&e, map);
    // setAnimState moves the controller and also records the state as lastRendererState.
    a.setAnimState(anim::JUMP);
    EXPECT_EQ(a.lastRendererState, anim::JUMP);
    EXPECT_FALSE(a.hasAnimEnded());
    // Six steps at speed 0.05 reach the last of three frames, which counts as ended for a
    // non-looping strip.
    a.controller.update(6);
    EXPECT_TRUE(a.hasAnimEnded());
    a.controller.update(30);
    EXPECT_TRUE(a.hasAnimEnded()) << "a held last frame stays ended";

    // resetFrameIndex returns to frame 0 but leaves the accumulated 0.02 in place.
    a.controller.time = 0.02f;
    a.resetFrameIndex();
    EXPECT_EQ(a.controller.frameIndex, 0);
    EXPECT_EQ(a.controller.time, 0.02f);
    EXPECT_FALSE(a.hasAnimEnded());

    // A state with no animation never counts as ended, and switching to it adds an empty entry.
    a.setAnimState(anim::SWIM);
    EXPECT_FALSE(a.hasAnimEnded()) << "no animation for the state";
    EXPECT_EQ(a.controller.animations.count(anim::SWIM), 1u);
}

TEST_F(AnimatorTest, TheRenderersStateDrivesTheAnimationAndItsFrameReachesTheQuad) {
    Entity& e = make("fox");
    Renderer& r = addRenderer(e, "res/fox_idle.png");
    r.addTextureState("res/fox_walk.png", anim::WALK);
    AnimationMap map;
    tork::addAnimation(map, anim::IDLE, 2, 0.05f, true);
    tork::addAnimation(map, anim::WALK, 4, 0.05f, true);
    Animator a(&e, map);

    // Three steps at 0.05 move IDLE to frame 1 of 2, so the quad's left and right u become 0.5 and
    // 1.0.
    a.animate(r, 3);
    EXPECT_EQ(a.controller.frameIndex, 1);
    EXPECT_FLOAT_EQ(r.quad.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(r.quad.vertices[1].u, 1.0f);

    r.setTextureState(anim::WALK);
    // The Renderer now shows WALK: animate switches the controller in this call and restarts at
    // frame 0, and one step does not reach the next frame, so the right edge is 1/4.
    a.animate(r, 1);
    EXPECT_EQ(a.controller.state, anim::WALK) << "switched in the same frame";
    EXPECT_EQ(a.lastRendererState, anim::WALK);
    EXPECT_EQ(a.controller.frameIndex, 0);
    EXPECT_FLOAT_EQ(r.quad.vertices[1].u, 0.25f);

    // One step plus three more make four, past the third, so WALK reaches frame 1 without a
    // restart.
    a.animate(r, 3);
    EXPECT_EQ(a.controller.frameIndex, 1) << "the state it already plays is not restarted";

    a.setAnimState(anim::IDLE); // a script asking for another state than the Renderer shows
    // animate applies the Renderer's state again even with zero steps, undoing the script's
    // request.
    a.animate(r, 0);
    EXPECT_EQ(a.controller.state, anim::WALK) << "the Renderer's state wins the next frame";

    r.setActive(false);
    // With the Renderer inactive, 30 steps leave the index where the switch back to WALK reset it.
    a.animate(r, 30);
    EXPECT_EQ(a.controller.frameIndex, 0) << "inactive renderers are not animated";
}

} // namespace
