// Hands the editor to the graphics system: its four windows in drawing order (debug, profiler,
// camera, menu bar), the GUI settings it keeps in "imgui.ini", and the work that waits for the
// end of each GUI pass.
#pragma once

namespace tork {

class Graphics;

void installEditor(Graphics& graphics);

} // namespace tork
