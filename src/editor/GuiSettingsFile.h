// The editor's layout file "imgui.ini", read and written by the program instead of the GUI library,
// whose own reader trusts the file: an empty, cut or binary file, a table record with an absurd
// column count or an endless list of records would crash or stall it. Depends on Dear ImGui and
// the shared file reader and writer.
#pragma once

#include <cstdint>
#include <string>

namespace tork {

class GuiSettingsFile {
public:
    static constexpr const char* DEFAULT_PATH = "imgui.ini";
    // A real layout is a few KiB; the "Dock" section at its bound of records is under 1 MiB.
    static constexpr std::uint64_t SIZE_LIMIT = 2ull << 20;
    // Window and table records: the GUI looks each one up among those read before it.
    static constexpr int MAX_GUI_RECORDS = 4096;
    // Records of every kind, "Dock" headers included.
    static constexpr int MAX_RECORDS = 16384;

    explicit GuiSettingsFile(std::string path = DEFAULT_PATH);

    // Takes the file away from the GUI (it will neither read nor write it itself) and hands it
    // the records of the file that it can take. Needs a GUI context whose first frame has not
    // begun, with the "Dock" handler registered. A file that is refused as a whole is named in
    // one line and the editor starts with its default layout; no file at all says nothing.
    void load();
    // Saves when the GUI has asked for it (a changed layout, a few seconds later).
    void saveIfWanted();
    // Writes the GUI's settings through a temporary file renamed over the old one, and only over
    // a regular file or none. Nothing is written before the settings were loaded or a frame was
    // drawn. True when written.
    bool save();

    // What of text the GUI can take: its "Window" and "Table" records (a table's column count in
    // the GUI's range) and the "Dock" records, as one NUL-terminated text in out. False, with
    // why in refused, when the whole layout is refused (empty, not text, too many records);
    // otherwise leftOut names the records dropped, or is empty.
    static bool filter(const std::string& text, std::string& out, std::string& refused, std::string& leftOut);

private:
    std::string path;
    // What was found at the path is no regular file and has been said so: saves skip it quietly.
    bool targetRefused = false;
};

} // namespace tork
