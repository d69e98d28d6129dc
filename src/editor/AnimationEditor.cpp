/*
 * Edits one process-wide AnimationEditorState that every helper reads and changes. Each call of
 * drawAnimationEditor copies in the animation list once and rereads the entity's state 0 when the
 * caller's reset flag is up. It then draws the state and animation combos, the preview, speed and
 * Loop, and Save after a change. Choosing a state shows what the entity already has for it. Save
 * writes the shown frames, speed and loop into the entity's Animator and the strip into its
 * Renderer.
 */
#include "editor/AnimationEditor.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>

#include "core/NameTables.h"
#include "editor/GuiProbe.h"
#include "entity/Entity.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/TextureStore.h"

namespace tork {

namespace {

// "--" is both the animation combo's first entry and the label shown when a state has nothing
// assigned.
constexpr const char* NO_ANIMATION = "--";
const char* const OFFERED_STATES[] = {"IDLE", "WALK", "JUMP", "EAT", "DIE"};
// The preview moves by a fixed sixtieth of a second per drawn frame, not by measured time, so its
// pace follows the editor's frame rate.
constexpr float PREVIEW_STEP = 1.0f / 60.0f;

void takeList(AnimationEditorState& state) {
    // A list given earlier through useAnimationList wins, since that call sets listTaken.
    if (state.listTaken) return;
    useAnimationList(getAnimationLibrary());
}

int stateValue(const std::string& label) {
    const auto& names = animStateFromName();
    const auto found = names.find(label);
    return found == names.end() ? 0 : static_cast<int>(found->second);
}

const char* rendererFile(const Entity* entity, int state) {
    const Renderer* renderer = entity ? entity->getComponent<Renderer>() : nullptr;
    return renderer ? renderer->getTextureFile(state) : nullptr;
}

void restartPreview(AnimationEditorState& state) {
    state.uvOffset = 0.0f;
    state.previewTimer = 0.0f;
    state.previewFrame = 0;
}

// A strip of no frames has no slice to show: its step stays 0 and it gets no preview.
void takeEntry(AnimationEditorState& state, const Animation& entry) {
    state.frameCount = entry.frames;
    state.frameTime = entry.speed;
    state.loop = entry.loop;
    // Each frame is a 1/frames slice of the texture's width: 4 frames give a step of 0.25.
    state.uvStep = entry.frames > 0 ? 1.0f / static_cast<float>(entry.frames) : 0.0f;
}

// The animation the entity itself plays for state: what its Animator holds and its level or
// blueprint file keeps, which may differ from the list's entry for the same strip.
const Animation* ownAnimation(const Entity* entity, int state) {
    const Animator* animator = entity ? entity->getComponent<Animator>() : nullptr;
    if (!animator) return nullptr;
    const AnimationMap& animations = animator->getAnimations();
    const auto found = animations.find(static_cast<animation::AnimState>(state));
    return found == animations.end() ? nullptr : &found->second;
}

// Shows the strip the Renderer records for state, with the entity's own frames, speed and loop
// where it has an animation for the state and the list's otherwise: a Save after a touch then
// keeps what the entity had. False, showing nothing, when there is no file or nothing to take
// the values from.
bool showState(AnimationEditorState& state, const Entity* entity, int value) {
    const char* file = rendererFile(entity, value);
    if (!file) return false;
    const Animation* own = ownAnimation(entity, value);
    const auto entry = state.animationTable.find(file);
    // The list's entry is needed only when the entity has no animation of its own for the state.
    if (!own && entry == state.animationTable.end()) return false;
    state.selectedAnimation = file;
    state.animationLabel = file;
    restartPreview(state);
    takeEntry(state, own ? *own : entry->second);
    return true;
}

void resetFrom(AnimationEditorState& state, const Entity* entity) {
    restartPreview(state);
    // With nothing to show for state 0, the fields go back to a new state's values.
    if (!showState(state, entity, 0)) {
        state.animationLabel = NO_ANIMATION;
        state.frameCount = 0;
        state.frameTime = 0.2f;
        state.loop = false;
        state.uvStep = 0.0f;
        state.selectedAnimation.reset();
    }
    state.stateLabel = "IDLE";
}

void chooseState(AnimationEditorState& state, const Entity* entity, const char* label) {
    state.stateLabel = label;
    if (showState(state, entity, stateValue(label))) return;
    // The frame count, speed and loop of the previously shown state are kept here, and dirty is
    // left as it was.
    state.selectedAnimation.reset();
    state.animationLabel = NO_ANIMATION;
}

void drawStateCombo(AnimationEditorState& state, const Entity* entity) {
    const bool open = ImGui::BeginCombo("states", state.stateLabel.c_str());
    editor::probeItem("states");
    if (!open) return;
    for (const char* label : OFFERED_STATES) {
        const bool current = state.stateLabel == label;
        if (ImGui::Selectable(label, current)) chooseState(state, entity, label);
        editor::probeItem(label);
        if (current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void drawAnimationCombo(AnimationEditorState& state) {
    const bool open = ImGui::BeginCombo("animations", state.animationLabel.c_str());
    editor::probeItem("animations");
    if (!open) return;
    for (const std::string& name : state.animationNames) {
        const bool current = state.animationLabel == name;
        if (ImGui::Selectable(name.c_str(), current)) {
            if (name == NO_ANIMATION) {
                state.selectedAnimation.reset();
            } else {
                const auto entry = state.animationTable.find(name);
                state.animationLabel = name;
                state.selectedAnimation = name;
                restartPreview(state);
                if (entry != state.animationTable.end()) takeEntry(state, entry->second);
                // Any pick from the list, even the one already shown, makes Save appear.
                state.dirty = true;
            }
        }
        editor::probeItem(name.c_str());
        if (current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void advancePreview(AnimationEditorState& state) {
    state.previewTimer += PREVIEW_STEP;
    // The frame changes on the first step whose timer exceeds frameTime, so a speed of 0 advances
    // every step; the timer restarts at 0, dropping any excess.
    if (state.previewTimer <= state.frameTime) return;
    // frameCount is above 0 here, as drawPreview calls this only then; 4 frames cycle 0,1,2,3,0.
    state.previewFrame = (state.previewFrame + 1) % state.frameCount;
    // Taken from the frame rather than summed, so rounding never leaves a sliver past the strip.
    state.uvOffset = static_cast<float>(state.previewFrame) * state.uvStep;
    state.previewTimer = 0.0f;
}

void drawPreview(AnimationEditorState& state) {
    if (state.selectedAnimation && state.frameCount > 0) {
        advancePreview(state);
        const auto texture = static_cast<std::uintptr_t>(getTextureId(state.animationLabel));
        ImGui::Image(reinterpret_cast<ImTextureID>(texture), ImVec2(64.0f, 64.0f),
                     ImVec2(state.uvOffset, 1.0f), ImVec2(state.uvOffset + state.uvStep, 0.0f),
                     ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        editor::probeItem("Animation Preview");
    }
    if (state.selectedAnimation) {
        if (ImGui::Button("Remove")) {
            state.selectedAnimation.reset();
            state.dirty = true;
        }
        editor::probeItem("Remove");
        return;
    }
    for (int i = 0; i < 4; ++i)
        ImGui::NewLine();
    ImGui::Text("Not assigned.");
    editor::probeItem("Not assigned.");
}

void save(AnimationEditorState& state, Entity* entity) {
    // Saves to the state in the state combo; a label missing from the name table saves to state 0.
    const int value = stateValue(state.stateLabel);
    Animator* animator = entity ? entity->getComponent<Animator>() : nullptr;
    Renderer* renderer = entity ? entity->getComponent<Renderer>() : nullptr;
    if (state.selectedAnimation) {
        // The frames shown, which are the entity's own when it had an animation for the state.
        const auto key = static_cast<animation::AnimState>(value);
        AnimationMap strip;
        // The shown values are packed into a one-entry map by addAnimation, and that entry is
        // handed to the Animator.
        addAnimation(strip, key, state.frameCount, state.frameTime, state.loop);
        if (animator) animator->setAnimation(value, strip[key]);
        if (renderer) {
            renderer->addTextureState(*state.selectedAnimation, value);
            // Only state 0 also becomes the Renderer's current texture state.
            if (value == 0) renderer->setTextureState(0);
        }
    } else if (animator) {
        // With no selection, only the Animator's entry goes; the Renderer keeps its file for the
        // state.
        animator->removeAnimation(value);
    }
    // Cleared even when the entity has neither component, so Save hides until the next change.
    state.dirty = false;
}

} // namespace

AnimationEditorState& animationEditorState() {
    static AnimationEditorState state;
    return state;
}

void useAnimationList(const AnimationList& list) {
    AnimationEditorState& state = animationEditorState();
    state.animationTable = list;
    state.animationNames.assign(1, NO_ANIMATION);
    for (const auto& entry : list)
        state.animationNames.push_back(entry.first);
    state.listTaken = true;
}

void drawAnimationEditor(bool* open, Entity* entity, bool* reset) {
    AnimationEditorState& state = animationEditorState();
    takeList(state);
    // Reset runs before Begin, so it happens even while the window is collapsed, and lowering the
    // flag makes it run once per request.
    if (reset && *reset) {
        resetFrom(state, entity);
        *reset = false;
    }
    if (!ImGui::Begin("Animation Editor", open)) {
        ImGui::End();
        return;
    }
    drawStateCombo(state, entity);
    drawAnimationCombo(state);
    ImGui::NewLine();
    ImGui::TextWrapped("Animation Preview");
    drawPreview(state);
    float speed = state.frameTime;
    // The drag clamps to 0..5; a non-finite typed value is ignored.
    if (ImGui::DragFloat("speed", &speed, 0.01f, 0.0f, 5.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp) &&
        std::isfinite(speed)) {
        state.frameTime = speed;
        state.dirty = true;
    }
    editor::probeItem("speed");
    ImGui::TextWrapped("Frames: %d", state.frameCount);
    if (ImGui::Checkbox("Loop", &state.loop)) state.dirty = true;
    editor::probeItem("Loop");
    if (state.dirty) {
        if (ImGui::Button("Save")) save(state, entity);
        editor::probeItem("Save");
    }
    ImGui::End();
}

} // namespace tork
