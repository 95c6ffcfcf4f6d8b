// Dialog item helpers on a dialog made here: the default GUI font for every item, and a static
// text that wraps by growing and pushing the buttons below it down.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "windows/dialog_items.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

class DialogTemplateFunctions : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DialogItemsTest";
        RegisterClassW(&wc);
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
    HWND Item(int id, int x, int y, int w, int h) {
        return CreateWindowExW(0, u"DialogItemsTest", u"", WS_CHILD | WS_VISIBLE, x, y, w, h, dialog,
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
