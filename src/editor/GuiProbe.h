// Lets the GUI tests find the editor's widgets: the editor reports the item it just drew by its
// label, and a probe (installed by a test) records where the GUI placed it. Costs one test of a
// null function when no probe is installed.
#pragma once

#include <functional>

namespace tork::editor {

using GuiProbe = std::function<void(const char* label)>;
void setGuiProbe(GuiProbe probe);
// Reports the last item drawn; call right after the widget.
void probeItem(const char* label);

} // namespace tork::editor
