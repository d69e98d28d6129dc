// The editor's scene file dialog: a modal GUI window that browses folders from "res", filters
// by "All Files" or "JSON File", takes a picked or typed file name and hands the chosen path to
// the command that opened it once the user confirms (Enter in the name field, the Open or Save
// button, or a double-click on a file's row). Cancelling runs nothing; the working directory is
// never changed. While it is open the keyboard is its own (see connectEditorInput).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tork {

class FileDialog {
public:
    enum class Mode { Open, Save };
    // Runs the command on the chosen path; empty when it is done, else why it could not be done
    // (one line, which the command has reported itself): the dialog then stays open showing it.
    using OnConfirm = std::function<std::string(const std::string& path)>;
    // Why a chosen file that exists cannot be taken, opened or replaced (one line); empty when it
    // can. Asked before the overwrite question, so no question is asked whose answer is refused.
    using Check = std::function<std::string(const std::string& path)>;

    static constexpr const char* TITLE_OPEN = "Load Scene##FileDialog";
    static constexpr const char* TITLE_SAVE = "Save Scene##FileDialog";
    static constexpr const char* START_FOLDER = "res";
    static constexpr int NAME_CAPACITY = 256; // a file name of the file system fits

    // Shows the dialog from the next frame on; a dialog already open is replaced (its command
    // does not run). An existing file the check refuses is named with the check's line and the
    // dialog stays open.
    static void open(Mode mode, OnConfirm onConfirm, Check check = nullptr);
    // Draws the dialog while it is open; the editor calls this once per frame.
    static void draw();
    static bool isOpen();
    static void close();
    // The user's file name: not empty, no folder separators, no "..", no NUL.
    static bool isValidFileName(const std::string& name);
    // The file name to use for a typed one: with the "JSON File" filter chosen, a name without an
    // extension is given ".json"; otherwise the name as typed.
    static std::string withFilterExtension(const std::string& typed, int filter);
    // The folder shown (relative to the working directory unless the user went above it).
    static const std::filesystem::path& getFolder();
    // The line shown under the buttons (a refusal, a failed command, an unreadable folder); empty
    // when none is shown. It is about the folder and the name it was said of and goes when
    // either changes.
    static const std::string& getMessage();

private:
    struct Entry {
        std::string name;
        bool folder;
    };
    static void readFolder();
    static void enterParent();
    // Draws one row of the listing; true when the user clicked it, or double-clicked it with
    // both clicks on this row.
    static bool row(int index, const std::string& label, bool selected);
    static void confirm();
    static void finish(const std::string& path);
    // Runs the check on path; false, with its line shown and printed, when it refuses.
    static bool passesCheck(const std::string& path);
    static void refuse(const std::string& line);
    static void show(const std::string& line);
    static bool matchesFilter(const std::string& name);

    static bool shown;
    static bool popupOpened;
    static bool askOverwrite;
    static Mode mode;
    static OnConfirm onConfirm;
    static Check check;
    static std::string pendingPath; // the file the overwrite question is about
    static std::filesystem::path folder;
    static std::vector<Entry> entries; // ".." first, then the folders, then the files
    // Counts the listings shown: a row index names the same row only within one listing.
    static int listing;
    // The row (index, or -1 for none) under the last press that was not the second click of a
    // double-click, and the listing it was pressed in.
    static int pressedRow;
    static int pressedListing;
    static int filter; // 0 "All Files", 1 "JSON File"
    static char name[NAME_CAPACITY];
    static std::string message;
    static std::filesystem::path messageFolder;
    static std::string messageName;
};

} // namespace tork
