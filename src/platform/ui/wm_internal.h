// Internal state of the window system shared by its source files: windows, classes, the queue,
// timers, input state and the backend interface. Nothing outside src/platform/ui and
// src/platform/backends includes this.
#pragma once
#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/dragdrop.h"
#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/messages.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"

namespace qnui {

struct WindowClass {
    std::u16string name;  // as registered
    std::u16string key;   // upper-cased for look-up
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::vector<uint8_t> classBytes;
    bool system = false;
};

struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool shown = false;      // the bar takes room (its style bit is set)
    bool disabled = false;   // shown but not usable (SIF_DISABLENOSCROLL)
    bool tracking = false;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;  // null only for the desktop
    Window* owner = nullptr;
    std::vector<Window*> children;  // z-order, topmost first
    RECT rect{};    // window rectangle in the parent's client coordinates
    RECT client{};  // client rectangle in window coordinates (relative to rect's top-left)
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    uintptr_t id = 0;  // child id, or the menu of a top-level window
    HINSTANCE instance = nullptr;
    std::vector<uint8_t> extra;
    cairo_surface_t* surface = nullptr;  // the whole window's pixels
    // The area waiting for WM_PAINT, client coordinates: `invalid` with `invalidRects`. Rectangles
    // are noted in `invalidRects` until something asks for the area itself (InvalidRegion), so that
    // a run that never paints never makes a region (nor loads the drawing library).
    cairo_region_t* invalid = nullptr;
    std::vector<RECT> invalidRects;  // none inside another
    bool erasePending = false;
    bool ncDirty = true;
    bool internalPaint = false;
    bool redrawOff = false;  // WM_SETREDRAW FALSE
    ScrollBarState hbar, vbar;
    RECT normalRect{};  // restored placement (parent client coordinates)
    bool hasNormalRect = false;
    bool activeCaption = false;
    bool destroying = false;
    bool dead = false;
    bool created = false;   // WM_CREATE answered
    bool mdiChild = false;
    HMENU menu = nullptr;
    HMENU systemMenu = nullptr;  // the window's own system menu, made by the menu layer on request
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HFONT font = nullptr;  // WM_SETFONT
    int menuHeight = 0;    // height of the menu bar as the last layout found it
    void* mdiData = nullptr;  // the client window's record (mdi.cpp)
};

struct Timer {
    HWND hwnd = nullptr;
    uintptr_t id = 0;
    UINT interval = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    bool system = false;  // internal timers of the window system (scroll repeat)
};

enum class RawKind { MouseMove, MouseButton, Wheel, Key };
struct RawInput {
    RawKind kind = RawKind::MouseMove;
    int x = 0;
    int y = 0;
    int button = 0;
    bool down = false;
    int delta = 0;
    int vk = 0;
    char32_t ch = 0;
    uint64_t time = 0;
    WPARAM keys = 0;   // MK_* bits as they were when the input arrived
    bool alt = false;  // Alt held when it arrived
};

// The display backend: presents the screen and delivers its input as RawInput.
class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    // Reads pending display events without blocking and feeds them to QueueRawInput.
    virtual void pump() = 0;
    // Waits up to timeoutMs (-1: no limit) for display input or a wake-up; gives true on input.
    virtual bool wait(int timeoutMs, int wakeFd) = 0;
    virtual void present(cairo_surface_t* screen, const RECT& dirty) = 0;
    virtual unsigned long windowId() const { return 0; }
    virtual void* display() const { return nullptr; }
    virtual void setCursorShape(uintptr_t) {}
    // The title the display shows for the program's window (UTF-8).
    virtual void setTitle(const std::string&) {}
    virtual void beep() {}
    virtual cairo_surface_t* grab(cairo_surface_t* /*screen*/) { return nullptr; }
    // The display's clipboard (the CLIPBOARD selection); the offer served is the clipboard's
    // (ClipboardOfferToServe). The headless backend has none.
    virtual bool clipboardOwn() { return false; }
    virtual void clipboardDisown() {}
    virtual bool clipboardOwned() { return false; }
    virtual bool clipboardTargets(std::vector<std::string>*) { return false; }
    virtual bool clipboardRead(const std::string&, std::string*) { return false; }
    virtual int clipboardFlush() { return -1; }
    // Drags out to other programs (DragOutStep and the rest in dragdrop.h); the headless backend
    // has no other programs: every step is over the program itself.
    virtual std::optional<DropEffect> dragOutStep(const std::shared_ptr<ClipboardOffer>&, DropEffect /*wanted*/,
                                                  int /*x*/, int /*y*/) {
        return std::nullopt;
    }
    virtual DropEffect dragOutDrop() { return DropEffect::NoDrop; }
    virtual void dragOutLeave() {}
};
std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeX11Backend(int width, int height);  // null when no display
// The size of the X display's work area (the screen less panels), false without a display.
bool QueryX11WorkArea(int* width, int* height);

// The last button that went down, for double clicks: on which window (and which part of it: a
// notification icon's id), which button, when and where; whether it was itself the second click of
// a double click.
struct ClickRecord {
    HWND hwnd = nullptr;
    UINT part = 0;
    int button = -1;
    uint64_t time = 0;
    POINT pt{};
    bool wasDouble = false;
};
// Whether a button going down makes a double click with the last one (the same window, part and
// button, within the double-click time and distance, the last not already a double click's
// second); the record then holds this one.
bool NoteButtonDown(ClickRecord* last, HWND hwnd, UINT part, int button, uint64_t time, POINT pt);

struct State {
    bool started = false;
    int screenW = 1280;
    int screenH = 1024;
    cairo_surface_t* screen = nullptr;
    bool screenDirty = true;
    // Window surfaces made, and the largest in pixels (a headless run that draws nothing makes none).
    int64_t surfacesMade = 0;
    int64_t largestSurface = 0;
    // No one sees the screen: nothing is painted and no window gets pixels (SetScreenUnseen).
    bool unseen = false;
    uint64_t lastPresent = 0;
    std::unique_ptr<Backend> backend;
    bool onDisplay = false;  // the backend is a display's (X11): the screen is shown

    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10010;
    Window* desktop = nullptr;
    std::vector<std::unique_ptr<WindowClass>> classes;

    // queue
    std::mutex postLock;
    std::deque<MSG> posted;
    // The length of `posted`, kept under postLock, so that an idle turn sees an empty queue
    // without taking the lock.
    std::atomic<size_t> postedCount{0};
    int wakeFd = -1;
    bool quitPosted = false;
    int quitCode = 0;
    std::deque<RawInput> rawInput;
    std::deque<MSG> cooked;
    std::vector<Timer> timers;
    uintptr_t nextTimerId = 0x7F00;
    std::map<std::u16string, UINT> registered;
    UINT nextRegistered = 0xC000;
    DWORD lastMessageTime = 0;
    POINT lastMessagePos{};
    int sendDepth = 0;
    // Paints: changes that may have made a window wait for one (a frame or client area marked, a
    // window shown or made, redrawing switched on), and the count at the last look that found no
    // window waiting. While the two agree an idle turn does not walk the windows.
    uint64_t paintChanges = 1;
    uint64_t paintIdleAt = 0;

    // input
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    POINT cursor{};
    bool buttons[3] = {false, false, false};
    BYTE keys[256] = {};       // async state (bit 0x80 down, bit 0x01 toggled)
    BYTE syncKeys[256] = {};   // as of the last message taken
    bool modShift = false, modControl = false, modAlt = false;
    HCURSOR currentCursor = nullptr;
    int cursorCount = 0;
    unsigned beeps = 0;
    // double clicks
    ClickRecord lastDown;
    HWND lastMouseHwnd = nullptr;
    // the program has the user's input (SetApplicationActive)
    bool appActive = true;

    // clock
    bool fakeClock = false;
    uint64_t fakeNow = 0;
    uint64_t realBase = 0;

    // pointer script
    std::vector<PointerStep> script;
    size_t scriptIndex = 0;
    int scriptPolls = 0;
    unsigned msPerPoll = 10;
    // Polls of an unchanging pointer, each soon after the one before, since the program last
    // came back to its message loop; and how often a poll was made to wait.
    uint64_t lastPollReal = 0;
    int stillPolls = 0;
    uint64_t pollWaits = 0;
    POINT lastPollPt{};
    bool lastPollLeft = false;

    // Drawing over a window's parent (GetDCEx with DCX_PARENTCLIP) goes onto a snapshot of the
    // composed screen that is shown above every window while the context is open, so feedback
    // such as a split bar's outline shows over the child panes on both sides.
    struct ParentClipOverlay {
        HDC dc = nullptr;
        cairo_surface_t* pixels = nullptr;
        RECT screen{};  // where the snapshot sits on the screen
    };
    std::vector<ParentClipOverlay> overlays;

    // hooks
    std::vector<BoxRequest> boxes;
    DialogAnswerHook dialogHook;
    MessageSpy spy;
    int modalDepth = 0;
    // Windows destroyed whose records are still kept: a caller may hold a destroyed window's
    // record while messages are being delivered, so records go only between messages.
    int deadRecords = 0;
};

// The state, made at its first use and kept for the process (windows may be torn down late).
// Every call of the window system starts here, an idle turn of the queue many times: once made,
// it is one load.
extern std::atomic<State*> gState;
State& MakeState();
inline State& S() {
    State* s = gState.load(std::memory_order_acquire);
    return s ? *s : MakeState();
}
inline void EnsureStarted() {
    if (!S().started) InitWindowSystem();
}
// A window may have come to wait for a paint: the queue looks at the windows again.
inline void NotePaintMayWait() { ++S().paintChanges; }
// The window's frame is to be drawn again, and the queue looks at the windows again.
inline void MarkFrameDirty(Window* w) {
    w->ncDirty = true;
    NotePaintMayWait();
}

// handles
Window* W(HWND hwnd);  // live window or null
inline HWND H(const Window* w) { return w ? w->handle : nullptr; }
bool IsTopLevel(const Window* w);
Window* TopLevelOf(Window* w);
POINT ClientOrigin(const Window* w);  // screen position of the client area's top-left
POINT WindowOrigin(const Window* w);  // screen position of the window's top-left
bool VisibleChain(const Window* w);
std::u16string UpperKey(const std::u16string& s);
std::u16string FromWide(const WCHAR* s);

// geometry (window.cpp)
void RecalcClient(Window* w, bool sendNcCalc);
// Keeps a window's pixels at the window's size (made or resized); a window without pixels yet
// stays without until MakeSurface, which every drawing into the window calls first.
void EnsureSurface(Window* w);
void MakeSurface(Window* w);
// An ARGB32 surface for window pixels, on the pixel pool's memory (contents undefined).
cairo_surface_t* NewWindowPixels(int width, int height);
void MarkScreenDirty();
// The registered class of the name (case-blind); null when there is none.
WindowClass* FindClass(const std::u16string& name);
// Every window keeps its own pixels: sizes are bounded so that no request can ask for gigabytes.
constexpr int kMaxWindowSize = 8192;
constexpr int kMaxCoordinate = 1 << 20;  // far beyond any screen, far from overflowing
// The virtual screen's pixels, made at their first use (a run that never composes makes none).
cairo_surface_t* ScreenSurface();
void InvalidateAll(Window* w, bool erase, bool frame);
void InvalidateClientRect(Window* w, const RECT* r, bool erase);
// Whether any of the window's client area waits for WM_PAINT.
inline bool HasInvalidArea(const Window* w) {
    return !w->invalidRects.empty() || (w->invalid && !cairo_region_is_empty(w->invalid));
}
// The waiting area as a region (null when nothing ever waited), the noted rectangles joined in.
cairo_region_t* InvalidRegion(Window* w);
// The box around the waiting area; empty (all zero) when nothing waits.
RECT InvalidExtents(const Window* w);
// Nothing waits any more.
void DropInvalidArea(Window* w);
RECT ScreenRectOf(const Window* w);
// A modal-framed, topmost popup of the given client size, centred over `top` (else the screen),
// owned by `top`: the frame every built-in dialog and message box shares.
HWND CreateCentredDialog(Window* top, const WCHAR* cls, const WCHAR* title, DWORD style, int clientW, int clientH);
// Draws a pop-up field in `r`: a sunken edge, a window-coloured inside and a raised drop arrow at
// the right; answers the inside left of the arrow, where the field's text goes.
RECT DrawPopupField(HDC dc, const RECT& r);
void RaiseWindow(Window* w);  // to the top of its siblings (below topmost ones unless topmost)
void DestroyWindowTree(Window* w);
// Frees the records of destroyed windows when no message is being delivered and no modal loop
// runs (the program's loop asking for its next message).
void FreeDeadWindowRecords();
int BorderWidth(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD style, DWORD exStyle);
void MinimisedRect(Window* w, RECT* out);
void MaximisedRect(Window* w, RECT* out);  // the rectangle a maximised window takes in its parent

// messaging (queue.cpp)
LRESULT Deliver(Window* w, UINT msg, WPARAM wp, LPARAM lp);
void PostInternal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void QueueRawInput(const RawInput& in);
void RemoveWindowMessages(HWND hwnd);
void RemoveWindowTimers(HWND hwnd);
// Runs a nested loop until done() is true: used by message boxes and tracking loops.
void RunModalLoop(const std::function<bool()>& done, HWND idleOwner);
void CallModalIdle();
// A loop that offers each message to take() first (true: taken) until done() gives true.
void RunModalLoopFor(HWND owner, const std::function<bool(const MSG&)>& take, const std::function<bool()>& done);
inline void OffsetRect(RECT& r, int dx, int dy) { r.left += dx; r.right += dx; r.top += dy; r.bottom += dy; }
uint64_t RawNowMs();
void PresentIfDirty();

// input (input.cpp)
bool CookRawInput(const RawInput& in, MSG* out);
void ActivateWindow(Window* w, WORD how);
void ActivateNextAfter(Window* leaving);
void ReleaseCaptureOf(HWND hwnd);
void ClearFocusInside(Window* w);
WPARAM MouseKeyBits();
void PollPointer();  // advances the script / pumps the display for polling loops
// The program takes its messages again: it is not polling in a loop.
inline void NoteMessageLoopTurn() { S().stillPolls = 0; }
void FeedBackendInput(RawInput in);  // display input arriving
void StartQueue();
void PaintPendingFrames();
// Composes the screen from the windows (and any open parent-clip overlay) now.
void ComposeScreen();
constexpr UINT WM_SYSTIMER_INTERNAL = 0x0118;  // timers of the window system's own loops
void SetSystemTimer(HWND hwnd, uintptr_t id, UINT ms);
void KillSystemTimer(HWND hwnd, uintptr_t id);

// non-client and default procedure (defproc.cpp, scrollbar.cpp)
LRESULT NcHitTest(Window* w, POINT screenPt);
void NcPaint(Window* w);
void NcCalcSize(Window* w, RECT* r);
RECT ScrollBarRect(Window* w, int bar);  // window coordinates; empty when not shown
int ScrollHitZone(Window* w, int bar, POINT windowPt);
void TrackScrollBar(Window* w, int bar, POINT screenPt);
void DrawScrollBar(Window* w, HDC hdc, int bar);
void SysCommand(Window* w, WPARAM cmd, LPARAM lp);
void MoveSizeLoop(Window* w, int hit, POINT start);
bool IsMdiClient(const Window* w);
const MenuBarHooks& MenuHooks();
RECT MenuBarRect(Window* w);  // window coordinates; empty without a bar
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void RegisterSystemClasses();
void MdiChildDestroyed(Window* client, Window* child);
void MdiUpdateScroll(Window* client);
bool MdiChildSysCommand(Window* child, WPARAM cmd);

}  // namespace qnui
