// Menus of the window system: objects, the bar in the frame, tracking by pointer and keyboard,
// the system menu, popups, the MDI extras and accelerator tables.
#include "platform/ui/menu.h"

#include "platform/ui/mdi.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Checks menu objects, the menu bar, popups, accelerators and the MDI additions, mostly by
// injecting mouse and key input and reading back the recorded messages. An open menu runs its own
// message loop, and the call that opened it returns only when the menu closes. Input for an open
// menu is therefore queued from inside that loop, by a window handler reacting to a menu message
// or by a timer. Each such script has to end by choosing an item or closing the menu, and the test
// then looks at Log, the returned command or the windows still open.
class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        InstallMenuLayer();
    }
    // A bar with "&File" (New 2, separator, Close 4, Exit 1) and "&Edit" (Cut 18 grayed, Copy 19).
    HMENU MakeBar() {
        HMENU bar = CreateMenu();
        // The two popups are kept in fields so that tests can compare handles; a second call
        // replaces them with those of the newer bar.
        file = CreatePopupMenu();
        AppendMenuW(file, MF_STRING, 2, u"&New");
        AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(file, MF_STRING, 4, u"&Close\tCtrl+W");
        AppendMenuW(file, MF_STRING, 1, u"E&xit");
        edit = CreatePopupMenu();
        AppendMenuW(edit, MF_STRING | MF_GRAYED, 18, u"Cu&t");
        AppendMenuW(edit, MF_STRING, 19, u"&Copy");
        // With MF_POPUP the id argument carries the submenu's handle. From here on the popup
        // belongs to the bar and is destroyed with it.
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), u"&File");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<uintptr_t>(edit), u"&Edit");
        return bar;
    }
    HWND MakeFrame(HMENU bar, int width = 400) {
        HWND h = CreateWindowExW(0, kRecClass, u"Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, width, 300, nullptr, bar,
                                 nullptr, nullptr);
        SetActiveWindow(h);
        qnui::PumpMessages();
        // Drops the messages of creation and activation, so a test counts only what it causes
        // itself.
        Log().clear();
        return h;
    }
    // Screen point in the middle of the bar's title `index` (titles of the test bar only).
    POINT TitlePoint(HWND h, int index) {
        RECT wr, cr;
        GetWindowRect(h, &wr);
        GetClientRect(h, &cr);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        // The bar lies directly above the client area, so 10 up from the client's origin is inside
        // a one-line bar. Titles are taken as 40 apart: index 0 gives 12 from the left edge, index
        // 1 gives 52.
        return POINT{origin.x + 12 + index * 40, origin.y - 10};
    }
    // Keeps the whole wParam, so comparing with a plain id also checks that the high word is 0, as
    // it is for a menu. An accelerator sets it to 1.
    std::vector<UINT> Commands(HWND h) {
        std::vector<UINT> out;
        for (const Seen& s : Log())
            if (s.hwnd == h && s.msg == WM_COMMAND) out.push_back(static_cast<UINT>(s.wp));
        return out;
    }
    HMENU file = nullptr, edit = nullptr;
};

TEST_F(MenuTest, ItemsByPositionAndCommand) {
    HMENU bar = MakeBar();
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    // A title that opens a popup has no command id, which is reported as all ones.
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuItemID(file, 2), 4u);
    // Looking up by command searches the submenus too: item 18 is in Edit, yet the bar finds it.
    EXPECT_EQ(GetMenuState(bar, 18, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuStringUtf8(bar, 4, MF_BYCOMMAND), "&Close\tCtrl+W");
    // EnableMenuItem and CheckMenuItem return the state from before the change, hence grayed here
    // and 0 for the item not yet checked.
    EXPECT_EQ(EnableMenuItem(bar, 18, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(bar, 19, MF_CHECKED), 0u);
    EXPECT_EQ(GetMenuState(bar, 19, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), 0xFFFFFFFFu);
    ASSERT_TRUE(InsertMenuW(bar, 4, MF_BYCOMMAND | MF_STRING, 3, u"&Open"));  // before Close, inside File
    EXPECT_EQ(GetMenuItemID(file, 2), 3u);
    // Modifying replaces the item in its place, so position 2 of File now holds id 5, and id 3 is
    // gone.
    ASSERT_TRUE(ModifyMenuW(bar, 3, MF_BYCOMMAND | MF_STRING, 5, u"&Save"));
    EXPECT_EQ(GetMenuStringUtf8(file, 2, MF_BYPOSITION), "&Save");
    ASSERT_TRUE(DeleteMenu(bar, 5, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(file), 4);
    // a menu cannot hold itself
    EXPECT_FALSE(AppendMenuW(file, MF_POPUP, reinterpret_cast<uintptr_t>(bar), u"Loop"));
    // RemoveMenu detaches Edit without destroying it, whereas DeleteMenu would destroy the popup
    // as well. Edit thus outlives the bar and has to be destroyed separately at the end.
    ASSERT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(edit));
    ASSERT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_TRUE(IsMenu(edit));
    DestroyMenu(edit);
}

TEST_F(MenuTest, BarTakesALineAndWrapsWhenNarrow) {
    HWND wide = MakeFrame(MakeBar(), 400);
    RECT wr, cr;
    GetWindowRect(wide, &wr);
    GetClientRect(wide, &cr);
    int frameless = (wr.bottom - wr.top) - cr.bottom;
    // A window of the same outer height without a menu is the yardstick: the client height it has
    // in excess is what the bar takes.
    HWND bare = CreateWindowExW(0, kRecClass, u"Bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    RECT br;
    GetClientRect(bare, &br);
    EXPECT_EQ(br.bottom - cr.bottom, GetSystemMetrics(SM_CYMENU));
    (void)frameless;
    // The width differs from that of the bare window, but only heights are compared, and both
    // windows are 300 high.
    HWND narrow = MakeFrame(MakeBar(), 60);  // room for one title per line
    RECT nr;
    GetClientRect(narrow, &nr);
    EXPECT_EQ(br.bottom - nr.bottom, 2 * GetSystemMetrics(SM_CYMENU));
}

TEST_F(MenuTest, PressDragAndReleaseChoosesTheItem) {
    HWND h = MakeFrame(MakeBar());
    POINT file0 = TitlePoint(h, 0);
    int timerTicks = 0;
    bool injected = false;
    HWND popup = nullptr;
    // while the popup is open a 20 ms timer keeps ticking; after five ticks the pointer moves
    // down to Close and lets go
    SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) -> bool {
        // Waiting for the fifth tick shows that timers are still delivered while the menu tracks
        // the pointer. The flag keeps the input from being injected twice.
        if (m == WM_TIMER && ++timerTicks == 5 && !injected) {
            injected = true;
            HWND open[4];
            EXPECT_EQ(GetOpenMenuWindows(open, 4), 1);
            popup = open[0];
            RECT pr;
            GetWindowRect(popup, &pr);
            // Counts down from the popup's top: 3 of border, 17 for New, 9 for the separator and 8
            // to the middle of Close, 37 in all.
            int closeY = pr.top + 3 + 17 + 9 + 8;
            // The pointer rests on New first, so the selection has to move before the release.
            qnui::InjectMouseMove(pr.left + 30, pr.top + 10);
            qnui::InjectMouseMove(pr.left + 30, closeY);
            qnui::InjectMouseButton(0, false, pr.left + 30, closeY);
        }
        return false;
    });
    SetTimer(h, 7, 20, nullptr);
    uint64_t start = qnui::NowMs();
    qnui::InjectMouseButton(0, true, file0.x, file0.y);
    qnui::PumpMessages(3);  // the press starts the tracking loop, which returns once Close is chosen
    EXPECT_GE(timerTicks, 4);
    // Five ticks of 20 ms have to pass before the release is injected, so at least 100 ms go by.
    EXPECT_GE(qnui::NowMs() - start, 100u);
    EXPECT_EQ(MessagesOf(h, {WM_INITMENU}).size(), 1u);
    // the selections: File on the bar, New, then Close; the close of the menu comes last
    std::vector<Seen> selects;
    for (const Seen& s : Log())
        if (s.hwnd == h && s.msg == WM_MENUSELECT) selects.push_back(s);
    ASSERT_GE(selects.size(), 3u);
    bool sawClose = false;
    for (const Seen& s : selects)
        if (LOWORD(s.wp) == 4 && reinterpret_cast<HMENU>(s.lp) == file) sawClose = true;
    EXPECT_TRUE(sawClose);
    // A high word of 0xFFFF with a null menu is the notice that the menu has closed.
    EXPECT_EQ(HIWORD(selects.back().wp), 0xFFFF);
    EXPECT_EQ(selects.back().lp, 0);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(MessagesOf(h, {WM_ENTERMENULOOP, WM_EXITMENULOOP}), (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
    // The chosen command is posted, not sent, so the queue has to be worked off before Log is
    // checked.
    qnui::PumpMessages();
    EXPECT_EQ(Commands(h), std::vector<UINT>{4});  // high word 0: from a menu
}

TEST_F(MenuTest, MovingOverTheBarSwitchesMenus) {
    HWND h = MakeFrame(MakeBar());
    POINT file0 = TitlePoint(h, 0);
    std::vector<HMENU> opened;
    SetHandler(h, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) -> bool {
        if (m == WM_INITMENUPOPUP) {
            opened.push_back(reinterpret_cast<HMENU>(wp));
            // File's point is 12 from the left, so 36 more is 48, which lies on the second title.
            // The button is still down at this moment.
            if (opened.size() == 1) qnui::InjectMouseMove(file0.x + 36, file0.y);  // onto Edit
            // One Escape closes the popup, the second leaves the bar; without both the tracking
            // loop would go on waiting.
            if (opened.size() == 2) qnui::InjectKeyPress(VK_ESCAPE), qnui::InjectKeyPress(VK_ESCAPE);
        }
        return false;
    });
    qnui::InjectMouseButton(0, true, file0.x, file0.y);
    qnui::PumpMessages();
    EXPECT_EQ(opened, (std::vector<HMENU>{file, edit}));
    // A null array with room for none asks just for the number of open menus.
    EXPECT_EQ(GetOpenMenuWindows(nullptr, 0), 0);
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HWND h = MakeFrame(nullptr);
    HMENU popup = CreatePopupMenu();
    // For an owner-drawn item the text argument is not a string but a value of the application's
    // own, handed back as itemData when the item is measured and drawn.
    AppendMenuW(popup, MF_OWNERDRAW, 452, reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(0x123456)));
    AppendMenuW(popup, MF_STRING, 5, u"Text");
    SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) -> bool {
        if (m == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            EXPECT_EQ(mi->CtlType, ODT_MENU);
            EXPECT_EQ(mi->itemID, 452u);
            EXPECT_EQ(mi->itemData, 0x123456u);
            // The size set here comes back in WM_DRAWITEM: the height exactly, the width as a
            // minimum, since the popup may be wider than this item.
            mi->itemWidth = 140;
            mi->itemHeight = 30;
            return true;
        }
        if (m == WM_DRAWITEM) {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            EXPECT_EQ(di->CtlType, ODT_MENU);
            // For menus hwndItem holds the menu's handle, not a window.
            EXPECT_EQ(di->hwndItem, reinterpret_cast<HWND>(popup));
            EXPECT_EQ(di->rcItem.bottom - di->rcItem.top, 30);
            EXPECT_GE(di->rcItem.right - di->rcItem.left, 140);
            EXPECT_NE(di->hDC, nullptr);
        }
        return false;
    });
    // The timer fires inside the tracking loop, stops itself and closes the popup; otherwise
    // TrackPopupMenu would not return.
    SetTimer(h, 3, 20, [](HWND hw, UINT, uintptr_t id, DWORD) {
        KillTimer(hw, id);
        qnui::InjectKeyPress(VK_ESCAPE);
    });
    TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, 0, h, nullptr);
    // TPM_NONOTIFY silences the menu notifications but not the requests to measure and draw, which
    // the popup cannot do without.
    EXPECT_FALSE(MessagesOf(h, {WM_MEASUREITEM}).empty());
    EXPECT_FALSE(MessagesOf(h, {WM_DRAWITEM}).empty());
    DestroyMenu(popup);
}

TEST_F(MenuTest, AMenuThatLosesItemsWhileOpenIsStillSafe) {
    HWND h = MakeFrame(nullptr);
    // Static because the timer procedure is a lambda without captures and can reach no locals.
    static HMENU popup;
    popup = CreatePopupMenu();
    for (int i = 0; i < 5; ++i) AppendMenuW(popup, MF_STRING, static_cast<uintptr_t>(60 + i), u"Item");
    static int tick;
    tick = 0;
    SetTimer(h, 3, 20, [](HWND hw, UINT, uintptr_t id, DWORD) {
        if (++tick == 1) {
            // Nothing is selected at first, so four Downs go through 60, 61 and 62 to 63.
            for (int i = 0; i < 4; ++i) qnui::InjectKeyPress(VK_DOWN);  // the fourth item
            return;
        }
        // On the second tick the items after the first are deleted, the selected one among them,
        // while the popup stays open.
        KillTimer(hw, id);
        while (GetMenuItemCount(popup) > 1) DeleteMenu(popup, 1, MF_BYPOSITION);
        qnui::InjectKeyPress(VK_RETURN);  // the selected item is gone: nothing is chosen
        // Only item 60 is left, so Down has to land on it and Return chooses it, which gives the
        // 60 expected below.
        qnui::InjectKeyPress(VK_DOWN);
        qnui::InjectKeyPress(VK_RETURN);
    });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, h, nullptr), 60);
    DestroyMenu(popup);
}

TEST_F(MenuTest, ASubmenuWithoutRoomOnTheRightOpensOnTheLeft) {
    HWND h = MakeFrame(nullptr);
    HMENU popup = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 7, u"A rather long item for the submenu");
    AppendMenuW(popup, MF_POPUP, reinterpret_cast<uintptr_t>(sub), u"&More");
    static RECT rects[2];
    SetTimer(h, 3, 20, [](HWND hw, UINT, uintptr_t id, DWORD) {
        HWND open[2];
        // The first tick finds only the parent open, so it selects More and opens the submenu. A
        // later tick finds both and measures them.
        if (GetOpenMenuWindows(open, 2) < 2) {
            qnui::InjectKeyPress(VK_DOWN);
            qnui::InjectKeyPress(VK_RIGHT);
            return;
        }
        KillTimer(hw, id);
        // The parent comes first in the list, the submenu second.
        GetWindowRect(open[0], &rects[0]);
        GetWindowRect(open[1], &rects[1]);
        // One Escape for each open level.
        qnui::InjectKeyPress(VK_ESCAPE);
        qnui::InjectKeyPress(VK_ESCAPE);
    });
    // The screen is 1280 wide, so starting at 1230 leaves 50 on the right, too little for the
    // submenu's long text.
    TrackPopupMenu(popup, TPM_RETURNCMD, 1230, 100, 0, h, nullptr);
    EXPECT_LE(rects[0].right, 1280);
    // The submenu may overlap its parent's edge by up to 3.
    EXPECT_LE(rects[1].right, rects[0].left + 3);  // left of its parent
    EXPECT_GE(rects[1].left, 0);
    DestroyMenu(popup);
}

TEST_F(MenuTest, ClickOpensAndOnlyAPressedReleaseChooses) {
    HWND h = MakeFrame(MakeBar());
    POINT file0 = TitlePoint(h, 0);
    bool injected = false;
    SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) -> bool {
        if (m != WM_TIMER || injected) return false;
        // Only the first tick acts; the timer keeps running and later ticks must not repeat the
        // input.
        injected = true;
        HWND open[2];
        if (GetOpenMenuWindows(open, 2) != 1) return false;
        RECT pr;
        GetWindowRect(open[0], &pr);
        int closeY = pr.top + 3 + 17 + 9 + 8;
        qnui::InjectMouseButton(0, false, file0.x, file0.y);  // the click on File ends on the title
        qnui::InjectMouseMove(pr.left + 30, closeY);
        qnui::InjectMouseButton(0, false, pr.left + 30, closeY);  // a release without a press
        // The frame spans 10 to 410 across, so 900 is outside both it and the popup.
        qnui::InjectMouseButton(0, true, 900, 250);               // a press elsewhere closes
        qnui::InjectMouseButton(0, false, 900, 250);
        return false;
    });
    SetTimer(h, 7, 20, nullptr);
    qnui::InjectMouseButton(0, true, file0.x, file0.y);
    qnui::PumpMessages(3);
    EXPECT_TRUE(injected);
    EXPECT_EQ(GetOpenMenuWindows(nullptr, 0), 0);
    KillTimer(h, 7);
    qnui::PumpMessages();
    // The release over Close had no press before it inside the menu, so no command may have
    // arrived, even after the queue is empty.
    EXPECT_TRUE(Commands(h).empty());
}

TEST_F(MenuTest, KeyboardOpensMovesAndChooses) {
    HWND h = MakeFrame(MakeBar());
    SetFocus(h);
    // Alt+F opens File with New selected; Down skips the separator to Close; Return chooses
    SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_INITMENUPOPUP) {
            // These keys are queued while the popup is about to open and are read by the tracking
            // loop afterwards.
            qnui::InjectKeyPress(VK_DOWN);
            qnui::InjectKeyPress(VK_RETURN);
        }
        return false;
    });
    qnui::InjectKey(VK_MENU, true);
    qnui::InjectKeyPress('F', U'f');
    qnui::InjectKey(VK_MENU, false);
    qnui::PumpMessages();
    EXPECT_EQ(Commands(h), std::vector<UINT>{4});
}

TEST_F(MenuTest, MnemonicsEscapeAndDisabledItems) {
    HWND h = MakeFrame(MakeBar());
    SetFocus(h);
    // One script of keys with the commands it should lead to; an empty list means the menu closes
    // without a choice.
    struct Case {
        std::vector<std::pair<int, char32_t>> keys;  // after Alt+F
        std::vector<UINT> commands;
    };
    // Opening File selects New, so three Downs go to Close, Exit and back to New, which gives 2.
    // Return on the disabled Cut leaves the menu open, which is why two Escapes follow it.
    std::vector<Case> cases = {
        {{{'X', U'x'}}, {1}},                       // a letter chooses by mnemonic
        {{{VK_ESCAPE, 0}, {VK_ESCAPE, 0}}, {}},     // Escape closes one level, then the bar
        {{{VK_RIGHT, 0}, {'T', U't'}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}}, {}},  // Cut is disabled
        {{{VK_RIGHT, 0}, {VK_RETURN, 0}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}}, {}},  // Cut highlighted, not chosen
        {{{VK_RIGHT, 0}, {VK_UP, 0}, {VK_RETURN, 0}}, {19}},  // Up wraps to Copy
        {{{VK_DOWN, 0}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, {2}},  // Down wraps to New
    };
    for (const Case& c : cases) {
        Log().clear();
        SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
            // WM_INITMENU comes once for a whole tracking run, whereas WM_INITMENUPOPUP would
            // queue the keys again when Right opens Edit.
            if (m == WM_INITMENU)
                for (auto& k : c.keys) qnui::InjectKeyPress(k.first, k.second);
            return false;
        });
        qnui::InjectKey(VK_MENU, true);
        qnui::InjectKeyPress('F', U'f');
        qnui::InjectKey(VK_MENU, false);
        qnui::PumpMessages();
        // A script that left a menu open would spoil the next case, so this is checked in every
        // round.
        EXPECT_EQ(GetOpenMenuWindows(nullptr, 0), 0);
        EXPECT_EQ(Commands(h), c.commands) << "case " << (&c - cases.data());
    }
}

TEST_F(MenuTest, F10AndLoneAltSelectTheFirstTitle) {
    HWND h = MakeFrame(MakeBar());
    SetFocus(h);
    // The first round uses F10, the second Alt pressed and released alone; both must lead to the
    // same state.
    for (int lone = 0; lone < 2; ++lone) {
        Log().clear();
        SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
            if (m == WM_INITMENU) {
                // File is the selected title but not yet open, so Right only moves the selection,
                // and Down is what opens Edit.
                qnui::InjectKeyPress(VK_RIGHT);  // to Edit
                qnui::InjectKeyPress(VK_DOWN);   // opens it: Cut selected
                qnui::InjectKeyPress(VK_DOWN);   // Copy
                qnui::InjectKeyPress(VK_RETURN);
            }
            return false;
        });
        if (lone) {
            qnui::InjectKey(VK_MENU, true);
            qnui::InjectKey(VK_MENU, false);
        } else {
            qnui::InjectKeyPress(VK_F10);
        }
        qnui::PumpMessages();
        EXPECT_EQ(Commands(h), std::vector<UINT>{19});
    }
}

TEST_F(MenuTest, AltSpaceOpensTheSystemMenu) {
    HWND h = MakeFrame(MakeBar());
    SetFocus(h);
    HMENU sys = GetSystemMenu(h, FALSE);
    ASSERT_EQ(GetMenuItemCount(sys), 7);
    EXPECT_EQ(GetMenuStringUtf8(sys, SC_CLOSE, MF_BYCOMMAND), "&Close\tAlt+F4");
    SetHandler(h, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_INITMENUPOPUP) qnui::InjectKeyPress('X', U'x');  // Maximize
        // The low four bits of a system command are used by the system, so they are masked off
        // before comparing. The message is then swallowed: the window stays restored, which the
        // check of the grayed Restore item at the end depends on.
        if (m == WM_SYSCOMMAND && (m == WM_SYSCOMMAND) && (Log().back().wp & 0xFFF0) == SC_MAXIMIZE) {
            *r = 0;
            return true;
        }
        return false;
    });
    qnui::InjectKey(VK_MENU, true);
    qnui::InjectKeyPress(VK_SPACE, U' ');
    qnui::InjectKey(VK_MENU, false);
    qnui::PumpMessages();
    bool maximize = false;
    for (const Seen& s : Log())
        if (s.hwnd == h && s.msg == WM_SYSCOMMAND && (s.wp & 0xFFF0) == SC_MAXIMIZE) maximize = true;
    EXPECT_TRUE(maximize);
    // the restored window's menu grays Restore
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

TEST_F(MenuTest, PopupReturnsTheCommandWithoutPostingIt) {
    HWND h = MakeFrame(nullptr);
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 40, u"&Alpha");
    AppendMenuW(popup, MF_STRING, 41, u"&Beta");
    // The first round asks for the command as the return value and for no notifications, the
    // second uses the default behaviour.
    for (UINT flags : {TPM_RETURNCMD | TPM_NONOTIFY, 0u}) {
        Log().clear();
        // The procedure kills its timer, so each round has to set a new one.
        SetTimer(h, 3, 20, [](HWND hw, UINT, uintptr_t id, DWORD) {
            KillTimer(hw, id);
            qnui::InjectKeyPress('B', U'b');
        });
        // The point is close to the lower right corner of the 1280 by 1024 screen, so the popup
        // must work even where it has to be moved.
        BOOL r = TrackPopupMenu(popup, flags | TPM_RIGHTBUTTON, 1270, 1020, 0, h, nullptr);
        qnui::PumpMessages();
        if (flags & TPM_RETURNCMD) {
            EXPECT_EQ(r, 41);
            EXPECT_TRUE(Commands(h).empty());
            EXPECT_TRUE(MessagesOf(h, {WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERMENULOOP}).empty());
        } else {
            // Without TPM_RETURNCMD the result only says that the call succeeded, and the id
            // arrives as a posted WM_COMMAND.
            EXPECT_EQ(r, 1);
            EXPECT_EQ(Commands(h), std::vector<UINT>{41});
        }
    }
    DestroyMenu(popup);
}

// Timer procedure: notes the open popup's rectangle where the window's user data points, then
// closes it.
void NotePopupAndClose(HWND hw, UINT, uintptr_t id, DWORD) {
    // Stopped first, so that one timer leads to one Escape.
    KillTimer(hw, id);
    HWND open[2];
    // If there is not exactly one popup the rectangle stays zero, and the size checks of the test
    // fail.
    if (GetOpenMenuWindows(open, 2) == 1) GetWindowRect(open[0], reinterpret_cast<RECT*>(GetWindowLongPtrW(hw, GWLP_USERDATA)));
    qnui::InjectKeyPress(VK_ESCAPE);
}

TEST_F(MenuTest, PopupsStayOnTheScreenAndBreakIntoColumns) {
    HWND h = MakeFrame(nullptr);
    HMENU popup = CreatePopupMenu();
    // Rows are 17 high, so 80 items would need 1360 in one column, more than the screen's 1024.
    for (int i = 0; i < 80; ++i) AppendMenuW(popup, MF_STRING, static_cast<uintptr_t>(100 + i), u"Item");
    HMENU small = CreatePopupMenu();
    AppendMenuW(small, MF_STRING, 1, u"One");
    AppendMenuW(small, MF_STRING | MF_MENUBARBREAK, 2, u"Two");
    RECT tall{}, two{};
    SetTimer(h, 3, 20, &NotePopupAndClose);
    // Setting the pointer after the timer is in time, because the timer's message is delivered
    // only once the tracking loop runs.
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&tall));
    TrackPopupMenu(popup, TPM_RETURNCMD, 1200, 1000, 0, h, nullptr);
    EXPECT_LE(tall.right, 1280);
    EXPECT_LE(tall.bottom, 1024);
    EXPECT_GE(tall.top, 0);
    EXPECT_GT(tall.right - tall.left, 80);  // two columns of the same width
    SetTimer(h, 3, 20, &NotePopupAndClose);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&two));
    TrackPopupMenu(small, TPM_RETURNCMD, 100, 100, 0, h, nullptr);
    // One row of 17 plus 3 of border above and below makes 23; two rows would make 40.
    EXPECT_EQ(two.bottom - two.top, 17 + 6);  // one row: the second item starts a column
    DestroyMenu(popup);
    DestroyMenu(small);
}

TEST_F(MenuTest, AcceleratorsMatchKeysAndCharacters) {
    HWND h = MakeFrame(nullptr);
    SetFocus(h);
    // Entries with FVIRTKEY match a key code together with the exact modifiers. The others match
    // the typed character, so 0x13 stands for what Ctrl+S types.
    ACCEL entries[] = {{FVIRTKEY, VK_F1, 10}, {FVIRTKEY | FCONTROL | FSHIFT, 'N', 11}, {FCONTROL, 0x13, 12}, {0, 'q', 13},
                       {FALT, 'k', 14}};
    HACCEL table = CreateAcceleratorTableW(entries, 5);
    ASSERT_NE(table, nullptr);
    // A null target copies nothing and returns the number of entries.
    EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 5);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, u"MENUBAR"), nullptr);
    struct Case {
        bool shift, control, alt;
        int vk;
        char32_t ch;
        std::vector<UINT> commands;
    };
    std::vector<Case> cases = {
        {false, false, false, VK_F1, 0, {10}},
        {true, false, false, VK_F1, 0, {}},  // Shift is not part of the entry
        {true, true, false, 'N', 0, {11}},
        {false, true, false, 'N', 0, {}},
        {false, true, false, 'S', U's', {12}},  // Ctrl+S types 0x13
        {false, false, false, 'Q', U'q', {13}},
        {false, false, true, 'Q', U'q', {}},  // Alt must agree
        {false, false, true, 'K', U'k', {14}},
        {false, false, false, 'K', U'k', {}},
    };
    for (const Case& c : cases) {
        Log().clear();
        qnui::SetInjectedModifiers(c.shift, c.control, c.alt);
        qnui::InjectKeyPress(c.vk, c.ch);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Key entries match the key message itself. Character entries match only after
            // TranslateMessage has produced the character message, which a later pass picks up. A
            // message that was translated must not be dispatched too.
            if (TranslateAcceleratorW(m.hwnd, table, &m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        // Cleared in every round, so held modifiers do not reach the next case.
        qnui::SetInjectedModifiers(false, false, false);
        std::vector<UINT> got;
        for (UINT w : Commands(h)) {
            // A high word of 1 marks a command that comes from an accelerator.
            EXPECT_EQ(HIWORD(w), 1);
            got.push_back(LOWORD(w));
        }
        EXPECT_EQ(got, c.commands) << "case " << (&c - cases.data());
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // The handle is no longer valid after the first call, so a second one has to fail.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

// Takes over the menu layer and the test bar, and gives the MDI menu test a suite name of its own.
class MdiMenuTest : public MenuTest {};

// Passed to DefFrameProcW by the frame's procedure; still null while the frame itself is being
// created.
HWND gMdiClient = nullptr;
LRESULT MdiFrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    return DefFrameProcW(h, gMdiClient, m, w, l);
}
LRESULT MdiDocProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefMDIChildProcW(h, m, w, l); }

TEST_F(MdiMenuTest, MaximisedChildAddsItsMenuAndButtonsAndTheWindowList) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MdiFrameProc;
    wc.lpszClassName = u"MenuFrame";
    RegisterClassW(&wc);
    wc.lpfnWndProc = MdiDocProc;
    wc.lpszClassName = u"MenuDoc";
    RegisterClassW(&wc);
    HMENU bar = MakeBar();
    HMENU window = CreatePopupMenu();
    AppendMenuW(window, MF_STRING, 25, u"&Tile");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<uintptr_t>(window), u"&Window");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, 10, u"&Contents");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<uintptr_t>(help), u"&Help");
    HWND frame = CreateWindowExW(0, u"MenuFrame", u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, bar,
                                 nullptr, nullptr);
    RECT cr;
    GetClientRect(frame, &cr);
    // The bar reads File, Edit, Window, Help, so the list of children goes to Window. Child ids
    // start at 102.
    CLIENTCREATESTRUCT ccs{nullptr, 102};  // no window menu given: the second-to-last one
    gMdiClient = CreateWindowExW(0, kMdiClientClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, cr.right, cr.bottom, frame,
                                 nullptr, nullptr, &ccs);
    HWND a = CreateMDIWindowW(u"MenuDoc", u"A&B", 0, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, gMdiClient, nullptr, 0);
    HWND b = CreateMDIWindowW(u"MenuDoc", u"Second", 0, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, gMdiClient, nullptr, 0);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(GetMenuItemCount(window), 4);  // Tile, separator, two windows
    // The number is the mnemonic of a list entry, so the ampersand in the title is doubled to show
    // as a plain character.
    EXPECT_EQ(GetMenuStringUtf8(window, 102, MF_BYCOMMAND), "&1 A&&B");
    // The check mark follows the active child, here the one created last.
    EXPECT_EQ(GetMenuState(window, 103, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(window, 102, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    SendMessageW(gMdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    // Four titles, the child's system menu in front and three buttons at the end make 8. The
    // titles move to positions 1 to 4, the buttons take 5 to 7.
    ASSERT_EQ(GetMenuItemCount(bar), 8);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b, FALSE));
    EXPECT_EQ(GetMenuItemID(bar, 5), static_cast<UINT>(SC_MINIMIZE));
    EXPECT_EQ(GetMenuItemID(bar, 6), static_cast<UINT>(SC_RESTORE));
    EXPECT_EQ(GetMenuItemID(bar, 7), static_cast<UINT>(SC_CLOSE));
    SendMessageW(gMdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
    // Restoring has to take out exactly the four added items.
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    DestroyWindow(a);
    // Tile, the separator and the one child left.
    EXPECT_EQ(GetMenuItemCount(window), 3);
}

}  // namespace
