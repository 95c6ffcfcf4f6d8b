// Edit panes over the window system's EDIT control.
#include "graphics/controls/edit_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "graphics/drawing/drawing_context.h"
#include "platform/ui/edit.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "runtime/pstring.h"
#include "runtime/services/address_utils.h"
#include "runtime/textops/number_format.h"
#include "windows/menu_state.h"

namespace {

// Edit commands of the menus
constexpr int32_t kCmdUndo = 16, kCmdCut = 18, kCmdCopy = 19, kCmdPaste = 20, kCmdClear = 21,
                  kCmdSelectAll = 23;
constexpr int32_t kCmdDoubleClick = 257, kCmdMouseDown = 258, kCmdDeactivated = 262;
constexpr int32_t kMaxReplace = 1024;

// Message time is in milliseconds, so one second counts as 62 ticks.
int32_t MessageTicks() { return static_cast<int32_t>(GetMessageTime() / 16); }

}  // namespace

// Both values become window styles in CreateControl, so a different line mode has to be set before
// that call.
CEditPane::CEditPane() {
    editable_ = 1;
    lineMode_ = kWrapped;
}

CEditPane::~CEditPane() {
    // WM_SETFONT only lends the font to the control, so the pane that created it has to delete it.
    if (font_) DeleteObject(font_);
}

int CEditPane::CreateControl(int16_t paneId, uint32_t attrs, const RECT* rect, CView* parent, CCommandHandler* sibling) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    // Wrapped and unwrapped differ only in ES_AUTOHSCROLL, which makes a multi-line control scroll
    // sideways instead of breaking lines.
    switch (lineMode_) {
    case kWrapped: style |= WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL; break;
    case kUnwrapped: style |= WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL; break;
    default: style |= ES_AUTOHSCROLL; break;
    }
    if (password_) style |= ES_PASSWORD;
    if (!editable_) style |= ES_READONLY;
    // The first matching attribute wins, right before left before centre; with none of them,
    // alignment_ keeps the value it had.
    if (attrs & kAttrRight) alignment_ = -1;
    else if (attrs & kAttrLeft) alignment_ = 2;
    else if (attrs & kAttrCentre) alignment_ = 1;
    if (alignment_ == -1) style |= ES_RIGHT;
    // Centred text is made multi-line even in single-line mode, and it loses the vertical scroll
    // bar that the line mode may have added.
    if (alignment_ == 1) style = (style | ES_CENTER | ES_MULTILINE | ES_AUTOVSCROLL) & ~WS_VSCROLL;
    mdiChild_ = false;  // a control inside its parent, never a document window
    int status = CreateWin("EDIT", "", style, 0, nullptr, nullptr, rect, paneId, 0x7000, parent, sibling, false);
    if (status != 0) return status;
    LOGFONTA lf = GetLogicalFont();
    font_ = CreateFontIndirectA(&lf);
    if (font_ && hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    // Only Arial at a character height of 11 or 12 counts; a negative lfHeight means character
    // height. ApplyMarginRule and SetText rely on this flag.
    narrowArial_ = ((lf.lfHeight == -11 || lf.lfHeight == -12) && strcasecmp(lf.lfFaceName, "Arial") == 0) ? 1 : 0;
    if (parent) parent->GetContextValues(&parentData_[0], &parentData_[1]);
    if (rect) controlRect_ = *rect;
    return 0;
}

// The methods below talk to the control through this call, so their messages do not pass through
// WindowProc and are not intercepted there.
LRESULT CEditPane::ControlProc(UINT message, WPARAM wParam, LPARAM lParam) { return CWin::DefaultProc(message, wParam, lParam); }

LRESULT CEditPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Keys are not given to the control here; in this class it is DoKey that passes them on.
    case WM_DESTROY: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_KEYDOWN: case WM_CHAR: case WM_COMMAND:
        return CWin::WindowProc(message, wParam, lParam);
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) Resized(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        return ControlProc(message, wParam, lParam);
    case WM_CLOSE:
        Close();
        return 0;
    case WM_SETFONT: {
        LRESULT r = ControlProc(message, wParam, lParam);
        // Taking a new font can change the control's margins, so they are set to 0 after the
        // control has handled the message.
        ControlProc(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        return r;
    }
    case WM_LBUTTONDOWN: {
        CView* front = parent_ ? parent_->ActiveChild() : nullptr;
        if (front != this && activateOnClick_) {
            if (parent_) parent_->SetActiveChild(this);
            Activate();
        }
        // The signed macros matter: coordinates can be negative, for example while the mouse is
        // captured.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (hwnd_) ClientToScreen(hwnd_, &p);
        // The click's position, time and modifier keys are stored before DoCommand, so that a
        // handler of the command can read them.
        gClickPoint = p;
        gEventTicks = MessageTicks();
        gShiftDown = (wParam & MK_SHIFT) != 0;
        gControlDown = (wParam & MK_CONTROL) != 0;
        gMouseDownWindow = this;
        // The command may destroy this pane. The reference is resolved before any member is used
        // again, and if the pane is gone the click ends here.
        HandlerRef self = MakeHandlerRef(this);
        DoCommand(kCmdMouseDown);
        if (!ResolveHandlerRef(self)) return 0;
        // Cleared only if it is still this pane, since a handler may have put another window
        // there.
        if (gMouseDownWindow == this) gMouseDownWindow = nullptr;
        return ControlProc(message, wParam, lParam);
    }
    case WM_LBUTTONDBLCLK:
        // A pane that passes double clicks turns them into a command, and the control never sees
        // them, so no word gets selected.
        if (PassesDoubleClick()) {
            DoCommand(kCmdDoubleClick);
            return 0;
        }
        return ControlProc(message, wParam, lParam);
    default:
        return ControlProc(message, wParam, lParam);
    }
}

void CEditPane::ApplyMarginRule() {
    if (!narrowArial_ || !hwnd_) return;
    char first = 0;
    GetText(&first, 1);
    // A leading W in the small Arial gets a margin of one pixel on both sides. Empty text leaves
    // first at 0, so the margin goes back to 0 as soon as the W is gone.
    int m = first == 'W' ? 1 : 0;
    ControlProc(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(m, m));
}

void CEditPane::AfterEdit() {
    ApplyMarginRule();
    if (!changeNotified_ && IsModified()) {
        // The flag is set before the call, so an edit made inside ChangedOnce does not announce
        // itself again. ClearModified arms it for the next change.
        changeNotified_ = 1;
        ChangedOnce();
    }
}

void CEditPane::DoKey(int character, int keyCode) {
    if (FilterKey(character, keyCode)) return;
    if (!hwnd_) return;
    // Tab arrives twice: first as key code 9, sent on at once as character 9, then as the
    // translated character 9 with key code 0, which is dropped. Any other key in between resets
    // the flag.
    if (keyCode == 9) {
        character = 9;
        tabKeyTaken_ = true;
    } else if (character == 9 && keyCode == 0 && tabKeyTaken_) {
        // the character the Tab key was translated into: already given to the control
        tabKeyTaken_ = false;
        return;
    } else {
        tabKeyTaken_ = false;
    }
    // A single line has no use for Return, which is dropped, or for Page Up and Page Down (33 and
    // 34), which go to the parent so that it can scroll.
    if (lineMode_ == kSingleLine) {
        if (character == 13) return;
        if (keyCode == 33 || keyCode == 34) {
            if (parent_) parent_->DoKey(character, keyCode);
            return;
        }
    }
    // Handling the key can run code that destroys the pane, so AfterEdit is called only if the
    // reference still resolves.
    HandlerRef self = MakeHandlerRef(this);
    if (character) ControlProc(WM_CHAR, static_cast<WPARAM>(character), 0);
    else ControlProc(WM_KEYDOWN, static_cast<WPARAM>(keyCode), 0);
    if (ResolveHandlerRef(self)) AfterEdit();
}

void CEditPane::UpdateMenus() {
    // Items are only enabled here, never disabled. Cut and Copy depend on the same flag that
    // DoCommand tests, so the two places must change together.
    if (gMenuBar && hwnd_) {
        if (qnui::ClipboardHasText()) gMenuBar->EnableItem(kCmdPaste);
        if (ControlProc(EM_CANUNDO, 0, 0)) gMenuBar->EnableItem(kCmdUndo);
        int32_t a = 0, b = 0;
        GetSelection(&a, &b);
        if (a != b) {
            gMenuBar->EnableItem(kCmdClear);
            if (GetFrameworkFlag1()) {
                gMenuBar->EnableItem(kCmdCut);
                gMenuBar->EnableItem(kCmdCopy);
            }
        }
        gMenuBar->EnableItem(kCmdSelectAll);
    }
    CInputPane::UpdateMenus();
}

int CEditPane::DoCommand(int32_t command) {
    if (!hwnd_) return CWin::DoCommand(command);
    // Commands that can change the text break out of the switch to reach AfterEdit; Copy and
    // Select All leave the text alone and return directly.
    switch (command) {
    case kCmdUndo: ControlProc(WM_UNDO, 0, 0); break;
    case kCmdCut:
        if (!GetFrameworkFlag1()) return CWin::DoCommand(command);
        ControlProc(WM_CUT, 0, 0);
        break;
    case kCmdCopy:
        if (!GetFrameworkFlag1()) return CWin::DoCommand(command);
        ControlProc(WM_COPY, 0, 0);
        return 1;
    case kCmdPaste: ControlProc(WM_PASTE, 0, 0); break;
    case kCmdClear: ControlProc(WM_CLEAR, 0, 0); break;
    case kCmdSelectAll: ControlProc(EM_SETSEL, 0, static_cast<LPARAM>(-1)); return 1;
    default: return CWin::DoCommand(command);
    }
    AfterEdit();
    return 1;
}

void CEditPane::Activate() { CInputPane::Activate(); }

void CEditPane::Deactivate() {
    CInputPane::Deactivate();
    if (CCommandHandler* next = GetNextHandler()) PostEvent(next, kCmdDeactivated, reinterpret_cast<intptr_t>(next));
}

int32_t CEditPane::SetText(const char* text, int32_t length) {
    if (length < 0) length = 0;
    if (!hwnd_) return length;
    std::u16string wide = qnui::FrameworkToControlText(text, static_cast<size_t>(length));
    // Setting the text puts the view back at the first line, so the old first visible line is read
    // beforehand and scrolled to again afterwards.
    LRESULT first = ControlProc(EM_GETFIRSTVISIBLELINE, 0, 0);
    ControlProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (first > 0) ControlProc(EM_LINESCROLL, 0, static_cast<LPARAM>(first));
    if (narrowArial_ && length > 0 && text && text[0] == 'W') ControlProc(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
    return length;
}

std::string CEditPane::WholeText() {
    if (!hwnd_) return {};
    LRESULT n = ControlProc(WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    // One extra unit leaves room for the terminator that WM_GETTEXT writes; the resize then cuts
    // the string to the characters really copied.
    std::u16string wide(static_cast<size_t>(n) + 1, u'\0');
    LRESULT got = ControlProc(WM_GETTEXT, static_cast<WPARAM>(wide.size()), reinterpret_cast<LPARAM>(wide.data()));
    wide.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
    return qnui::ControlToFrameworkText(wide);
}

int32_t CEditPane::GetText(char* buffer, int32_t maximum) {
    if (!buffer || maximum <= 0) return 0;
    std::string t = WholeText();
    // The result is cut to the buffer and not terminated, so callers must go by the returned
    // count.
    int32_t n = static_cast<int32_t>(std::min<size_t>(t.size(), static_cast<size_t>(maximum)));
    std::memcpy(buffer, t.data(), static_cast<size_t>(n));
    return n;
}

// The converted text is measured, because its length can differ from the control's own count of
// UTF-16 units.
int32_t CEditPane::GetTextLength() { return static_cast<int32_t>(WholeText().size()); }

void CEditPane::ReplaceSelection(const char* text, int32_t length) {
    if (!hwnd_) return;
    // Longer text is cut at 1024, and this also holds for AppendText, which ends here.
    length = std::clamp(length, 0, kMaxReplace);
    std::u16string wide = qnui::FrameworkToControlText(text, static_cast<size_t>(length));
    ControlProc(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // A replacement made by the program does not count as the user's change. This also forgets
    // earlier typing, and the next edit is announced through ChangedOnce again.
    ClearModified();
}

void CEditPane::AppendText(const char* text, int32_t length) {
    if (!hwnd_) return;
    // Selection positions are in the control's own units, so its own length is asked for and not
    // GetTextLength. An empty selection at the end makes the replacement an insertion.
    LRESULT n = ControlProc(WM_GETTEXTLENGTH, 0, 0);
    ControlProc(EM_SETSEL, static_cast<WPARAM>(n), n);
    ReplaceSelection(text, length);
}

void CEditPane::SetSelection(int32_t start, int32_t end) {
    // Widening through intptr_t keeps the sign: 0 and -1 select everything, and a start of -1
    // removes the selection.
    if (hwnd_) ControlProc(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
}

void CEditPane::GetSelection(int32_t* start, int32_t* end) {
    DWORD a = 0, b = 0;
    // The positions come back through pointers because the message's return value holds only 16
    // bits for each. Without a window both are 0.
    if (hwnd_) ControlProc(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    if (start) *start = static_cast<int32_t>(a);
    if (end) *end = static_cast<int32_t>(b);
}

void CEditPane::SetTextLimit(int32_t count) {
    // For an edit control 0 means its default maximum, not an empty field, and negative counts end
    // up there too. The limit applies to what the user enters, not to SetText.
    if (hwnd_) ControlProc(EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, count)), 0);
}

void CEditPane::SetEditable(bool on) {
    editable_ = on ? 1 : 0;
    if (!hwnd_) return;
    ControlProc(EM_SETREADONLY, on ? FALSE : TRUE, 0);
    // A pane made read-only drops its modified flag, so IsModified answers false from then on.
    if (!on) ControlProc(EM_SETMODIFY, FALSE, 0);
}

bool CEditPane::IsModified() { return hwnd_ && ControlProc(EM_GETMODIFY, 0, 0) != 0; }

void CEditPane::SetModified() {
    // changed_ is set even without a window, and ClearModified does not reset it.
    changed_ = 1;
    if (hwnd_) ControlProc(EM_SETMODIFY, TRUE, 0);
}

void CEditPane::ClearModified() {
    if (hwnd_) ControlProc(EM_SETMODIFY, FALSE, 0);
    changeNotified_ = 0;
}

// ---------------------------------------------------------------------------------------------

int CNumberEditPane::CreateNumberControl(int16_t paneId, CView* linked, uint32_t attrs, const RECT* rect,
                                         CView* parent, CCommandHandler* sibling) {
    linked_ = linked;
    // Set before CreateControl, which turns the line mode into window styles.
    lineMode_ = kSingleLine;
    editable_ = 1;
    int status = CreateControl(paneId, attrs, rect, parent, sibling);
    if (status != 0) return status;
    // Called after CreateControl, because the attributes may have changed alignment_ there.
    SetSizing(alignment_ == -1 ? 2 : 1, 3);
    return 0;
}

int32_t CNumberEditPane::GetDisplayedNumber() {
    char text[12] = {0};
    // Eleven characters hold the longest 32-bit number, -2147483648. The call is qualified because
    // this class's own GetText delivers the binary value. PStrToInt takes a length byte first,
    // hence the copy into p.
    int32_t n = CEditPane::GetText(text, 11);
    unsigned char p[13];
    p[0] = static_cast<unsigned char>(n);
    std::memcpy(p + 1, text, static_cast<size_t>(n));
    int32_t number = 0;
    PStrToInt(p, &number);
    return number;
}

int32_t CNumberEditPane::GetValue() {
    // The text is parsed only after an edit, so digits that the multiplier hides survive: 1050
    // with multiplier 100 shows 10 and stays 1050, but once edited, a shown 10 means 1000.
    if (IsModified()) {
        // The product saturates at the 32-bit range instead of wrapping.
        int64_t v = static_cast<int64_t>(GetDisplayedNumber()) * multiplier_;
        value_ = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    return value_;
}

void CNumberEditPane::SetValue(int32_t value) {
    value_ = value;
    char text[16];
    // The division drops the fraction towards zero, so -150 with multiplier 100 shows -1. A
    // multiplier of 0 cannot be divided by and shows an exclamation mark.
    if (multiplier_ == 0) std::snprintf(text, sizeof text, "!");
    else std::snprintf(text, sizeof text, "%lld", static_cast<long long>(static_cast<int64_t>(value) / multiplier_));
    BeginDraw();
    CEditPane::SetText(text, static_cast<int32_t>(std::strlen(text)));
    EndDraw();
}

int32_t CNumberEditPane::SetText(const char* data, int32_t size) {
    // The data is a raw 32-bit integer and not characters; any other size leaves the value
    // unchanged.
    if (size == 4 && data) {
        int32_t v = 0;
        std::memcpy(&v, data, 4);
        SetValue(v);
    }
    Invalidate();
    return 4;
}

int32_t CNumberEditPane::GetText(char* out, int32_t maximum) {
    int32_t v = GetValue();
    // The integer is written whole or not at all, yet 4 is returned either way, so the caller must
    // provide the room.
    if (out && maximum >= 4) std::memcpy(out, &v, 4);
    return 4;
}

int CNumberEditPane::Validate() {
    // A multiplier of 0 counts as 1 here: the bounds would otherwise be divided by zero.
    int64_t m = multiplier_ == 0 ? 1 : multiplier_;
    // The limits are brought to the units shown: 0 to 1000 with multiplier 100 allows 0 to 10. A
    // negative multiplier reverses them, hence the swap.
    int64_t lo = minimum_ / m, hi = maximum_ / m;
    if (lo > hi) std::swap(lo, hi);
    int64_t shown = GetDisplayedNumber();
    if (shown >= lo && shown <= hi) return 1;
    unsigned char message[256] = {0};
    // The message is a Pascal string with its length in byte 0. If no text can be built the box is
    // left out, but the number is still refused.
    if (FormatListString(message, 438, 1, static_cast<long>(lo), static_cast<long>(hi)) && message[0]) {
        std::string text(reinterpret_cast<const char*>(message + 1), message[0]);
        MessageBoxUtf8(hwnd_ ? ::GetParent(hwnd_) : nullptr, text.c_str(), "", MB_OK);
    }
    return 0;
}

void CNumberEditPane::DoKey(int character, int keyCode) {
    // Up and Down step the value and never reach the control.
    if (keyCode == 38) {
        DoCommand(kStepUp);
        return;
    }
    if (keyCode == 40) {
        DoCommand(kStepDown);
        return;
    }
    bool printable = character >= 0x20 && character != 0x7F;
    // Only printable characters are filtered, so Backspace and other control characters still
    // work. A minus is accepted at any position.
    if (printable && !(character >= '0' && character <= '9') && character != '-') return;
    CEditPane::DoKey(character, keyCode);
}

int CNumberEditPane::DoCommand(int32_t command) {
    if (command != kStepUp && command != kStepDown) return CEditPane::DoCommand(command);
    int64_t current = GetValue();
    // A multiplier of 0 gives a delta of 0, and the checks below then turn the step down.
    int64_t delta = static_cast<int64_t>(step_) * (multiplier_ == 0 ? 0 : multiplier_);
    int64_t next = command == kStepUp ? current + delta : current - delta;
    // Two zero limits mean that stepping has no limits.
    bool ranged = !(minimum_ == 0 && maximum_ == 0);
    // A step that leaves the 32-bit range or does not move the value does nothing.
    if (next < INT32_MIN || next > INT32_MAX) return 1;
    // A step past the limit is refused, not shortened: at 950 with a step of 1, multiplier 100 and
    // maximum 1000, the next value would be 1050, so 950 stays.
    if (command == kStepUp && (next <= current || (ranged && next > maximum_))) return 1;
    if (command == kStepDown && (next >= current || (ranged && next < minimum_))) return 1;
    SetValue(static_cast<int32_t>(next));
    Update();
    // Marked last, so that replacing the text in SetValue cannot leave the flag cleared.
    SetModified();
    return 1;
}
