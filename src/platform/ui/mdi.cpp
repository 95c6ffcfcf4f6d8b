// Multiple-document windows: the client window ("MDICLIENT"), child creation and activation in
// pairs, maximised children, tiling and cascading, and the default frame and child procedures.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

// Runs the window that holds a frame's document children: it creates, activates, tiles, cascades,
// scrolls and closes them. The state sits in one record per client window, allocated on
// WM_NCCREATE, reached through ClientData and freed on WM_NCDESTROY. Requests come in as messages
// to MdiClientProc; DefFrameProcW, DefMDIChildProcW and TranslateMDISysAccel turn frame commands,
// child events and keys into those messages or into calls of Activate and NoteMaximised. Activate
// moves the active mark between children, and the menu layer hears of changes through gHooks. Sent
// messages run application code that may destroy windows, so handles are looked up again with W()
// after such calls.
struct MdiClient {
    HWND frame = nullptr;
    HMENU windowMenu = nullptr;
    UINT firstId = 0;
    std::vector<HWND> children;  // creation order: their command ids follow it
    // Set before the new child is shown or focused, because the handlers those steps trigger
    // compare themselves with it.
    HWND active = nullptr;
    // Goes with the active child and changes in NoteMaximised alone. While it is set, new children
    // open maximised and the frame title carries the child's name.
    bool maximised = false;
    // The frame's own title without the " - [child]" part, so that the composed title can be
    // rebuilt or taken back.
    std::u16string frameTitle;
    bool titleKnown = false;
    // Set while the scroll code moves children or changes bars; WM_SIZE and MdiUpdateScroll return
    // at once then, which stops them from calling each other in a loop.
    bool updatingScroll = false;
};

// Both pointers are null until SetMdiMenuHooks fills them, hence the test before each call.
static MdiMenuHooks gHooks{};

static MdiClient* ClientData(Window* w) {
    // The class is checked before the cast, so a null window or one of another class yields null,
    // as does a client whose record has been freed.
    return (w && IsMdiClient(w)) ? static_cast<MdiClient*>(w->mdiData) : nullptr;
}

bool IsMdiClient(const Window* w) { return w && w->cls && w->cls->key == u"MDICLIENT"; }

static void RefreshMenu(Window* client) {
    MdiClient* c = ClientData(client);
    if (c && gHooks.refreshWindowMenu) gHooks.refreshWindowMenu(client->handle, c->windowMenu);
}

// Builds the frame's title from the stored base title and, while a child is maximised, the child's
// text: "Editor" and "a.txt" give "Editor - [a.txt]". With the flag off it puts the base title
// back.
static void SetFrameTitle(MdiClient* c) {
    Window* f = W(c->frame);
    if (!f) return;
    // If no WM_SETTEXT has passed through DefFrameProcW yet, the base is the frame's present text.
    // It is taken once; reading it again later could pick up a title that already holds a child's
    // name.
    if (!c->titleKnown) {
        c->frameTitle = f->text;
        c->titleKnown = true;
    }
    std::u16string t = c->frameTitle;
    if (c->maximised && W(c->active)) t += u" - [" + W(c->active)->text + u"]";
    // Goes straight to the default procedure. Sent as a message, the text would reach the
    // WM_SETTEXT case of DefFrameProcW, which would store the composed title as the new base.
    DefWindowProcW(c->frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

static void NoteMaximised(Window* client, HWND child, bool maximised) {
    MdiClient* c = ClientData(client);
    // A repeated report of the same state ends here, so the title and the hook are touched on a
    // change of the flag alone.
    if (!c || c->maximised == maximised) return;
    c->maximised = maximised;
    SetFrameTitle(c);
    if (gHooks.maximisedChildChanged) gHooks.maximisedChildChanged(c->frame, child, maximised ? TRUE : FALSE);
}

// Makes a child the active one, or none if the handle is null or dead. The old child is told
// first, then the record changes, then the new child is raised, shown, told and focused. Each
// message may destroy a window, so both handles are tested again along the way.
static void Activate(Window* client, HWND child) {
    MdiClient* c = ClientData(client);
    if (!c) return;
    HWND old = c->active;
    Window* nw = W(child);
    // The active child is just brought to the top; it gets no second round of activation messages.
    if (old == child) {
        if (nw) RaiseWindow(nw);
        return;
    }
    // Read before any message goes out, since the handlers below may change the flag or destroy
    // the old child.
    bool wasMax = c->maximised && W(old);
    Window* ow = W(old);
    if (ow) {
        Deliver(ow, WM_NCACTIVATE, FALSE, 0);
        // The WM_NCACTIVATE handler may have destroyed the old child; its pointer is used again
        // only if the handle still resolves.
        if (W(old)) Deliver(ow, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // Must come before the calls below: SetFocus on the child leads to WM_SETFOCUS in
    // DefMDIChildProcW, which would start a second activation if the record still named the old
    // child.
    c->active = nw ? child : nullptr;
    if (!nw) {
        // With no active child there can be no maximised one, so the flag is cleared and the frame
        // gets its plain title back.
        if (c->maximised) NoteMaximised(client, nullptr, false);
        RefreshMenu(client);
        return;
    }
    RaiseWindow(nw);
    if (!(nw->style & WS_VISIBLE)) ShowWindow(child, SW_SHOWNA);
    if (wasMax && W(old) && W(child)) {
        // a maximised child hands its state to the one activated after it
        ShowWindow(child, SW_SHOWMAXIMIZED);
        // The old child is restored after the record has moved on. Its WM_SIZE then finds that it
        // is not the active child and leaves the maximised flag alone.
        if (W(old)) ShowWindow(old, SW_RESTORE);
    }
    if (!W(child)) return;
    Window* top = TopLevelOf(nw);
    // The child's caption is drawn as active only while its top-level window is the active one; a
    // child activated in a background frame stays drawn as inactive.
    bool frameActive = top && S().active == top->handle;
    Deliver(nw, WM_NCACTIVATE, frameActive ? TRUE : FALSE, 0);
    if (!W(child)) return;
    // Passes null for the old child if it was destroyed on the way, so the new child does not
    // receive a dead handle.
    Deliver(nw, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(W(old) ? old : nullptr), reinterpret_cast<LPARAM>(child));
    if (!W(child)) return;
    // Focus that is already on the child or on a control inside it stays there; taking it would
    // move the caret away from that control.
    if (frameActive && S().focus != child && !IsChild(child, S().focus)) SetFocus(child);
    if (c->maximised) SetFrameTitle(c);
    RefreshMenu(client);
}

// Takes a dying child out of the record and hands activation to the next one. The Window object is
// still usable here, since the child is sent its last deactivation messages through it.
void MdiChildDestroyed(Window* client, Window* child) {
    MdiClient* c = ClientData(client);
    if (!c) return;
    HWND h = child->handle;
    auto& v = c->children;
    // Ids follow the index in this list. With first id 100 and children A, B, C, removing B turns
    // C's id from 102 into 101, which is where DefFrameProcW looks it up.
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
    // the remaining children keep consecutive command ids
    for (size_t i = 0; i < v.size(); ++i)
        if (Window* k = W(v[i])) k->id = c->firstId + static_cast<UINT>(i);
    if (c->active == h) {
        bool wasMax = c->maximised;
        HWND next = nullptr;
        // The list runs from the top of the z-order down, so the first match is the topmost
        // visible child that is not itself being destroyed.
        for (Window* k : client->children)
            if (k != child && k->mdiChild && !k->destroying && (k->style & WS_VISIBLE)) {
                next = k->handle;
                break;
            }
        Deliver(child, WM_NCACTIVATE, FALSE, 0);
        Deliver(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(next));
        // Cleared so that Activate finds no old child and does not send the dying one its
        // deactivation messages a second time.
        c->active = nullptr;
        // The flag goes off before the next child is maximised. That child's WM_SIZE then finds no
        // active child and a cleared flag, so DefMDIChildProcW sets it again and the hook is
        // called with the new child's handle.
        if (wasMax) NoteMaximised(client, nullptr, false);
        if (next) {
            if (wasMax) ShowWindow(next, SW_SHOWMAXIMIZED);
            Activate(client, next);
        } else if (S().focus == h || IsChild(h, S().focus)) {
            // No child is left to take over, so focus that was on or inside the dying child moves
            // to the client window.
            SetFocus(client->handle);
        }
    }
    RefreshMenu(client);
    MdiUpdateScroll(client);
}

bool MdiChildSysCommand(Window*, WPARAM) { return false; }

// Appends the visible children to the list. The last argument selects rather than widens: true
// gives the minimised ones alone, false the others alone.
static void ChildrenForLayout(Window* client, std::vector<Window*>& out, bool skipDisabled, bool minimised) {
    // bottom of the z-order first, so that the active child ends up last (on top)
    for (auto it = client->children.rbegin(); it != client->children.rend(); ++it) {
        Window* k = *it;
        if (!k->mdiChild || !(k->style & WS_VISIBLE)) continue;
        if (skipDisabled && (k->style & WS_DISABLED)) continue;
        if (((k->style & WS_MINIMIZE) != 0) != minimised) continue;
        out.push_back(k);
    }
}

// The area for tiling and cascading: the caller's rectangle or else the whole client area. If
// there are minimised children, the height of one icon row comes off the bottom, but the bottom
// does not rise above the top.
static RECT LayoutArea(Window* client, const RECT* rect) {
    RECT area;
    GetClientRect(client->handle, &area);
    if (rect) area = *rect;
    std::vector<Window*> icons;
    ChildrenForLayout(client, icons, false, true);
    if (!icons.empty()) area.bottom = std::max(area.top, area.bottom - GetSystemMetrics(SM_CYMINIMIZED));
    return area;
}

// Creates a child hidden and in normal size, enters it in the list, and then shows, maximises and
// activates it. Returns null if creation fails or if the child or the client is gone by the end.
static LRESULT CreateChild(Window* client, const MDICREATESTRUCTW* mcs) {
    MdiClient* c = ClientData(client);
    if (!c || !mcs) return 0;
    DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS;
    // Unless the client was made with MDIS_ALLCHILDSTYLES, a child gets the full set of frame
    // styles and is shown whatever the caller asked for.
    if (!(client->style & MDIS_ALLCHILDSTYLES))
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    bool visible = (style & WS_VISIBLE) != 0 || !(client->style & MDIS_ALLCHILDSTYLES);
    // A child created while another is maximised opens maximised too.
    bool maximise = (style & WS_MAXIMIZE) != 0 || c->maximised;
    // These two states are held back until the child is in the list; applied during creation, they
    // would send size and show messages for a child the record does not know yet.
    style &= ~(WS_VISIBLE | WS_MAXIMIZE | WS_POPUP);
    int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
    RECT area;
    GetClientRect(client->handle, &area);
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        // One default coordinate replaces both. Each child lies one step further down and right,
        // wrapping at half the client: with a step of 24 and a width of 800, the fourth child (n =
        // 3) gets x = 72 and the eighteenth 408 % 400 = 8. Taking at least one step as divisor
        // avoids a division by zero in an empty client area.
        int n = static_cast<int>(c->children.size());
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        x = (n * step) % std::max(step, area.right / 2);
        y = (n * step) % std::max(step, area.bottom / 2);
    }
    if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
        // A default in either dimension replaces both: three quarters of the client area, but at
        // least 100 by 60.
        cx = std::max(100, area.right * 3 / 4);
        cy = std::max(60, area.bottom * 3 / 4);
    }
    // The number of children is the index the new one will get in the list, so id and index agree.
    UINT id = c->firstId + static_cast<UINT>(c->children.size());
    HWND h = CreateWindowExW(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client->handle,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), mcs->hOwner,
                             const_cast<MDICREATESTRUCTW*>(mcs));
    // The creation messages may have destroyed the client and with it the record; c must not be
    // touched in that case.
    if (!h || !W(client->handle)) return 0;
    c->children.push_back(h);
    if (visible) {
        if (maximise) ShowWindow(h, SW_SHOWMAXIMIZED);
        else ShowWindow(h, SW_SHOWNA);
        if (W(h)) Activate(client, h);
    }
    RefreshMenu(client);
    if (W(client->handle)) MdiUpdateScroll(client);
    return reinterpret_cast<LRESULT>(W(h) ? h : nullptr);
}

// Lays the minimised children out in rows from the bottom left upwards. With a client 1000 wide
// and icons 160 wide, six fit in a row, so the seventh (index 6) starts the second row at column
// 0. A client narrower than one icon still gets one per row.
static void ArrangeIcons(Window* client) {
    std::vector<Window*> icons;
    ChildrenForLayout(client, icons, false, true);
    RECT area;
    GetClientRect(client->handle, &area);
    int cw = GetSystemMetrics(SM_CXMINIMIZED), ch = GetSystemMetrics(SM_CYMINIMIZED);
    int perRow = std::max(1, (area.right - area.left) / cw);
    for (size_t i = 0; i < icons.size(); ++i) {
        int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
        SetWindowPos(icons[i]->handle, nullptr, col * cw, area.bottom - ch * (row + 1), cw, ch,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The client's scroll bars show when children reach beyond its area. The children always sit
// in client coordinates, so the position is how far the area lies below the highest child.
void MdiUpdateScroll(Window* client) {
    MdiClient* c = ClientData(client);
    // The flag keeps out calls that arise while the bars are being set; each change of a bar can
    // resize the client and lead back here.
    if (!c || c->updatingScroll || client->destroying) return;
    c->updatingScroll = true;
    for (int round = 0; round < 2; ++round) {  // a bar that comes or goes changes the area
        RECT area;
        GetClientRect(client->handle, &area);
        RECT total = area;
        bool any = false;
        for (Window* k : client->children) {
            if (!k->mdiChild || !(k->style & WS_VISIBLE) || k->dead || k->destroying) continue;
            if (k->style & WS_MAXIMIZE) {
                any = false;  // a maximised child fills the area: nothing to scroll
                total = area;
                break;
            }
            any = true;
            total.left = std::min(total.left, k->rect.left);
            total.top = std::min(total.top, k->rect.top);
            total.right = std::max(total.right, k->rect.right);
            total.bottom = std::max(total.bottom, k->rect.bottom);
        }
        (void)any;
        // The range is inclusive, hence the - 1. With an area 400 high and children from -50 to
        // 500, the range is 0 to 549, the page 400 and the position 50. The furthest position is
        // then 549 - 399 = 150, which brings the bottom child edge exactly to the area's edge.
        SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(total.bottom - total.top - 1),
                     static_cast<UINT>(area.bottom), static_cast<int>(-total.top), 0};
        SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(total.right - total.left - 1),
                     static_cast<UINT>(area.right), static_cast<int>(-total.left), 0};
        if (!W(client->handle)) break;
        SetScrollInfo(client->handle, SB_VERT, &v, TRUE);
        if (!W(client->handle)) break;
        SetScrollInfo(client->handle, SB_HORZ, &h, TRUE);
    }
    // Once the client is gone its record has been freed, so the flag is written back only while
    // the handle resolves.
    if (W(client->handle)) c->updatingScroll = false;
}

// Turns a scroll bar code into a new position, clamps it and moves all children by the difference.
// In the example of MdiUpdateScroll, a page down from 50 asks for 50 + 384 = 434, is held at 150
// and moves the children up by 100.
static void MdiScroll(Window* client, int bar, WORD code, int thumb) {
    MdiClient* c = ClientData(client);
    if (!c) return;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(client->handle, bar, &si);
    // A page is one line short of the visible size, so a strip of the old view stays in sight; it
    // is at least 1 so that a tiny client can still scroll.
    int line = 16, page = std::max(1, static_cast<int>(si.nPage) - line);
    int64_t pos = si.nPos;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    case SB_ENDSCROLL: MdiUpdateScroll(client); return;
    default: return;
    }
    // The last position is the one at which the page ends on nMax. The sums are made in 64 bits so
    // that they cannot overflow near the limits of int.
    int64_t hi = static_cast<int64_t>(si.nMax) - std::max<int64_t>(static_cast<int64_t>(si.nPage) - 1, 0);
    pos = std::clamp<int64_t>(pos, si.nMin, std::max<int64_t>(si.nMin, hi));
    int delta = static_cast<int>(pos - si.nPos);
    if (!delta) return;
    c->updatingScroll = true;  // the children move together; the bars follow once
    if (bar == SB_VERT) ScrollWindowEx(client->handle, 0, -delta, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    else ScrollWindowEx(client->handle, -delta, 0, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    if (!W(client->handle)) return;
    c->updatingScroll = false;
    // While the thumb is dragged only the position is set; recomputing the range would change the
    // bar under the pointer. The full update follows with the final position or the end of
    // scrolling.
    if (code != SB_THUMBTRACK) MdiUpdateScroll(client);
    else SetScrollPos(client->handle, bar, static_cast<int>(pos), TRUE);
}

LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = W(hwnd);
    if (!w) return 0;
    MdiClient* c = ClientData(w);
    switch (msg) {
    case WM_NCCREATE: {
        // The record exists from this message on; before it, ClientData gives null. Without a
        // CLIENTCREATESTRUCT there is no window menu and the ids start at 0.
        auto* data = new MdiClient();
        w->mdiData = data;
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        data->frame = cs ? cs->hwndParent : nullptr;
        if (cs && cs->lpCreateParams) {
            const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            data->windowMenu = ccs->hWindowMenu;
            data->firstId = ccs->idFirstChild;
        }
        return TRUE;
    }
    case WM_CREATE:
        // the children always fit: the client shows no scroll bars of its own
        w->vbar.shown = w->hbar.shown = false;
        w->style &= ~(WS_VSCROLL | WS_HSCROLL);
        RecalcClient(w, false);
        return 0;
    case WM_NCDESTROY:
        delete c;
        // Cleared so that later lookups through ClientData give null instead of the freed record.
        w->mdiData = nullptr;
        return 0;
    case WM_MDICREATE: return CreateChild(w, reinterpret_cast<const MDICREATESTRUCTW*>(lp));
    case WM_MDIDESTROY: {
        HWND child = reinterpret_cast<HWND>(wp);
        // A handle that is dead or belongs to another parent is ignored, so the message can
        // destroy direct children of this client alone.
        if (Window* k = W(child); k && k->parent == w) DestroyWindow(child);
        return 0;
    }
    case WM_MDIACTIVATE: {
        HWND child = reinterpret_cast<HWND>(wp);
        Window* k = W(child);
        if (k && k->parent == w && k->mdiChild) {
            // A minimised child is opened before it is activated, so choosing it from the window
            // list brings its content up.
            if (k->style & WS_MINIMIZE) ShowWindow(child, SW_RESTORE);
            Activate(w, child);
        }
        return 0;
    }
    case WM_MDIGETACTIVE:
        if (lp) *reinterpret_cast<BOOL*>(lp) = (c && c->maximised) ? TRUE : FALSE;
        return reinterpret_cast<LRESULT>(c ? c->active : nullptr);
    case WM_MDINEXT: {
        if (!c) return 0;
        std::vector<Window*> list;
        for (Window* k : w->children)
            if (k->mdiChild && (k->style & WS_VISIBLE)) list.push_back(k);
        if (list.size() < 2) return 0;
        if (lp) Activate(w, list.back()->handle);  // previous: the bottom one comes up
        else {
            Window* cur = W(c->active);
            if (cur) {
                // the current one goes to the bottom, the next one becomes active
                auto& v = w->children;
                // Moving the current child to the bottom makes the cycle reach all of them. From
                // A, B, C the order becomes B, C, A; merely raising B would give B, A, C, and the
                // next step would return to A without reaching C. The list was copied before this
                // change, so list[1] is still B.
                v.erase(std::remove(v.begin(), v.end(), cur), v.end());
                v.push_back(cur);
            }
            Activate(w, list[1]->handle);
        }
        return 0;
    }
    case WM_MDIMAXIMIZE: ShowWindow(reinterpret_cast<HWND>(wp), SW_SHOWMAXIMIZED); return 0;
    case WM_MDIRESTORE: ShowWindow(reinterpret_cast<HWND>(wp), SW_RESTORE); return 0;
    case WM_MDITILE: return TileWindows(hwnd, static_cast<UINT>(wp), nullptr, 0, nullptr);
    case WM_MDICASCADE: return CascadeWindows(hwnd, static_cast<UINT>(wp), nullptr, 0, nullptr);
    case WM_MDIICONARRANGE: ArrangeIcons(w); return 0;
    case WM_MDISETMENU: {
        if (!c) return 0;
        // The old frame menu is read before the new one is set, as it is the result. A zero in
        // either parameter leaves that menu as it is.
        HMENU old = W(c->frame) ? GetMenu(c->frame) : nullptr;
        if (wp && W(c->frame)) SetMenu(c->frame, reinterpret_cast<HMENU>(wp));
        if (lp) c->windowMenu = reinterpret_cast<HMENU>(lp);
        RefreshMenu(w);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
        RefreshMenu(w);
        return reinterpret_cast<LRESULT>(c && W(c->frame) ? GetMenu(c->frame) : nullptr);
    case WM_SIZE:
        if (c && c->updatingScroll) return 0;  // a bar came or went: the loop above lays out again
        // Maximising again fits the child to the client's new size.
        if (c && c->maximised && W(c->active)) ShowWindow(c->active, SW_SHOWMAXIMIZED);
        ArrangeIcons(w);
        MdiUpdateScroll(w);
        return 0;
    case WM_SETFOCUS:
        // The client keeps no focus for itself while it has an active child that is not minimised.
        if (c && W(c->active) && !IsIconic(c->active)) SetFocus(c->active);
        return 0;
    case WM_HSCROLL: case WM_VSCROLL:
        // The thumb position travels in the upper 16 bits and is read as signed, so it covers
        // -32768 to 32767.
        MdiScroll(w, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp), static_cast<int16_t>(HIWORD(wp)));
        return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

void RegisterMdiClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MdiClientProc;
    // By Windows convention a class may name a system colour in place of a brush, as its index
    // plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = kMdiClientClass;
    RegisterClassW(&wc);
    for (auto& cls : S().classes)
        if (cls->key == u"MDICLIENT") cls->system = true;
}

}  // namespace qnui

using namespace qnui;

static Window* ClientOfChild(Window* child) {
    return (child && child->mdiChild && IsMdiClient(child->parent)) ? child->parent : nullptr;
}

// Default handling for a child: keeps the client's record in step with focus, size and text, and
// passes most messages on. A window that is not a child of a client window gets plain default
// handling.
LRESULT DefMDIChildProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = W(hwnd);
    if (!w) return 0;
    Window* client = ClientOfChild(w);
    if (!client) return DefWindowProcW(hwnd, message, wParam, lParam);
    MdiClient* c = ClientData(client);
    switch (message) {
    case WM_CHILDACTIVATE:
        Activate(client, hwnd);
        return 0;
    case WM_SETFOCUS:
        // Focus that arrives from outside, as by a click, activates the child. When Activate
        // itself set the focus, the record already names this child and nothing more happens.
        if (c && c->active != hwnd) Activate(client, hwnd);
        return 0;
    case WM_CLOSE:
        SendMessageW(client->handle, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off before
        // comparing.
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW: SendMessageW(client->handle, WM_MDINEXT, 0, 0); return 0;
        case SC_PREVWINDOW: SendMessageW(client->handle, WM_MDINEXT, 0, 1); return 0;
        default: break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
        if (c) {
            if (wParam == SIZE_MAXIMIZED) {
                // A child may set the flag if it is active or if none is, the latter being the
                // moment in MdiChildDestroyed when the next child is maximised.
                if (c->active == hwnd || !c->active) NoteMaximised(client, hwnd, true);
            } else if (c->maximised && c->active == hwnd) {
                // Reached for the active child alone; the old child being restored during a switch
                // must not end the maximised state.
                NoteMaximised(client, hwnd, false);
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        // The new text has to be stored first, since SetFrameTitle reads it from the window.
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        if (c && c->maximised && c->active == hwnd) SetFrameTitle(c);
        return r;
    }
    case WM_MOUSEACTIVATE: {
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        return r;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT DefFrameProcW(HWND frame, HWND clientHandle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* f = W(frame);
    if (!f) return 0;
    Window* client = W(clientHandle);
    MdiClient* c = client ? ClientData(client) : nullptr;
    switch (message) {
    case WM_COMMAND: {
        if (c) {
            UINT id = LOWORD(wParam);
            // Window list ids map to the children by index: with first id 100 and three children,
            // 101 means children[1]. Ids outside the range go on to the tests below.
            if (id >= c->firstId && id < c->firstId + c->children.size()) {
                HWND child = c->children[id - c->firstId];
                SendMessageW(clientHandle, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
                return 0;
            }
            // System command values start at 0xF000. As menu commands they come from the maximised
            // child's buttons, so they go to the active child and not to the frame.
            if (id >= 0xF000 && W(c->active)) {
                SendMessageW(c->active, WM_SYSCOMMAND, id, lParam);
                return 0;
            }
        }
        return DefWindowProcW(frame, message, wParam, lParam);
    }
    case WM_SETFOCUS:
        if (client) SetFocus(clientHandle);
        return 0;
    case WM_SIZE:
        // Keeps the client as large as the frame's client area. The size of a minimised frame is
        // not passed on, which spares the children a useless layout.
        if (client && wParam != SIZE_MINIMIZED) MoveWindow(clientHandle, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_NCACTIVATE:
        if (c && W(c->active)) SendMessageW(c->active, WM_NCACTIVATE, wParam, 0);
        return DefWindowProcW(frame, message, wParam, lParam);
    case WM_SETTEXT:
        if (c) {
            const auto* t = reinterpret_cast<const WCHAR*>(lParam);
            // The text given is the new base title; a null pointer counts as empty. While a child
            // is maximised the composed title is set instead of the plain one.
            c->frameTitle = t ? t : u"";
            c->titleKnown = true;
            if (c->maximised) {
                SetFrameTitle(c);
                return TRUE;
            }
        }
        return DefWindowProcW(frame, message, wParam, lParam);
    default: return DefWindowProcW(frame, message, wParam, lParam);
    }
}

// For the message loop: TRUE means the key was used up and must not be dispatched as well. Without
// Ctrl held, a record or an active child it returns FALSE.
BOOL TranslateMDISysAccel(HWND clientHandle, MSG* msg) {
    Window* client = W(clientHandle);
    MdiClient* c = client ? ClientData(client) : nullptr;
    if (!c || !msg || !W(c->active)) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    if (!(GetKeyState(VK_CONTROL) & 0x8000)) return FALSE;
    switch (msg->wParam) {
    // Posted, so the child closes later from the message loop and not inside this call.
    case VK_F4: PostMessageW(c->active, WM_SYSCOMMAND, SC_CLOSE, 0); return TRUE;
    case VK_F6: case VK_TAB:
        SendMessageW(clientHandle, WM_MDINEXT, 0, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0);
        return TRUE;
    default: return FALSE;
    }
}

HWND CreateMDIWindowW(const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int width,
                      int height, HWND client, HINSTANCE instance, LPARAM param) {
    // The structure lives on the stack; that is enough because SendMessageW returns only after the
    // client has handled the message.
    MDICREATESTRUCTW m{className, title, instance, x, y, width, height, style, param};
    return reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
}

// Places children in a grid that fills the area without overlap and returns how many were placed.
// A list from the caller keeps its order, less the entries that are dead, hidden, minimised or not
// children of this window.
BOOL TileWindows(HWND clientHandle, UINT how, const RECT* rect, UINT count, const HWND* kids) {
    Window* client = W(clientHandle);
    if (!client) return 0;
    std::vector<Window*> list;
    if (kids && count) {
        for (UINT i = 0; i < count; ++i)
            if (Window* k = W(kids[i]); k && k->parent == client && (k->style & WS_VISIBLE) && !(k->style & WS_MINIMIZE))
                list.push_back(k);
    } else {
        ChildrenForLayout(client, list, (how & MDITILE_SKIPDISABLED) != 0, false);
        std::reverse(list.begin(), list.end());  // the active child takes the first place
    }
    if (list.empty()) return 0;
    // A maximised child is restored first; otherwise it would keep its maximised state while being
    // given a tile.
    if (MdiClient* c = ClientData(client); c && c->maximised && W(c->active)) ShowWindow(c->active, SW_RESTORE);
    RECT area = LayoutArea(client, rect);
    int n = static_cast<int>(list.size());
    // Up to three children get a line each, beyond that the square root rounded up. Five children
    // give 3 lines, and the remainder goes to the first ones: 2, 2 and 1.
    int lines = n <= 3 ? n : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    bool columns = !(how & MDITILE_HORIZONTAL);
    int width = area.right - area.left, height = area.bottom - area.top;
    int index = 0;
    for (int line = 0; line < lines; ++line) {
        int inLine = n / lines + (line < n % lines ? 1 : 0);
        for (int k = 0; k < inLine && index < n; ++k, ++index) {
            int x0, x1, y0, y1;
            if (columns) {
                // Both edges come from the same formula, so neighbours share an edge and rounding
                // leaves no gap: 1000 pixels in three columns split at 0, 333, 666 and 1000.
                x0 = area.left + width * line / lines;
                x1 = area.left + width * (line + 1) / lines;
                y0 = area.top + height * k / inLine;
                y1 = area.top + height * (k + 1) / inLine;
            } else {
                y0 = area.top + height * line / lines;
                y1 = area.top + height * (line + 1) / lines;
                x0 = area.left + width * k / inLine;
                x1 = area.left + width * (k + 1) / inLine;
            }
            SetWindowPos(list[static_cast<size_t>(index)]->handle, nullptr, x0, y0, x1 - x0, y1 - y0,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return static_cast<BOOL>(n);
}

WORD CascadeWindows(HWND clientHandle, UINT how, const RECT* rect, UINT count, const HWND* kids) {
    Window* client = W(clientHandle);
    if (!client) return 0;
    std::vector<Window*> list;
    if (kids && count) {
        for (UINT i = 0; i < count; ++i)
            if (Window* k = W(kids[i]); k && k->parent == client && (k->style & WS_VISIBLE) && !(k->style & WS_MINIMIZE))
                list.push_back(k);
    } else {
        // The order stays bottom first. Each window is then placed on top of the one before, so
        // the active child ends in front.
        ChildrenForLayout(client, list, (how & MDITILE_SKIPDISABLED) != 0, false);
    }
    if (list.empty()) return 0;
    if (MdiClient* c = ClientData(client); c && c->maximised && W(c->active)) ShowWindow(c->active, SW_RESTORE);
    RECT area = LayoutArea(client, rect);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int n = static_cast<int>(list.size());
    // Leaves room for the later steps, but keeps at least two thirds of the area. At 800 wide with
    // a step of 24, four children get 800 - 72 = 728, while twenty would get 344 and are given
    // 533.
    int width = std::max(100, (area.right - area.left) - step * (n - 1));
    int height = std::max(60, (area.bottom - area.top) - step * (n - 1));
    width = std::max(width, (area.right - area.left) * 2 / 3);
    height = std::max(height, (area.bottom - area.top) * 2 / 3);
    for (int i = 0; i < n; ++i) {
        // The offset wraps at half the height: with a height of 600 and a step of 24, the
        // fourteenth child (i = 13) gets 312 % 300 = 12.
        int off = (i * step) % std::max(step, (area.bottom - area.top) / 2);
        SetWindowPos(list[static_cast<size_t>(i)]->handle, HWND_TOP, area.left + off, area.top + off, width, height,
                     SWP_NOACTIVATE);
    }
    return static_cast<WORD>(n);
}

// Returns the number of all children, even when it exceeds max; with max 2 and five children, two
// entries are written and 5 comes back. A caller must limit the result before using it as an index
// bound.
int GetMdiWindowList(HWND clientHandle, MdiWindowListEntry* out, int max) {
    Window* client = W(clientHandle);
    MdiClient* c = client ? ClientData(client) : nullptr;
    if (!c) return 0;
    int n = 0;
    for (size_t i = 0; i < c->children.size(); ++i) {
        if (out && n < max)
            out[n] = MdiWindowListEntry{c->children[i], c->firstId + static_cast<UINT>(i), c->children[i] == c->active};
        ++n;
    }
    return n;
}

// The hooks are copied, so the caller's structure need not outlive the call; null removes them.
void SetMdiMenuHooks(const MdiMenuHooks* hooks) { gHooks = hooks ? *hooks : MdiMenuHooks{}; }
