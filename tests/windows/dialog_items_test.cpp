// Dialog item helpers on a dialog made here: the default GUI font for every item, and a static
// text that wraps by growing and pushing the buttons below it down.
#include <gtest/gtest.h>

#include <map>

#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "windows/dialog_items.h"
#include "windows/message_box.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// A check item: keeps its mark, answering the check messages.
std::map<HWND, int>& Marks() {
    static std::map<HWND, int> marks;
    return marks;
}
LRESULT CheckItemProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kItemSetCheck) {
        Marks()[h] = static_cast<int>(w);
        return 0;
    }
    if (m == kItemGetCheck) return Marks()[h];
    return DefWindowProcW(h, m, w, l);
}

// A dialog window of the test: the generic procedure first, the default handling after.
LRESULT TestDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (GenericDialogProc(h, m, w, l)) return TRUE;
    return DefWindowProcW(h, m, w, l);
}

struct Transfers {
    int in = 0, out = 0;
};
void CountTransfer(HWND, void* data, int direction) {
    auto* t = static_cast<Transfers*>(data);
    (direction ? t->in : t->out)++;
}

class DialogTemplateFunctions : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DialogItemsTest";
        RegisterClassW(&wc);
        wc.lpfnWndProc = CheckItemProc;
        wc.lpszClassName = u"DialogCheckItem";
        RegisterClassW(&wc);
        wc.lpfnWndProc = TestDialogProc;
        wc.lpszClassName = u"DialogProcTest";
        RegisterClassW(&wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"Button";
        RegisterClassW(&wc);
        Marks().clear();
        dialog = CreateWindowExW(0, u"DialogItemsTest", u"Alert", WS_OVERLAPPED | WS_VISIBLE, 20, 20, 300, 160,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        text = Item(1006, 10, 10, 200, 20);
        button = Item(1001, 150, 60, 80, 24);
        above = Item(1002, 10, 0, 80, 8);
        other = Item(1010, 10, 100, 80, 24);  // outside the moved range
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        WindowsTest::TearDown();
    }
    HWND Item(int id, int x, int y, int w, int h, const WCHAR* cls = u"DialogItemsTest") {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, dialog,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    RECT Rect(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        if (h != dialog) MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND dialog = nullptr, text = nullptr, button = nullptr, above = nullptr, other = nullptr;
};

TEST_F(DialogTemplateFunctions, TransferCheckBoxWritesAndReadsTheMark) {
    Item(2001, 10, 120, 80, 16, u"DialogCheckItem");
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 0, false), 0);
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 5, true), 1);  // any non-zero state marks it
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 0, false), 1);
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 0, true), 0);
    EXPECT_EQ(TransferCheckBox(dialog, 2999, 1, true), 0);  // no such item
}

TEST_F(DialogTemplateFunctions, TransferRadioGroupMarksOneItemOfTheRange) {
    for (int id = 3001; id <= 3003; ++id) Item(id, 10, 120, 80, 16, u"DialogCheckItem");
    HWND outside = Item(3004, 10, 140, 80, 16, u"DialogCheckItem");
    SendMessageW(outside, kItemSetCheck, 1, 0);
    EXPECT_EQ(TransferRadioGroup(dialog, 3001, 3003, 0, false), -1);  // nothing marked
    struct Case {
        int index, result, read;
    };
    const Case cases[] = {{2, 2, 2}, {0, 0, 0}, {1, 1, 1}, {3, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TransferRadioGroup(dialog, 3001, 3003, c.index, true), c.result) << c.index;
        EXPECT_EQ(TransferRadioGroup(dialog, 3001, 3003, 0, false), c.read) << c.index;
        int marked = 0;
        for (int id = 3001; id <= 3003; ++id) marked += TransferCheckBox(dialog, id, 0, false);
        EXPECT_EQ(marked, c.result >= 0 ? 1 : 0) << c.index;
    }
    EXPECT_EQ(TransferCheckBox(dialog, 3004, 0, false), 1);  // outside the range: untouched
}

TEST_F(DialogTemplateFunctions, GenericDialogProcRunsTheTransfersAndEndsOnlyOnPushButtons) {
    HWND d = CreateWindowExW(0, u"DialogProcTest", u"D", WS_OVERLAPPED | WS_VISIBLE, 40, 40, 200, 120, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    auto child = [&](const WCHAR* cls, int id, DWORD style) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, d,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    };
    HWND ok = child(u"Button", 1001, 1);  // a default push button
    child(u"Button", 1002, 3);  // a check box
    child(u"DialogItemsTest", 1004, 0);
    Transfers t;
    DialogParams params;
    params.data = &t;
    params.transfer = &CountTransfer;
    params.escapeResult = 1002;
    SendMessageW(d, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&params));
    EXPECT_EQ(params.dialog, d);
    EXPECT_EQ(t.in, 1);
    EXPECT_EQ(CurrentModalDialog(), d);
    EXPECT_EQ(SendMessageW(ok, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));

    struct Case {
        WPARAM command;
        LRESULT handled;
        int outs;
    };
    const Case cases[] = {
        {1002, FALSE, 0},  // a check box does not end the dialog
        {1004, FALSE, 1},  // transfers out, but the item is no button
        {4242, FALSE, 0},  // no such item
        {1001, TRUE, 1},   // the push button ends it
        {2, TRUE, 0},      // cancel needs no button
    };
    for (const Case& c : cases) {
        SetCurrentModalDialog(d);
        t.out = 0;
        EXPECT_EQ(GenericDialogProc(d, WM_COMMAND, c.command, 0), c.handled) << c.command;
        EXPECT_EQ(t.out, c.outs) << c.command;
        EXPECT_EQ(CurrentModalDialog(), c.handled ? nullptr : d) << c.command;
    }
    // Escape ends as its block says: 1002 is a check box here, so the dialog stays.
    SetCurrentModalDialog(d);
    EXPECT_EQ(GenericDialogProc(d, WM_KEYDOWN, VK_ESCAPE, 0), FALSE);
    EXPECT_EQ(GenericDialogProc(d, WM_KEYDOWN, 'A', 0), FALSE);
    params.escapeResult = 2;
    EXPECT_EQ(GenericDialogProc(d, WM_KEYDOWN, VK_ESCAPE, 0), TRUE);
    EXPECT_EQ(CurrentModalDialog(), nullptr);
    DestroyWindow(d);
    EnableTopLevelWindows(nullptr, true);
    // After the window is gone, its block is forgotten: Escape without a block means 2.
    EXPECT_EQ(GenericDialogProc(d, WM_KEYDOWN, VK_ESCAPE, 0), TRUE);
}

TEST_F(DialogTemplateFunctions, SetDefaultGuiFontReachesEveryItem) {
    SetDefaultGuiFont(dialog);
    const auto font = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    ASSERT_NE(font, 0);
    for (HWND h : {text, button, above, other}) EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), font);
}

TEST_F(DialogTemplateFunctions, WrapStaticTextGrowsTheTextAndMovesTheButtonsBelow) {
    SetDefaultGuiFont(dialog);
    SetWindowTextUtf8(text, "This message is far too long to stand on one line of a narrow alert, so it wraps "
                            "onto several lines and pushes the buttons down.");
    const RECT t0 = Rect(text), b0 = Rect(button), a0 = Rect(above), o0 = Rect(other), d0 = Rect(dialog);
    WrapStaticText(dialog, 1006, 0);
    const RECT t1 = Rect(text);
    const int d = (t1.bottom - t1.top) - (t0.bottom - t0.top);
    ASSERT_GT(d, 0);
    EXPECT_EQ(t1.top, t0.top);
    EXPECT_EQ(t1.right - t1.left, 200);
    EXPECT_EQ(Rect(button).top, b0.top + d);
    EXPECT_EQ(Rect(above).top, a0.top);  // above the text's old bottom
    EXPECT_EQ(Rect(other).top, o0.top);  // not one of the dialog's buttons
    const RECT d1 = Rect(dialog);
    EXPECT_EQ(d1.bottom - d1.top, (d0.bottom - d0.top) + d);
}

TEST_F(DialogTemplateFunctions, WrapStaticTextLeavesAFittingTextAloneButWidensIt) {
    SetWindowTextUtf8(text, "Short");
    const RECT t0 = Rect(text), b0 = Rect(button), d0 = Rect(dialog);
    WrapStaticText(dialog, 1006, 30);
    const RECT t1 = Rect(text);
    EXPECT_EQ(t1.right - t1.left, 230);
    EXPECT_EQ(t1.bottom - t1.top, t0.bottom - t0.top);
    EXPECT_EQ(Rect(button).top, b0.top);
    EXPECT_EQ(Rect(dialog).bottom - Rect(dialog).top, d0.bottom - d0.top);
    WrapStaticText(dialog, 4242, 10);  // no such item: nothing happens
    WrapStaticText(nullptr, 1006, 10);
    EXPECT_EQ(Rect(text).right - Rect(text).left, 230);
}

}  // namespace
