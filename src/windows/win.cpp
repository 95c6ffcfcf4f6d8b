// CWin: creating and adopting native windows, content coordinates, the frame and client
// rectangles, scroll bars and scrolling, sizing, showing and hiding, titles, focus and idle work.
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
#include "windows/application.h"
#include "windows/menu_fonts.h"
#include "windows/menu_popup.h"
#include "windows/menu_state.h"
#include "windows/timer_task.h"
#include "windows/view_internal.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

using view_detail::AsWin;
using view_detail::EmptyRect;
using view_detail::MessageTicks;
using view_detail::NativeAncestor;
using view_detail::kWindowClass;

// ---------------------------------------------------------------------------------------------
// CWin

CWin::CWin() {
    // The default frame, 540 wide and 220 high, which CreateWin uses when it is given no
    // rectangle.
    paneRect_ = RECT{80, 80, 620, 300};
}

// Children go first, while this window still exists, because destroying a native window also
// destroys the native windows inside it. Drawing passes still open are then closed.
CWin::~CWin() {
    DisposeChildren();
    while (drawNesting_ > 0) EndDraw();
    // The window-procedure globals hold plain pointers, so each one that names this object is
    // cleared before it goes away.
    if (gHoverWindow == this) gHoverWindow = nullptr;
    if (gMouseDownWindow == this) gMouseDownWindow = nullptr;
    if (gWindowBeingCreated == this) gWindowBeingCreated = nullptr;
    if (offscreen_) {
        DeleteObject(offscreen_);
        offscreen_ = nullptr;
    }
    if (hwnd_) {
        HWND hwnd = hwnd_;
        uint32_t key = WindowKey(hwnd);
        // One removal takes out one entry, so the loop after it repeats until no duplicate under
        // this key can still lead to the dying object.
        gWindowTable.Remove(key);
        while (gWindowTable.CountKey(key) > 0) gWindowTable.Remove(key);
        // Cleared before the native window is destroyed: messages sent during destruction no
        // longer find the object in the table, and methods that test hwnd_ do nothing.
        hwnd_ = nullptr;
        // An MDI child has to be destroyed by its MDI client, which keeps its own record of the
        // children; DestroyWindow is for the other windows.
        if (mdiChild_ && gMdiClient && IsWindow(gMdiClient) && ::GetParent(hwnd) == gMdiClient) {
            SendMessageW(gMdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
        } else if (IsWindow(hwnd)) {
            // A subclassed window gets its own procedure back first, so that it handles its
            // destruction messages itself.
            if (previousProc_) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
            DestroyWindow(hwnd);
        }
    }
}

// Forgets the handle without destroying anything. The drawing state is reset rather than closed
// through EndDraw, since the device context belonged to a window that no longer exists. The
// destructor later sees a null hwnd_ and skips the native part.
void CWin::NativeWindowGone() {
    if (!hwnd_) return;
    uint32_t key = WindowKey(hwnd_);
    while (gWindowTable.CountKey(key) > 0) gWindowTable.Remove(key);
    hwnd_ = nullptr;
    dc_ = nullptr;
    drawNesting_ = 0;
}

// Keeps left and top, which are the scroll origin, and moves only right and bottom. With the
// origin at 100 and a client width of 300, right becomes 400.
void CWin::RecomputeViewRect() {
    if (!hwnd_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    viewRect_.right = viewRect_.left + client.right;
    viewRect_.bottom = viewRect_.top + client.bottom;
}

// Translates each attribute bit on its own, so several bits may add the same style. The attributes
// are also passed on unchanged, because scrolling, showing and visibility code tests them later
// through FrameAttrs.
int CWin::Create(const RECT* rect, int16_t whichView, uint32_t attrs, CView* parent, CCommandHandler* nextHandler,
                 bool hasMenu) {
    DWORD style = 0, exStyle = 0;
    bool sdi = IsSdiMode();
    // Bit 0x0040 depends on 0x0001: together they give a sizing border, while 0x0040 alone gives
    // the thin border set further down.
    if (attrs & 0x0001) {
        if (attrs & 0x0040) style |= WS_THICKFRAME;
        if (attrs & 0x0010) style |= WS_MAXIMIZEBOX;
    }
    if (attrs & 0x0002) {
        style |= WS_POPUP;
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    if (attrs & 0x0004) exStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    if (attrs & 0x0008) style |= WS_SYSMENU;
    if (attrs & 0x0010) style |= WS_SYSMENU | WS_MINIMIZEBOX;
    if (attrs & 0x0020) style |= WS_OVERLAPPED | WS_CLIPCHILDREN;
    if ((attrs & 0x0040) && !(attrs & 0x0001)) style |= WS_BORDER;
    if (attrs & 0x0080) style |= WS_POPUP | WS_CAPTION;
    if (attrs & 0x0100) style |= WS_CAPTION;
    if (attrs & 0x0200) {
        style |= WS_CAPTION;
        exStyle |= WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    }
    if (attrs & 0x1000) style |= WS_HSCROLL;
    if (attrs & 0x2000) style |= WS_VSCROLL;
    if (attrs & 0x4000) style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Without a child, pop-up or overlapped bit the window becomes a pop-up, so that the kind of
    // window is always explicit.
    if (!(attrs & (0x4000 | 0x0002 | 0x0080 | 0x0020))) style |= WS_POPUP | WS_CLIPSIBLINGS;
    // Must be settled before CreateWin, which reads mdiChild_ to choose the placement area and the
    // way of creation. Only an overlapped window without the 0x0400, 0x0004 and 0x4000 bits
    // qualifies, and only when an MDI client exists outside SDI mode.
    mdiChild_ = (attrs & 0x0020) && !(attrs & 0x0400) && !(attrs & 0x0004) && !(attrs & 0x4000) && !sdi &&
                gMdiClient != nullptr;
    return CreateWin(nullptr, nullptr, style, exStyle, nullptr, nullptr, rect, whichView, attrs, parent, nextHandler,
                     hasMenu);
}

// Gives 0 on success and -1 on failure. The rectangle describes the wanted client area; the outer
// frame is worked out from it, fitted to the available area and corrected once the real client
// size can be measured.
int CWin::CreateWin(const char* className, const char* title, DWORD style, DWORD exStyle, void* createData,
                    HINSTANCE instance, const RECT* rect, int16_t whichView, uint32_t attrs, CView* parent,
                    CCommandHandler* nextHandler, bool hasMenu) {
    if (!instance) instance = ApplicationInstance();
    if (!className && !RegisterFrameworkWindowClass(instance)) return -1;
    subclassed_ = className != nullptr;
    frameAttrs_ = static_cast<int16_t>(attrs & 0xFFFF);
    bool isChild = (style & WS_CHILD) != 0;
    bool desktop = IsSdiMode() || (attrs & 0x0404) || !gMdiClient;
    if (!mdiChild_ && !isChild) desktop = true;

    RECT wanted = rect ? *rect : paneRect_;
    RECT frame = wanted;
    AdjustWindowRectEx(&frame, style, hasMenu, exStyle);
    if (GetFrameWindowObject() == this) {
        frame.top -= 1;
        frame.bottom -= 1;
    }
    bool resizable = (attrs & 0x0001) != 0;
    RECT area{};
    // Only a new top-level window is fitted and cascaded; panes and child windows stay exactly
    // where the caller puts them. The area found here is used again for the correction after
    // creation.
    if (!IsPane() && !hwnd_ && !isChild) {
        GetWindowAreaRect(&area, desktop, hasMenu, &frame);
        FitRectInArea(&frame, area, resizable, this);
        CascadeRect(desktop ? nullptr : gMdiClient, &frame, area, resizable, this);
    }
    // A second call on a live object creates nothing: a pane is moved to the wanted rectangle, and
    // another window is only attached to its new parent.
    if (hwnd_) {
        if (IsPane()) SetFrame(wanted);
        else Attach(whichView, parent, nextHandler);
        return 0;
    }
    Attach(whichView, parent, nextHandler);
    HWND nativeParent = nullptr;
    POINT origin{0, 0};
    if (parent) {
        if (CWin* p = NativeAncestor(parent)) {
            nativeParent = p->GetHWND();
            p->GetScrollOrigin(&origin);
        }
    }
    if (!isChild) origin = POINT{0, 0};  // an owned pop-up is placed on the screen
    // A child's frame is in its parent's content coordinates, while the system wants client
    // coordinates, so the parent's scroll origin is subtracted. With left at 120 and an origin of
    // 100 the child is created at x 20.
    int x = frame.left - origin.x, y = frame.top - origin.y;
    int w = frame.right - frame.left, h = frame.bottom - frame.top;

    CWin* outerBeingCreated = gWindowBeingCreated;  // a window made from another's WM_CREATE
    // Creation sends messages before the handle is returned, when hwnd_ is still null and the
    // table has no entry; until then this global identifies the object. The outer value is put
    // back afterwards so that nested creations each keep their own.
    gWindowBeingCreated = this;
    std::u16string wideTitle = title ? Utf8ToUtf16(title) : std::u16string();
    std::u16string wideClass = className ? Utf8ToUtf16(className) : std::u16string(kWindowClass);
    HWND hwnd = nullptr;
    // MDI children are created by a message to the MDI client, which then manages their activation
    // and its window list.
    if (mdiChild_ && gMdiClient) {
        MDICREATESTRUCTW mcs{};
        mcs.szClass = wideClass.c_str();
        mcs.szTitle = wideTitle.c_str();
        mcs.hOwner = instance;
        mcs.x = x;
        mcs.y = y;
        mcs.cx = w;
        mcs.cy = h;
        mcs.style = style;
        mcs.lParam = reinterpret_cast<LPARAM>(createData);
        hwnd = reinterpret_cast<HWND>(SendMessageW(gMdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    } else {
        hwnd = CreateWindowExW(exStyle, wideClass.c_str(), wideTitle.c_str(), style, x, y, w, h,
                               nativeParent ? nativeParent : nullptr, nullptr, instance, createData);
    }
    gWindowBeingCreated = outerBeingCreated;
    if (!hwnd) {
        hwnd_ = nullptr;
        return -1;
    }
    hwnd_ = hwnd;
    if (!IsPane() && !isChild) {
        RECT client{};
        GetClientRect(hwnd, &client);
        // AdjustWindowRectEx does not count scroll bars or a menu wrapped onto several rows, so
        // the client area can come out too small. If 400 was wanted and 383 is measured, dw is 17
        // and the frame is widened by that much.
        int dw = (wanted.right - wanted.left) - client.right, dh = (wanted.bottom - wanted.top) - client.bottom;
        if (dw || dh) {
            frame.right += dw;
            frame.bottom += dh;
            FitRectInArea(&frame, area, resizable, this);
            CascadeRect(desktop ? nullptr : gMdiClient, &frame, area, resizable, this);
            SetFrame(frame);
        }
    }
    // Zero means stretching with the parent in both directions (see ResizeBy). Since creation
    // resets both values, SetSizing has to be called after it.
    hSizing_ = vSizing_ = 0;
    RECT client{};
    GetClientRect(hwnd, &client);
    // The view starts unscrolled, with content point (0, 0) at the top left of the client area.
    viewRect_ = RECT{0, 0, client.right, client.bottom};
    GetFrame(&paneRect_);
    // When the insertion fails the result is -1 but hwnd_ stays set, so the destructor still
    // destroys the native window.
    if (!gWindowTable.Insert(WindowKey(hwnd), this)) {
        DebugPrintLine("HWND HashTable full");
        return -1;
    }
    // The foreign procedure is kept so that the destructor can restore it. The framework's own
    // procedure is never recorded as the previous one.
    if (subclassed_) {
        auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
        if (old != &StaticWindowProc) {
            previousProc_ = old;
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWindowProc));
        }
    }
    // A pane is shown without taking the activation, and joins in when its parent is already
    // active.
    if (IsPane() && nativeParent) {
        ShowWindow(hwnd, SW_SHOWNA);
        if (parent && parent->IsActive() && !active_) Activate();
    }
    if (mdiChild_ && gMdiClient) SendMessageW(gMdiClient, WM_MDIREFRESHMENU, 0, 1);
    return 0;
}

// Moves the native window to another object without recreating it. The table entry is redirected,
// and the null handle left here keeps this destructor from destroying the window. The receiver
// should not own a window yet, because its handle is overwritten.
void CWin::HandOverWindow(CWin* other) {
    if (!other || !hwnd_) return;
    gWindowTable.Replace(WindowKey(hwnd_), other);
    other->hwnd_ = hwnd_;
    other->viewRect_ = viewRect_;
    other->paneRect_ = paneRect_;
    hwnd_ = nullptr;
}

bool CWin::IsVisible() { return hwnd_ && IsWindowVisible(hwnd_); }

// A double-buffered window is invalidated without erasing, since its background would only flash
// before the finished picture covers it.
void CWin::Invalidate() {
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, !doubleBuffer_);
}

void CWin::InvalidateRect(const RECT& rect) {
    if (!hwnd_) return;
    RECT r{rect.left - viewRect_.left, rect.top - viewRect_.top, rect.right - viewRect_.left,
           rect.bottom - viewRect_.top};
    ::InvalidateRect(hwnd_, &r, !doubleBuffer_);
}

void CWin::GetMouseLocal(POINT* point) {
    if (!point) return;
    GetCursorPos(point);
    ScreenToLocal(point);
}

// Content to client to screen: with the view scrolled to top 400, content y 500 is client y 100,
// which ClientToScreen then offsets. ScreenToLocal takes the same steps in reverse order.
void CWin::LocalToScreen(POINT* point) {
    if (!point || !hwnd_) return;
    point->x -= viewRect_.left;
    point->y -= viewRect_.top;
    ClientToScreen(hwnd_, point);
}

void CWin::ScreenToLocal(POINT* point) {
    if (!point || !hwnd_) return;
    ScreenToClient(hwnd_, point);
    point->x += viewRect_.left;
    point->y += viewRect_.top;
}

void CWin::GetScrollOrigin(POINT* point) {
    if (point) *point = POINT{viewRect_.left, viewRect_.top};
}

// For an MDI child the result is relative to the MDI client instead of the screen, which is the
// system SetFrame expects for such a window. SetContentSize depends on this. Without a native
// window the rectangle is empty.
void CWin::GetClientScreenRect(RECT* rect) {
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    if (!hwnd_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    POINT p{0, 0};
    ClientToScreen(hwnd_, &p);
    if (mdiChild_ && gMdiClient && hwnd_ != gFrameWindowHandle && !(FrameAttrs() & 0x0400)) {
        POINT c{0, 0};
        ClientToScreen(gMdiClient, &c);
        p.x -= c.x;
        p.y -= c.y;
    }
    *rect = RECT{p.x, p.y, p.x + client.right, p.y + client.bottom};
}

// A child window's frame is given in the content coordinates of its nearest native ancestor, so it
// does not change when that ancestor scrolls. Other windows give screen coordinates, and an object
// without a window gives the stored frame.
void CWin::GetFrame(RECT* rect) {
    if (!rect) return;
    if (!hwnd_) {
        *rect = paneRect_;
        return;
    }
    RECT wr{};
    GetWindowRect(hwnd_, &wr);
    HWND parent = ::GetParent(hwnd_);
    bool child = (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_CHILD) != 0;
    if (child && parent) {
        POINT tl{wr.left, wr.top};
        ScreenToClient(parent, &tl);
        int w = wr.right - wr.left, h = wr.bottom - wr.top;
        POINT origin{0, 0};
        if (CWin* p = NativeAncestor(parent_)) p->GetScrollOrigin(&origin);
        *rect = RECT{tl.x + origin.x, tl.y + origin.y, tl.x + origin.x + w, tl.y + origin.y + h};
    } else {
        *rect = wr;
    }
}

// The counterpart of GetFrame, taking the same coordinates. Without a native window it only stores
// the frame, which CreateWin can use later. The view rectangle is measured before the scroll bars
// are adjusted, as they depend on its size.
void CWin::SetFrame(const RECT& rectIn) {
    RECT rect = rectIn;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    if (hwnd_) {
        POINT origin{0, 0};
        bool child = (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_CHILD) != 0;
        if (child)
            if (CWin* p = NativeAncestor(parent_)) p->GetScrollOrigin(&origin);
        SetWindowPos(hwnd_, nullptr, rect.left - origin.x, rect.top - origin.y, rect.right - rect.left,
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    paneRect_ = rect;
    RecomputeViewRect();
    AdjustScrollBars();
}

void CWin::GetLocalClientRect(RECT* rect) {
    if (!rect) return;
    RECT client{0, 0, 0, 0};
    if (hwnd_) GetClientRect(hwnd_, &client);
    *rect = RECT{viewRect_.left, viewRect_.top, viewRect_.left + client.right, viewRect_.top + client.bottom};
}

// Works in two passes: the frame is first computed from the styles, then the client area is
// measured and the difference added, which covers scroll bars and wrapped menus that
// AdjustWindowRectEx leaves out.
void CWin::SetClientRect(const RECT& rect) {
    if (!hwnd_) return;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    RECT frame = rect;
    AdjustWindowRectEx(&frame, style, GetMenu(hwnd_) != nullptr, ex);
    SetFrame(frame);
    RECT client{};
    GetClientRect(hwnd_, &client);
    int dw = (rect.right - rect.left) - client.right, dh = (rect.bottom - rect.top) - client.bottom;
    if (dw || dh) {
        frame.right += dw;
        frame.bottom += dh;
        SetFrame(frame);
    }
}

// Only the width and height of the argument count; the client area's top left corner stays in
// place.
void CWin::SetContentSize(const RECT& size) {
    RECT screen{};
    GetClientScreenRect(&screen);
    RECT want{screen.left, screen.top, screen.left + (size.right - size.left), screen.top + (size.bottom - size.top)};
    SetClientRect(want);
}

// Starts from the outer frame and takes off the scroll bars named in the frame attributes, whether
// or not they are showing at the moment.
void CWin::GetVisibleRect(RECT* rect) {
    if (!rect) return;
    RECT frame{};
    GetFrame(&frame);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (FrameAttrs() & 0x1000) h -= GetSystemMetrics(SM_CYHSCROLL);
    if (FrameAttrs() & 0x2000) w -= GetSystemMetrics(SM_CXVSCROLL);
    *rect = RECT{viewRect_.left, viewRect_.top, viewRect_.left + w, viewRect_.top + h};
}

// ScrollTo does not move the thumbs, so code that scrolls calls this afterwards. A thumb's
// position equals the scroll origin.
void CWin::SyncScrollBars() {
    if (!hwnd_) return;
    if (FrameAttrs() & 0x2000) SetScrollPos(hwnd_, SB_VERT, viewRect_.top, TRUE);
    if (FrameAttrs() & 0x1000) SetScrollPos(hwnd_, SB_HORZ, viewRect_.left, TRUE);
}

void CWin::SetVertScrollPos(int pos) {
    if (hwnd_) SetScrollPos(hwnd_, SB_VERT, pos, TRUE);
}

void CWin::SetHorzScrollPos(int pos) {
    if (hwnd_) SetScrollPos(hwnd_, SB_HORZ, pos, TRUE);
}

namespace {
// The system lets a thumb go no further than nMax - nPage + 1, and both branches choose the values
// so that this equals max. With extent -1, max 300 and a view of 200, nMax is 500 and nPage 201,
// which gives 300.
void SetScrollInfoFor(CWin* win, HWND hwnd, int bar, int min, int max, int extent, int viewExtent) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = min;
    if (extent == -1) {
        si.nMax = max + viewExtent;
        si.nPage = static_cast<UINT>(viewExtent + 1);
    } else {
        si.nMax = extent;
        si.nPage = static_cast<UINT>(std::max(0, extent - max + 1));
    }
    (void)win;
    if (hwnd) SetScrollInfo(hwnd, bar, &si, TRUE);
}
}  // namespace

// The range is kept as well because DoScrollCommand limits its target to it. Setting it can show
// or hide the bar and so change the client area, hence the new measurement at the end.
void CWin::SetVertScrollInfo(int min, int max, int extent) {
    SetScrollInfoFor(this, hwnd_, SB_VERT, min, max, extent, viewRect_.bottom - viewRect_.top);
    vRange_[0] = min;
    vRange_[1] = max;
    RecomputeViewRect();
}

void CWin::SetHorzScrollInfo(int min, int max, int extent) {
    SetScrollInfoFor(this, hwnd_, SB_HORZ, min, max, extent, viewRect_.right - viewRect_.left);
    hRange_[0] = min;
    hRange_[1] = max;
    RecomputeViewRect();
}

// A page leaves 16 units of the old view visible: a view 200 high moves by 184. Either pointer may
// be null.
void CWin::GetScrollLimits(int vertical, int* line, int* page) {
    if (line) *line = 16;
    int extent = vertical ? viewRect_.bottom - viewRect_.top : viewRect_.right - viewRect_.left;
    if (page) *page = std::max(0, extent - 16);
}

// Scrolls to an origin in content coordinates without checking the scroll range, which is left to
// the caller.
void CWin::ScrollTo(int x, int y) {
    if (x == viewRect_.left && y == viewRect_.top) return;
    int dx = x - viewRect_.left, dy = y - viewRect_.top;
    // Areas still waiting to be painted are painted at the old origin first; otherwise their stale
    // pixels would be moved along with the rest.
    Update();
    if (hwnd_) ScrollWindow(hwnd_, -dx, -dy, nullptr, nullptr);
    viewRect_.left += dx;
    viewRect_.right += dx;
    viewRect_.top += dy;
    viewRect_.bottom += dy;
    // A drawing pass that is already open goes on with the new origin.
    if (dc_) SetWindowOrgEx(dc_, viewRect_.left, viewRect_.top, nullptr);
    // Panes keep their frames in content coordinates, so setting the same frame again yields the
    // new native position. This works only after viewRect_ has changed, because SetFrame reads the
    // origin from it.
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (CWin* w = AsWin(c); w && w->IsPane()) w->SetFrame(w->paneRect_);
    Update();
}

// Gives 1 for a scroll command even when the view is already at the limit, and 0 when the command
// is not for this window, so that DoCommand can pass it on.
int CWin::DoScrollCommand(int32_t command, int position) {
    bool vertical;
    if (command >= 84 && command <= 90) vertical = true;
    else if (command >= 92 && command <= 98) vertical = false;
    else return 0;
    int base = vertical ? command : command - 8;  // the horizontal commands mirror 84 to 90
    // Line and page steps need the matching scroll bar; jumps to an end or to a position work
    // without one.
    if (base >= 84 && base <= 87 && !(FrameAttrs() & (vertical ? 0x2000 : 0x1000))) return 0;
    int line = 16, page = 0;
    GetScrollLimits(vertical, &line, &page);
    int current = vertical ? viewRect_.top : viewRect_.left;
    int target = current;
    switch (base) {
    case 84: target = current - line; break;
    case 85: target = current + line; break;
    case 86: target = current - page; break;
    // The far values rely on the limiting below to become the real ends of the range.
    case 87: target = current + page; break;
    case 88: target = -32767; break;
    case 89: target = 32767; break;
    case 90: target = position; break;
    default: return 0;
    }
    const int32_t* range = vertical ? vRange_ : hRange_;
    // With a range of 0 to 300 and the origin at 290, a line step of 16 aims at 306 and stops at
    // 300. A window whose range was never set has 0 to 0 and so goes to 0.
    target = std::max(range[0], std::min(range[1], target));
    if (target == current) return 1;
    if (vertical) ScrollTo(viewRect_.left, target);
    else ScrollTo(target, viewRect_.top);
    SyncScrollBars();
    return 1;
}

// Gives 1 when the view moved, and 0 for an empty rectangle or when no movement was needed. A null
// argument means the focus rectangle.
int CWin::ScrollRectIntoView(const RECT* rectIn) {
    RECT rect{};
    if (rectIn) rect = *rectIn;
    else GetFocusRect(&rect);
    if (EmptyRect(rect)) return 0;
    RECT view{};
    GetViewRect(&view);
    // Finds the smallest move along one axis. In a view from 0 to 100, a span from 120 to 150
    // gives 50, which puts its end on the view's edge. A span too long for the view, or one
    // beginning before it, is aligned at its start.
    auto axis = [](int start, int end, int viewStart, int viewEnd) {
        int size = viewEnd - viewStart;
        if (start < viewStart) return start;
        if (end - start <= size) return end > viewEnd ? end - size : viewStart;
        return start;
    };
    int x = axis(rect.left, rect.right, view.left, view.right);
    int y = axis(rect.top, rect.bottom, view.top, view.bottom);
    if (x == viewRect_.left && y == viewRect_.top) return 0;
    ScrollTo(x, y);
    SyncScrollBars();
    return 1;
}

// Moves pixels inside the rectangle only; the scroll origin and the child windows stay. The same
// rectangle serves as the clip, and the uncovered strip is erased and invalidated.
void CWin::ScrollRect(const RECT& rect, int dx, int dy) {
    if (!hwnd_) return;
    RECT r{rect.left - viewRect_.left, rect.top - viewRect_.top, rect.right - viewRect_.left,
           rect.bottom - viewRect_.top};
    ScrollWindowEx(hwnd_, dx, dy, &r, &r, nullptr, nullptr, SW_ERASE | SW_INVALIDATE);
}

void CWin::Update() {
    if (hwnd_) UpdateWindow(hwnd_);
}

// Applies a parent's change in size according to the sizing rules: 0 stretches the far edge, 2
// (horizontal) or 4 (vertical) moves the whole pane, and other values leave that direction alone.
void CWin::ResizeBy(int dx, int dy) {
    RECT frame = paneRect_;
    // Adds back the negative size that could not be shown earlier. A width of 30 shrunk by 50 is
    // shown as 0 with -20 pending; growing by 50 then gives 30 again instead of 50.
    frame.right += pendingShrinkH_;
    frame.bottom += pendingShrinkV_;
    RECT before = frame;
    if (hSizing_ == 0) frame.right += dx;
    else if (hSizing_ == 2) {
        frame.left += dx;
        frame.right += dx;
    }
    if (vSizing_ == 0) frame.bottom += dy;
    else if (vSizing_ == 4) {
        frame.top += dy;
        frame.bottom += dy;
    }
    if (memcmp(&before, &frame, sizeof frame) == 0) return;
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    pendingShrinkH_ = w < 0 ? w : 0;
    pendingShrinkV_ = h < 0 ? h : 0;
    if (w < 0) frame.right = frame.left;
    if (h < 0) frame.bottom = frame.top;
    if (hwnd_) {
        POINT origin{0, 0};
        if (CWin* p = NativeAncestor(parent_)) p->GetScrollOrigin(&origin);
        SetWindowPos(hwnd_, nullptr, frame.left - origin.x, frame.top - origin.y, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    paneRect_ = frame;
    RecomputeViewRect();
}

// Takes the new client size and compares it with the recorded view size, so a call made after the
// view rectangle has caught up does nothing.
void CWin::Resized(int width, int height) {
    int dx = width - (viewRect_.right - viewRect_.left), dy = height - (viewRect_.bottom - viewRect_.top);
    if (!dx && !dy) return;
    paneRect_.right += dx;
    paneRect_.bottom += dy;
    viewRect_.right += dx;
    viewRect_.bottom += dy;
    // Every pane gets its new size before any scroll bars are adjusted, so the second loop sees
    // the finished layout.
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->ResizeBy(dx, dy);
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->AdjustScrollBars();
}


void CWin::Close() {
    if (!CanClose(0, -1, 0)) return;
    // Held in a local, so that nothing of this object is needed after Dispose and nested closings
    // restore the outer state.
    bool saved = gClosingWindow;
    gClosingWindow = true;
    Dispose();
    gClosingWindow = saved;
}

// An MDI child is activated at once through its client. Any other window gets a posted message, so
// the work is done only after the current message has been handled.
void CWin::BringToFront() {
    if (!hwnd_) return;
    if (mdiChild_ && gMdiClient) SendMessageW(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd_), 0);
    else PostMessageW(hwnd_, 2281, 0, 0);
}

void CWin::Hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

// Attribute 0x8000 keeps the window hidden. A window with both 0x0400 and 0x0004 is shown without
// being activated.
void CWin::Unhide() {
    if (!hwnd_ || (FrameAttrs() & 0x8000)) return;
    bool saved = gShowingWindow;
    gShowingWindow = true;
    ShowWindow(hwnd_, (FrameAttrs() & 0x0404) == 0x0404 ? SW_SHOWNA : SW_SHOW);
    gShowingWindow = saved;
}

void CWin::Show() {
    CView* lastActivatable = nullptr;
    for (CView* c = firstChild_; c; c = c->NextSibling()) {
        c->AdjustScrollBars();
        if (c->IsActivatable()) lastActivatable = c;
    }
    if (!hwnd_) return;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    if (style & WS_THICKFRAME) {
        Unhide();
    } else {
        RECT before{};
        GetClientRect(hwnd_, &before);
        Unhide();
        RECT after{};
        GetClientRect(hwnd_, &after);
        // If showing changed the client height, the top edge moves by the difference while the
        // bottom stays. Growth from 280 to 300 lowers the top by 20 and so takes the extra height
        // away again.
        int growth = after.bottom - before.bottom;
        if (growth && before.bottom > 0) {
            RECT frame{};
            GetFrame(&frame);
            frame.top += growth;
            SetFrame(frame);
        }
    }
    if (!(FrameAttrs() & 0x8004)) BringToFront();
    // Without an active child, the last activatable one in sibling order receives the focus.
    if (!activeChild_ && lastActivatable) lastActivatable->Focus();
}

// The title is a Pascal string: byte 0 holds the length and the text follows without a terminator.
// Null clears the title.
void CWin::SetTitle(ConstStringPtr title) {
    if (!hwnd_) return;
    std::string text = title ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : std::string();
    SetWindowTextUtf8(hwnd_, text.c_str());
}

// The result is an empty string when there is no native window. Up to 255 characters follow the
// length byte, so the buffer needs 256 bytes.
void CWin::GetTitle(StringPtr out) {
    if (!out) return;
    out[0] = 0;
    if (!hwnd_) return;
    std::string text = GetWindowTextUtf8(hwnd_);
    CToPStrMax(out, text.c_str(), 255);
}

int CWin::Focus() {
    if (IsVisible()) {
        if (hwnd_) SetFocus(hwnd_);
        // SetFocus sends messages before it returns, and their handlers may dispose of this
        // window, so the object is checked before it is used again. A hidden window only becomes
        // its parent's active child.
        if (IsWindowAlive(this)) CView::Focus();
    } else if (parent_) {
        parent_->SetActiveChild(this);
    }
    return 1;
}

bool CWin::HasFocus() const {
    if (IsEmbeddedMode()) return focus_;
    return hwnd_ && GetFocus() == hwnd_;
}

// Only a visible window that is neither minimized nor maximized has its placement remembered.
// During a drag of the frame the change is just marked as pending, so that not every step is
// recorded.
void CWin::PlacementChanged(int isSize) {
    if (hwnd_ && IsWindowVisible(hwnd_) && !IsIconic(hwnd_) && !IsZoomed(hwnd_)) {
        if (gInSizeMove) {
            if (isSize) gPendingSize = true;
            else gPendingMove = true;
        } else {
            RememberPlacement(isSize);
        }
    }
    GetFrame(&paneRect_);
}

void CWin::AdjustCursor(int, int) {
    if (gApplication) gApplication->ShowHelpText(nullptr, 0);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// Scroll commands are tried before the general handling in CView. In the menu case a result of 0
// means nothing was chosen, and no event is posted.
int CWin::DoCommand(int32_t command) {
    if (command == 662) {
        // the chosen command comes back to this window as an event, after the menu has gone
        if (const int32_t chosen = TrackMenuBarPopupAtPointer()) PostEvent(this, chosen, 0);
        return 1;
    }
    if (DoScrollCommand(command, 0)) return 1;
    return CView::DoCommand(command);
}

namespace {
// Eight 8 x 8 patterns of diagonal dashes, each one step further along: drawn in turn they make
// the selection outline move.
HBRUSH SelectionBrush(int index) {
    // Rows are 16 bits wide because CreateBitmap expects each row to fill whole words; the eight
    // pixels sit in the low byte.
    uint16_t rows[8];
    for (int y = 0; y < 8; ++y) {
        uint8_t bits = 0;
        // Row 0 of pattern 0 sets x 0 to 3, which is 0xF0; pattern 1 sets x 0 to 2 and 7, which is
        // 0xE1, the same dash shifted by one.
        for (int x = 0; x < 8; ++x)
            if (((x + y + index) & 7) < 4) bits = static_cast<uint8_t>(bits | (0x80 >> x));
        rows[y] = bits;
    }
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    if (!pattern) return nullptr;
    HBRUSH brush = CreatePatternBrush(pattern);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once. The brush itself
    // belongs to the caller.
    DeleteObject(pattern);
    return brush;
}
}  // namespace

int CWin::Idle() {
    if (EmptyRect(selection_)) return 0;
    uint32_t now = FrameworkTicks();
    // Moves the outline only after more than 6 ticks. The unsigned subtraction stays right when
    // the tick counter wraps around.
    if (now - selectionTick_ <= 6) return 0;
    selectionTick_ = now;
    selectionPattern_ = (selectionPattern_ + 1) % 8;
    BeginDraw();
    // BeginDraw may leave no device context; the frame is skipped then, but EndDraw still runs to
    // keep the nesting balanced.
    if (dc_) {
        if (HBRUSH brush = SelectionBrush(selectionPattern_)) {
            FrameRect(dc_, &selection_, brush);
            DeleteObject(brush);
        }
    }
    EndDraw();
    return 0;
}

