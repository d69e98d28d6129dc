// The "Dock" section of the GUI's settings file "imgui.ini": named panels of dock records read
// when the GUI loads its settings, kept for the run and written back whenever it saves them.
// Nothing else reads or changes the records.
#pragma once

#include <imgui.h>

#include <map>
#include <string>

namespace tork {

struct Dock {
    char* label = nullptr; // owned, from the GUI's allocator
    ImGuiID id = 0;        // hash of the label
    Dock* next = nullptr;
    Dock* prev = nullptr;
    Dock* children[2] = {nullptr, nullptr};
    Dock* parent = nullptr;
    bool active = true;
    ImVec2 pos = ImVec2(0.0f, 0.0f);
    ImVec2 size = ImVec2(-1.0f, -1.0f);
    int status = 1;
    char location[16] = {};
    bool opened = false;
};

struct DockContext {
    ImVector<Dock*> docks;
};

// Records of all panels together; a "Size:" header asking for more is skipped with one line.
constexpr int MAX_DOCK_RECORDS = 4096;

std::map<std::string, DockContext>& dockPanels();
// Registers the "Dock" handler at the front of the GUI's settings handlers. Needs a GUI context;
// call before the first GUI frame.
void registerDockSettings();
// Frees every record and empties the panels; after the GUI's last settings save.
void shutdownDocks();

} // namespace tork
