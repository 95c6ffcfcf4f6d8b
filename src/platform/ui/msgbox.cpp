// Message boxes: a small modal window with its text and buttons, run by a nested loop that keeps
// dispatching (timers and idle work go on); the answer hook stands in for the user in tests.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/automation.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/edit.h"
#include "platform/ui/colordlg.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/listbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

void RegisterMdiClass();

namespace {

constexpr WCHAR kBoxClass[] = u"QnMessageBox";
constexpr WCHAR kButtonClass[] = u"QnBoxButton";
constexpr int kMargin = 12, kButtonW = 75, kButtonH = 23, kGap = 6;

// State of one open box. MessageBoxW allocates and deletes it; the window only borrows it through
// GWLP_USERDATA. A result of 0 means "not answered yet", which works because the button ids are
// all non-zero.
struct BoxData {
    std::u16string text;
    UINT type = 0;
    int result = 0;
    int defaultId = IDOK;
    int escapeId = 0;  // 0: Escape and the close button do nothing
    RECT textRect{};
};

// Owned by its button window, unlike BoxData: made in WM_NCCREATE and deleted in WM_NCDESTROY.
struct ButtonData {
    bool pressed = false;
    bool isDefault = false;
};

// A stock object, so nobody deletes it. Measuring and painting both use it; with different fonts
// the text would wrap differently from the space reserved for it.
HFONT BoxFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<ButtonData*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE:
        // Every button carries its pressed state from its birth, whichever window made it: one
        // without it could never see its own press, and a click on it would do nothing.
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ButtonData()));
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        // The slot is cleared after the delete so that a later message finds null and not a
        // dangling pointer; the null checks on d below rely on this.
        delete d;
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT e = r;
        if (d && d->isDefault) {
            FrameRect(dc, &e, GetSysColorBrush(COLOR_WINDOWFRAME));
            e.left += 1; e.top += 1; e.right -= 1; e.bottom -= 1;
        }
        if (d && d->pressed) FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
        else DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
        // One unit more than the length leaves room for the terminator; n is the count without it.
        std::u16string t(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, u'\0');
        int n = GetWindowTextW(h, t.data(), static_cast<int>(t.size()));
        HGDIOBJ old = SelectObject(dc, BoxFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        // Only the text rectangle moves, by one pixel right and down, so the label seems to sink
        // while the frame stays in place.
        if (d && d->pressed) { r.left += 1; r.top += 1; r.right += 1; r.bottom += 1; }
        DrawTextW(dc, t.c_str(), n, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // With the capture the button still gets the moves and the release when the mouse has left
        // it; otherwise it could stay drawn as pressed.
        SetCapture(h);
        if (d) d->pressed = true;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h && d) {
            RECT r;
            GetClientRect(h, &r);
            // Under capture the coordinates may be negative, hence the signed macros and the tests
            // against 0. Right and bottom are exclusive: a button 75 wide covers x from 0 to 74.
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            bool in = p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom;
            if (in != d->pressed) {
                d->pressed = in;
                InvalidateRect(h, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h) {
            ReleaseCapture();
            // The press is read before it is cleared, and WM_COMMAND goes out last: its handler
            // may destroy this button, so nothing after the send touches h or d. Releasing outside
            // the button leaves pressed false and sends nothing.
            bool fire = d && d->pressed;
            if (d) d->pressed = false;
            InvalidateRect(h, nullptr, FALSE);
            if (fire) SendMessageW(GetParent(h), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(h));
        }
        return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

// Turns clicks, keys and the close button into data->result and never destroys the window; the
// modal loop in MessageBoxW sees the result and does the closing. Until MessageBoxW attaches the
// data, and again after it detaches it, d is null.
LRESULT BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<BoxData*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        if (d) {
            HGDIOBJ old = SelectObject(dc, BoxFont());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            // Painted from a copy, since DrawTextW may change the rectangle. The format flags must
            // match those of the measuring call in MessageBoxW, apart from DT_CALCRECT.
            RECT t = d->textRect;
            DrawTextW(dc, d->text.c_str(), static_cast<int>(d->text.size()), &t, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            SelectObject(dc, old);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_COMMAND:
        // IDOK to IDNO is the run 1 to 7, which holds every id that ButtonsFor gives out. LOWORD
        // drops the notification code in the upper half.
        if (d && LOWORD(wp) >= IDOK && LOWORD(wp) <= IDNO) d->result = LOWORD(wp);
        return 0;
    case WM_KEYDOWN:
        if (!d) return 0;
        // The buttons don't take the focus, so Space has no button of its own to press and acts
        // like Return.
        if (wp == VK_RETURN || wp == VK_SPACE) d->result = d->defaultId;
        else if (wp == VK_ESCAPE && d->escapeId) d->result = d->escapeId;
        return 0;
    case WM_CHAR: {
        if (!d) return 0;
        // the first letter of a button answers it: Y, N; A, R, I
        char16_t c = static_cast<char16_t>(wp);
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        UINT kind = d->type & MB_TYPEMASK;
        if ((kind == MB_YESNO || kind == MB_YESNOCANCEL) && c == u'Y') d->result = IDYES;
        if ((kind == MB_YESNO || kind == MB_YESNOCANCEL) && c == u'N') d->result = IDNO;
        if (kind == MB_ABORTRETRYIGNORE && (c == u'A' || c == u'R' || c == u'I'))
            d->result = c == u'A' ? IDABORT : c == u'R' ? IDRETRY : IDIGNORE;
        return 0;
    }
    // Not passed on to DefWindowProcW, which would destroy the window while the modal loop is
    // still using it.
    case WM_CLOSE:
        if (d && d->escapeId) d->result = d->escapeId;
        return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

struct ButtonDef {
    int id;
    const char16_t* label;
};

// The order counts twice: it is the layout from left to right and the index that the
// default-button bits of the type refer to.
std::vector<ButtonDef> ButtonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    default: return {{IDOK, u"OK"}};
    }
}

// A 0 here disables Escape and WM_CLOSE in BoxProc and also leaves WS_SYSMENU out of the box's
// style.
int EscapeFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL: case MB_YESNOCANCEL: case MB_RETRYCANCEL: return IDCANCEL;
    default: return 0;  // Yes/No and Abort/Retry/Ignore must be answered
    }
}

}  // namespace

void RegisterSystemClasses() {
    RegisterMdiClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterColourDialogClass();
    RegisterFileDialogClasses();
    WNDCLASSW wc{};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = kBoxClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    wc.lpfnWndProc = ButtonProc;
    wc.lpszClassName = kButtonClass;
    RegisterClassW(&wc);
    // Marks everything registered so far, not just the classes above, so this function has to run
    // before the program registers classes of its own.
    for (auto& cls : S().classes) cls->system = true;
}

// This is the live list: the next MessageBoxW appends to it, which can invalidate references to
// its elements.
const std::vector<BoxRequest>& RecordedMessageBoxes() { return S().boxes; }
void ClearRecordedMessageBoxes() { S().boxes.clear(); }

void SetDialogHook(DialogAnswerHook hook) { S().dialogHook = std::move(hook); }

// The return value is the hook's own; handled is what separates "no hook is set" from "the hook
// said no". The hook gets a valid string to write to even when the caller passes a null answer.
bool AskDialogHook(const std::string& kind, const std::string& request, std::string* answer, bool* handled) {
    State& s = S();
    if (!s.dialogHook) {
        if (handled) *handled = false;
        return false;
    }
    if (handled) *handled = true;
    std::string dummy;
    return s.dialogHook(kind, request, answer ? answer : &dummy);
}

}  // namespace qnui

using namespace qnui;

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    EnsureStarted();
    State& s = S();
    std::u16string t = text ? text : u"";
    std::u16string cap = caption ? caption : u"Error";
    // Recorded before any answer is sought, so boxes that never appear on screen are listed too.
    BoxRequest req{qnos::Utf16ToUtf8(t), qnos::Utf16ToUtf8(cap), type, owner};
    s.boxes.push_back(req);
    std::vector<ButtonDef> buttons = ButtonsFor(type);
    // The default-button bits shifted down by 8 give an index: MB_DEFBUTTON2 (0x100) becomes 1. It
    // is capped at the last button, so MB_DEFBUTTON3 on a Yes/No box gives min(1, 2) = 1, which is
    // No.
    size_t defIndex = std::min<size_t>(buttons.size() - 1, ((type & MB_DEFMASK) >> 8));
    int defaultId = buttons[defIndex].id;

    int hookAnswer = 0;
    unsigned afterMs = 0;
    bool hooked = false;
    if (const auto& answerBox = CurrentAutomation().answerBox) {
        hookAnswer = answerBox(req, &afterMs);
        hooked = true;
    } else if (s.backend && s.backend->kind() == BackendKind::Headless) {
        // nobody can answer a headless box: it gives its default button
        return defaultId;
    }
    // With no delay the hook's answer is returned without a window. With a delay the box really
    // opens, and a click or key before the deadline wins over the hook.
    if (hooked && afterMs == 0) return hookAnswer;

    // the box itself
    Window* ow = W(owner);
    Window* top = ow ? TopLevelOf(ow) : W(GetActiveWindow());
    HWND ownerTop = H(top);
    auto* data = new BoxData();
    data->text = t;
    data->type = type;
    data->defaultId = defaultId;
    data->escapeId = EscapeFor(type);

    HDC sdc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(sdc, BoxFont());
    // Text wraps at 400 pixels. DT_CALCRECT draws nothing and only adjusts tr to the space needed.
    RECT tr{0, 0, 400, 0};
    DrawTextW(sdc, t.c_str(), static_cast<int>(t.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(sdc, oldFont);
    ReleaseDC(nullptr, sdc);
    int textW = std::max<int>(tr.right - tr.left, 0), textH = std::max<int>(tr.bottom - tr.top, 13);
    int buttonsW = static_cast<int>(buttons.size()) * kButtonW + (static_cast<int>(buttons.size()) - 1) * kGap;
    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels, or 261 with the margins, so beside a text
    // 100 wide the buttons decide the width. A single OK needs just 99, and the minimum of 160
    // applies.
    int clientW = std::max({textW + 2 * kMargin, buttonsW + 2 * kMargin, 160});
    int clientH = kMargin + textH + kMargin + kButtonH + kMargin;
    data->textRect = {kMargin, kMargin, kMargin + textW + 1, kMargin + textH};
    // a box that must be answered has no close button
    DWORD style = WS_POPUP | WS_CAPTION | WS_DLGFRAME | (data->escapeId ? WS_SYSMENU : 0);
    HWND box = CreateCentredDialog(top, kBoxClass, cap.c_str(), style, clientW, clientH);
    if (!box) {
        delete data;
        return hooked ? hookAnswer : 0;
    }
    SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    int bx = (clientW - buttonsW) / 2, by = clientH - kMargin - kButtonH;
    for (size_t i = 0; i < buttons.size(); ++i) {
        HWND b = CreateWindowExW(0, kButtonClass, buttons[i].label, WS_CHILD | WS_VISIBLE, bx, by, kButtonW, kButtonH, box,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(buttons[i].id)), nullptr, nullptr);
        if (auto* bd = b ? reinterpret_cast<ButtonData*>(GetWindowLongPtrW(b, GWLP_USERDATA)) : nullptr)
            bd->isDefault = i == defIndex;
        bx += kButtonW + kGap;
    }
    // An owner that was already disabled, say by an outer box, must stay so afterwards; hence it
    // is enabled again only if this call disabled it.
    bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    if (ownerWasEnabled) EnableWindow(ownerTop, FALSE);
    // task-modal: every other top-level window waits for the box too
    std::vector<HWND> disabled;
    // The loop runs over a copy of the child list, because enabling and disabling can run window
    // code that changes the list. Only windows disabled here are noted, so the others keep their
    // state.
    if (type & MB_TASKMODAL)
        for (Window* o : std::vector<Window*>(s.desktop->children))
            if (o->handle != box && o->handle != ownerTop && !(o->style & WS_DISABLED)) {
                disabled.push_back(o->handle);
                EnableWindow(o->handle, FALSE);
            }
    ShowWindow(box, SW_SHOW);
    // The keys have to reach BoxProc, so the box itself takes the focus and not a button.
    SetFocus(box);
    uint64_t deadline = NowMs() + afterMs;
    if (hooked) SetSystemTimer(box, 1, afterMs);  // wakes the loop when the hook's time is up
    // The window is checked first, since code run by the loop may have destroyed it. Its data is
    // still valid then, because only this function deletes it.
    RunModalLoop([&] {
        if (!W(box)) return true;
        if (data->result) return true;
        if (hooked && NowMs() >= deadline) {
            data->result = hookAnswer;
            return true;
        }
        return false;
    }, box);
    int result = W(box) ? data->result : (hooked ? hookAnswer : 0);
    // the owner is enabled again before the box goes, so that activation returns to it
    if (ownerWasEnabled && W(ownerTop)) EnableWindow(ownerTop, TRUE);
    for (HWND d : disabled)
        if (W(d)) EnableWindow(d, TRUE);
    if (W(box)) {
        KillSystemTimer(box, 1);
        // Detached before the window goes, so messages sent during its destruction find no data;
        // the delete follows afterwards.
        SetWindowLongPtrW(box, GWLP_USERDATA, 0);
        DestroyWindow(box);
    }
    delete data;
    if (ownerTop && W(ownerTop) && GetActiveWindow() != ownerTop) SetActiveWindow(ownerTop);
    return result;
}

int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type) {
    std::u16string t = qnos::Utf8ToUtf16(text ? text : ""), c = qnos::Utf8ToUtf16(caption ? caption : "");
    // A missing caption is passed on as null, not as an empty string, so that MessageBoxW puts in
    // its default title.
    return MessageBoxW(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}

void RunModalWindowLoop(HWND window, const std::function<bool()>& done) { RunModalLoop(done, window); }

intptr_t DialogBoxParamW(HINSTANCE, const WCHAR*, HWND, DLGPROC, LPARAM) { return -1; }
BOOL EndDialog(HWND, intptr_t) { return FALSE; }
BOOL IsDialogMessageW(HWND, MSG*) { return FALSE; }
