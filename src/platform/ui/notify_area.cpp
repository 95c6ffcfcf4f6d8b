// The notification area: the icons of Shell_NotifyIconW, their box at the screen's bottom right
// and the clicks on them, which reach the icons' windows as callback messages.
#include "platform/ui/notify_area.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {

// Keeps the icons in one list shared by the whole program and turns it into screen places, pixels
// and callback messages. Shell_NotifyIconW edits the list and asks for a new screen; drawing and
// hit testing both take their places from SlotRect, so what is seen and what answers a click
// agree. An icon's position in the vector is its slot, and places are worked out afresh on each
// call, so removing an icon moves the later ones along.
struct NotifyIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback = 0;
    HICON icon = nullptr;
    std::u16string tip;
};

// The area's box: as high as a minimised window's bar, one 20-pixel slot per icon and a margin.
constexpr int kSlot = 20;
constexpr int kMargin = 4;
constexpr int kIconSize = 16;

struct Area {
    std::vector<NotifyIcon> icons;
    // the last button that went down over an icon, for double clicks
    ClickRecord lastDown;
};

Area& A() {
    static Area area;
    return area;
}

// The box hangs in the bottom right corner and grows to the left: three icons make it 2 * 4 + 3 *
// 20 = 68 pixels wide. An empty list would still give 8 pixels, so the drawing and
// GetNotifyAreaRect test for that first.
RECT AreaRect() {
    const State& s = S();
    const int n = static_cast<int>(A().icons.size());
    const int height = GetSystemMetrics(SM_CYMINIMIZED);
    const int width = 2 * kMargin + n * kSlot;
    return RECT{s.screenW - width, s.screenH - height, s.screenW, s.screenH};
}

// Gives the 16-pixel picture inside the slot, in screen coordinates. On a screen 800 wide with two
// icons the box starts at 752, so slot 1 starts at 776 and its picture spans 778 to 794.
RECT SlotRect(int index) {
    RECT a = AreaRect();
    const int left = a.left + kMargin + index * kSlot;
    const int top = a.top + (a.bottom - a.top - kIconSize) / 2;
    const int pad = (kSlot - kIconSize) / 2;
    return RECT{left + pad, top, left + pad + kIconSize, top + kIconSize};
}

// The pointer goes straight into the vector, so it holds only until the next add or erase. Callers
// subtract data() from it to get the slot's index.
NotifyIcon* Find(HWND hwnd, UINT id) {
    for (NotifyIcon& i : A().icons)
        if (i.hwnd == hwnd && i.id == id) return &i;
    return nullptr;
}

// Fields without their flag keep their value, which lets NIM_MODIFY change the tip alone. The tip
// ends at its first zero or after 128 units, so an array filled to the brim is not read past its
// end.
void Apply(NotifyIcon* icon, const NOTIFYICONDATAW& data) {
    if (data.uFlags & NIF_MESSAGE) icon->callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon->icon = data.hIcon;
    if (data.uFlags & NIF_TIP) {
        const size_t room = sizeof(data.szTip) / sizeof(data.szTip[0]);
        size_t n = 0;
        while (n < room && data.szTip[n]) ++n;
        icon->tip.assign(data.szTip, n);
    }
}

}  // namespace

void DrawNotifyArea(cairo_t* cr) {
    if (A().icons.empty() || !cr) return;
    const RECT a = AreaRect();
    const int width = a.right - a.left, height = a.bottom - a.top;
    // GDI draws on a separate image whose origin is the box's corner, hence the a.left and a.top
    // taken off each slot below; cairo then places the image on the screen.
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    HDC dc = GdiCreateSurfaceDC(pixels, 0, 0, nullptr);
    if (dc) {
        RECT r{0, 0, width, height};
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        // a raised bar like the minimised windows' beside it, the icons in a sunken box inside
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        RECT well{2, 2, width - 2, height - 2};
        DrawEdge(dc, &well, BDR_SUNKENOUTER, BF_RECT);
        for (size_t i = 0; i < A().icons.size(); ++i) {
            const NotifyIcon& icon = A().icons[i];
            // An icon without a picture still keeps its slot and still answers clicks.
            if (!icon.icon) continue;
            RECT slot = SlotRect(static_cast<int>(i));
            DrawIconEx(dc, slot.left - a.left, slot.top - a.top, icon.icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
        }
        GdiDeleteSurfaceDC(dc);
    }
    cairo_surface_flush(pixels);
    cairo_set_source_surface(cr, pixels, a.left, a.top);
    cairo_paint(cr);
    cairo_surface_destroy(pixels);
}

bool NotifyAreaButton(const RawInput& in, MSG* out) {
    Area& area = A();
    const POINT pt{in.x, in.y};
    for (size_t i = 0; i < area.icons.size(); ++i) {
        RECT slot = SlotRect(static_cast<int>(i));
        // the whole slot answers, not only the icon's own pixels
        slot.left -= (kSlot - kIconSize) / 2;
        // Two pixels on either side make the target 20 wide, so neighbouring slots meet with
        // neither gap nor overlap.
        slot.right += (kSlot - kIconSize) / 2;
        if (pt.x < slot.left || pt.x >= slot.right || pt.y < slot.top - 2 || pt.y >= slot.bottom + 2) continue;
        const NotifyIcon& icon = area.icons[i];
        // Here out is left untouched, so a true result alone does not mean that a message was
        // written.
        if (!icon.callback) return true;  // over an icon that asked for no messages: nothing
        const int b = std::clamp(in.button, 0, 2);
        static const UINT down[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const UINT up[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static const UINT dbl[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        UINT mouse = in.down ? down[b] : up[b];
        if (in.down) {
            if (NoteButtonDown(&area.lastDown, icon.hwnd, icon.id, b, in.time, pt)) mouse = dbl[b];
            // a click here is no first half of a double click on a window
            S().lastDown.hwnd = nullptr;
        }
        *out = MSG{icon.hwnd, icon.callback, icon.id, static_cast<LPARAM>(mouse), static_cast<DWORD>(in.time), pt, 0};
        return true;
    }
    return false;
}

void ClearNotifyArea() { A() = Area{}; }

void RemoveWindowNotifyIcons(HWND hwnd) {
    Area& area = A();
    // The screen is composed again only if an icon really went.
    if (std::erase_if(area.icons, [hwnd](const NotifyIcon& i) { return i.hwnd == hwnd; }) != 0) MarkScreenDirty();
    if (area.lastDown.hwnd == hwnd) area.lastDown.hwnd = nullptr;
}

}  // namespace qnui

using namespace qnui;

BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data) {
    if (!data) return FALSE;
    EnsureStarted();
    NotifyIcon* icon = Find(data->hWnd, data->uID);
    switch (message) {
    case NIM_ADD: {
        // A window may own several icons, but each window and id pair is held once.
        if (icon || !W(data->hWnd)) return FALSE;
        NotifyIcon added;
        added.hwnd = data->hWnd;
        added.id = data->uID;
        Apply(&added, *data);
        A().icons.push_back(added);
        break;
    }
    case NIM_MODIFY:
        if (!icon) return FALSE;
        Apply(icon, *data);
        break;
    case NIM_DELETE:
        if (!icon) return FALSE;
        A().icons.erase(A().icons.begin() + (icon - A().icons.data()));
        break;
    default:
        return FALSE;
    }
    // Only a successful change gets here; the failing cases have returned without a redraw.
    MarkScreenDirty();
    return TRUE;
}

int GetNotifyIconCount() {
    return static_cast<int>(A().icons.size());
}

bool GetNotifyIconRect(HWND hwnd, UINT id, RECT* out) {
    NotifyIcon* icon = Find(hwnd, id);
    if (!icon || !out) return false;
    *out = SlotRect(static_cast<int>(icon - A().icons.data()));
    return true;
}

bool GetNotifyAreaRect(RECT* out) {
    if (A().icons.empty() || !out) return false;
    *out = AreaRect();
    return true;
}

std::u16string GetNotifyIconTip(HWND hwnd, UINT id) {
    NotifyIcon* icon = Find(hwnd, id);
    return icon ? icon->tip : std::u16string();
}
