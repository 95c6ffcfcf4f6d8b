// Buttons with icons: where icon and caption go, the best size, the fixed icon box of tool-bar
// buttons, the run-time and document buttons, and the drag items' defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bar_drawing_fixture.h"
#include "fields/button.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/objects/prop_list_stream.h"
#include "support/test_support.h"
#include "windows/command_handler.h"
#include "support/test_images.h"
#include "windows/drag_item.h"

namespace {

// Checks how buttons lay out icon and caption, what size they ask for, and what they show, post
// and save. IconButtons supplies one test picture by id, and Make builds a button with a known
// content rectangle. Expected positions come from the caption size that CalcTextRect measures, so
// they hold for whatever font is in use. Command tests must drain the event queue before reading
// the recorder, and the accelerator test clears a shared list before and after. The drag item
// tests stand apart and need no drawing.
constexpr int16_t kIcon = 9300;  // a 12 x 12 picture

bool TestImages(int16_t id, std::vector<uint8_t>* out) {
    // Any other id is refused, which is how the tests get a missing icon with 9999. An empty or
    // unreadable file also counts as missing.
    if (id != kIcon) return false;
    const std::string bytes = qntest::ReadFileBytes(std::string(QN_FIXTURES_DIR) + "/../../resources/images/radio_on.png");
    out->assign(bytes.begin(), bytes.end());
    return !out->empty();
}

class IconButtons : public bartest::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        images_ = std::make_unique<qntest::TestImages>(&TestImages);
    }
    void TearDown() override {
        // The picture source goes before the base fixture is torn down, in reverse order of SetUp.
        images_.reset();
        DrawingTest::TearDown();
    }
    // A button whose content rectangle is (2, 2, 102, 62), with a caption.
    static void Make(CButton* b, const char* caption, int16_t icon) {
        b->Init(0, 1, RECT{0, 0, 104, 64});
        // Brings the absolute rectangles up to date with the new frame before ContentRect is used.
        // The frame of 104 x 64 leaves 100 x 60 inside a border of 2.
        b->UpdateAbsoluteRects();
        b->SetData(caption, static_cast<int32_t>(std::char_traits<char>::length(caption)));
        b->resourceId_ = icon;
    }
    std::unique_ptr<qntest::TestImages> images_;
};

int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }

TEST_F(IconButtons, CaptionBelowTheIconBothCentred) {
    CButton b;
    Make(&b, "OK", kIcon);
    const RECT R = b.ContentRect();
    ASSERT_EQ(W(R), 100);
    ASSERT_EQ(H(R), 60);
    RECT T{};
    b.CalcTextRect(R, &T);
    ASSERT_GT(W(T), 0);
    RECT icon{}, caption{};
    b.LayoutIconAndCaption(R, &icon, &caption);
    EXPECT_EQ(W(icon), 12);
    EXPECT_EQ(H(icon), 12);
    EXPECT_EQ(icon.left, R.left + (100 - 12) / 2);
    // Icon, a gap of 3 and caption are centred as one block. With a caption 15 high the block is
    // 30, so the icon starts (60 - 30) / 2 = 15 below the top.
    const int S = 12 + 3 + H(T);
    EXPECT_EQ(icon.top, R.top + (60 - S) / 2);
    EXPECT_EQ(caption.top, icon.bottom + 3);
    EXPECT_EQ(H(caption), H(T));
    EXPECT_EQ(caption.left, R.left + (100 - W(T)) / 2);
}

TEST_F(IconButtons, CaptionRightOfTheIconCentredOrFromFivePixels) {
    CButton b;
    Make(&b, "OK", kIcon);
    // Position 0 puts the caption to the right of the icon; the test above used the default, which
    // is below.
    b.btnTextPosition_ = 0;
    const RECT R = b.ContentRect();
    RECT T{};
    b.CalcTextRect(R, &T);
    RECT icon{}, caption{};
    b.LayoutIconAndCaption(R, &icon, &caption);
    const int S = 12 + 3 + W(T);
    EXPECT_EQ(icon.left, R.left + (100 - S) / 2);
    EXPECT_EQ(caption.left, icon.right + 3);
    EXPECT_EQ(icon.top, R.top + (60 - 12) / 2);
    // Without centring the row starts 5 pixels in, so the caption begins at 5 + 12 + 3 = 20 from
    // the left.
    b.SetCentred(false);
    b.LayoutIconAndCaption(R, &icon, &caption);
    EXPECT_EQ(icon.left, R.left + 5);
    EXPECT_EQ(caption.left, R.left + 5 + 12 + 3);
}

TEST_F(IconButtons, MissingIconLeavesTheCaptionAloneAndNarrowButtonsNothing) {
    CButton b;
    Make(&b, "OK", 9999);
    RECT icon{}, caption{};
    b.LayoutIconAndCaption(b.ContentRect(), &icon, &caption);
    EXPECT_EQ(W(icon), 0);
    RECT T{};
    b.CalcTextRect(b.ContentRect(), &T);
    // With no icon the gap goes too, and the caption is centred by its own width.
    EXPECT_EQ(caption.left, b.ContentRect().left + (100 - W(T)) / 2);
    // A rectangle 3 pixels wide has room for neither, and both results come back empty.
    b.LayoutIconAndCaption(RECT{0, 0, 3, 40}, &icon, &caption);
    EXPECT_EQ(W(caption), 0);
    EXPECT_EQ(W(icon), 0);
}

TEST_F(IconButtons, BestSizeAddsElevenBesideAndThreeBelowPlusTwoForAFrame) {
    CButton b;
    Make(&b, "Settings", kIcon);
    RECT T{};
    b.CalcTextRect(b.ContentRect(), &T);
    RECT best{0, 0, 0, 0};
    b.btnTextPosition_ = 0;
    ASSERT_TRUE(b.GetBestSize(&best, 6, 4));
    // For a caption 50 wide this is 50 + 12 + 11 + 6 + 2 = 81. The 6 and 4 passed in are added to
    // width and height, and the taller of icon and caption sets the height.
    EXPECT_EQ(W(best), W(T) + 12 + 11 + 6 + 2);
    EXPECT_EQ(H(best), std::max(H(T), 12) + 4);
    b.btnTextPosition_ = 1;
    ASSERT_TRUE(b.GetBestSize(&best, 6, 4));
    EXPECT_EQ(H(best), H(T) + 12 + 3 + 4);
    EXPECT_EQ(W(best), std::max(W(T), 12) + 6 + 2);
    // Attribute 0x20 removes the frame, and with it the 2 extra pixels of width.
    b.SetAttrs(b.Attrs() | 0x20);  // frameless
    ASSERT_TRUE(b.GetBestSize(&best, 6, 4));
    EXPECT_EQ(W(best), std::max(W(T), 12) + 6);
}

TEST_F(IconButtons, ToolBarButtonsUseTheirFixedIconBoxAndHideCaptionsByDefault) {
    CButton b;
    Make(&b, "OK", kIcon);
    EXPECT_TRUE(b.ShowsText());
    // State flag 0x4 makes this a tool-bar button, which hides its caption until option 0x1 is set
    // further down.
    b.SetStateFlag(0x4, true);
    EXPECT_FALSE(b.ShowsText());
    b.SetIconSize(32, 32);
    // The icon box has the size that was set, 32, though the picture is 12 wide. Without a picture
    // there is no box at all.
    EXPECT_EQ(W(b.GetIconRect()), 32);
    b.resourceId_ = 9999;
    EXPECT_EQ(W(b.GetIconRect()), 0);
    b.tbbOptions_ = 0x1;
    EXPECT_TRUE(b.ShowsText());
    b.SetToolTip("Tip (Ctrl+T)", true);
    // Option 0x20 is the inverse of the second argument: clear after true, set after false.
    EXPECT_EQ(b.tbbOptions_ & 0x20, 0);
    char text[64] = {};
    // The text is built from the returned length, and 63 leaves one place free in the buffer.
    EXPECT_EQ(std::string(text, static_cast<size_t>(b.GetToolTipText(text, 63))), "Tip (Ctrl+T)");
    b.SetToolTip("Tip", false);
    EXPECT_EQ(b.tbbOptions_ & 0x20, 0x20);
}

TEST_F(IconButtons, RunTimeAndDocumentButtonsPostTheirCommands) {
    CDynamicTBButton dynamic(11005, 4242, true);
    EXPECT_TRUE(dynamic.Removable());
    // IsClass answers true for more than one number, here 98 and 35, and for the document button
    // 110 and 46.
    EXPECT_TRUE(dynamic.IsClass(98));
    EXPECT_TRUE(dynamic.IsClass(35));
    EXPECT_EQ(dynamic.resourceId_, 11005);
    dynamic.SetID(12);
    dynamic.Activate();
    COpenDocumentButton document;
    document.formId_ = 77;
    EXPECT_TRUE(document.IsClass(110));
    EXPECT_TRUE(document.IsClass(46));
    document.Activate();
    // Activate posts its command instead of running it, so the recorder is complete only after the
    // queue is drained.
    DrainEventQueue();
    EXPECT_EQ(recorder_.commands, (std::vector<int32_t>{4242, 609}));
    // The values pair with the commands above: 4242 carries the id 12 set by SetID, and 609
    // carries the document button's form id 77.
    EXPECT_EQ(recorder_.values, (std::vector<intptr_t>{12, 77}));
    EXPECT_FALSE(CDynamicTBButton().Removable());
}

// The ids of the records a box writes.
std::vector<int32_t> WrittenIds(CBox* box) {
    // Writes the properties to a fresh stream and lists the record ids in the order they are
    // visited. The callback captures nothing, so the vector reaches it through the user pointer.
    CPropListStream stream;
    stream.Reset();
    EXPECT_EQ(box->WriteProperties(&stream), 0);
    std::vector<int32_t> ids;
    stream.ForEachRecord(
        [](int32_t id, const void*, int32_t, int32_t, void* user) {
            static_cast<std::vector<int32_t>*>(user)->push_back(id);
            return 0;
        },
        &ids);
    return ids;
}

bool Has(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(IconButtons, ToolBarCaptionsAreNotSavedWhileAcceleratorsExist) {
    FreeAcceleratorList();  // none left by an earlier test
    CButton form, bar;
    Make(&form, "Save", kIcon);
    Make(&bar, "Save", kIcon);
    bar.SetStateFlag(0x4, true);
    CUrlButton url;
    url.Init(0, 2, RECT{0, 0, 40, 40});
    url.SetData("Link", 4);
    url.SetStateFlag(0x4, true);
    EXPECT_TRUE(Has(WrittenIds(&bar), 9));
    AcceleratorEntry entry;
    entry.flags = kAccelControl;
    entry.key = 's';
    entry.commandId = 3;
    ASSERT_TRUE(AddAcceleratorEntry(entry));
    // One accelerator entry is enough to keep record 9, the caption, out of a tool-bar button's
    // data, while record 12 is still written. The plain button and the URL button keep theirs, the
    // latter even with flag 0x4.
    EXPECT_FALSE(Has(WrittenIds(&bar), 9));
    EXPECT_TRUE(Has(WrittenIds(&bar), 12));
    EXPECT_TRUE(Has(WrittenIds(&form), 9));
    EXPECT_TRUE(Has(WrittenIds(&url), 9));
    // The list is shared beyond this test, so it is emptied again.
    FreeAcceleratorList();
    char text[16] = {};
    // Leaving the caption out of the stream does not clear it in the button.
    EXPECT_EQ(std::string(text, static_cast<size_t>(bar.GetData(text, 15))), "Save");
    // Outside the design state a button has no editor.
    EXPECT_EQ(bar.CreateEditor(), nullptr);
}

TEST(DragItems, BaseDefaultsAndTextItems) {
    CTextDragItem item;
    EXPECT_EQ(item.GetItemCount(), 0);
    const int32_t first = item.AddItem(RECT{1, 2, 3, 4});
    // Text is set by the reference AddItem returned, while the queries below take the item's
    // index, 0.
    item.SetText(first, 15, "http://x");
    EXPECT_EQ(item.HasKind(15), 1);
    EXPECT_EQ(item.HasKind(19), 0);
    std::string text;
    EXPECT_TRUE(GetDragItemText(&item, 0, 15, &text));
    EXPECT_EQ(text, "http://x");
    EXPECT_FALSE(GetDragItemText(&item, 0, 19, &text));
    // Two different answers: 6004 when the item lacks that kind, 6005 when there is no such item.
    EXPECT_EQ(item.GetData(0, 0, 19), 6004);
    EXPECT_EQ(item.GetData(1, 0, 15), 6005);
    DragItemInfo info;
    EXPECT_EQ(item.GetItemInfo(0, nullptr, &info), 0);
    EXPECT_EQ(info.rect.right, 3);
    // The second argument must be null; anything else is refused with 6005, even for an item that
    // exists.
    EXPECT_EQ(item.GetItemInfo(0, &info, &info), 6005);
    // The base: one item, the kinds its data is given in, and an emptied record for item 0 only.
    struct Plain : CDragItem {
        StatusCode GetData(int32_t, MemHandle, int32_t kind) override { return kind == 42 ? 0 : 6004; }
    } plain;
    EXPECT_EQ(plain.GetItemCount(), 1);
    // Plain overrides GetData alone, so the base must get its answer from there: status 0 for kind
    // 42 means present, 6004 for kind 43 means absent.
    EXPECT_EQ(plain.HasKind(42), 1);
    EXPECT_EQ(plain.HasKind(43), 0);
    EXPECT_EQ(plain.HasData(0), 1);
    EXPECT_EQ(plain.HasData(1), 0);
    EXPECT_FALSE(plain.HasDragImage());
    // The fields are filled first, so that the zeros after the clearing call prove it emptied
    // them.
    info.rect = RECT{5, 5, 9, 9};
    info.drawing = AllocHandle(8);
    info.last = 3;
    EXPECT_EQ(plain.ClearItemInfo(1, &info), 6005);
    EXPECT_EQ(plain.ClearItemInfo(0, &info), 0);
    EXPECT_EQ(info.rect.right, 0);
    EXPECT_EQ(info.drawing, 0u);
    EXPECT_EQ(info.last, 0);
    EXPECT_EQ(plain.GetItemInfo(0, &info, &info), 6005);
}

}  // namespace
