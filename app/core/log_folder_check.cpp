// What a folder run says when its log folder cannot be read as one (none chosen, missing, or no
// folder), and the start's hint when nothing can be run yet.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/vozeveva_app.h"
#include "files/folderlist.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"

namespace {

constexpr const char* kChooseFolderOrFile = "Choose a log folder in Settings, or a log file with Open File.";

}  // namespace

const char* CVozevevaApp::StartHintText() { return kChooseFolderOrFile; }

bool CVozevevaApp::CheckLogFolder(const std::string& folder) {
    if (!folder.empty() && IsFolderPath(folder.c_str())) return true;
    // The listing's own text ("No Log Files Found in this Folder.") names no folder and cannot
    // tell a folder without logs from one that is not there: the user is told which it is.
    std::string text;
    struct stat st {};
    const int error = folder.empty() || ::stat(folder.c_str(), &st) == 0 ? 0 : errno;
    if (folder.empty()) {
        text = "No log folder is chosen: choose one in Settings.";
    } else if (error == ENOENT || error == ENOTDIR) {
        text = "The log folder " + folder + " does not exist.";
    } else if (error == 0 && !S_ISDIR(st.st_mode)) {
        text = "The log folder " + folder + " is not a folder.";
    } else {
        text = "The log folder " + folder + " cannot be read: " + std::strerror(error ? error : EACCES) + ".";
    }
    const bool ask = !folder.empty();
    DebugPrint("%s\n", text.c_str());
    ShowStatusString(text);
    if (GetPreferences().IsOn(pref::PlayErrorSound)) PlayRunSound(5);
    // A scheduled run has no one to answer a box: its status line goes to the standard error.
    if (ask && !scheduled_) {
        const std::string boxText = text + " Choose another one in Settings.";
        if (questionHook_) questionHook_(boxText, "Warning", kAlertOk);
        else ShowAlert(boxText.c_str(), "Warning", kAlertOk);
    }
    return false;
}

void CVozevevaApp::UpdateStartHint(bool atStart) {
    const Preferences& prefs = GetPreferences();
    const bool canRun = prefs.GetByte(pref::FolderMode) == 1 && !prefs.GetText(pref::LogFolder).empty();
    if (atStart && !canRun) ShowStatusString(kChooseFolderOrFile);
    // Once Settings made the Process button usable, the hint gives way to the usual prompt.
    if (!atStart && canRun && lastStatus_ == kChooseFolderOrFile) ShowStatusText(29970, 16);
}
