// Message numbers, style bits and records of the window system, with their usual public values,
// and the message-queue calls (posting, sending, getting, timers).
#pragma once
#include <cstdint>

#include "platform/win_types.h"

using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// ---------------------------------------------------------------------------------------------
// Messages

constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
               WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_QUERYOPEN = 0x0013,
               WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
               WM_WININICHANGE = 0x001A, WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F,
               WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_CHILDACTIVATE = 0x0022,
               WM_GETMINMAXINFO = 0x0024, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C,
               WM_VKEYTOITEM = 0x002E, WM_CHARTOITEM = 0x002F, WM_SETFONT = 0x0030,
               WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047,
               WM_NOTIFY = 0x004E, WM_HELP = 0x0053, WM_CONTEXTMENU = 0x007B,
               WM_STYLECHANGING = 0x007C, WM_STYLECHANGED = 0x007D, WM_DISPLAYCHANGE = 0x007E, WM_GETICON = 0x007F,
               WM_SETICON = 0x0080, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
               WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
               WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0,
               WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3,
               WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5, WM_NCRBUTTONDBLCLK = 0x00A6,
               WM_NCMBUTTONDOWN = 0x00A7, WM_NCMBUTTONUP = 0x00A8, WM_NCMBUTTONDBLCLK = 0x00A9,
               WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
               WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
               WM_SYSCHAR = 0x0106, WM_KEYLAST = 0x0109, WM_INITDIALOG = 0x0110,
               WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
               WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENU = 0x0116,
               WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_MENUCHAR = 0x0120,
               WM_ENTERIDLE = 0x0121, WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200,
               WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
               WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
               WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
               WM_MOUSEWHEEL = 0x020A, WM_MOUSELAST = 0x020A, WM_PARENTNOTIFY = 0x0210,
               WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212, WM_SIZING = 0x0214,
               WM_CAPTURECHANGED = 0x0215, WM_MOVING = 0x0216, WM_MDICREATE = 0x0220,
               WM_MDIDESTROY = 0x0221, WM_MDIACTIVATE = 0x0222, WM_MDIRESTORE = 0x0223,
               WM_MDINEXT = 0x0224, WM_MDIMAXIMIZE = 0x0225, WM_MDITILE = 0x0226,
               WM_MDICASCADE = 0x0227, WM_MDIICONARRANGE = 0x0228, WM_MDIGETACTIVE = 0x0229,
               WM_MDISETMENU = 0x0230, WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232,
               WM_DROPFILES = 0x0233, WM_MDIREFRESHMENU = 0x0234, WM_NCMOUSELEAVE = 0x02A2,
               WM_MOUSELEAVE = 0x02A3, WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302,
               WM_CLEAR = 0x0303, WM_UNDO = 0x0304, WM_RENDERFORMAT = 0x0305,
               WM_RENDERALLFORMATS = 0x0306, WM_QUERYNEWPALETTE = 0x030F,
               WM_PALETTECHANGED = 0x0311, WM_THEMECHANGED = 0x031A, WM_USER = 0x0400,
               WM_APP = 0x8000;

// WM_ACTIVATE, WM_MOUSEACTIVATE, WM_SIZE, WM_SHOWWINDOW codes
constexpr WORD WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// These are a window's answers to WM_MOUSEACTIVATE. The two ANDEAT answers also discard the click,
// so the window gets no button-down message for it. ButtonProc in msgbox.cpp answers
// MA_NOACTIVATE, which leaves the activation alone but still lets the press through.
constexpr int MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;
// WM_SIZE carries these in wParam, hence the WPARAM type: a handler can compare them without a
// signed/unsigned mix.
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// Hit-test codes (WM_NCHITTEST)
constexpr int HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2,
              HTSYSMENU = 3, HTGROWBOX = 4, HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7,
              HTMINBUTTON = 8, HTREDUCE = 8, HTMAXBUTTON = 9, HTZOOM = 9, HTLEFT = 10,
              HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
              HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20, HTHELP = 21;

// System commands (WM_SYSCOMMAND; the low four bits are the system's own)
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                 SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060,
                 SC_VSCROLL = 0xF070, SC_HSCROLL = 0xF080, SC_MOUSEMENU = 0xF090,
                 SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120, SC_TASKLIST = 0xF130;

// Scroll bars
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
// Horizontal and vertical names share their numbers (SB_LINEUP and SB_LINELEFT are both 0), so the
// code alone doesn't tell the direction; WM_HSCROLL or WM_VSCROLL does. For the same reason a
// switch can't have both names of a pair as separate case labels.
constexpr WORD SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
               SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7,
               SB_ENDSCROLL = 8;
// SIF_ALL comes to 0x1 | 0x2 | 0x4 | 0x10 = 0x17. It leaves out SIF_DISABLENOSCROLL (0x8), which
// is an option about how the bar behaves and not a field to read or write.
constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
               SIF_TRACKPOS = 0x10, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Window styles
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU, WS_CHILDWINDOW = WS_CHILD;
// Extended styles are a separate word with its own index, GWL_EXSTYLE, and their bits collide with
// the plain ones: WS_EX_CONTROLPARENT and WS_TABSTOP are both 0x00010000. Mixing the two sets
// compiles without complaint and sets the wrong style.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004,
                WS_EX_TOPMOST = 0x00000008, WS_EX_ACCEPTFILES = 0x00000010,
                WS_EX_TRANSPARENT = 0x00000020, WS_EX_MDICHILD = 0x00000040,
                WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100,
                WS_EX_CLIENTEDGE = 0x00000200, WS_EX_CONTEXTHELP = 0x00000400,
                WS_EX_CONTROLPARENT = 0x00010000, WS_EX_STATICEDGE = 0x00020000,
                WS_EX_APPWINDOW = 0x00040000, WS_EX_NOACTIVATE = 0x08000000,
                WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// Class styles
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
               CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200,
               CS_SAVEBITS = 0x0800, CS_GLOBALCLASS = 0x4000;

// Window and class longs
constexpr int GWLP_WNDPROC = -4, GWLP_HINSTANCE = -6, GWLP_HWNDPARENT = -8, GWLP_ID = -12,
              GWL_STYLE = -16, GWL_EXSTYLE = -20, GWLP_USERDATA = -21;
// The short names are the same indexes, so both spellings reach one slot. A pointer kept there has
// to go through the LongPtr calls, because a 32-bit value would cut it in a 64-bit build.
constexpr int GWL_WNDPROC = GWLP_WNDPROC, GWL_ID = GWLP_ID, GWL_USERDATA = GWLP_USERDATA;
// Class indexes overlap with window indexes: GCLP_HCURSOR and GWLP_ID are both -12. An index
// therefore has a meaning only together with the family of calls it is passed to.
constexpr int GCLP_HCURSOR = -12, GCLP_HBRBACKGROUND = -10, GCL_STYLE = -26, GCLP_WNDPROC = -24;

// ShowWindow commands
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
              SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
              SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9,
              SW_SHOWDEFAULT = 10;

// SetWindowPos
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020,
               SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100,
               SWP_NOOWNERZORDER = 0x0200, SWP_NOSENDCHANGING = 0x0400;
// From here down the handles are markers and not windows, so they must not be treated as pointers
// to anything. Since HWND_TOP is null, a null insert-after handle asks for the top of the order,
// not for "no change"; SWP_NOZORDER says that. They are const and not constexpr because a constant
// expression can't contain a reinterpret_cast.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
// HWND_TOPMOST moves a window above all ordinary ones and keeps it there even while it is
// inactive; HWND_NOTOPMOST takes that standing away again.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
// This one is given as the parent when a window is created, for a window that only receives
// messages; it is no place in the stacking order.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(-3);
// This is a destination for messages, standing for the top-level windows. Unlike the negative
// markers it isn't sign-extended: it stays 0xFFFF in a 64-bit pointer.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);

// GetWindow relations
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
               GW_CHILD = 5, GW_ENABLEDPOPUP = 6;
// GetAncestor
constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;

// Mouse-message key bits
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                 MK_MBUTTON = 0x0010;
// One notch of the wheel. WM_MOUSEWHEEL has the distance in the high word of wParam, which must be
// read as a signed 16-bit number: -240 is two notches towards the user. Finer wheels may report
// less than 120 at a time, so a handler should add up the remainders.
constexpr int WHEEL_DELTA = 120;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002;

// WM_SETREDRAW and RedrawWindow
constexpr UINT RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004,
               RDW_VALIDATE = 0x0008, RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020,
               RDW_NOCHILDREN = 0x0040, RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100,
               RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400, RDW_NOFRAME = 0x0800;
// ScrollWindowEx
constexpr UINT SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004;

// ---------------------------------------------------------------------------------------------
// Records

// One queued message. charCode carries the character a key press produced (set by the input
// translation, read by TranslateMessage); it is 0 for everything else.
struct MSG {
    // Null for a message posted to the thread and not to a window.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Milliseconds in 32 bits, so the value wraps; compare two times by their unsigned difference
    // and not by which is larger.
    DWORD time;
    // The cursor in screen coordinates, unlike the client coordinates that mouse messages such as
    // WM_MOUSEMOVE pack into lParam.
    POINT pt;
    // A char32_t holds a whole code point, even one that takes two UTF-16 units. The record has no
    // default values, so a message built by hand should start as MSG m{}; otherwise
    // TranslateMessage would read a leftover value here.
    char32_t charCode;
};

// WM_NCCREATE and WM_CREATE point to this record in lParam. The fields run in the reverse order of
// CreateWindowExW's arguments, so height comes before width and y before x: the run 200, 300, 20,
// 10 means 300 wide, 200 high, at x 10, y 20.
struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    // For a child window this is the control's number cast to a handle, which is how MessageBoxW
    // numbers its buttons.
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, while the WS_ constants are unsigned: with WS_POPUP (0x80000000) set the value is
    // negative. Test it with a bit mask and not with a comparison against 0.
    LONG style;
    const WCHAR* lpszName;
    const WCHAR* lpszClass;
    DWORD dwExStyle;
};

// WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED point to this record in lParam. During the first a
// handler may edit the fields to alter the move; by the second it has already happened.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // SWP_ bits, to be looked at before the numbers: with SWP_NOMOVE set x and y mean nothing, and
    // with SWP_NOSIZE the same holds for cx and cy.
    UINT flags;
};

// WM_NCCALCSIZE points to this record only when its wParam is TRUE; otherwise lParam points to a
// single RECT.
struct NCCALCSIZE_PARAMS {
    // On entry these are the new window rectangle, the old window rectangle and the old client
    // rectangle. The handler overwrites the first with the new client rectangle.
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

// WM_GETMINMAXINFO passes this already filled with defaults, so a handler changes just the limits
// it cares about. The Max pair describes the maximized window, the Track pair how far the user can
// drag its size.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct SCROLLINFO {
    UINT cbSize;
    // SIF_ bits naming the fields that take part: those to be read when setting, those to be
    // filled when asking.
    UINT fMask;
    int nMin;
    int nMax;
    // The page shortens the reachable range: the last position is nMax - nPage + 1, so a range of
    // 0 to 99 with a page of 10 ends at 90.
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// ---------------------------------------------------------------------------------------------
// The queue. One user-interface thread owns every window; PostMessageW and PostThreadMessageW
// may be called from other threads (the waiting loop wakes up), everything else only from it.

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The message arrives with a null hwnd, so dispatching it reaches no window procedure; the loop
// that takes it out has to act on it.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The exit code comes back as the wParam of WM_QUIT, the message for which GetMessageW gives 0 and
// so ends the usual loop.
void PostQuitMessage(int exitCode);
// Runs the window procedure before returning and hands back its result, without passing through
// the queue. A handler may thus be entered again while it is still inside such a call.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Gives 0 for WM_QUIT, -1 for an invalid window filter, otherwise non-zero. Blocks (never spins)
// until a message arrives; WM_PAINT and WM_TIMER are made only when nothing else is waiting.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Returns at once whether or not there is a message. WM_QUIT gives TRUE like any other, so a loop
// built on this call must check for it by itself.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
// Belongs before DispatchMessageW. The message itself stays as it is; the character travels as a
// message of its own.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
DWORD GetMessageTime();
// Packs two signed 16-bit screen coordinates, x in the low word and y in the high one; either can
// be negative with several monitors.
DWORD GetMessagePos();
BOOL InSendMessage();
DWORD GetQueueStatus(UINT flags);
DWORD GetCurrentThreadId();
// Registered messages are numbered from 0xC000 upwards; equal names (case-insensitive) share one.
UINT RegisterWindowMessageW(const WCHAR* name);
UINT RegisterWindowMessageA(const char* name);  // UTF-8

// Timers. A window timer with the same id replaces the earlier one; a null window gets a fresh id.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc);
// For a timer set with a null window, pass the id that SetTimer returned, not the one given to it.
BOOL KillTimer(HWND hwnd, uintptr_t id);

// Milliseconds since the window system started (or the fake clock, see testhooks.h).
DWORD GetTickCount();
// Unlike this count, the 32-bit one wraps after 2^32 ms, about 49.7 days. Unsigned subtraction
// still works across the wrap: 5 - 0xFFFFFFFB is 10.
uint64_t GetTickCount64();

// The "A" names are the same calls (text is UTF-8 where there is any).
inline BOOL PostMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageW(h, m, w, l); }
inline LRESULT SendMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageW(h, m, w, l); }
inline BOOL GetMessageA(MSG* m, HWND h, UINT a, UINT b) { return GetMessageW(m, h, a, b); }
inline BOOL PeekMessageA(MSG* m, HWND h, UINT a, UINT b, UINT r) { return PeekMessageW(m, h, a, b, r); }
inline LRESULT DispatchMessageA(const MSG* m) { return DispatchMessageW(m); }
