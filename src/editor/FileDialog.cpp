#include "editor/FileDialog.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <system_error>
#include <utility>

#include "editor/GuiProbe.h"

namespace tork {

namespace fs = std::filesystem;

bool FileDialog::shown = false;
bool FileDialog::popupOpened = false;
bool FileDialog::askOverwrite = false;
FileDialog::Mode FileDialog::mode = FileDialog::Mode::Open;
FileDialog::OnConfirm FileDialog::onConfirm;
FileDialog::Check FileDialog::check;
std::string FileDialog::pendingPath;
fs::path FileDialog::folder = FileDialog::START_FOLDER;
std::vector<FileDialog::Entry> FileDialog::entries;
int FileDialog::listing = 0;
int FileDialog::pressedRow = -1;
int FileDialog::pressedListing = -1;
int FileDialog::filter = 1;
char FileDialog::name[FileDialog::NAME_CAPACITY] = {};
std::string FileDialog::message;
fs::path FileDialog::messageFolder;
std::string FileDialog::messageName;

namespace {

const char* const FILTER_LABELS[] = {"All Files (*.*)", "JSON File (*.json)"};

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

void FileDialog::open(Mode newMode, OnConfirm confirmed, Check accepts) {
    mode = newMode;
    onConfirm = std::move(confirmed);
    check = std::move(accepts);
    pendingPath.clear();
    shown = true;
    popupOpened = false;
    askOverwrite = false;
    folder = START_FOLDER;
    filter = 1;
    name[0] = '\0';
    message.clear();
    pressedRow = -1;
    readFolder();
}

bool FileDialog::isOpen() {
    return shown;
}

void FileDialog::close() {
    // The popup itself closes at the next draw.
    shown = false;
    askOverwrite = false;
    onConfirm = nullptr;
    check = nullptr;
}

const fs::path& FileDialog::getFolder() {
    return folder;
}

const std::string& FileDialog::getMessage() {
    return message;
}

bool FileDialog::isValidFileName(const std::string& text) {
    if (text.empty()) return false;
    if (text.find_first_of("/\\") != std::string::npos) return false;
    if (text.find('\0') != std::string::npos) return false;
    return text.find("..") == std::string::npos;
}

std::string FileDialog::withFilterExtension(const std::string& typed, int chosenFilter) {
    // A name the JSON filter would hide once written is given the filter's extension.
    if (chosenFilter == 1 && fs::path(typed).extension().empty()) return typed + ".json";
    return typed;
}

bool FileDialog::matchesFilter(const std::string& file) {
    return filter == 0 || endsWith(file, ".json");
}

void FileDialog::readFolder() {
    ++listing;
    // Offered even when the folder cannot be read, as the way out of it.
    entries.assign(1, Entry{"..", true});
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        show(folder.string() + ": cannot be read (" + error.message() + ")");
        return;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code kindError;
        const bool isFolder = entry.is_directory(kindError);
        entries.push_back({entry.path().filename().string(), isFolder});
    }
    std::sort(entries.begin() + 1, entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name < b.name;
    });
}

void FileDialog::enterParent() {
    folder = folder.has_relative_path() && folder.filename() != ".." && folder != "." ? folder.parent_path()
                                                                                      : folder / "..";
    if (folder.empty()) folder = ".";
    askOverwrite = false;
    readFolder();
}

bool FileDialog::row(int index, const std::string& label, bool selected) {
    // The GUI calls two presses a double-click by their time and distance alone. Its second
    // press lands on whatever row is under the pointer then, and a folder entered by the first
    // click has put another listing there: only a pair of presses on this one row counts.
    const bool doubleClick = ImGui::IsMouseDoubleClicked(0);
    const bool clicked = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick);
    if (ImGui::IsMouseClicked(0) && !doubleClick &&
        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        pressedRow = index;
    editor::probeItem(label.c_str());
    if (!clicked) return false;
    return !doubleClick || (pressedRow == index && pressedListing == listing);
}

void FileDialog::finish(const std::string& path) {
    // The command may open another dialog; it must find this one closed.
    OnConfirm command = std::move(onConfirm);
    Check kept = std::move(check);
    shown = false;
    askOverwrite = false;
    onConfirm = nullptr;
    check = nullptr;
    const std::string failed = command ? command(path) : std::string();
    if (!failed.empty() && !shown) {
        // Nothing was done: the user sees why where the name was given, and may try again.
        shown = true;
        onConfirm = std::move(command);
        check = std::move(kept);
        show(failed);
        return;
    }
    ImGui::CloseCurrentPopup();
}

void FileDialog::show(const std::string& line) {
    message = line;
    messageFolder = folder;
    messageName = name;
}

void FileDialog::refuse(const std::string& line) {
    show(line);
    std::cout << message << std::endl;
}

bool FileDialog::passesCheck(const std::string& path) {
    const std::string refused = check ? check(path) : std::string();
    if (refused.empty()) return true;
    refuse(refused);
    return false;
}

void FileDialog::confirm() {
    const std::string typed = name;
    if (!isValidFileName(typed)) {
        refuse("Not a file name: \"" + typed + "\" (empty, or holds '/', '\\' or \"..\")");
        return;
    }
    const std::string chosen =
        (folder / (mode == Mode::Save ? withFilterExtension(typed, filter) : typed)).generic_string();
    std::error_code error;
    if (fs::is_directory(chosen, error)) {
        refuse(chosen + ": a folder, not a file");
        return;
    }
    const bool exists = fs::exists(chosen, error);
    if (mode == Mode::Open && !exists) {
        refuse(chosen + ": no such file");
        return;
    }
    if (exists && !passesCheck(chosen)) {
        askOverwrite = false;
        return;
    }
    // Asked about this very file: a name typed after the question is asked about again.
    if (mode == Mode::Save && exists && !(askOverwrite && pendingPath == chosen)) {
        askOverwrite = true;
        pendingPath = chosen;
        return;
    }
    finish(chosen);
}

void FileDialog::draw() {
    const char* title = mode == Mode::Open ? TITLE_OPEN : TITLE_SAVE;
    if (!shown) {
        if (popupOpened && ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        popupOpened = false;
        return;
    }
    if (!popupOpened) {
        ImGui::OpenPopup(title);
        popupOpened = true;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(560.0f, 420.0f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        // Closed by the GUI itself: same as cancelling.
        shown = false;
        onConfirm = nullptr;
        return;
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        if (askOverwrite) {
            askOverwrite = false;
        } else {
            shown = false;
            onConfirm = nullptr;
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            return;
        }
    }

    if (ImGui::Button("Up")) enterParent();
    editor::probeItem("Up");
    ImGui::SameLine();
    ImGui::TextWrapped("%s", folder.generic_string().c_str());

    // The list gives way to the name row, the buttons and the message, which a long reason (a
    // path and why it was not written) wraps onto several lines.
    const float width = ImGui::GetContentRegionAvail().x;
    const float messageHeight =
        ImGui::CalcTextSize(message.c_str(), nullptr, false, width).y + ImGui::GetStyle().ItemSpacing.y;
    const float listHeight = ImGui::GetContentRegionAvail().y - 2.0f * ImGui::GetFrameHeightWithSpacing() -
                             std::max(messageHeight, ImGui::GetFrameHeightWithSpacing());
    ImGui::BeginChild("files", ImVec2(0.0f, std::max(listHeight, 60.0f)), true);
    // A press that may begin a double-click forgets the row of the one before.
    if (ImGui::IsMouseClicked(0) && !ImGui::IsMouseDoubleClicked(0)) {
        pressedRow = -1;
        pressedListing = listing;
    }
    std::string enterFolder;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const Entry& entry = entries[static_cast<size_t>(i)];
        if (entry.folder) {
            if (row(i, "[" + entry.name + "]", false)) enterFolder = entry.name;
        } else if (matchesFilter(entry.name)) {
            if (row(i, entry.name, entry.name == name)) {
                std::snprintf(name, sizeof name, "%s", entry.name.c_str());
                askOverwrite = false;
                if (ImGui::IsMouseDoubleClicked(0)) confirm();
            }
        }
    }
    ImGui::EndChild();
    if (enterFolder == "..") {
        enterParent();
    } else if (!enterFolder.empty()) {
        folder /= enterFolder;
        askOverwrite = false;
        readFolder();
    }

    ImGui::SetNextItemWidth(-200.0f);
    const bool entered =
        ImGui::InputText("File name", name, sizeof name, ImGuiInputTextFlags_EnterReturnsTrue);
    // The question was about the name as it stood; an edited name is another answer's business.
    if (ImGui::IsItemEdited()) askOverwrite = false;
    if (entered) confirm();
    editor::probeItem("File name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::BeginCombo("##filter", FILTER_LABELS[filter])) {
        for (int i = 0; i < 2; ++i) {
            if (ImGui::Selectable(FILTER_LABELS[i], filter == i) && filter != i) {
                filter = i;
                askOverwrite = false;
                ++listing; // other files are shown in the rows
            }
            editor::probeItem(FILTER_LABELS[i]);
        }
        ImGui::EndCombo();
    }
    editor::probeItem("##filter");

    if (askOverwrite) {
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "%s already exists. Replace it?",
                           fs::path(pendingPath).filename().string().c_str());
        ImGui::SameLine();
        // The answer is taken for the name the field holds now, which confirm() asks about
        // again when it is another existing file.
        if (ImGui::Button("Replace")) confirm();
        editor::probeItem("Replace");
    } else {
        if (ImGui::Button(mode == Mode::Open ? "Open" : "Save")) confirm();
        editor::probeItem(mode == Mode::Open ? "Open" : "Save");
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        shown = false;
        onConfirm = nullptr;
        ImGui::CloseCurrentPopup();
    }
    editor::probeItem("Cancel");
    // A line said of another folder or name would pass for one about those now shown.
    if (!message.empty() && (folder != messageFolder || messageName != name)) message.clear();
    if (!message.empty()) ImGui::TextWrapped("%s", message.c_str());
    ImGui::EndPopup();
}

} // namespace tork
