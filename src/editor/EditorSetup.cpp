#include "editor/EditorSetup.h"

#include "editor/DiagnosticWindows.h"
#include "editor/DockSettings.h"
#include "editor/EditorActions.h"
#include "editor/MainMenuBar.h"
#include "graphics/Graphics.h"

namespace tork {

void installEditor(Graphics& graphics) {
    graphics.addEditorWindow(drawDebugWindow);
    graphics.addEditorWindow(drawProfilerWindow);
    graphics.addEditorWindow(drawCameraWindow);
    graphics.addEditorWindow(drawMainMenuBar);
    graphics.setEditorFrameEnd(EditorActions::runPending);
    graphics.setEditorGuiSetup(registerDockSettings);
    graphics.setEditorGuiShutdown(shutdownDocks);
}

} // namespace tork
