// CView: the view tree (attaching, activation, hiding, commands and focus between panes), the
// framework's window class and the free functions on screen areas and window trees. CWin lives in
// win.cpp (creation, coordinates, scrolling, sizing), win_paint.cpp (drawing and tracking) and
// win_proc.cpp (the window procedure).
#include "windows/view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/mdi.h"
#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/services/address_utils.h"
#include "windows/application.h"
#include "windows/menu_fonts.h"
#include "windows/menu_state.h"
#include "windows/print_pages.h"
#include "windows/timer_task.h"
#include "windows/line_height.h"
#include "windows/view_internal.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"


// Maintains the tree of views and offers helpers for placing and finding windows. Views are linked
// by parent, first-child and sibling pointers; Attach appends to a parent's list, Unlink takes a
// view out, and destruction disposes of the children first. The active path runs down from the
// root through activeChild_, which Focus sets from a view upwards and DoCommand uses to move
// between panes. The free functions work on native window handles and map them to framework
// objects with FindWindowObject. The globals here hold pointer, sizing and activation state shared
// with other window code.
CWin* gWindowBeingCreated = nullptr;
CWin* gHoverWindow = nullptr;
CWin* gMouseDownWindow = nullptr;
POINT gClickPoint = {0, 0};
POINT gMouseUpPoint = {0, 0};
int32_t gMouseUpTicks = 0;
bool gRightButtonDown = false;
bool gRightClick = false;
bool gInSizeMove = false;
bool gPendingMove = false;
bool gPendingSize = false;
bool gShowingWindow = false;
bool gClosingWindow = false;
bool gKeepActive = false;
int gLineHeight = 13;

namespace {
bool gLineHeightWanted = false;
}  // namespace

// Only records the request; the next LineHeight call does the measuring.
void NeedLineHeight() { gLineHeightWanted = true; }

// The first measure of text loads and registers the fonts: a run that never shows a menu of
// colours (every scheduled run) does not pay for it.
int LineHeight() {
    if (gLineHeightWanted) {
        // Cleared before measuring, so a failed attempt is not repeated on each call; the former
        // height, 13 at the start, then stays until NeedLineHeight is called again.
        gLineHeightWanted = false;
        // Measured on a memory context: a frame's own would give it pixels of the whole work area,
        // which a frame kept minimised (one window per report) never shows.
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc) {
            SIZE size{};
            if (GetTextExtentPointUtf8(dc, "H", 1, &size) && size.cy > 0) gLineHeight = size.cy;
            DeleteDC(dc);
        }
    }
    return gLineHeight;
}

namespace view_detail {
const char16_t kWindowClass[] = u"ZWWindow";
UINT gWheelMessageId = 0;
}  // namespace view_detail

namespace {

bool gClassRegistered = false;

}  // namespace

using view_detail::AsWin;
using view_detail::EmptyRect;
using view_detail::MessageTicks;
using view_detail::NativeAncestor;
using view_detail::gWheelMessageId;
using view_detail::kWindowClass;

// ---------------------------------------------------------------------------------------------
// Registration

bool RegisterFrameworkWindowClass(HINSTANCE instance) {
    // asked of the window system each time: a restarted window system has forgotten its classes
    WNDCLASSW existing{};
    if (!GetClassInfoW(instance, kWindowClass, &existing)) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &StaticWindowProc;
        cls.cbWndExtra = 4;
        cls.hInstance = instance;
        // Windows takes a system colour as a class brush when its index is raised by one;
        // COLOR_WINDOW is 5.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1));  // the window colour
        cls.lpszClassName = kWindowClass;
        if (!RegisterClassW(&cls)) return false;
    }
    gClassRegistered = true;
    // The number of a registered message is assigned at run time, so it has to be asked for before
    // the window procedure can compare against it.
    gWheelMessageId = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    return true;
}

void UnregisterFrameworkWindowClass() {
    if (!gClassRegistered) return;
    UnregisterClassW(kWindowClass, nullptr);
    gClassRegistered = false;
}

// ---------------------------------------------------------------------------------------------
// CView

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry* CView::GetPropertyTable() const {
    // The row with the empty name ends the table. The first row carries the class number that
    // IsClass answers to, here 74.
    static const PropertyTableEntry kTable[] = {
        {"CView", propCString, 0, 0, 74},
        {"WhichView", propShort, QN_PROPERTY_OFFSET(CView, whichView_), 0, 1},
        {"WindowFrameAttrs", propShort, QN_PROPERTY_OFFSET(CView, viewFrameAttrs_), 0, 77},
        {"", 0, 0, 0, 0},
    };
    return kTable;
}

const PropertyTableEntry* CWin::GetPropertyTable() const {
    static const PropertyTableEntry kTable[] = {
        {"CWin", propCString, 0, 0, 76},
        QN_CWIN_PROPERTY_ROWS,
        {"WindowFrameAttrs", propShort, QN_PROPERTY_OFFSET(CWin, viewFrameAttrs_), 0, 77},
        {"", 0, 0, 0, 0},
    };
    return kTable;
}
#pragma GCC diagnostic pop

bool CView::IsClass(int32_t classId) const { return classId == 74 || CCommandHandler::IsClass(classId); }
bool CWin::IsClass(int32_t classId) const { return classId == 76 || CView::IsClass(classId); }

CView::CView() = default;

// Children go first, while this view is still linked to its parent. The mouse-down window is
// compared as a CView pointer because the CWin part of the object is already destroyed at this
// point.
CView::~CView() {
    DisposeChildren();
    Unlink();
    if (gMouseDownWindow == static_cast<CView*>(this)) gMouseDownWindow = nullptr;
}

// A disposed child normally unlinks itself in its destructor, which moves firstChild_ on. If it is
// still first, unlinking it here is what lets the loop end; such a child lives on without a
// parent.
void CView::DisposeChildren() {
    while (firstChild_) {
        CView* child = firstChild_;
        child->Dispose();
        if (firstChild_ == child) child->Unlink();  // a child that stayed is unlinked by force
    }
}

// Works on a view without parent or siblings too, as all the links are then null. The view's own
// children stay attached to it.
void CView::Unlink() {
    if (parent_) {
        if (parent_->activeChild_ == this) parent_->activeChild_ = nullptr;
        if (parent_->firstChild_ == this) parent_->firstChild_ = nextSibling_;
    }
    if (prevSibling_) prevSibling_->nextSibling_ = nextSibling_;
    if (nextSibling_) nextSibling_->prevSibling_ = prevSibling_;
    parent_ = nextSibling_ = prevSibling_ = nullptr;
}

// Writes this view's own record first, then the children in sibling order inside one group; a view
// without children writes no group. The first error ends the writing at once.
StatusCode CView::WriteProperties(CPropListStream* stream) {
    StatusCode status = CCommandHandler::WriteProperties(stream);
    if (status || !firstChild_) return status;
    if ((status = stream->BeginGroup()) != 0) return status;
    for (CView* c = firstChild_; c; c = c->nextSibling_)
        if ((status = c->WriteProperties(stream)) != 0) return status;
    return stream->EndGroup();
}

StatusCode CView::AddChildObject(CPropertyRoot** child) {
    if (!child || !*child || !IsKindOfClass(*child, 74)) return kErrRefused;
    return 0;
}

// Moves the view to the end of the parent's child list. The view's own child list starts empty
// again, so attach a view before giving it children. A null parent makes it a root.
void CView::Attach(int16_t whichView, CView* parent, CCommandHandler* nextHandler) {
    Unlink();
    whichView_ = whichView;
    active_ = false;
    activeChild_ = nullptr;
    firstChild_ = nullptr;
    parent_ = parent;
    if (parent) {
        // Walking the address of the link lets the same assignment serve an empty list, where it
        // sets firstChild_, and a filled one, where it sets the last sibling's nextSibling_.
        CView** link = &parent->firstChild_;
        CView* last = nullptr;
        while (*link) {
            last = *link;
            link = &(*link)->nextSibling_;
        }
        *link = this;
        prevSibling_ = last;
    }
    SetNextHandler(nextHandler);
}

void CView::Activate() {
    active_ = true;
    for (CView* c = firstChild_; c; c = c->nextSibling_) c->Activate();
}

void CView::Deactivate() {
    active_ = false;
    for (CView* c = firstChild_; c; c = c->nextSibling_) c->Deactivate();
}

void CView::Hide() {
    if (!shown_) return;
    shown_ = false;
    Invalidate();
}

void CView::Unhide() {
    if (shown_) return;
    shown_ = true;
    Invalidate();
}

namespace {
// A local static is built on first use, so hooks can be set during start-up whatever order the
// files' globals are initialised in.
PrintHooks& Hooks() {
    static PrintHooks hooks;
    return hooks;
}
}  // namespace

void SetPrintHooks(const PrintHooks& hooks) { Hooks() = hooks; }
const PrintHooks& GetPrintHooks() { return Hooks(); }
// Without a hook for it, printing counts as not cancelled.
bool PrintCancelled() { return Hooks().cancelled && Hooks().cancelled(); }

// The job itself belongs to the printing layer; the Control key's state goes with it.
void CView::Print(int withDialog) {
    if (!GetFrameworkFlag2() || !Hooks().print) return;
    Hooks().print(this, (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0, withDialog);
}

// Each level zeroes the values and asks its parent, so the answer comes from the nearest ancestor
// that overrides this, or is zero for both.
void CView::GetContextValues(int32_t* first, int32_t* second) {
    if (!first || !second) return;
    *first = 0;
    *second = 0;
    if (parent_) parent_->GetContextValues(first, second);
}

// Makes each ancestor point at the child on the way to this view. For root, A and B nested in that
// order, B's Focus sets A's active child to B and the root's to A. B's own active child is
// untouched.
int CView::Focus() {
    for (CView* v = this; v->parent_; v = v->parent_) v->parent_->activeChild_ = v;
    return 1;
}

void CView::DoKey(int character, int keyCode) {
    // The low byte of keyCode is the virtual key. Control with Tab becomes command 110, which
    // DoCommand answers by moving to the next pane.
    if ((keyCode & 0xFF) == VK_TAB && gControlDown) {
        PostCommand(110, 0);
        return;
    }
    CCommandHandler::DoKey(character, keyCode);
}

namespace {

struct NextPaneSearch {
    CView* from;
    bool passed;
    CView* first;
    CView* after;
};

// Returns 1 to go on and 0 to stop the walk. The starting view is recognised before the other
// tests, so it marks the position even if it is hidden or no pane, and it is never a candidate
// itself.
int FindNextPane(CView* view, void* data) {
    auto* s = static_cast<NextPaneSearch*>(data);
    if (view == s->from) {
        s->passed = true;
        return 1;
    }
    if (!view->IsPane() || !view->IsActivatable() || !view->IsVisible()) return 1;
    RECT frame{0, 0, 0, 0};
    view->GetFrame(&frame);
    if (EmptyRect(frame)) return 1;
    if (!s->first) s->first = view;
    if (s->passed) {
        s->after = view;
        return 0;
    }
    return 1;
}

}  // namespace

int CView::DoCommand(int32_t command) {
    switch (command) {
    case 80: case 81: case 82: case 83: case 110: {
        CView* window = GetWindow();
        if (!window) window = this;
        NextPaneSearch search{this, false, nullptr, nullptr};
        ForEachDescendant(window, &FindNextPane, &search);
        // Wraps round at the end: with panes A, B and C, B leads to C and C leads to A. If the
        // starting view is the only usable pane, there is no target and the command still counts
        // as handled.
        CView* target = search.after ? search.after : search.first;
        if (target) {
            target->SetActiveChild(nullptr);
            target->Focus();
        }
        return 1;
    }
    case 607:
        return 1;
    case 901: {
        // The object's address travels in gEventValue, so the object must still be alive when this
        // command is handled. Zero is ignored.
        auto* object = reinterpret_cast<CObjectBase*>(gEventValue);
        if (object) object->Dispose();
        return 1;
    }
    default:
        return CCommandHandler::DoCommand(command);
    }
}


// ---------------------------------------------------------------------------------------------
// Free functions

void GetScreenWorkArea(RECT* out) {
    if (!out) return;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, out, 0))
        *out = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The desktop case leaves room for caption and menu above the result: a work area of (0, 0, 1920,
// 1040) with a caption of 23 and a menu of 20 gives (0, 43, 1920, 1039). Otherwise the result is
// in the MDI client's own coordinates, starting at (0, 0).
void GetWindowAreaRect(RECT* out, bool desktop, bool hasMenu, const RECT*) {
    if (!out) return;
    if (desktop || !gMdiClient) {
        GetScreenWorkArea(out);
        out->bottom -= 1;
        out->top += GetSystemMetrics(SM_CYCAPTION);
        if (hasMenu) out->top += GetSystemMetrics(SM_CYMENU);
        return;
    }
    RECT client{};
    GetClientRect(gMdiClient, &client);
    *out = client;
}

void FitRectInArea(RECT* rect, const RECT& area, bool resizable, CWin* window) {
    if (!rect) return;
    uint32_t attrs = window ? window->FrameAttrs() : 0;
    // Remembers that the width was already cut to the area, so that the height step does not widen
    // it past the edge again.
    bool narrowed = false;
    if (resizable) {
        if (rect->right - rect->left > area.right - area.left) {
            rect->right = rect->left + (area.right - area.left);
            narrowed = true;
            // Makes up for the strip a horizontal scroll bar takes. An area 800 wide cuts a 900
            // wide rectangle to 800 and, with a bar 17 high, adds 17 to its bottom; the height
            // test follows so that it sees the sum.
            if (attrs & 0x1000) rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
        }
        if (rect->bottom - rect->top > area.bottom - area.top) {
            rect->bottom = rect->top + (area.bottom - area.top);
            if ((attrs & 0x2000) && !narrowed) rect->right += GetSystemMetrics(SM_CXVSCROLL);
        }
    }
    auto shift = [](RECT* r, int dx, int dy) {
        r->left += dx;
        r->right += dx;
        r->top += dy;
        r->bottom += dy;
    };
    // Right and bottom are handled before left and top, so the top left corner stays in view when
    // the rectangle is too large. In an area from 0 to 800, a rectangle from 700 to 1700 moves to
    // -200 and then to 0.
    if (rect->right > area.right) shift(rect, area.right - rect->right, 0);
    if (rect->bottom > area.bottom) shift(rect, 0, area.bottom - rect->bottom);
    if (rect->left < area.left) shift(rect, area.left - rect->left, 0);
    if (rect->top < area.top) shift(rect, 0, area.top - rect->top);
}

void CascadeRect(HWND parent, RECT* rect, const RECT& area, bool resizable, CWin* window) {
    if (!rect) return;
    // After each move the search starts again from the top window, since the new place may meet
    // one already passed. The limit of 150 moves is needed because FitRectInArea can push the
    // rectangle back onto an occupied place.
    for (int moves = 0; moves < 150;) {
        bool moved = false;
        HWND h = parent ? GetTopWindow(parent) : GetTopWindow(nullptr);
        for (; h; h = GetWindow(h, GW_HWNDNEXT)) {
            CWin* other = FindWindowObject(h);
            if (!other || other == window || !IsKindOfClass(other, 77)) continue;
            RECT frame{};
            GetWindowRect(h, &frame);
            // rect is in the parent's client coordinates while GetWindowRect gives screen ones.
            // Only the corner is compared, so only left and top are converted.
            if (parent) {
                POINT tl{frame.left, frame.top};
                ScreenToClient(parent, &tl);
                frame.left = tl.x;
                frame.top = tl.y;
            }
            // Example: a window at (101, 98) is within 3 pixels of a rectangle at (100, 100),
            // which therefore moves to (103, 120).
            if (std::abs(frame.left - rect->left) <= 3 && std::abs(frame.top - rect->top) <= 3) {
                rect->left += 3;
                rect->right += 3;
                rect->top += 20;
                rect->bottom += 20;
                FitRectInArea(rect, area, resizable, window);
                moved = true;
                ++moves;
                break;
            }
        }
        if (!moved) break;
    }
}

// A null handle stands for the desktop. The walk goes through windows of every kind but
// invalidates only those with a framework object.
void InvalidateWindowTree(HWND hwnd) {
    if (!hwnd) hwnd = GetDesktopWindow();
    if (FindWindowObject(hwnd)) ::InvalidateRect(hwnd, nullptr, TRUE);
    for (HWND c = GetTopWindow(hwnd); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateWindowTree(c);
}

void RaiseAppWindows() {
    // The windows are collected before any is moved, because SetWindowPos changes the order being
    // walked. At most the 100 topmost are taken.
    HWND list[100];
    int n = 0;
    for (HWND h = GetTopWindow(nullptr); h && n < 100; h = GetWindow(h, GW_HWNDNEXT))
        if (FindWindowObject(h) && IsWindowVisible(h)) list[n++] = h;
    // Raising from the lowest up keeps their order: for A, B, C from the top, C is raised first
    // and A ends on top.
    for (int i = n - 1; i >= 0; --i) SetWindowPos(list[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

CWin* WindowObjectAtPoint(POINT screenPoint) {
    for (HWND h = WindowFromPoint(screenPoint); h; h = ::GetParent(h)) {
        if (CWin* w = FindWindowObject(h)) return w;
        // For a window without WS_CHILD, GetParent returns the owner, which does not lie under the
        // point as a container would, so the climb stops here.
        if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return nullptr;
}

// Sets the cursor for the pane under the pointer without waiting for a mouse move; AdjustCursor
// gets the point in the pane's local coordinates.
void RefreshPointerShape() {
    POINT p{};
    if (!GetCursorPos(&p)) return;
    CWin* w = WindowObjectAtPoint(p);
    if (!w || !w->IsPane()) return;
    w->ScreenToLocal(&p);
    w->AdjustCursor(p.x, p.y);
}
