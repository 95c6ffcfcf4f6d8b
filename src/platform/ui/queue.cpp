// The message queue: posting and sending, getting and peeking with filters, WM_PAINT and WM_TIMER
// made on demand when nothing else waits, timers, registered messages, waiting and the clock.
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>

#include "platform/os/utf16_text.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

static pthread_t gUiThread;
static void (*gModalIdle)() = nullptr;

uint64_t RawNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

static uint64_t (*gTimeSource)() = nullptr;

void SetTimeSourceMs(uint64_t (*source)()) { gTimeSource = source; }

uint64_t NowMs() {
    State& s = S();
    if (s.fakeClock) return s.fakeNow;
    if (gTimeSource) return gTimeSource();
    return RawNowMs() - s.realBase;
}

static void RealSleep(uint64_t micros) { usleep(static_cast<useconds_t>(micros)); }
static void FakeSleep(uint64_t micros) { AdvanceFakeTime(micros / 1000 + 1); }
static void (*gSleep)(uint64_t) = &RealSleep;

void SleepMicros(uint64_t micros) { gSleep(micros); }

void UseFakeClock(bool on, uint64_t startMs) {
    State& s = S();
    s.fakeClock = on;
    gSleep = on ? &FakeSleep : &RealSleep;
    s.fakeNow = startMs;
    // timers keep their distance to now when the clock changes
    uint64_t now = NowMs();
    for (Timer& t : s.timers) t.due = now + t.interval;
}
bool IsFakeClock() { return S().fakeClock; }
void SetFakeTime(uint64_t ms) { S().fakeNow = ms; }
void AdvanceFakeTime(uint64_t ms) { S().fakeNow += ms; }

static void Wake() {
    State& s = S();
    if (s.wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t r = write(s.wakeFd, &one, sizeof one);
        (void)r;
    }
}

void SetMessageSpy(MessageSpy spy) { S().spy = std::move(spy); }

LRESULT Deliver(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || w->dead || !w->proc) return 0;
    State& s = S();
    if (s.spy) s.spy(w->handle, msg, wp, lp);
    ++s.sendDepth;
    LRESULT r = w->proc(w->handle, msg, wp, lp);
    --s.sendDepth;
    return r;
}

static bool OnUiThread() { return S().started && pthread_equal(pthread_self(), gUiThread); }

void PostInternal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    State& s = S();
    MSG m{hwnd, msg, wp, lp, 0, {0, 0}, 0};
    if (OnUiThread()) {
        m.time = static_cast<DWORD>(NowMs());
        m.pt = s.cursor;
    }  // another thread leaves time and place to the moment the message is taken
    {
        std::lock_guard<std::mutex> g(s.postLock);
        s.posted.push_back(m);
        s.postedCount.store(s.posted.size(), std::memory_order_release);
    }
    Wake();
}

void QueueRawInput(const RawInput& in) {
    auto& q = S().rawInput;
    // pointer moves in a row are one move to the last place, as the pointer is only ever at one
    if (in.kind == RawKind::MouseMove && !q.empty() && q.back().kind == RawKind::MouseMove && q.back().keys == in.keys) {
        q.back() = in;
        return;
    }
    q.push_back(in);
}

void RemoveWindowMessages(HWND hwnd) {
    State& s = S();
    {
        std::lock_guard<std::mutex> g(s.postLock);
        s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                       s.posted.end());
        s.postedCount.store(s.posted.size(), std::memory_order_release);
    }
    s.cooked.erase(std::remove_if(s.cooked.begin(), s.cooked.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                   s.cooked.end());
}

void RemoveWindowTimers(HWND hwnd) {
    auto& v = S().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer& t) { return hwnd && t.hwnd == hwnd; }), v.end());
}

static bool InRange(UINT msg, UINT lo, UINT hi) {
    if (lo == 0 && hi == 0) return true;
    return msg >= lo && msg <= hi;
}

static bool MatchesWindow(HWND filter, HWND target) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
    return target == filter || IsChild(filter, target);
}

// Windows needing paint, parents before children.
static Window* FindPaintTarget(Window* w, HWND filter) {
    // Unseen windows are never painted: what they would show goes nowhere.
    if (S().unseen) return nullptr;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE) || c->redrawOff) continue;
        if ((c->internalPaint || HasInvalidArea(c)) && MatchesWindow(filter, c->handle))
            return c;
        if (Window* d = FindPaintTarget(c, filter)) return d;
    }
    return nullptr;
}

// Whether a shown window below `w` waits for its frame, or with `client` for its client area, to
// be drawn: one walk that allocates nothing, so that an idle queue costs little however many
// windows are open.
static bool PaintWaits(const Window* w, bool client) {
    for (const Window* c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        if (c->ncDirty) return true;
        // Redrawing switched off holds back the client paints of the window and of its children
        // (FindPaintTarget passes them by); their frames are still drawn.
        const bool clientHere = client && !c->redrawOff;
        if (clientHere && (c->internalPaint || HasInvalidArea(c))) return true;
        // Most windows have no children: no call for them.
        if (!c->children.empty() && PaintWaits(c, clientHere)) return true;
    }
    return false;
}

void PaintFrames(Window* w) {
    // The walk that draws copies each list of children (drawing may change them): only when a
    // frame waits.
    if (S().unseen || !PaintWaits(w, false)) return;
    for (Window* c : std::vector<Window*>(w->children)) {
        if (c->dead || !(c->style & WS_VISIBLE)) continue;
        if (c->ncDirty) {
            c->ncDirty = false;
            HWND h = c->handle;
            Deliver(c, WM_NCPAINT, 1, 0);
            if (!W(h)) continue;
            MarkScreenDirty();
        }
        PaintFrames(c);
    }
}

// The timer due soonest that the filter lets through, with the time it was looked at; the clock is
// not read when no timer is set.
static bool TimerDue(HWND filter, Timer** out, uint64_t* nowOut = nullptr) {
    State& s = S();
    *out = nullptr;
    if (s.timers.empty()) return false;
    uint64_t now = NowMs();
    if (nowOut) *nowOut = now;
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        if (t.due > now) continue;
        if (!MatchesWindow(filter, t.hwnd) && !(filter == nullptr)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    *out = best;
    return best != nullptr;
}

static bool AnyPostedFor(HWND filter, UINT lo, UINT hi, bool remove, MSG* out) {
    State& s = S();
    // An empty queue is seen without the lock: a post from another thread that this look misses
    // wakes the loop and is taken on its next turn, as it would be had it come a moment later.
    if (s.postedCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> g(s.postLock);
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!MatchesWindow(filter, it->hwnd) || !InRange(it->message, lo, hi)) continue;
        *out = *it;
        if (remove) {
            s.posted.erase(it);
            s.postedCount.store(s.posted.size(), std::memory_order_release);
        }
        return true;
    }
    return false;
}

// Whether a window waits for a paint. The walk is made only when something may have changed
// since the last one found none, so an idle turn costs the same however many windows are open.
static bool AnyPaintWaits() {
    State& s = S();
    if (s.paintIdleAt == s.paintChanges) {
        // Every change that can make a window wait notes itself; one that did not would leave a
        // window unpainted.
        assert(!PaintWaits(s.desktop, true));
        return false;
    }
    const uint64_t looked = s.paintChanges;
    if (PaintWaits(s.desktop, true)) return true;
    s.paintIdleAt = looked;
    return false;
}

static void NoteTaken(MSG& m) {
    State& s = S();
    if (!m.time) {
        m.time = static_cast<DWORD>(NowMs());
        m.pt = s.cursor;
    }
    s.lastMessageTime = m.time;
    s.lastMessagePos = m.pt;
    auto setKey = [&](int vk, bool down) {
        if (vk <= 0 || vk > 255) return;
        if (down) {
            if (!(s.syncKeys[vk] & 0x80)) s.syncKeys[vk] ^= 0x01;
            s.syncKeys[vk] |= 0x80;
        } else {
            s.syncKeys[vk] &= static_cast<BYTE>(~0x80);
        }
    };
    switch (m.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: setKey(static_cast<int>(m.wParam), true); break;
    case WM_KEYUP: case WM_SYSKEYUP: setKey(static_cast<int>(m.wParam), false); break;
    default: break;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
        setKey(VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0);
        setKey(VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0);
        setKey(VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0);
        setKey(VK_SHIFT, (m.wParam & MK_SHIFT) != 0);
        setKey(VK_CONTROL, (m.wParam & MK_CONTROL) != 0);
    }
}

static bool InputMessageFits(UINT msg, UINT lo, UINT hi) { return InRange(msg, lo, hi); }

static bool PeekInternal(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
    EnsureStarted();
    State& s = S();
    if (s.backend) s.backend->pump();
    bool remove = (flags & PM_REMOVE) != 0;
    MSG m{};
    // 1. posted messages, in order
    if (AnyPostedFor(hwnd, lo, hi, remove, &m)) {
        if (remove) NoteTaken(m);
        *msg = m;
        return true;
    }
    // 2. input, cooked on the way out
    for (;;) {
        for (auto it = s.cooked.begin(); it != s.cooked.end(); ++it) {
            if (!MatchesWindow(hwnd, it->hwnd) || !InputMessageFits(it->message, lo, hi)) continue;
            *msg = *it;
            if (remove) {
                s.cooked.erase(it);
                NoteTaken(*msg);
            }
            return true;
        }
        if (s.rawInput.empty()) break;
        RawInput in = s.rawInput.front();
        s.rawInput.pop_front();
        MSG cooked{};
        if (CookRawInput(in, &cooked)) s.cooked.push_back(cooked);
        // cooking may have posted or sent messages; posted ones come first again
        if (AnyPostedFor(hwnd, lo, hi, remove, &m)) {
            if (remove) NoteTaken(m);
            *msg = m;
            return true;
        }
    }
    // 3. quit
    if (s.quitPosted && InRange(WM_QUIT, lo, hi)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, static_cast<DWORD>(NowMs()), s.cursor, 0};
        if (remove) s.quitPosted = false;
        return true;
    }
    // 4. paint: frames first, then the client area of one window
    if (InRange(WM_PAINT, lo, hi) && !s.unseen && AnyPaintWaits()) {
        PaintFrames(s.desktop);
        if (Window* p = FindPaintTarget(s.desktop, hwnd)) {
            *msg = MSG{p->handle, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), s.cursor, 0};
            if (remove) p->internalPaint = false;
            return true;
        }
    }
    // 5. timers, one WM_TIMER at a time
    if (InRange(WM_TIMER, lo, hi)) {
        Timer* t = nullptr;
        uint64_t now = 0;
        if (TimerDue(hwnd, &t, &now)) {
            *msg = MSG{t->hwnd, t->system ? WM_SYSTIMER_INTERNAL : WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc),
                       static_cast<DWORD>(now), s.cursor, 0};
            if (remove) {
                uint64_t next = t->due + t->interval;
                t->due = next > now ? next : now + t->interval;
                NoteTaken(*msg);
            }
            return true;
        }
    }
    return false;
}

static bool SomethingWaiting() {
    State& s = S();
    if (s.postedCount.load(std::memory_order_acquire) != 0) return true;
    if (!s.cooked.empty() || !s.rawInput.empty() || s.quitPosted) return true;
    // Whatever FindPaintTarget finds, PaintWaits finds too.
    if (!s.unseen && AnyPaintWaits() && FindPaintTarget(s.desktop, nullptr)) return true;
    Timer* t = nullptr;
    return TimerDue(nullptr, &t);
}

void PaintPendingFrames() { PaintFrames(S().desktop); }

void SetSystemTimer(HWND hwnd, uintptr_t id, UINT ms) {
    State& s = S();
    for (Timer& t : s.timers)
        if (t.system && t.hwnd == hwnd && t.id == id) {
            t.interval = ms;
            t.due = NowMs() + ms;
            return;
        }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.interval = ms;
    t.due = NowMs() + ms;
    t.system = true;
    s.timers.push_back(t);
}

void KillSystemTimer(HWND hwnd, uintptr_t id) {
    auto& v = S().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.system && t.hwnd == hwnd && t.id == id; }),
            v.end());
}

void PresentIfDirty() {
    State& s = S();
    // Drawing on an open parent-clip context does not mark the screen: show it now and then.
    if (!s.overlays.empty() && RawNowMs() - s.lastPresent >= 20) s.screenDirty = true;
    if (s.screenDirty && s.backend && s.backend->kind() == BackendKind::X11) {
        PresentScreen();
        s.lastPresent = RawNowMs();
    }
}

// While messages keep coming the screen is shown at most every 40 ms; a wait shows it at once.
static void PresentNowAndThen() {
    State& s = S();
    if (s.screenDirty && s.onDisplay && RawNowMs() - s.lastPresent >= 40)
        PresentIfDirty();
}

void SetModalLoopIdleHookImpl(void (*hook)()) { gModalIdle = hook; }
void CallModalIdle() {
    if (gModalIdle) gModalIdle();
}

void RunModalLoop(const std::function<bool()>& done, HWND) {
    State& s = S();
    ++s.modalDepth;
    MSG m;
    while (!done()) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop must see it too
                break;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
            if (gModalIdle) gModalIdle();
        } else {
            if (done()) break;
            WaitMessage();
        }
    }
    --s.modalDepth;
}

}  // namespace qnui

using namespace qnui;

void SetModalLoopIdleHook(void (*hook)()) { SetModalLoopIdleHookImpl(hook); }

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    bool uiThread = OnUiThread();
    if (uiThread && hwnd && hwnd != HWND_BROADCAST && !W(hwnd)) return FALSE;
    if (hwnd == HWND_BROADCAST) {
        if (!uiThread) return FALSE;
        for (Window* w : S().desktop->children) PostInternal(w->handle, message, wParam, lParam);
        return TRUE;
    }
    PostInternal(hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD, UINT message, WPARAM wParam, LPARAM lParam) {
    PostInternal(nullptr, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    State& s = S();
    s.quitPosted = true;
    s.quitCode = exitCode;
    Wake();
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EnsureStarted();
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        for (Window* w : S().desktop->children) tops.push_back(w->handle);
        for (HWND h : tops)
            if (Window* w = W(h)) Deliver(w, message, wParam, lParam);
        return 0;
    }
    Window* w = W(hwnd);
    if (!w) return 0;
    return Deliver(w, message, wParam, lParam);
}

BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!W(hwnd) && hwnd != HWND_BROADCAST) return FALSE;
    SendMessageW(hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    EnsureStarted();
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !W(hwnd)) return FALSE;
    PresentNowAndThen();
    // A loop taking every message (the program's own or a modal one) is not polling the pointer.
    if (!hwnd && filterMin == 0 && filterMax == 0 && (removeFlags & PM_REMOVE)) NoteMessageLoopTurn();
    FreeDeadWindowRecords();
    return PeekInternal(msg, hwnd, filterMin, filterMax, removeFlags) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    EnsureStarted();
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !W(hwnd)) return -1;
    if (!hwnd && filterMin == 0 && filterMax == 0) NoteMessageLoopTurn();
    FreeDeadWindowRecords();
    for (;;) {
        if (PeekInternal(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // a filtered wait: only wait when nothing at all is waiting, otherwise the filter hides it
        if (SomethingWaiting()) {
            // something outside the filter waits; wait for more without spinning
            State& st = S();
            if (st.backend) st.backend->wait(st.fakeClock ? 0 : 10, st.wakeFd);
            if (st.fakeClock) {
                // let time pass to the next timer so a filtered wait on WM_TIMER ends
                uint64_t next = UINT64_MAX;
                for (Timer& t : st.timers) next = std::min(next, t.due);
                if (next != UINT64_MAX && next > st.fakeNow) st.fakeNow = next;
                else if (next == UINT64_MAX) st.fakeNow += 1;
            }
            continue;
        }
        WaitMessage();
    }
}

BOOL WaitMessage() {
    EnsureStarted();
    State& s = S();
    if (s.backend) s.backend->pump();
    if (SomethingWaiting()) return TRUE;
    PresentIfDirty();
    uint64_t next = UINT64_MAX;
    for (Timer& t : s.timers) next = std::min(next, t.due);
    if (s.fakeClock) {
        if (next != UINT64_MAX) {
            if (next > s.fakeNow) s.fakeNow = next;  // nothing to do until then: let the time pass
            return TRUE;
        }
    }
    int timeout = -1;
    if (next != UINT64_MAX && !s.fakeClock) {
        uint64_t now = NowMs();
        timeout = next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, 60000));
    }
    if (s.backend) s.backend->wait(timeout, s.wakeFd);
    if (s.wakeFd >= 0) {
        uint64_t v;
        ssize_t r = read(s.wakeFd, &v, sizeof v);
        (void)r;
    }
    if (s.backend) s.backend->pump();
    return TRUE;
}

static char32_t CharFromKey(WPARAM vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return shift ? static_cast<char32_t>(vk) : static_cast<char32_t>(vk + 32);
    if (vk >= '0' && vk <= '9' && !shift) return static_cast<char32_t>(vk);
    switch (vk) {
    case VK_SPACE: return U' ';
    case VK_RETURN: return U'\r';
    case VK_TAB: return U'\t';
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    default: return 0;
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    State& s = S();
    char32_t ch = msg->charCode;
    bool control = (s.syncKeys[VK_CONTROL] & 0x80) != 0;
    if (!ch) ch = CharFromKey(msg->wParam, (s.syncKeys[VK_SHIFT] & 0x80) != 0);
    // Control with a letter types its control character (Ctrl+S is 0x13), whatever the letter's case
    bool alt = (s.syncKeys[VK_MENU] & 0x80) != 0;
    if (control && !alt && msg->wParam >= 'A' && msg->wParam <= 'Z') ch = static_cast<char32_t>(msg->wParam - 'A' + 1);
    if (!ch) return FALSE;
    UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    LPARAM lp = msg->lParam;
    if (ch >= 0x10000) {
        char32_t c = ch - 0x10000;
        PostInternal(msg->hwnd, m, 0xD800 + (c >> 10), lp);
        PostInternal(msg->hwnd, m, 0xDC00 + (c & 0x3FF), lp);
    } else {
        PostInternal(msg->hwnd, m, ch, lp);
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    State& s = S();
    if (msg->message == WM_TIMER && msg->lParam) {
        // only a procedure that a live timer registered is called: a posted WM_TIMER cannot
        // make us jump to an arbitrary address
        for (const Timer& t : s.timers)
            if (!t.system && t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                t.proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMs()));
                return 0;
            }
        return 0;
    }
    Window* w = W(msg->hwnd);
    if (!w) return 0;
    LRESULT r = Deliver(w, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) MarkScreenDirty();
    return r;
}

DWORD GetMessageTime() { return S().lastMessageTime; }
DWORD GetMessagePos() {
    POINT p = S().lastMessagePos;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}
BOOL InSendMessage() { return FALSE; }
DWORD GetQueueStatus(UINT) {
    return SomethingWaiting() ? 1u : 0u;
}
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

UINT RegisterWindowMessageW(const WCHAR* name) {
    if (!name || !*name) return 0;
    State& s = S();
    std::u16string key = UpperKey(name);
    auto it = s.registered.find(key);
    if (it != s.registered.end()) return it->second;
    if (s.nextRegistered == 0xFFFF) return 0;
    UINT id = s.nextRegistered++;
    s.registered[key] = id;
    return id;
}

UINT RegisterWindowMessageA(const char* name) {
    std::u16string n = qnos::Utf8ToUtf16(name ? name : "");
    return RegisterWindowMessageW(n.c_str());
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
    EnsureStarted();
    State& s = S();
    if (hwnd && !W(hwnd)) return 0;
    elapseMs = std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF);  // as the system's minimum
    if (!hwnd) {
        if (id) {
            for (Timer& t : s.timers)
                if (!t.hwnd && t.id == id) {
                    t.interval = elapseMs;
                    t.due = NowMs() + elapseMs;
                    t.proc = proc;
                    return id;
                }
        }
        id = s.nextTimerId++;
    }
    for (Timer& t : s.timers)
        if (!t.system && t.hwnd == hwnd && t.id == id) {
            t.interval = elapseMs;
            t.due = NowMs() + elapseMs;
            t.proc = proc;
            return hwnd ? 1 : id;
        }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.interval = elapseMs;
    t.due = NowMs() + elapseMs;
    t.proc = proc;
    s.timers.push_back(t);
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, uintptr_t id) {
    auto& v = S().timers;
    auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return !t.system && t.hwnd == hwnd && t.id == id; });
    if (it == v.end()) return FALSE;
    v.erase(it);
    // a WM_TIMER already in the queue for it is dropped too
    State& s = S();
    std::lock_guard<std::mutex> g(s.postLock);
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
                   s.posted.end());
    s.postedCount.store(s.posted.size(), std::memory_order_release);
    return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(NowMs()); }
uint64_t GetTickCount64() { return NowMs(); }

namespace qnui {
void StartQueue() {
    State& s = S();
    gUiThread = pthread_self();
    if (s.wakeFd < 0) s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s.realBase = RawNowMs() - 1;  // so that the first tick is not 0
}
}  // namespace qnui

namespace qnui {
int PumpMessages(int max) {
    EnsureStarted();
    int n = 0;
    MSG m;
    while (n < max && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    return n;
}
}  // namespace qnui
