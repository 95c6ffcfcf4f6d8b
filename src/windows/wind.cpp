// Framed windows: placement on creation, zooming, title, progress line and menu state.
#include "windows/wind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/address_utils.h"
#include "windows/message_box.h"
#include "windows/application.h"
#include "windows/menu_fonts.h"
#include "windows/menu_popup.h"
#include "windows/menu_state.h"
#include "windows/view_internal.h"
#include "windows/window_utils.h"

namespace {
// While no maker is set, SetIconFromResource returns without changing the window's icon.
WindowIconMaker gIconMaker = nullptr;
}  // namespace

void SetWindowIconMaker(WindowIconMaker maker) { gIconMaker = maker; }

// The new icon is installed in both places before any old one is destroyed, so the window never
// shows a deleted icon. If the maker returns null, the present icon stays.
void CWind::SetIconFromResource(int16_t id) {
    HWND window = GetHWND();
    if (!window || !gIconMaker) return;
    HICON icon = gIconMaker(window, id);
    if (!icon) return;
    // WM_SETICON returns the icon it replaced, here for the small place (0) and then the big one
    // (1).
    HICON oldSmall = reinterpret_cast<HICON>(SendMessageW(window, WM_SETICON, 0, reinterpret_cast<LPARAM>(icon)));
    HICON oldBig = reinterpret_cast<HICON>(SendMessageW(window, WM_SETICON, 1, reinterpret_cast<LPARAM>(icon)));
    // the window held one icon in both places: the old one is destroyed once
    if (oldSmall && oldSmall != icon) DestroyIcon(oldSmall);
    if (oldBig && oldBig != icon && oldBig != oldSmall) DestroyIcon(oldBig);
    // icon_ is usually one of the two icons just handled; it is destroyed here only when it was
    // neither, as a second DestroyIcon on the same handle would be wrong.
    if (icon_ && icon_ != icon && icon_ != oldSmall && icon_ != oldBig) DestroyIcon(icon_);
    icon_ = icon;
    iconId_ = id;
}

CWind::CWind() {
    if (IsSdiMode()) mdiChild_ = false;
}

CWind::~CWind() {
    // The flag is saved and not simply cleared at the end, because disposing of the children can
    // run another framed window's destructor inside this one.
    bool saved = gDestroyingFramedWindow;
    gDestroyingFramedWindow = true;
    // The owner's pointer is cleared only while it still names this window; by now it may refer to
    // a replacement.
    if (ownerRef_ && *ownerRef_ == this) *ownerRef_ = nullptr;
    DisposeChildren();
    if (icon_) {
        DestroyIcon(icon_);
        icon_ = nullptr;
    }
    if (menuBar_) {
        if (gMenuBar == menuBar_) {
            CMenuBar* frameMenu = FrameMenuObject();
            // The frame's menu may be the very bar about to be deleted. The global then becomes
            // null, so it doesn't point at freed memory.
            gMenuBar = frameMenu != menuBar_ ? frameMenu : nullptr;
        }
        delete menuBar_;
        menuBar_ = nullptr;
    }
    gDestroyingFramedWindow = saved;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The first row carries the same class number, 77, that IsClass tests, and the row with the empty
// name ends the table. The table is static, so the returned pointer stays valid.
const PropertyTableEntry* CWind::GetPropertyTable() const {
    static const PropertyTableEntry kTable[] = {
        {"CWind", propCString, 0, 0, 77},
        QN_CWIN_PROPERTY_ROWS,
        {"", 0, 0, 0, 0},
    };
    return kTable;
}
#pragma GCC diagnostic pop

bool CWind::IsClass(int32_t classId) const { return classId == 77 || CWin::IsClass(classId); }

CMenuBar* CWind::GetMenuObject() { return menuBar_ ? menuBar_ : FrameMenuObject(); }

// A window that already has its native handle is only moved to paneRect_. Otherwise the base class
// attaches first, and its error status ends the work before any native window is made.
StatusCode CWind::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    if (hwnd_) {
        SetFrame(paneRect_);
        return 0;
    }
    StatusCode status = CWin::AttachToOwner(owner, moreFollows);
    if (status) return status;
    // The class check has to come before the owner is cast to CView below.
    if (!owner || !IsKindOfClass(owner, 74)) return kErrRefused;
    RECT rect = paneRect_;
    return static_cast<StatusCode>(CreateFromWindResource(&rect, whichView_, static_cast<CView*>(owner)));
}

// Creates the window even when no resource is found; the record then simply adds nothing. Its
// numbers are big-endian words: the rectangle at offsets 0 to 7 and the close flag at 12.
int CWind::CreateFromWindResource(const RECT* rectIn, int16_t viewId, CCommandHandler* owner) {
    DebugPrint("Using obsolete IWind\n");
    std::vector<uint8_t> record;
    // Resource numbers start at 128, so view 3 reads WIND 131.
    bool have = HookedResource(MakeFourCC('W', 'I', 'N', 'D'), static_cast<int16_t>(viewId + 128), &record);
    // This does no range check of its own. Its callers first test for at least 14 bytes, which
    // covers the highest word read, at offset 12.
    auto be16 = [&](size_t at) { return static_cast<int16_t>((record[at] << 8) | record[at + 1]); };
    RECT rect = rectIn ? *rectIn : RECT{0, 0, 0, 0};
    RECT saved{};
    // The record's rectangle is the last choice. A caller's rectangle wins, and if a saved one
    // exists rect stays empty, so that Create looks up the saved one itself.
    if (have && record.size() >= 14 && view_detail::EmptyRect(rect) && !GetSavedWindowRect(viewId, &saved, nullptr)) {
        // points to pixels at the screen's resolution
        HDC screen = GetDC(nullptr);
        int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        if (dpi <= 0) dpi = 96;
        // At 72 points to the inch, a value of 300 becomes 400 pixels on a 96 dpi screen.
        auto px = [&](int points) { return static_cast<LONG>(static_cast<int64_t>(points) * dpi / 72); };
        rect = RECT{px(be16(0)), px(be16(2)), px(be16(4)), px(be16(6))};
    }
    if (have && record.size() >= 14) closable_ = be16(12) != 0;
    int status = Create(377, &rect, owner, viewId, 0, nullptr, nullptr);
    // the title is a length-prefixed text at offset 20, checked against the record's size
    if (status == 0 && have && record.size() > 20) {
        size_t length = record[20];
        // The length byte is checked against what the record really holds: in a record of 26 bytes
        // a length of 5 just fits, and a length of 6 leaves the title unset. A byte can't exceed
        // the 255 characters that title takes.
        if (21 + length <= record.size()) {
            Str255 title;
            title[0] = static_cast<unsigned char>(length);
            memcpy(title + 1, record.data() + 21, length);
            SetTitle(title);
        }
    }
    return status;
}

// Settles the rectangle, the menu bar and the parent before the native window is made, then trims
// the system menu. Returns the status of CWin::Create; the later steps don't change it.
int CWind::Create(uint32_t flags, const RECT* rectIn, CCommandHandler* nextHandler, int16_t placementId,
                  int menuMode, CEmbeddingParent* embeddingParent, CWin* creationParent) {
    embeddingParent_ = embeddingParent;
    creationParent_ = creationParent;
    // An embedded window loses all the caller's flags, so the tests for 0x4, 0x8 and 0x400 below
    // see them as clear.
    if (embeddingParent) flags = 0x4000;
    activatable_ = !(flags & 0x4);
    busyDepth_ = 0;
    RECT rect = rectIn ? *rectIn : paneRect_;
    if (view_detail::EmptyRect(rect)) {
        int32_t value = 0;
        // A saved rectangle that is empty counts as none. For a frame window with a work area of
        // 1920 by 1040 and a caption height of 23, the default is then {10, 56, 1910, 1030}.
        if (!GetSavedWindowRect(placementId, &rect, &value) || view_detail::EmptyRect(rect)) {
            if (IsFrameWindowObject(this)) {
                GetScreenWorkArea(&rect);
                rect.top += 2 * GetSystemMetrics(SM_CYCAPTION);
                rect.left += 10;
                rect.top += 10;
                rect.right -= 10;
                rect.bottom -= 10;
            } else {
                rect = RECT{80, 80, 620, 300};
            }
        }
    }
    // This keeps the rectangle chosen for a window standing alone; embedding replaces only the
    // local copy further down.
    chosenRect_ = rect;
    // A minimized frame is restored before the new child appears inside it. Flag 0x400 and
    // single-document mode skip this.
    if (!IsSdiMode() && !(flags & 0x400) && !IsFrameWindowObject(this) && gFrameWindowHandle &&
        IsIconic(gFrameWindowHandle))
        SendMessageW(gFrameWindowHandle, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (!nextHandler) nextHandler = ApplicationHandler();
    menuMode_ = menuMode;
    // The bar has to exist before CWin::Create: that call is told whether there is a menu, and the
    // WM_CREATE handler attaches it to the new window.
    if (IsSdiMode() && !(flags & 0x4) && menuMode == 0 && !menuBar_) {
        menuBar_ = new CMenuBar();
        if (menuBar_) {
            gMenuBar = menuBar_;
            menuBar_->LoadMenuBar();
            BuildFontMenu(menuBar_);
        }
    }
    CView* parent = embeddingParent ? static_cast<CView*>(static_cast<CWin*>(embeddingParent)) : creationParent;
    if (embeddingParent) {
        RECT bounds{};
        static_cast<CWin*>(embeddingParent)->GetBounds(&bounds);
        // An embedded window fills its parent: it starts at 0,0 and takes the parent's width and
        // height, whatever rectangle was asked for.
        rect = RECT{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    int status = CWin::Create(&rect, placementId, flags, parent, nextHandler, menuBar_ != nullptr);
    if (status || !hwnd_) return status;
    HMENU system = GetSystemMenu(hwnd_, FALSE);
    if (system && (flags & 0x4)) {
        // a floating tool window's Close shows no shortcut: the text up to its last tab
        std::string close = GetMenuStringUtf8(system, SC_CLOSE, MF_BYCOMMAND);
        // Searching from the end keeps any earlier tab in the text: "Close\tAlt+F4" becomes
        // "Close". Text without a tab is left as it is.
        size_t tab = close.rfind('\t');
        if (tab != std::string::npos) {
            std::u16string text = Utf8ToUtf16(close.substr(0, tab));
            ModifyMenuW(system, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, text.c_str());
        }
    }
    // Taking Close out of the system menu also disables the caption's close button, and the frame
    // must then be redrawn to show it.
    if (system && !(flags & 0x8)) {
        DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
        DrawMenuBar(hwnd_);
    }
    return 0;
}

void CWind::SetTitle(ConstStringPtr title) { CWin::SetTitle(title); }

void CWind::Show() {
    CWin::Show();
    PlayTitleSound();
}

namespace {
TitleSoundProc gTitleSoundProc = nullptr;
}  // namespace

void SetTitleSoundProc(TitleSoundProc proc) { gTitleSoundProc = proc; }

// A window whose title names a sound resource plays it when shown; an empty title plays nothing.
void CWind::PlayTitleSound() {
    if (!gTitleSoundProc) return;
    unsigned char title[256] = {0};
    GetTitle(title);
    if (title[0] == 0) return;
    // The title's first byte is its length, so the text starts at the second byte. The string
    // gives the sound hook the terminating zero it needs.
    const std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
    gTitleSoundProc(text.c_str());
}

void CWind::RememberPlacement(int) {
    if (!rememberPlacement_) return;
    RECT bounds{};
    GetBounds(&bounds);
    SaveWindowRect(whichView_, bounds, 0);
}

// Replaces characters that would upset a file name, and the hyphen too: "A/B: 1" gives "A_B_
// 1.txt". An empty title is first filled from item 7 of list 141.
std::string ProposedTextFileName(const std::string& titleIn) {
    std::string title = titleIn;
    if (title.empty()) HookedListString(141, 7, &title);
    for (char& c : title)
        if (c == '-' || c == '\\' || c == '/' || c == '"' || c == ':') c = '_';
    return title + ".txt";
}

namespace {

TextExportPathProc gTextExportPath = nullptr;
TextWriterOpenProc gWriterOpen = nullptr;
TextWriterCloseProc gWriterClose = nullptr;

}  // namespace

void SetTextExportPathHook(TextExportPathProc hook) { gTextExportPath = hook; }

// SaveAsText needs both hooks; with only one set it stops with 4110 and opens nothing.
void SetTextWriterHooks(TextWriterOpenProc open, TextWriterCloseProc close) {
    gWriterOpen = open;
    gWriterClose = close;
}

void CWind::SaveAsText() {
    Str255 title;
    GetTitle(title);
    std::string proposed = ProposedTextFileName(std::string(reinterpret_cast<const char*>(title + 1), title[0]));
    std::string path;
    // Without a path hook the status is 4109, the one error that ends the export silently; the
    // others are shown to the user.
    StatusCode status = gTextExportPath ? gTextExportPath(proposed, &path) : 4109;
    if (status == 0 && (!gWriterOpen || !gWriterClose)) status = 4110;
    if (status == 0) {
        CTextExportSink* sink = gWriterOpen(path, &status);
        if (status == 0 && sink) {
            for (CView* c = FirstChild(); c; c = c->NextSibling()) {
                // Children that are not text exports are passed over, and each one written is
                // followed by a line break.
                if (!c->IsTextExport()) continue;
                c->PrintContents(sink);
                sink->Write("\r\n", 2);
            }
            // The sink is finished with here, and a failure on closing becomes the result of the
            // whole export.
            status = gWriterClose(sink);
        } else if (status == 0) {
            status = 4108;
        }
    }
    if (status != 0 && status != 4109) ShowErrorMessage(status, 0, "");
}

// Works out the line in the window's top frame and draws nothing. With frame metrics of 8 and a
// button width of 36, w is 6, y is 4 and x0 is 47; a window 447 wide gives a length of 353, and 50
// of 100 puts redEnd at 223.
ProgressLine ComputeProgressLine(int windowWidth, int done, int total) {
    ProgressLine line;
    int w = std::max(1, GetSystemMetrics(SM_CYFRAME) - 2);
    line.width = w;
    line.y = (w + 1) / 2 + 1;
    line.x0 = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSIZE) + w / 2;
    line.length = windowWidth - 2 * line.x0;
    // Both counts are cut to 16 bits, so a total of 65536 becomes 0 and the line turns open-ended.
    done = static_cast<int16_t>(done);
    total = static_cast<int16_t>(total);
    if (total != 0) {
        line.redEnd = line.x0 + static_cast<int>(static_cast<int64_t>(line.length) * done / total);
    } else {
        line.openEnded = true;
        // The piece moves 16 pixels a step and wraps before the end, leaving room for its 15
        // pixels. With x0 47 and length 353, step 30 gives 480 % 337 = 143 and so a start of 190.
        line.pieceStart = line.length <= 16 ? line.x0 : line.x0 + (done * 16) % (line.length - 16);
    }
    return line;
}

void CWind::ShowProgress(int done, int total) {
    if (!hwnd_ || IsIconic(hwnd_)) return;
    // The comparison uses the same 16 bits as ComputeProgressLine. Equal counts, 0 of 0 included,
    // clear the line, and this works even while progress isn't allowed.
    if (static_cast<int16_t>(done) == static_cast<int16_t>(total)) {
        ClearProgress();
        return;
    }
    if (!progressAllowed_) return;
    RECT wr{};
    GetWindowRect(hwnd_, &wr);
    ProgressLine line = ComputeProgressLine(wr.right - wr.left, done, total);
    // Both pens are made at the first call and kept for the life of the program, with the width
    // and colour of that call.
    static HPEN red = CreatePen(PS_SOLID, line.width, RGB(255, 0, 0));
    static HPEN border = CreatePen(PS_SOLID, line.width, GetSysColor(11));  // inactive border
    HDC dc = GetWindowDC(hwnd_);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, line.openEnded ? border : red);
    MoveToEx(dc, line.x0, line.y, nullptr);
    if (line.openEnded) {
        LineTo(dc, line.x0 + line.length, line.y);
        SelectObject(dc, red);
        MoveToEx(dc, line.pieceStart, line.y, nullptr);
        LineTo(dc, line.pieceStart + 15, line.y);
    } else {
        LineTo(dc, line.redEnd, line.y);
    }
    // The earlier pen goes back into the context before it is released, as the static pens are
    // used again.
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    ++progressDraws_;
}

void CWind::ClearProgress() {
    ++progressClears_;
    if (!hwnd_) return;
    // RDW_FRAME makes Windows repaint the frame, which covers the line drawn over it. The repaint
    // is only queued here, so it comes with the next paint.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// Busy calls nest, and only the first on and the last off clear the line. An off call at depth 0
// leaves the depth there and clears once more.
void CWind::SetBusy(int on) {
    if (on) {
        if (busyDepth_++ == 0) ClearProgress();
    } else {
        if (busyDepth_ > 0) --busyDepth_;
        if (busyDepth_ == 0) ClearProgress();
    }
}

// Picks the child pane with the largest area, passing over classes 57 and 107. The result is 1
// even when no pane qualifies, with an empty rectangle.
int CWind::GetIdealContentRect(RECT* rect) {
    if (!rect) return 0;
    *rect = RECT{0, 0, 0, 0};
    long best = -1;
    for (CView* c = FirstChild(); c; c = c->NextSibling()) {
        if (!c->IsPane() || c->IsClass(57) || c->IsClass(107)) continue;
        RECT r{};
        c->GetFrame(&r);
        long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        // Starting from -1 lets a pane of zero area be chosen, and the strict comparison keeps the
        // first of two equal panes.
        if (area > best) {
            best = area;
            *rect = r;
        }
    }
    return 1;
}

// Codes 0, 1 and 2 maximize, minimize and restore. Codes 3 and 4 fit the window to its ideal
// content, and 4 does so even for a window that isn't sizable.
void CWind::Zoom(int code) {
    if (!hwnd_) return;
    bool sizable = FrameAttrs() & 0x1;
    if (code != 4 && !sizable) return;
    if (code > 4) {
        DebugPrint("Undefined Zoom Code\n");
        return;
    }
    if (code == 0) ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
    else if (code == 1) ShowWindow(hwnd_, SW_SHOWMINIMIZED);
    else if (code == 2) ShowWindow(hwnd_, SW_RESTORE);
    if (code < 3) return;
    RECT ideal{};
    if (!GetIdealRect(&ideal)) return;
    ideal.bottom += 1;
    int wantW = std::max<int>(80, ideal.right - ideal.left), wantH = std::max<int>(20, ideal.bottom - ideal.top);
    RECT frame{0, 0, wantW, wantH};
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    // The wanted size is that of the client area; this call adds the frame, the caption and one
    // menu row.
    AdjustWindowRectEx(&frame, style, menuBar_ != nullptr, ex);
    RECT current{};
    GetFrame(&current);
    int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    frame = RECT{current.left, current.top, current.left + fw, current.top + fh};
    RECT area{};
    GetWindowAreaRect(&area, IsSdiMode() || (FrameAttrs() & 0x404), IsFrameWindowObject(this), &frame);
    area.left += 1;
    area.top += 1;
    area.right -= 1;
    area.bottom -= 1;
    FitRectInArea(&frame, area, true, this);
    SetFrame(frame);
    // The first size can miss because a narrow window wraps its menu into more rows. Each pass
    // adds the difference: a wanted height of 400 with a client of 380 adds 20. Ten passes bound
    // the loop when the area can't hold the wanted size.
    for (int i = 0; i < 10; ++i) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        int dw = wantW - client.right, dh = wantH - client.bottom;
        if (!dw && !dh) break;
        frame.right += dw;
        frame.bottom += dh;
        FitRectInArea(&frame, area, true, this);
        SetFrame(frame);
    }
}

// Only enables items, since the WM_INITMENU handler has disabled them all beforehand. The call
// then goes along the handler chain, so each handler adds its own.
void CWind::UpdateMenus() {
    if (gMenuBar) {
        if (FrameAttrs() & 0x8) gMenuBar->EnableItem(4);
        if (GetFrameworkFlag2()) gMenuBar->EnableItem(9);
        // Save as Text, which DoCommand takes as 6 and 14, is offered as 14
        if (GetFrameworkFlag3()) gMenuBar->EnableItem(14);
        // Zoom(3), which command 11 runs, does nothing for a window that isn't sizable, so the
        // item follows the same flag.
        if (FrameAttrs() & 0x1) gMenuBar->EnableItem(11);
    }
    if (GetNextHandler()) GetNextHandler()->UpdateMenus();
}

// A result of 1 means the command ends here. That holds for 6, 14 and 9 even when their framework
// flag is off, so they don't travel on to the base class.
int CWind::DoCommand(int32_t command) {
    switch (command) {
    case 4:
    case 101:
        Close();
        return 1;
    case 6:
    case 14:
        if (GetFrameworkFlag3()) SaveAsText();
        return 1;
    case 9:
        if (GetFrameworkFlag2()) Print(gEventValue <= 0 ? 1 : 0);
        return 1;
    case 11:
        Zoom(3);
        return 1;
    case 900:
        Zoom(4);
        return 1;
    default:
        return CWin::DoCommand(command);
    }
}

// Every case breaks, so the base class sees each message after the menu bar has been dealt with.
LRESULT CWind::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        if (menuBar_ && gMenuBar == menuBar_) gMenuBar = FrameMenuObject() != menuBar_ ? FrameMenuObject() : nullptr;
        break;
    case WM_CREATE:
        // a window with a menu bar of its own shows it
        if (menuBar_ && !::GetMenu(hwnd_)) menuBar_->AttachToWindow(hwnd_);
        break;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
        // This comes before the base class handles the focus, so handlers called from there
        // already find this window's bar as the current one.
        if (menuBar_) gMenuBar = menuBar_;
        break;
    case WM_INITMENU: {
        if (gBuildingContextMenu) break;  // the context menu's own refresh is under way
        CMenuBar* menu = menuBar_ ? menuBar_ : gMenuBar;
        if (menuBar_) gMenuBar = menuBar_;
        if (menu) {
            // Items stay disabled unless a handler enables them again, so with no current handler
            // the whole menu is grey.
            menu->DisableAllItems();
            if (gCurrentHandler) gCurrentHandler->UpdateMenus();
        }
        gMenusUpdated = true;
        break;
    }
    default:
        break;
    }
    return CWin::WindowProc(message, wParam, lParam);
}
