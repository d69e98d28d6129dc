// The editor's small diagnostic windows: "Debug Window [D]" (frame rate and mouse positions),
// "Profiler" (time per system) and "Camera" (where the game camera stands, reset, projection).
#pragma once

#include <string>

namespace tork {

void drawDebugWindow();
void drawProfilerWindow();
void drawCameraWindow();
// Back to the start values, all three open (a new editor session; tests).
void resetDiagnosticWindows();

// A line of the "Profiler" window: name + ": " left-aligned in 20 characters, then the seconds
// right-aligned in 10, fixed with 5 decimals.
std::string profilerLine(const std::string& name, float seconds);

} // namespace tork
