// The folder chooser window: the file dialog's folder list, name field and buttons with a title
// line and a status line, and the record's callback told of the start and of each selection.
#include "platform/ui/folder_dialog.h"

#include <sys/stat.h>


#include "platform/gdi/gdi.h"
#include "platform/ui/edit.h"
#include "platform/ui/file_dialog_parts.h"
#include "platform/ui/listbox.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

// The owner pointer is untyped; the cast holds because CreateFolderDialog stores its run there
// before it installs the callbacks that come through here.
FolderDialogRun* RunOf(PathDialog& d) { return static_cast<FolderDialogRun*>(d.owner); }

// The selected folder: the list's selected item inside the folder shown, else that folder.
std::string Selection(PathDialog& d) {
    // A list not made yet counts as -1, the same as a list with nothing selected, so both cases
    // fall back to the folder shown.
    const int i = d.folderList ? static_cast<int>(SendMessageW(d.folderList, LB_GETCURSEL, 0, 0)) : -1;
    if (i < 0 || i >= static_cast<int>(d.folders.size())) return d.folder;
    // The root already ends in a slash, so it is dropped before joining: "/" with "usr" gives
    // "/usr", and "/home" with "docs" gives "/home/docs".
    return (d.folder == "/" ? std::string() : d.folder) + "/" + d.folders[static_cast<size_t>(i)];
}

// The callback may send messages back to the dialog while this call is still running, so ExtraProc
// can change the folder or the status line before Tell returns.
void Tell(HWND h, PathDialog& d, UINT message, LPARAM lParam) {
    FolderDialogRun* run = RunOf(d);
    if (run && run->info && run->info->lpfn) run->info->lpfn(h, message, lParam, run->info->lParam);
}

// The text lives in a local string, so the pointer the callback receives is good only during the
// call; a callback that keeps the path must copy it.
void OnSelection(HWND h, PathDialog& d) {
    const std::u16string path = DialogPathToWide(Selection(d));
    Tell(h, d, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(path.c_str()));
}

// OK: a typed path must name a folder; without one the selection is chosen.
void Choose(HWND h, PathDialog& d) {
    FolderDialogRun* run = RunOf(d);
    if (!run) return;
    // The buffer has one unit more than the text for the terminator; the second resize cuts it to
    // the count actually copied, so the string carries no trailing null.
    const std::u16string text = [&] {
        std::u16string t(static_cast<size_t>(GetWindowTextLengthW(d.name)) + 1, u'\0');
        t.resize(static_cast<size_t>(std::max(0, GetWindowTextW(d.name, t.data(), static_cast<int>(t.size())))));
        return t;
    }();
    std::string path = Selection(d);
    if (!text.empty()) {
        // Typed text is taken relative to the folder shown, not to the item selected in it: with
        // "/home" shown and "docs" selected, "a" means "/home/a".
        path = ResolveTypedPath(d.folder, DialogPathFromWide(text));
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            // Returning without a result keeps the dialog open, so the user can correct the path.
            Say(h, d, "The folder \"" + path + "\" does not exist.\nCheck the path and try again.");
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            Say(h, d, "\"" + path + "\" is not a folder.");
            return;
        }
    }
    // The path goes in before the result, because a nonzero result is what ends the modal loop.
    run->chosen = path;
    if (!run->result) run->result = IDOK;
}

// True means the message was dealt with and *result holds its answer; false leaves *result
// untouched.
bool ExtraProc(HWND h, PathDialog& d, UINT msg, WPARAM, LPARAM lp, LRESULT* result) {
    if (msg == BFFM_SETSTATUSTEXTW) {
        // The text is copied, so the sender may free its buffer afterwards; a null pointer clears
        // the line.
        d.status = lp ? std::u16string(reinterpret_cast<const WCHAR*>(lp)) : std::u16string();
        InvalidateRect(h, &d.statusRect, FALSE);
        *result = 0;
        return true;
    }
    if (msg == BFFM_SETSELECTIONW) {
        if (lp) {
            // Resolving against "/" makes any path absolute: "usr/lib" becomes "/usr/lib", while
            // "~" still means the home folder.
            const std::string path = ResolveTypedPath("/", DialogPathFromWide(reinterpret_cast<const WCHAR*>(lp)));
            ShowFolderOrParent(h, d, path);
        }
        *result = 0;
        return true;
    }
    return false;
}

}  // namespace

HWND CreateFolderDialog(HWND owner, FolderDialogRun* run) {
    if (!run || !run->info) return nullptr;
    const BROWSEINFOW* info = run->info;
    auto* d = new PathDialog();
    d->owner = run;
    d->title = u"Browse for Folder";
    d->choose = &Choose;
    d->selectionChanged = &OnSelection;
    // A result that is already set stays, so closing the window after OK does not turn the answer
    // into a cancel. The captured pointer is why the run must outlive the window.
    d->finished = [run](int result) {
        if (!run->result) run->result = result;
    };
    d->extraProc = &ExtraProc;
    HWND h = CreatePathDialog(owner, d, kFolderDialogWidth, kFolderDialogHeight);
    if (!h) return nullptr;
    constexpr int m = 7, W = kFolderDialogWidth, buttonW = 75, buttonH = 23, fieldH = 21, labelW = 52;
    d->labels.push_back({RECT{m, m, W - m, m + 14}, info->lpszTitle ? std::u16string(info->lpszTitle) : std::u16string(),
                         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS});
    // Each row starts from the bottom of the one above: look-in at 25, list 52 to 232, status 236
    // to 252, name field at 256, buttons 285 to 308, inside the height of 314. A change to one row
    // moves those below it, and the height constant must follow.
    const int lookTop = m + 14 + 4;
    d->labels.push_back({RECT{m, lookTop, m + labelW, lookTop + fieldH}, u"Look in:", DT_SINGLELINE | DT_VCENTER});
    d->lookInRect = RECT{m + labelW, lookTop, W - m, lookTop + fieldH};
    const int listTop = lookTop + fieldH + 6, listBottom = listTop + 180;
    d->folderList = MakeList(h, *d, RECT{m, listTop, W - m, listBottom}, kFileDialogFolderList);
    d->statusRect = RECT{m, listBottom + 4, W - m, listBottom + 4 + 16};
    const int nameTop = d->statusRect.bottom + 4;
    d->labels.push_back({RECT{m, nameTop, m + labelW, nameTop + fieldH}, u"Folder:", DT_SINGLELINE | DT_VCENTER});
    d->name = MakeNameField(h, *d, RECT{m + labelW, nameTop, W - m, nameTop + fieldH});
    const int buttonTop = nameTop + fieldH + 8;
    MakeButtons(h, *d, RECT{W - m - 2 * buttonW - 6, buttonTop, W - m - buttonW - 6, buttonTop + buttonH},
                RECT{W - m - buttonW, buttonTop, W - m, buttonTop + buttonH});
    // The home folder is set before the callback hears of the start, so a folder the callback
    // selects replaces it and not the other way round.
    ShowFolderOrParent(h, *d, ResolveTypedPath("/", GetHomeFolder()));
    // The callback starts the chooser where its caller wants it.
    Tell(h, *d, BFFM_INITIALIZED, 0);
    ShowWindow(h, SW_SHOW);
    SetFocus(d->name);
    TellDialogStart("folder", d->folder);
    return h;
}

std::u16string FolderDialogStatus(HWND dialog) {
    PathDialog* d = PathDialogOf(dialog);
    return d ? d->status : std::u16string();
}

std::string FolderDialogSelection(HWND dialog) {
    PathDialog* d = PathDialogOf(dialog);
    return d ? Selection(*d) : std::string();
}

}  // namespace qnui

using namespace qnui;

BOOL BrowseForFolderW(const BROWSEINFOW* info, std::u16string* path) {
    if (!info || !path) return FALSE;
    EnsureStarted();
    bool handled = false;
    std::string answer;
    const std::string title = info->lpszTitle ? DialogPathFromWide(info->lpszTitle) : std::string();
    // The hook is asked before any window exists. If it handles the request, its answer is final:
    // no choice means cancelled, and a path is made absolute but not checked on disk.
    const bool chosen = AskDialogHook("folder", title, &answer, &handled);
    if (handled) {
        if (!chosen) return FALSE;
        *path = DialogPathToWide(ResolveTypedPath("/", answer));
        return TRUE;
    }
    if (!SomebodyCanAnswerDialog()) return FALSE;
    FolderDialogRun run;
    run.info = info;
    Window* ow = W(info->hwndOwner);
    HWND ownerTop = ow ? H(TopLevelOf(ow)) : GetActiveWindow();
    // An owner that was already disabled, for example by an outer modal window, must stay so
    // afterwards; only one found enabled is disabled and enabled again.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    HWND dialog = CreateFolderDialog(info->hwndOwner, &run);
    if (!dialog) return FALSE;
    // Disabling waits until the dialog exists, so a failed creation has nothing to undo.
    if (ownerWasEnabled && W(ownerTop)) EnableWindow(ownerTop, FALSE);
    RunFileDialogLoop(dialog, [&] { return !W(dialog) || run.result != 0; }, [&] {
        if (!run.result) run.result = IDCANCEL;
    });
    // The owner is enabled before the dialog is destroyed, because ActivateNextAfter passes over
    // disabled windows when it looks for the next one to activate.
    if (ownerWasEnabled && W(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (W(dialog)) DestroyWindow(dialog);
    if (ownerTop && W(ownerTop) && GetActiveWindow() != ownerTop) SetActiveWindow(ownerTop);
    // A dialog destroyed from outside leaves the result at 0, which also counts as cancelled;
    // *path is written only on OK.
    if (run.result != IDOK) return FALSE;
    *path = DialogPathToWide(run.chosen);
    return TRUE;
}
