// The LISTBOX control: strings and data words, selection of each kind by message, key and mouse,
// prefix search ignoring case, owner-drawn items, columns, scrolling and notifications.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/listbox.h"
#include "platform/ui/menu.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// The control's id: given to the list when it is created, and returned in the low word of
// WM_COMMAND and in the CtlID of owner-draw requests.
constexpr int kId = 41;

// top_ is the parent of each list and so receives its notifications and owner-draw requests. Tests
// change a list either by messages, which act at once, or by injected keys and clicks, which act
// only when pumped.
class ListBoxTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        top_ = MakeTop(50, 50, 400, 300);
        qnui::PumpMessages();
    }
    void TearDown() override {
        // Modifiers are set globally, so a key left held would change the clicks and keys of the
        // next test.
        qnui::SetInjectedModifiers(false, false, false);
        UiTest::TearDown();
    }
    HWND Make(DWORD style, int w = 150, int h = 100) {
        // For a child window the menu parameter carries the control id, hence the cast.
        HWND l = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(kId)), nullptr, nullptr);
        qnui::PumpMessages();
        return l;
    }
    // Passes pointers to text, so it suits lists that hold strings. An owner-drawn list without
    // strings would keep the pointer value as its data word.
    static void Add(HWND l, std::initializer_list<const char16_t*> texts) {
        for (const char16_t* t : texts) SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    static LRESULT Send(HWND l, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(l, msg, wp, lp); }
    // The search begins with the item behind `after`, so -1 starts at the first one.
    static LRESULT SelectString(HWND l, const char16_t* text, int after = -1) {
        return Send(l, LB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text));
    }
    // Client point of the middle of an item, in the top window's coordinates of the list.
    static POINT ItemPoint(HWND l, int index) {
        // The item rectangle is in the list's client coordinates; the point returned is in screen
        // coordinates, as injected clicks need.
        RECT r{};
        Send(l, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(l, &p);
        return p;
    }
    // Counts from the log since it was last cleared. It goes by id and not by handle, so every
    // list made by Make counts together.
    int Notifications(WORD code) const {
        int n = 0;
        for (const Seen& s : Log())
            if (s.hwnd == top_ && s.msg == WM_COMMAND && HIWORD(s.wp) == code && LOWORD(s.wp) == kId) ++n;
        return n;
    }
    static void Key(int vk, bool shift = false, bool control = false) {
        // The modifiers must stay set until the pump is done, because the key is handled there and
        // not at the injection.
        qnui::SetInjectedModifiers(shift, control, false);
        qnui::InjectKeyPress(vk);
        qnui::PumpMessages();
        qnui::SetInjectedModifiers(false, false, false);
    }
    HWND top_ = nullptr;
};

TEST_F(ListBoxTest, StringsAreAddedInsertedReadAndDeleted) {
    HWND l = Make(LBS_NOTIFY);
    Add(l, {u"Red", u"Blue"});
    // The order becomes Red, Green, Blue, and the new index is returned.
    EXPECT_EQ(Send(l, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"Green")), 1);
    EXPECT_EQ(Send(l, LB_GETCOUNT), 3);
    WCHAR buffer[32] = {};
    // The result is the length without the terminator.
    EXPECT_EQ(Send(l, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::u16string(buffer), u"Green");
    EXPECT_EQ(Send(l, LB_GETTEXTLEN, 2), 4);
    EXPECT_EQ(Send(l, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(Send(l, LB_SETITEMDATA, 2, 99), LB_OKAY);
    EXPECT_EQ(Send(l, LB_GETITEMDATA, 2), 99);
    // Deleting returns how many items are left, not an index.
    EXPECT_EQ(Send(l, LB_DELETESTRING, 0), 2);
    EXPECT_EQ(Send(l, LB_DELETESTRING, 5), LB_ERR);
    EXPECT_EQ(Send(l, LB_RESETCONTENT), LB_OKAY);
    EXPECT_EQ(Send(l, LB_GETCOUNT), 0);
}

TEST_F(ListBoxTest, SortedListInsertsInOrderIgnoringCase) {
    HWND l = Make(LBS_SORT);
    Add(l, {u"pear", u"Apple", u"banana"});
    WCHAR buffer[32] = {};
    std::vector<std::u16string> order;
    // Reads the items back by index, so the positions chosen on adding are what is compared.
    for (int i = 0; i < 3; ++i) {
        Send(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        order.emplace_back(buffer);
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Apple", u"banana", u"pear"}));
}

TEST_F(ListBoxTest, SelectStringFindsAPrefixIgnoringCase) {
    HWND l = Make(LBS_NOTIFY);
    Add(l, {u"Red", u"Blue", u"Black", u"Green"});
    // Both Blue and Black fit; the lower index, 1, wins.
    EXPECT_EQ(SelectString(l, u"bl"), 1);
    EXPECT_EQ(Send(l, LB_GETCURSEL), 1);
    EXPECT_EQ(SelectString(l, u"BL", 1), 2);  // searching after the second item
    // After index 2 the search passes Green and Red and comes round to Blue.
    EXPECT_EQ(SelectString(l, u"bl", 2), 1);  // and round from the end
    EXPECT_EQ(SelectString(l, u"Purple"), LB_ERR);
    EXPECT_EQ(Send(l, LB_GETCURSEL), 1);  // a miss leaves the selection
    // The exact search also ignores case but needs the whole text, so "Gre" fails below.
    EXPECT_EQ(Send(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"GREEN")), 3);
    EXPECT_EQ(Send(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Gre")), LB_ERR);
    // Index -1 clears the selection, and LB_ERR is the normal answer to that.
    EXPECT_EQ(Send(l, LB_SETCURSEL, static_cast<WPARAM>(-1)), LB_ERR);
    EXPECT_EQ(Send(l, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(Notifications(LBN_SELCHANGE), 0);  // messages do not notify
}

TEST_F(ListBoxTest, DataWordsOfOwnerDrawnListsAreComparedByValue) {
    HWND l = Make(LBS_OWNERDRAWFIXED);
    // Without LBS_HASSTRINGS an owner-drawn list stores lParam itself, so these numbers are the
    // items and not addresses of text.
    for (LPARAM v : {10, 20, 30}) Send(l, LB_ADDSTRING, 0, v);
    EXPECT_EQ(Send(l, LB_GETITEMDATA, 1), 20);
    EXPECT_EQ(Send(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), 30), 2);
    EXPECT_EQ(Send(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), 31), LB_ERR);
    ULONG_PTR word = 0;
    // For such a list LB_GETTEXT copies the data word and returns its size, so the buffer must
    // hold a ULONG_PTR.
    EXPECT_EQ(Send(l, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&word)), static_cast<LRESULT>(sizeof(ULONG_PTR)));
    EXPECT_EQ(word, 10u);
}

TEST_F(ListBoxTest, OwnerIsAskedToMeasureAndDrawItems) {
    std::vector<UINT> drawn;
    UINT measuredFor = 0;
    // Set before the list is made, since a fixed-height list asks for its item height while it is
    // being created.
    SetHandler(top_, [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT* result) {
        if (msg == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            measuredFor = m->CtlID;
            m->itemHeight = 25;
            *result = TRUE;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            EXPECT_EQ(d->CtlType, ODT_LISTBOX);
            EXPECT_EQ(d->rcItem.bottom - d->rcItem.top, 25);
            // Folds the selection state into the number, so that item 1 drawn selected is recorded
            // as 0x101.
            drawn.push_back(d->itemID | ((d->itemState & ODS_SELECTED) ? 0x100u : 0u));
            *result = TRUE;
            return true;
        }
        return false;
    });
    // LBS_NOINTEGRALHEIGHT keeps the height at 60. With rows of 25 that is two whole rows and 10
    // pixels of a third; item 3 would start at 75 and is not drawn.
    HWND l = Make(LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 150, 60);
    EXPECT_EQ(measuredFor, static_cast<UINT>(kId));
    EXPECT_EQ(Send(l, LB_GETITEMHEIGHT), 25);
    for (LPARAM v : {1, 2, 3, 4}) Send(l, LB_ADDSTRING, 0, v);
    Send(l, LB_SETCURSEL, 1);
    UpdateWindow(l);
    // the two whole rows and the part of the third that shows
    EXPECT_EQ(drawn, (std::vector<UINT>{0, 0x101, 2}));
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndNotify) {
    HWND l = Make(LBS_NOTIFY, 150, 60);
    Add(l, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"});
    SetFocus(l);
    qnui::PumpMessages();
    // Nothing is selected yet, so the first Down selects item 0 and does not skip to item 1.
    Key(VK_DOWN);
    EXPECT_EQ(Send(l, LB_GETCURSEL), 0);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Send(l, LB_GETCURSEL), 2);
    Key(VK_END);
    EXPECT_EQ(Send(l, LB_GETCURSEL), 7);
    EXPECT_GT(Send(l, LB_GETTOPINDEX), 0);  // scrolled to show it
    Key(VK_HOME);
    EXPECT_EQ(Send(l, LB_GETCURSEL), 0);
    EXPECT_EQ(Send(l, LB_GETTOPINDEX), 0);
    // Three times Down, then End and Home: one notification for each change.
    EXPECT_EQ(Notifications(LBN_SELCHANGE), 5);
    // A typed character jumps to the item beginning with it, here index 5.
    qnui::InjectKeyPress('F', U'f');
    qnui::PumpMessages();
    EXPECT_EQ(Send(l, LB_GETCURSEL), 5);
}

TEST_F(ListBoxTest, ClickSelectsDoubleClickNotifiesAndDragFollows) {
    HWND l = Make(LBS_NOTIFY);
    Add(l, {u"one", u"two", u"three"});
    const POINT p = ItemPoint(l, 1);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(Send(l, LB_GETCURSEL), 1);
    EXPECT_EQ(GetFocus(), l);
    // No fake time passes between the clicks, so this one makes a double click.
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(Notifications(LBN_DBLCLK), 1);
    // press on the first item and drag down to the third
    const POINT a = ItemPoint(l, 0), c = ItemPoint(l, 2);
    // Without the pause the next press could still count as part of a double click.
    qnui::AdvanceFakeTime(2000);
    qnui::InjectMouseButton(0, true, a.x, a.y);
    // The button is still down, so the move drags the selection along.
    qnui::InjectMouseMove(c.x, c.y);
    qnui::InjectMouseButton(0, false, c.x, c.y);
    qnui::PumpMessages();
    EXPECT_EQ(Send(l, LB_GETCURSEL), 2);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesAndExtendedSelectionRanges) {
    HWND m = Make(LBS_MULTIPLESEL);
    Add(m, {u"a", u"b", u"c", u"d"});
    // LB_SETCURSEL is for lists with a single selection and fails here.
    EXPECT_EQ(Send(m, LB_SETCURSEL, 1), LB_ERR);
    // LB_SETSEL takes the state in wParam and the index in lParam, the reverse of the usual order.
    Send(m, LB_SETSEL, TRUE, 1);
    Send(m, LB_SETSEL, TRUE, 3);
    EXPECT_EQ(Send(m, LB_GETSELCOUNT), 2);
    int items[4] = {};
    EXPECT_EQ(Send(m, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 3);
    EXPECT_EQ(Send(m, LB_GETCARETINDEX), 3);
    const POINT p = ItemPoint(m, 1);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(Send(m, LB_GETSEL, 1), 0);  // a click toggles
    // The range includes both ends. Items 0, 1 and 2 join item 3, which is still selected, and
    // make four.
    Send(m, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 2));
    EXPECT_EQ(Send(m, LB_GETSELCOUNT), 4);
    // Index -1 stands for all items.
    Send(m, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(Send(m, LB_GETSELCOUNT), 0);

    HWND x = Make(LBS_EXTENDEDSEL, 150, 100);
    Add(x, {u"a", u"b", u"c", u"d", u"e"});
    SetFocus(x);
    qnui::PumpMessages();
    const POINT first = ItemPoint(x, 1);
    qnui::InjectClick(first.x, first.y);
    qnui::PumpMessages();
    // The click put the anchor on item 1. Each Shift+Down moves only the other end, so items 1 to
    // 3 are selected.
    Key(VK_DOWN, true);
    Key(VK_DOWN, true);
    EXPECT_EQ(Send(x, LB_GETSELCOUNT), 3);
    EXPECT_EQ(Send(x, LB_GETSEL, 3), 1);
    EXPECT_EQ(Send(x, LB_GETANCHORINDEX), 1);
    // Without Shift the selection shrinks to the item moved to, from 3 to 4.
    Key(VK_DOWN);
    EXPECT_EQ(Send(x, LB_GETSELCOUNT), 1);
    EXPECT_EQ(Send(x, LB_GETSEL, 4), 1);
}

TEST_F(ListBoxTest, ColumnsFlowDownThenAcross) {
    HWND l = Make(LBS_MULTICOLUMN | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 200, 100);
    Send(l, LB_SETITEMHEIGHT, 0, 20);
    Send(l, LB_SETCOLUMNWIDTH, 60);
    for (int i = 0; i < 30; ++i) {
        const std::u16string t = u"i" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        Send(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    RECT client{};
    GetClientRect(l, &client);
    // Taken from the client area, because the horizontal bar may use up part of the 100 pixels.
    const int rows = client.bottom / 20;
    ASSERT_GT(rows, 0);
    RECT r{};
    // Items 0 to rows - 1 fill the first column, so the item with index `rows` opens the second.
    Send(l, LB_GETITEMRECT, static_cast<WPARAM>(rows), reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 60);  // the next column
    EXPECT_EQ(r.top, 0);
    Send(l, WM_HSCROLL, SB_LINEDOWN, 0);
    // One step sideways is a whole column, which moves the first visible item on by `rows`.
    EXPECT_EQ(Send(l, LB_GETTOPINDEX), rows);
}

TEST_F(ListBoxTest, VerticalScrollBarAppearsWhenItemsOverflow) {
    HWND l = Make(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 150, 60);
    // Rows of 20 in a height of 60 show three items: the first two fit, and five do not.
    Send(l, LB_SETITEMHEIGHT, 0, 20);
    Add(l, {u"1", u"2"});
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    RECT before{};
    GetClientRect(l, &before);
    EXPECT_EQ(before.right, 150);  // no bar yet
    Add(l, {u"3", u"4", u"5"});
    RECT after{};
    GetClientRect(l, &after);
    EXPECT_LT(after.right, 150);
    ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &si));
    // The range ends at the last index, 4, and a page is the three rows that fit.
    EXPECT_EQ(si.nMax, 4);
    EXPECT_EQ(si.nPage, 3u);
    Send(l, WM_VSCROLL, SB_BOTTOM, 0);
    // At the bottom the last page shows items 2, 3 and 4, so the top index stops at 5 - 3 = 2.
    EXPECT_EQ(Send(l, LB_GETTOPINDEX), 2);
    Send(l, LB_SETTOPINDEX, 0);
    EXPECT_EQ(Send(l, LB_GETTOPINDEX), 0);
}

}  // namespace
