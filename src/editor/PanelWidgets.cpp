/*
 * Wraps Dear ImGui widgets for the inspector panels. Each wrapper draws its widget, then reports
 * it to the GUI probe under the title last passed to beginPanel. The float wrappers also put back
 * the previous value when an edit is not finite. The title lives in file state, so a panel must
 * call beginPanel before its widgets, or their probe names carry another panel's title.
 * inputString refills one shared, growable buffer on every call.
 */
#include "editor/PanelWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/GuiProbe.h"

namespace tork::editor {

namespace {

// Set by every beginPanel call, whether the node opens or not; endPanel leaves it, so a probe
// after a panel ends still carries that panel's title.
std::string currentTitle;

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// The field's working buffer: filled from the string each frame, grown when the GUI asks.
std::vector<char> textBuffer;

int growBuffer(ImGuiInputTextCallbackData* data) {
    // Only the resize event is handled. The pointer is handed back after the resize because the
    // vector's data may have moved.
    if (data->EventFlag != ImGuiInputTextFlags_CallbackResize) return 0;
    textBuffer.resize(static_cast<std::size_t>(data->BufSize));
    data->Buf = textBuffer.data();
    return 0;
}

} // namespace

bool beginPanel(const char* title) {
    const bool open = ImGui::TreeNodeEx(title, ImGuiTreeNodeFlags_DefaultOpen);
    currentTitle = title;
    probeItem(title);
    return open;
}

void endPanel() {
    ImGui::TreePop();
}

void probePanelItem(const char* label) {
    probeItem((currentTitle + "/" + label).c_str());
}

bool removeButton() {
    const bool pressed = ImGui::Button("Remove Component", ImVec2(ImGui::GetContentRegionAvail().x, 30.0f));
    probePanelItem("Remove Component");
    return pressed;
}

std::string notKeptInFiles(const std::string& title) {
    return title + ": a level or prefab file does not keep it; it is gone after Save and Load";
}

void notKeptNote(const char* title) {
    ImGui::TextWrapped("%s", notKeptInFiles(title).c_str());
    probePanelItem("Not kept");
}

bool dragFloat(const char* label, float* value, float speed, float min, float max, const char* format,
               bool clampTyped) {
    const float before = *value;
    // Clamping needs a real range: with the default 0..0 the flags stay None and the drag is
    // unbounded.
    const ImGuiSliderFlags flags =
        min < max && clampTyped ? ImGuiSliderFlags_AlwaysClamp : ImGuiSliderFlags_None;
    bool changed = ImGui::DragFloat(label, value, speed, min, max, format, flags);
    probePanelItem(label);
    // Example: typing "inf" gives infinity, so the old value is written back and false returned,
    // and the caller never sees the edit.
    if (changed && !std::isfinite(*value)) {
        *value = before;
        changed = false;
    }
    return changed;
}

bool dragFloats(const char* label, float* values, int count, float speed, const char* format) {
    float before[3] = {};
    // Counts outside 2..3 are pulled into that range, so before[3] is never overrun; a count of 4
    // edits only three values.
    count = std::clamp(count, 2, 3);
    std::copy(values, values + count, before);
    bool changed = count == 2 ? ImGui::DragFloat2(label, values, speed, 0.0f, 0.0f, format)
                              : ImGui::DragFloat3(label, values, speed, 0.0f, 0.0f, format);
    probePanelItem(label);
    if (changed && !allFinite(values, count)) {
        std::copy(before, before + count, values);
        changed = false;
    }
    return changed;
}

bool dragInt(const char* label, int* value, float speed, int min, int max, const char* format) {
    const ImGuiSliderFlags flags = min < max ? ImGuiSliderFlags_AlwaysClamp : ImGuiSliderFlags_None;
    const bool changed = ImGui::DragInt(label, value, speed, min, max, format, flags);
    probePanelItem(label);
    return changed;
}

bool inputFloat(const char* label, float* value, const char* format) {
    const float before = *value;
    bool changed = ImGui::InputFloat(label, value, 0.0f, 0.0f, format);
    probePanelItem(label);
    if (changed && !std::isfinite(*value)) {
        *value = before;
        changed = false;
    }
    return changed;
}

bool inputInt(const char* label, int* value, int min) {
    const bool changed = ImGui::InputInt(label, value, 1, 100);
    probePanelItem(label);
    // Only what is typed is clamped: showing a value never changes it.
    if (changed && *value < min) *value = min;
    return changed;
}

bool checkbox(const char* label, bool* value) {
    const bool changed = ImGui::Checkbox(label, value);
    probePanelItem(label);
    return changed;
}

bool inputString(const char* label, std::string& value) {
    textBuffer.assign(value.begin(), value.end());
    // The 64 spare zero bytes give room to type before the resize callback is needed, and they end
    // the copied text.
    textBuffer.resize(value.size() + 64, '\0');
    const bool changed = ImGui::InputText(label, textBuffer.data(), textBuffer.size(),
                                          ImGuiInputTextFlags_CallbackResize, growBuffer);
    probePanelItem(label);
    // Copies up to the first zero byte, from the buffer ImGui last used, which may have moved when
    // it grew.
    if (changed) value = textBuffer.data();
    return changed;
}

} // namespace tork::editor
