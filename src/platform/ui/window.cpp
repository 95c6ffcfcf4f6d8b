// Windows: the window system's state, creation and destruction (classes are in window_classes.cpp,
// geometry and visibility in window_placement.cpp, the tree in window_tree.cpp, text, longs and
// metrics in window_text.cpp).
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/mdi.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

// Holds the records of all windows in one shared state and builds, measures, invalidates and tears
// down the window tree. CreateWindowExW links a record into the handle map and its parent's child
// list before it sends the creation messages, then looks the handle up again after them, because a
// window procedure may destroy its own window. Destruction runs owned windows first, then releases
// capture, activation and focus, sends the destroy messages and unlinks the tree. Records are only
// marked dead at that point; FreeDeadWindowRecords erases them once no send or modal loop is in
// progress.
std::atomic<State*> gState{nullptr};

// The local static is initialised once even when threads race here. The release store publishes
// the pointer only after the State is fully constructed. Being held by a plain pointer, the State
// is not destroyed at program exit.
State& MakeState() {
    static State* state = [] {
        State* made = new State();
        gState.store(made, std::memory_order_release);
        return made;
    }();
    return *state;
}

// Gives null for a null, unknown or dead handle. Dead records can still be in the map, so finding
// an entry is not enough. Code that has just delivered a message calls this again to learn whether
// the window survived.
Window* W(HWND hwnd) {
    if (!hwnd) return nullptr;
    State& s = S();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end() || it->second->dead) return nullptr;
    return it->second.get();
}

bool IsTopLevel(const Window* w) { return w && w->parent == S().desktop; }

// Climbs until the parent is the desktop. The desktop itself gives null, and a window without a
// parent gives itself.
Window* TopLevelOf(Window* w) {
    while (w && w->parent && w->parent != S().desktop) w = w->parent;
    return w == S().desktop ? nullptr : w;
}

POINT WindowOrigin(const Window* w) {
    if (!w || !w->parent) return {0, 0};
    POINT p = ClientOrigin(w->parent);
    return {p.x + w->rect.left, p.y + w->rect.top};
}

POINT ClientOrigin(const Window* w) {
    if (!w || !w->parent) return {0, 0};
    POINT p = WindowOrigin(w);
    return {p.x + w->client.left, p.y + w->client.top};
}

RECT ScreenRectOf(const Window* w) {
    POINT p = WindowOrigin(w);
    return {p.x, p.y, p.x + (w->rect.right - w->rect.left), p.y + (w->rect.bottom - w->rect.top)};
}

// The size asked for is the client area, so the frame is added first. An owner spanning x 100 to
// 500 and a dialog 200 wide give x = (600 - 200) / 2 = 200. Only the left and top are held at 0 or
// more; a large dialog may still run past the right or bottom edge.
HWND CreateCentredDialog(Window* top, const WCHAR* cls, const WCHAR* title, DWORD style, int clientW, int clientH) {
    RECT wr{0, 0, clientW, clientH};
    AdjustWindowRectEx(&wr, style, FALSE, WS_EX_DLGMODALFRAME);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    RECT centre{0, 0, S().screenW, S().screenH};
    if (top) centre = ScreenRectOf(top);
    const int x = std::max(0, (centre.left + centre.right - w) / 2), y = std::max(0, (centre.top + centre.bottom - h) / 2);
    return CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, cls, title, style, x, y, w, h, H(top), nullptr, nullptr,
                           nullptr);
}

// Draws a sunken field with a 16 pixel arrow button at its right and gives back the part left of
// the button, for the caller to draw the content in.
RECT DrawPopupField(HDC dc, const RECT& r) {
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
    RECT arrow{inner.right - 16, inner.top, inner.right, inner.bottom};
    FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &arrow, EDGE_RAISED, BF_RECT);
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2 - 1;
    // Four rows, 7, 5, 3 and 1 pixels wide, form a triangle pointing down.
    for (int i = 0; i < 4; ++i) {
        RECT line{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
    return {inner.left, inner.top, arrow.left, inner.bottom};
}

bool VisibleChain(const Window* w) {
    for (; w && w != S().desktop; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    // Reaching the desktop means visible. A chain that runs out before it, or a null window,
    // counts as hidden.
    return w != nullptr;
}

// Folds only a to z; accented and other letters keep their case, so keys that differ in those stay
// different.
std::u16string UpperKey(const std::u16string& s) {
    std::u16string r = s;
    for (auto& c : r)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return r;
}

std::u16string FromWide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

void MarkScreenDirty() { S().screenDirty = true; }

// One frame style counts, the thickest first, and the edge styles add to it: a thick frame with a
// client edge gives 4 + 2 = 6.
int BorderWidth(DWORD style, DWORD exStyle) {
    int b = 0;
    if (style & WS_THICKFRAME) b = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) b = 3;
    else if (style & WS_BORDER) b = 1;
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    return b;
}

int CaptionHeight(DWORD style, DWORD exStyle) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; one alone is just a
    // border.
    if ((style & WS_CAPTION) != WS_CAPTION) return 0;
    return (exStyle & WS_EX_TOOLWINDOW) ? 15 : 19;
}

// Takes the window rectangle in r and shrinks it to the client area; it also stores the menu bar's
// height in the window. With a thick frame, a normal caption and no menu or bars, 200 by 100
// becomes left 4, top 23, right 196, bottom 96.
void NcCalcSize(Window* w, RECT* r) {
    if (w->style & WS_MINIMIZE) {
        r->right = r->left;
        r->bottom = r->top;
        return;
    }
    int b = BorderWidth(w->style, w->exStyle);
    r->left += b;
    r->top += b;
    r->right -= b;
    r->bottom -= b;
    r->top += CaptionHeight(w->style, w->exStyle);
    w->menuHeight = 0;
    // Asked for after the borders are taken off, because the bar's height can depend on the width
    // left for it.
    if (!(w->style & WS_CHILD) && w->menu && MenuHooks().height) {
        w->menuHeight = std::max(0, MenuHooks().height(w->handle, w->menu, r->right - r->left));
        r->top += w->menuHeight;
    }
    // A scroll bar takes its 16 pixels only where they fit; in a smaller window the client area
    // keeps the space.
    if (w->vbar.shown && (w->style & WS_VSCROLL) && r->right - r->left >= 16) r->right -= 16;
    if (w->hbar.shown && (w->style & WS_HSCROLL) && r->bottom - r->top >= 16) r->bottom -= 16;
    // A frame larger than the window leaves an empty client area, not an inverted one.
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
}

// Computes the client area relative to the window's own top left corner. With sendNcCalc the
// window procedure may change the result; without it the built-in rule is applied directly and no
// message is sent.
void RecalcClient(Window* w, bool sendNcCalc) {
    NCCALCSIZE_PARAMS p{};
    int cw = w->rect.right - w->rect.left, ch = w->rect.bottom - w->rect.top;
    p.rgrc[0] = {0, 0, cw, ch};
    if (sendNcCalc) Deliver(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
    else NcCalcSize(w, &p.rgrc[0]);
    RECT c = p.rgrc[0];
    // A window procedure can leave any values here, so they are forced inside the window. Left
    // comes before right and top before bottom, because each second clamp uses the first result as
    // its lower bound.
    c.left = std::clamp<LONG>(c.left, 0, cw);
    c.right = std::clamp<LONG>(c.right, c.left, cw);
    c.top = std::clamp<LONG>(c.top, 0, ch);
    c.bottom = std::clamp<LONG>(c.bottom, c.top, ch);
    w->client = c;
}

// The rectangle is in client coordinates and is cut to the client area; null means all of it. The
// erase request is kept for the window as a whole, not per rectangle, and an empty result changes
// nothing.
void InvalidateClientRect(Window* w, const RECT* r, bool erase) {
    if (!w || w->dead) return;
    RECT c{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT x = c;
    if (r) {
        x.left = std::max(r->left, c.left);
        x.top = std::max(r->top, c.top);
        x.right = std::min(r->right, c.right);
        x.bottom = std::min(r->bottom, c.bottom);
    }
    if (x.right <= x.left || x.bottom <= x.top) return;
    auto inside = [](const RECT& a, const RECT& b) {  // a within b
        return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
    };
    std::vector<RECT>& noted = w->invalidRects;
    // A rectangle inside one already noted adds nothing, and a new one removes those it covers:
    // 0,0,50,50 replaces 0,0,10,10. Partly overlapping ones are both kept until InvalidRegion
    // joins them.
    if (!std::any_of(noted.begin(), noted.end(), [&](const RECT& n) { return inside(x, n); })) {
        noted.erase(std::remove_if(noted.begin(), noted.end(), [&](const RECT& n) { return inside(n, x); }), noted.end());
        noted.push_back(x);
        // Many separate pieces: joined now, so that the list stays short.
        if (noted.size() > 16) InvalidRegion(w);
    }
    NotePaintMayWait();
    if (erase) w->erasePending = true;
}

// Moves the noted rectangles into the region and empties the list, so callers get the complete
// invalid area. The result is null when nothing has been noted since the region was last dropped.
// The window keeps ownership of the region.
cairo_region_t* InvalidRegion(Window* w) {
    if (w->invalidRects.empty()) return w->invalid;
    if (!w->invalid) w->invalid = cairo_region_create();
    for (const RECT& x : w->invalidRects) {
        cairo_rectangle_int_t ri{x.left, x.top, x.right - x.left, x.bottom - x.top};
        cairo_region_union_rectangle(w->invalid, &ri);
    }
    w->invalidRects.clear();
    return w->invalid;
}

// Reads both the region and the noted rectangles without joining them, so the window stays
// unchanged. Pieces 10,10,20,20 and 50,50,60,60 give 10,10,60,60; with nothing invalid the box is
// all zero.
RECT InvalidExtents(const Window* w) {
    RECT box{0, 0, 0, 0};
    bool any = false;
    auto join = [&](const RECT& r) {
        // The first piece replaces the zero box; joining with it would stretch the result to the
        // origin.
        if (!any) {
            box = r;
            any = true;
            return;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    };
    if (w->invalid && !cairo_region_is_empty(w->invalid)) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(w->invalid, &e);
        join(RECT{e.x, e.y, e.x + e.width, e.y + e.height});
    }
    for (const RECT& r : w->invalidRects) join(r);
    return box;
}

void DropInvalidArea(Window* w) {
    if (w->invalid) cairo_region_destroy(w->invalid);
    // Cleared so that the next InvalidRegion call creates a new region instead of using the
    // destroyed one.
    w->invalid = nullptr;
    w->invalidRects.clear();
}

void InvalidateAll(Window* w, bool erase, bool frame) {
    if (frame) {
        MarkFrameDirty(w);
    }
    InvalidateClientRect(w, nullptr, erase);
    for (Window* c : w->children) InvalidateAll(c, erase, frame);
    MarkScreenDirty();
}

// The front of the child list is the top of the z-order. A top-level window that is not topmost
// goes just below the leading topmost ones: with T topmost, raising B in T, A, B gives T, B, A.
void RaiseWindow(Window* w) {
    Window* p = w->parent;
    if (!p) return;
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    size_t pos = 0;
    if (IsTopLevel(w) && !(w->exStyle & WS_EX_TOPMOST))
        while (pos < v.size() && (v[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
    v.insert(v.begin() + static_cast<long>(pos), w);
    // owned windows stay above their owner
    if (IsTopLevel(w)) {
        // Collected first because the moves below change the list being read. Each is inserted
        // directly before w, so owned windows keep their order among themselves.
        std::vector<Window*> owned;
        for (Window* o : v)
            if (o->owner == w && o != w) owned.push_back(o);
        for (Window* o : owned) {
            v.erase(std::remove(v.begin(), v.end(), o), v.end());
            auto it = std::find(v.begin(), v.end(), w);
            v.insert(it, o);
        }
    }
    MarkScreenDirty();
}

void MinimisedRect(Window* w, RECT* out) {
    // Minimised windows line up along the bottom of the parent's client area, left to right.
    Window* p = w->parent;
    int pw = p == S().desktop ? S().screenW : p->client.right - p->client.left;
    int ph = p == S().desktop ? S().screenH : p->client.bottom - p->client.top;
    int cw = GetSystemMetrics(SM_CXMINIMIZED), ch = GetSystemMetrics(SM_CYMINIMIZED);
    int slot = 0;
    for (;; ++slot) {
        // Rows hold whole slots only. With a parent 1000 wide and slots of 160, a row is 960 wide
        // and holds six, so slot 7 lands at x 160 in row 1, the second from the bottom. The max
        // keeps the divisor from being zero when the parent is narrower than one slot.
        int x = (slot * cw) % std::max(cw, pw - pw % cw);
        int row = (slot * cw) / std::max(cw, pw - pw % cw);
        RECT cand{x, ph - ch * (row + 1), x + cw, ph - ch * row};
        bool taken = false;
        for (Window* s : p->children)
            if (s != w && (s->style & WS_MINIMIZE) && s->rect.left == cand.left && s->rect.top == cand.top)
                taken = true;
        // The limit ends the search in a crowded parent; the window then shares a place.
        if (!taken || slot > 200) {
            *out = cand;
            return;
        }
    }
}

}  // namespace qnui

using namespace qnui;

// ---------------------------------------------------------------------------------------------
// Creation

static int gDefaultCascade = 0;

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parentHandle, HMENU menu,
                     HINSTANCE instance, void* param) {
    EnsureStarted();
    State& s = S();
    if (!className) return nullptr;
    WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    Window* parent = nullptr;
    Window* owner = nullptr;
    // For a child, parentHandle is the parent and must be live. For other windows the desktop is
    // the parent and the handle only names an owner, raised to its top-level window; a stale
    // handle there leaves the window without an owner.
    if (style & WS_CHILD) {
        parent = W(parentHandle);
        if (!parent) return nullptr;  // a child needs a parent
    } else {
        parent = s.desktop;
        if (parentHandle) {
            owner = W(parentHandle);
            if (owner) owner = TopLevelOf(owner);
        }
        if (!(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows
        else style |= WS_CLIPSIBLINGS;
    }
    if (exStyle & WS_EX_MDICHILD) exStyle &= ~WS_EX_TOPMOST;

    auto win = std::make_unique<Window>();
    Window* w = win.get();
    w->handle = reinterpret_cast<HWND>(s.nextHandle++);
    w->cls = cls;
    w->text = FromWide(windowName);
    // The show, minimise and maximise bits are held back until ShowWindow applies them at the end,
    // so the window is not yet visible while its creation messages run.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    w->proc = cls->proc;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->mdiChild = (exStyle & WS_EX_MDICHILD) != 0;
    // The menu argument carries the control id for a child and a real menu for other windows.
    if (style & WS_CHILD) w->id = reinterpret_cast<uintptr_t>(menu);
    else w->menu = menu;
    w->vbar.shown = (style & WS_VSCROLL) != 0;
    w->hbar.shown = (style & WS_HSCROLL) != 0;

    // One default coordinate replaces both. The steps run 0, 22, 44 up to 198 and then start again
    // at 0, counted across all parents.
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        int step = (gDefaultCascade++ % 10) * 22;
        x = step;
        y = step;
    }
    if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
        int pw = parent == s.desktop ? s.screenW : parent->client.right - parent->client.left;
        int ph = parent == s.desktop ? s.screenH : parent->client.bottom - parent->client.top;
        width = pw * 3 / 4;
        height = ph * 3 / 4;
    }
    // Position and size are bounded separately before they are added; a negative size becomes 0.
    x = std::clamp(x, -kMaxCoordinate, kMaxCoordinate);
    y = std::clamp(y, -kMaxCoordinate, kMaxCoordinate);
    w->rect = {x, y, x + std::clamp(width, 0, kMaxWindowSize), y + std::clamp(height, 0, kMaxWindowSize)};

    // WM_GETMINMAXINFO may adjust the size of a framed window before creation
    if (!(style & WS_CHILD) || (style & WS_THICKFRAME)) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = {s.screenW, s.screenH};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        (void)mmi;
    }

    // The map takes ownership here, while w stays a valid pointer to the same record. This must
    // come before the first message, since W has to find the handle when the window procedure uses
    // it.
    s.windows[reinterpret_cast<uintptr_t>(w->handle)] = std::move(win);
    parent->children.insert(parent->children.begin(), w);
    NotePaintMayWait();
    if (IsTopLevel(w) && !(exStyle & WS_EX_TOPMOST)) RaiseWindow(w);

    // A copy, so that the name pointer in cs does not depend on the class record while the
    // creation messages run.
    std::u16string clsName = cls->name;
    CREATESTRUCTW cs{param, instance, menu, parentHandle, height, width, y, x,
                     static_cast<LONG>(style), w->text.c_str(), clsName.c_str(), exStyle};
    HWND handle = w->handle;
    // Zero from WM_NCCREATE refuses the window. The handle is checked before destroying, as the
    // procedure may have done that already.
    if (!Deliver(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (W(handle)) DestroyWindow(handle);
        return nullptr;
    }
    if (!W(handle)) return nullptr;
    // The client area and surface are set up before WM_CREATE, so its handler can measure the
    // window and place children in it.
    RecalcClient(w, true);
    EnsureSurface(w);
    MarkFrameDirty(w);
    InvalidateClientRect(w, nullptr, true);
    if (Deliver(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (W(handle)) DestroyWindow(handle);
        return nullptr;
    }
    if (!W(handle)) return nullptr;
    w->created = true;
    // The first size and move notifications, as a window that was just laid out gets them.
    Deliver(w, WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (!W(handle)) return nullptr;
    Deliver(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (!W(handle)) return nullptr;
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parent)
        Deliver(parent, WM_PARENTNOTIFY, MAKELONG(WM_CREATE, static_cast<WORD>(w->id)),
                reinterpret_cast<LPARAM>(handle));
    if (!W(handle)) return nullptr;
    // ShowWindow makes the window visible as it changes its state, so one created without
    // WS_VISIBLE is hidden again afterwards. Maximise wins when both bits are set.
    if (style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        ShowWindow(handle, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED);
        if (!(style & WS_VISIBLE)) ShowWindow(handle, SW_HIDE);
    } else if (style & WS_VISIBLE) {
        // A child is shown without being activated.
        ShowWindow(handle, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    }
    // Showing the window also runs its procedure, so the handle may be gone by now.
    return W(handle) ? handle : nullptr;
}

HWND CreateWindowUtf8(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                      int x, int y, int width, int height, HWND parent, HMENU menu,
                      HINSTANCE instance, void* param) {
    // Both converted strings are locals that live until the call returns, as only pointers into
    // them are passed on. A null window name is passed on as null.
    const std::u16string c = qnos::Utf8ToUtf16(className ? className : "");
    const std::u16string n = qnos::Utf8ToUtf16(windowName ? windowName : "");
    return CreateWindowExW(exStyle, c.c_str(), windowName ? n.c_str() : nullptr, style, x, y, width,
                           height, parent, menu, instance, param);
}

BOOL IsWindow(HWND hwnd) { return W(hwnd) != nullptr; }

// ---------------------------------------------------------------------------------------------
// Destruction

static void SendDestroyPostOrder(Window* w, UINT msg) {
    // Works on a copy, because a procedure that handles the message may add or remove children.
    // Those that died meanwhile are skipped.
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (!c->dead) SendDestroyPostOrder(c, msg);
    Deliver(w, msg, 0, 0);
}

static void FreeTree(Window* w) {
    State& s = S();
    // Copied because each child takes itself out of w->children as it is freed.
    for (Window* c : std::vector<Window*>(w->children)) FreeTree(c);
    w->children.clear();
    if (w->parent) {
        auto& v = w->parent->children;
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
    }
    // Timers, queued messages and notification icons are tied to the handle, so they go before the
    // record is marked dead.
    RemoveWindowTimers(w->handle);
    RemoveWindowMessages(w->handle);
    RemoveWindowNotifyIcons(w->handle);
    if (s.focus == w->handle) s.focus = nullptr;
    if (s.active == w->handle) s.active = nullptr;
    if (s.capture == w->handle) s.capture = nullptr;
    if (s.lastMouseHwnd == w->handle) s.lastMouseHwnd = nullptr;
    if (w->surface) cairo_surface_destroy(w->surface);
    w->surface = nullptr;
    DropInvalidArea(w);
    // The record stays in the map, so pointers to it that are still in use further up the call
    // stack can be read; W no longer finds it.
    w->dead = true;
    ++s.deadRecords;
    // Surviving windows must not keep an owner pointer to a record that will be erased later.
    for (auto& [h, other] : s.windows)
        if (other->owner == w) other->owner = nullptr;
}

namespace qnui {
void FreeDeadWindowRecords() {
    State& s = S();
    // Waits until no message is being delivered and no modal loop runs, since code inside those
    // may still hold Window pointers.
    if (s.deadRecords == 0 || s.sendDepth != 0 || s.modalDepth != 0) return;
    // Handles are never given out twice, so a stale handle still finds nothing once its record
    // is gone.
    std::erase_if(s.windows, [](const auto& entry) { return entry.second->dead; });
    s.deadRecords = 0;
}
}  // namespace qnui

// Counts dead records too until they are erased.
int64_t GetWindowRecordCount() { return static_cast<int64_t>(S().windows.size()); }

namespace qnui {
void DestroyWindowTree(Window* w) {
    State& s = S();
    HWND handle = w->handle;
    // Set before anything is sent, so that a DestroyWindow call for the same window from one of
    // its handlers returns FALSE instead of starting again.
    w->destroying = true;
    // owned windows go first
    std::vector<HWND> owned;
    // Handles are collected first because destroying a window runs procedures that may change the
    // map. Destroying one may also take another with it, which the W check below catches.
    for (auto& [h, o] : s.windows)
        if (!o->dead && o->owner == w && !o->destroying) owned.push_back(o->handle);
    for (HWND o : owned)
        if (W(o)) DestroyWindow(o);
    if (!W(handle)) return;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (wasVisible) {
        w->style &= ~WS_VISIBLE;
        MarkScreenDirty();
        // The rect is already in the parent's client coordinates, so it marks just the area that
        // was covered.
        if (w->parent && w->parent != s.desktop && !w->parent->destroying) InvalidateClientRect(w->parent, &w->rect, true);
    }
    // Capture, activation and focus are moved away while the tree is still linked, because IsChild
    // needs the links to tell whether the holder lies inside it.
    if (s.capture && (s.capture == handle || IsChild(handle, s.capture))) ReleaseCaptureOf(s.capture);
    if (IsTopLevel(w) && s.active == handle) ActivateNextAfter(w);
    if (s.focus && (s.focus == handle || IsChild(handle, s.focus))) ClearFocusInside(w);
    Window* parent = w->parent;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && parent && !parent->destroying)
        Deliver(parent, WM_PARENTNOTIFY, MAKELONG(WM_DESTROY, static_cast<WORD>(w->id)),
                reinterpret_cast<LPARAM>(handle));
    if (parent && IsMdiClient(parent) && !parent->destroying) MdiChildDestroyed(parent, w);
    // Two separate passes over the tree. For parent P with child C the order is WM_DESTROY to C,
    // then P, then WM_NCDESTROY to C, then P. Only after both is the tree unlinked, so handlers
    // can still use their handles.
    SendDestroyPostOrder(w, WM_DESTROY);
    SendDestroyPostOrder(w, WM_NCDESTROY);
    FreeTree(w);
    MarkScreenDirty();
}
}  // namespace qnui

BOOL DestroyWindow(HWND hwnd) {
    Window* w = W(hwnd);
    // Refuses dead or unknown handles, the desktop, and a window whose destruction has already
    // begun.
    if (!w || w == S().desktop || w->destroying) return FALSE;
    DestroyWindowTree(w);
    return TRUE;
}
