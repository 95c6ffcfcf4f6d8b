// Dialog item helpers: check marks, fonts and wrapping static texts.
#include "windows/dialog_items.h"

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace {

// The item's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, HWND item) {
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Marked(HWND item) { return item && SendMessageW(item, kItemGetCheck, 0, 0) == 1; }

}  // namespace

int TransferCheckBox(HWND dialog, int item, int state, bool set) {
    HWND h = dialog ? GetDlgItem(dialog, item) : nullptr;
    if (!h) return 0;
    if (set) SendMessageW(h, kItemSetCheck, state ? 1 : 0, 0);
    return Marked(h) ? 1 : 0;
}

int TransferRadioGroup(HWND dialog, int first, int last, int index, bool set) {
    if (!dialog || last < first) return -1;
    if (!set) {
        for (int id = first; id <= last; ++id)
            if (Marked(GetDlgItem(dialog, id))) return id - first;
        return -1;
    }
    for (int id = first; id <= last; ++id)
        if (HWND h = GetDlgItem(dialog, id)) SendMessageW(h, kItemSetCheck, 0, 0);
    if (index < 0 || index > last - first) return -1;
    HWND target = GetDlgItem(dialog, first + index);
    if (!target) return -1;
    SendMessageW(target, kItemSetCheck, 1, 0);
    return Marked(target) ? index : -1;
}

void SetDefaultGuiFont(HWND dialog) {
    if (!dialog) return;
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    for (HWND h = GetTopWindow(dialog); h; h = GetWindow(h, GW_HWNDNEXT))
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void WrapStaticText(HWND dialog, int item, int extraWidth) {
    HWND h = dialog ? GetDlgItem(dialog, item) : nullptr;
    if (!h) return;
    const std::string text = GetWindowTextUtf8(h);
    RECT r = ItemRect(dialog, h);
    if (extraWidth > 0) {
        r.right += extraWidth;
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT need{0, 0, r.right - r.left, 0};
    HDC dc = GetDC(h);
    if (!dc) return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    DrawTextUtf8(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
    ReleaseDC(h, dc);
    const int d = (need.bottom - need.top) - (r.bottom - r.top);
    if (d <= 0) return;
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, need.bottom - need.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int other = 1001; other <= 1009; ++other) {
        if (other == item) continue;
        HWND o = GetDlgItem(dialog, other);
        if (!o) continue;
        const RECT orect = ItemRect(dialog, o);
        if (orect.top < r.bottom) continue;
        SetWindowPos(o, nullptr, orect.left, orect.top + d, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT dr{};
    GetWindowRect(dialog, &dr);
    SetWindowPos(dialog, nullptr, 0, 0, dr.right - dr.left, dr.bottom - dr.top + d, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
