#include "editor/GuiSettingsFile.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "core/FileReader.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

const char* const DEFAULT_LAYOUT = "; the editor starts with its default layout";

// Where text holds a byte no settings file has (a NUL, a control character other than a tab or a
// line end), or npos.
std::size_t firstBinaryByte(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return i;
    }
    return std::string::npos;
}

// "[Type][Name]" split as the GUI splits it: the type ends at the first ']', the name starts after
// the next '[' and ends before the last ']'. False for a line the GUI would pass over.
bool splitHeader(const std::string& line, std::string& type, std::string& name) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    const std::size_t last = line.size() - 1;
    const std::size_t typeEnd = line.find(']', 1);
    if (typeEnd >= last) return false;
    const std::size_t nameStart = line.find('[', typeEnd + 1);
    if (nameStart >= last) return false;
    type = line.substr(1, typeEnd - 1);
    name = line.substr(nameStart + 1, last - nameStart - 1);
    return true;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A table record's name "0x<id>,<column count>" as the GUI writes it. The GUI sizes the record by
// the count before it checks anything, so a count outside its range must never reach it.
bool readTableName(const std::string& name, unsigned long& id, long& columns, std::string& why) {
    std::size_t at = 2;
    while (at < name.size() && at < 10 && isHex(name[at]))
        ++at;
    if (name.compare(0, 2, "0x") != 0 || at == 2 || at >= name.size() || name[at] != ',') {
        why = "not a table's id and column count";
        return false;
    }
    id = std::strtoul(name.substr(2, at - 2).c_str(), nullptr, 16);
    const char* count = name.c_str() + at + 1;
    char* end = nullptr;
    errno = 0;
    columns = std::strtol(count, &end, 10);
    if (end == count) {
        why = "not a table's id and column count";
        return false;
    }
    if (errno == ERANGE || columns < 1 || columns > IMGUI_TABLE_MAX_COLUMNS) {
        why = "a column count outside 1 to " + std::to_string(IMGUI_TABLE_MAX_COLUMNS);
        return false;
    }
    return true;
}

std::string shown(const std::string& line) {
    return line.size() <= 60 ? line : line.substr(0, 57) + "...";
}

} // namespace

GuiSettingsFile::GuiSettingsFile(std::string filePath) : path(std::move(filePath)) {}

bool GuiSettingsFile::filter(const std::string& text, std::string& out, std::string& refused,
                             std::string& leftOut) {
    out.clear();
    refused.clear();
    leftOut.clear();
    if (text.empty()) {
        refused = "empty";
        return false;
    }
    const std::size_t binary = firstBinaryByte(text);
    if (binary != std::string::npos) {
        refused = "not a settings file (binary data at byte " + std::to_string(binary) + ")";
        return false;
    }
    int records = 0;
    int guiRecords = 0;
    int dropped = 0;
    std::string firstDropped;
    bool keep = false; // the lines of the current record go to the GUI
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // "\r\n" ends one line; the GUI skips the empty one it sees between the two.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNumber;
        if (line.empty() || line[0] == ';') continue;
        std::string type;
        std::string name;
        if (line[0] == '[' && line.back() == ']') {
            // A header the GUI cannot split leaves it in the record before, as it does here.
            if (!splitHeader(line, type, name)) continue;
            if (++records > MAX_RECORDS) {
                refused = "more than " + std::to_string(MAX_RECORDS) + " records";
                return false;
            }
            keep = false;
            if (type == "Window" || type == "Table") {
                if (++guiRecords > MAX_GUI_RECORDS) {
                    refused = "more than " + std::to_string(MAX_GUI_RECORDS) + " window and table records";
                    return false;
                }
                std::string header = line;
                if (type == "Table") {
                    std::string why;
                    unsigned long id = 0;
                    long columns = 0;
                    if (!readTableName(name, id, columns, why)) {
                        if (dropped++ == 0)
                            firstDropped =
                                "line " + std::to_string(lineNumber) + ", " + shown(line) + ": " + why;
                        continue;
                    }
                    // Written back the way the GUI reads it, whatever blanks or signs the file had.
                    char normal[48];
                    std::snprintf(normal, sizeof normal, "[Table][0x%08lX,%ld]", id, columns);
                    header = normal;
                }
                out += header;
                out += '\n';
                keep = true;
            } else if (type == "Dock") {
                out += line;
                out += '\n';
                keep = true;
            }
            continue;
        }
        if (keep) {
            out += line;
            out += '\n';
        }
    }
    if (dropped > 0)
        leftOut = std::to_string(dropped) + (dropped == 1 ? " record" : " records") +
                  " the GUI cannot take left out (first: " + firstDropped + ")";
    return true;
}

void GuiSettingsFile::load() {
    if (!ImGui::GetCurrentContext()) return;
    // From here on the GUI neither reads nor writes the file itself.
    ImGui::GetIO().IniFilename = nullptr;
    std::string text;
    std::string reason;
    if (!FileReader::read(path, SIZE_LIMIT, text, reason)) {
        if (FileReader::isMissing(path)) return; // a first start
        targetRefused = !FileReader::notRegularReason(path).empty();
        std::cerr << path << ": not read: " << reason << DEFAULT_LAYOUT << std::endl;
        return;
    }
    std::string usable;
    std::string refused;
    std::string leftOut;
    if (!filter(text, usable, refused, leftOut)) {
        std::cerr << path << ": " << refused << DEFAULT_LAYOUT << std::endl;
        return;
    }
    if (!leftOut.empty()) std::cerr << path << ": " << leftOut << std::endl;
    if (!usable.empty()) ImGui::LoadIniSettingsFromMemory(usable.c_str(), usable.size());
}

void GuiSettingsFile::saveIfWanted() {
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantSaveIniSettings) save();
}

bool GuiSettingsFile::save() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // Nothing loaded and no frame drawn (the editor off from the start): there is no layout to
    // keep, and an empty file would only be taken for a damaged one at the next start.
    if (!context || !context->SettingsLoaded) return false;
    ImGui::GetIO().WantSaveIniSettings = false;
    const std::string notRegular = FileReader::notRegularReason(path);
    if (!notRegular.empty()) {
        if (!targetRefused) std::cerr << path << ": not written: " << notRegular << std::endl;
        targetRefused = true;
        return false;
    }
    targetRefused = false;
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    return writeFileSafely(path, std::string(text != nullptr ? text : "", text != nullptr ? size : 0));
}

} // namespace tork
