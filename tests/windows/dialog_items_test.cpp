// Dialog item helpers on a dialog made here: the default GUI font for every item, and a static
// text that wraps by growing and pushing the buttons below it down.
#include <gtest/gtest.h>

#include <cairo.h>

#include <map>
#include <vector>

#include "support/test_images.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/menu.h"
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
    // One map serves all tests in the process, so SetUp clears it; otherwise a reused window
    // handle could start with an old mark.
    static std::map<HWND, int> marks;
    return marks;
}
LRESULT CheckItemProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The value is stored just as it was sent, so a test can see whether the helper turned a state
    // such as 5 into 1 first.
    if (m == kItemSetCheck) {
        Marks()[h] = static_cast<int>(w);
        return 0;
    }
    // Indexing the map creates a missing entry as 0, so an item that was never marked reads as
    // unmarked.
    if (m == kItemGetCheck) return Marks()[h];
    return DefWindowProcW(h, m, w, l);
}

// A dialog window of the test: the generic procedure first, the default handling after.
LRESULT TestDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // A zero answer means the generic procedure did not handle the message, which then falls
    // through to the default handling.
    if (GenericDialogProc(h, m, w, l)) return TRUE;
    return DefWindowProcW(h, m, w, l);
}

struct Transfers {
    int in = 0, out = 0;
};
// A transfer callback for DialogParams: data is the pointer stored there, a non-zero direction
// counts as in and zero as out.
void CountTransfer(HWND, void* data, int direction) {
    auto* t = static_cast<Transfers*>(data);
    (direction ? t->in : t->out)++;
}

class DialogTemplateFunctions : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // One structure is reused for four classes, so the procedure and the name must both be
        // right before each registration.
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
        // Button gets the default procedure too; the tests need only its class name and the style
        // bits of its windows to tell push buttons from other items.
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"Button";
        RegisterClassW(&wc);
        Marks().clear();
        // The window stands away from the screen's corner, so screen and client coordinates differ
        // and Rect has to convert between them.
        dialog = CreateWindowExW(0, u"DialogItemsTest", u"Alert", WS_OVERLAPPED | WS_VISIBLE, 20, 20, 300, 160,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        // The positions matter to the wrapping tests: the text spans 10 to 30, the button starts
        // below it at 60, and the item above ends at 8.
        text = Item(1006, 10, 10, 200, 20);
        button = Item(1001, 150, 60, 80, 24);
        above = Item(1002, 10, 0, 80, 8);
        other = Item(1010, 10, 100, 80, 24);  // outside the moved range
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the dialog may be null.
        // Destroying the dialog destroys its child items as well.
        if (dialog) DestroyWindow(dialog);
        WindowsTest::TearDown();
    }
    HWND Item(int id, int x, int y, int w, int h, const WCHAR* cls = u"DialogItemsTest") {
        // For a child window the menu argument carries the item's id.
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, dialog,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    RECT Rect(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        // Items are measured in the dialog's client coordinates, so their positions stay
        // comparable when the dialog changes size. The dialog itself stays in screen coordinates.
        // The RECT is mapped as two points.
        if (h != dialog) MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND dialog = nullptr, text = nullptr, button = nullptr, above = nullptr, other = nullptr;
};

TEST_F(DialogTemplateFunctions, TransferCheckBoxWritesAndReadsTheMark) {
    Item(2001, 10, 120, 80, 16, u"DialogCheckItem");
    // With false as the last argument the call reads the mark and ignores the state; with true it
    // writes. Both return the resulting mark.
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 0, false), 0);
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 5, true), 1);  // any non-zero state marks it
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 0, false), 1);
    EXPECT_EQ(TransferCheckBox(dialog, 2001, 0, true), 0);
    EXPECT_EQ(TransferCheckBox(dialog, 2999, 1, true), 0);  // no such item
}

TEST_F(DialogTemplateFunctions, TransferRadioGroupMarksOneItemOfTheRange) {
    for (int id = 3001; id <= 3003; ++id) Item(id, 10, 120, 80, 16, u"DialogCheckItem");
    HWND outside = Item(3004, 10, 140, 80, 16, u"DialogCheckItem");
    // Marked beforehand, so the last check of this test can tell whether a write reached past the
    // end of the range.
    SendMessageW(outside, kItemSetCheck, 1, 0);
    EXPECT_EQ(TransferRadioGroup(dialog, 3001, 3003, 0, false), -1);  // nothing marked
    struct Case {
        int index, result, read;
    };
    // The order counts: index 1 leaves an item marked, so reading -1 after index 3 proves that an
    // index outside the group clears all marks. Index 2 is item 3003, so the last id belongs to
    // the range.
    const Case cases[] = {{2, 2, 2}, {0, 0, 0}, {1, 1, 1}, {3, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TransferRadioGroup(dialog, 3001, 3003, c.index, true), c.result) << c.index;
        EXPECT_EQ(TransferRadioGroup(dialog, 3001, 3003, 0, false), c.read) << c.index;
        // Counting the marks item by item shows that the previous choice was cleared, which
        // reading the group's index alone would not prove.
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
    // The dialog keeps using this block by its address: the change to escapeResult further down
    // takes effect without another WM_INITDIALOG. Both params and t must therefore outlive the
    // window.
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
        // A command that ends the dialog leaves no current modal dialog, so it is set again before
        // each case, and the count of outgoing transfers starts from 0.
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
    // With 2 in the block, Escape acts like the cancel command, which ends the dialog without
    // looking for a button.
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
    // An item without a font would answer 0, so a null stock font must fail here before it could
    // make the comparisons below pass.
    ASSERT_NE(font, 0);
    for (HWND h : {text, button, above, other}) EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), font);
}

TEST_F(DialogTemplateFunctions, WrapStaticTextGrowsTheTextAndMovesTheButtonsBelow) {
    SetDefaultGuiFont(dialog);
    SetWindowTextUtf8(text, "This message is far too long to stand on one line of a narrow alert, so it wraps "
                            "onto several lines and pushes the buttons down.");
    // All rectangles are taken before the wrap, since the checks compare movement and not fixed
    // positions.
    const RECT t0 = Rect(text), b0 = Rect(button), a0 = Rect(above), o0 = Rect(other), d0 = Rect(dialog);
    WrapStaticText(dialog, 1006, 0);
    const RECT t1 = Rect(text);
    // The growth depends on the font, so it is measured. If the text grew by 40, the button would
    // go from 60 to 100 and the dialog would be 40 higher.
    const int d = (t1.bottom - t1.top) - (t0.bottom - t0.top);
    ASSERT_GT(d, 0);
    EXPECT_EQ(t1.top, t0.top);
    // An extra width of 0 keeps the 200 the item was made with; only the height may change.
    EXPECT_EQ(t1.right - t1.left, 200);
    EXPECT_EQ(Rect(button).top, b0.top + d);
    EXPECT_EQ(Rect(above).top, a0.top);  // above the text's old bottom
    // This item stands at 100, below the text, so its position alone would have moved it; its id
    // 1010 keeps it in place.
    EXPECT_EQ(Rect(other).top, o0.top);  // not one of the dialog's buttons
    const RECT d1 = Rect(dialog);
    EXPECT_EQ(d1.bottom - d1.top, (d0.bottom - d0.top) + d);
}

TEST_F(DialogTemplateFunctions, WrapStaticTextLeavesAFittingTextAloneButWidensIt) {
    SetWindowTextUtf8(text, "Short");
    const RECT t0 = Rect(text), b0 = Rect(button), d0 = Rect(dialog);
    // The extra width is added even when nothing wraps: 200 + 30 = 230, with the height, button
    // and dialog unchanged.
    WrapStaticText(dialog, 1006, 30);
    const RECT t1 = Rect(text);
    EXPECT_EQ(t1.right - t1.left, 230);
    EXPECT_EQ(t1.bottom - t1.top, t0.bottom - t0.top);
    EXPECT_EQ(Rect(button).top, b0.top);
    EXPECT_EQ(Rect(dialog).bottom - Rect(dialog).top, d0.bottom - d0.top);
    WrapStaticText(dialog, 4242, 10);  // no such item: nothing happens
    WrapStaticText(nullptr, 1006, 10);
    // Still 230: had one of the two calls above acted on the text, its extra 10 would show here.
    EXPECT_EQ(Rect(text).right - Rect(text).left, 230);
}

}  // namespace

namespace {

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
    // Cairo may hand over the PNG in several pieces, so each one is appended and the caller has to
    // start with an empty vector.
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Picture 7301: 20 x 20, its left half white, its right half RGB(0x0F, 0xF0, 0xFF).
bool PictureOfTheTest(int16_t id, std::vector<uint8_t>* out) {
    // Other ids are refused with the output untouched, which gives the test below a picture that
    // does not exist.
    if (id != 7301) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Cairo takes colour parts from 0 to 1, so the bytes are divided by 255 and come back as the
    // same bytes in the 8-bit surface.
    cairo_set_source_rgb(cr, 0x0F / 255.0, 0xF0 / 255.0, 1);
    cairo_rectangle(cr, 10, 0, 10, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    // AppendPng only adds to the vector, so bytes from an earlier call would otherwise stand in
    // front of this picture.
    out->clear();
    cairo_surface_write_to_png_stream(s, &AppendPng, out);
    cairo_surface_destroy(s);
    return true;
}

}  // namespace

TEST_F(DialogTemplateFunctions, DrawBitmapItemAndsTheItemsPictureOntoItsRectangle) {
    qntest::TestImages images(&PictureOfTheTest);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(40, 20, 1, 32, nullptr);  // a colour bitmap (a fresh context is monochrome)
    // The previous bitmap is kept because it must be selected again before this one can be
    // deleted.
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(0xCC, 0xAA, 0x55));
    const RECT all{0, 0, 40, 20};
    FillRect(dc, &all, brush);

    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = 7301;
    item.hDC = dc;
    // The rectangle starts at 10, so the picture's white half covers x 10 to 19 and its coloured
    // half 20 to 29. The probes at 5 and 35 lie outside it.
    item.rcItem = RECT{10, 0, 30, 20};
    // Through the dialog procedure, as the owner-draw request reaches a dialog.
    EXPECT_EQ(GenericDialogProc(dialog, WM_DRAWITEM, 7301, reinterpret_cast<LPARAM>(&item)), TRUE);
    struct Probe {
        int x;
        COLORREF colour;
        const char* what;
    };
    // ANDing with white keeps the background. In the coloured half, 0xCC & 0x0F = 0x0C, 0xAA &
    // 0xF0 = 0xA0 and 0x55 & 0xFF = 0x55.
    const Probe probes[] = {
        {5, RGB(0xCC, 0xAA, 0x55), "left of the item: untouched"},
        {15, RGB(0xCC, 0xAA, 0x55), "under the picture's white: the background"},
        {25, RGB(0x0C, 0xA0, 0x55), "under the picture's colour: both ANDed"},
        {35, RGB(0xCC, 0xAA, 0x55), "right of the item: untouched"},
    };
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, 10), p.colour) << p.what;

    // No such picture, no context or an empty rectangle: nothing drawn, not handled.
    FillRect(dc, &all, brush);
    item.CtlID = 7302;
    EXPECT_FALSE(DrawBitmapItem(&item));
    // The valid id returns before the rectangle is emptied, so the next refusal comes from the
    // zero width (left and right both 10) and not from a missing picture.
    item.CtlID = 7301;
    item.rcItem = RECT{10, 0, 10, 20};
    EXPECT_FALSE(DrawBitmapItem(&item));
    item.hDC = nullptr;
    EXPECT_FALSE(DrawBitmapItem(&item));
    EXPECT_FALSE(DrawBitmapItem(nullptr));
    // This point lies in the coloured half and would read 0x0C, 0xA0, 0x55 if one of the refused
    // calls had drawn.
    EXPECT_EQ(GetPixel(dc, 25, 10), RGB(0xCC, 0xAA, 0x55));

    DeleteObject(brush);
    // The bitmap must leave the context before it is deleted, as GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
