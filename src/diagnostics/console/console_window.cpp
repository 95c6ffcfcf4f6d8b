// The "ZWConsole" window: settings, creation, painting, scrolling, keys, commands and the pump.
#include "diagnostics/console/console_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/threads.h"
#include "diagnostics/console/console_state.h"
#include "files/resources/resource_chain.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "windows/application.h"
#include "windows/window_utils.h"

namespace {

// Runs a text console in one window whose shared state lives in the object returned by Console():
// cell buffer, fonts, settings, tray and menu flags. InitConsoleWindow enables the console,
// registers the class, creates the window hidden and then shows or minimises it; WM_CREATE
// allocates the buffer that writes and painting need. Text enters through ConsoleWriteText, which
// posts a copy when called off the owning thread, and leaves through Paint by way of invalidated
// rectangles. Typed characters go from WM_CHAR into the buffer's type-ahead, which the reading
// calls drain while pumping messages. Menu commands end in the host's handler, and closing
// disables the console until it is initialised again.
NOTIFYICONDATAW ConsoleTrayData(UINT flags);
bool AddConsoleTrayIcon();
void RemoveConsoleTrayIcon();
void OpenConsoleContextMenu(POINT at);
void ConsoleTrayCallback(WPARAM id, LPARAM mouseMessage);

// CreateConsoleWindow passes the same name as a narrow literal, so the two spellings have to
// change together.
const WCHAR kClassName[] = u"ZWConsole";
constexpr int kStringList = 1620;  // the texts of the console's context menu
// Null until SetConsoleCommandHandler is called; while it is null, commands return 0 and have no
// other effect.
ConsoleCommandHandler gCommandHandler = nullptr;

void WriteConsoleSetting(const char* key, long long value) {
    char text[32];
    snprintf(text, sizeof text, "%lld", value);
    WriteSettingString("Console", key, text);
}

// The lower bound is applied last, so it wins when the range is empty: Clamp(5, 0, -1) gives 0.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Counts whole cells only: a client width of 645 with cells 8 wide gives 80 columns. Both the
// divisors and the results are held at 1 or more, so an unmeasured font or a collapsed window
// gives neither a division by zero nor a page of no cells.
void UpdateVisibleCells() {
    ConsoleState& c = Console();
    RECT client{};
    GetClientRect(c.hwnd, &client);
    c.text.visibleColumns = std::max(1, static_cast<int>(client.right) / std::max(c.cellWidth, 1));
    c.text.visibleRows = std::max(1, static_cast<int>(client.bottom) / std::max(c.lineHeight, 1));
}

// Draws into a bitmap and copies the finished rectangle to the window, so the cleared background
// never shows between fill and text. Only the cells that touch the update rectangle are drawn.
void Paint(HWND hwnd) {
    ConsoleState& c = Console();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r = ps.rcPaint;
    if (r.right <= r.left || r.bottom <= r.top || !c.text.HasBuffer()) {
        // EndPaint is needed even when nothing is drawn, because BeginPaint and EndPaint must be
        // paired on each path.
        EndPaint(hwnd, &ps);
        return;
    }
    // The divisions below need a cell width and line height of at least 1; this measures them if
    // no earlier call has.
    MeasureConsoleFont(false);
    RECT client{};
    GetClientRect(hwnd, &client);
    HDC mem = CreateCompatibleDC(dc);
    // The bitmap covers the whole client area, so window coordinates serve unchanged in the memory
    // DC although only the update rectangle is filled and copied back.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HGDIOBJ oldFont = SelectObject(mem, ConsoleFont());
    // A system colour index plus one, cast to a brush handle, is the Windows way to name a system
    // colour brush; nothing has to be deleted for it.
    FillRect(mem, &r, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
    ConsoleBuffer& t = c.text;
    int firstLine = r.top / c.lineHeight + t.origin;
    int lastLine = std::min((r.bottom + c.lineHeight - 1) / c.lineHeight + t.origin, t.Lines());
    int firstColumn = std::max(r.left / c.cellWidth + t.horizontal - 1, 0);  // a wide character may start left of it
    int lastColumn = std::min((r.right + c.cellWidth - 1) / c.cellWidth + t.horizontal, t.LineLength());
    for (int line = firstLine; line < lastLine; ++line) {
        for (int column = firstColumn; column < lastColumn; ++column) {
            const ConsoleCell& cell = t.CellAt(column, line);
            // The trailing half of a wide character holds no text to draw: its bytes are drawn
            // from the leading cell, which is why the column range starts one cell early.
            if (cell.kind == kCellWideTrail || cell.length == 0) continue;
            // The background is already filled, so a blank needs no drawing call.
            if (cell.length == 1 && cell.bytes[0] == ' ') continue;
            TextOutA(mem, (column - t.horizontal) * c.cellWidth, (line - t.origin) * c.lineHeight, cell.bytes, cell.length);
        }
    }
    // The selection is inverted over the finished text. The anchor may lie after the end, so each
    // side takes the smaller or larger of the two. The right and bottom edges are exclusive:
    // columns 3 to 7 unscrolled, with cells 8 wide, invert x = 24 up to 56, which is columns 3 to
    // 6.
    if (t.markMode && !t.SelectionEmpty()) {
        RECT sel{(std::min(t.anchorColumn, t.endColumn) - t.horizontal) * c.cellWidth,
                 (std::min(t.anchorLine, t.endLine) - t.origin) * c.lineHeight,
                 (std::max(t.anchorColumn, t.endColumn) - t.horizontal) * c.cellWidth,
                 (std::max(t.anchorLine, t.endLine) - t.origin) * c.lineHeight};
        bool meets = sel.left < r.right && r.left < sel.right && sel.top < r.bottom && r.top < sel.bottom;
        if (meets) InvertRect(mem, &sel);
    }
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top, SRCCOPY);
    // The old objects go back first, because a bitmap still selected into a DC cannot be deleted.
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
}

void ScrollBy(int bar, int code, int thumb) {
    ConsoleState& c = Console();
    ConsoleBuffer& t = c.text;
    bool horizontal = bar == SB_HORZ;
    int pos = horizontal ? t.horizontal : t.origin;
    // A horizontal page is half the visible width, so part of the old text stays in sight: 80
    // columns move by 40.
    int page = horizontal ? std::max(t.visibleColumns / 2, 1) : t.visibleRows;
    int max = horizontal ? t.HorizontalMax() : t.VerticalMax();
    switch (code) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = max; break;
    // Codes such as the end of a scroll leave the position unchanged, and ConsoleScrollTo then
    // returns without repainting.
    default: break;
    }
    if (horizontal) ConsoleScrollTo(pos, t.origin);
    else ConsoleScrollTo(t.horizontal, pos);
}

void KeyDown(HWND hwnd, WPARAM vk, LPARAM lParam) {
    ConsoleState& c = Console();
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // In keyboard marking each key goes to the selection code, so the arrow keys extend the mark
    // instead of scrolling. In mouse marking the keys still scroll.
    if (c.text.markMode && !c.text.mouseMode) {
        ConsoleMarkKey(static_cast<int>(vk), shift, control);
        return;
    }
    if (vk == VK_SCROLL) {
        // The low bit of GetKeyState is the toggle state, not whether the key is held: Scroll Lock
        // on means automatic scrolling off.
        SetConsoleAutoScroll(!(GetKeyState(VK_SCROLL) & 1));
        // Turning automatic scrolling back on jumps to the end at once instead of waiting for the
        // next output.
        if (c.autoScroll) ScrollBy(SB_VERT, SB_BOTTOM, 0);
        return;
    }
    struct Row {
        WPARAM key;
        bool control;
        int bar;
        int code;
    };
    static const Row kRows[] = {
        {VK_LEFT, false, SB_HORZ, SB_LINEUP}, {VK_RIGHT, false, SB_HORZ, SB_LINEDOWN},
        {VK_LEFT, true, SB_HORZ, SB_PAGEUP},  {VK_RIGHT, true, SB_HORZ, SB_PAGEDOWN},
        {VK_HOME, false, SB_HORZ, SB_TOP},    {VK_END, false, SB_HORZ, SB_BOTTOM},
        {VK_UP, false, SB_VERT, SB_LINEUP},   {VK_DOWN, false, SB_VERT, SB_LINEDOWN},
        {VK_PRIOR, false, SB_VERT, SB_PAGEUP}, {VK_NEXT, false, SB_VERT, SB_PAGEDOWN},
        {VK_HOME, true, SB_VERT, SB_TOP},     {VK_END, true, SB_VERT, SB_BOTTOM},
    };
    for (const Row& row : kRows) {
        // The control state must match as well as the key. Home alone goes to the first column and
        // Ctrl+Home to the first line, while Ctrl+Up matches no row and falls to the default
        // procedure.
        if (row.key == vk && row.control == control) {
            ScrollBy(row.bar, row.code, 0);
            return;
        }
    }
    DefWindowProcW(hwnd, WM_KEYDOWN, vk, lParam);
}

// Outside mark mode characters are input for the reading calls. In mark mode they never reach the
// type-ahead: Enter leaves the mode the way the Copy command does, Escape leaves it with the
// opposite flag, and other characters only beep.
void Character(WPARAM ch) {
    ConsoleState& c = Console();
    if (!c.text.markMode) {
        c.text.PushTyped(static_cast<char>(ch));  // dropped when the type-ahead is full
        return;
    }
    if (ch == 13) ConsoleLeaveMarkMode(true);
    else if (ch == 27) ConsoleLeaveMarkMode(false);
    else MessageBeep(0xFFFFFFFFu);
}

// Sends the current font to the dialog hook as "height face" and expects an answer in the same
// form, for example "-12 Courier New". A missing hook, an unreadable answer or a font that cannot
// be created leaves the present font in use.
void ChooseFont() {
    ConsoleState& c = Console();
    LOGFONTW current{};
    GetObjectW(ConsoleFont(), sizeof current, &current);
    char request[96];
    char face[64] = {};
    // LOGFONTW holds at most 32 characters of face name with the terminator, so at most 31 are
    // copied; the zero-filled array supplies the end.
    for (int i = 0; i < 31 && current.lfFaceName[i]; ++i) face[i] = static_cast<char>(current.lfFaceName[i]);
    snprintf(request, sizeof request, "%lld %s", static_cast<long long>(current.lfHeight), face);
    std::string answer;
    bool handled = false;
    // Without a dialog to ask, the choice counts as cancelled.
    if (!qnui::AskDialogHook("font", request, &answer, &handled) || !handled) return;
    long long height = 0;
    char chosen[64] = {};
    // Both fields are required. The face is read up to the end of the line, so its spaces are
    // kept, and 63 characters leave room for the terminator.
    if (sscanf(answer.c_str(), "%lld %63[^\n]", &height, chosen) != 2) return;
    std::u16string wide(chosen, chosen + strlen(chosen));
    HFONT font = CreateFontW(static_cast<int>(height), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, wide.c_str());
    if (!font) return;
    // The old font is deleted only once the new one exists, so a failed creation cannot leave the
    // console holding a dead handle. The stock fallback is never deleted here.
    if (c.chosenFont) DeleteObject(c.chosenFont);
    c.chosenFont = font;
    // The new cell size must be known before the ideal width and height are computed from it for
    // the resize.
    MeasureConsoleFont(true);
    // The data argument points to a local array. That works because PostConsoleCommand calls the
    // handler before it returns; a handler that keeps the name must copy it.
    if (strlen(chosen) < 32) PostConsoleCommand(kConsoleFont, static_cast<int32_t>(height), reinterpret_cast<intptr_t>(chosen));
    SetWindowPos(c.hwnd, nullptr, 0, 0, IdealConsoleWidth(), IdealConsoleHeight(), SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    InvalidateRect(c.hwnd, nullptr, TRUE);
    ConsoleYield();
}

// Handles selection, font and tray commands inside the console. Minimize and Restore are both
// carried out here and reported to the host, and unknown ids go to the host alone.
LRESULT Command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    ConsoleState& c = Console();
    int id = LOWORD(wParam);
    switch (id) {
    case kConsoleCopy: ConsoleLeaveMarkMode(true); return 0;
    case kConsoleSelectAll:
        c.text.anchorColumn = 0;
        c.text.anchorLine = 0;
        c.text.endColumn = c.text.LineLength();
        c.text.endLine = c.text.lastLine;
        c.text.mouseMode = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        c.text.markMode = true;
        UpdateConsoleMenus();
        return 0;
    case kConsoleFont: ChooseFont(); return 0;
    case kConsoleMark:
        // Marking starts with an empty selection at the top left visible cell, so Copy stays grey
        // until the selection grows.
        c.text.markMode = true;
        c.text.mouseMode = false;
        c.text.anchorColumn = c.text.endColumn = c.text.horizontal;
        c.text.anchorLine = c.text.endLine = c.text.origin;
        UpdateConsoleMenus();
        return 0;
    case kConsoleTray:
        // Only the option changes here; an icon appears the next time the console is minimised.
        // UpdateConsoleMenus ticks the item and also stores the setting.
        c.settings.tray = !c.settings.tray;
        UpdateConsoleMenus();
        return 0;
    case kConsoleMinimize:
    case kConsoleRestore:
        // The system command is queued, so the host's handler below runs before the window
        // actually changes state.
        PostMessageW(hwnd, WM_SYSCOMMAND, id == kConsoleMinimize ? SC_MINIMIZE : SC_RESTORE, 0);
        StampConsoleActivity();
        return PostConsoleCommand(id, 0, lParam);
    default:
        StampConsoleActivity();
        return PostConsoleCommand(id, 0, lParam);
    }
}

// Text posted by ConsolePostText: only copies made there are taken.
std::mutex gPostedMutex;
// Callers hold gPostedMutex while they use the list. The vector is never destroyed, so it stays
// usable while static objects are being torn down.
std::vector<char*>& Posted() {
    static auto* posted = new std::vector<char*>();
    return *posted;
}

LRESULT ConsoleWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ConsoleState& c = Console();
    // Messages arrive while the window is still being created, before CreateConsoleWindow receives
    // the handle, and their handlers already use c.hwnd.
    if (!c.hwnd) c.hwnd = hwnd;
    switch (message) {
    case WM_CREATE: {
        c.creating = true;
        // The settings come before the allocation because they give the buffer its depth and
        // width.
        ReadConsoleSettings();
        c.text.Allocate(c.settings.buffer, c.settings.width);
        c.fallbackFont = GetStockObject(SYSTEM_FIXED_FONT);
        // On a screen no more than 640 pixels wide a small font is chosen to keep the window
        // narrow, unless a font has been chosen already. The negative height asks for a character
        // height rather than a cell height.
        if (GetSystemMetrics(SM_CXSCREEN) <= 640 && !c.chosenFont) {
            c.chosenFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, u"Courier New");
        }
        MeasureConsoleFont(true);
        c.visible = true;
        UpdateConsoleMenus();
        c.creating = false;
        return 0;
    }
    case WM_DESTROY:
        // The icon goes first because the shell identifies it by window handle and id, and the
        // handle is cleared at the end of this case.
        RemoveConsoleTrayIcon();
        c.text.CloseCopyFile();
        c.text.Free();
        // CreateConsoleWindow refuses to run while this is false, so late output does not bring a
        // destroyed console back.
        c.enabled = false;
        c.text.cursorColumn = c.text.cursorLine = c.text.origin = c.text.horizontal = 0;
        if (c.chosenFont) DeleteObject(c.chosenFont);
        c.chosenFont = nullptr;
        c.visible = false;
        c.hwnd = nullptr;
        return 0;
    case WM_SIZE:
        UpdateVisibleCells();
        // A new size changes how far the text can scroll, so the present position is clamped
        // again. ConsoleScrollTo returns early when nothing moves, which is why the scroll bars
        // are updated separately below.
        ConsoleScrollTo(c.text.horizontal, c.text.origin);
        UpdateConsoleScrollBars();
        return 0;
    case WM_SETFOCUS: c.focus = true; return 0;
    case WM_KILLFOCUS: c.focus = false; return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_CLOSE:
        // Answering without the default procedure keeps the window alive, since it is the default
        // handling that would destroy it.
        DebugPrintLine("Window close operation ignored.");
        DebugPrintLine("Please use the menu to terminate this program.");
        return 1;
    // Claims the erase as done: Paint fills its own background, and a separate erase would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SHOWWINDOW:
        c.visible = wParam != 0;
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        POINT ideal{IdealConsoleWidth(), IdealConsoleHeight()};
        // Equal minimum and maximum track sizes fix the window at the size of its cells.
        info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = ideal;
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // The frame can be dragged, but the window keeps the size of its cells; minimised it is
        // the system's small bar, never a bar as wide as the console.
        if (c.visible && !IsIconic(hwnd) && !(pos->flags & SWP_NOSIZE)) {
            pos->cx = IdealConsoleWidth();
            pos->cy = IdealConsoleHeight();
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        // The position is stored only when it differs from the last one kept, so a change of size
        // or order does not rewrite the settings.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // The place of the minimised bar is not the console's place.
        if (c.visible && !IsIconic(hwnd) && !(pos->flags & SWP_NOMOVE) && pos->x >= GetSystemMetrics(SM_XVIRTUALSCREEN) &&
            pos->y >= GetSystemMetrics(SM_YVIRTUALSCREEN) && (pos->x != c.settings.posX || pos->y != c.settings.posY)) {
            c.settings.posX = pos->x;
            c.settings.posY = pos->y;
            WriteConsoleSetting("PosX", pos->x);
            WriteConsoleSetting("PosY", pos->y);
        }
        // The default procedure must still see this message, because it is what sends WM_SIZE, and
        // the visible cell counts are updated there.
        break;
    }
    case WM_KEYDOWN: KeyDown(hwnd, wParam, lParam); return 0;
    case WM_CHAR: Character(wParam); return 0;
    case WM_COMMAND: return Command(hwnd, wParam, lParam);
    case WM_SYSCOMMAND: {
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing.
        WPARAM command = wParam & 0xFFF0;
        if (command == SC_MINIMIZE) ConsoleMinimize();
        else if (command == SC_MAXIMIZE || command == SC_RESTORE) ConsoleRestore();
        if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) return 0;
        break;
    }
    case WM_TIMER: return 0;  // no inactivity watchdog acts here
    // The thumb position travels in the high word of wParam and is read as a signed 16-bit number.
    case WM_HSCROLL: ScrollBy(SB_HORZ, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam))); return 0;
    case WM_VSCROLL: ScrollBy(SB_VERT, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam))); return 0;
    case WM_INITMENU:
        if (hwnd == c.hwnd) StampConsoleActivity();
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (c.text.markMode) {
            // The coordinates are signed: a drag past the left or top edge gives negative values,
            // which would turn into large positive ones if read unsigned.
            ConsoleMarkMouse(message, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)),
                             GetAsyncKeyState(VK_SHIFT) < 0);
            return 0;
        }
        break;
    case WM_RBUTTONDOWN:
        // While marking, the right button ends the mark the way the Copy command does instead of
        // opening the menu; during a drag it does neither.
        if (c.text.markMode && !c.text.dragging) {
            ConsoleLeaveMarkMode(true);
            return 0;
        }
        if (c.contextMenu) {
            POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
            // The popup menu is placed in screen coordinates, while the mouse message carries
            // client ones.
            ClientToScreen(hwnd, &at);
            OpenConsoleContextMenu(at);
            return 0;
        }
        break;
    case WM_MOUSEWHEEL: {
        // One notch is 120 units, positive away from the user: -240 scrolls down twice, and a
        // movement of less than 120 is truncated to no scroll.
        int notches = static_cast<int16_t>(HIWORD(wParam)) / 120;
        // The low word holds the keys and buttons held down; with any of them the wheel moves by
        // pages instead of lines.
        bool page = LOWORD(wParam) != 0;
        for (int i = 0; i < std::abs(notches); ++i)
            ScrollBy(SB_VERT, notches > 0 ? (page ? SB_PAGEUP : SB_LINEUP) : (page ? SB_PAGEDOWN : SB_LINEDOWN), 0);
        return 1;
    }
    case kConsolePostTextMessage: {
        char* copy = reinterpret_cast<char*>(lParam);
        // The pointer is only compared until it is found in the list; removing the entry makes
        // this handler the owner that deletes the copy. The lock ends before the text is written,
        // so other threads can post while the console paints.
        bool ours = false;
        {
            std::lock_guard<std::mutex> guard(gPostedMutex);
            auto& posted = Posted();
            auto it = std::find(posted.begin(), posted.end(), copy);
            if (it != posted.end()) {
                posted.erase(it);
                ours = true;
            }
        }
        if (!ours) return 0;  // text from anywhere else is not taken
        ConsoleWriteText(copy, static_cast<size_t>(wParam));
        delete[] copy;
        return 1;
    }
    case kConsoleTrayMessage:
        ConsoleTrayCallback(wParam, lParam);
        return 0;
    case kConsoleIdleMessage: return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The console's own title while nobody gives it another: what the window is and whose, by the
// program's file name (its whole path says more than a title bar can hold).
std::string ConsoleOwnTitle() {
    // The last byte is left out of the read because readlink adds no terminator and cuts off a
    // longer path without an error.
    char path[512] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    const std::string whole(path, static_cast<size_t>(n));
    // For /opt/tool/bin/app the result is "Debug Console - app". Without a slash rfind gives npos,
    // and npos + 1 wraps to 0, which keeps the whole name.
    return "Debug Console - " + whole.substr(whole.rfind('/') + 1);
}

// The console's notification icon: the program's own icon, named by the process, with the
// console's title as its tip.
NOTIFYICONDATAW ConsoleTrayData(UINT flags) {
    ConsoleState& c = Console();
    NOTIFYICONDATAW data;
    data.hWnd = c.hwnd;
    // The process id serves as the icon's id; ConsoleTrayCallback compares against the same value.
    data.uID = static_cast<UINT>(getpid());
    data.uFlags = flags;
    data.uCallbackMessage = kConsoleTrayMessage;
    auto* app = dynamic_cast<CFrameApplication*>(gApplication);
    CMdiFrame* frame = app ? app->GetFrameWindow() : nullptr;
    data.hIcon = frame ? frame->TrayIcon() : nullptr;
    const std::u16string tip = Utf8ToUtf16(c.title.substr(0, 127));
    // The tip is limited again after conversion, to the size of szTip less one element for the
    // terminator.
    const size_t n = std::min(tip.size(), sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);
    std::copy_n(tip.begin(), n, data.szTip);
    data.szTip[n] = 0;
    return data;
}

// Calling it again while the icon is shown succeeds without adding another. ConsoleMinimize hides
// the window only when this returns true, since a hidden window without an icon would leave the
// user nothing to click.
bool AddConsoleTrayIcon() {
    ConsoleState& c = Console();
    if (c.trayShown) return true;
    if (!c.hwnd) return false;
    NOTIFYICONDATAW data = ConsoleTrayData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    c.trayShown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return c.trayShown;
}

void RemoveConsoleTrayIcon() {
    ConsoleState& c = Console();
    if (!c.trayShown) return;
    // The flag is cleared before the deletion, so later title changes no longer try to modify the
    // icon even if the shell call fails.
    c.trayShown = false;
    NOTIFYICONDATAW data = ConsoleTrayData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void OpenConsoleContextMenu(POINT at) {
    ConsoleState& c = Console();
    if (!c.contextMenu) return;
    UpdateConsoleMenus();
    // Windows needs the owner in the foreground for a popup menu to close when the user clicks
    // elsewhere.
    if (c.hwnd) SetForegroundWindow(c.hwnd);
    TrackPopupMenu(c.contextMenu, TPM_CENTERALIGN, at.x, at.y, 0, c.hwnd, nullptr);
}

// A click on the console's icon: the left button brings the console back, the right one opens its
// menu.
void ConsoleTrayCallback(WPARAM id, LPARAM mouseMessage) {
    ConsoleState& c = Console();
    if (!c.trayShown || id != static_cast<WPARAM>(static_cast<UINT>(getpid()))) return;
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONUP: ConsoleRestore(); return;
    case WM_RBUTTONDOWN: {
        POINT at{};
        GetCursorPos(&at);
        OpenConsoleContextMenu(at);
        return;
    }
    default: return;
    }
}

// Registers the class and builds the menu once, and refreshes the title on each call. The class
// flag is set only after registration succeeds, so a failed attempt can be repeated.
bool RegisterConsoleClass() {
    ConsoleState& c = Console();
    if (!c.classRegistered) {
        ReadConsoleSettings();
        WNDCLASSW cls{};
        cls.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        cls.lpfnWndProc = ConsoleWndProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = kClassName;
        if (!RegisterClassW(&cls)) return false;
        c.classRegistered = true;
        // The context menu "EWCONTEXT": its texts come from a string list when the resources hold it.
        static const struct {
            int id;
            const char* text;
        } kItems[] = {{kConsoleCopy, "&Copy"}, {kConsoleSelectAll, "Select &All"}, {kConsoleMark, "&Mark"},
                      {0, nullptr}, {kConsoleMinimize, "Mi&nimize"}, {kConsoleRestore, "&Restore"},
                      {kConsoleTray, "&Tray"}};
        c.contextMenuBar = CreateMenu();
        c.contextMenu = CreatePopupMenu();
        // List strings count from 1 and the separator takes no number: Copy is 1, Select All 2,
        // Mark 3, Minimize 4, Restore 5 and Tray 6. Reordering the table changes which string each
        // item gets.
        int index = 1;
        for (const auto& item : kItems) {
            if (!item.id) {
                AppendMenuW(c.contextMenu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            unsigned char listText[256] = {};
            GetListString(listText, kStringList, index++);
            // The first byte is the length and the text follows without a terminator. A length of
            // 0 selects the built-in English text.
            std::string text = listText[0] ? std::string(reinterpret_cast<char*>(listText + 1), listText[0]) : item.text;
            AppendMenuUtf8(c.contextMenu, MF_STRING, static_cast<uintptr_t>(item.id), text.c_str());
        }
        // Attaching the popup hands it to the bar, so destroying the bar destroys both.
        AppendMenuUtf8(c.contextMenuBar, MF_POPUP, reinterpret_cast<uintptr_t>(c.contextMenu), "EWCONTEXT");
        UpdateConsoleMenus();
    }
    const std::string path = ConsoleOwnTitle();
    if (!path.empty()) c.title = path;
    return true;
}

// Returns whether a window exists: true at once if there is one, false while the console is
// disabled.
bool CreateConsoleWindow() {
    ConsoleState& c = Console();
    if (!c.enabled || c.hwnd) return c.hwnd != nullptr;
    if (!RegisterConsoleClass()) return false;
    // A copy file that will not open is forgotten, so the console starts without it and does not
    // try again.
    if (!c.copyFileName.empty() && !c.text.OpenCopyFile(c.copyFileName.c_str())) c.copyFileName.clear();
    // The window size passed to the creation call is a multiple of the cell size, so the font has
    // to be measured before a window exists.
    MeasureConsoleFont(true);
    // ConsoleWriteText compares against this thread to decide whether to write directly or to
    // post.
    c.ownerThread = ThreadCurrentId();
    HWND hwnd = CreateWindowUtf8(0, "ZWConsole", c.title.c_str(), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_VSCROLL,
                                 c.settings.posX, c.settings.posY, IdealConsoleWidth(), IdealConsoleHeight(), nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return false;
    c.hwnd = hwnd;
    // WM_CREATE has run by now, so a missing buffer means that the allocation failed.
    if (c.copyFileName.size() && !c.text.HasBuffer()) c.copyFileName.clear();
    ShowWindow(hwnd, c.showCommand);
    StampConsoleActivity();
    return true;
}

}  // namespace

// The object is created on first use and never deleted, so output during static destruction still
// finds it.
ConsoleState& Console() {
    static auto* state = new ConsoleState();
    return *state;
}

// The chosen font belongs to the console and is deleted with the window; the fallback is a stock
// object and needs no deletion.
HFONT ConsoleFont() {
    ConsoleState& c = Console();
    if (c.chosenFont) return c.chosenFont;
    if (!c.fallbackFont) c.fallbackFont = GetStockObject(SYSTEM_FIXED_FONT);
    return static_cast<HFONT>(c.fallbackFont);
}

// Without force the stored sizes are reused. Callers force it after the font changes, because
// layout, painting and the ideal window size all depend on the result.
void MeasureConsoleFont(bool force) {
    ConsoleState& c = Console();
    if (c.measured && !force) return;
    // The screen's DC is used, so measuring works before the console window exists.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ConsoleFont());
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) {
        c.cellWidth = std::max<int>(tm.tmAveCharWidth, 1);
        c.lineHeight = std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1);
        c.ascent = tm.tmAscent;
        c.measured = true;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

// With 80 columns of 8 pixels, a scroll bar 17 wide and frames of 4, the width is 81 * 8 + 17 + 2
// * 4 - 1 = 672.
int IdealConsoleWidth() {
    ConsoleState& c = Console();
    return (c.settings.width + 1) * c.cellWidth + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXFRAME) - 1;
}

int IdealConsoleHeight() {
    ConsoleState& c = Console();
    return c.settings.height * c.lineHeight + GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYCAPTION) +
           2 * GetSystemMetrics(SM_CYFRAME);
}

void UpdateConsoleScrollBars() {
    ConsoleState& c = Console();
    if (!c.hwnd) return;
    int hmax = c.text.HorizontalMax();
    if (hmax == 0) {
        ShowScrollBar(c.hwnd, SB_HORZ, FALSE);
    } else {
        SetScrollRange(c.hwnd, SB_HORZ, 0, hmax, FALSE);
        SetScrollPos(c.hwnd, SB_HORZ, c.text.horizontal, TRUE);
    }
    // A range whose ends are equal hides the scroll bar in Windows; an upper end of at least 1
    // keeps the vertical bar in place while the text still fits.
    SetScrollRange(c.hwnd, SB_VERT, 0, std::max(c.text.VerticalMax(), 1), FALSE);
    SetScrollPos(c.hwnd, SB_VERT, c.text.origin, TRUE);
}

// The one place that changes the scroll position from window input: it clamps both axes, and then
// moves the bars and repaints at once. An unchanged position costs nothing.
void ConsoleScrollTo(int column, int line) {
    ConsoleState& c = Console();
    ConsoleBuffer& t = c.text;
    column = Clamp(column, 0, t.HorizontalMax());
    line = Clamp(line, 0, t.VerticalMax());
    if (column == t.horizontal && line == t.origin) return;
    t.horizontal = column;
    t.origin = line;
    UpdateConsoleScrollBars();
    if (c.hwnd) {
        InvalidateRect(c.hwnd, nullptr, FALSE);
        UpdateWindow(c.hwnd);
    }
}

void RepaintConsoleSelection() {
    ConsoleState& c = Console();
    if (c.hwnd) InvalidateRect(c.hwnd, nullptr, FALSE);
}

void StampConsoleActivity() { Console().lastActivity = KernelTicks(true); }

// Reads the settings once. A value out of range is ignored and the previous one stays, so a Width
// of 300 has no effect.
void ReadConsoleSettings() {
    ConsoleState& c = Console();
    if (c.settingsRead) return;
    const char* name = GetSettingsFileName();
    // Without a settings file the flag stays false, so a later call can still read the file once
    // it has a name.
    if (!name || !*name) return;
    c.settingsRead = true;
    ConsoleSettings& s = c.settings;
    s.uiSanity = GetSettingInt("Debug", "UISanity", s.uiSanity);
    int v = GetSettingInt("Console", "Buffer", s.buffer);
    if (v >= 25 && v <= 10000) s.buffer = v;
    v = GetSettingInt("Console", "Width", s.width);
    if (v >= 40 && v <= 256) s.width = v;
    v = GetSettingInt("Console", "Height", s.height);
    if (v >= 10 && v <= 256) s.height = v;
    // The buffer must hold at least one full window: Height 50 with Buffer 25 gives a buffer of 50
    // lines.
    if (s.buffer < s.height) s.buffer = s.height;
    WriteConsoleSetting("Width", s.width);
    WriteConsoleSetting("Height", s.height);
    // A position off the screen puts the window back at (10, 10).
    s.posX = GetSettingInt("Console", "PosX", s.posX);
    s.posY = GetSettingInt("Console", "PosY", s.posY);
    if (s.posX < GetSystemMetrics(SM_XVIRTUALSCREEN)) s.posX = 10;
    if (s.posX + 128 > GetSystemMetrics(SM_CXVIRTUALSCREEN)) s.posX = s.posY = 10;
    if (s.posY < GetSystemMetrics(SM_YVIRTUALSCREEN)) s.posY = 10;
    if (s.posY + 128 > GetSystemMetrics(SM_CYVIRTUALSCREEN)) s.posX = s.posY = 10;
    s.state = GetSettingInt("Console", "State", s.state);
    // Only 0 to 2 are accepted. InitConsoleWindow minimises for 0 and restores for the others, and
    // restoring stores 2.
    if (s.state < 0 || s.state > 2) s.state = 1;
    s.tray = GetSettingInt("Console", "Tray", 0) != 0;
}

const ConsoleSettings& GetConsoleSettings() { return Console().settings; }

// Returns 1 when the console is up and scrolls automatically. A 0 means either that creation
// failed or that Scroll Lock is on, so test the window handle to tell them apart.
int InitConsoleWindow() {
    ConsoleState& c = Console();
    // Has to come before the creation, which refuses while the console is disabled.
    c.enabled = true;
    RegisterConsoleClass();
    // The window is created hidden, so it does not appear before its title, place and state are
    // set.
    c.showCommand = SW_HIDE;
    CreateConsoleWindow();
    if (!c.hwnd || !c.text.HasBuffer()) return 0;
    c.settings.slice = GetSettingInt("QNSetup", "Slice", 25);
    if (c.settings.slice != 25) DebugPrint("Time slice set to %llu (where used).\n", static_cast<unsigned long long>(c.settings.slice));
    // The timer's messages do no work, but their arrival ends WaitMessage in WaitForTyping, so a
    // waiting reader wakes about once per slice.
    c.timer = SetTimer(c.hwnd, kConsoleTimerId, static_cast<UINT>(std::max(c.settings.slice, 1)), nullptr);
    SetConsoleTitle("Initializing...");
    SetWindowPos(c.hwnd, nullptr, c.settings.posX, c.settings.posY, IdealConsoleWidth(), IdealConsoleHeight(),
                 SWP_NOACTIVATE | SWP_NOZORDER);
    if (c.settings.state != 0) ConsoleRestore();
    else ConsoleMinimize();
    SetConsoleAutoScroll(!(GetKeyState(VK_SCROLL) & 1));
    c.initialised = true;
    return c.autoScroll ? 1 : 0;
}

void StartConsoleWindow(const char* title) {
    InitConsoleWindow();
    ConsoleYield();
    if (!Console().autoScroll) DebugPrint("Note: Scroll Lock is currently ON.  Automatic console scrolling disabled.\n");
    // "Initializing..." is only for the start: once the console is up it names the program (or
    // what the caller asked), so that a console left open for the session says whose it is.
    if (title) SetConsoleTitle(title);
    else if (ConsoleWindowHandle()) SetConsoleTitle(ConsoleOwnTitle().c_str());
}

bool StartConsoleThread() {
    ConsoleState& c = Console();
    // The window system serves one thread, the one with the message loop: the console runs on the
    // calling thread, which its commands and messages then reach; a console already up stays on
    // the thread that made it.
    if (!c.initialised || !c.hwnd) {
        InitConsoleWindow();
        ConsoleYield();
    }
    return c.hwnd != nullptr;
}

int ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ConsolePrintV(format, args);
    va_end(args);
    return result;
}

int ConsolePrintV(const char* format, va_list args) {
    // Like any debug message: to the log hook when one is set, else to the debug log and the
    // console.
    return format ? DebugPrintLevelV(0, 0, format, args) : 0;
}

// Disabling comes first so that nothing reached during destruction creates a new window. The
// buffer, the fonts and the tray icon are released in the WM_DESTROY handler, which DestroyWindow
// runs before it returns.
void CloseConsole() {
    ConsoleState& c = Console();
    c.enabled = false;
    if (c.hwnd) {
        if (c.timer) KillTimer(c.hwnd, kConsoleTimerId);
        c.timer = 0;
        DestroyWindow(c.hwnd);
    }
    // A message after WM_DESTROY, such as WM_NCDESTROY, makes the window procedure store the
    // handle again, so it is cleared once more here.
    c.hwnd = nullptr;
}

HWND ConsoleWindowHandle() { return Console().hwnd; }

bool ConsoleInTray() { return Console().trayShown; }

void ConsoleMinimize() {
    ConsoleState& c = Console();
    if (!c.hwnd && !CreateConsoleWindow()) return;
    // Cleared before the window moves, so the position handlers do not take the minimised place
    // for the console's own.
    c.visible = false;
    c.settings.state = 0;
    WriteConsoleSetting("State", 0);
    // With the tray option the console goes into the notification area instead of the desktop's
    // row of minimised windows.
    const bool toTray = c.settings.tray && AddConsoleTrayIcon();
    // The menu depends on whether the icon is shown, so it is updated after the attempt to add it.
    UpdateConsoleMenus();
    ShowWindow(c.hwnd, toTray ? SW_HIDE : SW_SHOWMINIMIZED);
    WriteConsoleSetting("Tray", c.settings.tray ? 1 : 0);
}

void ConsoleRestore() {
    ConsoleState& c = Console();
    if (!c.hwnd && !CreateConsoleWindow()) return;
    c.visible = true;
    c.settings.state = 2;
    c.showCommand = SW_SHOWNORMAL;
    // The icon is removed before the menu update, because its flag decides whether Restore or the
    // other items are enabled.
    RemoveConsoleTrayIcon();
    UpdateConsoleMenus();
    ShowWindow(c.hwnd, SW_SHOWNORMAL);
    UpdateWindow(c.hwnd);
    MeasureConsoleFont(false);
    WriteConsoleSetting("State", 2);
}

void ConsoleStartMinimized() {
    StartConsoleWindow(nullptr);
    ConsoleMinimize();
}

// Keeps the window open and answering after the work is done. The loop blocks until WM_QUIT or an
// error, and the timer is stopped so that it does not wake the loop for nothing.
void ConsoleStayOpen() {
    ConsoleState& c = Console();
    if (!c.hwnd) return;
    if (c.timer) KillTimer(c.hwnd, kConsoleTimerId);
    c.timer = 0;
    std::string inactive = "(Inactive " + c.title + ")";
    SetConsoleTitle(inactive.c_str());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void ConsoleExit() {
    CloseConsole();
    exit(0);
}

// Null gives an empty title, and longer ones are cut at 511 bytes. The title is kept without a
// window too, and is used when one is created.
void SetConsoleTitle(const char* text) {
    ConsoleState& c = Console();
    c.title = text ? std::string(text).substr(0, 511) : std::string();
    if (c.hwnd) SetWindowTextUtf8(c.hwnd, c.title.c_str());
    if (c.trayShown) {
        NOTIFYICONDATAW data = ConsoleTrayData(NIF_TIP);
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }
}

// A value of -1 selects the default of 25. Without a window the slice is neither stored nor
// applied. A slice below 1 is stored as given, but the timer gets 1.
uintptr_t SetConsoleSlice(int millis) {
    ConsoleState& c = Console();
    if (millis == -1) millis = 25;
    if (millis != c.settings.slice && c.hwnd) {
        KillTimer(c.hwnd, kConsoleTimerId);
        c.settings.slice = millis;
        c.timer = SetTimer(c.hwnd, kConsoleTimerId, static_cast<UINT>(std::max(millis, 1)), nullptr);
    }
    return c.timer;
}

// The flag exists twice, in the window state and in the text buffer; setting both here keeps them
// in step.
void SetConsoleAutoScroll(bool on) {
    Console().autoScroll = on;
    Console().text.autoScroll = on;
}

bool GetConsoleAutoScroll() { return Console().autoScroll; }

// Handles at most 16 messages for the console's own window per call, so a steady stream cannot
// hold the caller. Returns whether typed characters are waiting.
bool ConsolePump() {
    ConsoleState& c = Console();
    if (!c.hwnd && !CreateConsoleWindow()) return false;
    c.lastActivity = 0;
    UpdateWindow(c.hwnd);
    MSG msg;
    for (int budget = 0; budget < 16 && PeekMessageW(&msg, c.hwnd, 0, 0, PM_REMOVE); ++budget) {
        if (msg.message == WM_QUIT) {
            // The application's quit comes with any filter; it belongs to the application's loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Timer messages are dropped without dispatch but still count towards the 16.
        if (msg.message == WM_TIMER && msg.wParam == kConsoleTimerId) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // A dispatched message may have destroyed the window, and then no handle is left to filter
        // by.
        if (!c.hwnd) break;
    }
    StampConsoleActivity();
    return c.text.HasTyped();
}

bool ConsoleYield() { return ConsolePump(); }

// Writes on the owning thread and paints before returning. From another thread the text is posted
// and appears when the owner handles its messages. A missing window is created only while the
// console is enabled, and text beyond 7999 bytes is dropped.
void ConsoleWriteText(const char* text, size_t length) {
    ConsoleState& c = Console();
    if (!text || length == 0) return;
    if (c.hwnd && c.ownerThread && ThreadCurrentId() != c.ownerThread) {
        ConsolePostText(text, length);
        return;
    }
    if (!c.hwnd) CreateConsoleWindow();
    if (!c.hwnd || !c.text.HasBuffer()) return;
    if (length > 7999) length = 7999;
    ConsoleView view;
    view.repaintCells = [](int line, int from, int to) {
        ConsoleState& s = Console();
        int row = line - s.text.origin;
        if (line >= 0 && (row < 0 || row >= s.text.visibleRows + 1)) return;
        RECT r{(from - s.text.horizontal) * s.cellWidth, line < 0 ? 0 : row * s.lineHeight,
               (to - s.text.horizontal + 1) * s.cellWidth, line < 0 ? 32767 : (row + 1) * s.lineHeight};
        InvalidateRect(s.hwnd, &r, FALSE);
    };
    view.scrolledOneLine = [] { InvalidateRect(Console().hwnd, nullptr, FALSE); };
    view.scrollBarsChanged = [] { UpdateConsoleScrollBars(); };
    view.beep = [] { MessageBeep(0); };
    c.text.SetView(std::move(view));
    int before = c.text.firstLine;
    c.text.Write(text, length);
    if (c.text.firstLine != before) InvalidateRect(c.hwnd, nullptr, FALSE);  // every line moved up
    UpdateConsoleScrollBars();
    UpdateWindow(c.hwnd);
}

// The caller may release its text at once, since a copy is queued. Returns false if there is no
// window, no text or no room in the queue.
bool ConsolePostText(const char* text, size_t length) {
    HWND hwnd = Console().hwnd;
    if (!hwnd || !text || length == 0) return false;
    if (length > 7999) length = 7999;
    char* copy = new char[length];
    memcpy(copy, text, length);
    {
        std::lock_guard<std::mutex> guard(gPostedMutex);
        // The copy is listed before the message is posted; the owner could otherwise handle the
        // message first, not find the pointer and ignore the text.
        Posted().push_back(copy);
    }
    if (PostMessageW(hwnd, kConsolePostTextMessage, length, reinterpret_cast<LPARAM>(copy))) return true;
    std::lock_guard<std::mutex> guard(gPostedMutex);
    // No message carries the pointer after a failed post, so the entry and the copy are released
    // here.
    Posted().erase(std::find(Posted().begin(), Posted().end(), copy));
    delete[] copy;
    return false;
}

namespace {
// Pumps once, sleeps until any message arrives, then pumps again. It can return false although the
// console is alive, for instance when only the timer woke it.
bool WaitForTyping() {
    if (!Console().hwnd) return false;
    if (ConsoleYield()) return true;
    WaitMessage();
    return ConsoleYield();
}
}  // namespace

// Returns -1 at once without a window, because no input could arrive.
int ConsoleReadKey() {
    if (!Console().hwnd) return -1;
    return Console().text.ReadKey(WaitForTyping);
}

int ConsoleReadLine(char* buffer, uint16_t size) {
    if (!Console().hwnd) return 0;
    return Console().text.ReadLine(buffer, size, WaitForTyping);
}

void ConsoleClear() {
    ConsoleState& c = Console();
    c.text.Clear();
    UpdateConsoleScrollBars();
    if (c.hwnd) InvalidateRect(c.hwnd, nullptr, FALSE);
}

ConsoleBuffer& ConsoleText() { return Console().text; }

int PostConsoleCommand(int32_t command, int32_t value, intptr_t data) {
    // No console thread runs here: the command goes to the host's handler at once.
    return HandleConsoleCommand(command, value, data);
}

int HandleConsoleCommand(int32_t command, int32_t value, intptr_t data) {
    return gCommandHandler ? gCommandHandler(command, value, data) : 0;
}

void SetConsoleCommandHandler(ConsoleCommandHandler handler) { gCommandHandler = handler; }

HMENU ConsoleContextMenu() { return Console().contextMenu; }

void UpdateConsoleMenus() {
    ConsoleState& c = Console();
    if (c.contextMenu) {
        // Copy needs a selection with some extent, and it is grey while the console is in the
        // tray.
        bool canCopy = c.text.markMode && !c.text.SelectionEmpty();
        EnableMenuItem(c.contextMenu, kConsoleCopy, MF_BYCOMMAND | (canCopy && !c.trayShown ? MF_ENABLED : MF_GRAYED));
        // In the notification area only Restore applies; otherwise everything but Restore.
        for (int id : {kConsoleMinimize, kConsoleMark, kConsoleSelectAll})
            EnableMenuItem(c.contextMenu, static_cast<UINT>(id), MF_BYCOMMAND | (c.trayShown ? MF_GRAYED : MF_ENABLED));
        EnableMenuItem(c.contextMenu, kConsoleRestore, MF_BYCOMMAND | (c.trayShown ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(c.contextMenu, kConsoleTray, MF_BYCOMMAND | (c.settings.tray ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItem(c.contextMenu, kConsoleTray, MF_BYCOMMAND | MF_ENABLED);
    }
    // Nothing is stored before the settings have been read, or the default would overwrite the
    // saved choice.
    if (c.settingsRead) WriteSettingString("Console", "Tray", c.settings.tray ? "1" : "0");
}

void InstallConsoleHooks();

// The window is closed first, because a class cannot be unregistered while a window of it exists.
// The state is then destroyed and rebuilt at the same address, so the pointer inside Console()
// stays valid.
void ResetConsoleForTest() {
    CloseConsole();
    ConsoleState& c = Console();
    if (c.contextMenuBar) DestroyMenu(c.contextMenuBar);
    if (c.classRegistered) UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    c.~ConsoleState();
    new (&c) ConsoleState();
    gCommandHandler = nullptr;
}
