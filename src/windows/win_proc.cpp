// CWin's window procedure: native messages turned into window operations, mouse and key events
// and commands, and the framework window class's procedure that finds the window object.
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
#include "windows/view_internal.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

using view_detail::AsWin;
using view_detail::EmptyRect;
using view_detail::MessageTicks;
using view_detail::NativeAncestor;
using view_detail::gWheelMessageId;
using view_detail::kWindowClass;

namespace {

// While this is null, WM_CONTEXTMENU inside the client area is still consumed, but no menu is
// asked for.
WindowContextMenuHook gContextMenuHook = nullptr;

}  // namespace

void SetWindowContextMenuHook(WindowContextMenuHook hook) { gContextMenuHook = hook; }

// Picks the next procedure in a fixed order: the one this object replaced, then the MDI child
// default, then the plain default. WindowProc sends here whatever it doesn't finish itself.
LRESULT CWin::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (previousProc_) return CallWindowProcW(previousProc_, hwnd_, message, wParam, lParam);
    // The mdiChild_ flag alone isn't enough: DefMDIChildProcW suits only a window whose native
    // parent is the MDI client at this moment.
    if (mdiChild_ && gMdiClient && hwnd_ && ::GetParent(hwnd_) == gMdiClient)
        return DefMDIChildProcW(hwnd_, message, wParam, lParam);
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

namespace {

// Takes the rectangles of the window's shown child windows out of the context's clipping area.
void ExcludeShownChildren(HWND hwnd, HDC dc) {
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Hidden children stay in the clipping area, because the erase has to clear the ground
        // they would otherwise cover.
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        if (!GetWindowRect(child, &r)) continue;
        POINT corners[2]{{r.left, r.top}, {r.right, r.bottom}};
        // Window rectangles come in screen coordinates, while the context clips in those of the
        // parent's client area.
        ScreenToClient(hwnd, &corners[0]);
        ScreenToClient(hwnd, &corners[1]);
        if (corners[1].x > corners[0].x && corners[1].y > corners[0].y)
            ExcludeClipRect(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
}

// The window under the pointer gets the scroll, not the one that received the message. Each
// message gives one line command whatever its size: deltas of 120 and 360 both send a single 84.
void RouteWheel(CWin* self, WPARAM wParam, LPARAM lParam) {
    int delta = static_cast<int16_t>(HIWORD(wParam));
    int32_t command = delta > 0 ? 84 : 85;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    (void)self;
    CWin* target = WindowObjectAtPoint(pt);
    if (!target || !IsWindowAlive(target)) return;
    int min = 0, max = 0;
    target->GetVertScrollRange(&min, &max);
    // Equal limits mean the target has nothing to scroll vertically. Its parent is then tried, and
    // the current handler only when there is no parent.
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

// The message carries just 16 bits of position. For longer ranges the position is worked out from
// the pointer's place along the window's edge instead.
int ThumbPosition(CWin* win, HWND hwnd, bool vertical, WPARAM wParam) {
    int min = 0, max = 0;
    if (vertical) win->GetVertScrollRange(&min, &max);
    else win->GetHorzScrollRange(&min, &max);
    // A maximum up to 32767 fits the signed 16-bit value in the message, so that value can be used
    // directly.
    if (max < 0x8000) return static_cast<int16_t>(HIWORD(wParam));
    int t = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(hwnd, &p);
    RECT client{};
    GetClientRect(hwnd, &client);
    int e = vertical ? client.bottom : client.right;
    int pos = (vertical ? p.y : p.x) - t;
    // A window too short to leave any track yields 0, which also keeps the division below from a
    // zero or negative divisor.
    if (e - 3 * t <= 0) return 0;
    // With e = 448, t = 16 and max = 100000, the track is 400 long; a pointer at 216 gives pos 200
    // and so position 50000. The 64-bit product keeps large ranges from overflowing.
    return static_cast<int>(static_cast<int64_t>(pos) * max / (e - 3 * t));
}

}  // namespace

// A case that returns has finished the message; one that breaks goes on to DefaultProc. Calls such
// as FocusLost or MouseDown may destroy the object, hence the HandlerRef checks before members are
// used again.
LRESULT CWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = hwnd_;
    if (message == WM_MEASUREITEM || message == WM_DRAWITEM) {
        LRESULT result = 0;
        if (HandleColourMenuItemMessage(message, wParam, lParam, &result)) return result;  // the colour menu's items
    }
    switch (message) {
    case WM_DESTROY:
        if (previousProc_ && hwnd) {
            // The replaced procedure goes back into the window and the member is cleared before
            // the message is passed on, so later messages reach that procedure directly. The local
            // copy is needed for this last call.
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
            WNDPROC prev = previousProc_;
            previousProc_ = nullptr;
            return CallWindowProcW(prev, hwnd, message, wParam, lParam);
        }
        break;
    case WM_MOVE:
        // Moves made while the framework itself shows or closes a window are not reported as
        // placement changes. The argument is 0 for a move and 1 for a size.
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
        CView* last = DeepestActiveChild(this);
        gCurrentHandler = last;
        // If the deepest active child declines the focus by returning 0, this window becomes the
        // current handler in its place, provided it still exists.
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
        // Paint has already validated the area through BeginPaint and EndPaint, so the default
        // procedure isn't called.
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ERASEBKGND: {
        // Returning 1 tells Windows that the background is done. The clearing is skipped where
        // drawing covers the whole area anyway, which avoids a flash of background.
        if (!erase_ || doubleBuffer_ || PaintsWholeArea()) return 1;
        // The shown child windows lie over their parts of the area: only the rest is cleared.
        HDC dc = reinterpret_cast<HDC>(wParam);
        // SaveDC gives 0 on failure. The erase then runs over the full area, and the clipping is
        // left alone since it couldn't be restored.
        const int saved = dc && hwnd ? SaveDC(dc) : 0;
        if (saved) ExcludeShownChildren(hwnd, dc);
        const LRESULT erased = DefaultProc(message, wParam, lParam);
        if (saved) RestoreDC(dc, saved);
        return erased;
    }
    case WM_MOUSEACTIVATE:
        // The click is still delivered to the window, but doesn't activate it.
        if (!activatable_) return MA_NOACTIVATE;
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info) info->ptMinTrackSize = POINT{80, 20};
        break;
    }
    case WM_CONTEXTMENU: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Windows sends -1,-1 when the menu was asked for from the keyboard; the view's top left
        // corner then serves as the position.
        if (p.x == -1 && p.y == -1) {
            p = POINT{viewRect_.left, viewRect_.top};
            LocalToScreen(&p);
        } else if (hwnd) {
            POINT c = p;
            ScreenToClient(hwnd, &c);
            RECT client{};
            GetClientRect(hwnd, &client);
            // A click on the frame or caption is left to the default procedure. The right and
            // bottom limits are exclusive: in a client 300 wide, x = 300 is already outside.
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
        // Changing wParam makes the default procedure draw the caption as active although the
        // window is losing that state.
        if (!wParam && gKeepActive) wParam = 1;
        break;
    case WM_NCMOUSEMOVE:
        if (gHoverWindow && gHoverWindow != this) {
            CWin* old = gHoverWindow;
            // The global is cleared before the call, so MouseExit already runs with no hover
            // window set.
            gHoverWindow = nullptr;
            if (IsWindowAlive(old)) old->MouseExit();
        }
        break;
    case WM_KEYDOWN: {
        int key = static_cast<int>(wParam);
        switch (key) {
        // These keys go to DoKey as a key code with character 0; typed text comes through WM_CHAR.
        // Where the message loop translates keys, Backspace, Tab, Return and Escape also produce a
        // WM_CHAR and so reach DoKey in both forms.
        case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_END:
        case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_INSERT: case VK_DELETE:
        case VK_HELP: case VK_SCROLL:
            gEventTicks = MessageTicks();
            RecordModifierKeys();
            DoKey(0, key);
            return 0;
        case VK_SHIFT: case VK_CONTROL:
            RecordModifierKeys();
            ModifierKeysChanged();
            return 0;
        default:
            return 0;
        }
    }
    case WM_KEYUP:
        if (wParam == VK_SHIFT || wParam == VK_CONTROL) {
            RecordModifierKeys();
            ModifierKeysChanged();
            return 0;
        }
        break;
    case WM_CHAR:
        gEventTicks = MessageTicks();
        RecordModifierKeys();
        DoKey(static_cast<int>(wParam), 0);
        return 0;
    case WM_COMMAND: {
        int high = HIWORD(wParam);
        // A high word of 1 marks an accelerator and 0 a menu item. Other values are notification
        // codes from controls and are dropped.
        if (high == 1) {
            gMenusUpdated = false;
            DispatchCommand(LOWORD(wParam));
        } else if (high == 0) {
            DispatchCommand(LOWORD(wParam));
        }
        return 0;
    }
    // Returning here keeps the default procedure from applying the minimum and maximum tracking
    // sizes to a position change.
    case WM_WINDOWPOSCHANGING:
    case 9912:
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        bool vertical = message == WM_VSCROLL;
        int code = LOWORD(wParam);
        // Codes 0 to 3 are line and page steps, so vertical ones become 84 to 87 and horizontal
        // ones 92 to 95: a vertical page down, code 3, gives 87. Codes 4 and 5 report the thumb;
        // higher codes do nothing.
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
            // The old window gets its exit before this one gets its enter, and only if it is still
            // alive.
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
            // With the active child cleared, the WM_SETFOCUS that follows finds this window as the
            // deepest one, instead of handing the focus back to a child used earlier.
            activeChild_ = nullptr;
            Focus();
            if (!ResolveHandlerRef(self)) return 0;
        }
        gEventTicks = MessageTicks();
        gShiftDown = (wParam & MK_SHIFT) != 0;
        gControlDown = (wParam & MK_CONTROL) != 0;
        gRightClick = right;
        // MouseDown runs with a drawing context open, and TrackDrag nests its own BeginDraw
        // inside. EndDraw is reached only if the window object survived the click.
        BeginDraw();
        POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT screen = client;
        if (hwnd) ClientToScreen(hwnd, &screen);
        gClickPoint = screen;
        gMouseDownWindow = this;
        MouseDown(client.x + viewRect_.left, client.y + viewRect_.top);
        if (ResolveHandlerRef(self)) {
            // MouseDown may have put another window here, so the global is cleared only while it
            // still names this one.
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
        // The message must go on to the default procedure, which turns a right button release into
        // WM_CONTEXTMENU.
        break;
    }
    case WM_MOUSEWHEEL:
        RouteWheel(this, wParam, lParam);
        return 0;
    case WM_MDIACTIVATE:
        // lParam names the child being activated and wParam the one losing activation, so each
        // child compares its own handle with both.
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
        // Marks left from before are dropped, so the end of the drag reports only what was noted
        // during it.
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
        // The id is tested for zero first, because an unset id would otherwise match message
        // number 0.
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
    // While a window is being created the lookup may not find its object yet. The object under
    // creation then takes the handle at WM_CREATE, or earlier if it already holds it; other early
    // messages get the default procedure.
    if (!object && gWindowBeingCreated &&
        (message == WM_CREATE || gWindowBeingCreated->hwnd_ == hwnd)) {
        object = gWindowBeingCreated;
        object->hwnd_ = hwnd;
    }
    if (message == WM_NCDESTROY) {
        // This is the last message a window receives. The default handling runs first, while the
        // object still has its handle, and the object isn't used again after NativeWindowGone.
        LRESULT r = object ? object->DefaultProc(message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
        if (object) object->NativeWindowGone();
        return r;
    }
    if (object) return object->WindowProc(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

