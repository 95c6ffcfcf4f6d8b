// CView and CWin: the view tree, window creation, content coordinates, scrolling, sizing and the
// window procedure that turns native messages into window operations and commands.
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
#include "windows/menu_state.h"
#include "windows/timer_task.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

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

const char16_t kWindowClass[] = u"ZWWindow";
bool gClassRegistered = false;
UINT gWheelMessageId = 0;

bool EmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

CWin* AsWin(CView* view) { return dynamic_cast<CWin*>(view); }

// The nearest native window at or above a view.
CWin* NativeAncestor(CView* view) {
    for (CView* v = view; v; v = v->GetParent())
        if (CWin* w = AsWin(v); w && w->GetHWND()) return w;
    return nullptr;
}

int32_t MessageTicks() { return static_cast<int32_t>(GetMessageTime()) >> 4; }

}  // namespace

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
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1));  // the window colour
        cls.lpszClassName = kWindowClass;
        if (!RegisterClassW(&cls)) return false;
    }
    gClassRegistered = true;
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

CView::~CView() {
    DisposeChildren();
    Unlink();
    if (gMouseDownWindow == static_cast<CView*>(this)) gMouseDownWindow = nullptr;
}

void CView::DisposeChildren() {
    while (firstChild_) {
        CView* child = firstChild_;
        child->Dispose();
        if (firstChild_ == child) child->Unlink();  // a child that stayed is unlinked by force
    }
}

void CView::Unlink() {
    if (parent_) {
        if (parent_->activeChild_ == this) parent_->activeChild_ = nullptr;
        if (parent_->firstChild_ == this) parent_->firstChild_ = nextSibling_;
    }
    if (prevSibling_) prevSibling_->nextSibling_ = nextSibling_;
    if (nextSibling_) nextSibling_->prevSibling_ = prevSibling_;
    parent_ = nextSibling_ = prevSibling_ = nullptr;
}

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

void CView::Attach(int16_t whichView, CView* parent, CCommandHandler* nextHandler) {
    Unlink();
    whichView_ = whichView;
    active_ = false;
    activeChild_ = nullptr;
    firstChild_ = nullptr;
    parent_ = parent;
    if (parent) {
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

void CView::Print(int) {}  // the print job belongs to the printing layer, which has none here

void CView::GetContextValues(int32_t* first, int32_t* second) {
    if (!first || !second) return;
    *first = 0;
    *second = 0;
    if (parent_) parent_->GetContextValues(first, second);
}

int CView::Focus() {
    for (CView* v = this; v->parent_; v = v->parent_) v->parent_->activeChild_ = v;
    return 1;
}

void CView::DoKey(int character, int keyCode) {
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
        auto* object = reinterpret_cast<CObjectBase*>(gEventValue);
        if (object) object->Dispose();
        return 1;
    }
    default:
        return CCommandHandler::DoCommand(command);
    }
}

// ---------------------------------------------------------------------------------------------
// CWin

CWin::CWin() {
    paneRect_ = RECT{80, 80, 620, 300};
}

CWin::~CWin() {
    DisposeChildren();
    while (drawNesting_ > 0) EndDraw();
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
        gWindowTable.Remove(key);
        while (gWindowTable.CountKey(key) > 0) gWindowTable.Remove(key);
        hwnd_ = nullptr;
        if (mdiChild_ && gMdiClient && IsWindow(gMdiClient) && ::GetParent(hwnd) == gMdiClient) {
            SendMessageW(gMdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
        } else if (IsWindow(hwnd)) {
            if (previousProc_) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
            DestroyWindow(hwnd);
        }
    }
}

void CWin::NativeWindowGone() {
    if (!hwnd_) return;
    uint32_t key = WindowKey(hwnd_);
    while (gWindowTable.CountKey(key) > 0) gWindowTable.Remove(key);
    hwnd_ = nullptr;
    dc_ = nullptr;
    drawNesting_ = 0;
}

void CWin::RecomputeViewRect() {
    if (!hwnd_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    viewRect_.right = viewRect_.left + client.right;
    viewRect_.bottom = viewRect_.top + client.bottom;
}

int CWin::Create(const RECT* rect, int16_t whichView, uint32_t attrs, CView* parent, CCommandHandler* nextHandler,
                 bool hasMenu) {
    DWORD style = 0, exStyle = 0;
    bool sdi = IsSdiMode();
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
    if (!(attrs & (0x4000 | 0x0002 | 0x0080 | 0x0020))) style |= WS_POPUP | WS_CLIPSIBLINGS;
    mdiChild_ = (attrs & 0x0020) && !(attrs & 0x0400) && !(attrs & 0x0004) && !(attrs & 0x4000) && !sdi &&
                gMdiClient != nullptr;
    return CreateWin(nullptr, nullptr, style, exStyle, nullptr, nullptr, rect, whichView, attrs, parent, nextHandler,
                     hasMenu);
}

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
    if (!IsPane() && !hwnd_ && !isChild) {
        GetWindowAreaRect(&area, desktop, hasMenu, &frame);
        FitRectInArea(&frame, area, resizable, this);
        CascadeRect(desktop ? nullptr : gMdiClient, &frame, area, resizable, this);
    }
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
    int x = frame.left - origin.x, y = frame.top - origin.y;
    int w = frame.right - frame.left, h = frame.bottom - frame.top;

    CWin* outerBeingCreated = gWindowBeingCreated;  // a window made from another's WM_CREATE
    gWindowBeingCreated = this;
    std::u16string wideTitle = title ? Utf8ToUtf16(title) : std::u16string();
    std::u16string wideClass = className ? Utf8ToUtf16(className) : std::u16string(kWindowClass);
    HWND hwnd = nullptr;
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
        int dw = (wanted.right - wanted.left) - client.right, dh = (wanted.bottom - wanted.top) - client.bottom;
        if (dw || dh) {
            frame.right += dw;
            frame.bottom += dh;
            FitRectInArea(&frame, area, resizable, this);
            CascadeRect(desktop ? nullptr : gMdiClient, &frame, area, resizable, this);
            SetFrame(frame);
        }
    }
    hSizing_ = vSizing_ = 0;
    RECT client{};
    GetClientRect(hwnd, &client);
    viewRect_ = RECT{0, 0, client.right, client.bottom};
    GetFrame(&paneRect_);
    if (!gWindowTable.Insert(WindowKey(hwnd), this)) {
        DebugPrintLine("HWND HashTable full");
        return -1;
    }
    if (subclassed_) {
        auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
        if (old != &StaticWindowProc) {
            previousProc_ = old;
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWindowProc));
        }
    }
    if (IsPane() && nativeParent) {
        ShowWindow(hwnd, SW_SHOWNA);
        if (parent && parent->IsActive() && !active_) Activate();
    }
    if (mdiChild_ && gMdiClient) SendMessageW(gMdiClient, WM_MDIREFRESHMENU, 0, 1);
    return 0;
}

void CWin::HandOverWindow(CWin* other) {
    if (!other || !hwnd_) return;
    gWindowTable.Replace(WindowKey(hwnd_), other);
    other->hwnd_ = hwnd_;
    other->viewRect_ = viewRect_;
    other->paneRect_ = paneRect_;
    hwnd_ = nullptr;
}

bool CWin::IsVisible() { return hwnd_ && IsWindowVisible(hwnd_); }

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

void CWin::SetContentSize(const RECT& size) {
    RECT screen{};
    GetClientScreenRect(&screen);
    RECT want{screen.left, screen.top, screen.left + (size.right - size.left), screen.top + (size.bottom - size.top)};
    SetClientRect(want);
}

void CWin::GetVisibleRect(RECT* rect) {
    if (!rect) return;
    RECT frame{};
    GetFrame(&frame);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (FrameAttrs() & 0x1000) h -= GetSystemMetrics(SM_CYHSCROLL);
    if (FrameAttrs() & 0x2000) w -= GetSystemMetrics(SM_CXVSCROLL);
    *rect = RECT{viewRect_.left, viewRect_.top, viewRect_.left + w, viewRect_.top + h};
}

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

void CWin::GetScrollLimits(int vertical, int* line, int* page) {
    if (line) *line = 16;
    int extent = vertical ? viewRect_.bottom - viewRect_.top : viewRect_.right - viewRect_.left;
    if (page) *page = std::max(0, extent - 16);
}

void CWin::ScrollTo(int x, int y) {
    if (x == viewRect_.left && y == viewRect_.top) return;
    int dx = x - viewRect_.left, dy = y - viewRect_.top;
    Update();
    if (hwnd_) ScrollWindow(hwnd_, -dx, -dy, nullptr, nullptr);
    viewRect_.left += dx;
    viewRect_.right += dx;
    viewRect_.top += dy;
    viewRect_.bottom += dy;
    if (dc_) SetWindowOrgEx(dc_, viewRect_.left, viewRect_.top, nullptr);
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (CWin* w = AsWin(c); w && w->IsPane()) w->SetFrame(w->paneRect_);
    Update();
}

int CWin::DoScrollCommand(int32_t command, int position) {
    bool vertical;
    if (command >= 84 && command <= 90) vertical = true;
    else if (command >= 92 && command <= 98) vertical = false;
    else return 0;
    int base = vertical ? command : command - 8;  // the horizontal commands mirror 84 to 90
    if (base >= 84 && base <= 87 && !(FrameAttrs() & (vertical ? 0x2000 : 0x1000))) return 0;
    int line = 16, page = 0;
    GetScrollLimits(vertical, &line, &page);
    int current = vertical ? viewRect_.top : viewRect_.left;
    int target = current;
    switch (base) {
    case 84: target = current - line; break;
    case 85: target = current + line; break;
    case 86: target = current - page; break;
    case 87: target = current + page; break;
    case 88: target = -32767; break;
    case 89: target = 32767; break;
    case 90: target = position; break;
    default: return 0;
    }
    const int32_t* range = vertical ? vRange_ : hRange_;
    target = std::max(range[0], std::min(range[1], target));
    if (target == current) return 1;
    if (vertical) ScrollTo(viewRect_.left, target);
    else ScrollTo(target, viewRect_.top);
    SyncScrollBars();
    return 1;
}

int CWin::ScrollRectIntoView(const RECT* rectIn) {
    RECT rect{};
    if (rectIn) rect = *rectIn;
    else GetFocusRect(&rect);
    if (EmptyRect(rect)) return 0;
    RECT view{};
    GetViewRect(&view);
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

void CWin::ScrollRect(const RECT& rect, int dx, int dy) {
    if (!hwnd_) return;
    RECT r{rect.left - viewRect_.left, rect.top - viewRect_.top, rect.right - viewRect_.left,
           rect.bottom - viewRect_.top};
    ScrollWindowEx(hwnd_, dx, dy, &r, &r, nullptr, nullptr, SW_ERASE | SW_INVALIDATE);
}

void CWin::Update() {
    if (hwnd_) UpdateWindow(hwnd_);
}

void CWin::ResizeBy(int dx, int dy) {
    RECT frame = paneRect_;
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

void CWin::Resized(int width, int height) {
    int dx = width - (viewRect_.right - viewRect_.left), dy = height - (viewRect_.bottom - viewRect_.top);
    if (!dx && !dy) return;
    paneRect_.right += dx;
    paneRect_.bottom += dy;
    viewRect_.right += dx;
    viewRect_.bottom += dy;
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->ResizeBy(dx, dy);
    for (CView* c = firstChild_; c; c = c->NextSibling())
        if (c->IsPane()) c->AdjustScrollBars();
}

namespace {

// The drawing-state stack: what a nested BeginDraw replaced, put back by its EndDraw.
struct SavedDrawingState {
    HDC dc;
    LOGFONTA font;
    int32_t fontNumber;
};
std::vector<SavedDrawingState>& DrawingStack() {
    static std::vector<SavedDrawingState> stack;
    return stack;
}

}  // namespace

void CWin::BeginDraw() {
    if (!dc_ && hwnd_) {
        dc_ = GetDC(hwnd_);
        if (dc_) SetWindowOrgEx(dc_, viewRect_.left, viewRect_.top, nullptr);
    }
    ++drawNesting_;
    DrawingStack().push_back(SavedDrawingState{GetCurrentDrawingContext(), GetLogicalFont(), GetCurrentFontNumber()});
    SetCurrentDrawingContext(dc_);
    if (dc_) {
        if (HPALETTE palette = GetAppPalette()) {
            SelectPalette(dc_, palette, FALSE);
            RealizePalette(dc_);
        }
        SetTextAlign(dc_, TA_BASELINE | TA_UPDATECP);
    }
    // every paint starts from the standing state: font 1 at the default size, plain style
    SetTextFont(1);
    SetTextSize(GetDefaultTextSize());
    SetTextStyle(0);
    SetBackMode(TRANSPARENT);
    SetBackColorRGB(GetSysColor(COLOR_WINDOW));
    SetSystemColor(kColorWindowText, 0);
    MarkFontChanged();
}

void CWin::EndDraw() {
    if (drawNesting_ <= 0) return;
    if (--drawNesting_ == 0 && dc_) {
        HGDIOBJ old = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        if (old && old != GetStockObject(SYSTEM_FONT)) DeleteObject(old);
        if (dc_ != paintDc_ && hwnd_) ReleaseDC(hwnd_, dc_);
        dc_ = nullptr;
    }
    if (!DrawingStack().empty()) {
        SavedDrawingState saved = DrawingStack().back();
        DrawingStack().pop_back();
        SetCurrentDrawingContext(saved.dc);
        SetLogicalFont(saved.font);
        SetCurrentFontNumber(saved.fontNumber);
    }
    MarkFontChanged();
}

void CWin::Paint() {
    if (!hwnd_) return;
    PAINTSTRUCT ps{};
    HDC hdc = BeginPaint(hwnd_, &ps);
    RECT update{ps.rcPaint.left + viewRect_.left, ps.rcPaint.top + viewRect_.top, ps.rcPaint.right + viewRect_.left,
                ps.rcPaint.bottom + viewRect_.top};
    if (hdc && !EmptyRect(update)) {
        HDC savedDc = dc_;
        int savedNesting = drawNesting_;
        HDC target = hdc;
        HDC memory = nullptr;
        HGDIOBJ oldBitmap = nullptr;
        int w = update.right - update.left, h = update.bottom - update.top;
        if (doubleBuffer_) {
            // one off-screen bitmap stays between paints; the previous one goes first
            if (offscreen_) DeleteObject(offscreen_);
            offscreen_ = CreateCompatibleBitmap(hdc, w, h);
            memory = offscreen_ ? CreateCompatibleDC(hdc) : nullptr;
            if (!memory) {
                doubleBuffer_ = false;  // painting goes direct from now on
            } else {
                oldBitmap = SelectObject(memory, offscreen_);
                RECT all{0, 0, w, h};
                FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                SetWindowOrgEx(memory, update.left, update.top, nullptr);
                target = memory;
            }
        }
        if (target == hdc) SetWindowOrgEx(hdc, viewRect_.left, viewRect_.top, nullptr);
        dc_ = paintDc_ = target;
        drawNesting_ = 0;
        BeginDraw();
        Draw(update);
        if (hwnd_) EndDraw();
        if (memory) {
            SetWindowOrgEx(memory, 0, 0, nullptr);
            BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, w, h, memory, 0, 0, SRCCOPY);
            SelectObject(memory, oldBitmap);
            DeleteDC(memory);
        }
        dc_ = savedDc;
        drawNesting_ = savedNesting;
        paintDc_ = nullptr;
    }
    if (hwnd_) EndPaint(hwnd_, &ps);
}

namespace {

RECT RectSpanned(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void DrawFrameShape(CWin*, HDC dc, POINT anchor, POINT current, void*) {
    RECT r = RectSpanned(anchor, current);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, r.top);
}

WindowContextMenuHook gContextMenuHook = nullptr;

}  // namespace

void SetWindowContextMenuHook(WindowContextMenuHook hook) { gContextMenuHook = hook; }

int CWin::TrackDrag(POINT anchor, POINT* point, TrackDrawProc draw, void* data) {
    if (!draw) draw = &DrawFrameShape;
    HandlerRef self = MakeHandlerRef(this);
    BeginDraw();
    int oldRop = dc_ ? SetROP2(dc_, R2_NOT) : 0;
    auto shape = [&](POINT p) {
        if (dc_) draw(this, dc_, anchor, p, data);
    };
    POINT current = anchor;
    shape(current);
    while (IsMouseDown() && ResolveHandlerRef(self)) {
        POINT p{};
        GetMouseLocal(&p);
        int command = 0;
        if (p.y < viewRect_.top) command = 84;
        else if (p.y >= viewRect_.bottom) command = 85;
        else if (p.x < viewRect_.left) command = 92;
        else if (p.x >= viewRect_.right) command = 93;
        if (command) {
            shape(current);
            if (dc_) SetROP2(dc_, oldRop);
            EndDraw();
            DoCommand(command);
            if (!ResolveHandlerRef(self)) return 0;
            BeginDraw();
            if (dc_) SetROP2(dc_, R2_NOT);
            shape(current);
        }
        if (p.x != current.x || p.y != current.y) {
            shape(current);
            current = p;
            shape(current);
        }
    }
    if (!ResolveHandlerRef(self)) return 0;
    shape(current);
    if (dc_) SetROP2(dc_, oldRop);
    EndDraw();
    if (point) *point = current;
    return 1;
}

int CWin::TrackRubberBand(int x, int y) {
    if (!EmptyRect(selection_)) {
        RECT s = selection_;
        InvalidateRect(RECT{s.left, s.top, s.right, s.top + 1});
        InvalidateRect(RECT{s.left, s.bottom - 1, s.right, s.bottom});
        InvalidateRect(RECT{s.left, s.top, s.left + 1, s.bottom});
        InvalidateRect(RECT{s.right - 1, s.top, s.right, s.bottom});
        Update();
        selection_ = RECT{0, 0, 0, 0};
    }
    BeginDraw();
    bool ran = false;
    if (IsMouseDown()) {
        POINT anchor{x, y}, end{x, y};
        if (TrackDrag(anchor, &end, nullptr, nullptr)) {
            selection_ = RectSpanned(anchor, end);
            ran = true;
        }
    }
    EndDraw();
    return ran ? 1 : 0;
}

void CWin::Close() {
    if (!CanClose(0, -1, 0)) return;
    bool saved = gClosingWindow;
    gClosingWindow = true;
    Dispose();
    gClosingWindow = saved;
}

void CWin::BringToFront() {
    if (!hwnd_) return;
    if (mdiChild_ && gMdiClient) SendMessageW(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd_), 0);
    else PostMessageW(hwnd_, 2281, 0, 0);
}

void CWin::Hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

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
        int growth = after.bottom - before.bottom;
        if (growth && before.bottom > 0) {
            RECT frame{};
            GetFrame(&frame);
            frame.top += growth;
            SetFrame(frame);
        }
    }
    if (!(FrameAttrs() & 0x8004)) BringToFront();
    if (!activeChild_ && lastActivatable) lastActivatable->Focus();
}

void CWin::SetTitle(ConstStringPtr title) {
    if (!hwnd_) return;
    std::string text = title ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : std::string();
    SetWindowTextUtf8(hwnd_, text.c_str());
}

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

int CWin::DoCommand(int32_t command) {
    if (command == 662) return 1;  // the menu bar as a pop-up: no menu bar to show here
    if (DoScrollCommand(command, 0)) return 1;
    return CView::DoCommand(command);
}

namespace {
// Eight 8 x 8 patterns of diagonal dashes, each one step further along: drawn in turn they make
// the selection outline move.
HBRUSH SelectionBrush(int index) {
    uint16_t rows[8];
    for (int y = 0; y < 8; ++y) {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x)
            if (((x + y + index) & 7) < 4) bits = static_cast<uint8_t>(bits | (0x80 >> x));
        rows[y] = bits;
    }
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    if (!pattern) return nullptr;
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    return brush;
}
}  // namespace

int CWin::Idle() {
    if (EmptyRect(selection_)) return 0;
    uint32_t now = FrameworkTicks();
    if (now - selectionTick_ <= 6) return 0;
    selectionTick_ = now;
    selectionPattern_ = (selectionPattern_ + 1) % 8;
    BeginDraw();
    if (dc_) {
        if (HBRUSH brush = SelectionBrush(selectionPattern_)) {
            FrameRect(dc_, &selection_, brush);
            DeleteObject(brush);
        }
    }
    EndDraw();
    return 0;
}

LRESULT CWin::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (previousProc_) return CallWindowProcW(previousProc_, hwnd_, message, wParam, lParam);
    if (mdiChild_ && gMdiClient && hwnd_ && ::GetParent(hwnd_) == gMdiClient)
        return DefMDIChildProcW(hwnd_, message, wParam, lParam);
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

namespace {

void RouteWheel(CWin* self, WPARAM wParam, LPARAM lParam) {
    int delta = static_cast<int16_t>(HIWORD(wParam));
    int32_t command = delta > 0 ? 84 : 85;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    (void)self;
    CWin* target = WindowObjectAtPoint(pt);
    if (!target || !IsWindowAlive(target)) return;
    int min = 0, max = 0;
    target->GetVertScrollRange(&min, &max);
    if (min != max) {
        target->DoCommand(command);
        return;
    }
    if (CView* parent = target->GetParent()) {
        parent->DoCommand(command);
        return;
    }
    if (gCurrentHandler && IsHandlerAlive(gCurrentHandler)) gCurrentHandler->DoCommand(command);
}

int ThumbPosition(CWin* win, HWND hwnd, bool vertical, WPARAM wParam) {
    int min = 0, max = 0;
    if (vertical) win->GetVertScrollRange(&min, &max);
    else win->GetHorzScrollRange(&min, &max);
    if (max < 0x8000) return static_cast<int16_t>(HIWORD(wParam));
    int t = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(hwnd, &p);
    RECT client{};
    GetClientRect(hwnd, &client);
    int e = vertical ? client.bottom : client.right;
    int pos = (vertical ? p.y : p.x) - t;
    if (e - 3 * t <= 0) return 0;
    return static_cast<int>(static_cast<int64_t>(pos) * max / (e - 3 * t));
}

}  // namespace

LRESULT CWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = hwnd_;
    if (message == WM_MEASUREITEM || message == WM_DRAWITEM) {
        LRESULT result = 0;
        if (HandleColourMenuItemMessage(message, wParam, lParam, &result)) return result;  // the colour menu's items
    }
    switch (message) {
    case WM_DESTROY:
        if (previousProc_ && hwnd) {
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
            WNDPROC prev = previousProc_;
            previousProc_ = nullptr;
            return CallWindowProcW(prev, hwnd, message, wParam, lParam);
        }
        break;
    case WM_MOVE:
        if (!gShowingWindow && !gClosingWindow) PlacementChanged(0);
        break;
    case WM_SIZE:
        if (gShowingWindow || gClosingWindow) break;
        if (wParam != SIZE_MINIMIZED) {
            Resized(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            PlacementChanged(1);
        }
        break;
    case WM_ACTIVATE:
        if (!activatable_) return 0;
        if (LOWORD(wParam)) Activate();
        else Deactivate();
        break;
    case WM_SETFOCUS: {
        focus_ = true;
        if (CMenuBar* menu = GetMenuObject()) gMenuBar = menu;
        if (!activatable_) return 0;
        FocusGained();
        if (parent_) parent_->SetActiveChild(this);
        HandlerRef self = MakeHandlerRef(this);
        CView* last = this;
        gCurrentHandler = this;
        for (CView* v = activeChild_; v; v = v->ActiveChild()) {
            gCurrentHandler = v;
            last = v;
        }
        if (last != this && last->Focus() == 0 && ResolveHandlerRef(self)) gCurrentHandler = this;
        break;
    }
    case WM_KILLFOCUS: {
        focus_ = false;
        HandlerRef self = MakeHandlerRef(this);
        FocusLost();
        if (!ResolveHandlerRef(self)) return 0;
        break;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ERASEBKGND:
        if (!erase_ || doubleBuffer_ || PaintsWholeArea()) return 1;
        break;
    case WM_MOUSEACTIVATE:
        if (!activatable_) return MA_NOACTIVATE;
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info) info->ptMinTrackSize = POINT{80, 20};
        break;
    }
    case WM_CONTEXTMENU: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (p.x == -1 && p.y == -1) {
            p = POINT{viewRect_.left, viewRect_.top};
            LocalToScreen(&p);
        } else if (hwnd) {
            POINT c = p;
            ScreenToClient(hwnd, &c);
            RECT client{};
            GetClientRect(hwnd, &client);
            if (c.x < 0 || c.y < 0 || c.x >= client.right || c.y >= client.bottom) break;
        }
        if (gContextMenuHook) gContextMenuHook(this, p);
        gRightClick = false;
        return 0;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam != static_cast<WPARAM>(HTCAPTION)) {
            Focus();
        } else if (GetKeyState(VK_CONTROL) & 0x8000) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (CaptionControlClick(p.x, p.y)) return 0;
        }
        break;
    case WM_NCACTIVATE:
        if (wParam && !activatable_) return 0;
        if (!wParam && gKeepActive) wParam = 1;
        break;
    case WM_NCMOUSEMOVE:
        if (gHoverWindow && gHoverWindow != this) {
            CWin* old = gHoverWindow;
            gHoverWindow = nullptr;
            if (IsWindowAlive(old)) old->MouseExit();
        }
        break;
    case WM_KEYDOWN: {
        int key = static_cast<int>(wParam);
        switch (key) {
        case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_END:
        case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_INSERT: case VK_DELETE:
        case VK_HELP: case VK_SCROLL:
            gEventTicks = MessageTicks();
            RecordModifierKeys();
            DoKey(0, key);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR:
        gEventTicks = MessageTicks();
        RecordModifierKeys();
        DoKey(static_cast<int>(wParam), 0);
        return 0;
    case WM_COMMAND: {
        int high = HIWORD(wParam);
        if (high == 1) {
            gMenusUpdated = false;
            DispatchCommand(LOWORD(wParam));
        } else if (high == 0) {
            DispatchCommand(LOWORD(wParam));
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGING:
    case 9912:
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        bool vertical = message == WM_VSCROLL;
        int code = LOWORD(wParam);
        if (code <= 3) DoScrollCommand((vertical ? 84 : 92) + code, 0);
        else if (code == 4 || code == 5)
            DoScrollCommand(vertical ? 90 : 98, ThumbPosition(this, hwnd, vertical, wParam));
        return 0;
    }
    case WM_MOUSEMOVE: {
        gEventTicks = MessageTicks();
        gShiftDown = (wParam & MK_SHIFT) != 0;
        gControlDown = (wParam & MK_CONTROL) != 0;
        POINT p{GET_X_LPARAM(lParam) + viewRect_.left, GET_Y_LPARAM(lParam) + viewRect_.top};
        HandlerRef self = MakeHandlerRef(this);
        AdjustCursor(p.x, p.y);
        if (!ResolveHandlerRef(self)) return 0;
        if (gHoverWindow != this) {
            CWin* old = gHoverWindow;
            if (old && IsWindowAlive(old)) old->MouseExit();
            gHoverWindow = this;
            MouseEnter();
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        bool right = message == WM_RBUTTONDOWN;
        if (IsHoverHelpShowing()) ShowHoverHelp(nullptr, nullptr, nullptr, 0, 0, 0, false, nullptr);
        if (CMenuBar* menu = GetMenuObject()) gMenuBar = menu;
        gRightButtonDown = right;
        HandlerRef self = MakeHandlerRef(this);
        if (gCurrentHandler != this && activatable_) {
            activeChild_ = nullptr;
            Focus();
            if (!ResolveHandlerRef(self)) return 0;
        }
        gEventTicks = MessageTicks();
        gShiftDown = (wParam & MK_SHIFT) != 0;
        gControlDown = (wParam & MK_CONTROL) != 0;
        gRightClick = right;
        BeginDraw();
        POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT screen = client;
        if (hwnd) ClientToScreen(hwnd, &screen);
        gClickPoint = screen;
        gMouseDownWindow = this;
        MouseDown(client.x + viewRect_.left, client.y + viewRect_.top);
        if (ResolveHandlerRef(self)) {
            if (gMouseDownWindow == this) gMouseDownWindow = nullptr;
            EndDraw();
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (hwnd) ClientToScreen(hwnd, &p);
        gMouseUpPoint = p;
        gRightButtonDown = false;
        gMouseUpTicks = MessageTicks();
        break;
    }
    case WM_MOUSEWHEEL:
        RouteWheel(this, wParam, lParam);
        return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lParam) == hwnd) {
            CView* last = this;
            while (last->ActiveChild()) last = last->ActiveChild();
            CWin* lw = AsWin(last);
            if (last != this && !(lw && lw->GetHWND() == gMdiClient)) last->Focus();
            Activate();
        } else if (reinterpret_cast<HWND>(wParam) == hwnd) {
            Deactivate();
        }
        break;
    case WM_ENTERSIZEMOVE:
        gInSizeMove = true;
        gPendingMove = gPendingSize = false;
        return 0;
    case WM_EXITSIZEMOVE:
        gInSizeMove = false;
        if (gPendingMove) {
            gPendingMove = false;
            PlacementChanged(0);
        }
        if (gPendingSize) {
            gPendingSize = false;
            PlacementChanged(1);
        }
        return 0;
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
        return 0;
    case WM_QUERYNEWPALETTE:
        return 0;  // no framework palette
    case WM_PALETTECHANGED:
        return 0;
    case 2281:
        if (hwnd && IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        if (hwnd) SetForegroundWindow(hwnd);
        return 0;
    default:
        if (gWheelMessageId && message == gWheelMessageId) {
            RouteWheel(this, wParam, lParam);
            return 0;
        }
        break;
    }
    return DefaultProc(message, wParam, lParam);
}

LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWin* object = FindWindowObject(hwnd);
    if (!object && gWindowBeingCreated &&
        (message == WM_CREATE || gWindowBeingCreated->hwnd_ == hwnd)) {
        object = gWindowBeingCreated;
        object->hwnd_ = hwnd;
    }
    if (message == WM_NCDESTROY) {
        LRESULT r = object ? object->DefaultProc(message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
        if (object) object->NativeWindowGone();
        return r;
    }
    if (object) return object->WindowProc(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Free functions

void GetScreenWorkArea(RECT* out) {
    if (!out) return;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, out, 0))
        *out = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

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
    bool narrowed = false;
    if (resizable) {
        if (rect->right - rect->left > area.right - area.left) {
            rect->right = rect->left + (area.right - area.left);
            narrowed = true;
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
    if (rect->right > area.right) shift(rect, area.right - rect->right, 0);
    if (rect->bottom > area.bottom) shift(rect, 0, area.bottom - rect->bottom);
    if (rect->left < area.left) shift(rect, area.left - rect->left, 0);
    if (rect->top < area.top) shift(rect, 0, area.top - rect->top);
}

void CascadeRect(HWND parent, RECT* rect, const RECT& area, bool resizable, CWin* window) {
    if (!rect) return;
    for (int moves = 0; moves < 150;) {
        bool moved = false;
        HWND h = parent ? GetTopWindow(parent) : GetTopWindow(nullptr);
        for (; h; h = GetWindow(h, GW_HWNDNEXT)) {
            CWin* other = FindWindowObject(h);
            if (!other || other == window || !IsKindOfClass(other, 77)) continue;
            RECT frame{};
            GetWindowRect(h, &frame);
            if (parent) {
                POINT tl{frame.left, frame.top};
                ScreenToClient(parent, &tl);
                frame.left = tl.x;
                frame.top = tl.y;
            }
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

void InvalidateWindowTree(HWND hwnd) {
    if (!hwnd) hwnd = GetDesktopWindow();
    if (FindWindowObject(hwnd)) ::InvalidateRect(hwnd, nullptr, TRUE);
    for (HWND c = GetTopWindow(hwnd); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateWindowTree(c);
}

void RaiseAppWindows() {
    HWND list[100];
    int n = 0;
    for (HWND h = GetTopWindow(nullptr); h && n < 100; h = GetWindow(h, GW_HWNDNEXT))
        if (FindWindowObject(h) && IsWindowVisible(h)) list[n++] = h;
    for (int i = n - 1; i >= 0; --i) SetWindowPos(list[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

CWin* WindowObjectAtPoint(POINT screenPoint) {
    for (HWND h = WindowFromPoint(screenPoint); h; h = ::GetParent(h)) {
        if (CWin* w = FindWindowObject(h)) return w;
        if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return nullptr;
}

void RefreshPointerShape() {
    POINT p{};
    if (!GetCursorPos(&p)) return;
    CWin* w = WindowObjectAtPoint(p);
    if (!w || !w->IsPane()) return;
    w->ScreenToLocal(&p);
    w->AdjustCursor(p.x, p.y);
}
