// Window text, window longs, menus attached to windows, and the system metrics the
// window system answers.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/mdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

using namespace qnui;

// ---------------------------------------------------------------------------------------------
// Text and longs

BOOL SetWindowTextW(HWND hwnd, const WCHAR* text) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // A null text goes out as an empty string, so the window procedure gets a real pointer with
    // WM_SETTEXT.
    return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowTextW(HWND hwnd, WCHAR* out, int max) {
    if (!out || max <= 0) return 0;
    // The buffer is emptied before the handle is checked, so a dead window leaves an empty string
    // in it and not the caller's old contents.
    out[0] = 0;
    if (!W(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLengthW(HWND hwnd) {
    if (!W(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextUtf8(HWND hwnd, const char* text) {
    std::u16string t = qnos::Utf8ToUtf16(text ? text : "");
    return SetWindowTextW(hwnd, t.c_str());
}

std::string GetWindowTextUtf8(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    if (n <= 0) return {};
    // WM_GETTEXT counts the terminator in its size, so the buffer has one unit more than the text.
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    int got = GetWindowTextW(hwnd, buf.data(), n + 1);
    // Cuts the string to what was really copied, which drops the terminator's unit; a negative
    // answer becomes an empty string.
    buf.resize(static_cast<size_t>(std::max(0, got)));
    return qnos::Utf16ToUtf8(buf);
}

int GetWindowTextA(HWND hwnd, char* out, int max) {
    if (!out || max <= 0) return 0;
    std::string t = GetWindowTextUtf8(hwnd);
    // One byte is held back for the terminator, so a max of 1 gives an empty string. With the
    // bytes 61 C3 A9 ("a" and an accented e) and a max of 3, n starts at 2, t[2] is a continuation
    // byte, and the loop steps back to 1: only "a" is copied.
    size_t n = std::min(t.size(), static_cast<size_t>(max - 1));
    // do not cut a character in two
    while (n > 0 && n < t.size() && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, t.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // GetParent answers the parent of a child window and the owner of any other.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
        // Indexes from 0 up are byte offsets into the extra bytes. The sign test is needed: -1 as
        // a size_t plus 8 would wrap round to 7 and could pass the size test. The offset need not
        // be aligned, hence memcpy.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        // Near the end only a LONG may fit. With 12 extra bytes, an 8-byte LONG_PTR and a 4-byte
        // LONG, index 8 fails the first test (16 > 12) and is read here.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
            LONG v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Window* w = W(hwnd);
    if (!w) return 0;
    // Taken before anything changes, since it is the answer. An old value of 0 looks the same to
    // the caller as a failed call.
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is ignored, so the window keeps one that can be called.
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
        // For a window that is not a child this sets the owner, not the place in the tree. The
        // owner is raised to its top-level window, and a null or dead handle clears it. A child
        // window is left as it was; SetParent moves those.
        if (!(w->style & WS_CHILD)) {
            Window* o = W(reinterpret_cast<HWND>(value));
            w->owner = o ? TopLevelOf(o) : nullptr;
        }
        break;
    case GWLP_ID: w->id = static_cast<uintptr_t>(value); break;
    case GWL_STYLE: {
        // These three bits describe the window's present state, so they are kept from the old
        // style whatever the caller passes: leaving out WS_VISIBLE here does not hide the window.
        DWORD keep = w->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) | keep;
        w->vbar.shown = (w->style & WS_VSCROLL) != 0;
        w->hbar.shown = (w->style & WS_HSCROLL) != 0;
        break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default:
        // The same size tests as in GetWindowLongPtrW, so a value is read back at the width it was
        // written. An offset that fits neither width writes nothing and gives 0.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
            std::memcpy(w->extra.data() + index, &value, sizeof value);
        else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
            LONG v = static_cast<LONG>(value);
            std::memcpy(w->extra.data() + index, &v, sizeof v);
        } else
            return 0;
    }
    return old;
}

BOOL IsWindowUnicode(HWND hwnd) { return W(hwnd) ? TRUE : FALSE; }

HMENU GetMenu(HWND hwnd) {
    Window* w = W(hwnd);
    // A child window never reports a menu, and SetMenu refuses to give it one.
    return (w && !(w->style & WS_CHILD)) ? w->menu : nullptr;
}

static MenuBarHooks gMenuHooks{};

namespace qnui {
const MenuBarHooks& MenuHooks() { return gMenuHooks; }

RECT MenuBarRect(Window* w) {
    if (!w->menuHeight) return {};
    // Takes the client and static edges back out of the border width, which leaves the outer frame
    // the bar sits against. If BorderWidth gives 6 with a client edge, b is 4; with a caption of
    // 19, a bar of 19 and a window 300 wide, the result is {4, 23, 296, 42}.
    int b = BorderWidth(w->style, w->exStyle) - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0) -
            ((w->exStyle & WS_EX_STATICEDGE) ? 1 : 0);
    int top = b + CaptionHeight(w->style, w->exStyle);
    return {b, top, (w->rect.right - w->rect.left) - b, top + w->menuHeight};
}
}  // namespace qnui

// The hooks are copied, so the caller's struct need not outlive the call; null puts back the empty
// set.
void SetMenuBarHooks(const MenuBarHooks* hooks) { gMenuHooks = hooks ? *hooks : MenuBarHooks{}; }

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = W(hwnd);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    // Stored before SetWindowPos, so that the frame change it asks for lays the window out with
    // the new menu. A null menu takes the bar away. The former menu is not destroyed here.
    w->menu = menu;
    // the bar may take room or give it back
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // RecalcClient serves as a trial to see whether the bar's height changes. If it does, the old
    // height is put back so that the SWP_FRAMECHANGED pass starts from it and makes the change
    // itself.
    int before = w->menuHeight;
    RecalcClient(w, false);
    if (w->menuHeight != before) {
        w->menuHeight = before;
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // Done even when the height is the same, because the items on the bar may have changed.
    MarkFrameDirty(w);
    MarkScreenDirty();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Metrics

int GetSystemMetrics(int index) {
    State& s = S();
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXMAXIMIZED:
    case SM_CXMAXTRACK:
        return s.screenW;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED: case SM_CYMAXTRACK:
        return s.screenH;
    // The screen less one caption: 1024 gives 1005.
    case SM_CYFULLSCREEN: return s.screenH - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMINIMIZED: return 160;
    // A caption of 19 with a 3-pixel frame above and below, 25 in all.
    case SM_CYMINIMIZED: return 19 + 2 * 3;
    case SM_CMONITORS: return 1;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;  // the one screen starts at the origin
    default: return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT) {
    // The work area is the one query answered, and it is the whole screen. Any other action gives
    // FALSE and leaves `out` untouched.
    if (action == SPI_GETWORKAREA && out) {
        EnsureStarted();
        *static_cast<RECT*>(out) = {0, 0, S().screenW, S().screenH};
        return TRUE;
    }
    return FALSE;
}

UINT GetDoubleClickTime() { return 500; }
// The low byte is the major version (06), the next the minor (01), and the high word the build
// (0x1DB1 is 7601).
DWORD GetVersion() { return 0x1DB10106; }  // 6.1, build 7601

HINSTANCE GetModuleHandleW(const WCHAR*) {
    // Only the address matters: it makes a handle that is not null and stays the same for the
    // whole run. The name is ignored, so each one gets this handle.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}
