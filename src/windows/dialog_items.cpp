// Dialog item helpers: check marks, fonts, wrapping static texts, and the modal dialogs' procedure.
#include "windows/dialog_items.h"

#include <map>
#include <string>

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/window.h"
#include "windows/message_box.h"

namespace {

// The item's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, HWND item) {
    // GetWindowRect answers in screen coordinates, so the null source window makes MapWindowPoints
    // convert from the screen. The count of 2 treats the rectangle as its two corner points.
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The parameter block of each open dialog.
std::map<HWND, DialogParams*>& OpenDialogs() {
    // The map borrows its pointers: GenericDialogProc enters a block at WM_INITDIALOG and removes
    // it at WM_NCDESTROY, so the block must outlive the dialog's window.
    static std::map<HWND, DialogParams*> dialogs;
    return dialogs;
}

// Null before WM_INITDIALOG has run and for a dialog started without a block, so callers check. It
// uses find because operator[] would add an entry for every window asked about.
DialogParams* ParamsOf(HWND dialog) {
    auto it = OpenDialogs().find(dialog);
    return it == OpenDialogs().end() ? nullptr : it->second;
}

// Window class names ignore case, hence the capitals before the comparison. Check boxes, radio
// buttons and group boxes are of the same class, and only the low four style bits tell them from
// push buttons.
bool IsPushButton(HWND item) {
    if (!item) return false;
    WCHAR name[32] = {};
    const int n = GetClassNameW(item, name, 32);
    std::u16string cls(name, name + (n > 0 ? n : 0));
    for (char16_t& c : cls)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    const LONG_PTR kind = GetWindowLongPtrW(item, GWL_STYLE) & 0x0F;  // push or default push button
    return cls == u"BUTTON" && (kind == 0 || kind == 1);
}

// Shared ending for commands and Escape. The transfer out runs first, while the items still hold
// their values, and it runs even when the next check then keeps the dialog open.
intptr_t EndWithCommand(HWND dialog, int n) {
    DialogParams* params = ParamsOf(dialog);
    if ((n == 1 || n == 4 || n == 1001 || n == 1004) && params && params->transfer)
        params->transfer(dialog, params->data, 0);
    // Command 2 needs no item behind it. A click on a check box numbered 1001, for example,
    // transfers the data but returns FALSE here and the dialog stays.
    if (n != 2 && !IsPushButton(GetDlgItem(dialog, n))) return FALSE;
    SetCurrentModalDialog(nullptr);
    EndDialog(dialog, n);
    return TRUE;
}

// Takes null so that a GetDlgItem result can be passed straight in. A third, undetermined state
// (2) counts as not marked.
bool Marked(HWND item) { return item && SendMessageW(item, kItemGetCheck, 0, 0) == 1; }

}  // namespace

// The mark is read back after a write, so the result is what the item really shows and not the
// state asked for.
int TransferCheckBox(HWND dialog, int item, int state, bool set) {
    HWND h = dialog ? GetDlgItem(dialog, item) : nullptr;
    if (!h) return 0;
    if (set) SendMessageW(h, kItemSetCheck, state ? 1 : 0, 0);
    return Marked(h) ? 1 : 0;
}

// Indexes count from `first`: with items 1010 to 1012, index 2 clears all three, marks 1012 and
// returns 2. Numbers with no item behind them are skipped.
int TransferRadioGroup(HWND dialog, int first, int last, int index, bool set) {
    if (!dialog || last < first) return -1;
    if (!set) {
        for (int id = first; id <= last; ++id)
            if (Marked(GetDlgItem(dialog, id))) return id - first;
        return -1;
    }
    for (int id = first; id <= last; ++id)
        if (HWND h = GetDlgItem(dialog, id)) SendMessageW(h, kItemSetCheck, 0, 0);
    // Tested only after the clearing, so writing an index outside the group, such as -1, leaves no
    // button marked.
    if (index < 0 || index > last - first) return -1;
    HWND target = GetDlgItem(dialog, first + index);
    if (!target) return -1;
    SendMessageW(target, kItemSetCheck, 1, 0);
    return Marked(target) ? index : -1;
}

void SetDefaultGuiFont(HWND dialog) {
    if (!dialog) return;
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    // Walks the direct children only, not their own children. The font is a stock object, so the
    // items may keep the handle and nobody has to delete it.
    for (HWND h = GetTopWindow(dialog); h; h = GetWindow(h, GW_HWNDNEXT))
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void WrapStaticText(HWND dialog, int item, int extraWidth) {
    HWND h = dialog ? GetDlgItem(dialog, item) : nullptr;
    if (!h) return;
    const std::string text = GetWindowTextUtf8(h);
    RECT r = ItemRect(dialog, h);
    // Widening comes before measuring because the wrap depends on the final width. From here on
    // `r` keeps the old top and bottom, which the later steps compare against.
    if (extraWidth > 0) {
        r.right += extraWidth;
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT need{0, 0, r.right - r.left, 0};
    HDC dc = GetDC(h);
    if (!dc) return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
    // An item without a font of its own returns null, and the context's default font is then
    // measured. A selected font has to be swapped back before the context is released.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    // With DT_CALCRECT nothing is drawn and only `need` changes. It may change in width too, so
    // the resizing below takes the width from `r`.
    DrawTextUtf8(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
    ReleaseDC(h, dc);
    // A text that needs 46 pixels in an item 20 high gives 26. Zero or less means it already fits,
    // and nothing else moves.
    const int d = (need.bottom - need.top) - (r.bottom - r.top);
    if (d <= 0) return;
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, need.bottom - need.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int other = 1001; other <= 1009; ++other) {
        if (other == item) continue;
        HWND o = GetDlgItem(dialog, other);
        if (!o) continue;
        const RECT orect = ItemRect(dialog, o);
        // Compares with the item's bottom before it grew. If that was 40 and d is 26, a button at
        // 50 goes to 76, while one at 12 beside the text stays.
        if (orect.top < r.bottom) continue;
        SetWindowPos(o, nullptr, orect.left, orect.top + d, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT dr{};
    GetWindowRect(dialog, &dr);
    SetWindowPos(dialog, nullptr, 0, 0, dr.right - dr.left, dr.bottom - dr.top + d, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool DrawBitmapItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return false;
    const RECT& r = item->rcItem;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int id = static_cast<int>(item->CtlID);
    RECT bounds{};
    // The bounds only prove that the picture exists; the drawing is sized by the item. The upper
    // limit keeps the temporary bitmap from growing out of hand.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || !GetPictureResourceBounds(&bounds, id, 0)) return false;
    // The picture is drawn on white in a bitmap of the item's size, then ANDed onto the item.
    HDC memory = CreateCompatibleDC(item->hDC);
    if (!memory) return false;
    HBITMAP bitmap = CreateCompatibleBitmap(item->hDC, w, h);
    if (!bitmap) {
        DeleteDC(memory);
        return false;
    }
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    const RECT all{0, 0, w, h};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // DrawIconResource takes no context and draws into the current one, so the memory context
    // stands in for that call and the earlier one returns before the memory context is deleted.
    HDC previous = SetCurrentDrawingContext(memory);
    DrawIconResource(all, id, 0);
    SetCurrentDrawingContext(previous);
    const bool done = BitBlt(item->hDC, r.left, r.top, w, h, memory, 0, 0, SRCAND) != FALSE;
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back in first.
    SelectObject(memory, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return done;
}

intptr_t GenericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* params = reinterpret_cast<DialogParams*>(lParam);
        // Stored before the items are touched, so a command raised while the data is transferred
        // in already finds its block.
        if (params) OpenDialogs()[dialog] = params;
        SetCurrentModalDialog(dialog);
        EnableTopLevelWindows(dialog, false);
        if (params) params->dialog = dialog;
        // Set before the transfer in, so a transfer that measures item texts does so in the final
        // font.
        SetDefaultGuiFont(dialog);
        if (params && params->transfer) params->transfer(dialog, params->data, 1);
        return FocusFirstEdit(dialog) ? FALSE : TRUE;  // FALSE: the focus was placed here
    }
    case WM_ACTIVATEAPP:
        if (wParam && CurrentModalDialog() == dialog) BringWindowToTop(dialog);
        return FALSE;
    case WM_KEYDOWN:
        if (wParam != VK_ESCAPE) return FALSE;
        {
            DialogParams* params = ParamsOf(dialog);
            // The result goes through the same checks as a command: a value other than 2 ends the
            // dialog only if a push button has that number. Without a block it is 2.
            return EndWithCommand(dialog, params ? params->escapeResult : 2);
        }
    // A button click carries notification code 0, so the value is the plain item number. Any other
    // code fills the high word, and the value then equals none of the commands tested.
    case WM_COMMAND: return EndWithCommand(dialog, static_cast<int>(wParam));
    case WM_DRAWITEM: return DrawBitmapItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    // The last message a window gets. Dropping the entry here keeps a later window with the same
    // handle from finding a stale block.
    case WM_NCDESTROY: OpenDialogs().erase(dialog); return FALSE;
    default: return FALSE;
    }
}
