// The folder chooser: our own modal window with the folders of the folder shown, a status line
// that its caller fills, a name field for typed paths, OK and Cancel; driven through a
// BROWSEINFOW-shaped record whose callback hears of the start and of every selection change.
#pragma once
#include <string>

#include "platform/ui/window.h"

// The callback: BFFM_INITIALIZED (lParam 0) once the window is up, BFFM_SELCHANGED with lParam
// the selected folder's path (a null-terminated dialog text, see qnui::DialogPathToWide).
// It may send BFFM_SETSELECTIONW (wParam TRUE, lParam a path text) and BFFM_SETSTATUSTEXTW
// (lParam a text) to the dialog. Its result is ignored.
using BFFCALLBACK = int (*)(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    const WCHAR* lpszTitle = nullptr;  // shown above the list
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;                 // passed to the callback as its data
};

constexpr UINT BIF_RETURNONLYFSDIRS = 0x1, BIF_STATUSTEXT = 0x4, BIF_RETURNFSANCESTORS = 0x8,
               BIF_NEWDIALOGSTYLE = 0x40;
constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2, BFFM_SETSELECTIONW = WM_USER + 103,
               BFFM_SETSTATUSTEXTW = WM_USER + 104;

// Runs the chooser modally: TRUE with the chosen folder's absolute path (a dialog text) in *path;
// FALSE when cancelled or when it cannot run. A headless system with nobody to answer cancels at
// once, as the file dialogs do.
BOOL BrowseForFolderW(const BROWSEINFOW* info, std::u16string* path);

namespace qnui {

constexpr int kFolderDialogWidth = 380, kFolderDialogHeight = 314;

// A running chooser; `result` is 0 while it is up, then IDOK or IDCANCEL with `chosen` set on OK.
struct FolderDialogRun {
    const BROWSEINFOW* info = nullptr;
    int result = 0;
    std::string chosen;  // bytes
};
// The chooser window on the run (which must outlive it), shown, the callback told it is up;
// null on failure. The caller runs its loop (RunFileDialogLoop) and destroys it.
HWND CreateFolderDialog(HWND owner, FolderDialogRun* run);
// The status line's text and the current selection (bytes) of a chooser window.
std::u16string FolderDialogStatus(HWND dialog);
std::string FolderDialogSelection(HWND dialog);

}  // namespace qnui
