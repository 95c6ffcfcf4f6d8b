// BrowseForFolder over the window system's folder chooser.
#include "graphics/folder_chooser.h"

#include "files/pathutil.h"
#include "platform/os/folders.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"

namespace {

// Runs the folder chooser for a file object and remembers the last choice for the run.
// BrowseForFolder passes its start folder as text through the dialog's data pointer;
// BrowseFolderCallback selects it once the dialog is up and then sends each selection through
// FolderStatusText to the status line.
constexpr size_t kStatusWhole = 48;  // longer selections are shortened
constexpr size_t kStatusKept = 45;

std::string& LastFolder() {
    static std::string last;
    return last;
}

}  // namespace

std::string LastChosenFolder() { return LastFolder(); }
void SetLastChosenFolder(const std::string& path) { LastFolder() = path; }

std::u16string FolderStatusText(const std::u16string& path) {
    // Characters, not UTF-16 units: a character outside the basic plane counts once.
    std::u16string out;
    size_t characters = 0, cut = std::u16string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const bool pair = path[i] >= 0xD800 && path[i] < 0xDC00 && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
                          path[i + 1] < 0xE000;
        // After 45 counted characters, i is the unit where the next one starts, so the cut never
        // splits a surrogate pair. A path of 49 characters thus becomes 45 plus three dots, while
        // one of 48 stays whole.
        if (characters == kStatusKept) cut = i;
        ++characters;
        if (pair) ++i;
    }
    if (characters <= kStatusWhole) return path;
    return path.substr(0, cut) + u"...";
}

bool SetChooserStart(ZWFile* file, const std::string& path) {
    const std::string start = NearestExistingFolder(path);
    return file && !start.empty() && file->SetPathC(start.c_str()) == 0;
}

int BrowseFolderCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        const auto* start = reinterpret_cast<const char16_t*>(data);
        // TRUE tells the dialog that the selection is given as text and not as an item list.
        if (start && *start) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start));
    } else if (message == BFFM_SELCHANGED && lParam) {
        // The selection arrives here as path text, unlike the item list that Win32 passes.
        const std::u16string status = FolderStatusText(reinterpret_cast<const char16_t*>(lParam));
        SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
    }
    return 0;
}

int BrowseForFolder(ZWFile* file, const char* title) {
    if (!file) return 0;
    std::string start = file->FullPath();
    if (start.empty()) start = LastFolder();
    // info only points into these two strings, so they must outlive the BrowseForFolderW call.
    const std::u16string startText = qnui::DialogPathToWide(start);
    const std::u16string titleText = title ? qnui::DialogPathToWide(title) : std::u16string();
    BROWSEINFOW info;
    info.hwndOwner = GetActiveWindow();
    info.lpszTitle = title ? titleText.c_str() : nullptr;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &BrowseFolderCallback;
    info.lParam = reinterpret_cast<LPARAM>(startText.c_str());
    std::u16string chosen;
    if (!BrowseForFolderW(&info, &chosen)) return 0;
    const std::string path = qnui::DialogPathFromWide(chosen);
    // The last folder is updated only after the file object has accepted the path, so a failed
    // choice is not remembered.
    if (path.empty() || path.size() > kMaxPathBytes || file->SetPathC(path.c_str()) != 0) return 0;
    LastFolder() = path;
    return 1;
}
