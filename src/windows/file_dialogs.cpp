// ChooseFile and ChooseFileFromList of the file layer over the window system's open and save
// dialogs, the record conversion between framework text and dialog text, and Save as text's
// save dialog.
#include "windows/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/drives.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"
#include "windows/message_box.h"
#include "windows/wind.h"

using qnui::DialogPathFromWide;
using qnui::DialogPathToWide;

namespace {

constexpr StatusCode kCancelled = 4109;
constexpr StatusCode kFileIsOpen = 4115;
constexpr size_t kLongestListItem = 255;
constexpr size_t kLongestFilterItem = 511;
constexpr int32_t kSaveAsTextPrompt = 1111;

// A NUL-separated list as one wide buffer ended by an empty text.
std::u16string WideList(const char* list) {
    std::u16string out;
    while (list && *list) {
        const std::string item(list);
        out += DialogPathToWide(item);
        out.push_back(u'\0');
        list += item.size() + 1;
    }
    out.push_back(u'\0');
    return out;
}

std::u16string WideOrEmpty(const char* text) { return text ? DialogPathToWide(text) : std::u16string(); }

BOOL RunMb(OpenFileNameMb* rec, bool save) {
    if (!rec || !rec->lpstrFile || rec->nMaxFile == 0) return FALSE;
    const std::u16string filter = WideList(rec->lpstrFilter);
    const std::u16string folder = WideOrEmpty(rec->lpstrInitialDir);
    const std::u16string title = WideOrEmpty(rec->lpstrTitle);
    const std::u16string defExt = WideOrEmpty(rec->lpstrDefExt);
    // UTF-8 never takes fewer bytes than UTF-16 units, so a path that fits the caller's bytes
    // fits as many units; whether it fits as bytes is checked on the way back.
    std::u16string file(std::max<size_t>(rec->nMaxFile, 1), u'\0');
    const std::u16string proposed = DialogPathToWide(std::string(rec->lpstrFile, strnlen(rec->lpstrFile, rec->nMaxFile)));
    std::copy_n(proposed.begin(), std::min(proposed.size(), file.size() - 1), file.begin());
    OPENFILENAMEW w;
    w.hwndOwner = rec->hwndOwner;
    w.lpstrFilter = rec->lpstrFilter ? filter.c_str() : nullptr;
    w.nFilterIndex = rec->nFilterIndex;
    w.lpstrFile = file.data();
    w.nMaxFile = static_cast<DWORD>(file.size());
    w.lpstrInitialDir = rec->lpstrInitialDir ? folder.c_str() : nullptr;
    w.lpstrTitle = rec->lpstrTitle ? title.c_str() : nullptr;
    w.Flags = rec->Flags;
    w.lpstrDefExt = rec->lpstrDefExt ? defExt.c_str() : nullptr;
    w.lCustData = rec->lCustData;
    w.lpfnHook = rec->lpfnHook;
    const BOOL chosen = save ? GetSaveFileNameW(&w) : GetOpenFileNameW(&w);
    rec->nFilterIndex = w.nFilterIndex;
    if (!chosen) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            DebugPrint("File dialog: the chosen path is longer than %u bytes and is not taken\n",
                       static_cast<unsigned>(rec->nMaxFile - 1));
        return FALSE;
    }
    const std::string path = DialogPathFromWide(std::u16string(file.c_str()));
    if (path.size() + 1 > rec->nMaxFile) {
        DebugPrint("File dialog: the chosen path is longer than %u bytes and is not taken\n",
                   static_cast<unsigned>(rec->nMaxFile - 1));
        return FALSE;
    }
    std::copy(path.begin(), path.end(), rec->lpstrFile);
    rec->lpstrFile[path.size()] = 0;
    const size_t slash = path.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    rec->nFileOffset = static_cast<WORD>(std::min<size_t>(nameAt, 0xFFFF));
    rec->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > nameAt ? std::min<size_t>(dot + 1, 0xFFFF) : 0);
    if (rec->lpstrFileTitle && rec->nMaxFileTitle > 0) {
        const std::string name = path.substr(nameAt, rec->nMaxFileTitle - 1);
        std::copy(name.begin(), name.end(), rec->lpstrFileTitle);
        rec->lpstrFileTitle[name.size()] = 0;
    }
    return TRUE;
}

std::string PromptText(const unsigned char* prompt) {
    return prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : std::string();
}

// The file's folder and name as the dialog starts from them.
void StartingPlace(ZWFile* file, std::string* folder, std::string* name) {
    *name = file->NameText();
    *folder = file->FullPath();
    if (!name->empty() && folder->size() > name->size() &&
        folder->compare(folder->size() - name->size(), name->size(), *name) == 0) {
        folder->resize(folder->size() - name->size());
        if (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    }
}

// The common steps after a choice: the volumes refreshed, the path split into the file's folder
// and name, and the file told its location changed.
StatusCode TakeChosenPath(ZWFile* file, const char* path) {
    RefreshVolumes(true);
    return file->SetPathC(path);
}

// An item of a string list read up to its longest, each "!" made a separator.
std::string ListItem(int16_t listId, int index, size_t longest) {
    std::string item;
    if (!HookedListString(listId, index, &item)) return std::string();
    if (item.size() > longest) item.resize(longest);
    std::replace(item.begin(), item.end(), '!', '\0');
    return item;
}

// Save as text: the save dialog on the proposed name, starting where the other dialogs start (the
// folder of the last choice, else home), never in the program's own folder.
StatusCode TextExportPath(const std::string& proposedName, std::string* path) {
    ZWFile* file = ZWFile::New();
    if (!file) return 4108;
    const std::string folder = qnui::DefaultDialogFolder();
    file->SetPathC(((folder == "/" ? folder : folder + "/") + "x.txt").c_str());
    file->SetName(proposedName.c_str(), true);
    const std::string prompt = LoadStringText(kSaveAsTextPrompt);
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(std::min<size_t>(prompt.size(), 255));
    std::copy_n(prompt.begin(), p[0], p + 1);
    StatusCode status = file->ChooseFile(0, 1, 5, prompt.empty() ? nullptr : p);
    if (status == 0) *path = file->FullPath();
    file->Dispose();
    return status;
}

}  // namespace

BOOL GetOpenFileNameMb(OpenFileNameMb* record) { return RunMb(record, false); }
BOOL GetSaveFileNameMb(OpenFileNameMb* record) { return RunMb(record, true); }

uintptr_t FileDialogHook(HWND window, UINT message, WPARAM first, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetCurrentModalDialog(window);
        EnableTopLevelWindows(window, false);
    } else if (message == WM_ACTIVATEAPP && first != 0 && CurrentModalDialog() == window) {
        BringWindowToTop(window);
    }
    return 0;
}

int RunFileDialog(OpenFileNameMb* record, int32_t mode) {
    if (!record) return 0;
    const HWND previous = CurrentModalDialog();
    record->lpfnHook = &FileDialogHook;
    record->Flags |= OFN_ENABLEHOOK | OFN_EXPLORER;
    const BOOL chosen = mode == 1 ? GetSaveFileNameMb(record) : GetOpenFileNameMb(record);
    SetCurrentModalDialog(previous);
    EnableTopLevelWindows(previous, previous == nullptr);
    if (previous) BringWindowToTop(previous);
    return chosen ? 1 : 0;
}

StatusCode ChooseFileWithDialog(ZWFile* file, int32_t mode, uint32_t flags, const unsigned char* prompt) {
    if (!file) return kCancelled;
    if (file->IsOpen()) return kFileIsOpen;
    std::string folder, name;
    StartingPlace(file, &folder, &name);
    std::vector<char> buffer(kDialogPathBytes, '\0');
    const std::string start = name.empty() ? std::string("*.*") : name;
    std::copy_n(start.begin(), std::min(start.size(), buffer.size() - 1), buffer.begin());
    static const char kAllFiles[] = "All Files\0*.*\0";
    const std::string title = PromptText(prompt);
    OpenFileNameMb rec;
    rec.hwndOwner = GetActiveWindow();
    rec.lpstrFilter = kAllFiles;
    rec.nFilterIndex = 1;
    rec.lpstrFile = buffer.data();
    rec.nMaxFile = static_cast<DWORD>(buffer.size());
    rec.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    rec.lpstrTitle = prompt ? title.c_str() : nullptr;
    rec.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // A file that cannot be written is no place to save (a PDF, a text export), as in the save
    // dialog of the lists: refused before the question whether to replace it.
    if (mode != 0) rec.Flags |= OFN_NOREADONLYRETURN;
    if (flags & 8) rec.Flags |= (flags & 1) ? OFN_FILEMUSTEXIST : OFN_PATHMUSTEXIST;
    if (!RunFileDialog(&rec, mode == 0 ? 0 : 1)) return kCancelled;
    return TakeChosenPath(file, buffer.data());
}

StatusCode ChooseFileFromListWithDialog(ZWFile* file, int32_t mode, int16_t listId) {
    if (!file) return kCancelled;
    if (file->IsOpen()) return kFileIsOpen;
    // The filter: pairs of description and pattern up to the first empty description.
    const std::string filterItem = ListItem(listId, 1, kLongestFilterItem);
    std::string filter;
    for (size_t at = 0; at < filterItem.size();) {
        const std::string description(filterItem.c_str() + at);
        if (description.empty()) break;
        at += description.size() + 1;
        const std::string pattern = at < filterItem.size() ? std::string(filterItem.c_str() + at) : std::string();
        at += pattern.size() + 1;
        filter += description;
        filter.push_back('\0');
        filter += pattern;
        filter.push_back('\0');
    }
    filter.push_back('\0');
    const std::string initialName = std::string(ListItem(listId, 3, kLongestListItem).c_str());
    const std::string title = std::string(ListItem(listId, 4, kLongestListItem).c_str());
    const std::string defExt = std::string(ListItem(listId, 5, kLongestListItem).c_str());
    std::string folder, name;
    StartingPlace(file, &folder, &name);
    if (name.empty()) name = initialName;
    std::vector<char> buffer(kDialogPathBytes, '\0');
    std::copy_n(name.begin(), std::min(name.size(), buffer.size() - 1), buffer.begin());
    OpenFileNameMb rec;
    rec.hwndOwner = GetActiveWindow();
    rec.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    rec.nFilterIndex = 1;
    rec.lpstrFile = buffer.data();
    rec.nMaxFile = static_cast<DWORD>(buffer.size());
    rec.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    rec.lpstrTitle = title.empty() ? nullptr : title.c_str();
    rec.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    rec.Flags = mode == 1 ? (OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY)
                          : (OFN_NOREADONLYRETURN | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (!RunFileDialog(&rec, mode == 1 ? 1 : 0)) return kCancelled;
    return TakeChosenPath(file, buffer.data());
}

std::string LoadStringText(int32_t stringId) {
    if (stringId < 0 || stringId / 16 > 32767) return std::string();
    std::string text;
    if (!HookedListString(static_cast<int16_t>(stringId / 16), stringId % 16 + 1, &text)) return std::string();
    return text;
}

void InstallFileDialogHooks() {
    FileDialogHooks hooks;
    hooks.chooseFile = [](ZWFile* file, int32_t mode, uint32_t flags, const unsigned char* prompt) {
        return ChooseFileWithDialog(file, mode, flags, prompt);
    };
    hooks.chooseFileFromList = [](ZWFile* file, int32_t mode, int16_t listId) {
        return ChooseFileFromListWithDialog(file, mode, listId);
    };
    SetFileDialogHooks(hooks);
    SetTextExportPathHook(&TextExportPath);
}
