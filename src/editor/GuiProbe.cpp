/*
 * Keeps the one installed probe and passes each reported label to it, when one is set.
 */
#include "editor/GuiProbe.h"

#include <utility>

namespace tork::editor {

namespace {
GuiProbe activeProbe;
}

void setGuiProbe(GuiProbe probe) {
    activeProbe = std::move(probe);
}

void probeItem(const char* label) {
    if (activeProbe) activeProbe(label);
}

} // namespace tork::editor
