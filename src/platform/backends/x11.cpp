// The X11 backend: one X window shows the virtual screen; X input becomes the window system's
// input (pointer, buttons, wheel, keys with their virtual-key codes and characters).
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "platform/backends/x11_selection.h"
#include "platform/backends/x11_xdnd.h"
#include "platform/backends/x11_xdnd_source.h"
#include "platform/ui/mdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {

// Joins one X window to the window system. Events are taken off the connection by pump, offered
// first to the selection and drag helpers, and what they leave becomes RawInput for
// FeedBackendInput or a change of focus, size or picture. In the other direction present copies
// the changed part of the cairo screen into the window. The members w_ and h_ must match the size
// of that screen, since present and grab describe its pixels with them. QueryX11WorkArea may run
// first, and MakeX11Backend then takes over the connection it opened.
int VirtualKey(KeySym ks) {
    // Virtual-key codes of letters are the upper-case ASCII codes, so both cases give one key:
    // XK_a and XK_A both become 0x41. Case survives only in the character, which the key handler
    // works out separately.
    if (ks >= XK_a && ks <= XK_z) return static_cast<int>(ks - XK_a + 'A');
    if (ks >= XK_A && ks <= XK_Z) return static_cast<int>(ks - XK_A + 'A');
    if (ks >= XK_0 && ks <= XK_9) return static_cast<int>(ks - XK_0 + '0');
    if (ks >= XK_F1 && ks <= XK_F24) return static_cast<int>(VK_F1 + (ks - XK_F1));
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (ks - XK_KP_0));
    switch (ks) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    // The keypad sends these keysyms while Num Lock is off and the XK_KP_0 to XK_KP_9 range while
    // it is on, so one physical key has two virtual keys.
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Help: return VK_HELP;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Menu: return VK_APPS;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    // Each punctuation key is listed with its plain and its shifted symbol as on a US keyboard, so
    // that Shift does not change the virtual key.
    case XK_semicolon: case XK_colon: return VK_OEM_1;
    case XK_equal: case XK_plus: return VK_OEM_PLUS;
    case XK_comma: case XK_less: return VK_OEM_COMMA;
    case XK_minus: case XK_underscore: return VK_OEM_MINUS;
    case XK_period: case XK_greater: return VK_OEM_PERIOD;
    case XK_slash: case XK_question: return VK_OEM_2;
    case XK_grave: case XK_asciitilde: return VK_OEM_3;
    case XK_bracketleft: case XK_braceleft: return VK_OEM_4;
    case XK_backslash: case XK_bar: return VK_OEM_5;
    case XK_bracketright: case XK_braceright: return VK_OEM_6;
    case XK_apostrophe: case XK_quotedbl: return VK_OEM_7;
    default: return 0;
    }
}

// Owns the display connection it is given and closes it at the end. The selection, drop and
// drag-source helpers share that connection, and the last two also hold a plain pointer to the
// selection, which fixes the order in which the three are made and destroyed.
class X11Backend final : public Backend {
public:
    X11Backend(Display* d, int w, int h) : d_(d), w_(w), h_(h) {
        int scr = DefaultScreen(d_);
        win_ = XCreateSimpleWindow(d_, RootWindow(d_, scr), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                   BlackPixel(d_, scr), BlackPixel(d_, scr));
        XStoreName(d_, win_, "Quillane");
        // Window managers and task bars group and name the program by its class.
        XClassHint classHint{};
        // XClassHint takes pointers to non-const char, so the names are local arrays;
        // XSetClassHint copies them to the server, and they need not outlive the constructor.
        char resName[] = "qn-log-vazozaza", resClass[] = "Quillane";
        classHint.res_name = resName;
        classHint.res_class = resClass;
        XSetClassHint(d_, win_, &classHint);
        // Resizable: the virtual screen follows the X window's size (ConfigureNotify below).
        XSizeHints hints{};
        hints.flags = PMinSize | PSize;
        // A screen that starts smaller than 320 by 240 keeps its own size as the minimum, so the
        // minimum never exceeds the starting size.
        hints.min_width = std::min(w, kMinWidth);
        hints.min_height = std::min(h, kMinHeight);
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(d_, win_, &hints);
        // This must come before XMapWindow: StructureNotifyMask is what brings the MapNotify that
        // the loop at the end waits for, and without it the constructor would never return.
        XSelectInput(d_, win_, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                   KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
        deleteAtom_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
        // With this protocol set, the window manager's close button arrives as a ClientMessage,
        // which handle turns into WM_CLOSE, instead of the connection being cut.
        XSetWMProtocols(d_, win_, &deleteAtom_, 1);
        gc_ = XCreateGC(d_, win_, 0, nullptr);
        depth_ = DefaultDepth(d_, scr);
        visual_ = DefaultVisual(d_, scr);
        selection_ = std::make_unique<X11Selection>(d_);
        xdnd_ = std::make_unique<X11Xdnd>(d_, win_, selection_.get());
        dragSource_ = std::make_unique<X11XdndSource>(d_, win_, selection_.get());
        // Both callbacks hold this, so the selection may not outlive the backend. They let the
        // program's events, paints and timers go on while the selection waits for another program.
        selection_->setProgram([this](XEvent& e) { handle(e); }, [this] { return runQueue(); });
        XMapWindow(d_, win_);
        // wait until the window is mapped, so that the first picture is not lost
        for (;;) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == MapNotify && e.xmap.window == win_) break;
            // Events before the mapping are shown to the selection only; anything it does not take
            // is dropped.
            selection_->handle(e);
        }
    }
    ~X11Backend() override {
        for (Cursor c : cursors_)
            if (c) XFreeCursor(d_, c);
        // The helpers go by hand, in reverse order of making, because the members' own destructors
        // would run only after XCloseDisplay, and because two of them point to the selection.
        dragSource_.reset();
        xdnd_.reset();
        selection_.reset();
        XFreeGC(d_, gc_);
        XDestroyWindow(d_, win_);
        XCloseDisplay(d_);
    }
    BackendKind kind() const override { return BackendKind::X11; }
    unsigned long windowId() const override { return win_; }
    void* display() const override { return d_; }

    void pump() override {
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            handle(e);
        }
        // Runs on each pump, also when no event came, so the selection can drop what has timed
        // out.
        selection_->expire();
    }

    bool wait(int timeoutMs, int wakeFd) override {
        // Events that Xlib has already read into its own queue no longer make the socket readable,
        // so poll alone could sleep while input is waiting.
        if (XPending(d_)) return true;
        XFlush(d_);
        pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int n = poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
        // True means X input only. A timeout, a failed poll or a wake-up through wakeFd gives
        // false, and a negative wakeFd is left out of the poll altogether.
        return n > 0 && (p[0].revents & POLLIN);
    }

    void present(cairo_surface_t* screen, const RECT& dirty) override {
        // The pixels are handed over without conversion, so only visuals laid out like cairo's,
        // with red in the high byte and blue in the low one, are drawn; on others the call does
        // nothing.
        if ((depth_ != 24 && depth_ != 32) || visual_->red_mask != 0xFF0000 || visual_->blue_mask != 0xFF) return;
        cairo_surface_flush(screen);
        auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(screen));
        int stride = cairo_image_surface_get_stride(screen);
        XImage* img = XCreateImage(d_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data, static_cast<unsigned>(w_),
                                   static_cast<unsigned>(h_), 32, stride);
        if (!img) return;
        img->byte_order = LSBFirst;  // cairo's ARGB32 words in memory order on this machine
        XPutImage(d_, win_, gc_, img, dirty.left, dirty.top, dirty.left, dirty.top,
                  static_cast<unsigned>(dirty.right - dirty.left), static_cast<unsigned>(dirty.bottom - dirty.top));
        img->data = nullptr;  // the pixels belong to the screen surface
        XDestroyImage(img);
        // Waits until the server has dealt with the picture, so that frames do not pile up in the
        // connection.
        XSync(d_, False);
    }

    void setTitle(const std::string& title) override {
        XStoreName(d_, win_, title.c_str());
        // XStoreName sets the older WM_NAME, which carries no UTF-8 marking; window managers that
        // know _NET_WM_NAME prefer it and read it as UTF-8.
        const Atom name = XInternAtom(d_, "_NET_WM_NAME", False), utf8 = XInternAtom(d_, "UTF8_STRING", False);
        XChangeProperty(d_, win_, name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XFlush(d_);
    }

    void setCursorShape(uintptr_t id) override {
        unsigned shape = XC_left_ptr;
        switch (id) {
        case IDC_IBEAM: shape = XC_xterm; break;
        case IDC_WAIT: case IDC_APPSTARTING: shape = XC_watch; break;
        case IDC_CROSS: shape = XC_crosshair; break;
        case IDC_SIZEWE: shape = XC_sb_h_double_arrow; break;
        case IDC_SIZENS: shape = XC_sb_v_double_arrow; break;
        case IDC_SIZENWSE: shape = XC_bottom_right_corner; break;
        case IDC_SIZENESW: shape = XC_bottom_left_corner; break;
        case IDC_SIZEALL: shape = XC_fleur; break;
        case IDC_HAND: shape = XC_hand2; break;
        case IDC_NO: shape = XC_pirate; break;
        case IDC_UPARROW: shape = XC_center_ptr; break;
        default: break;
        }
        // Shapes of the cursor font have even numbers, as the odd ones are their masks, so half
        // the number is the slot: XC_xterm is 152 and uses slot 76 of 80. A cursor is made on
        // first use and kept until the destructor frees it.
        if (shape / 2 >= sizeof(cursors_) / sizeof(cursors_[0])) return;
        Cursor& c = cursors_[shape / 2];
        if (!c) c = XCreateFontCursor(d_, shape);
        XDefineCursor(d_, win_, c);
        // A wait cursor is set just before a long step that reads no events: without the flush
        // the request would sit in the buffer until the step is over.
        XFlush(d_);
    }

    void beep() override { XBell(d_, 0); }

    bool clipboardOwn() override { return selection_->own(); }
    void clipboardDisown() override { selection_->disown(); }
    bool clipboardOwned() override { return selection_->owned(); }
    bool clipboardTargets(std::vector<std::string>* out) override { return selection_->targets(out); }
    bool clipboardRead(const std::string& target, std::string* bytes) override {
        return selection_->read(target, bytes);
    }
    int clipboardFlush() override { return selection_->flush(); }
    std::optional<DropEffect> dragOutStep(const std::shared_ptr<ClipboardOffer>& offer, DropEffect wanted, int x,
                                          int y) override {
        return dragSource_->step(offer, wanted, x, y);
    }
    DropEffect dragOutDrop() override { return dragSource_->drop(); }
    void dragOutLeave() override { dragSource_->leave(); }

    cairo_surface_t* grab(cairo_surface_t* screen) override {
        // on top and freshly drawn, so that no other window hides a part of it
        XRaiseWindow(d_, win_);
        XSync(d_, False);
        present(screen, RECT{0, 0, w_, h_});
        // Reads back what the server shows rather than copying the screen surface. The caller gets
        // a new surface and must destroy it.
        XImage* img = XGetImage(d_, win_, 0, 0, static_cast<unsigned>(w_), static_cast<unsigned>(h_), AllPlanes, ZPixmap);
        if (!img) return nullptr;
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w_, h_);
        unsigned char* data = cairo_image_surface_get_data(out);
        int stride = cairo_image_surface_get_stride(out);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) =
                    static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu;
        // The pixels were written behind cairo's back, so it has to be told before the surface is
        // used.
        cairo_surface_mark_dirty(out);
        XDestroyImage(img);
        return out;
    }

private:
    // While a wait for another program holds the loop (a clipboard read, a drop): the program's
    // paints and due timers run, its input waits in the queue. The milliseconds to the next timer,
    // -1 when none is set.
    int runQueue() {
        MSG m;
        // a window painted validates itself; the bound keeps one that does not from holding the wait
        for (int n = 0; n < 256 && PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n) DispatchMessageW(&m);
        for (UINT message : {static_cast<UINT>(WM_TIMER), WM_SYSTIMER_INTERNAL}) {
            // At most as many messages as there are timers are taken, so a short timer that is due
            // again at once cannot hold the wait.
            for (size_t n = S().timers.size(); n > 0 && PeekMessageW(&m, nullptr, message, message, PM_REMOVE); --n)
                DispatchMessageW(&m);
        }
        // The paints above only changed the screen surface; this brings them to the window while
        // the normal loop stands still.
        PresentIfDirty();
        uint64_t next = UINT64_MAX;
        for (const Timer& t : S().timers) next = std::min(next, t.due);
        if (next == UINT64_MAX) return -1;
        const uint64_t now = NowMs();
        // The test comes first because the unsigned difference would wrap for a timer already due.
        // One due in 250 ms gives 250, and the cap of 60000 keeps the value within an int.
        return next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, 60000));
    }

    void handle(XEvent& e) {
        // The first helper that takes an event ends its way, so the ClientMessages of a drag that
        // a helper takes never reach the close test below.
        if (selection_->handle(e) || xdnd_->handle(e) || dragSource_->handle(e)) return;
        RawInput in;
        in.time = NowMs();
        switch (e.type) {
        case Expose:
            // The count tells how many Expose events are still to follow; acting on the last one
            // gives a single full redraw for the whole series.
            if (e.xexpose.count == 0) {
                MarkScreenDirty();
                PresentScreen();
            }
            return;
        case MotionNotify:
            in.kind = RawKind::MouseMove;
            in.x = e.xmotion.x;
            in.y = e.xmotion.y;
            FeedBackendInput(in);
            return;
        case ButtonPress:
        case ButtonRelease: {
            in.x = e.xbutton.x;
            in.y = e.xbutton.y;
            unsigned b = e.xbutton.button;
            // X reports a wheel notch as a press and a release of button 4 (up) or 5 (down). Only
            // the press counts, or each notch would scroll twice.
            if (b == 4 || b == 5) {
                if (e.type == ButtonRelease) return;
                in.kind = RawKind::Wheel;
                in.delta = b == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
                FeedBackendInput(in);
                return;
            }
            if (b < 1 || b > 3) return;
            in.kind = RawKind::MouseButton;
            // X numbers the buttons left 1, middle 2, right 3, while RawInput has left 0, right 1,
            // middle 2.
            in.button = b == 1 ? 0 : b == 3 ? 1 : 2;
            in.down = e.type == ButtonPress;
            FeedBackendInput(in);
            return;
        }
        case KeyPress:
        case KeyRelease: {
            char buf[16] = {};
            KeySym ks = 0;
            int n = XLookupString(&e.xkey, buf, sizeof buf - 1, &ks, nullptr);
            in.kind = RawKind::Key;
            in.vk = VirtualKey(ks);
            // A shifted symbol may have no virtual key of its own, so the unshifted keysym is
            // tried. On a US keyboard Shift+1 gives XK_exclam, which VirtualKey does not know, and
            // then XK_1, which gives '1'; the character stays '!'.
            if (!in.vk) in.vk = VirtualKey(XLookupKeysym(&e.xkey, 0));
            in.down = e.type == KeyPress;
            // auto-repeat arrives as release+press pairs with the same time: keep only presses
            if (e.type == KeyRelease && XPending(d_)) {
                // The XPending test above matters, as XPeekEvent blocks on an empty queue. The
                // peeked press stays queued and is then fed as a further key down.
                XEvent next;
                XPeekEvent(d_, &next);
                if (next.type == KeyPress && next.xkey.time == e.xkey.time && next.xkey.keycode == e.xkey.keycode) return;
            }
            char32_t ch = 0;
            // Latin-1 keysyms equal their code points; the next range holds Unicode keysyms, which
            // are the code point plus 0x1000000, so 0x10020AC gives U+20AC.
            if (ks >= 0x20 && ks <= 0xFF) ch = static_cast<char32_t>(ks);           // Latin-1 keysyms
            else if (ks >= 0x1000100 && ks <= 0x110FFFF) ch = static_cast<char32_t>(ks - 0x1000000);
            else if (n == 1 && static_cast<unsigned char>(buf[0]) < 0x20) ch = static_cast<unsigned char>(buf[0]);
            // Keys with a fixed character get it from the virtual key, whatever the lookup gave.
            // Shift+Tab, for one, arrives as XK_ISO_Left_Tab but still yields a tab.
            if (in.vk == VK_RETURN) ch = U'\r';
            if (in.vk == VK_TAB) ch = U'\t';
            if (in.vk == VK_BACK) ch = 8;
            if (in.vk == VK_ESCAPE) ch = 27;
            if (in.vk == VK_DELETE) ch = 0;
            // Ctrl with a lower-case letter gives the control character: for 'c', 0x63 - 0x61 + 1
            // = 3.
            if ((e.xkey.state & ControlMask) && ch >= U'a' && ch <= U'z') ch = ch - U'a' + 1;
            in.ch = ch;
            if (!in.vk && !ch) return;
            FeedBackendInput(in);
            return;
        }
        case FocusIn:
            // only the focus of the X window itself, not its moves inside a grab
            if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) SetApplicationActive(true);
            return;
        case FocusOut: {
            if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) SetApplicationActive(false);
            // keys and buttons released while another program had the keyboard would stay down
            for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
                // Only a modifier still held as down gets a made-up release, so losing the focus
                // with none held feeds no input.
                if (!(GetAsyncKeyState(vk) & 0x8000)) continue;
                RawInput up;
                up.kind = RawKind::Key;
                up.vk = vk;
                up.down = false;
                up.time = in.time;
                FeedBackendInput(up);
            }
            return;
        }
        case ConfigureNotify:
            // ConfigureNotify also comes when the window merely moves, so an unchanged size is
            // ignored.
            if (e.xconfigure.window == win_ && (e.xconfigure.width != w_ || e.xconfigure.height != h_)) {
                ResizeVirtualScreen(e.xconfigure.width, e.xconfigure.height);
                // The size is read back from the screen, not taken from the event, because w_ and
                // h_ have to describe the surface that PresentScreen is about to show.
                w_ = GetScreenWidth();
                h_ = GetScreenHeight();
                PresentScreen();
            }
            return;
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_) {
                // Without an active window the topmost one is asked to close. The message is
                // posted, so the window handles it from the queue and not inside this event.
                HWND target = GetActiveWindow();
                if (!target) target = GetTopWindow(nullptr);
                if (target) PostMessageW(target, WM_CLOSE, 0, 0);
            }
            return;
        default: return;
        }
    }

    static constexpr int kMinWidth = 320, kMinHeight = 240;
    Display* d_;
    int w_, h_;
    ::Window win_ = 0;
    GC gc_{};
    Atom deleteAtom_ = 0;
    int depth_ = 24;
    Visual* visual_ = nullptr;
    Cursor cursors_[80] = {};
    std::unique_ptr<X11Selection> selection_;
    std::unique_ptr<X11Xdnd> xdnd_;
    std::unique_ptr<X11XdndSource> dragSource_;
};

}  // namespace

namespace {
// The connection the work area was read through, kept for the backend that follows: a server
// that resets when its last client leaves (Xvfb) would refuse the next connection for a moment.
Display* gQueriedDisplay = nullptr;
}  // namespace

// Gives the usable size of the desktop, not its position. Without a display it returns false and
// leaves both outputs alone; for an area under 64 by 64 it also returns false, but has written
// them.
bool QueryX11WorkArea(int* width, int* height) {
    Display* d = gQueriedDisplay ? gQueriedDisplay : XOpenDisplay(nullptr);
    if (!d) return false;
    gQueriedDisplay = d;
    const int scr = DefaultScreen(d);
    int w = DisplayWidth(d, scr), h = DisplayHeight(d, scr);
    // The desktop's work area leaves out panels and docks; its first four values are the
    // current desktop's x, y, width and height.
    const Atom workArea = XInternAtom(d, "_NET_WORKAREA", True);
    // The atom was looked up without creating it, so None means that nothing on this server has
    // ever named a work area, and the full display size stands.
    if (workArea != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, RootWindow(d, scr), workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && type == XA_CARDINAL && format == 32 && count >= 4) {
            // Xlib returns properties of format 32 as an array of C long, even where long has 64
            // bits, so reading them as 32-bit values would give wrong numbers.
            const auto* v = reinterpret_cast<const long*>(data);
            // A work area that is tiny or larger than the display is ignored. On a 1920 by 1080
            // display an area of 1920 by 1040 is taken, while a width of 3840 leaves 1920 by 1080.
            if (v[2] >= 64 && v[3] >= 64 && v[2] <= w && v[3] <= h) {
                w = static_cast<int>(v[2]);
                h = static_cast<int>(v[3]);
            }
        }
        if (data) XFree(data);
    }
    *width = w;
    *height = h;
    return w >= 64 && h >= 64;
}

// Takes over the connection kept by QueryX11WorkArea, or opens one. The pointer is cleared because
// the backend closes the connection in its destructor; a later query or backend then opens its
// own. Null when no display can be opened.
std::unique_ptr<Backend> MakeX11Backend(int width, int height) {
    Display* d = gQueriedDisplay ? gQueriedDisplay : XOpenDisplay(nullptr);
    gQueriedDisplay = nullptr;
    if (!d) return nullptr;
    return std::make_unique<X11Backend>(d, width, height);
}

}  // namespace qnui
