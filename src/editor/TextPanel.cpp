// The Text's inspector panel: the string (of any length), and the size, offsets, colour and
// active flag edited through the panel's working values, which belong to the panel rather than
// to one Text: a second Text shows the first one's values until they are changed there.
#include <imgui.h>

#include "editor/ComponentRemoval.h"
#include "editor/PanelState.h"
#include "editor/PanelWidgets.h"
#include "graphics/Text.h"

namespace tork {

void Text::drawInspector() {
    if (!editor::beginPanel("Text Component")) return;
    editor::inputString("Text", text);

    editor::TextPanelValues& values = editor::textPanelValues;
    if (!values.taken) {
        values.taken = true;
        values.fontSize = fontSize;
        values.offsetX = offsetX;
        values.offsetY = offsetY;
        values.color[0] = color.x;
        values.color[1] = color.y;
        values.color[2] = color.z;
        values.active = active;
    }
    if (editor::dragFloat("Font Size", &values.fontSize, 0.1f, 0.1f, 100.0f, "%.3f"))
        fontSize = values.fontSize;
    if (editor::dragFloat("X Offset", &values.offsetX, 0.1f, -100.0f, 100.0f, "%.3f"))
        offsetX = values.offsetX;
    if (editor::dragFloat("Y Offset", &values.offsetY, 0.1f, -100.0f, 100.0f, "%.3f"))
        offsetY = values.offsetY;
    ImGui::Text("Color :");
    ImGui::SameLine();
    if (ImGui::ColorEdit4("MyColor##3", values.color,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel))
        color = Vec3(values.color[0], values.color[1], values.color[2]);
    editor::probePanelItem("Color");
    if (editor::checkbox("Active: ", &values.active)) active = values.active;

    if (editor::removeButton()) editor::removeAfterFrame<Text>(owner);
    editor::endPanel();
}

} // namespace tork
