// The virtual screen: starting and stopping the window system, composing the screen from the
// windows' pixels, writing it as PNG and presenting it through the backend.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/automation.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

static LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

static void ComposeWindow(cairo_t* cr, Window* w, const RECT& clip) {
    if (!(w->style & WS_VISIBLE)) return;
    RECT r = ScreenRectOf(w);
    RECT c{std::max(clip.left, r.left), std::max(clip.top, r.top), std::min(clip.right, r.right),
           std::min(clip.bottom, r.bottom)};
    if (c.right <= c.left || c.bottom <= c.top) return;
    cairo_save(cr);
    cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
    cairo_clip(cr);
    if (w->surface) {
        cairo_set_source_surface(cr, w->surface, r.left, r.top);
    } else {
        // Never drawn: white, as its pixels would be when made.
        cairo_set_source_rgb(cr, 1, 1, 1);
    }
    cairo_paint(cr);
    cairo_restore(cr);
    if (w->children.empty()) return;
    POINT co = ClientOrigin(w);
    RECT cc{std::max(c.left, co.x), std::max(c.top, co.y),
            std::min(c.right, co.x + (w->client.right - w->client.left)),
            std::min(c.bottom, co.y + (w->client.bottom - w->client.top))};
    if (cc.right <= cc.left || cc.bottom <= cc.top) return;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) ComposeWindow(cr, *it, cc);
}

static void Compose() {
    State& s = S();
    cairo_t* cr = cairo_create(ScreenSurface());
    COLORREF bg = GetSysColor(COLOR_BACKGROUND);
    cairo_set_source_rgb(cr, GetRValue(bg) / 255.0, GetGValue(bg) / 255.0, GetBValue(bg) / 255.0);
    cairo_paint(cr);
    // the notification area belongs to the desktop: windows stand over it
    DrawNotifyArea(cr);
    RECT all{0, 0, s.screenW, s.screenH};
    for (auto it = s.desktop->children.rbegin(); it != s.desktop->children.rend(); ++it) ComposeWindow(cr, *it, all);
    for (const State::ParentClipOverlay& o : s.overlays) {
        cairo_set_source_surface(cr, o.pixels, o.screen.left, o.screen.top);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s.screen);
    s.screenDirty = false;
}

void ComposeScreen() { Compose(); }

cairo_surface_t* ScreenSurface() {
    State& s = S();
    if (!s.screen) s.screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.screenW, s.screenH);
    return s.screen;
}

}  // namespace qnui

using namespace qnui;

static int gForceX11 = 0;

bool InitWindowSystemX11(int width, int height) {
    State& s = S();
    if (s.started) return false;
    gForceX11 = 1;
    InitWindowSystem(width, height, false);
    gForceX11 = 0;
    if (s.backend && s.backend->kind() == BackendKind::X11) return true;
    ShutdownWindowSystem();
    return false;
}

bool InitWindowSystem(int width, int height, bool forceHeadless) {
    State& s = S();
    if (s.started) return false;
    s.started = true;
    const char* headless = getenv("QN_HEADLESS");
    const char* display = getenv("DISPLAY");
    bool wantX = !forceHeadless && (gForceX11 || !(headless && strcmp(headless, "1") == 0)) && display && *display;
    if (width <= 0 || height <= 0) {
        width = 1280;
        height = 1024;
        bool sized = false;
        if (const char* env = getenv("QN_SCREEN_SIZE")) {
            int w = 0, h = 0;
            if (sscanf(env, "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192) {
                width = w;
                height = h;
                sized = true;
            }
        }
        // On a display the virtual screen takes the work area's size, so that the program fits
        // a smaller display; QN_SCREEN_SIZE still decides when it is set.
        int areaW = 0, areaH = 0;
        if (!sized && wantX && QueryX11WorkArea(&areaW, &areaH)) {
            width = areaW;
            height = areaH;
        }
    }
    s.screenW = std::min(width, 8192);
    s.screenH = std::min(height, 8192);
    // The screen's pixels are made when first composed or drawn on (ScreenSurface).
    GdiSetScreenSize(s.screenW, s.screenH);
    StartQueue();

    // the desktop: root of the tree, never destroyed while the system runs
    auto cls = std::make_unique<WindowClass>();
    cls->name = u"#32769";
    cls->key = UpperKey(cls->name);
    cls->proc = DesktopProc;
    cls->system = true;
    WindowClass* desktopClass = cls.get();
    s.classes.push_back(std::move(cls));
    auto d = std::make_unique<Window>();
    d->handle = reinterpret_cast<HWND>(s.nextHandle++);
    d->cls = desktopClass;
    d->proc = DesktopProc;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN;
    d->rect = {0, 0, s.screenW, s.screenH};
    d->client = d->rect;
    d->created = true;
    s.desktop = d.get();
    s.windows[reinterpret_cast<uintptr_t>(d->handle)] = std::move(d);
    RegisterSystemClasses();

    // A display server that resets when its last client leaves (Xvfb) refuses connections for a
    // moment after: a window system started again straight after one stopped asks a few times.
    for (int attempt = 0; wantX && attempt < 10 && !s.backend; ++attempt) {
        if (attempt > 0) usleep(20000);
        s.backend = MakeX11Backend(s.screenW, s.screenH);
    }
    if (!s.backend) s.backend = MakeHeadlessBackend();
    s.onDisplay = s.backend->kind() == BackendKind::X11;
    s.screenDirty = true;
    return true;
}

void ShutdownWindowSystem() {
    State& s = S();
    if (!s.started) return;
    std::vector<HWND> tops;
    for (Window* w : s.desktop->children) tops.push_back(w->handle);
    for (HWND h : tops)
        if (W(h)) DestroyWindow(h);
    for (auto& [h, w] : s.windows) {
        if (w->surface) cairo_surface_destroy(w->surface);
        w->surface = nullptr;
        DropInvalidArea(w.get());
    }
    for (State::ParentClipOverlay& o : s.overlays) cairo_surface_destroy(o.pixels);
    s.overlays.clear();
    ClearNotifyArea();
    s.backend.reset();
    if (s.screen) cairo_surface_destroy(s.screen);
    if (s.wakeFd >= 0) close(s.wakeFd);
    // start afresh: the state is rebuilt in place, and the answers a host installed for this
    // window system end with it
    s.~State();
    new (&s) State();
    SetAutomation({});
}

void ResizeVirtualScreen(int width, int height) {
    State& s = S();
    if (!s.started) return;
    width = std::clamp(width, 64, 8192);
    height = std::clamp(height, 64, 8192);
    if (width == s.screenW && height == s.screenH) return;
    const RECT before{0, 0, s.screenW, s.screenH};
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (s.screen) {
        cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(screen) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(screen);
            return;
        }
        cairo_surface_destroy(s.screen);
        s.screen = screen;
    }
    s.screenW = width;
    s.screenH = height;
    GdiSetScreenSize(width, height);
    s.desktop->rect = {0, 0, width, height};
    s.desktop->client = s.desktop->rect;
    std::vector<HWND> tops;
    for (Window* w : s.desktop->children) tops.push_back(w->handle);
    for (HWND h : tops) {
        Window* w = W(h);
        if (!w) continue;
        RECT r = w->rect;
        if (w->style & WS_MAXIMIZE) {
            MaximisedRect(w, &r);
        } else if (same(r, before)) {
            r = s.desktop->rect;
        } else {
            // Kept on the screen: moved back left and up as far as it now sticks out, never past
            // the origin, so that its caption stays reachable.
            const int dx = std::max<int>(std::min<int>(r.right - width, r.left), 0);
            const int dy = std::max<int>(std::min<int>(r.bottom - height, r.top), 0);
            OffsetRect(r, -dx, -dy);
        }
        if (!same(r, w->rect))
            SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (W(h)) SendMessageW(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
    }
    s.screenDirty = true;
    MarkScreenDirty();
}

void SetScreenUnseen(bool unseen) {
    S().unseen = unseen;
    NotePaintMayWait();
}

bool IsScreenUnseen() { return S().unseen; }

void GetWindowSurfaceCounts(int64_t* made, int64_t* largestPixels) {
    const State& s = S();
    if (made) *made = s.surfacesMade;
    if (largestPixels) *largestPixels = s.largestSurface;
}

bool HasScreenPixels() { return S().screen != nullptr; }

BackendKind GetBackendKind() {
    EnsureStarted();
    return S().backend ? S().backend->kind() : BackendKind::Headless;
}

int GetScreenWidth() {
    EnsureStarted();
    return S().screenW;
}

int GetScreenHeight() {
    EnsureStarted();
    return S().screenH;
}

cairo_surface_t* GetComposedScreen() {
    EnsureStarted();
    PaintPendingFrames();
    Compose();
    return S().screen;
}

int WriteScreenPng(const char* path) {
    if (!path) return 1;
    return GdiWriteSurfacePng(GetComposedScreen(), path);
}

// The title of the front frame window: the topmost shown top-level window with a caption.
static std::u16string FrontFrameTitle(const State& s) {
    if (s.desktop)
        for (const Window* w : s.desktop->children)
            if ((w->style & WS_VISIBLE) && (w->style & WS_CAPTION) == WS_CAPTION && !(w->exStyle & WS_EX_TOOLWINDOW))
                return w->text;
    return u"Quillane";
}

void PresentScreen() {
    EnsureStarted();
    State& s = S();
    PaintPendingFrames();
    Compose();
    if (s.backend && s.backend->kind() == BackendKind::X11) {
        // The display names the program's window after the front frame window, as its caption does.
        static std::u16string shown;
        static const Backend* titled = nullptr;
        std::u16string title = FrontFrameTitle(s);
        if (title.empty()) title = u"Quillane";
        if (title != shown || titled != s.backend.get()) {
            shown = title;
            titled = s.backend.get();
            s.backend->setTitle(qnos::Utf16ToUtf8(title));
        }
    }
    if (s.backend) s.backend->present(ScreenSurface(), RECT{0, 0, s.screenW, s.screenH});
}

unsigned long GetX11WindowId() {
    EnsureStarted();
    return S().backend ? S().backend->windowId() : 0;
}

void* GetX11Display() {
    EnsureStarted();
    return S().backend ? S().backend->display() : nullptr;
}

cairo_surface_t* GrabDisplayedScreen() {
    EnsureStarted();
    State& s = S();
    if (!s.backend) return nullptr;
    PaintPendingFrames();
    Compose();
    return s.backend->grab(ScreenSurface());
}
