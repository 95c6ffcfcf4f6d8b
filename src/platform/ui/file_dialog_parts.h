// What the file dialogs and the folder dialog share inside the window system: the dialog record
// behind each window and the steps that list, enter and leave folders. Nothing outside
// src/platform/ui includes this.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/folders.h"
#include "platform/ui/file_dialog.h"

namespace qnui {

constexpr int kFileDialogWidth = 480, kFileDialogHeight = 300;
// A part hands the dialog a key it does not use itself (wParam the key, lParam the part).
constexpr UINT kPathDialogKey = WM_USER + 0x3F0;

struct PathDialog {
    struct Filter {
        std::u16string description;
        std::string patterns;
    };
    struct Label {
        RECT rect;
        std::u16string text;
        UINT format;
    };
    FileDialogRun* file = nullptr;  // null for the folder dialog
    std::u16string title;
    std::string folder;             // shown, absolute, bytes
    std::vector<Filter> filters;
    int filterIndex = 0;
    std::string customPattern;      // a typed wildcard name; empty: the pair's patterns
    std::vector<std::string> folders, files;
    HWND folderList = nullptr, fileList = nullptr, name = nullptr, typePopup = nullptr, ok = nullptr, cancel = nullptr;
    HWND lastFocus = nullptr;
    std::unordered_map<HWND, WNDPROC> originalProcs;
    bool swallowChar = false;
    std::string typed;              // type-ahead so far
    uint64_t typedAt = 0;
    std::vector<Label> labels;
    RECT lookInRect{};
    RECT statusRect{};
    std::u16string status;
    LPOFNHOOKPROC hook = nullptr;
    // The folder dialog's own behaviour.
    std::function<void(HWND, PathDialog&)> choose;            // OK and Return (null: the file dialog's)
    std::function<void(HWND, PathDialog&)> selectionChanged;  // after the folder or selection changed
    std::function<void(int)> finished;                        // the answer, once
    std::function<bool(HWND, PathDialog&, UINT, WPARAM, LPARAM, LRESULT*)> extraProc;
    void* owner = nullptr;                                    // the folder dialog's own record
};

// Says something in a message box over the dialog (the dialog's title as caption).
void Say(HWND h, PathDialog& d, const std::string& text);
// Lists the folders and (with files) the regular files matching the patterns, each byte-wise
// sorted, hidden names left out; false with errno when the folder cannot be read.
bool ListFolder(const std::string& folder, const std::string& patterns, bool withFiles,
                std::vector<std::string>* folders, std::vector<std::string>* files, int* error);
void FillList(HWND list, const std::vector<std::string>& names);
// Shows a folder; false (said in a message box when asked) when it cannot be listed, the dialog
// staying where it was.
bool ShowFolder(HWND h, PathDialog& d, const std::string& folder, bool sayFailure);
void EnterSelectedFolder(HWND h, PathDialog& d);
void GoUp(HWND h, PathDialog& d);
void SelectionChanged(HWND h, PathDialog& d, HWND list);
// The dialog window over the record (owned by the window from then on); hidden, without parts.
HWND CreatePathDialog(HWND owner, PathDialog* d, int clientW, int clientH);
HWND MakeList(HWND dialog, PathDialog& d, const RECT& r, int id);
HWND MakeNameField(HWND dialog, PathDialog& d, const RECT& r);
void MakeButtons(HWND dialog, PathDialog& d, const RECT& okRect, const RECT& cancelRect);
// Types the path into the dialog's name field and presses Return, by input injection.
void TypeAnswer(HWND dialog, const std::string& path);
PathDialog* PathDialogOf(HWND dialog);

// The folder holding an absolute path ("/" for the root and its entries).
std::string ParentOf(const std::string& path);
// An open or save dialog's choice: its folder is where the next dialog without a folder of its
// own starts (DefaultDialogFolder, file_dialog.h).
void RememberFileDialogChoice(const std::string& path);
// Shows the folder, else its nearest parent that can be listed, else the home folder.
bool ShowFolderOrParent(HWND h, PathDialog& d, const std::string& folder);
// Tells the automation host (automation.h) where a dialog of the kind started.
void TellDialogStart(const std::string& kind, const std::string& folder);

// The next scripted answer waiting, taken off the queue; false when none waits.
bool TakeFileDialogAnswer(std::string* path);
// Makes `dialog` the one whose loop runs (woken when an answer is queued); gives the one before.
HWND SetRunningFileDialog(HWND dialog);

}  // namespace qnui
