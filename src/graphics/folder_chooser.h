// The folder chooser bound to a file object: it starts at the object's path (else at the folder
// chosen last in this run), shows the caller's title and the selection in its status line, and on
// OK makes the object name the chosen folder.
#pragma once
#include <string>

#include "files/zwfile.h"
#include "platform/ui/folder_dialog.h"

// 1 when a folder was chosen (the file object then names it), else 0 (the object unchanged).
int BrowseForFolder(ZWFile* file, const char* title);
// Points the file object where a chooser for `path` starts: the path when it is a folder, else
// its nearest existing parent (a folder named in a field may not exist yet). False when the path is
// empty or relative, or no folder of it could be set.
bool SetChooserStart(ZWFile* file, const std::string& path);
// The chooser's callback: on start it selects the start folder (data: its dialog text); on every
// selection change it puts the selection into the status line (FolderStatusText).
int BrowseFolderCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data);
// The status line for a selected path: longer than 48 characters, its first 45 and "...".
std::u16string FolderStatusText(const std::u16string& path);
// The folder chosen last in this run (empty at start); tests reset it.
std::string LastChosenFolder();
void SetLastChosenFolder(const std::string& path);
