/*
 * Saves and restores each named panel's dock layout in imgui.ini through an ImGui settings handler
 * of type "Dock". For each panel, writing emits a panel header, then a Size header with the record
 * count, then one Dock header per record with its key=value lines. Links between docks are stored
 * as indexes within the panel, with -1 for none. Reading depends on that order: the panel header
 * names the panel that the next headers apply to, Size appends that many empty records, and each
 * Dock header points the shared read target at an existing record so its lines can fill it.
 * shutdownDocks frees every record and label.
 */
#include "editor/DockSettings.h"

#include <imgui_internal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace tork {

namespace {

constexpr const char* SECTION = "Dock";
// 64 bytes hold the 63 characters that the %63 conversions read, plus the terminator.
constexpr int READ_BUFFER = 64;

struct ReadTarget {
    DockContext* panel = nullptr;
    Dock* dock = nullptr;
};

std::string currentPanel;
// One target is shared by every entry: ImGui gets a pointer to it, so only the entry opened last
// is filled.
ReadTarget target;

int totalRecords() {
    int total = 0;
    for (const auto& panel : dockPanels())
        total += panel.second.docks.Size;
    return total;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Records are appended to what the panel already has, so a second Size header for the same panel
// adds more. A count that is not a positive number is ignored. A count that overflows or passes
// the total limit is refused whole: with MAX_DOCK_RECORDS - 3 records already held, Size:4 appends
// none.
void appendRecords(DockContext& panel, const char* countText) {
    errno = 0;
    char* end = nullptr;
    const long count = std::strtol(countText, &end, 10);
    if (count <= 0) return;
    if (errno == ERANGE || count > MAX_DOCK_RECORDS - totalRecords()) {
        std::cerr << "imgui.ini: [Dock][Size:" << countText << "] of panel \"" << currentPanel
                  << "\" asks for more than " << MAX_DOCK_RECORDS << " dock records; skipped" << std::endl;
        return;
    }
    for (long i = 0; i < count; ++i)
        panel.docks.push_back(IM_NEW(Dock)());
}

void* dockReadOpen(ImGuiContext*, ImGuiSettingsHandler*, const char* name) {
    // Cleared at every header, so lines after a panel or Size header, or after an out-of-range
    // Dock index, go nowhere.
    target = ReadTarget{};
    if (startsWith(name, "panel:")) {
        currentPanel = name + std::strlen("panel:");
    } else if (startsWith(name, "Size:")) {
        // operator[] creates the panel when no panel header has named it yet, under an empty name
        // if none came before.
        appendRecords(dockPanels()[currentPanel], name + std::strlen("Size:"));
    } else if (startsWith(name, "Dock:")) {
        auto panel = dockPanels().find(currentPanel);
        if (panel != dockPanels().end()) {
            const int index = std::atoi(name + std::strlen("Dock:"));
            if (index >= 0 && index < panel->second.docks.Size) {
                target.panel = &panel->second;
                target.dock = panel->second.docks[index];
            }
        }
    }
    // A null return makes ImGui skip the lines under this header.
    return target.dock ? &target : nullptr;
}

Dock* linkAt(const DockContext& panel, int index) {
    // -1, which is written for a missing link, and any index past the records both give null.
    return index >= 0 && index < panel.docks.Size ? panel.docks[index] : nullptr;
}

void dockReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
    ReadTarget* to = static_cast<ReadTarget*>(entry);
    if (!to || !to->dock || !to->panel) return;
    Dock& dock = *to->dock;
    char text[READ_BUFFER] = {};
    int value = 0;
    // Widths keep a long text inside the buffer: the rest of the line is dropped.
    if (std::sscanf(line, "label=%63[^\r\n]", text) == 1) {
        if (dock.label) IM_FREE(dock.label);
        dock.label = ImStrdup(text);
        // The id is the label's hash, so it changes whenever the label does.
        dock.id = ImHashStr(dock.label, 0, 0);
    } else if (std::sscanf(line, "x=%d", &value) == 1) {
        dock.pos.x = static_cast<float>(value);
    } else if (std::sscanf(line, "y=%d", &value) == 1) {
        dock.pos.y = static_cast<float>(value);
    } else if (std::sscanf(line, "size_x=%d", &value) == 1) {
        dock.size.x = static_cast<float>(value);
    } else if (std::sscanf(line, "size_y=%d", &value) == 1) {
        dock.size.y = static_cast<float>(value);
    } else if (std::sscanf(line, "active=%d", &value) == 1) {
        dock.active = value != 0;
    } else if (std::sscanf(line, "opened=%d", &value) == 1) {
        dock.opened = value != 0;
    } else if (std::sscanf(line, "location=%63[^\n^\r]", text) == 1) {
        ImStrncpy(dock.location, text, sizeof dock.location);
    } else if (std::sscanf(line, "status=%d", &value) == 1) {
        dock.status = value;
    } else if (std::sscanf(line, "prev=%d", &value) == 1) {
        // Links resolve only to records already appended, which is why Size must come before the
        // Dock headers.
        dock.prev = linkAt(*to->panel, value);
    } else if (std::sscanf(line, "next=%d", &value) == 1) {
        dock.next = linkAt(*to->panel, value);
    } else if (std::sscanf(line, "child0=%d", &value) == 1) {
        dock.children[0] = linkAt(*to->panel, value);
    } else if (std::sscanf(line, "child1=%d", &value) == 1) {
        dock.children[1] = linkAt(*to->panel, value);
    } else if (std::sscanf(line, "parent=%d", &value) == 1) {
        dock.parent = linkAt(*to->panel, value);
    }
}

int indexOf(const DockContext& panel, const Dock* dock) {
    if (!dock) return -1;
    for (int i = 0; i < panel.docks.Size; ++i)
        if (panel.docks[i] == dock) return i;
    return -1;
}

void dockWriteAll(ImGuiContext*, ImGuiSettingsHandler*, ImGuiTextBuffer* buf) {
    int records = 0;
    for (const auto& panel : dockPanels())
        records += panel.second.docks.Size;
    // The reserve is an estimate of the text's size to avoid regrowing; appendf still grows the
    // buffer when the estimate runs short.
    buf->reserve(buf->size() + 64 * static_cast<int>(dockPanels().size()) + 144 * records);
    for (const auto& entry : dockPanels()) {
        const DockContext& panel = entry.second;
        // Panels come out in the map's name order, and within each panel Size comes before the
        // records it counts, as dockReadOpen needs.
        buf->appendf("[%s][panel:%s]\n", SECTION, entry.first.c_str());
        buf->appendf("[%s][Size:%d]\n", SECTION, panel.docks.Size);
        for (int i = 0; i < panel.docks.Size; ++i) {
            const Dock& dock = *panel.docks[i];
            buf->appendf("[%s][Dock:%d]\n", SECTION, i);
            buf->appendf("label=%s\n", dock.label ? dock.label : "");
            // Positions and sizes are truncated to whole numbers.
            buf->appendf("x=%d\n", static_cast<int>(dock.pos.x));
            buf->appendf("y=%d\n", static_cast<int>(dock.pos.y));
            buf->appendf("size_x=%d\n", static_cast<int>(dock.size.x));
            buf->appendf("size_y=%d\n", static_cast<int>(dock.size.y));
            buf->appendf("active=%d\n", dock.active ? 1 : 0);
            buf->appendf("opened=%d\n", dock.opened ? 1 : 0);
            buf->appendf("location=%s\n", dock.location);
            buf->appendf("status=%d\n", dock.status);
            buf->appendf("prev=%d\n", indexOf(panel, dock.prev));
            buf->appendf("next=%d\n", indexOf(panel, dock.next));
            buf->appendf("child0=%d\n", indexOf(panel, dock.children[0]));
            buf->appendf("child1=%d\n", indexOf(panel, dock.children[1]));
            buf->appendf("parent=%d\n", indexOf(panel, dock.parent));
        }
    }
}

} // namespace

std::map<std::string, DockContext>& dockPanels() {
    // Built on first call; this is the one map that reading, writing and shutdownDocks share.
    static std::map<std::string, DockContext> panels;
    return panels;
}

void registerDockSettings() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // Without a current context nothing is registered, so saved docks are neither read nor
    // written.
    if (!context) return;
    ImGuiSettingsHandler handler;
    handler.TypeName = SECTION;
    handler.TypeHash = ImHashStr(SECTION);
    handler.ReadOpenFn = dockReadOpen;
    handler.ReadLineFn = dockReadLine;
    handler.WriteAllFn = dockWriteAll;
    // The handler lives in the context: it has to be registered after the context is made and
    // before imgui.ini is read, or the saved docks do not come back.
    context->SettingsHandlers.push_front(handler);
}

void shutdownDocks() {
    for (auto& entry : dockPanels()) {
        for (Dock*& dock : entry.second.docks) {
            if (!dock) continue;
            // Labels come from ImStrdup, so they go back through IM_FREE before the record is
            // deleted.
            if (dock->label) IM_FREE(dock->label);
            IM_DELETE(dock);
            dock = nullptr;
        }
        entry.second.docks.clear();
    }
    dockPanels().clear();
    // The read state is cleared too, so a later read starts with no panel named.
    currentPanel.clear();
    target = ReadTarget{};
}

} // namespace tork
