// Menu demo: a framework application whose frame carries the program's menu bar and shortcuts
// built from the embedded resources. It prints each command it receives and how it came (a menu
// or a shortcut), lists the bar (--dump), types key chords (--keys) and writes the screen with any
// menu the keys opened (--png headless, --x11-grab from the display).
#include <cairo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "files/resources/module_res_file.h"
#include "graphics/image_layer.h"
#include "files/runtime_file_hooks.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/windows_setup.h"

namespace {

// One word of --keys after parsing. ParseChords fills it, gChords holds it in typing order and
// Inject turns it into key events. vk is the virtual key and ch the character that goes with it, 0
// for a key that types none. With loneAlt set, vk and ch stay 0 and are not used.
struct Chord {
    bool control = false, shift = false, alt = false;
    int vk = 0;
    char32_t ch = 0;
    bool loneAlt = false;
};

// Command numbers from --disable, 0 to 65535. UpdateMenus applies them again after each time it
// enables the whole bar.
std::set<int32_t> gDisabled;
std::vector<Chord> gChords;
int gLastSource = 0;  // high word of the last WM_COMMAND delivered: 0 menu, 1 shortcut

// Reads the part of a chord after its modifiers. c->shift must already be set, because a letter's
// character depends on it: "s" gives vk 'S' and ch 's', while "Shift+s" gives vk 'S' and ch 'S'.
// Letters may be in either case, but the named keys must match exactly. On false, c is unchanged.
bool ParseKey(const std::string& name, Chord* c) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        c->vk = up;
        c->ch = static_cast<char32_t>(c->shift ? up : std::tolower(static_cast<unsigned char>(up)));
        return true;
    }
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0]))) {
        c->vk = name[0];
        c->ch = static_cast<char32_t>(name[0]);
        return true;
    }
    // A lone "F" was already taken as a letter above. "F5" gives VK_F1 + 4; the length limit also
    // refuses a padded form such as "F012", which atoi alone would read as 12.
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::atoi(name.c_str() + 1);
        if (n < 1 || n > 12 || name.size() > 3) return false;
        c->vk = VK_F1 + n - 1;
        return true;
    }
    const struct {
        const char* name;
        int vk;
        char32_t ch;
    } named[] = {{"Up", VK_UP, 0},       {"Down", VK_DOWN, 0},      {"Left", VK_LEFT, 0},   {"Right", VK_RIGHT, 0},
                 {"Return", VK_RETURN, 0}, {"Escape", VK_ESCAPE, 0}, {"Space", VK_SPACE, U' '}, {"Tab", VK_TAB, 0}};
    for (const auto& k : named)
        if (name == k.name) {
            c->vk = k.vk;
            c->ch = k.ch;
            return true;
        }
    return false;
}

// Splits the text at spaces and appends each chord to gChords. Empty text is valid and adds
// nothing. On failure *bad holds the whole word, modifiers included, and the chords before it stay
// in gChords.
bool ParseChords(const std::string& text, std::string* bad) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        size_t end = text.find(' ', i);
        std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? text.size() : end;
        Chord c;
        std::string rest = word;
        // Strips modifiers in whatever order they come: "Ctrl+Shift+S" sets control, then shift,
        // and leaves "S". The comma keeps each flag and its cut in one statement, so the else-if
        // chain works without braces.
        for (;;) {
            if (rest.rfind("Ctrl+", 0) == 0) c.control = true, rest = rest.substr(5);
            else if (rest.rfind("Shift+", 0) == 0) c.shift = true, rest = rest.substr(6);
            else if (rest.rfind("Alt+", 0) == 0) c.alt = true, rest = rest.substr(4);
            else break;
        }
        // Only the bare word "Alt" counts as a tap of that key. "Ctrl+Alt" leaves "Alt" with
        // control set, goes on to ParseKey and is refused there.
        if (rest == "Alt" && !c.control && !c.shift && !c.alt) {
            c.loneAlt = true;
        } else if (!ParseKey(rest, &c)) {
            *bad = word;
            return false;
        }
        gChords.push_back(c);
    }
    return true;
}

// Modifiers go down before the key and come up in reverse order after it, so none is still held
// when the next chord is typed. A lone Alt is pressed and released with no key between, the
// gesture that activates a menu bar.
void Inject(const Chord& c) {
    if (c.loneAlt) {
        qnui::InjectKey(VK_MENU, true);
        qnui::InjectKey(VK_MENU, false);
        return;
    }
    if (c.control) qnui::InjectKey(VK_CONTROL, true);
    if (c.shift) qnui::InjectKey(VK_SHIFT, true);
    if (c.alt) qnui::InjectKey(VK_MENU, true);
    qnui::InjectKeyPress(c.vk, c.ch);
    if (c.alt) qnui::InjectKey(VK_MENU, false);
    if (c.shift) qnui::InjectKey(VK_SHIFT, false);
    if (c.control) qnui::InjectKey(VK_CONTROL, false);
}

// Escapes the tab that sets off the shortcut in a menu caption, along with quotes and backslashes,
// so the printed text can be read back unambiguously.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '\t') out += "\\t";
        else if (ch == '"') out += "\\\"";
        else if (ch == '\\') out += "\\\\";
        else out += ch;
    }
    return out + "\"";
}

void Dump(HMENU menu, int depth) {
    int count = GetMenuItemCount(menu);
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    for (int i = 0; i < count; ++i) {
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // The submenu test has to come first. For an item that opens a submenu, GetMenuState
        // returns the submenu's item count in the high byte, so 8 items would read as MF_SEPARATOR
        // (0x800) and 1 item as MF_OWNERDRAW (0x100).
        if (HMENU sub = GetSubMenu(menu, i)) {
            std::printf("%smenu %s\n", indent.c_str(), Quote(GetMenuStringUtf8(menu, static_cast<UINT>(i), MF_BYPOSITION)).c_str());
            Dump(sub, depth + 1);
        } else if (state & MF_SEPARATOR) {
            std::printf("%sseparator\n", indent.c_str());
        } else if (state & MF_OWNERDRAW) {
            std::printf("%sowner %u\n", indent.c_str(), GetMenuItemID(menu, i));
        } else {
            std::printf("%sitem %u %s\n", indent.c_str(), GetMenuItemID(menu, i),
                        Quote(GetMenuStringUtf8(menu, static_cast<UINT>(i), MF_BYPOSITION)).c_str());
        }
    }
}

// Walks the submenus and enables only the items that open none. The mask keeps the 16 bits that a
// WM_COMMAND message carries as the command number.
void EnableAll(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) EnableAll(sub);
        else if (gMenuBar) gMenuBar->EnableItem(static_cast<int32_t>(GetMenuItemID(menu, i) & 0xFFFF));
    }
}

// Takes every command: enables them all but the ones asked to stay off, and reports each one.
class DemoHandler : public CCommandHandler {
public:
    // The order matters: EnableAll turns on every command in the bar, so the --disable numbers
    // must be switched off after it or they would come back on.
    void UpdateMenus() override {
        if (!gMenuBar) return;
        if (gMenuBar->GetMenu()) EnableAll(gMenuBar->GetMenu());
        for (int32_t c : gDisabled) gMenuBar->DisableItem(c);
    }
    // Receives only the number, so the source comes from gLastSource, which the message spy in
    // main sets. The flush keeps the lines coming as they happen when the output is a pipe.
    int DoCommand(int32_t command) override {
        std::printf("command %d from %s\n", static_cast<int>(command), gLastSource == 1 ? "accelerator" : "menu");
        std::fflush(stdout);
        return 1;
    }
};

void TakePicture();

// The idle step drives the whole run: it types the chords one by one, waits for the last to take
// effect, then takes the picture, closes the menus and quits.
class DemoApp : public CFrameApplication {
public:
    int Idle() override {
        CFrameApplication::Idle();
        // Idle steps may still come after the quit message is posted; without this the picture
        // would be taken again.
        if (finishing_) return 0;
        // Takes the commands back if the framework has made another handler current since the last
        // step.
        if (gCurrentHandler != &handler) gCurrentHandler = &handler;
        uint64_t now = qnui::NowMs();
        if (next_ < gChords.size()) {
            // At most one chord goes out per step, and the next is timed from now, so a late step
            // delays the rest instead of bunching them. With Begin at 1000 and two chords, they go
            // at 1100 and 1200 at the earliest, and the run ends from 1500.
            if (now >= nextAt_) {
                Inject(gChords[next_++]);
                nextAt_ = now + 100;
            }
        } else if (now >= nextAt_ + 200) {
            finishing_ = true;
            done = true;
            TakePicture();
            EndMenu();
            PostQuitMessage(0);
        }
        return 0;
    }
    bool HasPendingWork() override { return CFrameApplication::HasPendingWork(); }
    // Call this before Run. nextAt_ starts at 0, so otherwise the first chord would go out on the
    // first idle step.
    void Begin() { nextAt_ = qnui::NowMs() + 100; }
    DemoHandler handler;
    bool done = false;
    std::string pngPath, grabPath;
    int pictureStatus = 0;

private:
    size_t next_ = 0;
    uint64_t nextAt_ = 0;
    bool finishing_ = false;
};

DemoApp* gDemo = nullptr;

// The picture is taken just before the menus close, from the idle step that ends the run.
void TakePicture() {
    // A failed write or grab only sets pictureStatus; the run still ends normally and main turns
    // it into exit code 1.
    if (!gDemo) return;
    if (!gDemo->pngPath.empty() && WriteScreenPng(gDemo->pngPath.c_str()) != 0) {
        std::fprintf(stderr, "qn_menu_demo: could not write %s\n", gDemo->pngPath.c_str());
        gDemo->pictureStatus = 1;
    }
    if (!gDemo->grabPath.empty()) {
        PresentScreen();
        cairo_surface_t* grabbed = GrabDisplayedScreen();
        if (!grabbed || GdiWriteSurfacePng(grabbed, gDemo->grabPath.c_str()) != 0) {
            std::fprintf(stderr, "qn_menu_demo: could not read the display back into %s\n", gDemo->grabPath.c_str());
            gDemo->pictureStatus = 1;
        }
        // The grabbed surface belongs to this function and is released even when writing the PNG
        // failed.
        if (grabbed) cairo_surface_destroy(grabbed);
    }
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--dump] [--keys \"CHORDS\"] [--disable N[,N...]] [--png FILE | --x11-grab FILE]\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool dump = false;
    std::string keys, png, grab;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop does not read it as an option. It fails only when
        // the option is the last argument.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (a == "--dump") {
            dump = true;
        } else if (a == "--keys") {
            if (!value(&keys)) return Usage(argv[0]);
        } else if (a == "--png") {
            if (!value(&png)) return Usage(argv[0]);
        } else if (a == "--x11-grab") {
            if (!value(&grab)) return Usage(argv[0]);
        } else if (a == "--disable") {
            std::string list;
            if (!value(&list)) return Usage(argv[0]);
            // For "12,40" p goes from 0 to 3 and then to the end. An empty entry between commas is
            // refused, and so is a number above 65535, since command numbers have 16 bits.
            for (size_t p = 0; p < list.size();) {
                size_t comma = list.find(',', p);
                std::string n = list.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
                char* end = nullptr;
                long v = std::strtol(n.c_str(), &end, 10);
                if (n.empty() || *end || v < 0 || v > 65535) {
                    std::fprintf(stderr, "qn_menu_demo: not a command number: %s\n", n.c_str());
                    return 2;
                }
                gDisabled.insert(static_cast<int32_t>(v));
                p = comma == std::string::npos ? list.size() : comma + 1;
            }
        } else {
            return Usage(argv[0]);
        }
    }
    // icons by id come from the image cache, as in the program
    InstallImageLayer();
    std::string bad;
    // The chords are checked before the window system starts, so a bad word can return without
    // shutting it down.
    if (!ParseChords(keys, &bad)) {
        std::fprintf(stderr, "qn_menu_demo: unknown key chord: %s\n", bad.c_str());
        return 2;
    }
    // The two pictures need different screens: --x11-grab opens the display, while --png uses the
    // headless one.
    if (!png.empty() && !grab.empty()) return Usage(argv[0]);
    InstallRuntimeFileHooks();
    InstallWindowLayerHooks();
    // the texts come from the embedded resources; no resource chain is started
    if (!GetProgramModule()) {
        std::fprintf(stderr, "qn_menu_demo: the program's resources are missing\n");
        return 1;
    }
    InstallModuleResourceHooks();
    if (!grab.empty()) {
        if (!InitWindowSystemX11()) {
            std::fprintf(stderr, "qn_menu_demo: the display cannot be opened\n");
            return 1;
        }
        qnui::UseFakeClock(true, 1000);
    } else {
        // Without --x11-grab the run is headless even when no --png is given, so --dump and --keys
        // need no display.
        InitWindowSystem(0, 0, true);
        qnui::UseFakeClock(true, 1000);
    }
    qnui::SetMessageSpy([](HWND, UINT m, WPARAM w, LPARAM) {
        if (m == WM_COMMAND) gLastSource = HIWORD(w);
    });
    // the font menu and the colour items draw from the drawing layer's font table and palette
    ReadFontSettings();
    int status = 0;
    {
        auto* app = new DemoApp();
        gDemo = app;
        app->pngPath = png;
        app->grabPath = grab;
        if (app->Start(false) != 0) {
            std::fprintf(stderr, "qn_menu_demo: the application could not start\n");
            ShutdownWindowSystem();
            return 1;
        }
        app->DoCommand(133);  // no start-up splash in the pictures
        app->handler.SetNextHandler(nullptr);
        gCurrentHandler = &app->handler;
        if (dump) {
            // The bar is listed before any chord is typed. A missing bar sets the exit status but
            // does not stop the keys and pictures.
            HMENU bar = gFrameWindowHandle ? GetMenu(gFrameWindowHandle) : nullptr;
            if (!bar) {
                std::fprintf(stderr, "qn_menu_demo: the frame has no menu bar\n");
                status = 1;
            } else {
                Dump(bar, 0);
            }
        }
        // With --dump alone there is nothing to type or draw, so the message loop is never
        // entered.
        if (!gChords.empty() || !png.empty() || !grab.empty()) {
            app->Begin();
            app->Run();
        }
        // Read the status before Dispose; app is not used after it.
        if (app->pictureStatus) status = 1;
        app->Dispose();
    }
    gDemo = nullptr;
    ShutdownWindowSystem();
    return status;
}
