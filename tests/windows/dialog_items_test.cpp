// Dialog item helpers on a dialog made here: the default GUI font for every item, and a static
// text that wraps by growing and pushing the buttons below it down.
#include <gtest/gtest.h>

#include <map>

#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "windows/dialog_items.h"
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
