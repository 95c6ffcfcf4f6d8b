// The file layer's open and save dialogs (ChooseFile, ChooseFileFromList) on the window system's
// dialogs: the narrow dialog record and its conversion, the runner that keeps the dialog the
// current modal window with the program's other windows disabled, and the hooks that install it.
#pragma once
#include <cstdint>
#include <string>

#include "files/zwfile.h"
#include "platform/ui/file_dialog.h"

// The dialog record in framework text (UTF-8): the same fields as OPENFILENAMEW; the filter is
// NUL-separated texts ended by an empty one; nMaxFile and the other sizes are in bytes.
struct OpenFileNameMb {
    DWORD lStructSize = sizeof(OpenFileNameMb);
    HWND hwndOwner = nullptr;
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
};

// The most bytes a chosen path may have (the record's file buffer, terminator included).
constexpr size_t kDialogPathBytes = 4096;

// Run the dialogs over the narrow record: its texts go in as dialog texts, and the chosen path
// comes back into lpstrFile. A path longer than nMaxFile is refused (FALSE, FNERR_BUFFERTOOSMALL),
// never cut.
BOOL GetOpenFileNameMb(OpenFileNameMb* record);
BOOL GetSaveFileNameMb(OpenFileNameMb* record);

// Runs the open (mode 0) or save (mode 1) dialog with FileDialogHook as the record's hook; the
// modal window in front before it is put back afterwards, with the windows enabled as before.
// Nonzero when the user chose a file.
int RunFileDialog(OpenFileNameMb* record, int32_t mode);
// The record's hook: the dialog becomes the current modal window with every other top-level window
// disabled; when the program is activated the dialog comes to the top. Always 0.
uintptr_t FileDialogHook(HWND window, UINT message, WPARAM first, LPARAM second);

// The file layer's choosers. 0 with the file naming the chosen path, 4109 when cancelled (or the
// dialog cannot run, or the path does not fit), 4115 when the file is open.
StatusCode ChooseFileWithDialog(ZWFile* file, int32_t mode, uint32_t flags, const unsigned char* prompt);
StatusCode ChooseFileFromListWithDialog(ZWFile* file, int32_t mode, int16_t listId);

// A text of the program's string table (string n is item n mod 16 + 1 of list n / 16); empty
// when it is missing.
std::string LoadStringText(int32_t stringId);

// Installs the choosers into the file layer and the save dialog of Save as text.
void InstallFileDialogHooks();
