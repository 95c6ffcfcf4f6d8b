// Panes: scroll ranges fitted to the content, the pane property table, the inverted focus frame,
// the key filter of input panes, size changes passed to child panes and text capture.
#include <gtest/gtest.h>

#include <string>

#include "box_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/wind.h"

namespace qnwtest {
namespace {

// Places panes in a real frame window and checks their scrolling, focus frame, key handling,
// resizing and text capture. The BoxPanes fixture makes the frame, and tests that need a window
// create heap panes with it as parent and owner, directly or through another pane. Those panes are
// left to TearDown, while panes on the stack never get a window. Small subclasses answer for
// content size, selection and drawing, so that a test can set the values the pane code works from.
class ContentPane : public CPane {
public:
    void GetContentRect(RECT* rect) override { *rect = content; }
    RECT content{0, 0, 1000, 1000};
};

class BoxPanes : public BoxTest {
protected:
    void SetUp() override {
        BoxTest::SetUp();
        RECT r{0, 0, 600, 400};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
    }
    void TearDown() override {
        // The panes the tests left in the frame go first, while their parent still exists; after
        // Close frame_ must not be used.
        frame_->DisposeChildren();
        frame_->Close();  // disposes of the window object too
        BoxTest::TearDown();
    }
    CWin* frame_ = nullptr;
};

TEST_F(BoxPanes, LargeContentGetsBothRangesLessTheOtherBar) {
    auto* pane = new ContentPane();
    RECT r{0, 0, 300, 200};
    ASSERT_EQ(pane->Create(1, &r, frame_, frame_), 0);
    pane->AdjustScrollBars();
    const int hBar = GetSystemMetrics(SM_CYHSCROLL), vBar = GetSystemMetrics(SM_CXVSCROLL);
    int lo = -1, hi = -1;
    pane->GetVertScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    // Each bar shortens the view along the other axis. With bars 17 pixels thick the vertical
    // range ends at 1000 - 183 = 817 and the horizontal one at 1000 - 283 = 717.
    EXPECT_EQ(hi, 1000 - (200 - hBar));
    pane->GetHorzScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 998 - (300 - vBar) + 2);
}

TEST_F(BoxPanes, FittingContentGetsEmptyRangesAndShrinkingContentScrollsBack) {
    auto* pane = new ContentPane();
    RECT r{0, 0, 300, 200};
    ASSERT_EQ(pane->Create(1, &r, frame_, frame_), 0);
    pane->AdjustScrollBars();
    // Scrolled down on purpose: once the content fits, AdjustScrollBars must also bring the origin
    // back to 0, not just empty the ranges.
    pane->ScrollTo(0, 500);
    pane->content = RECT{0, 0, 100, 100};
    pane->AdjustScrollBars();
    int lo = -1, hi = -1;
    pane->GetVertScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    pane->GetHorzScrollRange(&lo, &hi);
    EXPECT_EQ(hi, 0);
    POINT origin{};
    pane->GetScrollOrigin(&origin);
    EXPECT_EQ(origin.y, 0);
}

TEST_F(BoxPanes, PropertySeventySevenIsResizableNotTheFrameAttributes) {
    CPane pane;
    const int16_t one = 1;
    // The length passed has to match the type, two bytes for a propShort.
    ASSERT_EQ(pane.SetProperty(77, &one, 2, propShort), 0);
    EXPECT_EQ(pane.Resizable(), 1);
    EXPECT_EQ(pane.FrameAttrs(), 0u);
    EXPECT_TRUE(pane.IsClass(75));
    EXPECT_TRUE(pane.IsClass(76));
    EXPECT_STREQ(pane.GetClassName(), "CPane");
    int32_t mode = 9, a = 0, b = 0, c = 0;
    pane.GetLayoutHints(&mode, &a, &b, &c);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(a, -1);
    pane.SetLayoutHints(2, 10, 20, 30);
    // Hints that are not wanted may be passed as null.
    pane.GetLayoutHints(&mode, nullptr, nullptr, &c);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(c, 30);
}

TEST_F(BoxPanes, TheFocusFrameIsInvertedOnceAndRemovedAgain) {
    auto* pane = new CPane();
    RECT r{10, 10, 110, 60};
    ASSERT_EQ(pane->CreateWithFlags(1, 0x4000, &r, frame_, frame_), 0);
    // Pixels are read back from a shown pane: a hidden one is drawn again whole when shown and
    // keeps none until then.
    frame_->Show();
    pane->Show();
    // The drawing context exists only between BeginDraw and EndDraw, so the colour is read before
    // the pair closes.
    auto pixel = [&](int x, int y) {
        pane->BeginDraw();
        COLORREF c = GetPixel(pane->GetDrawingContext(), x, y);
        pane->EndDraw();
        return c;
    };
    // The point 1,1 lies on the frame at the pane's edge, while 20,20 lies inside it and must
    // never change.
    const COLORREF before = pixel(1, 1), inside = pixel(20, 20);
    pane->ShowPaneFrame(true);
    const COLORREF shown = pixel(1, 1);
    EXPECT_NE(shown, before);
    EXPECT_EQ(pixel(20, 20), inside);
    // Inverting twice gives the old pixels back, so a second request to show must do nothing, or
    // the frame would vanish while still marked as shown.
    pane->ShowPaneFrame(true);
    EXPECT_EQ(pixel(1, 1), shown);
    EXPECT_TRUE(pane->IsFrameShown());
    pane->ShowPaneFrame(false);
    EXPECT_EQ(pixel(1, 1), before);
}

class EditorPane : public CInputPane {
public:
    void GetSelection(int32_t* start, int32_t* end) override {
        *start = selStart;
        *end = selEnd;
    }
    int32_t GetTextLength() override { return length; }
    int32_t selStart = 0, selEnd = 0, length = 5;
};

TEST_F(BoxPanes, TheKeyFilterPassesListedKeysUpUnlessTheCaretCanStillMove) {
    // A 0 ends each list. The wide one differs from the narrow one only by 37, 39 and 8, the keys
    // whose answer depends on the caret.
    static const uint8_t kWide[] = {9, 13, 145, 27, 38, 40, 37, 39, 8, 0};
    static const uint8_t kNarrow[] = {9, 13, 145, 27, 38, 40, 0};
    // Declared before the editor, so it is destroyed after the editor that refers to it.
    RecordingHandler chain;
    EditorPane editor;
    editor.SetNextHandler(&chain);
    EXPECT_EQ(editor.FilterKey(0, 9), 0);  // no filter: the pane keeps every key
    editor.SetKeyFilter(kNarrow);
    EXPECT_EQ(editor.FilterKey(0, 9), 1);
    editor.selStart = editor.selEnd = 3;
    // Key 37 is not in the narrow list, so the pane keeps it wherever the caret stands.
    EXPECT_EQ(editor.FilterKey(0, 37), 0);
    editor.SetKeyFilter(kWide);
    EXPECT_EQ(editor.FilterKey(0, 37), 0);  // Left inside the text moves the caret
    editor.selStart = editor.selEnd = 0;
    EXPECT_EQ(editor.FilterKey(0, 37), 1);  // at position 0 it goes up the chain
    // Key 8 follows the same rule as 37: at position 0 there is nothing before the caret to
    // delete.
    EXPECT_EQ(editor.FilterKey(0, 8), 1);
    EXPECT_EQ(editor.FilterKey(0, 39), 0);
    editor.selStart = editor.selEnd = 5;
    // The caret at 5 equals the text length, so 39 cannot move it any further and leaves the pane;
    // at 0 it was kept.
    EXPECT_EQ(editor.FilterKey(0, 39), 1);
    editor.selStart = 1;
    EXPECT_EQ(editor.FilterKey(0, 37), 1);  // a selection: the key leaves
    EXPECT_EQ(editor.FilterKey('a', 65), 0);
}

TEST(InputPanes, EditingDefaultsAndTheModifiedState) {
    CInputPane pane;
    EXPECT_FALSE(pane.IsModified());
    pane.SetModified();
    EXPECT_TRUE(pane.IsModified());
    EXPECT_TRUE(pane.IsChanged());
    // Modified and changed are separate states: SetModified raises both, but clearing the first
    // leaves the second until ClearChanged.
    pane.ClearModified();
    EXPECT_FALSE(pane.IsModified());
    EXPECT_TRUE(pane.IsChanged());
    pane.ClearChanged();
    EXPECT_FALSE(pane.IsChanged());
    pane.SetEditable(true);
    EXPECT_TRUE(pane.IsEditable());
    EXPECT_EQ(pane.Validate(), 1);
    // Filled with 7 so that the zeros below show that the default EditorPair writes both values.
    int32_t pair[2] = {7, 7};
    EXPECT_EQ(pane.EditorPair(0, pair), 1);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
    char buf[4];
    EXPECT_EQ(pane.GetText(buf, 4), 0);
}

TEST_F(BoxPanes, GrowingAPanePassesTheChangeToItsChildPanes) {
    auto* outer = new CPane();
    RECT r{0, 0, 300, 200};
    ASSERT_EQ(outer->CreateWithFlags(1, 0x4000, &r, frame_, frame_), 0);
    auto* inner = new CPane();
    RECT ir{10, 10, 110, 60};
    ASSERT_EQ(inner->CreateWithFlags(2, 0x4000, &ir, outer, outer), 0);
    outer->ResizeBy(40, 20);
    RECT got{};
    inner->GetFrame(&got);
    // The inner pane takes on the whole change: 100 + 40 wide and 50 + 20 high.
    EXPECT_EQ(got.right - got.left, 140);
    EXPECT_EQ(got.bottom - got.top, 70);
    // SetFrame passes on the difference too. Going from 340 back to 300 takes 40 off the inner
    // pane, which returns to 100.
    outer->SetFrame(RECT{0, 0, 300, 200});
    inner->GetFrame(&got);
    EXPECT_EQ(got.right - got.left, 100);
}

TEST_F(BoxPanes, AttachingAReadPaneCreatesItInAViewOwnerOnly) {
    CPane loose;
    CPropertyRoot notAView;
    // A plain property root is no view, so the pane is refused.
    EXPECT_EQ(loose.AttachToOwner(&notAView, 0), kErrRefused);
    auto* pane = new CPane();
    // Rectangle, view number and sizing are set before there is a window, as they would be after
    // reading; attaching must create the window and keep them.
    pane->paneRect_ = RECT{5, 5, 105, 55};
    pane->whichView_ = 7;
    pane->SetSizing(2, 4);
    ASSERT_EQ(pane->AttachToOwner(frame_, 0), 0);
    EXPECT_NE(pane->GetHWND(), nullptr);
    EXPECT_EQ(pane->WhichView(), 7);
    int16_t h = 0, v = 0;
    pane->GetSizing(&h, &v);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(pane->AttachToOwner(frame_, 0), 0);  // a second time: nothing
}

class TextBox : public CBox {
public:
    void Draw(int) override { DrawBoxText(absRect_, text.data(), static_cast<int32_t>(text.size())); }
    std::string text;
};

class TreePane : public FormPane {
public:
    void Draw(const RECT& rect) override {
        // The boxes are drawn from inside the pane's own Draw, which is how their texts reach the
        // capture.
        root.Draw(7);
        FormPane::Draw(rect);
    }
};

struct StringSink : CTextExportSink {
    void Write(const char* text, size_t length) override { out.append(text, length); }
    std::string out;
};

TEST_F(BoxPanes, PrintContentsCapturesTheTextsAsCellsAndLines) {
    auto* pane = new TreePane();
    RECT r{0, 0, 300, 200};
    ASSERT_EQ(pane->CreateWithFlags(1, 0x4000, &r, frame_, frame_), 0);
    pane->root.AttachToPane(pane, false);
    pane->root.SetBounds({0, 0, 300, 200});
    // Boxes 1 and 2 share the top 0 and become cells of one line, parted by a tab. Box 3 at 40 and
    // box 4 at 80 each start a new line.
    auto* a = AddBox<TextBox>(&pane->root, 1, {0, 0, 50, 20}, kBoxTextTop);
    a->text = "Name";
    auto* b = AddBox<TextBox>(&pane->root, 2, {100, 0, 150, 20}, kBoxTextTop);
    b->text = "Value";
    auto* c = AddBox<TextBox>(&pane->root, 3, {0, 40, 50, 60}, kBoxTextTop);
    c->text = "Next";
    auto* secret = AddBox<TextBox>(&pane->root, 4, {0, 80, 200, 100}, kBoxPassword);
    secret->text = std::string(100, 'x');
    StringSink sink;
    EXPECT_EQ(pane->PrintContents(&sink), 0);
    // The password text must not reach the sink: its 100 characters come out as 85 bullets, each
    // three bytes in UTF-8.
    std::string bullets;
    for (int i = 0; i < 85; ++i) bullets += "\xE2\x80\xA2";
    EXPECT_EQ(sink.out, "Name\tValue\r\nNext\r\n" + bullets + "\r\n");
}

}  // namespace
}  // namespace qnwtest
