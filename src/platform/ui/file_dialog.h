// The open and save dialogs: our own modal window with a folder list, a file list, a name field,
// a file-type pop-up, OK and Cancel, driven through an OPENFILENAMEW-shaped record. Also the
// answer that scripts and tests give the next file or folder dialog, typed as a user would.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

// The hook procedure of the record: sees WM_INITDIALOG (lParam the record) and WM_ACTIVATEAPP.
using LPOFNHOOKPROC = uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

// Texts are UTF-16; a byte of a path that is not valid UTF-8 travels as one unit U+DC80 + byte
// (shown as U+FFFD), so that a path goes in and comes out with exactly its bytes (see
// DialogPathToWide / DialogPathFromWide).
struct OPENFILENAMEW {
    DWORD lStructSize = sizeof(OPENFILENAMEW);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    const WCHAR* lpstrFilter = nullptr;  // description, pattern(s) ";"-separated, ..., empty
    WCHAR* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;              // 1-based; 0 takes the first pair
    WCHAR* lpstrFile = nullptr;          // in: the proposed name (or a path); out: the full path
    DWORD nMaxFile = 0;                  // units, the terminator included (a path must fit as UTF-8 bytes too)
    WCHAR* lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    const WCHAR* lpstrInitialDir = nullptr;
    const WCHAR* lpstrTitle = nullptr;   // null: "Open" or "Save As"
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const WCHAR* lpstrDefExt = nullptr;  // appended (after a ".") to a saved name without one
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    const WCHAR* lpTemplateName = nullptr;
};

constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                OFN_NOCHANGEDIR = 0x8, OFN_ENABLEHOOK = 0x20, OFN_PATHMUSTEXIST = 0x800,
                OFN_FILEMUSTEXIST = 0x1000, OFN_NOREADONLYRETURN = 0x8000,
                OFN_EXPLORER = 0x80000;
// CommDlgExtendedError answers.
constexpr DWORD CDERR_GENERALCODES = 0, CDERR_INITIALIZATION = 0x0002,
                FNERR_BUFFERTOOSMALL = 0x3003, FNERR_INVALIDFILENAME = 0x3002;

// Run the dialog modally; TRUE with the chosen full path in lpstrFile, FALSE when cancelled or
// when it cannot run (CommDlgExtendedError tells which: 0 for a cancel). A headless system with
// nobody to answer (no answer waiting, no dialog hook, no input queued) cancels at once.
BOOL GetOpenFileNameW(OPENFILENAMEW* record);
BOOL GetSaveFileNameW(OPENFILENAMEW* record);
DWORD CommDlgExtendedError();

namespace qnui {

// The file or folder dialog that is up, or else the next one to open, gets `path` typed into its
// name field and then its OK pressed by the pointer, through input injection. Answers queue up: while a dialog stays
// up after one (a refused name, a "No" to replacing), the next one is typed.
void AnswerNextFileDialog(const std::string& path);
// The folder of the path an open or save dialog chose last in this run (empty before the first
// choice): a dialog given no folder of its own starts there, else in the home folder.
std::string LastFileDialogFolder();
// Where a dialog without a folder of its own starts: that folder, else the home folder.
std::string DefaultDialogFolder();
void ForgetFileDialogFolder();
// Answers not yet typed (tests and scripts check that theirs were used).
size_t PendingFileDialogAnswers();
void ClearFileDialogAnswers();

// Paths between bytes and dialog texts: valid UTF-8 as UTF-16, any other byte as U+DC80 + byte.
std::u16string DialogPathToWide(const std::string& bytes);
std::string DialogPathFromWide(const std::u16string& wide);

// Resolves what a user typed against the folder shown: "~" and "~/..." from $HOME, "/..." as
// given, anything else relative to the folder; then "." and ".." and repeated "/" are taken out
// by the text (".." at the root stays at the root). The result is absolute.
std::string ResolveTypedPath(const std::string& folder, const std::string& typed);
// True when the name matches one of the ";"-separated patterns ("*" and "*.*" match anything).
bool NameMatchesPatterns(const std::string& name, const std::string& patterns);

// The dialog's parts, for tests and for the folder dialog that shares them.
constexpr int kFileDialogFileList = 1120, kFileDialogFolderList = 1121, kFileDialogName = 1152,
              kFileDialogType = 1136;

// What a running dialog works on; `result` is 0 while it is up, then IDOK or IDCANCEL.
struct FileDialogRun {
    OPENFILENAMEW* record = nullptr;
    bool save = false;
    int result = 0;
    DWORD error = 0;           // CommDlgExtendedError of the run
};
// Registers the dialog's window classes (done with the other system classes).
void RegisterFileDialogClasses();
// The dialog window on the run (which must outlive it), shown and with the focus in the name
// field; null on failure. The caller runs its loop (RunFileDialogLoop) and destroys it.
HWND CreateFileDialog(HWND owner, FileDialogRun* run);
// The folder the dialog shows (bytes) and its lists' names in order.
std::string FileDialogFolder(HWND dialog);
std::vector<std::string> FileDialogListNames(HWND dialog, int listId);
// Runs the loop of a dialog window until done() says so; typed answers and the headless rule
// as GetOpenFileNameW describes. Used by the file and folder dialogs.
void RunFileDialogLoop(HWND dialog, const std::function<bool()>& done, const std::function<void()>& cancel);
// True when a dialog may be shown: a display, an answer waiting, a dialog hook or queued input.
bool SomebodyCanAnswerDialog();

}  // namespace qnui
