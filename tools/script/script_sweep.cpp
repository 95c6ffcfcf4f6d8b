// qn-script's sweep of one window, as a user would drive it: keys, typing into the fields, clicks
// on the boxes, sizes and close, each step timed by the real clock.
#include "script_sweep.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "fields/button.h"
#include "fields/check_box.h"
#include "fields/choice_field.h"
#include "fields/control_button.h"
#include "fields/hint_field.h"
#include "fields/marquee.h"
#include "fields/numeric_field.h"
#include "fields/res_field.h"
#include "fields/tab_group.h"
#include "fields/text_fields.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/wind.h"
#include "windows/window_table.h"

namespace {

// A step a user waits for returns within 2 s in the build users run (optimised). A build with
// assertions and sanitizers runs every step several times slower, by an amount the machine's load
// decides: there a step past the bound is printed with its time, not held to it.
constexpr double kStepLimitMs = 2000;
#ifdef NDEBUG
constexpr bool kStepLimitHeld = true;
#else
constexpr bool kStepLimitHeld = false;
#endif
// Boxes a sweep clicks in one window at most: a button that adds rows makes new boxes each time.
constexpr int kMostBoxes = 400;

std::string ClassName(const void* object, const std::type_info& type) {
    (void)object;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : type.name();
}

// The program's visible top-level windows.
std::vector<HWND> TopWindows() {
    std::vector<HWND> list;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (IsWindowVisible(h) && dynamic_cast<CWind*>(FindWindowObject(h))) list.push_back(h);
    return list;
}

struct Sweep {
    std::string name;
    const SweepDriver* driver = nullptr;
    CWind* window = nullptr;
    HandlerRef ref{};
    HWND hwnd = nullptr;
    std::vector<HWND> before;  // the windows open before, which stay
    std::vector<HWND> keep;    // those of them no step may close
    std::string kind;
    int keys = 0, typed = 0, fields = 0, clicked = 0, tabClicks = 0, reopened = 0, steps = 0, extraClosed = 0;
    double longestMs = 0;
    std::string longestStep;
    std::vector<std::string> faults;
    std::vector<std::string> typedFields;
    bool ended = false;  // the window closed for good

    bool Alive() const { return window && ResolveHandlerRef(ref) && IsWindow(hwnd) && IsWindowVisible(hwnd); }

    void Adopt(CWind* w) {
        window = w;
        ref = w ? MakeHandlerRef(w) : HandlerRef{};
        hwnd = w ? w->GetHWND() : nullptr;
    }

    void Fault(const std::string& text) {
        faults.push_back(text);
        std::printf("sweep-fault %s: %s\n", name.c_str(), text.c_str());
        std::fflush(stdout);
    }

    // Brings the window to the front with the focus in it, as a click on its caption does.
    void Front() {
        if (!Alive()) return;
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetActiveWindow(hwnd);
    }

    // Closes what a step opened beside the window (a report it opened, a dialog left up).
    void CloseOthers() {
        for (int round = 0; round < 4; ++round) {
            bool any = false;
            for (HWND h : TopWindows()) {
                if (h == hwnd) continue;
                bool old = false;
                for (HWND b : before) old = old || b == h;
                if (old) continue;
                if (auto* w = dynamic_cast<CWind*>(FindWindowObject(h))) {
                    w->Close();
                    any = true;
                    ++extraClosed;
                }
            }
            if (!any) return;
            driver->settle();
        }
    }

    // Runs one step, timed; afterwards a window the step closed is opened again.
    template <typename F>
    void Step(const std::string& what, F&& action) {
        if (!Alive()) Reopen(what);
        if (!Alive()) return;
        Front();
        // Each step is named before it runs: a step that never returns is the last one named.
        std::printf("sweep-step %s: %s\n", name.c_str(), what.c_str());
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        action();
        driver->settle();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++steps;
        if (ms > longestMs) {
            longestMs = ms;
            longestStep = what;
        }
        if (ms > kStepLimitMs) {
            const std::string took = what + " took " + std::to_string(static_cast<long>(ms)) + " ms";
            if (kStepLimitHeld) {
                Fault(took);
            } else {
                std::printf("sweep-slow %s: %s\n", name.c_str(), took.c_str());
            }
        }
        // A step in this window leaves the windows open before its opener ran open.
        for (HWND& b : keep) {
            if (b && !IsWindow(b)) {
                Fault(what + " closed a window behind it");
                b = nullptr;
            }
        }
        CloseOthers();
    }

    void Reopen(const std::string& after) {
        if (Alive() || ended) return;
        if (!driver->close && !driver->reopen) {
            // A window swept without its close (the main window) may end with a key: the sweep
            // ends there, as the program does.
            std::printf("sweep-note %s: closed by %s\n", name.c_str(), after.c_str());
            ended = true;
            return;
        }
        CWind* w = driver->reopen ? driver->reopen() : nullptr;
        if (!w) {
            Fault("cannot be opened again after " + after);
            Adopt(nullptr);
            return;
        }
        ++reopened;
        Adopt(w);
    }

    static void Modifiers(bool shift, bool down) {
        if (!shift) return;
        if (down) qnui::SetInjectedModifiers(true, false, false);
        qnui::InjectKey(VK_SHIFT, down);
        if (!down) qnui::SetInjectedModifiers(false, false, false);
    }

    void Keys() {
        struct Key {
            const char* name;
            int vk;
            char32_t ch;
            bool shift;
        };
        // Escape last but one: it closes the windows that close on it, and Return may press a
        // default button that does.
        static const Key kKeys[] = {
            {"Space", VK_SPACE, U' ', false}, {"Tab", VK_TAB, 0, false},         {"Shift+Tab", VK_TAB, 0, true},
            {"Left", VK_LEFT, 0, false},      {"Right", VK_RIGHT, 0, false},     {"Up", VK_UP, 0, false},
            {"Down", VK_DOWN, 0, false},      {"PageUp", VK_PRIOR, 0, false},    {"PageDown", VK_NEXT, 0, false},
            {"Home", VK_HOME, 0, false},      {"End", VK_END, 0, false},         {"Delete", VK_DELETE, 0, false},
            {"Backspace", VK_BACK, 0, false}, {"F1", VK_F1, 0, false},           {"Return", VK_RETURN, 0, false},
            {"Escape", VK_ESCAPE, 0, false}};
        for (const Key& k : kKeys) {
            Step(std::string("key ") + k.name, [&] {
                Modifiers(k.shift, true);
                qnui::InjectKeyPress(k.vk, k.ch);
                driver->settle();
                Modifiers(k.shift, false);
            });
            ++keys;
        }
    }

    CForm* Form() const {
        if (!Alive()) return nullptr;
        auto* formWind = dynamic_cast<CFormWind*>(window);
        return formWind ? formWind->GetForm() : nullptr;
    }

    static void Leaves(CGroup* group, std::vector<CBox*>* out) {
        for (int32_t i = 0; i < group->CountChildren(); ++i) {
            CBox* child = group->GetChild(i);
            if (!child) continue;
            out->push_back(child);
            if (auto* inner = dynamic_cast<CGroup*>(child)) Leaves(inner, out);
        }
    }

    // A field a user types into: a text field, a number field, a list that also takes a typed
    // text. Buttons, check boxes and the texts that only show something take no typing.
    static bool Editable(CBox* box) {
        if (!box->IsEditable()) return false;
        if (auto* choices = dynamic_cast<CFieldWithChoices*>(box)) return !choices->IsChoiceOnly();
        // A plain number field (a gauge's base) draws nothing and takes no typing of its own.
        if (!dynamic_cast<CStringField*>(box)) return false;
        return !(dynamic_cast<CButton*>(box) || dynamic_cast<CCheckBox*>(box) || dynamic_cast<CRadioButton*>(box) ||
                 dynamic_cast<CHelpTextField*>(box) || dynamic_cast<CMarqueeField*>(box));
    }
    // A number field shows the digits of what was typed.
    static bool Numeric(CBox* box) { return dynamic_cast<CNumeric*>(box) != nullptr; }
    static bool Button(CBox* box) { return dynamic_cast<CButton*>(box) != nullptr; }
    // Icons are clicked too: a window may make a picture its button (the Summary's navigation
    // entries, Speedtally's kinds).
    static bool Clickable(CBox* box) {
        return Button(box) || dynamic_cast<CCheckBox*>(box) || dynamic_cast<CRadioButton*>(box) ||
               dynamic_cast<CFieldWithChoices*>(box) || dynamic_cast<CIconField*>(box);
    }
    static bool Popup(CBox* box) {
        return dynamic_cast<CFieldWithChoices*>(box) || dynamic_cast<ButtonDropDown*>(box) ||
               (dynamic_cast<CIconField*>(box) && box->IsEditable());
    }

    static std::string KeyOf(CBox* box, const std::string& prefix = "") {
        RECT r{};
        box->GetAbsoluteBounds(&r);
        return prefix + std::to_string(box->ID()) + "@" + std::to_string(r.left) + "," + std::to_string(r.top) + ":" +
               ClassName(box, typeid(*box));
    }

    bool ScreenPoint(CForm* form, const RECT& r, POINT* p) {
        if (r.right <= r.left || r.bottom <= r.top) return false;
        POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        form->LocalToScreen(&c);
        *p = c;
        return true;
    }

    static void Click(POINT p, bool thenEscape) {
        qnui::InjectMouseMove(p.x, p.y);
        qnui::ScriptPointer({qnui::PointerStep{p.x, p.y, false, false, 1}});
        qnui::InjectMouseButton(0, true, p.x, p.y);
        qnui::InjectMouseButton(0, false, p.x, p.y);
        // A popup that the press opens takes the Escape queued behind the click and closes.
        if (thenEscape) qnui::InjectKeyPress(VK_ESCAPE, 0);
    }

    // Reads a field's text as `text #ID` does.
    static std::string FieldText(CBox* box) {
        char small[1024];
        const int32_t n = box->GetData(small, static_cast<int32_t>(sizeof small));
        return n > 0 ? std::string(small, static_cast<size_t>(n)) : std::string();
    }

    void TypeInto(const std::string& key) {
        CForm* form = Form();
        if (!form) return;
        std::vector<CBox*> boxes;
        Leaves(form->FormRootBox(), &boxes);
        for (CBox* box : boxes) {
            if (KeyOf(box) != key) continue;
            RECT r{};
            box->GetAbsoluteBounds(&r);
            POINT p{};
            if (!ScreenPoint(form, r, &p)) return;
            const std::string label = "type ab1 into " + key;
            // A number field takes the digit alone.
            const std::string expected = Numeric(box) ? "1" : "ab1";
            HandlerRef boxRef = MakeHandlerRef(form);
            Step(label, [&] {
                Click(p, false);
                driver->settle();
                for (char c : std::string("ab1")) {
                    qnui::InjectKeyPress(std::toupper(static_cast<unsigned char>(c)),
                                         static_cast<char32_t>(static_cast<unsigned char>(c)));
                    driver->settle();
                }
            });
            ++fields;
            // The text the field shows: the editor's while it is open, else the field's own.
            CForm* now = Form();
            if (!now || !ResolveHandlerRef(boxRef)) {
                Fault(label + ": the window closed");
                return;
            }
            std::string shown;
            bool found = false;
            if (now->Editor()) {
                now->EndEdit();
                driver->settle();
            }
            std::vector<CBox*> after;
            if ((now = Form())) Leaves(now->FormRootBox(), &after);
            for (CBox* b : after)
                if (KeyOf(b) == key) {
                    shown = FieldText(b);
                    found = true;
                }
            if (found && shown.find(expected) != std::string::npos) {
                ++typed;
                typedFields.push_back(key);
            } else if (found) {
                Fault(label + ": the field shows \"" + shown + "\"");
            }
            return;
        }
    }

    void ClickBox(const std::string& key) {
        CForm* form = Form();
        if (!form) return;
        std::vector<CBox*> boxes;
        Leaves(form->FormRootBox(), &boxes);
        for (CBox* box : boxes) {
            if (KeyOf(box) != key) continue;
            RECT r{};
            box->GetAbsoluteBounds(&r);
            POINT p{};
            if (!ScreenPoint(form, r, &p)) return;
            // A drop-down button's menu runs while the press is handled: the Escape queued behind
            // the click closes it. A field's list or chooser opens as the form's editor and stays:
            // Escape closes it once it is there (and is not sent when none opened, as the window
            // would take it as its own).
            const bool menu = dynamic_cast<ButtonDropDown*>(box) != nullptr;
            const bool popup = Popup(box) && !menu;
            Step("click " + key, [&] {
                Click(p, menu);
                if (!popup) return;
                driver->settle();
                if (CForm* now = Form(); now && now->Editor()) qnui::InjectKeyPress(VK_ESCAPE, 0);
            });
            ++clicked;
            return;
        }
    }

    void ClickTab(const std::string& groupKey, int index) {
        CForm* form = Form();
        if (!form) return;
        std::vector<CBox*> boxes;
        Leaves(form->FormRootBox(), &boxes);
        for (CBox* box : boxes) {
            auto* tabs = dynamic_cast<CMainTabGroup*>(box);
            if (!tabs || KeyOf(box) != groupKey) continue;
            RECT r{};
            POINT p{};
            if (!tabs->GetTabHeaderRect(index, &r) || !ScreenPoint(form, r, &p)) return;
            Step("tab " + std::to_string(index) + " of " + groupKey, [&] { Click(p, false); });
            ++tabClicks;
            return;
        }
    }

    // Every field, button, tab, icon, check box, radio button and popup the window shows, each
    // once. The fields the window shows are typed into first, then its check boxes, radio buttons,
    // popups and icons are clicked, then its tabs, its buttons last: a tab, a picture or a button
    // may bring up a page of fields and controls, which are swept before the next click takes the
    // page away (or closes the window).
    void Boxes() {
        std::set<std::string> done;
        for (int round = 0; round < kMostBoxes; ++round) {
            CForm* form = Form();
            if (!form && !Alive()) {
                Reopen("the last click");
                form = Form();
            }
            if (!form) return;
            std::vector<CBox*> boxes;
            Leaves(form->FormRootBox(), &boxes);
            struct Next {
                std::string key, box;
                int tab = -1;
                int rank = 4;
            } next;
            auto offer = [&](const std::string& key, const std::string& box, int tab, int rank) {
                if (rank < next.rank && !done.count(key)) next = Next{key, box, tab, rank};
            };
            for (CBox* box : boxes) {
                if (box->IsHiddenInChain() || box->IsDisabled()) continue;
                if (auto* tabs = dynamic_cast<CMainTabGroup*>(box)) {
                    for (int i = 0; i < tabs->HeaderCount(); ++i)
                        offer("tab" + std::to_string(i) + ":" + KeyOf(box), KeyOf(box), i, 2);
                    continue;
                }
                if (Editable(box)) offer("type:" + KeyOf(box), KeyOf(box), -1, 0);
                if (driver->clicks && Clickable(box)) offer("click:" + KeyOf(box), KeyOf(box), -1, Button(box) ? 3 : 1);
            }
            if (next.key.empty()) return;
            done.insert(next.key);
            if (next.tab >= 0) ClickTab(next.box, next.tab);
            else if (next.rank == 0) TypeInto(next.box);
            else ClickBox(next.box);
        }
    }

    void Sizes() {
        const int w = GetScreenWidth(), h = GetScreenHeight();
        Step("size 400x300", [&] { SetWindowPos(hwnd, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE); });
        Step("full screen", [&] { SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE); });
        Step("maximise", [&] { ShowWindow(hwnd, SW_MAXIMIZE); });
        Step("restore", [&] { ShowWindow(hwnd, SW_RESTORE); });
    }

    void Close() {
        Step("close", [&] { SendMessageW(hwnd, WM_CLOSE, 0, 0); });
        if (Alive()) Fault("still open after its close");
        for (HWND h : TopWindows()) {
            bool old = false;
            for (HWND b : before) old = old || b == h;
            if (!old) Fault("a window is left open after the close");
        }
    }
};

}  // namespace

bool SweepWindow(CWind* window, const std::string& name, const SweepDriver& driver) {
    Sweep s;
    s.name = name;
    s.driver = &driver;
    s.Adopt(window);
    if (!s.Alive()) {
        std::printf("sweep-fault %s: no window to sweep\n", name.c_str());
        return false;
    }
    s.kind = ClassName(window, typeid(*window));
    // The swept window may have been open before its opener ran, which brought it to the front.
    for (HWND h : driver.keep)
        if (h != s.hwnd) s.keep.push_back(h);
    for (HWND h : TopWindows())
        if (h != s.hwnd) s.before.push_back(h);
    s.Keys();
    s.Boxes();
    if (!s.Alive()) s.Reopen("the last field");
    if (s.Alive()) s.Sizes();
    if (driver.close && s.Alive()) s.Close();
    std::printf("sweep %s class=%s keys=%d fields=%d typed=%d clicks=%d tabs=%d steps=%d reopened=%d "
                "others-closed=%d longest-ms=%.0f longest-step=\"%s\" faults=%zu\n",
                name.c_str(), s.kind.c_str(), s.keys, s.fields, s.typed, s.clicked, s.tabClicks, s.steps, s.reopened,
                s.extraClosed, s.longestMs, s.longestStep.c_str(), s.faults.size());
    std::fflush(stdout);
    return s.faults.empty();
}
