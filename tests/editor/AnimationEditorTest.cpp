#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/AnimationEditor.h"
#include "editor/InspectorWindow.h"
#include "editor/PanelFixture.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"

namespace tork::test {
namespace {

constexpr const char* ANIM_WINDOW = "Animation Editor";
const std::string SPRITE = R"("RendererComponent": {"active": true, "depth": 1, "filename": "res/idle.png",
    "height": 20.0, "shader": "BasicTexShader", "type": "ENTITY", "width": 20.0})";

Animation strip(int frames, float speed, bool loop) {
    Animation animation;
    animation.frames = frames;
    animation.speed = speed;
    animation.loop = loop;
    animation.frameUVs.resize(static_cast<std::size_t>(std::max(frames, 0)));
    return animation;
}

class AnimationEditorTest : public PanelFixture {
protected:
    AnimationEditorTest() {
        useAnimationList({{"res/idle.png", strip(2, 0.5f, true)},
                          {"res/walk.png", strip(4, 0.1f, false)},
                          {"res/none.png", strip(0, 0.1f, false)}});
        animationEditorState().dirty = false;
        animationEditorState().loop = false;
    }
    ~AnimationEditorTest() override { editor::resetPanelState(); }

    Entity& startAnimated(const std::string& members) {
        Entity& e = startWith(entity("Hero", 0, transformJson() + members), "Hero");
        e.addComponent(allocateComponent<Animator>(&e, AnimationMap{}));
        graphics.refreshEntity(&e);
        gui.frame();
        openEditor();
        return e;
    }

    void openEditor() {
        EXPECT_TRUE(gui.click(INSPECTOR, "Animator Component/Open Animation Editor"));
        const auto inspector = extraDraw;
        extraDraw = [inspector] {
            if (inspector) inspector();
            ImGui::SetWindowPos(ANIM_WINDOW, ImVec2(20.0f, 40.0f));
            ImGui::SetWindowSize(ANIM_WINDOW, ImVec2(500.0f, 500.0f));
        };
        gui.runFrames(2);
    }

    void choose(const char* combo, const char* item) {
        ASSERT_TRUE(gui.click(ANIM_WINDOW, combo)) << combo;
        ASSERT_TRUE(gui.click("", item)) << item;
    }
};

TEST_F(AnimationEditorTest, ChooseAndSaveWritesTheAnimatorAndTheRenderer) {
    Entity& hero = startAnimated(", " + SPRITE);
    AnimationEditorState& state = animationEditorState();
    EXPECT_FALSE(editor::animationEditorReset);
    EXPECT_EQ(state.animationLabel, "res/idle.png");
    EXPECT_EQ(state.frameCount, 2);
    EXPECT_EQ(state.stateLabel, "IDLE");

    choose("states", "WALK");
    EXPECT_EQ(state.animationLabel, "--");
    EXPECT_NE(gui.find(ANIM_WINDOW, "Not assigned."), nullptr);
    EXPECT_EQ(gui.find(ANIM_WINDOW, "Save"), nullptr);
    choose("animations", "res/walk.png");
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Loop"));
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_FALSE(state.dirty);

    const Animator* animator = hero.getComponent<Animator>();
    const Renderer* renderer = hero.getComponent<Renderer>();
    const auto walk = animator->getAnimations().find(animation::WALK);
    ASSERT_NE(walk, animator->getAnimations().end());
    EXPECT_EQ(walk->second.frames, 4);
    EXPECT_TRUE(walk->second.loop);
    EXPECT_FLOAT_EQ(walk->second.speed, 0.1f);
    ASSERT_NE(renderer->getTextureFile(animation::WALK), nullptr);
    EXPECT_STREQ(renderer->getTextureFile(animation::WALK), "res/walk.png");

    // The preview steps a quarter of the strip once a frame time of editor frames has passed.
    state.previewTimer = 0.0f;
    state.previewFrame = 0;
    gui.runFrames(7);
    EXPECT_EQ(state.previewFrame, 1);
    EXPECT_FLOAT_EQ(state.uvOffset, 0.25f);

    // "Remove" and "Save" take the animation from the Animator only.
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Remove"));
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_EQ(animator->getAnimations().count(animation::WALK), 0u);
    EXPECT_STREQ(renderer->getTextureFile(animation::WALK), "res/walk.png");

    // A choice for IDLE is shown at once.
    choose("states", "IDLE");
    choose("animations", "res/walk.png");
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_STREQ(renderer->getTextureFile(animation::IDLE), "res/walk.png");
    EXPECT_EQ(renderer->getTextureState(), 0);
    EXPECT_EQ(animator->getAnimations().count(animation::IDLE), 1u);
}

// "Loop" shows the flag of the animation taken, as frames and speed do, so that a Save that
// changes only the speed keeps the flag ("res/idle.png" loops, "res/walk.png" does not).
TEST_F(AnimationEditorTest, LoopIsTheTakenAnimationsFlag) {
    Entity& hero = startAnimated(", " + SPRITE);
    AnimationEditorState& state = animationEditorState();
    EXPECT_TRUE(state.loop) << "reset";
    const struct {
        const char* combo;
        const char* item;
        bool loop;
    } steps[] = {
        {"animations", "res/walk.png", false},
        {"animations", "res/idle.png", true},
        {"animations", "res/walk.png", false},
        {"states", "IDLE", true},
    };
    for (const auto& step : steps) {
        choose(step.combo, step.item);
        EXPECT_EQ(state.loop, step.loop) << step.item;
    }
    choose("states", "WALK");
    choose("animations", "res/idle.png");
    state.frameTime = 0.25f;
    state.dirty = true;
    gui.frame();
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    const auto& animations = hero.getComponent<Animator>()->getAnimations();
    ASSERT_EQ(animations.count(animation::WALK), 1u);
    EXPECT_TRUE(animations.at(animation::WALK).loop);
    EXPECT_FLOAT_EQ(animations.at(animation::WALK).speed, 0.25f);
    choose("states", "IDLE");
    EXPECT_TRUE(state.loop);
    choose("animations", "res/walk.png");
    choose("states", "WALK");
    EXPECT_TRUE(state.loop) << "the state's own file again";
}

TEST_F(AnimationEditorTest, WithoutAFileForIdleOrWithoutFramesThereIsNothingToPreview) {
    startAnimated("");
    AnimationEditorState& state = animationEditorState();
    EXPECT_EQ(state.animationLabel, "--");
    EXPECT_FALSE(state.selectedAnimation.has_value());
    EXPECT_NE(gui.find(ANIM_WINDOW, "Not assigned."), nullptr);

    choose("animations", "res/none.png");
    EXPECT_EQ(state.frameCount, 0);
    EXPECT_EQ(state.uvStep, 0.0f);
    gui.runFrames(30);
    EXPECT_EQ(gui.find(ANIM_WINDOW, "Animation Preview"), nullptr);
    EXPECT_EQ(state.previewFrame, 0);
    // Saved without a Renderer: the Animator still takes it.
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_EQ(entityNamed("Hero")->getComponent<Animator>()->getAnimations().count(animation::IDLE), 1u);
}

// The level file's own frames, speed and loop of a state are what the editor shows and what a
// Save after a touch writes back, not the list's values for the same strip. A strip that is
// not in the list at all is still the state's animation.
TEST_F(AnimationEditorTest, TheEntitysOwnAnimationsAreShownAndKept) {
    const std::string animator = R"("AnimatorComponent": [
        {"state": "IDLE", "filename": "res/idle.png", "frames": 3, "speed": 0.25, "loop": false},
        {"state": "WALK", "filename": "res/walk.png", "frames": 4, "speed": 0.5, "loop": true},
        {"state": "JUMP", "filename": "res/swim.png", "frames": 5, "speed": 0.3, "loop": true}])";
    startWith(entity("Hero", 0, transformJson() + ", " + SPRITE + ", " + animator), "Hero");
    Entity& hero = *entityNamed("Hero");
    // A state with a file but no animation of its own starts from the list.
    hero.getComponent<Renderer>()->addTextureState("res/walk.png", animation::EAT);
    openEditor();
    AnimationEditorState& state = animationEditorState();
    const Animator& played = *hero.getComponent<Animator>();
    EXPECT_FLOAT_EQ(state.frameTime, 0.25f) << "opened on IDLE";

    const struct {
        const char* state;
        animation::AnimState value;
        const char* file;
        int frames;
        float speed;
        bool loop;
    } cases[] = {
        {"IDLE", animation::IDLE, "res/idle.png", 3, 0.25f, false},
        {"WALK", animation::WALK, "res/walk.png", 4, 0.5f, true},
        {"JUMP", animation::JUMP, "res/swim.png", 5, 0.3f, true},
        {"EAT", animation::EAT, "res/walk.png", 4, 0.1f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        choose("states", c.state);
        EXPECT_EQ(state.animationLabel, c.file);
        EXPECT_EQ(state.frameCount, c.frames);
        EXPECT_FLOAT_EQ(state.frameTime, c.speed);
        EXPECT_EQ(state.loop, c.loop);
        EXPECT_NE(gui.find(ANIM_WINDOW, "Animation Preview"), nullptr);
        // A touch that changes nothing, then Save: the state keeps what it had.
        ASSERT_TRUE(gui.click(ANIM_WINDOW, "Loop"));
        ASSERT_TRUE(gui.click(ANIM_WINDOW, "Loop"));
        ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
        const auto saved = played.getAnimations().find(c.value);
        ASSERT_NE(saved, played.getAnimations().end());
        EXPECT_EQ(saved->second.frames, c.frames);
        EXPECT_EQ(saved->second.frameUVs.size(), static_cast<std::size_t>(c.frames));
        EXPECT_FLOAT_EQ(saved->second.speed, c.speed);
        EXPECT_EQ(saved->second.loop, c.loop);
        EXPECT_STREQ(hero.getComponent<Renderer>()->getTextureFile(c.value), c.file);
    }

    // A new speed is saved, and choosing the state again shows it rather than the list's.
    choose("states", "WALK");
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "speed", true));
    ImGui::GetIO().AddInputCharactersUTF8("0.75");
    gui.frame();
    gui.pressKey(ImGuiKey_Enter);
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_FLOAT_EQ(played.getAnimations().at(animation::WALK).speed, 0.75f);
    EXPECT_EQ(played.getAnimations().at(animation::WALK).frames, 4);
    choose("states", "IDLE");
    choose("states", "WALK");
    EXPECT_FLOAT_EQ(state.frameTime, 0.75f);
}

// With two marked animated entities there is one editor, for the entity whose panel opened it;
// another entity's button moves it over, its own button closes it.
TEST_F(AnimationEditorTest, OneEditorForTheEntityWhosePanelOpenedIt) {
    startWith(entity("Hero", 0, transformJson() + ", " + SPRITE) + ", " +
                  entity("Heroine", 1, transformJson() + ", " + SPRITE),
              "Hero");
    Entity& hero = *entityNamed("Hero");
    Entity& heroine = *entityNamed("Heroine");
    for (Entity* e : {&hero, &heroine}) {
        e->selected = true;
        e->addComponent(allocateComponent<Animator>(e, AnimationMap{}));
        graphics.refreshEntity(e);
    }
    // The second entity's panels lie below the first's: the inspector is scrolled to them when
    // asked, and the editor window is kept clear of the inspector.
    float scrolled = 0.0f; // share of the inspector's scroll range
    const auto layout = extraDraw;
    extraDraw = [layout, &scrolled] {
        if (layout) layout();
        ImGui::SetWindowPos(ANIM_WINDOW, ImVec2(20.0f, 40.0f));
        ImGui::SetWindowSize(ANIM_WINDOW, ImVec2(500.0f, 500.0f));
        ImGui::Begin(INSPECTOR);
        ImGui::SetScrollY(scrolled * ImGui::GetScrollMaxY());
        ImGui::End();
    };
    gui.runFrames(3);
    const std::string button = "Animator Component/Open Animation Editor";
    // The first entity's button, or (scrolled down, where the first's panels are not drawn)
    // the second's.
    auto pressButtonOf = [&](bool second) {
        gui.runFrames(2);
        const std::vector<GuiDriver::Item> buttons = gui.findAll(INSPECTOR, button);
        ASSERT_FALSE(buttons.empty());
        gui.clickAt(second ? buttons.back().centre() : buttons.front().centre());
        gui.runFrames(2);
    };
    auto editors = [&] { return gui.findAll(ANIM_WINDOW, "speed").size(); };
    auto idleOf = [](const Entity& e) {
        return e.getComponent<Animator>()->getAnimations().count(animation::IDLE);
    };

    pressButtonOf(false);
    EXPECT_EQ(editors(), 1u);
    // Half way down both entities' panels are drawn, and still there is one editor.
    scrolled = 0.5f;
    gui.runFrames(3);
    EXPECT_EQ(gui.findAll(INSPECTOR, button).size(), 2u);
    EXPECT_EQ(editors(), 1u);
    scrolled = 0.0f;
    choose("animations", "res/walk.png");
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_EQ(idleOf(hero), 1u);
    EXPECT_EQ(idleOf(heroine), 0u);

    scrolled = 1.0f;
    pressButtonOf(true);
    EXPECT_EQ(editors(), 1u);
    EXPECT_TRUE(editor::animationEditorOpen);
    choose("animations", "res/walk.png");
    ASSERT_TRUE(gui.click(ANIM_WINDOW, "Save"));
    EXPECT_EQ(idleOf(heroine), 1u);

    pressButtonOf(true);
    EXPECT_FALSE(editor::animationEditorOpen);
    EXPECT_EQ(editors(), 0u);

    // Deleting the entity it edits closes it.
    pressButtonOf(true);
    ASSERT_TRUE(editor::animationEditorOpen);
    deleteGameObject(&heroine);
    EXPECT_FALSE(editor::animationEditorOpen);
    EXPECT_EQ(editor::animationEditorEntity, nullptr);
}

} // namespace
} // namespace tork::test
