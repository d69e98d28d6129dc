#include "editor/EditorSetup.h"

#include "editor/DiagnosticWindows.h"
#include "editor/DockSettings.h"
#include "editor/EditorActions.h"
#include "editor/FileDialog.h"
#include "editor/GuiSettingsFile.h"
#include "editor/MainMenuBar.h"
#include "graphics/Graphics.h"
#include "platform/InputSystem.h"

namespace tork {

void installEditor(Graphics& graphics) {
    graphics.addEditorWindow(drawDebugWindow);
    graphics.addEditorWindow(drawProfilerWindow);
    graphics.addEditorWindow(drawCameraWindow);
    graphics.addEditorWindow(drawMainMenuBar);
    // The layout file is read and written here, never by the GUI library itself.
    static GuiSettingsFile layout;
    graphics.setEditorFrameEnd([] {
        EditorActions::runPending();
        layout.saveIfWanted();
    });
    graphics.setEditorGuiSetup([] {
        registerDockSettings();
        layout.load();
    });
    graphics.setEditorGuiClosing([] { layout.save(); });
    graphics.setEditorGuiShutdown(shutdownDocks);
}

void connectEditorInput(input::InputSystem& input) {
    // The dialog takes its own keys from the GUI, which this leaves alone.
    input.setKeyboardHold(FileDialog::isOpen);
}

} // namespace tork
