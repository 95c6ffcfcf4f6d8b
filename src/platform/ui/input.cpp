// Input: turning display input into mouse and keyboard messages (hit testing, activation on
// click, double clicks, capture), focus and activation, key and button state, cursors, injection
// and the scripted pointer.
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/ui/mdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

// The bits come from the device state that NoteAsync keeps, so they describe the moment of the
// call, not the moment a queued message is taken.
WPARAM MouseKeyBits() {
    State& s = S();
    WPARAM k = 0;
    if (s.buttons[0]) k |= MK_LBUTTON;
    if (s.buttons[1]) k |= MK_RBUTTON;
    if (s.buttons[2]) k |= MK_MBUTTON;
    if (s.modShift) k |= MK_SHIFT;
    if (s.modControl) k |= MK_CONTROL;
    return k;
}

static void SetAsyncKey(int vk, bool down) {
    State& s = S();
    if (vk <= 0 || vk > 255) return;
    if (down) {
        // The low bit toggles only when a key goes from up to down, so auto-repeat leaves it
        // alone. From 0x00, a press gives 0x81, a repeat 0x81, the release 0x01 and the next press
        // 0x80.
        if (!(s.keys[vk] & 0x80)) s.keys[vk] ^= 0x01;
        s.keys[vk] |= 0x80;
    } else {
        s.keys[vk] &= static_cast<BYTE>(~0x80);
    }
}

// The device state changes when the input arrives; the messages follow when they are taken.
static void NoteAsync(const RawInput& in) {
    State& s = S();
    switch (in.kind) {
    case RawKind::MouseMove: s.cursor = {in.x, in.y}; break;
    case RawKind::MouseButton:
        s.cursor = {in.x, in.y};
        // Other button numbers move the cursor but have no state to record.
        if (in.button >= 0 && in.button < 3) s.buttons[in.button] = in.down;
        break;
    case RawKind::Wheel: s.cursor = {in.x, in.y}; break;
    case RawKind::Key:
        SetAsyncKey(in.vk, in.down);
        if (in.vk == VK_SHIFT || in.vk == VK_LSHIFT || in.vk == VK_RSHIFT) s.modShift = in.down;
        if (in.vk == VK_CONTROL || in.vk == VK_LCONTROL || in.vk == VK_RCONTROL) s.modControl = in.down;
        if (in.vk == VK_MENU || in.vk == VK_LMENU || in.vk == VK_RMENU) s.modAlt = in.down;
        break;
    }
    // The general codes are rewritten from the flags after every input, so VK_LSHIFT also shows up
    // as VK_SHIFT. Repeating an unchanged state is harmless, since SetAsyncKey toggles only on a
    // real press.
    SetAsyncKey(VK_SHIFT, s.modShift);
    SetAsyncKey(VK_CONTROL, s.modControl);
    SetAsyncKey(VK_MENU, s.modAlt);
    SetAsyncKey(VK_LBUTTON, s.buttons[0]);
    SetAsyncKey(VK_RBUTTON, s.buttons[1]);
    SetAsyncKey(VK_MBUTTON, s.buttons[2]);
}

// The capture is cleared before the window is told, so its handler sees no capture and may take a
// new one without having it wiped on return. A window that does not hold the capture changes
// nothing.
void ReleaseCaptureOf(HWND hwnd) {
    State& s = S();
    if (s.capture != hwnd) return;
    s.capture = nullptr;
    if (Window* w = W(hwnd)) Deliver(w, WM_CAPTURECHANGED, 0, 0);
}

static Window* MdiChildOf(Window* w) {
    for (; w && w != S().desktop; w = w->parent)
        if (w->mdiChild) return w;
    return nullptr;
}

// Turns one queued input into at most one message; false means the input was used up without one.
// On the way it delivers hit tests, cursor and activation messages directly, and each of those can
// destroy windows. That is why the handle is looked up again after such calls, before the window
// is used further.
bool CookRawInput(const RawInput& in, MSG* out) {
    State& s = S();
    DWORD time = static_cast<DWORD>(in.time);
    POINT pt{in.x, in.y};
    if (in.kind == RawKind::Key) {
        Window* target = W(s.focus);
        bool sys = in.alt || in.vk == VK_F10;
        if (!target) {
            target = W(s.active);
            sys = true;  // with no focus, keys go to the active window as system keys
        }
        if (!target) return false;
        UINT msg = in.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        // The low word is a repeat count of 1 and bits 16 to 23 hold the key code's low byte; a
        // release sets the top two bits and Alt sets bit 29. Key 0x41 gives 0x00410001 when
        // pressed and 0xC0410001 when released.
        LPARAM lp = 1 | (static_cast<LPARAM>(in.vk & 0xFF) << 16);
        if (!in.down) lp |= static_cast<LPARAM>(0xC0000000u);
        if (in.alt) lp |= static_cast<LPARAM>(1) << 29;
        *out = MSG{target->handle, msg, static_cast<WPARAM>(in.vk), lp, time, s.cursor, in.down ? in.ch : 0};
        return true;
    }

    // A window with the capture gets the input without a hit test, always as client input, even
    // when the point lies outside it.
    Window* target = W(s.capture);
    int hit = HTCLIENT;
    if (!target) {
        target = W(WindowFromPoint(pt));
        if (!target || target == s.desktop) {
            // the desktop's own answer: the notification area's icons
            return in.kind == RawKind::MouseButton && NotifyAreaButton(in, out);
        }
        LRESULT h = Deliver(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        // a transparent spot belongs to the window below: here, to the parent
        while (h == HTTRANSPARENT && target->parent && target->parent != s.desktop) {
            target = target->parent;
            h = Deliver(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        }
        if (!W(H(target))) return false;
        hit = static_cast<int>(h);
    }
    HWND th = target->handle;
    POINT client = pt;
    // Client messages carry these coordinates; nonclient and wheel messages carry screen
    // coordinates.
    ScreenToClient(th, &client);

    if (in.kind == RawKind::Wheel) {
        // The wheel follows the focus, then the active window, and goes to the window under the
        // pointer only when there is neither.
        Window* f = W(s.focus) ? W(s.focus) : W(s.active);
        if (!f) f = target;
        // The high word is the signed distance and the low word the key bits: a delta of -120 with
        // no keys held gives 0xFF88 above 0.
        WPARAM wp = MAKELONG(static_cast<WORD>(in.keys), static_cast<WORD>(static_cast<int16_t>(in.delta)));
        *out = MSG{f->handle, WM_MOUSEWHEEL, wp, MAKELPARAM(pt.x, pt.y), time, pt, 0};
        return true;
    }

    if (in.kind == RawKind::MouseMove) {
        // During capture the cursor is not asked for, so the shape set by the capturing window
        // stays while it drags.
        if (!s.capture) {
            Deliver(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(th), MAKELPARAM(hit, WM_MOUSEMOVE));
            if (!W(th)) return false;
        }
        s.lastMouseHwnd = th;
        if (hit == HTCLIENT) *out = MSG{th, WM_MOUSEMOVE, in.keys, MAKELPARAM(client.x, client.y), time, pt, 0};
        else *out = MSG{th, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), time, pt, 0};
        return true;
    }

    // buttons
    static const UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT dblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    // Clamping keeps the index inside the three-entry tables below.
    int b = std::clamp(in.button, 0, 2);
    if (in.down) {
        // With the capture held, the press goes straight to its holder: no check for disabled
        // windows, no activation and no cursor message.
        if (!s.capture) {
            Window* top = TopLevelOf(target);
            // a window disabled by a modal box: the click only beeps and activates the box
            for (Window* a = target; a && a != s.desktop; a = a->parent)
                if (a->style & WS_DISABLED) {
                    // The walk covers the target and its parents, so a click on an enabled child
                    // of a disabled window is refused too. The first visible, enabled window owned
                    // by the target's top-level window is brought forward.
                    MessageBeep(0);
                    for (Window* o : s.desktop->children)
                        if (o->owner == top && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) {
                            ActivateWindow(o, WA_CLICKACTIVE);
                            break;
                        }
                    return false;
                }
            Window* mdiChild = MdiChildOf(target);
            // Activation is needed in two cases: the top-level window is not the active one, or it
            // is but the click falls in an MDI child other than the one its parent reports as
            // active.
            bool needsActivation = (top && top->handle != s.active);
            if (!needsActivation && mdiChild && mdiChild->parent) {
                HWND activeChild = reinterpret_cast<HWND>(Deliver(mdiChild->parent, WM_MDIGETACTIVE, 0, 0));
                needsActivation = activeChild != mdiChild->handle;
            }
            if (needsActivation && top) {
                LRESULT r = Deliver(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                                    MAKELPARAM(hit, downMsg[b]));
                if (!W(th)) return false;
                // An answer of 0 counts as consent, so a window procedure that does not know the
                // message still lets a click activate its window.
                if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) {
                    if (top->handle != s.active && !(top->exStyle & WS_EX_NOACTIVATE)) ActivateWindow(top, WA_CLICKACTIVE);
                    if (mdiChild && W(H(mdiChild))) Deliver(mdiChild, WM_CHILDACTIVATE, 0, 0);
                }
                // The two "eat" answers drop the click itself, whether or not the window was
                // activated.
                if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
                if (!W(th)) return false;
            }
            Deliver(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(th), MAKELPARAM(hit, downMsg[b]));
            if (!W(th)) return false;
        }
        // NoteButtonDown stands first so that it records every press that gets this far. The class
        // style only decides whether a pair in the client area is sent as a double click;
        // nonclient pairs need no style.
        const bool dbl = NoteButtonDown(&s.lastDown, th, 0, b, in.time, pt) &&
                         (hit != HTCLIENT || (target->cls->style & CS_DBLCLKS));
        // The record keeps what was really sent, so a pair refused for lack of the style does not
        // stop the next press from completing one.
        s.lastDown.wasDouble = dbl;
        if (hit == HTCLIENT) {
            *out = MSG{th, dbl ? dblMsg[b] : downMsg[b], in.keys, MAKELPARAM(client.x, client.y), time, pt, 0};
        } else {
            // The nonclient messages of the three buttons lie three apart, in the order left,
            // right, middle: button 1 turns WM_NCLBUTTONDOWN (0xA1) into WM_NCRBUTTONDOWN (0xA4).
            UINT nc = dbl ? (WM_NCLBUTTONDBLCLK + static_cast<UINT>(b) * 3) : (WM_NCLBUTTONDOWN + static_cast<UINT>(b) * 3);
            *out = MSG{th, nc, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), time, pt, 0};
        }
        return true;
    }
    if (hit == HTCLIENT) *out = MSG{th, upMsg[b], in.keys, MAKELPARAM(client.x, client.y), time, pt, 0};
    else *out = MSG{th, WM_NCLBUTTONUP + static_cast<UINT>(b) * 3, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), time, pt, 0};
    return true;
}

// A pair needs the same window, part and button, within the time limit and half the system's width
// and height from the first press. A press that completed a pair cannot begin another: with a 500
// ms limit, presses at 0, 200 and 400 ms give single, double, single. The record is replaced on
// every call, match or not.
bool NoteButtonDown(ClickRecord* last, HWND hwnd, UINT part, int button, uint64_t time, POINT pt) {
    const bool twice = !last->wasDouble && last->hwnd == hwnd && last->part == part && last->button == button &&
                       time - last->time <= GetDoubleClickTime() &&
                       std::abs(pt.x - last->pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(pt.y - last->pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    *last = ClickRecord{hwnd, part, button, time, pt, twice};
    return twice;
}

// The old window is told first, then the active handle changes, then the new window is told.
// Handlers may destroy either window at any step, so the handles are checked again between
// messages. Activating the window that is already active only raises it and sends nothing.
void ActivateWindow(Window* w, WORD how) {
    State& s = S();
    if (!w || w->dead || !IsTopLevel(w)) return;
    HWND h = w->handle;
    if (s.active == h) {
        RaiseWindow(w);
        return;
    }
    Window* old = W(s.active);
    HWND oldHandle = H(old);
    HWND oldFocus = s.focus;
    if (old) {
        // a window that answers FALSE to losing its active caption keeps the activation
        if (!Deliver(old, WM_NCACTIVATE, FALSE, 0) && W(oldHandle)) return;
        if (W(oldHandle)) Deliver(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0),
                                  reinterpret_cast<LPARAM>(h));
    }
    if (!W(h)) return;
    RaiseWindow(w);
    if (!W(h)) return;
    s.active = h;
    Deliver(w, WM_NCACTIVATE, TRUE, 0);
    if (!W(h)) return;
    Deliver(w, WM_ACTIVATE, MAKELONG(how, (w->style & WS_MINIMIZE) ? 1 : 0), reinterpret_cast<LPARAM>(oldHandle));
    // the old focus does not stay in a window that lost activation
    if (s.focus && s.focus == oldFocus && oldFocus && s.active == h && !(oldFocus == h || IsChild(h, oldFocus))) {
        HWND f = s.focus;
        s.focus = nullptr;
        if (Window* fw = W(f)) Deliver(fw, WM_KILLFOCUS, 0, 0);
    }
    MarkScreenDirty();
}

// Prefers the owner, even a minimized one, then the first usable window on the desktop that is not
// minimized. Windows owned by the leaving one are passed over.
void ActivateNextAfter(Window* leaving) {
    State& s = S();
    Window* next = nullptr;
    auto usable = [&](Window* c) {
        return c && c != leaving && !c->dead && !c->destroying && (c->style & WS_VISIBLE) &&
               !(c->style & WS_DISABLED) && !(c->exStyle & WS_EX_NOACTIVATE) && c->owner != leaving;
    };
    if (leaving->owner && usable(leaving->owner)) next = leaving->owner;
    if (!next)
        for (Window* c : s.desktop->children)
            if (usable(c) && !(c->style & WS_MINIMIZE)) { next = c; break; }
    // The leaving window is still the active one here, so ActivateWindow sends it the deactivation
    // messages; the code below sends them only when there is no successor.
    if (next) {
        ActivateWindow(next, WA_ACTIVE);
        return;
    }
    // nothing left to activate
    HWND h = leaving->handle;
    if (s.focus && (s.focus == h || IsChild(h, s.focus))) {
        HWND f = s.focus;
        s.focus = nullptr;
        if (Window* fw = W(f)) Deliver(fw, WM_KILLFOCUS, 0, 0);
    }
    if (s.active == h) {
        Deliver(leaving, WM_NCACTIVATE, FALSE, 0);
        if (W(h)) Deliver(leaving, WM_ACTIVATE, WA_INACTIVE, 0);
        s.active = nullptr;
    }
}

// Callers must know that the focus is inside the window, since this does not check. The parent
// takes it if it is visible and not being destroyed; otherwise nobody has it.
void ClearFocusInside(Window* w) {
    State& s = S();
    HWND f = s.focus;
    Window* p = w->parent;
    if (p && p != s.desktop && !p->destroying && VisibleChain(p)) {
        SetFocus(p->handle);
        return;
    }
    s.focus = nullptr;
    if (Window* fw = W(f)) Deliver(fw, WM_KILLFOCUS, 0, 0);
}

// While a script runs, each poll plays from it and never reaches the display. The scripted state
// is written directly and nothing is queued, so windows get no mouse messages from it.
void PollPointer() {
    State& s = S();
    if (!s.script.empty() && s.scriptIndex < s.script.size()) {
        const PointerStep& st = s.script[s.scriptIndex];
        RawInput move{RawKind::MouseMove, st.x, st.y};
        move.time = NowMs();
        NoteAsync(move);
        s.buttons[0] = st.left;
        s.buttons[1] = st.right;
        SetAsyncKey(VK_LBUTTON, st.left);
        SetAsyncKey(VK_RBUTTON, st.right);
        // A step lasts for its number of polls, at least one: with 3, the third poll still reports
        // this step and the fourth reports the next.
        if (++s.scriptPolls >= std::max(1, st.polls)) {
            s.scriptPolls = 0;
            ++s.scriptIndex;
        }
        if (s.fakeClock) s.fakeNow += s.msPerPoll;
        return;
    }
    if (s.backend) s.backend->pump();
    PresentIfDirty();
    // A loop that polls an unchanging pointer must not take a whole processor: once it has polled
    // more than kLoopPolls times in quick succession, each poll waits 2 ms. The few reads that
    // opening a window or moving the focus make (hit tests under the pointer) never wait; the count
    // starts again when the pointer or button changes, after a pause, and whenever the program
    // takes its messages again.
    constexpr int kLoopPolls = 64;
    uint64_t now = RawNowMs();
    bool same = s.cursor.x == s.lastPollPt.x && s.cursor.y == s.lastPollPt.y && s.buttons[0] == s.lastPollLeft;
    s.lastPollPt = s.cursor;
    s.lastPollLeft = s.buttons[0];
    if (same && now - s.lastPollReal < 5) {
        // The count is raised before the test, so 64 quick polls pass freely and the 65th is the
        // first to wait.
        if (++s.stillPolls > kLoopPolls) {
            ++s.pollWaits;
            timespec ts{0, 2000000};
            nanosleep(&ts, nullptr);
            // The clock is read again so that the wait itself does not count towards the 5 ms that
            // separate quick polls from a pause.
            now = RawNowMs();
        }
    } else {
        s.stillPolls = 0;
    }
    s.lastPollReal = now;
}

uint64_t PointerPollWaits() { return S().pollWaits; }

// ---- injection

static void InjectRaw(RawInput in) {
    in.time = NowMs();
    FeedBackendInput(in);
}

void InjectMouseMove(int x, int y) { EnsureStarted(); InjectRaw(RawInput{RawKind::MouseMove, x, y}); }

void InjectMouseButton(int button, bool down, int x, int y) {
    EnsureStarted();
    RawInput in{RawKind::MouseButton, x, y};
    in.button = button;
    in.down = down;
    // A press away from the current position is preceded by a move, as with a real pointer, so the
    // window there gets its move message first.
    if (S().cursor.x != x || S().cursor.y != y) InjectMouseMove(x, y);
    InjectRaw(in);
}

void InjectClick(int x, int y, int button) {
    InjectMouseButton(button, true, x, y);
    InjectMouseButton(button, false, x, y);
}

void InjectClickOn(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return;
    // The click goes to the centre of the rectangle on the screen, not to the window as such: a
    // window covering that point, or a child there, receives it.
    InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void InjectWheel(int delta, int x, int y) {
    EnsureStarted();
    RawInput in{RawKind::Wheel, x, y};
    in.delta = delta;
    InjectRaw(in);
}

void InjectKey(int vk, bool down, char32_t ch) {
    EnsureStarted();
    RawInput in{RawKind::Key};
    in.vk = vk;
    in.down = down;
    in.ch = ch;
    InjectRaw(in);
}

// The character travels with the press only; the release carries none.
void InjectKeyPress(int vk, char32_t ch) {
    InjectKey(vk, true, ch);
    InjectKey(vk, false, 0);
}

void SetInjectedModifiers(bool shift, bool control, bool alt) {
    State& s = S();
    s.modShift = shift;
    s.modControl = control;
    s.modAlt = alt;
    SetAsyncKey(VK_SHIFT, shift);
    SetAsyncKey(VK_CONTROL, control);
    SetAsyncKey(VK_MENU, alt);
    // the synchronous state follows at once: these are set between messages in tests
    auto sync = [&](int vk, bool d) { s.syncKeys[vk] = d ? (s.syncKeys[vk] | 0x80) : (s.syncKeys[vk] & 0x7F); };
    // Only the down bit changes; the toggle bit survives, so 0x01 becomes 0x81 and then 0x01
    // again.
    sync(VK_SHIFT, shift);
    sync(VK_CONTROL, control);
    sync(VK_MENU, alt);
}

// The steps are copied and playing starts from the first one; an empty list ends a running script
// and returns polling to the display.
void ScriptPointer(const std::vector<PointerStep>& steps, unsigned msPerPoll) {
    State& s = S();
    s.script = steps;
    s.scriptIndex = 0;
    s.scriptPolls = 0;
    s.msPerPoll = msPerPoll;
}

bool PointerScriptActive() {
    State& s = S();
    return !s.script.empty() && s.scriptIndex < s.script.size();
}

// The order matters: the state is updated first, so a press carries its own button bit and a
// release no longer does. Keys and Alt are stored with the input because the message is made
// later, when the state may have moved on.
void FeedBackendInput(RawInput in) {
    NoteAsync(in);
    in.keys = MouseKeyBits();
    in.alt = S().modAlt;
    QueueRawInput(in);
}

}  // namespace qnui

using namespace qnui;

HWND SetFocus(HWND hwnd) {
    EnsureStarted();
    State& s = S();
    HWND old = s.focus;
    if (!hwnd) {
        s.focus = nullptr;
        if (Window* o = W(old)) Deliver(o, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = W(hwnd);
    if (!w || w == s.desktop) return nullptr;
    Window* top = TopLevelOf(w);
    // The window's top-level window must be active before it can hold the focus. Its activation
    // handler may move the focus itself, so the old focus is read again afterwards.
    if (top && s.active != top->handle) {
        ActivateWindow(top, WA_ACTIVE);
        if (!W(hwnd)) return nullptr;
        old = s.focus;
    }
    // Already there, perhaps through the activation just above: no messages are sent a second
    // time.
    if (s.focus == hwnd) return old;
    if (Window* o = W(old)) {
        Deliver(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        if (!W(hwnd)) return old;
    }
    s.focus = hwnd;
    // The previous window is named only if it survived its WM_KILLFOCUS handler.
    Deliver(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(W(old) ? old : nullptr), 0);
    return old;
}

HWND GetFocus() { return S().focus; }

// A child stands for its top-level window. The result is the window active before the call, so it
// is null after a success too if none was active.
HWND SetActiveWindow(HWND hwnd) {
    EnsureStarted();
    State& s = S();
    HWND old = s.active;
    Window* w = W(hwnd);
    if (!w) return nullptr;
    w = TopLevelOf(w);
    if (!w) return nullptr;
    ActivateWindow(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return S().active; }
HWND GetForegroundWindow() { return S().active; }
// The second test covers the case where nothing was active before, in which SetActiveWindow
// returns null although it worked.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == hwnd; }

HWND SetCapture(HWND hwnd) {
    State& s = S();
    HWND old = s.capture;
    if (!W(hwnd)) return old;
    s.capture = hwnd;
    // The former holder is told after the change, and lParam names the new one; a plain release
    // sends 0 there.
    if (old && old != hwnd)
        if (Window* o = W(old)) Deliver(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    State& s = S();
    if (s.capture) ReleaseCaptureOf(s.capture);
    return TRUE;
}

HWND GetCapture() { return S().capture; }

short GetAsyncKeyState(int vk) {
    EnsureStarted();
    // Asking for a button or VK_CANCEL takes in fresh input first, so a loop that only polls these
    // still sees changes. VK_CANCEL itself is always reported as up.
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == VK_CANCEL) PollPointer();
    State& s = S();
    if (vk <= 0 || vk > 255) return 0;
    if (vk == VK_CANCEL) return 0;
    return (s.keys[vk] & 0x80) ? static_cast<short>(0x8000) : 0;
}

// Answers from the state that goes with the messages taken, not from the device. A running script
// sends no messages, so for the left and right buttons it is polled and the device state used
// instead.
short GetKeyState(int vk) {
    EnsureStarted();
    State& s = S();
    if (vk <= 0 || vk > 255) return 0;
    if ((vk == VK_LBUTTON || vk == VK_RBUTTON) && PointerScriptActive()) {
        PollPointer();
        return (s.keys[vk] & 0x80) ? static_cast<short>(0x8000) : 0;
    }
    short r = (s.syncKeys[vk] & 0x80) ? static_cast<short>(0x8000) : 0;
    if (s.syncKeys[vk] & 0x01) r |= 1;
    return r;
}

BOOL GetKeyboardState(BYTE* state256) {
    if (!state256) return FALSE;
    // The caller's buffer must hold 256 bytes.
    std::copy(S().syncKeys, S().syncKeys + 256, state256);
    return TRUE;
}

BOOL GetCursorPos(POINT* out) {
    if (!out) return FALSE;
    EnsureStarted();
    // Each call counts as a poll, so reading the position also moves a running script forward.
    PollPointer();
    *out = S().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    EnsureStarted();
    // The move takes the same way as real input, so the window under the new position gets a mouse
    // message for it.
    InjectMouseMove(x, y);
    return TRUE;
}

static constexpr uintptr_t kCursorBase = 0x7C000000;

HCURSOR LoadCursorW(HINSTANCE instance, uintptr_t id) {
    uintptr_t shape = IDC_ARROW;
    switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW:
    case IDC_SIZENWSE: case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL:
    case IDC_NO: case IDC_HAND: case IDC_APPSTARTING:
        shape = instance ? IDC_ARROW : id;  // the program's own cursor resources do not exist here
        break;
    default: shape = IDC_ARROW; break;
    }
    // The handle is only a number that carries the shape: IDC_ARROW (0x7F00) becomes 0x7C007F00,
    // and GetCursorShapeId subtracts the base again. Nothing is allocated, so there is nothing to
    // free.
    return reinterpret_cast<HCURSOR>(kCursorBase + shape);
}

uintptr_t GetCursorShapeId(HCURSOR cursor) {
    uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
    if (v > kCursorBase && v < kCursorBase + 0x10000) return v - kCursorBase;
    // A handle not made by LoadCursorW shows as the arrow; null gives 0, no shape.
    return cursor ? IDC_ARROW : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    State& s = S();
    HCURSOR old = s.currentCursor;
    s.currentCursor = cursor;
    // The display is told only of a real change, since programs tend to set the same cursor on
    // every mouse move.
    if (s.backend && old != cursor) s.backend->setCursorShape(GetCursorShapeId(cursor));
    return old;
}

HCURSOR GetCursor() { return S().currentCursor; }

int ShowCursor(BOOL show) {
    State& s = S();
    s.cursorCount += show ? 1 : -1;
    return s.cursorCount;
}

BOOL MessageBeep(UINT) {
    State& s = S();
    ++s.beeps;
    if (s.backend) s.backend->beep();
    return TRUE;
}

unsigned GetBeepCount() { return S().beeps; }

// A repeated state sends nothing. The handles are collected before posting, so the loop does not
// depend on the desktop's list staying as it is, and the messages arrive only when the program
// takes them.
void SetApplicationActive(bool active) {
    EnsureStarted();
    State& s = S();
    if (active == s.appActive) return;
    s.appActive = active;
    std::vector<HWND> tops;
    for (Window* w : s.desktop->children)
        if (w->style & WS_VISIBLE) tops.push_back(w->handle);
    for (HWND h : tops) PostMessageW(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

bool IsApplicationActive() { return S().appActive; }
