// The editor's small diagnostic windows: "Debug Window [D]" (frame rate and mouse positions),
// "Profiler" (time per system) and "Camera" (where the game camera stands, reset, projection).
#pragma once

namespace tork {

void drawDebugWindow();
void drawProfilerWindow();
void drawCameraWindow();

} // namespace tork
