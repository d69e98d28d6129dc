// The editor-wide values that the inspector panels share between frames and with the windows
// they open.
#pragma once

#include "core/Vector3D.h"

namespace tork {
class Entity;
}

namespace tork::editor {

// The animation editor's open flag and its reset flag, handed over by the Animator panel.
extern bool animationEditorOpen;
extern bool animationEditorReset;
// The entity the animation editor works on: only that entity's Animator panel draws it, so
// several marked animated entities still give one editor. Compared, never dereferenced.
extern const Entity* animationEditorEntity;
// Whether the AI panel's state machine window is shown.
extern bool stateMachineWindowOpen;
// The tile editor's open flag as the Tiles panel leaves it.
extern bool tileEditorOpen;

// The Text panel's working copies: taken from the first Text ever shown, then kept.
struct TextPanelValues {
    bool taken = false;
    float fontSize = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool active = true;
};
extern TextPanelValues textPanelValues;

// Back to the start values (a new editor session; tests).
void resetPanelState();

} // namespace tork::editor
