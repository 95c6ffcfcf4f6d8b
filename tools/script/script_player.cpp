// The input lines of a script, carried out through the window system's input injection.
#include "script_player.h"

#include <cctype>

#include "fields/duplication_list.h"
#include "platform/ui/input.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "windows/application.h"
#include "windows/box.h"
#include "windows/frame_tray.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/wind.h"

namespace {

void Click(POINT p, int button, const std::function<void()>& settle) {
    // The pointer moves first, so the press arrives with the pointer already at its point.
    // Settling after the press and again after the release lets the program handle each before the
    // next one comes.
    qnui::InjectMouseMove(p.x, p.y);
    // Loops that poll the button while it is down see it released at the point.
    qnui::ScriptPointer({qnui::PointerStep{p.x, p.y, false, false, 1}});
    qnui::InjectMouseButton(button, true, p.x, p.y);
    settle();
    qnui::InjectMouseButton(button, false, p.x, p.y);
    settle();
}

void Modifiers(bool shift, bool control, bool down) {
    // The modifier state is set before the key-down events and cleared only after the key-up
    // events. Both calls of a pair need the same shift and control flags, or a key stays down.
    if (down) qnui::SetInjectedModifiers(shift, control, false);
    if (control) qnui::InjectKey(VK_CONTROL, down);
    if (shift) qnui::InjectKey(VK_SHIFT, down);
    if (!down) qnui::SetInjectedModifiers(false, false, false);
}

}  // namespace

CForm* ScriptTarget::GetForm() const {
    // Null for a null window as well as for one that is not a form window, so callers must check
    // the result.
    auto* form = dynamic_cast<CFormWind*>(window);
    return form ? form->GetForm() : nullptr;
}

// The order matters: the handler reference is resolved before the window pointer is followed,
// because that pointer may dangle once the window is gone.
bool ScriptTarget::Alive() const { return window && ResolveHandlerRef(ref) != nullptr && window->GetHWND(); }

ScriptTarget MakeScriptTarget(CWind* window) {
    ScriptTarget target;
    target.window = window;
    if (window) target.ref = MakeHandlerRef(window);
    return target;
}

namespace {

// The box of `id` in entry `entry` of the first repeated list under `group` that is shown.
CBox* EntryBox(CGroup* group, int16_t id, int32_t entry) {
    // Depth-first search in child order. A null group ends it at once, and a hidden child is
    // skipped with everything beneath it.
    for (int32_t i = 0; group && i < group->CountChildren(); ++i) {
        CBox* child = group->GetChild(i);
        if (!child || !child->IsGroup() || child->IsHidden()) continue;
        auto* list = dynamic_cast<CDuplicationList*>(child);
        // A repeated list is asked for the entry directly, while a plain group is searched in
        // turn. A list without that box yields null and the search goes on to the next child, so a
        // later list can still answer.
        CBox* found = list ? list->GetBoxByIdAndIndex(id, entry, false) : EntryBox(static_cast<CGroup*>(child), id, entry);
        if (found) return found;
    }
    return nullptr;
}

}  // namespace

CBox* ScriptBox(CForm* form, const ScriptPoint& p) {
    if (!form || p.boxId < 0) return nullptr;
    // The parser limits ids to 32767, so the narrowing loses nothing for parsed points.
    const auto id = static_cast<int16_t>(p.boxId);
    return p.entry < 0 ? form->FindBox(id) : EntryBox(form->FormRootBox(), id, p.entry);
}

bool ScriptScreenPoint(const ScriptTarget& target, const ScriptPoint& p, POINT* out) {
    // Handled ahead of the window check, so a tray point can be reached even when the target
    // window is gone.
    if (p.place == ScriptPoint::kTray) {
        // the first icon of the notification area
        RECT area{};
        if (!GetNotifyAreaRect(&area) || !gFrameWindowHandle) return false;
        RECT icon{};
        if (!GetNotifyIconRect(gFrameWindowHandle, kTrayIconId, &icon)) return false;
        *out = POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
        return true;
    }
    if (!target.Alive()) return false;
    if (p.place == ScriptPoint::kCorner) {
        // Inside the sizing border, a pixel from the window's bottom right.
        RECT frame{};
        if (!GetWindowRect(target.window->GetHWND(), &frame)) return false;
        *out = POINT{frame.right - 2, frame.bottom - 2};
        return true;
    }
    if (p.boxId >= 0) {
        CForm* form = target.GetForm();
        RECT r{};
        // A hidden box is out of a user's reach, as a missing one is.
        CBox* box = ScriptBox(form, p);
        // This check also covers a window without a form: ScriptBox returns null for a null form,
        // so form is valid below.
        if (!box || box->IsHiddenInChain()) return false;
        r = box->AbsoluteRect();
        // The halves round toward zero: edges 10 and 31 give 20.
        POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        form->LocalToScreen(&c);
        *out = c;
        return true;
    }
    // Plain coordinates count from the client area's top left corner. The parser accepts negative
    // ones, so a point may lie on the title bar or the border.
    POINT c{p.x, p.y};
    ClientToScreen(target.window->GetHWND(), &c);
    *out = c;
    return true;
}

bool RunInputLine(const ScriptLine& line, const ScriptTarget& target, const std::function<void()>& settle) {
    POINT a{}, b{};
    switch (line.kind) {
        case ScriptLine::kClick:
        case ScriptLine::kDoubleClick:
        case ScriptLine::kRightClick:
            if (!ScriptScreenPoint(target, line.a, &a)) return false;
            // Button 1 is the right one and 0 the left.
            Click(a, line.kind == ScriptLine::kRightClick ? 1 : 0, settle);
            // The second click reuses the screen point found before the first, so it lands on the
            // same spot even if the first click moved or closed the box.
            if (line.kind == ScriptLine::kDoubleClick) Click(a, 0, settle);
            return true;
        case ScriptLine::kMove:
            if (!ScriptScreenPoint(target, line.a, &a)) return false;
            qnui::InjectMouseMove(a.x, a.y);
            return true;
        case ScriptLine::kDrag:
            // Both ends are resolved before any input is injected, so an unreachable end point
            // cannot leave the button held down.
            if (!ScriptScreenPoint(target, line.a, &a) || !ScriptScreenPoint(target, line.b, &b)) return false;
            qnui::InjectMouseMove(a.x, a.y);
            // The steps are queued before the press, because a loop that the press starts polls
            // the pointer while settle is still running. They hold the button down from a to b and
            // then let go at b.
            qnui::ScriptPointer({qnui::PointerStep{a.x, a.y, true, false, 1}, qnui::PointerStep{b.x, b.y, true, false, 3},
                                 qnui::PointerStep{b.x, b.y, false, false, 1}});
            qnui::InjectMouseButton(0, true, a.x, a.y);
            settle();
            // The same path is sent as ordinary input too, for windows that follow the drag
            // through mouse events instead of polling.
            qnui::InjectMouseMove(b.x, b.y);
            qnui::InjectMouseButton(0, false, b.x, b.y);
            return true;
        case ScriptLine::kKey:
            Modifiers(line.shift, line.control, true);
            qnui::InjectKeyPress(line.vk, line.ch);
            // Settling before the modifiers are released lets the key be handled while shift or
            // control still counts as held.
            settle();
            Modifiers(line.shift, line.control, false);
            return true;
        case ScriptLine::kType:
            for (char c : line.text) {
                // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so
                // 'a' goes out as key 0x41 with character 'a'. Punctuation has key 0 and is
                // carried by its character alone. No shift is injected, even for capitals.
                const int vk = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c))
                                                                          : (c == ' ' ? VK_SPACE : 0);
                qnui::InjectKeyPress(vk, static_cast<char32_t>(static_cast<unsigned char>(c)));
                settle();
            }
            return true;
        case ScriptLine::kWait:
            // Time advances in steps of at most 20 ms with a settle after each, so work that falls
            // due early is handled before the clock goes further. A wait of 50 runs as 20, 20 and
            // 10; a wait of 0 does nothing.
            for (long left = line.number; left > 0; left -= 20) {
                qnui::AdvanceFakeTime(left < 20 ? static_cast<uint64_t>(left) : 20);
                settle();
            }
            return true;
        case ScriptLine::kCommand:
            PostCommand(static_cast<int32_t>(line.number), static_cast<intptr_t>(line.value));
            return true;
        // Desktop lines end here, so false can mean another kind of line as well as an unreachable
        // point.
        default:
            return false;
    }
}
