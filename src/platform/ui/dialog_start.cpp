// Where the open, save and folder dialogs start: the folder an open or save dialog chose last in
// this run (what a dialog without a folder of its own starts in), the nearest folder that can be
// listed when the one asked for cannot, and the automation host told where each dialog started.
#include "platform/os/folders.h"
#include "platform/ui/automation.h"
#include "platform/ui/file_dialog_parts.h"
#include "platform/ui/testhooks.h"

namespace qnui {

namespace {

std::string& LastFolder() {
    static std::string last;
    return last;
}

}  // namespace

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LastFileDialogFolder() { return LastFolder(); }

void RememberFileDialogChoice(const std::string& path) {
    if (path.empty() || path[0] != '/') return;
    LastFolder() = ParentOf(path);
}

void ForgetFileDialogFolder() { LastFolder().clear(); }

std::string DefaultDialogFolder() { return LastFolder().empty() ? GetHomeFolder() : LastFolder(); }

bool ShowFolderOrParent(HWND h, PathDialog& d, const std::string& folder) {
    // A folder that is gone (or cannot be read) starts the dialog in its nearest listable parent,
    // which is where the user would go to make or find it again; failing all, the home folder.
    std::string at = folder.empty() ? std::string("/") : folder;
    if (ShowFolder(h, d, at, false)) return true;
    while (at != "/") {
        at = NearestExistingFolder(ParentOf(at));
        if (at.empty()) break;
        if (ShowFolder(h, d, at, false)) return true;
    }
    return ShowFolder(h, d, GetHomeFolder(), false);
}

void TellDialogStart(const std::string& kind, const std::string& folder) {
    if (const auto& told = CurrentAutomation().dialogStarted) told(kind, folder);
}

}  // namespace qnui
