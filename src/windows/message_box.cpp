// Error boxes, alerts and dialogs.
#include "windows/message_box.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"
#include "runtime/status_text.h"
#include "windows/window_utils.h"

namespace {

// Shows errors and alerts, and moves text between dialog controls and length-prefixed strings.
// Errors are logged, then shown in a modal box as long as fewer than three are open; this counter
// tracks them. The dialog functions take their strings from numbered lists and expand the ^0 to ^3
// markers before filling a control. RunModalDialog always fails, so the functions built on it
// return their failure code.
int gOpenErrorBoxes = 0;
LastErrorRecord gLastError;
HWND gCurrentModalDialog = nullptr;

std::string PToString(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }

// InstallErrorMessageHook registers this function, so errors raised through the hook get the same
// log line and the same limit on open boxes as direct calls.
void ShowErrorHookAdapter(int32_t a, int32_t b, ConstStringPtr text) { ShowErrorMessageP(a, b, text); }

}  // namespace

int OpenErrorMessageBoxes() { return gOpenErrorBoxes; }

void ShowErrorMessage(int32_t codeA, int32_t codeB, const char* text) {
    Str255 message;
    BuildStatusMessage(true, codeA, codeB, text, message);
    // Logged before the limit is tested, so an error that gets no box still leaves a trace.
    DebugPrint("Msg: %s\n", PToString(message).c_str());
    BuildStatusMessage(false, codeA, codeB, text, message);
    if (gOpenErrorBoxes >= 3) return;
    if (GetBackendKind() == BackendKind::Headless) fprintf(stderr, "%s\n", PToString(message).c_str());
    std::u16string wide = Utf8ToUtf16(PToString(message));
    // A modal box keeps dispatching messages, so another error can arrive while it is open and
    // re-enter this function. The count must therefore span the call; with three boxes open, a
    // fourth error is only logged.
    ++gOpenErrorBoxes;
    // an empty title without a first code, the system's error title otherwise
    MessageBoxW(nullptr, wide.c_str(), codeA == 0 ? u"" : nullptr, MB_OK | MB_TASKMODAL);
    --gOpenErrorBoxes;
}

void ShowErrorMessageP(int32_t codeA, int32_t codeB, ConstStringPtr text) {
    std::string t = PToString(text);
    ShowErrorMessage(codeA, codeB, t.c_str());
}

// Holds one record, overwritten by each call. The object is kept as a bare address, which does not
// keep it alive.
void RecordLastError(int32_t code, const void* object, const char* text) {
    gLastError.code = code;
    gLastError.object = object;
    gLastError.text = text ? text : "";
    gLastError.set = true;
}

const LastErrorRecord& GetLastErrorRecord() { return gLastError; }

// ---------------------------------------------------------------------------------------------
// Dialogs. The program's resources hold no dialog templates, so no modal dialog can be made.

HWND CurrentModalDialog() { return gCurrentModalDialog; }
// Remembers a single handle, so a caller that opens one dialog over another must save the old
// value and put it back.
void SetCurrentModalDialog(HWND window) { gCurrentModalDialog = window; }

int RunModalDialog(int, DialogTransferProc, void*, int32_t) { return -1; }

// Strings are numbered from 1 and the count ends at the first missing one or at ten, so strings
// behind a gap are not counted.
int CountDialogStrings(int32_t listId) {
    if (listId < -32768 || listId > 32767) return 0;
    int n = 0;
    std::string item;
    while (n < 10 && HookedListString(static_cast<int16_t>(listId), n + 1, &item)) ++n;
    return n;
}

int ShowAlert(int32_t listId, ConstStringPtr, ConstStringPtr, ConstStringPtr, ConstStringPtr) {
    std::string first;
    // A list without a first string returns 2 before any dialog is tried.
    if (listId < -32768 || listId > 32767 || !HookedListString(static_cast<int16_t>(listId), 1, &first)) return 2;
    int n = CountDialogStrings(listId);
    int result = RunModalDialog(1, nullptr, nullptr, n - 2);
    if (result == -1) return -1001;
    // Result 2 maps to the string count less two and other results lose 1000: with five strings, 2
    // gives 3 and 1001 gives 1.
    return result == 2 ? n - 2 : result - 1000;
}

int RunTextDialog(int32_t listId, StringPtr, int) {
    int n = CountDialogStrings(listId);
    int result = RunModalDialog(2, nullptr, nullptr, n - 3);
    if (result == -1) return -1001;
    return result == 2 ? n - 3 : result - 1000;
}

// Copies the text and replaces ^0 to ^3 by the parameters: "Save ^0?" with "a.txt" gives "Save
// a.txt?". A caret before another character yields that character, so "^^" gives one caret, and a
// null parameter inserts nothing. Inserted text is not scanned again, so carets inside a parameter
// stay.
std::string SubstituteParamText(const std::string& text, int capacity, const std::string* params[4]) {
    std::string out;
    size_t cap = capacity < 0 ? 0 : static_cast<size_t>(capacity);
    for (size_t i = 0; i < text.size() && out.size() < cap; ++i) {
        char c = text[i];
        if (c != '^') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= text.size()) break;  // a caret at the very end is dropped
        char d = text[++i];
        if (d >= '0' && d <= '3') {
            const std::string* p = params ? params[d - '0'] : nullptr;
            // Takes only what still fits: with a capacity of 8 and 5 bytes written, 3 bytes of the
            // parameter are used.
            if (p) out.append(*p, 0, cap - out.size() < p->size() ? cap - out.size() : p->size());
        } else {
            out.push_back(d);
        }
    }
    if (out.size() > cap) out.resize(cap);
    return out;
}

void SubstituteParamText(StringPtr text, int capacity, ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2,
                         ConstStringPtr p3) {
    if (!text) return;
    // The length byte cannot express more than 255. The text is rewritten in place, so its buffer
    // must hold the capacity plus that byte.
    if (capacity > 255) capacity = 255;
    std::string s[4] = {PToString(p0), PToString(p1), PToString(p2), PToString(p3)};
    ConstStringPtr raw[4] = {p0, p1, p2, p3};
    const std::string* params[4];
    for (int i = 0; i < 4; ++i) params[i] = raw[i] ? &s[i] : nullptr;
    std::string out = SubstituteParamText(PToString(text), capacity, params);
    text[0] = static_cast<unsigned char>(out.size());
    memcpy(text + 1, out.data(), out.size());
}

int TransferDialogItemText(HWND dialog, int item, StringPtr text, int capacity, bool set) {
    HWND h = GetDlgItem(dialog, item);
    if (!h || !text) return 0;
    if (set) {
        std::string shown;
        for (char c : PToString(text)) {
            shown.push_back(c);
            if (c == '&') shown.push_back('&');  // not a mnemonic marker
        }
        return SetWindowTextUtf8(h, shown.c_str());
    }
    if (capacity <= 0) return 0;
    std::string value = GetWindowTextUtf8(h);
    if (capacity > 256) capacity = 256;
    // Here the capacity includes the length byte, unlike in SubstituteParamText: 256 allows 255
    // bytes of text.
    if (value.size() > static_cast<size_t>(capacity - 1)) value.resize(static_cast<size_t>(capacity - 1));
    if (value.size() > 255) value.resize(255);
    text[0] = static_cast<unsigned char>(value.size());
    memcpy(text + 1, value.data(), value.size());
    return 1;
}

int32_t TransferInteger(HWND dialog, int item, int32_t value, bool set) {
    HWND h = GetDlgItem(dialog, item);
    if (!h) return 0;
    if (set) SetWindowTextUtf8(h, std::to_string(value).c_str());
    // Read back after setting too, so the result is what the control now holds. Text without a
    // leading number gives 0, as does a missing control, and "3000000000" is limited to
    // 2147483647.
    std::string text = GetWindowTextUtf8(h);
    char* end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

void HideDialogItem(HWND dialog, int item) {
    if (HWND h = GetDlgItem(dialog, item)) ShowWindow(h, SW_HIDE);
}

void SetDialogTitle(HWND dialog, ConstStringPtr title) {
    if (dialog) SetWindowTextUtf8(dialog, PToString(title).c_str());
}

bool SetDialogItemFromList(HWND dialog, int index, int item, const DialogTextRecord& record) {
    std::string text;
    if (record.listId < -32768 || record.listId > 32767 ||
        !HookedListString(static_cast<int16_t>(record.listId), index, &text)) {
        // A control without a string is hidden, so one layout can serve lists of different
        // lengths.
        HideDialogItem(dialog, item);
        return false;
    }
    Str255 p;
    // Cut before the length is stored, since 300 would wrap to 44 in one byte.
    if (text.size() > 255) text.resize(255);
    p[0] = static_cast<unsigned char>(text.size());
    memcpy(p + 1, text.data(), text.size());
    SubstituteParamText(p, 255, record.params[0], record.params[1], record.params[2], record.params[3]);
    if (HWND h = GetDlgItem(dialog, item)) SetWindowTextUtf8(h, PToString(p).c_str());
    return true;
}

int MeasureButtonText(HWND dialog, int item) {
    HWND h = GetDlgItem(dialog, item);
    if (!h) return 20;
    std::string text = GetWindowTextUtf8(h);
    HDC dc = GetDC(h);
    SIZE size{0, 0};
    if (dc) {
        GetTextExtentPointUtf8(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ReleaseDC(h, dc);
    }
    // The extra 20 is a margin that WidenToText takes off again; a missing control reports the
    // margin alone.
    return size.cx + 20;
}

void WidenToText(HWND dialog, int item) {
    HWND h = GetDlgItem(dialog, item);
    if (!h) return;
    RECT r{};
    GetWindowRect(h, &r);
    int need = MeasureButtonText(dialog, item) - 20;
    // Only ever widens: a 90 pixel text in a 70 pixel control makes it 90, and a wider control is
    // left as it is. Position and height do not change.
    if (need > r.right - r.left) SetWindowPos(h, nullptr, 0, 0, need, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int FocusFirstEdit(HWND dialog) {
    HWND h = GetTopWindow(dialog);
    // Looks at no more than the first five child windows, in Z order.
    for (int step = 0; h && step < 5; ++step, h = GetWindow(h, GW_HWNDNEXT)) {
        char16_t name[32] = {};
        int n = GetClassNameW(h, name, 32);
        std::u16string cls(name, name + (n > 0 ? n : 0));
        // Window class names ignore case, so the name is raised to capitals before it is compared.
        for (char16_t& c : cls)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if (cls == u"EDIT") {
            SetFocus(h);
            SendMessageW(h, 0x00B1, 0, -1);  // select the whole text (an edit control's select message)
            return 1;
        }
    }
    return 0;
}

void EnableTopLevelWindows(HWND window, bool enable) {
    // GetParent also returns the owner of a popup window. The WS_CHILD test ends the climb at the
    // top-level window instead of moving on to its owner.
    HWND top = window;
    while (top && GetParent(top) && (GetWindowLongPtrW(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h != top) EnableWindow(h, enable);
    // The window's own top level is enabled whatever the flag says, so it stays usable while the
    // others are disabled.
    if (top) EnableWindow(top, TRUE);
}

bool IsWindowOfThisProcess(HWND window) { return window && IsWindow(window); }

int ShowAlertBox(const char* text, const char* caption, int kind) {
    static const UINT kTypes[] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL};
    // A kind outside 0 to 3 falls back to a box with only an OK button.
    UINT type = kTypes[(kind >= 0 && kind <= 3) ? kind : 0] | MB_TASKMODAL;
    if (GetBackendKind() == BackendKind::Headless) {
        // nobody sees a headless screen: the question goes where someone can read it
        DebugPrint("Alert: %s\n", text ? text : "");
        fprintf(stderr, "%s: %s\n", caption ? caption : "Alert", text ? text : "");
    }
    int answer = MessageBoxUtf8(nullptr, text ? text : "", caption, type);
    switch (answer) {
    case IDCANCEL: return kAlertResultCancel;
    case IDYES: return kAlertResultYes;
    case IDNO: return kAlertResultNo;
    default: return kAlertResultOk;
    }
}

// Used by the start-up hooks.
void InstallErrorMessageHook() { SetShowErrorMessageHook(&ShowErrorHookAdapter); }
