// The font menu from the font table and the colour menu's owner-drawn items.
#include "windows/menu_fonts.h"

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bitmap_draw.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/font_table.h"
#include "windows/line_height.h"
#include "windows/menu_builder.h"
#include "windows/menu_state.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {
// Fills the font menu and paints the colour items. Font commands are 4000 plus the font's number,
// and fonts outside that range are skipped. For the colour items, HandleColourMenuItemMessage
// answers the measure message with a size and passes the draw message to DrawColorMenuItem. That
// takes the colour from gMenuColourTable and the name from the menu catalogue, so both must be in
// place before the menu is shown.
constexpr int32_t kFirstFontCommand = 4000;
constexpr int32_t kLastFontCommand = 4998;
constexpr int kNameOffset = 21;   // the name starts here, right of the check mark
constexpr int kCheckOffset = 7;   // the check mark starts here

bool IsColourItem(UINT id) { return id >= 451 && id <= 459; }

// The check mark, 7 by 7 pixels, in the text colour on the item's background.
HBITMAP MakeCheckBitmap(COLORREF mark, COLORREF back) {
    static const char* const kRows[] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
    uint32_t pixels[7 * 7];
    // A COLORREF keeps red in its lowest byte, while a 32-bit bitmap pixel has blue there. Pure
    // red, 0x000000FF, becomes 0xFFFF0000.
    auto argb = [](COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) pixels[y * 7 + x] = kRows[y][x] == 'X' ? argb(mark) : argb(back);
    return CreateBitmap(7, 7, 1, 32, pixels);
}
}  // namespace

void BuildFontMenu(CMenuBar* menu) {
    CFontTable* table = GetCurrentFontTable();
    if (!menu || !table) return;
    int32_t previous = 0;
    for (int i = 0; i < table->Count(); ++i) {
        const FontEntry* e = table->EntryAt(i);
        if (!e || e->number < 0 || kFirstFontCommand + e->number > kLastFontCommand) continue;
        int32_t command = kFirstFontCommand + e->number;
        // The first usable font takes the place of item 4000, and later ones are chained behind
        // the previous command, which keeps the table's order. If the placeholder cannot be
        // replaced, there is nothing to chain to and the work ends.
        if (!previous) {
            if (!menu->ReplaceItem(kFirstFontCommand, command, e->name)) return;  // no font menu
        } else {
            menu->InsertItemAfter(e->name, command, previous);
        }
        previous = command;
    }
}

void DrawColorMenuItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    HDC dc = item->hDC;
    HDC previousContext = SetCurrentDrawingContext(dc);
    HPALETTE palette = GetAppPalette(), previousPalette = nullptr;
    if (palette) {
        previousPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    // Item 453 reads entry 2; an id outside the colour range falls back to entry 0 so the index
    // stays within the table.
    uint32_t entry = gMenuColourTable[IsColourItem(item->itemID) ? item->itemID - 451 : 0];
    // The lowest byte is unused: entry 0xFF800000 gives red 255, green 128, blue 0.
    COLORREF colour = RGB((entry >> 24) & 0xFF, (entry >> 16) & 0xFF, (entry >> 8) & 0xFF);
    bool selecting = (item->itemAction & ODA_SELECT) && (item->itemState & ODS_SELECTED);
    COLORREF text, back;
    if (item->itemState & (ODS_GRAYED | ODS_DISABLED)) {
        text = GetSysColor(COLOR_GRAYTEXT);
        back = GetSysColor(selecting ? COLOR_HIGHLIGHT : COLOR_MENU);
    } else {
        // Selection swaps the roles: the item's colour fills the background and the menu colour is
        // used for the text. Disabled items use the system's grey and highlight colours instead.
        text = selecting ? GetSysColor(COLOR_MENU) : colour;
        back = selecting ? colour : GetSysColor(COLOR_MENU);
    }
    SetBkColor(dc, back);
    HBRUSH brush = CreateSolidBrush(back);
    RECT r = item->rcItem;
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    COLORREF previousFore = SetForeColorRGB(text);
    // Moved only after the fill, so the background also covers the strip where the check mark
    // goes.
    r.left += kNameOffset;
    std::string name;
    if (GetMenuCatalogText(static_cast<int32_t>(item->itemID), false, &name)) {
        std::u16string wide = Utf8ToUtf16(name);
        SetTextColor(dc, text);
        int mode = SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_SINGLELINE | DT_TOP | DT_LEFT | DT_NOPREFIX);
        SetBkMode(dc, mode);
    } else {
        PaintRectangle(r);  // no name: a swatch of the colour
    }
    if (item->itemState & ODS_CHECKED) {
        if (HBITMAP check = MakeCheckBitmap(text, back)) {
            BITMAP info{};
            GetObjectW(check, sizeof info, &info);
            RECT mark = r;
            // With the item starting at 0, the mark covers 7 to 14 and the name starts at 21. It
            // is aligned to the item's bottom edge.
            mark.left = item->rcItem.left + kCheckOffset;
            mark.right = mark.left + info.bmWidth;
            mark.top = mark.bottom - info.bmHeight;
            DrawBitmapInRect(mark, check, 0, 0);
            DeleteObject(check);
        }
    }
    // The context belongs to the sender of the message, so the palette, foreground colour and
    // current drawing context are put back before returning.
    if (palette) {
        SelectPalette(dc, previousPalette, FALSE);
        RealizePalette(dc);
    }
    SetForeColorRGB(previousFore);
    SetCurrentDrawingContext(previousContext);
}

bool HandleColourMenuItemMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Menus send these messages with a control id of 0; other values come from controls and are
    // left to the caller.
    if (wParam != 0 || !lParam) return false;
    if (message == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (m->CtlType != ODT_MENU || !IsColourItem(m->itemID)) return false;
        // The width is the same for all colour items, whatever their names, while the height
        // follows the line height.
        m->itemWidth = 100;
        m->itemHeight = static_cast<UINT>(LineHeight());
        if (result) *result = 0;
        return true;
    }
    if (message == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (d->CtlType != ODT_MENU || !IsColourItem(d->itemID)) return false;
        DrawColorMenuItem(d);
        if (result) *result = 0;
        return true;
    }
    return false;
}
