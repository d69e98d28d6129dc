// The animation editor: assigns strip animations of the animation list to an entity's
// animation states, with a live preview, and writes a choice into the entity's Animator and
// Renderer on "Save".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graphics/AnimationLibrary.h"

namespace tork {

class Entity;

struct AnimationEditorState {
    bool listTaken = false;
    AnimationList animationTable;
    std::vector<std::string> animationNames; // "--", then every name of animationTable
    std::string stateLabel = "IDLE";
    std::string animationLabel = "--";
    std::optional<std::string> selectedAnimation;
    int frameCount = 0;
    float frameTime = 0.2f;
    bool loop = false;
    float uvStep = 0.0f;
    float uvOffset = 0.0f;
    float previewTimer = 0.0f;
    int previewFrame = 0;
    bool dirty = false;
};

AnimationEditorState& animationEditorState();
// Makes list the editor's copy of the animation list (taken from the process's list on first
// use otherwise).
void useAnimationList(const AnimationList& list);

// open is the close flag, reset the flag that makes the editor read the entity's state 0 again.
void drawAnimationEditor(bool* open, Entity* entity, bool* reset);

} // namespace tork
