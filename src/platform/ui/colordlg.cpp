// The colour dialog window: custom swatches, red, green and blue fields, a preview, OK and Cancel.
#include "platform/ui/colordlg.h"

#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/edit.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

constexpr WCHAR kDialogClass[] = u"QnColourDialog";
constexpr WCHAR kButtonClass[] = u"QnBoxButton";  // the message box's buttons
constexpr int kClientW = 300, kClientH = 186;
// Two rows of eight swatches start at (10, 26). SwatchRect turns an index into a place, and both
// Paint and the mouse handling go through it, so what is drawn and what is hit stay the same.
constexpr int kSwatchW = 24, kSwatchH = 18, kSwatchGap = 6, kSwatchLeft = 10, kSwatchTop = 26;
// Add takes 3 because IDOK and IDCANCEL are 1 and 2. The fields use 101 to 103, so id - kRedId
// gives the part number, 0 to 2.
constexpr int kAddId = 3, kRedId = 101;  // green and blue follow
constexpr RECT kPreview{10, 80, 90, 130};

// Held by the window's user data from CreateColourDialog until WM_NCDESTROY deletes it. The state
// it points to belongs to the caller and is not freed with it.
struct Dialog {
    ColourDialogState* state = nullptr;
    HWND parts[3] = {};
    // The edit class's own procedure, which PartProc calls for all it does not handle itself.
    WNDPROC editProc = nullptr;
    // Set while ShowParts writes the fields, so that a change notice from them is not read back as
    // typing.
    bool updating = false;
};

// Null until CreateColourDialog has stored the Dialog, and again from WM_NCDESTROY on, so callers
// must test the result.
Dialog* Get(HWND h) { return reinterpret_cast<Dialog*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// Eight to a row: index 9 is row 1, column 1, so x = 10 + 30 = 40 and y = 26 + 24 = 50, giving
// {40, 50, 64, 68}.
RECT SwatchRect(int i) {
    const int row = i / 8, column = i % 8;
    const int x = kSwatchLeft + column * (kSwatchW + kSwatchGap), y = kSwatchTop + row * (kSwatchH + kSwatchGap);
    return RECT{x, y, x + kSwatchW, y + kSwatchH};
}

int Channel(COLORREF c, int part) {
    return part == 0 ? GetRValue(c) : part == 1 ? GetGValue(c) : GetBValue(c);
}

// Writes the colour into the three fields and repaints the whole client area, because picking a
// swatch moves the selection outline as well as changing the preview.
void ShowParts(HWND h, Dialog& d) {
    d.updating = true;
    for (int part = 0; part < 3; ++part) {
        const std::u16string text = qnos::Utf8ToUtf16(std::to_string(Channel(d.state->colour, part)).c_str());
        SetWindowTextW(d.parts[part], text.c_str());
    }
    d.updating = false;
    InvalidateRect(h, nullptr, FALSE);
}

// A part's field changed: its number (0 to 255; anything else counts as the nearest) sets it.
void ReadPart(HWND h, Dialog& d, int part) {
    if (d.updating) return;
    WCHAR text[16] = {};
    const int n = GetWindowTextW(d.parts[part], text, 16);
    long value = 0;
    // Stops at the first character that is not a digit, so "12a" gives 12 and an empty field 0.
    // Clamping at each digit keeps the number small however long the text: "300" goes 3, 30, 255.
    for (int i = 0; i < n; ++i) {
        if (text[i] < u'0' || text[i] > u'9') break;
        value = std::min(255L, value * 10 + (text[i] - u'0'));
    }
    int r = GetRValue(d.state->colour), g = GetGValue(d.state->colour), b = GetBValue(d.state->colour);
    (part == 0 ? r : part == 1 ? g : b) = static_cast<int>(value);
    d.state->colour = RGB(r, g, b);
    // The preview is the one painted item that shows the colour being edited; the swatches change
    // only through the Add button.
    InvalidateRect(h, &kPreview, FALSE);
}

// Only records the answer, and the first one stands. The window stays until ChooseColour's loop
// sees the nonzero result and destroys it.
void Finish(Dialog& d, int result) {
    if (d.state && !d.state->result) d.state->result = result;
}

// The fields hand Return, Escape and Tab to the dialog.
LRESULT PartProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HWND dialog = GetParent(h);
    Dialog* d = dialog ? Get(dialog) : nullptr;
    if (!d) return DefWindowProcW(h, msg, wp, lp);
    if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB))
        return SendMessageW(dialog, WM_KEYDOWN, wp, lp);
    // The same keys also come as characters (27 is Escape). They are dropped here so that the edit
    // control does not act on a key the dialog has already had.
    if (msg == WM_CHAR && (wp == u'\r' || wp == 27 || wp == u'\t')) return 0;
    return CallWindowProcW(d->editProc, h, msg, wp, lp);
}

// Fills the whole client area itself, which is why DialogProc answers WM_ERASEBKGND with 1. The
// brushes made for swatches and preview are deleted at once; the system brushes are shared and are
// not.
void Paint(HWND h, Dialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const char16_t* labels[] = {u"Custom colors:", u"Red:", u"Green:", u"Blue:"};
    TextOutW(dc, kSwatchLeft, 8, labels[0], static_cast<int>(std::char_traits<char16_t>::length(labels[0])));
    for (int part = 0; part < 3; ++part)
        TextOutW(dc, 110, 82 + part * 26, labels[part + 1], static_cast<int>(std::char_traits<char16_t>::length(labels[part + 1])));
    for (int i = 0; i < kCustomColourCount; ++i) {
        RECT r = SwatchRect(i);
        HBRUSH fill = CreateSolidBrush(d.state->custom[i]);
        FillRect(dc, &r, fill);
        DeleteObject(fill);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWTEXT));
        // The outline lies 2 pixels outside the swatch, within the 6-pixel gap, so it never covers
        // a neighbour.
        if (i == d.state->selectedCustom) {
            RECT outer{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
            FrameRect(dc, &outer, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    RECT preview = kPreview;
    HBRUSH fill = CreateSolidBrush(d.state->colour);
    FillRect(dc, &preview, fill);
    DeleteObject(fill);
    FrameRect(dc, &preview, GetSysColorBrush(COLOR_WINDOWTEXT));
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Dialog* dp = Get(h);
    // Messages sent while the window is being created arrive before there is a Dialog, and take
    // the default path.
    if (!dp) return DefWindowProcW(h, msg, wp, lp);
    Dialog& d = *dp;
    switch (msg) {
    case WM_NCDESTROY:
        // Cleared before the delete, so a later message finds null and not a freed Dialog.
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        delete dp;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, d); return 0;
    case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        for (int i = 0; i < kCustomColourCount; ++i) {
            const RECT r = SwatchRect(i);
            // Right and bottom edges are outside, and a click in the gap between swatches picks
            // nothing.
            if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
            d.state->selectedCustom = i;
            d.state->colour = d.state->custom[i];
            ShowParts(h, d);
            break;
        }
        return 0;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) Finish(d, id);
        else if (id == kAddId) {
            // Stores the colour in the selected swatch and moves the selection on, from 15 back to
            // 0, so repeated adds fill the swatches in turn. The fields need no update, as the
            // colour itself is unchanged.
            d.state->custom[d.state->selectedCustom] = d.state->colour;
            d.state->selectedCustom = (d.state->selectedCustom + 1) % kCustomColourCount;
            InvalidateRect(h, nullptr, FALSE);
        } else if (id >= kRedId && id < kRedId + 3 && HIWORD(wp) == EN_CHANGE) {
            ReadPart(h, d, id - kRedId);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_RETURN) Finish(d, IDOK);
        else if (wp == VK_ESCAPE) Finish(d, IDCANCEL);
        else if (wp == VK_TAB) {
            // Tab walks the three fields (Shift goes back).
            int at = 0;
            for (int part = 0; part < 3; ++part)
                if (GetFocus() == d.parts[part]) at = part;
            // Going back is adding 2 modulo 3: from field 0 to 2, then to 1. The buttons are not
            // part of the walk.
            const int next = (at + ((GetKeyState(VK_SHIFT) < 0) ? 2 : 1)) % 3;
            SetFocus(d.parts[next]);
            SendMessageW(d.parts[next], EM_SETSEL, 0, -1);
        }
        return 0;
    case WM_CLOSE: Finish(d, IDCANCEL); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

void RegisterColourDialogClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
}

// Builds the window without showing it or waiting for an answer. The Dialog is attached before the
// fields are made, since PartProc and DialogProc both find it through the window.
HWND CreateColourDialog(HWND owner, ColourDialogState* state) {
    if (!state) return nullptr;
    EnsureStarted();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_SYSMENU;
    Window* ow = W(owner);
    Window* top = ow ? TopLevelOf(ow) : W(GetActiveWindow());
    HWND dialog = CreateCentredDialog(top, kDialogClass, u"Color", style, kClientW, kClientH);
    if (!dialog) return nullptr;
    auto* d = new Dialog();
    d->state = state;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
    for (int part = 0; part < 3; ++part) {
        d->parts[part] = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER, 160,
                                         80 + part * 26, 50, 20, dialog,
                                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(kRedId + part)), nullptr, nullptr);
        if (!d->parts[part]) continue;
        SendMessageW(d->parts[part], EM_LIMITTEXT, 3, 0);
        // Each field is of the same class, so one saved procedure serves all three.
        d->editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(d->parts[part], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PartProc)));
    }
    const struct {
        int id;
        const char16_t* label;
        RECT r;
    } buttons[] = {{kAddId, u"Add to Custom Colors", {10, 150, 160, 173}},
                   {IDOK, u"OK", {170, 150, 230, 173}},
                   {IDCANCEL, u"Cancel", {236, 150, 296, 173}}};
    for (const auto& b : buttons)
        CreateWindowExW(0, kButtonClass, b.label, WS_CHILD | WS_VISIBLE, b.r.left, b.r.top, b.r.right - b.r.left,
                        b.r.bottom - b.r.top, dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(b.id)), nullptr,
                        nullptr);
    ShowParts(dialog, *d);
    return dialog;
}

// Works on a local state and writes *colour only on OK. The state must outlive the window, so the
// window is destroyed before this returns.
bool ChooseColour(HWND owner, COLORREF* colour, COLORREF* custom) {
    if (!colour) return false;
    EnsureStarted();
    State& s = S();
    // Nobody can answer a dialog on a headless system.
    if (!s.backend || s.backend->kind() == BackendKind::Headless) return false;
    ColourDialogState state;
    state.colour = *colour & 0x00FFFFFF;
    // Without a caller's array the swatches start white.
    for (int i = 0; i < kCustomColourCount; ++i) state.custom[i] = custom ? custom[i] : RGB(255, 255, 255);
    HWND dialog = CreateColourDialog(owner, &state);
    if (!dialog) return false;
    Window* ow = W(owner);
    HWND ownerTop = ow ? H(TopLevelOf(ow)) : nullptr;
    // Remembered so that an owner which was already disabled, for example by another modal window,
    // is not enabled at the end.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    if (ownerWasEnabled) EnableWindow(ownerTop, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (Dialog* d = Get(dialog); d && d->parts[0]) SetFocus(d->parts[0]);
    // Ends on an answer or when the window has gone; in the second case result is still 0, which
    // counts as a cancel.
    RunModalLoop([&] { return !W(dialog) || state.result != 0; }, dialog);
    // Enabled before the dialog is destroyed, so that the owner can take the activation back.
    if (ownerWasEnabled && W(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (W(dialog)) DestroyWindow(dialog);
    if (ownerTop && W(ownerTop) && GetActiveWindow() != ownerTop) SetActiveWindow(ownerTop);
    if (custom)
        for (int i = 0; i < kCustomColourCount; ++i) custom[i] = state.custom[i];
    if (state.result != IDOK) return false;
    *colour = state.colour;
    return true;
}

}  // namespace qnui
