// Window tree utilities, the live-window check, mouse state and saved window placements.
#include "windows/window_utils.h"

#include <cstdlib>
#include <cstring>

#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "platform/ui/input.h"
#include "platform/ui/mdi.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/window_table.h"

// Walks view trees from parent to child, and walks native windows in z-order, turning handles into
// framework objects through the window table. The liveness check joins both: it searches the tree
// under each framework window it meets for the wanted view. Saved placements live in a fixed array
// that is cleared on first use, filled from the settings document and changed in memory by
// SaveWindowRect. While the flag below is set, SaveWindowRect reports success but stores nothing.
bool gDestroyingFramedWindow = false;

int IsDescendantOrSelf(CView* view, CView* target) {
    if (!view) return 0;
    if (view == target) return 1;
    for (CView* c = view->FirstChild(); c; c = c->NextSibling())
        if (IsDescendantOrSelf(c, target)) return 1;
    return 0;
}

// Follows the active-child links to their end; a view without an active child is its own answer,
// and null gives null.
CView* DeepestActiveChild(CView* view) {
    CView* last = view;
    for (CView* v = view ? view->ActiveChild() : nullptr; v; v = v->ActiveChild()) last = v;
    return last;
}

// Visits a view before its children. A callback result of 0 ends the whole walk, not just the
// branch, because each level tests result before going on.
int ForEachDescendant(CView* view, ViewWalkProc callback, void* data) {
    if (!view) return 1;
    int result = callback(view, data);
    for (CView* c = view->FirstChild(); c && result; c = c->NextSibling()) result = ForEachDescendant(c, callback, data);
    return result;
}

namespace {

struct AliveSearch {
    CView* target;
    bool found;
};

int CheckAlive(CWin* window, void* data) {
    auto* s = static_cast<AliveSearch*>(data);
    if (IsDescendantOrSelf(window, s->target)) {
        s->found = true;
        return 1;
    }
    return 0;
}

// Walks the framework windows among the children of a native window, in z-order.
bool WalkChildren(HWND parent, AppWindowProc callback, void* data, int* count) {
    // A null parent starts at the topmost window of the desktop. The next handle is taken from h
    // after the callback, so the callback must leave h in existence for the walk to continue.
    for (HWND h = GetTopWindow(parent); h; h = GetWindow(h, GW_HWNDNEXT)) {
        CWin* w = FindWindowObject(h);
        if (!w) continue;
        ++*count;
        // Exactly 1 stops the walk; the stopping window is already counted.
        if (callback(w, data) == 1) return true;
    }
    return false;
}

}  // namespace

// Children of the MDI client are not top-level windows, so they get a walk of their own before the
// desktop's. The result is the number of framework windows visited, up to and including one that
// stopped the walk.
int ForEachAppWindow(AppWindowProc callback, void* data) {
    if (!gApplication || !gFrameWindowHandle || !callback) return 0;
    int count = 0;
    if (gMdiClient && WalkChildren(gMdiClient, callback, data, &count)) return count;
    WalkChildren(nullptr, callback, data, &count);
    return count;
}

int IsWindowAlive(CView* view) {
    // Must come before the dynamic_cast below, which reads the object itself; the tree search only
    // compares the target's address.
    if (!view || !IsHandlerAlive(view)) return 0;
    AliveSearch search{view, false};
    if (gApplication && gFrameWindowHandle) {
        ForEachAppWindow(&CheckAlive, &search);
    } else {
        // without a frame every framework window of the desktop counts as the application's
        int count = 0;
        WalkChildren(nullptr, &CheckAlive, &search, &count);
    }
    if (search.found) return 1;
    // an embedding parent found through the window table
    if (auto* win = dynamic_cast<CWin*>(view); win && win->IsClass(102) && win->GetHWND() &&
                                               FindWindowObject(win->GetHWND()) == win)
        return 1;
    return 0;
}

int IsWindowAlive(const HandlerRef& ref) {
    CCommandHandler* handler = ResolveHandlerRef(ref);
    auto* view = dynamic_cast<CView*>(handler);
    return view ? IsWindowAlive(view) : 0;
}

// Right and bottom edges count as inside, unlike the Win32 PtInRect: with left 0 and right 10, x =
// 10 is a hit.
int PointInRect(int x, int y, const RECT& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

bool GetStandardMessage(int n, std::string* out, int max) {
    if (n < 1 || n > 41 || !out) return false;
    if (!HookedListString(621, n, out)) return false;
    // A negative max means no limit; otherwise the text is cut to max bytes.
    if (max >= 0 && out->size() > static_cast<size_t>(max)) out->resize(static_cast<size_t>(max));
    return true;
}

POINT GetMousePos() {
    POINT p{0, 0};
    GetCursorPos(&p);
    return p;
}

// Milliseconds to units of 16 ms, rounded down: 500 becomes 31.
int32_t GetDoubleClickTicks() { return static_cast<int32_t>(GetDoubleClickTime() / 16); }

bool IsMouseDown() {
    // GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is
    // the right.
    int vk = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

bool WaitMouseMoved() {
    POINT start = GetMousePos();
    while (IsMouseDown()) {
        POINT p = GetMousePos();
        // Exactly 8 pixels is not yet a move; 9 on either axis is. The button is asked again so
        // that a release in the meantime answers false.
        if (std::abs(p.x - start.x) > 8 || std::abs(p.y - start.y) > 8) return IsMouseDown();
    }
    return false;
}

ShortRect RectToShortRect(const RECT& r) {
    return ShortRect{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
                     static_cast<int16_t>(r.right)};
}

RECT ShortRectToRect(const ShortRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// ---------------------------------------------------------------------------------------------
// Placements

namespace {

struct Placement {
    int16_t key;
    ShortRect rect;
    int32_t value;
    uint16_t flags;
};

Placement gPlacements[kPlacementEntries];
bool gPlacementsLoaded = false;

void ClearPlacements() {
    for (Placement& p : gPlacements) p = Placement{-1, ShortRect{-1, -1, -1, -1}, -1, 0xFFFF};
    gPlacementsLoaded = true;
}

void EnsurePlacements() {
    if (!gPlacementsLoaded) ClearPlacements();
}

int16_t BE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

Placement* FindPlacement(int16_t key) {
    EnsurePlacements();
    // -1 marks free entries, so looking it up would match one of those.
    if (key == -1) return nullptr;
    for (Placement& p : gPlacements)
        if (p.key == key) return &p;
    return nullptr;
}

}  // namespace

void LoadWindowPlacementsFromBytes(const uint8_t* bytes, size_t length) {
    ClearPlacements();
    if (!bytes) return;
    if (length > static_cast<size_t>(kPlacementBytes)) length = kPlacementBytes;
    // only whole entries are taken; a cut-off last entry stays free
    size_t whole = length / kPlacementEntrySize;
    for (size_t i = 0; i < whole; ++i) {
        const uint8_t* e = bytes + i * kPlacementEntrySize;
        Placement& p = gPlacements[i];
        // Numbers are big-endian, so bytes 01 2C read as 300. Bytes 2 and 3 of an entry are passed
        // over.
        p.key = BE16(e);
        p.rect.top = BE16(e + 4);
        p.rect.left = BE16(e + 6);
        p.rect.bottom = BE16(e + 8);
        p.rect.right = BE16(e + 10);
        p.value = static_cast<int32_t>((static_cast<uint32_t>(e[12]) << 24) | (static_cast<uint32_t>(e[13]) << 16) |
                                       (static_cast<uint32_t>(e[14]) << 8) | e[15]);
        // Low byte first, unlike the other fields: bytes 00 20 give 0x2000, the bit
        // IsSavedMaximized tests.
        p.flags = static_cast<uint16_t>(e[16] | (e[17] << 8));  // kept in machine order
    }
}

void LoadWindowPlacements() {
    // Cleared first, so a missing document or resource leaves an empty table instead of older
    // placements.
    ClearPlacements();
    CResourceFile* document = GetSettingsDocument();
    if (!document) return;
    MemHandle handle = document->GetResource(MakeFourCC('W', 'p', 'l', 'a'), 129);
    if (!handle) return;
    int32_t size = static_cast<int32_t>(GetHandleLength(handle));
    if (size > 0) {
        const uint8_t* data = static_cast<const uint8_t*>(LockHandle(handle));
        if (data) LoadWindowPlacementsFromBytes(data, static_cast<size_t>(size));
        UnlockHandle(handle);
    }
    document->ReleaseResource(&handle);
}

// An empty or inverted rectangle also returns 1 and leaves the stored one alone; 0 means that the
// key is new and no entry is free.
int SaveWindowRect(int16_t key, const RECT& rect, int32_t value) {
    if (rect.left >= rect.right || rect.top >= rect.bottom || gDestroyingFramedWindow) return 1;
    // This lookup also initialises the array, which the search for a free entry relies on: before
    // that its keys are 0, not -1.
    Placement* p = FindPlacement(key);
    if (!p) {
        for (Placement& q : gPlacements)
            if (q.key == -1) {
                p = &q;
                p->key = key;
                break;
            }
    }
    if (!p) return 0;
    p->rect = RectToShortRect(rect);
    p->value = value;
    return 1;
}

// Either output may be null, and both stay untouched when the key has no entry.
int GetSavedWindowRect(int16_t key, RECT* rect, int32_t* value) {
    Placement* p = FindPlacement(key);
    if (!p) return 0;
    if (rect) *rect = ShortRectToRect(p->rect);
    if (value) *value = p->value;
    return 1;
}

int IsSavedMaximized(int16_t key) {
    Placement* p = FindPlacement(key);
    return p && (p->flags & 0x2000) ? 1 : 0;
}

int IsSavedMinimized(int16_t key) {
    Placement* p = FindPlacement(key);
    return p && (p->flags & 0x4000) ? 1 : 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The first row carries class id 102, the one IsWindowAlive asks for; the table is static, so the
// returned pointer stays valid.
const PropertyTableEntry* CEmbeddingParent::GetPropertyTable() const {
    static const PropertyTableEntry kTable[] = {
        {"CEmbeddingParent", propCString, 0, 0, 102},
        QN_CWIN_PROPERTY_ROWS,
        {"", 0, 0, 0, 0},
    };
    return kTable;
}
#pragma GCC diagnostic pop
