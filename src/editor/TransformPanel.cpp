// The Transform's inspector panel: position, rotation and scale, with the entity's children and
// tiles following every edit by the same amounts.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "editor/ComponentRemoval.h"
#include "editor/EditorGizmo.h"
#include "editor/PanelWidgets.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/Tiles.h"

namespace tork {

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// The Transform whose rotation field is being dragged or typed into, and its rotation when that
// began, with what the field showed then.
struct RotationEdit {
    const Transform* transform = nullptr;
    float startRadians = 0.0f;
    double startTurns = 0.0;
    float startDegrees = 0.0f;
};
RotationEdit rotationEdit;

// Degrees folded into 0 up to (not including) 360: -30 is 330, 400 is 40. The fold is exact in
// floats, so a whole number folds to a whole number.
float folded(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    // -1e-6 folds to 360 in float arithmetic; it is 0. Adding 0 turns -0 into 0, which the
    // field would show as "-0.000000".
    return degrees >= 360.0f ? 0.0f : degrees + 0.0f;
}

// The rotation that whole turns and degrees within a turn stand for, as the Transform keeps it.
float toRadians(double turns, double degrees) {
    return static_cast<float>((turns * 360.0 + degrees) / DEGREES_PER_RADIAN);
}

// A rotation as the field shows it: whole turns, and degrees folded into 0 to 360.
struct ShownRotation {
    double turns;
    float degrees;
};

// Radians hold no whole degrees exactly, so a typed 5 comes back from them as 4.999999. Of the
// values with at most the six decimals the field shows that give back exactly this rotation, the
// one with the fewest decimals is shown; the field writes what it shows the same way (toRadians),
// so a typed value is shown as typed, after a save and a load as well.
ShownRotation shownRotation(float radians) {
    const double total = radians * DEGREES_PER_RADIAN;
    const double turns = std::floor(total / 360.0);
    const double within = total - turns * 360.0;
    double scale = 1.0;
    for (int decimals = 0; decimals <= 6; ++decimals, scale *= 10.0) {
        const double degrees = std::round(within * scale) / scale;
        if (toRadians(turns, degrees) == radians)
            return degrees >= 360.0 ? ShownRotation{turns + 1.0, 0.0f}
                                    : ShownRotation{turns, static_cast<float>(degrees) + 0.0f};
    }
    const float degrees = folded(static_cast<float>(within));
    return {degrees == 0.0f && within > 180.0 ? turns + 1.0 : turns, degrees};
}

// The "Rotation" drag: dragging stays within 0 to 360, a typed value is folded into it (so -30
// is 330, not 0). A typed NaN or infinity is refused.
bool dragDegrees(float* degrees) {
    if (!editor::dragFloat("Rotation", degrees, 1.0f, 0.0f, 360.0f, "%f", false)) return false;
    // 360 itself stays: a drag to the end of the range shows it, and it is the same turn as 0.
    if (*degrees < 0.0f || *degrees > 360.0f) *degrees = folded(*degrees);
    return true;
}

} // namespace

void Transform::drawInspector() {
    if (!editor::beginPanel("Transform Component")) return;
    const Vec3 oldPosition = position;
    const Vec3 oldScale = scale;
    const float oldRotation = rotation;

    editor::dragFloat("X", &position.x, 1.0f);
    bool positionActive = ImGui::IsItemActive();
    editor::dragFloat("Y", &position.y, 1.0f);
    positionActive = positionActive || ImGui::IsItemActive();
    editor::dragFloat("Z", &position.z, 1.0f);
    positionActive = positionActive || ImGui::IsItemActive();
    // The gizmo leaves the selection alone while a position field is held.
    transformFieldActive = positionActive;

    // The rotation is kept in radians, as the physics, the creatures, the gizmo, the drawing and
    // the files take it, and may be any number of turns either way (the gizmo turns freely). The
    // field shows it in degrees folded into 0 to 360 and writes back only an edit, as the degrees
    // edited within the turn where the edit began, so that the rotation turns by the edited
    // amount: merely showing it never changes the value, an edit never jumps, and the GUI
    // applying the same typed text again each frame of the edit gives the same rotation each time.
    const bool editing = rotationEdit.transform == this;
    RotationEdit start = rotationEdit;
    if (!editing) {
        const ShownRotation shown = shownRotation(rotation);
        start = {this, rotation, shown.turns, shown.degrees};
    }
    const double edited = (static_cast<double>(rotation) - start.startRadians) * DEGREES_PER_RADIAN;
    float degrees = editing ? static_cast<float>(std::clamp(start.startDegrees + edited, 0.0, 360.0)) + 0.0f
                            : start.startDegrees;
    if (dragDegrees(&degrees)) rotation = toRadians(start.startTurns, degrees);
    if (ImGui::IsItemActive())
        rotationEdit = start;
    else if (editing)
        rotationEdit = {};
    editor::dragFloat("Scale X", &scale.x, 1.0f);
    editor::dragFloat("Scale Y", &scale.y, 1.0f);
    editor::dragFloat("Scale Z", &scale.z, 1.0f);

    // Children follow by the same amounts, not to the same values.
    const Vec3 moved = position - oldPosition;
    const Vec3 scaled = scale - oldScale;
    const float turned = rotation - oldRotation;
    if (owner) {
        for (Entity* child : owner->children) {
            Transform* childTransform = child ? child->getComponent<Transform>() : nullptr;
            if (!childTransform) continue;
            childTransform->move(moved);
            childTransform->scaleBy(scaled);
            childTransform->rotate(turned, -1.0f);
        }
        if (Tiles* tiles = owner->getComponent<Tiles>()) tiles->move(moved);
    }

    if (editor::removeButton()) editor::removeAfterFrame<Transform>(owner);
    editor::endPanel();
}

} // namespace tork
