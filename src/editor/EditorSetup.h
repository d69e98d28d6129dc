// Hands the editor to the graphics system: its four windows in drawing order (debug, profiler,
// camera, menu bar), the GUI settings it keeps in "imgui.ini", and the work that waits for the
// end of each GUI pass.
#pragma once

namespace tork {

class Graphics;
namespace input {
class InputSystem;
}

void installEditor(Graphics& graphics);
// While a scene file dialog is open the keyboard is the dialog's: neither the editor's shortcuts
// nor the running game see a key.
void connectEditorInput(input::InputSystem& input);

} // namespace tork
