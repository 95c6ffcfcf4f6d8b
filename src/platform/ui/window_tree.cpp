// The window tree: parents, children and z-order, enumeration, look-ups by id, class or
// title, and the window under a point.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/ui/mdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

using namespace qnui;

// ---------------------------------------------------------------------------------------------
// Tree

HWND GetDesktopWindow() {
    // The start-up must come first, as the desktop pointer is null in a fresh state.
    EnsureStarted();
    return S().desktop->handle;
}

HWND GetParent(HWND hwnd) {
    Window* w = W(hwnd);
    if (!w) return nullptr;
    // WS_CHILD decides which link is followed. A top-level window without an owner gives null,
    // although its parent in the tree is the desktop.
    if (w->style & WS_CHILD) return H(w->parent);
    return H(w->owner);
}

HWND SetParent(HWND child, HWND newParent) {
    Window* w = W(child);
    // A null new parent means the desktop, which makes the window top-level.
    Window* p = newParent ? W(newParent) : S().desktop;
    if (!w || !p || w == p) return nullptr;
    for (Window* a = p; a; a = a->parent)
        if (a == w) return nullptr;  // no cycles
    // Never null here: only the desktop has no parent, and the loop above refuses to move it
    // because each chain of parents ends there.
    Window* old = w->parent;
    auto& v = old->children;
    // Removed before it is inserted again, so a window given the parent it already has is listed
    // once and simply comes to the front.
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    w->parent = p;
    p->children.insert(p->children.begin(), w);
    NotePaintMayWait();
    // The style must follow the tree, since GetParent and IsChild go by WS_CHILD. The rectangle
    // keeps its numbers, which now count from the new parent's client area.
    if (p == S().desktop) w->style &= ~WS_CHILD;
    else w->style = (w->style | WS_CHILD) & ~WS_POPUP;
    MarkScreenDirty();
    return H(old);
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Window* w = W(hwnd);
    if (!w || w == S().desktop) return nullptr;
    switch (flags) {
    // Unlike GetParent, this gives the desktop for a top-level window, never the owner.
    case GA_PARENT: return H(w->parent);
    case GA_ROOT: return H(TopLevelOf(w));
    // Climbs to the top-level window, then along the owners. For a button in a dialog owned by a
    // main window, GA_ROOT gives the dialog and this gives the main window.
    case GA_ROOTOWNER: {
        Window* t = TopLevelOf(w);
        while (t && t->owner) t = t->owner;
        return H(t);
    }
    default: return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = W(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
    if (relation == GW_OWNER) return H(w->owner);
    // Owned windows are top-level, so the desktop's children are searched, topmost first, for one
    // that is visible and enabled.
    if (relation == GW_ENABLEDPOPUP) {
        for (Window* o : S().desktop->children)
            if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return H(o);
        return nullptr;
    }
    // The desktop has no siblings. Past this point the sibling list holds at least the window
    // itself, so front() and back() are valid.
    if (!w->parent) return nullptr;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (relation) {
    case GW_HWNDFIRST: return H(v.front());
    case GW_HWNDLAST: return H(v.back());
    // Next means further down the z-order, as the list runs from the topmost window to the lowest.
    case GW_HWNDNEXT: return (it + 1 < v.end()) ? H(*(it + 1)) : nullptr;
    case GW_HWNDPREV: return (it != v.begin()) ? H(*(it - 1)) : nullptr;
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    Window* w = hwnd ? W(hwnd) : (EnsureStarted(), S().desktop);
    if (!w || w->children.empty()) return nullptr;
    return H(w->children.front());
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* p = W(parent);
    Window* w = W(hwnd);
    if (!p || !w) return FALSE;
    // only the chain of child windows counts: an owned pop-up is not a child of its owner
    for (Window* a = w; a && (a->style & WS_CHILD); a = a->parent)
        if (a->parent == p) return TRUE;
    return FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM data) {
    EnsureStarted();
    if (!proc) return FALSE;
    // The handles are copied first because the callback may create, destroy or reorder windows,
    // which would upset a walk over the live list. W(h) then skips those destroyed meanwhile;
    // windows made meanwhile are not visited.
    std::vector<HWND> list;
    for (Window* w : S().desktop->children) list.push_back(w->handle);
    for (HWND h : list)
        if (W(h) && !proc(h, data)) return FALSE;
    return TRUE;
}

static void CollectDescendants(Window* w, std::vector<HWND>& out) {
    for (Window* c : w->children) {
        // Each child comes before its own descendants, and those before its next sibling: A
        // holding A1, followed by B, gives A, A1, B.
        out.push_back(c->handle);
        CollectDescendants(c, out);
    }
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
    Window* w = parent ? W(parent) : (EnsureStarted(), S().desktop);
    if (!w || !proc) return FALSE;
    std::vector<HWND> list;
    CollectDescendants(w, list);
    for (HWND h : list)
        if (W(h) && !proc(h, data)) return FALSE;
    return TRUE;
}

HWND FindWindowW(const WCHAR* className, const WCHAR* windowName) {
    EnsureStarted();
    // Class names are matched through the upper-cased key, so case does not count; the title below
    // must match exactly. A null argument matches any window.
    std::u16string key = className ? UpperKey(className) : std::u16string();
    for (Window* w : S().desktop->children) {
        if (className && w->cls->key != key) continue;
        if (windowName && w->text != windowName) continue;
        return w->handle;
    }
    return nullptr;
}

HWND GetDlgItem(HWND parent, int id) {
    Window* p = W(parent);
    if (!p) return nullptr;
    // Looks at direct children only, and the topmost wins when ids repeat. The stored id is
    // narrowed to int, so one given as -1 is found again.
    for (Window* c : p->children)
        if (static_cast<int>(c->id) == id) return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = W(hwnd);
    // For a window that is not a child the field can hold a menu, so 0 is given instead.
    return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

static Window* ChildAt(Window* w, POINT screen, bool skipDisabled) {
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        RECT r = ScreenRectOf(c);
        // The right and bottom edges are outside, so two windows that touch never both claim a
        // point.
        if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
        if ((c->style & WS_DISABLED) && skipDisabled && (c->style & WS_CHILD)) return nullptr;
        // only descend when the point is inside the client area
        POINT co = ClientOrigin(c);
        RECT cr{co.x, co.y, co.x + c->client.right - c->client.left, co.y + c->client.bottom - c->client.top};
        // A point on the frame, or anywhere in a disabled window, belongs to the window itself and
        // its children are not searched.
        if (screen.x >= cr.left && screen.x < cr.right && screen.y >= cr.top && screen.y < cr.bottom &&
            !(c->style & WS_DISABLED)) {
            Window* deeper = ChildAt(c, screen, skipDisabled);
            if (deeper) return deeper;
        }
        // The topmost window under the point ends the search; siblings below it are not tried.
        return c;
    }
    return nullptr;
}

HWND WindowFromPoint(POINT screenPoint) {
    EnsureStarted();
    Window* w = ChildAt(S().desktop, screenPoint, false);
    return w ? w->handle : S().desktop->handle;
}

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
    Window* p = W(parent);
    if (!p) return nullptr;
    POINT co = ClientOrigin(p);
    // ScreenRectOf gives screen coordinates, so the point is moved there before the children are
    // compared.
    POINT sp{co.x + clientPoint.x, co.y + clientPoint.y};
    // Goes one level down only, and unlike WindowFromPoint it counts hidden children too.
    for (Window* c : p->children) {
        RECT r = ScreenRectOf(c);
        if (sp.x >= r.left && sp.x < r.right && sp.y >= r.top && sp.y < r.bottom) return c->handle;
    }
    RECT cr;
    // With no child hit, a point inside the client area gives the parent, and one outside it gives
    // null.
    GetClientRect(parent, &cr);
    if (clientPoint.x >= 0 && clientPoint.y >= 0 && clientPoint.x < cr.right && clientPoint.y < cr.bottom)
        return parent;
    return nullptr;
}
