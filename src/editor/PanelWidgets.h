// The pieces every inspector panel shares: the tree node of its title, the "Remove Component"
// button, and drags that never write a NaN or a value outside their range into a component.
// Each widget is reported to the GUI probe as "<panel title>/<label>", since panels repeat labels.
#pragma once

#include <string>

namespace tork::editor {

// Opens the panel's tree node (open by default); false when it is closed and nothing else may
// be drawn. Every true must be matched by endPanel.
bool beginPanel(const char* title);
void endPanel();

// Reports the last widget to the probe under the open panel's title.
void probePanelItem(const char* label);

// "Remove Component", as wide as the content region and 30 high.
bool removeButton();

// For a component that no level or blueprint file keeps: the line that says so, which the
// inspector adds to its "Added" message, and the same text drawn in its panel (probed as
// "<panel title>/Not kept").
std::string notKeptInFiles(const std::string& title);
void notKeptNote(const char* title);

// A float drag; with min < max a drag stays there, and so does a typed value unless clampTyped
// is false. A typed NaN or infinity is refused: the field keeps its old value and reports no
// change.
bool dragFloat(const char* label, float* value, float speed, float min = 0.0f, float max = 0.0f,
               const char* format = "%f", bool clampTyped = true);
// The same for several floats at once (count 2 or 3).
bool dragFloats(const char* label, float* values, int count, float speed, const char* format = "%f");
bool dragInt(const char* label, int* value, float speed, int min, int max, const char* format = "%d");
// A float input without step buttons; NaN and infinity are refused.
bool inputFloat(const char* label, float* value, const char* format = "%.3f");
// An int input with step 1 and fast step 100; a typed value below min becomes min.
bool inputInt(const char* label, int* value, int min);
bool checkbox(const char* label, bool* value);

// A text field over a string of any length: the buffer grows with the text.
bool inputString(const char* label, std::string& value);

} // namespace tork::editor
