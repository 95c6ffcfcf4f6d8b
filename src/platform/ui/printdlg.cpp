// The print and Print Setup dialogs and the print progress window.
#include "platform/ui/printdlg.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/edit.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

// Builds the modal print and set-up dialogs and a modeless progress window. The window procedures
// write the user's choices straight into the caller's PrintDialogState, and a nonzero result there
// ends the loop in RunPrintDialog. An answer may also come from a queue or from the dialog hook,
// and both kinds go through ApplyPrintAnswer. The progress window keeps its own record, and the
// running job must poll it for a cancel to be noticed.
constexpr WCHAR kDialogClass[] = u"QnPrintDialog";
constexpr WCHAR kDestClass[] = u"QnPrintDestination";
constexpr WCHAR kProgressClass[] = u"QnPrintProgress";
constexpr WCHAR kButtonClass[] = u"QnBoxButton";  // the message box's buttons
constexpr int kClientW = 316, kClientH = 148, kSetupClientH = 78;
constexpr int kFromId = 101, kToId = 102, kDestId = 103;
// These rectangles place the radio buttons and are also their click targets, so a click on the
// label inside them counts too.
constexpr RECT kAllRadio{10, 44, 120, 60}, kRangeRadio{10, 72, 80, 88};
constexpr int kProgressW = 260, kProgressH = 96;

// The window owns this record through its user data and deletes it in WM_NCDESTROY. The state is
// only borrowed from the caller and must outlive the window. In the set-up form both page fields
// stay null.
struct Dialog {
    PrintDialogState* state = nullptr;
    HWND dest = nullptr, from = nullptr, to = nullptr;
    WNDPROC editProc = nullptr;
};

// Null until CreatePrintDialog has stored the record and again once WM_NCDESTROY has cleared it;
// the procedures pass messages on to DefWindowProcW in those times.
Dialog* Get(HWND h) { return reinterpret_cast<Dialog*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

std::string Lower(std::string s) {
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, which it does not
    // accept.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Text(HDC dc, int x, int y, const std::string& text) {
    const std::u16string w = qnos::Utf8ToUtf16(text.c_str());
    TextOutW(dc, x, y, w.c_str(), static_cast<int>(w.size()));
}

// Reads the leading digits and stops at the first other character: "12a3" gives 12, and an empty
// field 0. The cap is applied at every digit, so v cannot overflow and 1234567 ends as 99999.
int ReadNumber(HWND edit) {
    WCHAR text[16] = {};
    const int n = GetWindowTextW(edit, text, 16);
    long v = 0;
    for (int i = 0; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) v = std::min(99999L, v * 10 + (text[i] - u'0'));
    return static_cast<int>(v);
}

// The first answer stands; later ones are ignored. The page fields are read only on OK with a page
// range chosen, and an empty field or a zero becomes page 1. The window is not closed here: the
// modal loop sees the result and ends.
void Finish(HWND h, Dialog& d, int result) {
    if (!d.state || d.state->result) return;
    if (result == IDOK && !d.state->setupOnly && !d.state->all) {
        d.state->from = std::max(1, ReadNumber(d.from));
        d.state->to = std::max(1, ReadNumber(d.to));
    }
    d.state->result = result;
    (void)h;
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HWND dialog = GetParent(h);
    Dialog* d = dialog ? Get(dialog) : nullptr;
    if (!d) return DefWindowProcW(h, msg, wp, lp);
    // Both keys are the dialog's, so they answer it even while a page field has the focus. The
    // characters that follow from the same key press are swallowed on the next line, or the field
    // would get them.
    if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) return SendMessageW(dialog, WM_KEYDOWN, wp, lp);
    if (msg == WM_CHAR && (wp == u'\r' || wp == 27)) return 0;
    // Entering a page field by any means chooses the range, so the radio buttons are painted
    // again.
    if (msg == WM_SETFOCUS && d->state->all) {
        d->state->all = false;
        InvalidateRect(dialog, nullptr, FALSE);
    }
    return CallWindowProcW(d->editProc, h, msg, wp, lp);
}

void Radio(HDC dc, const RECT& r, bool on, const std::string& label) {
    RECT ring{r.left, r.top + 2, r.left + 12, r.top + 14};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, ring.left, ring.top, ring.right, ring.bottom);
    if (on) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, ring.left + 3, ring.top + 3, ring.right - 3, ring.bottom - 3);
    }
    // The brush first replaced is the one put back, so the black one selected in between needs no
    // saving.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    Text(dc, r.left + 18, r.top + 1, label);
}

void PaintDialog(HWND h, Dialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    // The whole background is filled here because WM_ERASEBKGND is answered with 1 and paints
    // nothing.
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    Text(dc, 10, 13, "Printer:");
    if (!d.state->setupOnly) {
        Radio(dc, kAllRadio, d.state->all, "All " + std::to_string(d.state->pageCount) + " pages");
        Radio(dc, kRangeRadio, !d.state->all, "Pages");
        Text(dc, 90, 74, "from");
        Text(dc, 170, 74, "to");
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT DestProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HWND dialog = GetParent(h);
    Dialog* d = dialog ? Get(dialog) : nullptr;
    if (!d) return DefWindowProcW(h, msg, wp, lp);
    const auto& names = d->state->destinations;
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        const RECT inner = DrawPopupField(dc, r);  // inside left of the drop arrow
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT text{inner.left + 2, inner.top, inner.right - 2, inner.bottom};
        const int at = d->state->destination;
        // An index outside the list leaves the field blank instead of reading past the names.
        if (at >= 0 && at < static_cast<int>(names.size())) {
            const std::u16string t = qnos::Utf8ToUtf16(names[static_cast<size_t>(at)].c_str());
            DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        HMENU menu = CreatePopupMenu();
        for (size_t i = 0; i < names.size(); ++i)
            AppendMenuW(menu, MF_STRING | (static_cast<int>(i) == d->state->destination ? MF_CHECKED : 0), i + 1,
                        qnos::Utf8ToUtf16(names[i].c_str()).c_str());
        RECT r;
        GetWindowRect(h, &r);
        // With TPM_RETURNCMD a result of 0 means that nothing was picked, which is why the menu
        // ids start at 1: the third name has id 3 and gives index 2.
        const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left,
                                                           r.bottom, 0, h, nullptr));
        DestroyMenu(menu);
        if (chosen > 0) {
            d->state->destination = chosen - 1;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            const int n = static_cast<int>(names.size());
            // The choice stops at both ends and does not wrap round. The inner max keeps the upper
            // bound at 0 for an empty list, since clamp needs bounds in order.
            d->state->destination = std::clamp(d->state->destination + (wp == VK_DOWN ? 1 : -1), 0, std::max(0, n - 1));
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        // Other keys go to the dialog, so Enter and Escape work while this field has the focus.
        return SendMessageW(dialog, WM_KEYDOWN, wp, lp);
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

LRESULT DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Dialog* dp = Get(h);
    if (!dp) return DefWindowProcW(h, msg, wp, lp);
    Dialog& d = *dp;
    switch (msg) {
    case WM_NCDESTROY:
        // The pointer is cleared before the record is deleted, so messages that come later find
        // null instead of freed memory.
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        delete dp;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintDialog(h, d); return 0;
    case WM_LBUTTONDOWN: {
        if (d.state->setupOnly) return 0;
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        auto inside = [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
        // A click outside both targets leaves the choice as it is.
        if (inside(kAllRadio)) d.state->all = true;
        else if (inside(kRangeRadio)) d.state->all = false;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // The button ids are themselves the result values, so they are handed on unchanged.
        if (id == IDOK || id == IDCANCEL) Finish(h, d, id);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_RETURN) Finish(h, d, IDOK);
        else if (wp == VK_ESCAPE) Finish(h, d, IDCANCEL);
        return 0;
    // Closing only records a Cancel; the window lives until RunPrintDialog destroys it after its
    // loop.
    case WM_CLOSE: Finish(h, d, IDCANCEL); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

// ---- progress window

struct Progress {
    // A copy, so the caller's texts need not outlive the call that made the window.
    PrintProgressTexts texts;
    // Zero means that no page has begun, and then no number is drawn.
    int page = 0;
    // Once set it stays set, so a job that polls seldom still sees the cancel.
    bool cancelled = false;
};

Progress* GetProgress(HWND h) { return reinterpret_cast<Progress*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Progress* p = GetProgress(h);
    if (!p) return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        delete p;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        Text(dc, 10, 10, p->texts.printing);
        RECT doc{70, 10, c.right - 10, 26};
        const std::u16string name = qnos::Utf8ToUtf16(p->texts.document.c_str());
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &doc, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        Text(dc, 10, 32, p->texts.page);
        if (p->page > 0) Text(dc, 70, 32, std::to_string(p->page));
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_COMMAND:
        // Any button cancels.
        p->cancelled = true;
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE || wp == VK_RETURN) p->cancelled = true;
        return 0;
    case WM_CLOSE: return 0;  // the window goes with its job
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

HWND CentredPopup(HWND owner, const WCHAR* cls, const std::u16string& caption, int clientW, int clientH) {
    Window* ow = W(owner);
    // An owner that is a child pane is replaced by its top-level window; a missing or dead one by
    // the active window.
    Window* top = ow ? TopLevelOf(ow) : W(GetActiveWindow());
    return CreateCentredDialog(top, cls, caption.c_str(), WS_POPUP | WS_CAPTION | WS_DLGFRAME, clientW, clientH);
}

}  // namespace

// Runs before each window is made. Registering a name again is harmless, because the result is not
// looked at.
void RegisterPrintDialogClasses() {
    const struct {
        const WCHAR* name;
        WNDPROC proc;
    } classes[] = {{kDialogClass, DialogProc}, {kDestClass, DestProc}, {kProgressClass, ProgressProc}};
    for (const auto& c : classes) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = c.proc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = c.name;
        RegisterClassW(&wc);
    }
}

// Makes the dialog with its children but does not show it; RunPrintDialog does that. The state
// must stay alive as long as the window, since its procedures write to it.
HWND CreatePrintDialog(HWND owner, PrintDialogState* state) {
    if (!state) return nullptr;
    EnsureStarted();
    RegisterPrintDialogClasses();
    const int clientH = state->setupOnly ? kSetupClientH : kClientH;
    HWND dialog = CentredPopup(owner, kDialogClass, state->setupOnly ? u"Print Setup" : u"Print", kClientW, clientH);
    if (!dialog) return nullptr;
    auto* d = new Dialog();
    d->state = state;
    // The record is attached before any child is made, because the children's procedures look it
    // up through their parent.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
    d->dest = CreateWindowExW(0, kDestClass, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 70, 8, 236, 21, dialog,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(kDestId)), nullptr, nullptr);
    if (!state->setupOnly) {
        const int ids[2] = {kFromId, kToId};
        const int lefts[2] = {120, 190};
        // With all pages chosen the fields show the full span, 1 and 12 for twelve pages, while
        // the state's own from and to are left alone.
        const int values[2] = {state->all ? 1 : state->from, state->all ? state->pageCount : state->to};
        HWND* edits[2] = {&d->from, &d->to};
        for (int i = 0; i < 2; ++i) {
            *edits[i] = CreateWindowExW(0, u"EDIT", qnos::Utf8ToUtf16(std::to_string(values[i]).c_str()).c_str(),
                                        WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER, lefts[i], 70, 40, 21, dialog,
                                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(ids[i])), nullptr, nullptr);
            if (!*edits[i]) continue;
            SendMessageW(*edits[i], EM_LIMITTEXT, 5, 0);
            // Both fields are of the same class, so the one saved procedure serves them both.
            d->editProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(*edits[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
        }
    }
    // The buttons are placed from the bottom edge, so they suit both forms: top 117 in the print
    // dialog and 47 in the shorter set-up.
    const int buttonTop = clientH - 31;
    const struct {
        int id;
        const char16_t* label;
        RECT r;
    } buttons[] = {{IDOK, u"OK", {150, buttonTop, 225, buttonTop + 23}},
                   {IDCANCEL, u"Cancel", {231, buttonTop, 306, buttonTop + 23}}};
    for (const auto& b : buttons)
        CreateWindowExW(0, kButtonClass, b.label, WS_CHILD | WS_VISIBLE, b.r.left, b.r.top, b.r.right - b.r.left,
                        b.r.bottom - b.r.top, dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(b.id)), nullptr,
                        nullptr);
    return dialog;
}

// Reads a destination name with an optional page range after it. "Office 2 5" gives Office and
// pages 2 to 5, while "Laser 4" is all name. The words are joined again with single spaces and
// compared without regard to case. The state is written only once the name is found, so a refused
// answer leaves it as it was.
bool ApplyPrintAnswer(const std::string& answer, PrintDialogState* state) {
    if (!state) return false;
    std::istringstream in(answer);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    bool range = false;
    int from = 0, to = 0;
    auto number = [](const std::string& s, int* out) {
        // At most six digits are taken, which keeps the value well inside an int.
        if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        *out = std::atoi(s.c_str());
        return true;
    };
    // Three words are the minimum, so a name is left once the two numbers are taken off. If only
    // one of the two is a number, range stays false and a value already stored in from is not
    // used.
    if (words.size() >= 3 && number(words[words.size() - 2], &from) && number(words.back(), &to)) {
        range = true;
        words.resize(words.size() - 2);
    }
    std::string name;
    for (const std::string& w : words) name += (name.empty() ? "" : " ") + w;
    if (name.empty()) return false;
    int found = -1;
    // The word pdf always means the first destination, whatever its name; the search below is then
    // skipped.
    if (Lower(name) == "pdf") found = 0;
    for (size_t i = 0; found < 0 && i < state->destinations.size(); ++i)
        if (Lower(state->destinations[i]) == Lower(name)) found = static_cast<int>(i);
    // This also catches pdf with an empty list.
    if (found < 0 || found >= static_cast<int>(state->destinations.size())) return false;
    state->destination = found;
    state->all = !range;
    if (range) {
        state->from = std::max(1, from);
        state->to = std::max(1, to);
    }
    return true;
}

namespace {
std::deque<std::string>& QueuedAnswers() {
    static std::deque<std::string> answers;
    return answers;
}
}  // namespace

void AnswerNextPrintDialog(const std::string& answer) { QueuedAnswers().push_back(answer); }
size_t PendingPrintDialogAnswers() { return QueuedAnswers().size(); }

// Tries a queued answer first, then the dialog hook, and only then a person at the window. False
// covers a cancel, an answer that does not fit and a dialog that could not be made.
bool RunPrintDialog(HWND owner, PrintDialogState* state) {
    if (!state || state->destinations.empty()) return false;
    EnsureStarted();
    // A result left from an earlier run would make Finish ignore the buttons and end the loop at
    // once.
    state->result = 0;
    // A queued answer fills the dialog in and presses its OK with the pointer, as a user does.
    bool answered = false;
    if (!QueuedAnswers().empty()) {
        const std::string queued = QueuedAnswers().front();
        QueuedAnswers().pop_front();
        // The queued answer has been taken off already, so one that does not fit is used up and
        // counts as a cancel.
        if (!ApplyPrintAnswer(queued, state)) return false;
        answered = true;
    }
    std::ostringstream request;
    for (size_t i = 0; i < state->destinations.size(); ++i) request << (i ? "\n" : "") << state->destinations[i];
    std::string answer;
    bool handled = false;
    // The hook is not asked when a queued answer was applied; handled then stays false and the
    // window is really shown.
    const bool ok = !answered && AskDialogHook(state->setupOnly ? "print-setup" : "print", request.str(), &answer, &handled);
    if (handled) {
        if (!ok) return false;
        if (!ApplyPrintAnswer(answer, state)) return false;
        state->result = IDOK;
        return true;
    }
    // With nobody to press a button the loop would have no end to wait for, so the dialog is not
    // opened.
    if (!answered && !SomebodyCanAnswerDialog()) return false;
    HWND dialog = CreatePrintDialog(owner, state);
    if (!dialog) return false;
    Window* ow = W(owner);
    HWND ownerTop = ow ? H(TopLevelOf(ow)) : nullptr;
    // Remembered so that an owner which was already disabled before this call stays disabled after
    // it.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    if (ownerWasEnabled) EnableWindow(ownerTop, FALSE);
    ShowWindow(dialog, SW_SHOW);
    // The focus must not start in a page field, since that would switch the choice from all pages
    // to a range.
    if (Dialog* d = Get(dialog); d && d->dest) SetFocus(d->dest);
    if (answered) InjectClickOn(GetDlgItem(dialog, IDOK));
    // Headless, nobody answers once the queued input has run out: that is a Cancel.
    const bool headless = !S().backend || S().backend->kind() == BackendKind::Headless;
    // The loop also ends if the window is destroyed from outside; the result is then still 0 and
    // the caller gets false.
    RunModalLoop([&] {
        if (!W(dialog) || state->result != 0) return true;
        if (headless && S().rawInput.empty() && S().cooked.empty()) state->result = IDCANCEL;
        return state->result != 0;
    }, dialog);
    // The owner is enabled before the dialog is destroyed, so that it can take the activation; a
    // disabled window would be passed over for another one.
    if (ownerWasEnabled && W(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (W(dialog)) DestroyWindow(dialog);
    if (ownerTop && W(ownerTop) && GetActiveWindow() != ownerTop) SetActiveWindow(ownerTop);
    return state->result == IDOK;
}

// Shows the window at once and returns without waiting; the owner is not disabled. WM_CLOSE is
// ignored, so the caller has to destroy the window when the job is over.
HWND CreatePrintProgress(HWND owner, const PrintProgressTexts& texts) {
    EnsureStarted();
    RegisterPrintDialogClasses();
    HWND h = CentredPopup(owner, kProgressClass, qnos::Utf8ToUtf16(texts.caption.c_str()), kProgressW, kProgressH);
    if (!h) return nullptr;
    auto* p = new Progress();
    p->texts = texts;
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
    const std::u16string cancel = qnos::Utf8ToUtf16(texts.cancel.c_str());
    CreateWindowExW(0, kButtonClass, cancel.c_str(), WS_CHILD | WS_VISIBLE, (kProgressW - 75) / 2, kProgressH - 33, 75,
                    23, h, reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDCANCEL)), nullptr, nullptr);
    ShowWindow(h, SW_SHOW);
    SetActiveWindow(h);
    return h;
}

void SetPrintProgressPage(HWND progress, int page) {
    Progress* p = W(progress) ? GetProgress(progress) : nullptr;
    // A repeated page number costs no repaint, so a job may report it as often as it likes.
    if (!p || p->page == page) return;
    p->page = page;
    InvalidateRect(progress, nullptr, FALSE);
}

void SetPrintProgressDocument(HWND progress, const std::string& document) {
    Progress* p = W(progress) ? GetProgress(progress) : nullptr;
    if (!p) return;
    p->texts.document = document;
    InvalidateRect(progress, nullptr, FALSE);
}

// Meant to be called again and again by the running job, because the window gets no other loop of
// its own. A window already gone at the start gives false, but one that goes during the call gives
// true, so the job stops.
bool PollPrintProgress(HWND progress) {
    if (!W(progress)) return false;
    MSG msg{};
    // Only the window's own messages (its button's included); the rest waits for the job's end.
    for (int n = 0; n < 1000 && PeekMessageW(&msg, progress, 0, 0, PM_REMOVE); ++n) {
        // Escape is caught before dispatch, so it cancels even when the button and not the window
        // has the focus.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            if (Progress* p = GetProgress(progress)) p->cancelled = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (!W(progress)) return true;
    }
    return IsPrintProgressCancelled(progress);
}

bool IsPrintProgressCancelled(HWND progress) {
    Progress* p = W(progress) ? GetProgress(progress) : nullptr;
    return p && p->cancelled;
}

}  // namespace qnui
