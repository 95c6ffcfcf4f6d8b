// The open and save dialogs, and the parts the folder dialog shares with them: listing a folder
// (byte-wise order, hidden names left out), showing and leaving folders, and the loop (path text
// is in file_dialog_paths.cpp, scripted answers in file_dialog_answers.cpp).
#include "platform/ui/file_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/edit.h"
#include "platform/ui/file_dialog_parts.h"
#include "platform/ui/input.h"
#include "platform/ui/listbox.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

// A part created under kTypeClass keeps its own procedure, TypeProc. MakePart gives every other
// part PartProc by subclassing it, so a new class name has to fall on one side or the other of
// that test.
constexpr WCHAR kDialogClass[] = u"QnFileDialog";
constexpr WCHAR kTypeClass[] = u"QnFileTypePopup";
constexpr WCHAR kButtonClass[] = u"QnBoxButton";  // the message box's buttons
constexpr WORD kTypeChanged = 1;                   // the type pop-up's notification
constexpr uint64_t kTypeAheadMs = 1000;            // typing pauses longer than this start afresh

// The error of the latest RunFileDialog call, shared by the whole process and read by
// CommDlgExtendedError. Each call clears it first, so FALSE with 0 here means a plain cancel
// rather than a failure.
DWORD gLastError = 0;

// The window's user data holds the PathDialog. It is null until CreatePathDialog stores it and
// again once WM_NCDESTROY has cleared it, so window procedures must test for null before using it.
PathDialog* Get(HWND h) { return reinterpret_cast<PathDialog*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

std::u16string WindowText(HWND h) {
    const int n = GetWindowTextLengthW(h);
    if (n <= 0) return {};
    // One unit more than the text for the terminator that GetWindowTextW writes; the resize below
    // drops it and keeps only what was really copied.
    std::u16string t(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowTextW(h, t.data(), n + 1);
    t.resize(static_cast<size_t>(std::max(0, got)));
    return t;
}

// Whatever follows the last slash: "/a/b.txt" gives "b.txt", a bare "b.txt" comes back whole, and
// "/a/" gives an empty string.
std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Case-blind (ASCII) prefix test on bytes, for type-ahead.
bool StartsWithBlind(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Bytes are compared unsigned and only A to Z are folded ('R' 82 becomes 'r' 114), so the
        // bytes of a non-ASCII UTF-8 letter must match exactly.
        unsigned char a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// ---- type pop-up: the current pair's description and a drop arrow; a click offers the pairs as a
// menu, Up and Down step through them.

void SetFilterIndex(HWND dialog, PathDialog& d, int index);

// This class is not subclassed, so it passes the keys it doesn't use to the dialog itself, as
// kPathDialogKey with its own handle as the part. That is how Tab, Return and Escape work here as
// they do in the other parts.
LRESULT TypeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HWND dialog = GetParent(h);
    PathDialog* d = dialog ? Get(dialog) : nullptr;
    if (!d) return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        const RECT inner = DrawPopupField(dc, r);  // inside left of the drop arrow
        RECT text{inner.left + 2, inner.top, inner.right - 2, inner.bottom};
        const bool focused = GetFocus() == h;
        if (focused) {
            RECT hi{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
            FillRect(dc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        if (d->filterIndex >= 0 && d->filterIndex < static_cast<int>(d->filters.size())) {
            const std::u16string& t = d->filters[static_cast<size_t>(d->filterIndex)].description;
            DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        HMENU menu = CreatePopupMenu();
        // Item ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
        // dismissed. The second type has id 2 and comes back as index 1.
        for (size_t i = 0; i < d->filters.size(); ++i)
            AppendMenuW(menu, MF_STRING | (static_cast<int>(i) == d->filterIndex ? MF_CHECKED : 0), i + 1,
                        d->filters[i].description.c_str());
        RECT r;
        GetWindowRect(h, &r);
        const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                           r.left, r.bottom, 0, h, nullptr));
        DestroyMenu(menu);
        if (chosen > 0) SetFilterIndex(dialog, *d, chosen - 1);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            // Stepping past either end is harmless: SetFilterIndex clamps the index, finds it
            // unchanged and returns, unless a typed wildcard pattern is still in force.
            SetFilterIndex(dialog, *d, d->filterIndex + (wp == VK_DOWN ? 1 : -1));
            return 0;
        }
        return SendMessageW(dialog, kPathDialogKey, wp, reinterpret_cast<LPARAM>(h));
    case WM_CHAR: return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- the dialog

void SetFilterIndex(HWND dialog, PathDialog& d, int index) {
    if (d.filters.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(d.filters.size()) - 1);
    // Choosing the type already shown still has work to do while a typed wildcard pattern is in
    // force, since the pattern has to go and the folder has to be listed again by type.
    if (index == d.filterIndex && d.customPattern.empty()) return;
    d.filterIndex = index;
    // Cleared before ShowFolder, which prefers customPattern to the chosen type; in the other
    // order the list would still be filtered by the old pattern.
    d.customPattern.clear();
    if (d.typePopup) InvalidateRect(d.typePopup, nullptr, FALSE);
    ShowFolder(dialog, d, d.folder, false);
    // Low word the control id, high word the code, as controls notify their parents. DialogProc
    // has no branch for this id, so only an extraProc can act on it.
    SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(kFileDialogType | (kTypeChanged << 16)), reinterpret_cast<LPARAM>(d.typePopup));
}

// The record's filter list: description, pattern, ..., ended by an empty description.
void ReadFilters(PathDialog& d, const WCHAR* list) {
    d.filters.clear();
    while (list && *list) {
        std::u16string description(list);
        list += description.size() + 1;
        std::u16string pattern(list);
        list += pattern.size() + 1;
        d.filters.push_back({description, DialogPathFromWide(pattern)});
        if (d.filters.size() > 256) break;
    }
    if (d.filters.empty()) d.filters.push_back({u"All Files", "*"});
}

int SelectedIndex(HWND list) { return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1; }

// The record's buffer counts units; a path must fit it as bytes too, the form the file layer
// keeps it in.
bool FitsRecord(const OPENFILENAMEW& rec, const std::string& path) {
    // The 1 is for the terminator. "/é" is 2 units but 3 bytes in UTF-8, so it needs nMaxFile of
    // at least 4, although 3 units would hold the wide text.
    return std::max(path.size(), DialogPathToWide(path).size()) + 1 <= rec.nMaxFile;
}

// Puts the record's answer in place; false (with the error) when the caller's buffer is too small.
bool WriteAnswer(PathDialog& d, const std::string& path) {
    OPENFILENAMEW* rec = d.file ? d.file->record : nullptr;
    if (!rec) return true;
    const std::u16string wide = DialogPathToWide(path);
    if (!FitsRecord(*rec, path)) {
        d.file->error = FNERR_BUFFERTOOSMALL;
        // the caller is told the size it would need, as the common dialog does
        if (rec->nMaxFile >= 2) {
            rec->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(wide.size() + 1, 0xFFFF));
            rec->lpstrFile[1] = 0;
        }
        return false;
    }
    std::copy(wide.begin(), wide.end(), rec->lpstrFile);
    rec->lpstrFile[wide.size()] = 0;
    const size_t slash = wide.rfind(u'/');
    // Offsets count units from the start of the path. For "/home/logs/run.txt" the last slash is
    // at 10, so nFileOffset is 11; the dot is at 14, so nFileExtension is 15. A dot that starts
    // the name, as in ".profile", or one in a folder name gives extension 0.
    const size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
    rec->nFileOffset = static_cast<WORD>(std::min<size_t>(nameAt, 0xFFFF));
    const size_t dot = wide.rfind(u'.');
    rec->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot > nameAt ? std::min<size_t>(dot + 1, 0xFFFF) : 0);
    if (rec->lpstrFileTitle && rec->nMaxFileTitle > 0) {
        // Unlike the path, the title may be cut: at most nMaxFileTitle - 1 units are kept, which
        // leaves room for the terminator.
        const std::u16string title = wide.substr(nameAt, rec->nMaxFileTitle - 1);
        std::copy(title.begin(), title.end(), rec->lpstrFileTitle);
        rec->lpstrFileTitle[title.size()] = 0;
    }
    // The record counts types from 1 and the dialog from 0; CreateFileDialog does the opposite
    // conversion.
    rec->nFilterIndex = static_cast<DWORD>(d.filterIndex + 1);
    return true;
}

// Only records the outcome, and the first result stays if this runs again. The window is left
// standing: RunFileDialog's loop sees the non-zero result, and RunFileDialog destroys the dialog
// afterwards.
void Finish(PathDialog& d, int result) {
    if (d.file && !d.file->result) d.file->result = result;
    if (d.finished) d.finished(result);
}

// OK in the open and save dialogs: the typed name (or the file selected) resolved and checked.
void ChooseFile(HWND h, PathDialog& d) {
    std::string typed = DialogPathFromWide(WindowText(d.name));
    if (typed.empty()) {
        // With no name typed, OK means the selected folder if the folder list has the focus, and
        // otherwise the selected file. With neither there is nothing to choose, hence the beep.
        if (GetFocus() == d.folderList && SelectedIndex(d.folderList) >= 0) {
            EnterSelectedFolder(h, d);
            return;
        }
        const int file = SelectedIndex(d.fileList);
        if (file < 0 || file >= static_cast<int>(d.files.size())) {
            MessageBeep(0);
            return;
        }
        typed = d.files[static_cast<size_t>(file)];
    }
    // A name with wildcards filters the list (in the folder it names) instead of choosing.
    const std::string last = LastComponent(typed);
    if (last.find_first_of("*?") != std::string::npos) {
        const std::string folder = typed.size() > last.size() ? ResolveTypedPath(d.folder, typed.substr(0, typed.size() - last.size())) : d.folder;
        const std::string previous = d.customPattern;
        // Set before the call because ShowFolder reads it to filter the files. If the folder can't
        // be opened the old pattern comes back, so it still matches the list on screen.
        d.customPattern = last;
        if (!ShowFolder(h, d, folder, true)) d.customPattern = previous;
        return;
    }
    std::string path = ResolveTypedPath(d.folder, typed);
    // WriteAnswer fails here by design and leaves FNERR_BUFFERTOOSMALL in the run, which
    // RunFileDialog hands to the caller once the dialog has ended as cancelled.
    if (d.file->record && !FitsRecord(*d.file->record, path)) {
        WriteAnswer(d, path);
        Finish(d, IDCANCEL);
        return;
    }
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    // A typed folder is entered, not chosen, and the name is emptied so that the next OK does not
    // resolve the same text again inside the new folder.
    if (exists && S_ISDIR(st.st_mode)) {
        if (ShowFolder(h, d, path, true)) SetWindowTextW(d.name, u"");
        return;
    }
    const OPENFILENAMEW* rec = d.file->record;
    const DWORD flags = rec ? rec->Flags : 0;
    // "report" with the default extension "txt" becomes "report.txt", but only when saving, when
    // "report" itself does not exist and when its name has no dot. The file is then looked up
    // again, because the checks below, the overwrite question among them, must concern the path
    // that will be returned.
    if (d.file->save && !exists && rec && rec->lpstrDefExt && *rec->lpstrDefExt &&
        LastComponent(path).find('.') == std::string::npos) {
        path += "." + DialogPathFromWide(rec->lpstrDefExt);
        exists = ::stat(path.c_str(), &st) == 0;
    }
    // Too long for the caller: refused whole, never cut, before anything is looked up.
    if (rec && !FitsRecord(*rec, path)) {
        WriteAnswer(d, path);
        Finish(d, IDCANCEL);
        return;
    }
    // stat follows links, so a link to a regular file passes. Devices, sockets and pipes stop
    // here, and so does a folder whose name only matched once the extension was added.
    if (exists && !S_ISREG(st.st_mode)) {
        Say(h, d, "\"" + path + "\" is not a file that can be chosen.");
        return;
    }
    if (!exists) {
        struct stat parent {};
        const bool folderThere = ::stat(ParentOf(path).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
        // Saving always needs an existing folder. Opening needs it only if the caller passed one
        // of the two flags; without them a path that does not exist is accepted as it stands.
        if (!folderThere && (d.file->save || (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)))) {
            Say(h, d, "The folder \"" + ParentOf(path) + "\" does not exist.\nCheck the path and try again.");
            return;
        }
        if (!d.file->save && (flags & OFN_FILEMUSTEXIST)) {
            Say(h, d, path + "\nFile not found.\nCheck the file name and try again.");
            return;
        }
    }
    // A file that cannot be written is no place to save. An open dialog passes the flag too but
    // keeps read-only files choosable: they are only read (logs often are read-only).
    // (read-only: no write permission for anybody, as the attribute is shown, or none for us)
    const bool readOnly = exists && ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0);
    if (readOnly && d.file->save && (flags & OFN_NOREADONLYRETURN)) {
        Say(h, d, path + "\nThis file is set to read-only.\nTry again with a different file name.");
        return;
    }
    if (exists && d.file->save && (flags & OFN_OVERWRITEPROMPT)) {
        const std::string question = LastComponent(path) + " already exists.\nDo you want to replace it?";
        const std::u16string text = DialogPathToWide(question);
        // No is the default button, so a stray Return does not replace the file. Any answer but
        // Yes goes back to the dialog with the typed name still in place.
        if (MessageBoxW(h, text.c_str(), d.title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    }
    if (WriteAnswer(d, path)) Finish(d, IDOK);
    else Finish(d, IDCANCEL);
}

// Return in a part: what the part's user means by it.
void OnReturn(HWND h, PathDialog& d, HWND part) {
    if (part == d.cancel) {
        Finish(d, IDCANCEL);
    } else if (part == d.folderList && SelectedIndex(d.folderList) >= 0) {
        EnterSelectedFolder(h, d);
    } else if (part == d.fileList && d.file) {
        const int i = SelectedIndex(d.fileList);
        if (i >= 0 && i < static_cast<int>(d.files.size())) {
            // ChooseFile prefers the name field to the selection, so the selected file is written
            // there first; otherwise older text in the field would win.
            SetWindowTextW(d.name, DialogPathToWide(d.files[static_cast<size_t>(i)]).c_str());
            ChooseFile(h, d);
        }
    } else if (d.choose) {
        d.choose(h, d);
    } else {
        ChooseFile(h, d);
    }
}

// Tab order: name, folder list, file list, type, OK, Cancel (Shift goes back).
void NextTab(PathDialog& d, HWND from, bool back) {
    std::vector<HWND> order;
    // Null parts are skipped, so a dialog without, say, a file list keeps the same order for the
    // rest.
    for (HWND p : {d.name, d.folderList, d.fileList, d.typePopup, d.ok, d.cancel})
        if (p) order.push_back(p);
    if (order.empty()) return;
    auto it = std::find(order.begin(), order.end(), from);
    size_t at = it == order.end() ? 0 : static_cast<size_t>(it - order.begin());
    // Wraps at both ends: with six parts, going back from the name gives (0 + 6 - 1) % 6 = 5,
    // Cancel. A window not in the order counts as position 0, so from the dialog itself Tab goes
    // to the second part. The empty order returned above, as the modulo would divide by zero.
    at = back ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    SetFocus(order[at]);
    if (order[at] == d.name) SendMessageW(d.name, EM_SETSEL, 0, -1);
    if ((order[at] == d.folderList || order[at] == d.fileList) && SelectedIndex(order[at]) < 0 &&
        SendMessageW(order[at], LB_GETCOUNT, 0, 0) > 0) {
        SendMessageW(order[at], LB_SETCURSEL, 0, 0);
        // Called directly after LB_SETCURSEL, so the name field and the callback follow the new
        // selection without waiting for a notification from the list.
        SelectionChanged(GetParent(order[at]), d, order[at]);
    }
}

// Type-ahead in a list: the typed prefix (case-blind) from the current item on.
void TypeAhead(HWND h, PathDialog& d, HWND list, char16_t c) {
    const std::vector<std::string>& names = list == d.fileList ? d.files : d.folders;
    const uint64_t now = NowMs();
    if (now - d.typedAt > kTypeAheadMs) d.typed.clear();
    d.typedAt = now;
    std::string piece;
    qnos::AppendUtf8(&piece, c);
    d.typed += piece;
    if (names.empty()) return;
    const int current = std::max(0, SelectedIndex(list));
    // A first letter moves on from the current item; a longer prefix may stay on it.
    const size_t start = static_cast<size_t>(current) + (d.typed.size() == piece.size() ? 1 : 0);
    for (size_t k = 0; k < names.size(); ++k) {
        const size_t i = (start + k) % names.size();
        if (!StartsWithBlind(names[i], d.typed)) continue;
        SendMessageW(list, LB_SETCURSEL, i, 0);
        SelectionChanged(h, d, list);
        return;
    }
}

// Keys of every part: Tab, Return, Escape and Backspace belong to the dialog.
bool PartKey(HWND h, PathDialog& d, HWND part, WPARAM key) {
    switch (key) {
    case VK_TAB: NextTab(d, part, GetKeyState(VK_SHIFT) < 0); return true;
    case VK_ESCAPE: Finish(d, IDCANCEL); return true;
    case VK_RETURN: OnReturn(h, d, part); return true;
    case VK_SPACE:
        if (part == d.ok || part == d.cancel) {
            OnReturn(h, d, part);
            return true;
        }
        return false;
    case VK_BACK:
        if (part == d.folderList || part == d.fileList || (part == d.name && GetWindowTextLengthW(d.name) == 0)) {
            GoUp(h, d);
            return true;
        }
        return false;
    default: return false;
    }
}

// Sits in front of the original procedure of every subclassed part. Keys go to PartKey first,
// printable characters in the lists become type-ahead, and everything else reaches the control
// unchanged.
LRESULT PartProc(HWND part, UINT msg, WPARAM wp, LPARAM lp) {
    HWND dialog = GetParent(part);
    PathDialog* d = dialog ? Get(dialog) : nullptr;
    WNDPROC original = nullptr;
    if (d) {
        auto it = d->originalProcs.find(part);
        if (it != d->originalProcs.end()) original = it->second;
    }
    if (!d || !original) return DefWindowProcW(part, msg, wp, lp);
    if (msg == WM_KEYDOWN) {
        if (PartKey(dialog, *d, part, wp)) {
            // TranslateMessage turns the same key press into a WM_CHAR that arrives later. The
            // flag belongs to the dialog and not the part, so that character is dropped even if
            // the key has moved the focus to another part.
            d->swallowChar = true;
            return 0;
        }
        d->swallowChar = false;
    } else if (msg == WM_CHAR) {
        // Tab, Return and Escape are also tested by value, because a key forwarded by the type
        // pop-up through kPathDialogKey moves the focus without setting the flag.
        if (d->swallowChar || wp == u'\t' || wp == u'\r' || wp == 27) {
            d->swallowChar = false;
            return 0;
        }
        if ((part == d->folderList || part == d->fileList) && wp >= 0x20) {
            TypeAhead(dialog, *d, part, static_cast<char16_t>(wp));
            return 0;
        }
    } else if (msg == WM_NCDESTROY) {
        // The part is forgotten and its own procedure put back while this last message is handled.
        // The local copy of the pointer still delivers the message to the control below.
        d->originalProcs.erase(part);
        SetWindowLongPtrW(part, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return CallWindowProcW(original, part, msg, wp, lp);
}

// Parts of different classes share PartProc, so the procedure each one had before is kept by
// window handle. Without its entry a part would get only default handling.
void Subclass(PathDialog& d, HWND part) {
    if (!part) return;
    d.originalProcs[part] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(part, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PartProc)));
}

void PaintLabel(HDC dc, const RECT& r, const char16_t* text, UINT format = DT_SINGLELINE | DT_VCENTER) {
    RECT t = r;
    DrawTextW(dc, text, -1, &t, format | DT_NOPREFIX);
}

void Paint(HWND h, PathDialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (const PathDialog::Label& label : d.labels) PaintLabel(dc, label.rect, label.text.c_str(), label.format);
    // the folder shown, in a sunken box
    RECT box = d.lookInRect;
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    // The sunken edge takes two pixels on each side; the fill keeps inside it, and the text is
    // then inset a little further.
    RECT inner{d.lookInRect.left + 2, d.lookInRect.top + 2, d.lookInRect.right - 2, d.lookInRect.bottom - 2};
    FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
    inner.left += 3;
    inner.right -= 2;
    const std::u16string folder = DialogPathToWide(d.folder);
    DrawTextW(dc, folder.c_str(), static_cast<int>(folder.size()), &inner,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    // An empty statusRect means the dialog has no status line.
    if (d.statusRect.right > d.statusRect.left) {
        RECT s = d.statusRect;
        DrawTextW(dc, d.status.c_str(), static_cast<int>(d.status.size()), &s, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    PathDialog* dp = Get(h);
    if (!dp) return DefWindowProcW(h, msg, wp, lp);
    PathDialog& d = *dp;
    if (d.extraProc) {
        // The extra procedure sees every message first and can end its handling by returning true.
        // It must let WM_NCDESTROY through, since that is where the PathDialog is freed.
        LRESULT result = 0;
        if (d.extraProc(h, d, msg, wp, lp, &result)) return result;
    }
    switch (msg) {
    case WM_NCDESTROY:
        // The window owns the PathDialog. The pointer is cleared before the delete, so that a
        // message arriving afterwards finds null in Get and goes to the default procedure; d must
        // not be used past this point.
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        delete dp;
        return DefWindowProcW(h, msg, wp, lp);
    // Claims the background as erased, because Paint fills the whole client area itself and a
    // separate erase would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, d); return 0;
    case WM_ACTIVATEAPP:
        if (d.hook) d.hook(h, msg, wp, lp);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && d.name) {
            // The part that had the focus when the dialog was deactivated gets it back, for
            // instance after a message box. If it is gone, or none was noted, the name field takes
            // the focus.
            SetFocus(d.lastFocus && IsWindow(d.lastFocus) ? d.lastFocus : d.name);
            return 0;
        }
        if (LOWORD(wp) == WA_INACTIVE) d.lastFocus = GetFocus();
        return 0;
    case kPathDialogKey: PartKey(h, d, reinterpret_cast<HWND>(lp), wp); return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const WORD code = HIWORD(wp);
        if (id == IDCANCEL) Finish(d, IDCANCEL);
        else if (id == IDOK) OnReturn(h, d, d.ok);
        else if (id == kFileDialogFileList && code == LBN_SELCHANGE) SelectionChanged(h, d, d.fileList);
        else if (id == kFileDialogFolderList && code == LBN_SELCHANGE) SelectionChanged(h, d, d.folderList);
        else if (id == kFileDialogFileList && code == LBN_DBLCLK) OnReturn(h, d, d.fileList);
        else if (id == kFileDialogFolderList && code == LBN_DBLCLK) EnterSelectedFolder(h, d);
        return 0;
    }
    case WM_KEYDOWN: PartKey(h, d, h, wp); return 0;
    case WM_CLOSE: Finish(d, IDCANCEL); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared with the folder dialog

void Say(HWND h, PathDialog& d, const std::string& text) {
    const std::u16string wide = DialogPathToWide(text);
    MessageBoxW(h, wide.c_str(), d.title.c_str(), MB_OK | MB_ICONWARNING);
}

// Fails only when the folder cannot be opened, and then leaves both lists untouched with errno in
// *error. The patterns apply to files alone; folders are listed whatever they are called. files
// may be null when withFiles is false.
bool ListFolder(const std::string& folder, const std::string& patterns, bool withFiles,
                std::vector<std::string>* folders, std::vector<std::string>* files, int* error) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (error) *error = errno;
        return false;
    }
    const int fd = ::dirfd(dir);
    folders->clear();
    if (files) files->clear();
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.') continue;  // hidden names, "." and ".."
        unsigned char type = e->d_type;
        // Some file systems report DT_UNKNOWN for every entry, so those are looked up like links.
        // fstatat with flags 0 follows the link, relative to the open folder, and a link that
        // leads nowhere fails and is skipped.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            // links count as what they lead to; anything else is left out
            struct stat st {};
            if (::fstatat(fd, n, &st, 0) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) folders->emplace_back(n);
        else if (type == DT_REG && withFiles && files && NameMatchesPatterns(n, patterns)) files->emplace_back(n);
    }
    ::closedir(dir);
    // Plain byte order puts "Zeta" before "alpha", since 'Z' is 90 and 'a' is 97.
    std::sort(folders->begin(), folders->end());
    if (files) std::sort(files->begin(), files->end());
    return true;
}

void FillList(HWND list, const std::vector<std::string>& names) {
    if (!list) return;
    // Redrawing is off while the list is refilled, so a long folder is painted once at the end and
    // not after each name.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& n : names) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DialogPathToWide(n).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Everything that changes the folder on screen comes through here. A typed pattern wins over the
// chosen type, and "*" stands in when neither applies. On failure it returns false and the dialog
// keeps its old folder and lists.
bool ShowFolder(HWND h, PathDialog& d, const std::string& folder, bool sayFailure) {
    std::vector<std::string> folders, files;
    int error = 0;
    const std::string patterns = !d.customPattern.empty() ? d.customPattern
                                 : (d.filterIndex >= 0 && d.filterIndex < static_cast<int>(d.filters.size()))
                                     ? d.filters[static_cast<size_t>(d.filterIndex)].patterns
                                     : std::string("*");
    if (!ListFolder(folder, patterns, d.fileList != nullptr, &folders, &files, &error)) {
        if (sayFailure) Say(h, d, "The folder \"" + folder + "\" cannot be opened: " + std::strerror(error) + ".");
        return false;
    }
    // The members change only now that the listing has succeeded, and together with the list
    // boxes, because a list index is used directly as an index into d.folders or d.files.
    d.folder = folder;
    d.folders = std::move(folders);
    d.files = std::move(files);
    FillList(d.folderList, d.folders);
    FillList(d.fileList, d.files);
    // The typed prefix belonged to the old names. The null list in the SelectionChanged call below
    // runs the callback but leaves the name field alone, so a typed name survives a change of
    // folder.
    d.typed.clear();
    InvalidateRect(h, &d.lookInRect, FALSE);
    SelectionChanged(h, d, nullptr);
    return true;
}

void EnterSelectedFolder(HWND h, PathDialog& d) {
    const int i = SelectedIndex(d.folderList);
    if (i < 0 || i >= static_cast<int>(d.folders.size())) return;
    std::string path = d.folder;
    // The root already ends in a slash, so "home" entered from "/" gives "/home" and not "//home".
    if (path.empty() || path.back() != '/') path += '/';
    path += d.folders[static_cast<size_t>(i)];
    ShowFolder(h, d, path, true);
}

void GoUp(HWND h, PathDialog& d) {
    if (d.folder == "/" || d.folder.empty()) return;
    // Taken before ShowFolder replaces d.folder. If the folder left was a hidden one, the parent's
    // list does not show it and nothing gets selected.
    const std::string from = LastComponent(d.folder);
    if (!ShowFolder(h, d, ParentOf(d.folder), true)) return;
    // the folder we came from stays selected, so that going back down is one key
    auto it = std::find(d.folders.begin(), d.folders.end(), from);
    if (it != d.folders.end()) {
        SendMessageW(d.folderList, LB_SETCURSEL, static_cast<WPARAM>(it - d.folders.begin()), 0);
        SelectionChanged(h, d, d.folderList);
    }
}

// Only a file selection is copied into the name field, where ChooseFile looks first. The callback
// runs for either list, and also when list is null.
void SelectionChanged(HWND h, PathDialog& d, HWND list) {
    if (list && list == d.fileList) {
        const int i = SelectedIndex(d.fileList);
        if (i >= 0 && i < static_cast<int>(d.files.size()))
            SetWindowTextW(d.name, DialogPathToWide(d.files[static_cast<size_t>(i)]).c_str());
    }
    if (d.selectionChanged) d.selectionChanged(h, d);
}

// Takes ownership of d in every case: it is deleted here if the window cannot be made, and
// otherwise by DialogProc on WM_NCDESTROY. After a null return the caller must not touch d.
HWND CreatePathDialog(HWND owner, PathDialog* d, int clientW, int clientH) {
    EnsureStarted();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_SYSMENU;
    Window* ow = W(owner);
    Window* top = ow ? TopLevelOf(ow) : W(GetActiveWindow());
    HWND dialog = CreateCentredDialog(top, kDialogClass, d->title.c_str(), style, clientW, clientH);
    if (!dialog) {
        delete d;
        return nullptr;
    }
    // Must come before any part is created, because TypeProc and PartProc reach the dialog's state
    // through this pointer.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
    return dialog;
}

HWND MakePart(HWND dialog, PathDialog& d, const WCHAR* cls, const WCHAR* text, DWORD style, DWORD exStyle,
              const RECT& r, int id) {
    HWND part = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                                nullptr);
    if (part && std::u16string(cls) != kTypeClass) Subclass(d, part);
    return part;
}

// No sorting style is asked for: the names arrive sorted, and a list that reordered them would
// break the match between its indexes and d.folders or d.files.
HWND MakeList(HWND dialog, PathDialog& d, const RECT& r, int id) {
    return MakePart(dialog, d, u"LISTBOX", nullptr,
                    WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, r, id);
}

HWND MakeNameField(HWND dialog, PathDialog& d, const RECT& r) {
    HWND name = MakePart(dialog, d, u"EDIT", u"", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, r, kFileDialogName);
    if (name) SendMessageW(name, EM_LIMITTEXT, kEditDefaultLimit, 0);
    return name;
}

void MakeButtons(HWND dialog, PathDialog& d, const RECT& okRect, const RECT& cancelRect) {
    d.ok = MakePart(dialog, d, kButtonClass, u"OK", 0, 0, okRect, IDOK);
    d.cancel = MakePart(dialog, d, kButtonClass, u"Cancel", 0, 0, cancelRect, IDCANCEL);
}

// Runs messages until done() holds. Scripted answers are taken only when the queue is empty, so
// the dialog has dealt with its earlier input before the next answer is typed. Both early exits
// call cancel() and still reach the lines that restore the depth and the previous dialog.
void RunFileDialogLoop(HWND dialog, const std::function<bool()>& done, const std::function<void()>& cancel) {
    State& s = S();
    ++s.modalDepth;
    HWND previous = SetRunningFileDialog(dialog);
    MSG m;
    while (!done()) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop must see it too
                cancel();
                break;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
            CallModalIdle();
            continue;
        }
        std::string answer;
        if (TakeFileDialogAnswer(&answer)) {
            TypeAnswer(dialog, answer);
            // Back to the top and not on to waiting: the answer may have finished the dialog or
            // queued messages that have to be handled first.
            continue;
        }
        // Nobody can answer a headless dialog once its input has run out.
        if (!s.backend || s.backend->kind() == BackendKind::Headless) {
            cancel();
            break;
        }
        WaitMessage();
    }
    SetRunningFileDialog(previous);
    --s.modalDepth;
}

// ---------------------------------------------------------------------------------------------
// Public

void RegisterFileDialogClasses() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = TypeProc;
    wc.lpszClassName = kTypeClass;
    RegisterClassW(&wc);
}

// Builds and shows the dialog without running it. The dialog keeps the pointers to run and its
// record, so both must outlive the window.
HWND CreateFileDialog(HWND owner, FileDialogRun* run) {
    if (!run || !run->record) return nullptr;
    OPENFILENAMEW* rec = run->record;
    auto* d = new PathDialog();
    d->file = run;
    d->title = rec->lpstrTitle && *rec->lpstrTitle ? std::u16string(rec->lpstrTitle)
                                                   : std::u16string(run->save ? u"Save As" : u"Open");
    ReadFilters(*d, rec->lpstrFilter);
    // From the record's 1-based index to a 0-based one: with two types, 3 is cut to 2 and becomes
    // 1, and 0 selects the first. ReadFilters leaves at least one pair, so the result is never
    // negative.
    d->filterIndex = rec->nFilterIndex > 0 ? static_cast<int>(std::min<DWORD>(rec->nFilterIndex, static_cast<DWORD>(d->filters.size()))) - 1 : 0;
    HWND h = CreatePathDialog(owner, d, kFileDialogWidth, kFileDialogHeight);
    if (!h) return nullptr;
    // layout: margins 7, gaps 4, fields 21 high, buttons 75 by 23, labels left of their fields
    constexpr int m = 7, labelW = 76, buttonW = 75, buttonH = 23, fieldH = 21;
    constexpr int W = kFileDialogWidth;
    const int fieldLeft = m + labelW, fieldRight = W - m - buttonW - 8;
    d->labels.push_back({RECT{m, m, fieldLeft, m + fieldH}, u"Look in:", DT_SINGLELINE | DT_VCENTER});
    d->lookInRect = RECT{fieldLeft, m, W - m, m + fieldH};
    const int listTop = m + fieldH + 4 + 16, listBottom = listTop + 190;
    const int half = (W - 2 * m - 4) / 2;
    d->labels.push_back({RECT{m, listTop - 16, m + half, listTop - 2}, u"Folders:", DT_SINGLELINE | DT_BOTTOM});
    d->labels.push_back({RECT{m + half + 4, listTop - 16, W - m, listTop - 2}, u"Files:", DT_SINGLELINE | DT_BOTTOM});
    d->folderList = MakeList(h, *d, RECT{m, listTop, m + half, listBottom}, kFileDialogFolderList);
    d->fileList = MakeList(h, *d, RECT{m + half + 4, listTop, W - m, listBottom}, kFileDialogFileList);
    // The list runs from 48 to 238, so the name field starts at 246 and the type field at 273.
    // Each button begins one pixel above its field, as it is two pixels higher, which puts OK at
    // 245 to 268 and Cancel at 272 to 295.
    const int nameTop = listBottom + 8, typeTop = nameTop + fieldH + 6;
    d->labels.push_back({RECT{m, nameTop, fieldLeft, nameTop + fieldH}, u"File name:", DT_SINGLELINE | DT_VCENTER});
    d->labels.push_back({RECT{m, typeTop, fieldLeft, typeTop + fieldH}, u"Files of type:", DT_SINGLELINE | DT_VCENTER});
    d->name = MakeNameField(h, *d, RECT{fieldLeft, nameTop, fieldRight, nameTop + fieldH});
    d->typePopup = MakePart(h, *d, kTypeClass, nullptr, 0, 0, RECT{fieldLeft, typeTop, fieldRight, typeTop + fieldH},
                            kFileDialogType);
    MakeButtons(h, *d, RECT{W - m - buttonW, nameTop - 1, W - m, nameTop - 1 + buttonH},
                RECT{W - m - buttonW, typeTop - 1, W - m, typeTop - 1 + buttonH});
    // the starting folder and name: a proposed name that is a path starts in its folder
    std::string folder = rec->lpstrInitialDir && *rec->lpstrInitialDir ? DialogPathFromWide(rec->lpstrInitialDir) : std::string();
    std::string name = rec->lpstrFile ? DialogPathFromWide(rec->lpstrFile) : std::string();
    // Without a folder of its own the dialog starts where the last one chose, never in the
    // process's working folder, which a user did not pick.
    if (folder.empty()) folder = DefaultDialogFolder();
    if (name.find('/') != std::string::npos) {
        const std::string whole = ResolveTypedPath(folder, name);
        folder = ParentOf(whole);
        name = LastComponent(whole);
    }
    folder = ResolveTypedPath("/", folder);
    if (name.find_first_of("*?") != std::string::npos) {
        // A proposed "*.log" becomes the pattern for the list, while "*" and "*.*" leave the
        // filtering to the chosen type. Either way the name field starts empty. This has to
        // precede the first listing, which reads customPattern.
        if (name != "*" && name != "*.*") d->customPattern = name;
        name.clear();
    }
    ShowFolderOrParent(h, *d, folder);
    SetWindowTextW(d->name, DialogPathToWide(name).c_str());
    if (rec->lpfnHook && (rec->Flags & OFN_ENABLEHOOK)) {
        d->hook = rec->lpfnHook;
        // The hook gets WM_INITDIALOG once the parts are filled but before the window is shown, so
        // what it changes is there from the start. DialogProc later passes it WM_ACTIVATEAPP as
        // well.
        d->hook(h, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(rec));
    }
    ShowWindow(h, SW_SHOW);
    SetFocus(d->name);
    SendMessageW(d->name, EM_SETSEL, 0, -1);
    TellDialogStart(run->save ? "save-file" : "open-file", d->folder);
    return h;
}

std::string FileDialogFolder(HWND dialog) {
    PathDialog* d = dialog ? Get(dialog) : nullptr;
    return d ? d->folder : std::string();
}

// Any id other than the file list's returns the folders.
std::vector<std::string> FileDialogListNames(HWND dialog, int listId) {
    PathDialog* d = dialog ? Get(dialog) : nullptr;
    if (!d) return {};
    return listId == kFileDialogFileList ? d->files : d->folders;
}

PathDialog* PathDialogOf(HWND dialog) { return dialog ? Get(dialog) : nullptr; }

}  // namespace qnui

using namespace qnui;

namespace {

// Returns TRUE only with the path written into the record's buffer. An answer from the hook is
// used without opening a window; otherwise the dialog runs modally over its owner.
BOOL RunFileDialog(OPENFILENAMEW* rec, bool save) {
    gLastError = 0;
    if (!rec || !rec->lpstrFile || rec->nMaxFile == 0) {
        gLastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    EnsureStarted();
    // Tests of the callers answer through the dialog hook without a window.
    bool handled = false;
    std::string answer;
    const std::string title = rec->lpstrTitle ? DialogPathFromWide(rec->lpstrTitle) : std::string(save ? "Save As" : "Open");
    // The hook receives three lines: the title, the starting folder (empty if none was given) and
    // the proposed name.
    const std::string request = title + "\n" + (rec->lpstrInitialDir ? DialogPathFromWide(rec->lpstrInitialDir) : std::string()) +
                                "\n" + DialogPathFromWide(rec->lpstrFile);
    const bool chosen = AskDialogHook(save ? "save-file" : "open-file", request, &answer, &handled);
    if (handled) {
        if (!chosen) return FALSE;
        const std::string folder = rec->lpstrInitialDir ? DialogPathFromWide(rec->lpstrInitialDir) : std::string("/");
        const std::string path = ResolveTypedPath(folder, answer);
        const std::u16string wide = DialogPathToWide(path);
        if (!FitsRecord(*rec, path)) {
            gLastError = FNERR_BUFFERTOOSMALL;
            return FALSE;
        }
        std::copy(wide.begin(), wide.end(), rec->lpstrFile);
        rec->lpstrFile[wide.size()] = 0;
        RememberFileDialogChoice(path);
        return TRUE;
    }
    // Fails before any window exists, with the error still 0, so the caller sees the same as after
    // a cancel.
    if (!SomebodyCanAnswerDialog()) return FALSE;
    FileDialogRun run;
    run.record = rec;
    run.save = save;
    Window* ow = W(rec->hwndOwner);
    HWND ownerTop = ow ? H(TopLevelOf(ow)) : GetActiveWindow();
    // Noted before the owner is disabled, so that an owner some outer dialog had already disabled
    // stays that way afterwards.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    HWND dialog = CreateFileDialog(rec->hwndOwner, &run);
    if (!dialog) {
        gLastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (ownerTop && W(ownerTop) && IsWindowEnabled(ownerTop)) EnableWindow(ownerTop, FALSE);
    // Ends when a result is recorded or when the window has gone away by itself. In the second
    // case the result is still 0, which is reported as not chosen.
    RunFileDialogLoop(dialog, [&] { return !W(dialog) || run.result != 0; }, [&] {
        if (!run.result) run.result = IDCANCEL;
    });
    // The owner is enabled before the dialog is destroyed, because a disabled window can't take
    // over the activation and another window could come forward instead. W() is asked again each
    // time since either window may have been destroyed during the loop.
    if (ownerWasEnabled && W(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (W(dialog)) DestroyWindow(dialog);
    if (ownerTop && W(ownerTop) && IsWindowEnabled(ownerTop) && GetActiveWindow() != ownerTop) SetActiveWindow(ownerTop);
    gLastError = run.result == IDOK ? 0 : run.error;
    // Read back from the record, where WriteAnswer put the full path, so that a later dialog
    // without a folder of its own can start from it.
    if (run.result == IDOK) RememberFileDialogChoice(DialogPathFromWide(std::u16string(rec->lpstrFile)));
    return run.result == IDOK ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* record) { return RunFileDialog(record, false); }
BOOL GetSaveFileNameW(OPENFILENAMEW* record) { return RunFileDialog(record, true); }
DWORD CommDlgExtendedError() { return gLastError; }
