// List panes: texts in and out, records of a fixed size selected by their bytes, data words, the
// unsupported read size, the pop-up list's end commands, owner-drawn items and prefix selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/controls/list_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/input.h"
#include "platform/ui/listbox.h"
#include "platform/ui/testhooks.h"
#include "frame_fixture.h"

namespace qnwtest {
namespace {

// Drives list panes through their three kinds of item: texts, eight-byte records and four-byte
// data words. Each test makes its list with Make, fills it, selects by index, text or value, and
// reads the selection back through GetData or GetSelection. Commands of pop-up lists travel
// through the event queue, so those tests drain it before they look at the handler. The two fields
// here fill eight bytes without padding, which lets a record be matched by its bytes.
struct Record {
    int32_t a;
    int32_t b;
};

// Notes what each drawing call was given instead of painting, so a test can compare order,
// selection, height and data after an update.
class DrawingList : public CListPane {
public:
    void DrawItem(bool selected, const RECT& rect, int, int32_t index, const void* data, int32_t size) override {
        drawn.push_back(index);
        if (selected) selectedDrawn.push_back(index);
        heights.push_back(rect.bottom - rect.top);
        // Only four-byte items are decoded; eight-byte records leave the values list empty.
        // Copying the bytes asks nothing of the pointer's alignment.
        if (size == 4 && data) {
            int32_t v = 0;
            std::memcpy(&v, data, 4);
            values.push_back(v);
        }
    }
    std::vector<int32_t> drawn, selectedDrawn, heights, values;
};

class ListPanes : public FrameTest {
protected:
    // Creates the list in the fixture's frame, with the data size set before the control exists.
    // Commands go to the frame unless another handler is given.
    template <class T = CListPane>
    T* Make(uint32_t flags, int32_t dataSize = 4, CCommandHandler* next = nullptr) {
        auto* p = new T();
        p->SetDataSize(dataSize);
        RECT r{10, 10, 210, 110};
        EXPECT_EQ(p->CreateControl(1, flags, &r, frame_, next ? next : frame_, nullptr), 0);
        EXPECT_EQ(r.left, 11);  // one pixel in from the left
        return p;
    }
};

TEST_F(ListPanes, TextsGoInAndComeBackAsUtf8) {
    CListPane* p = Make(CListPane::kTexts);
    EXPECT_EQ(p->AddText("Red"), 0);
    // The first byte is the length, so no closing zero is needed.
    const unsigned char blue[] = {4, 'B', 'l', 'u', 'e'};
    EXPECT_EQ(p->AddPText(blue), 1);
    // Index 99 lies past the end, so the text lands at index 2. The nine bytes given reach beyond
    // the zero, yet only the five before it are kept.
    p->SetItem(99, 0, "Gr\xC3\xBCn\0tail", 9);  // at most up to the zero byte, appended
    EXPECT_EQ(p->GetCount(), 3);
    char out[16] = {};
    EXPECT_EQ(p->GetItem(2, 0, out, sizeof out), 5);
    EXPECT_EQ(std::string(out, 5), "Gr\xC3\xBCn");
    EXPECT_EQ(p->GetItem(1, 0, out, 2), 2);  // cut to the size
    EXPECT_EQ(p->GetItem(7, 0, out, sizeof out), 0);
    // the current index of a text list is its data
    const int16_t index = 1;
    // The index goes in as two bytes and comes out below as four.
    p->SetData(&index, 2);
    int32_t got = -1;
    EXPECT_EQ(p->GetData(&got, 4), 4);
    EXPECT_EQ(got, 1);
}

TEST_F(ListPanes, SelectTextTakesAPrefixIgnoringCaseOrClearsTheSelection) {
    CListPane* p = Make(CListPane::kTexts);
    for (const char* t : {"Red", "Blue", "Black"}) p->AddText(t);
    // "Blue" at 1 and "Black" at 2 both begin with these letters; the first one wins.
    EXPECT_EQ(p->SelectText("bl"), 1);
    EXPECT_EQ(p->CurrentIndex(), 1);
    EXPECT_EQ(p->SelectText("Gr"), -1);
    EXPECT_EQ(p->CurrentIndex(), -1);
    // A value no step would produce, so a write without a current item would show.
    int32_t got = 7;
    EXPECT_EQ(p->GetData(&got, 4), 0);  // no current item
    EXPECT_EQ(got, 7);
}

TEST_F(ListPanes, RecordsOfEightBytesAreSelectedByTheirBytes) {
    auto* p = Make<DrawingList>(CListPane::kOwnerDrawn, 8);
    const Record records[] = {{1, 2}, {3, 4}, {5, 6}};
    // The index passed is 0 each time, yet the list grows at its end: {3, 4} is found at 1 and {5,
    // 6} at 2 below.
    for (const Record& r : records) p->SetItem(0, 0, &r, 8);
    const Record second{3, 4};
    p->SetData(&second, 8);
    EXPECT_EQ(p->CurrentIndex(), 1);
    Record back{};
    EXPECT_EQ(p->GetData(&back, 8), 8);
    EXPECT_EQ(back.a, 3);
    EXPECT_EQ(back.b, 4);
    const Record unknown{9, 9};
    // Bytes that match no record clear the selection rather than leave the old one.
    p->SetData(&unknown, 8);
    EXPECT_EQ(p->CurrentIndex(), -1);
    Record item{};
    EXPECT_EQ(p->GetItem(2, 0, &item, 8), 8);
    EXPECT_EQ(item.a, 5);
    // a size the list does not keep is logged and given back without writing
    p->SetData(&second, 8);
    char three[3] = {'x', 'y', 'z'};
    EXPECT_EQ(p->GetData(three, 3), 3);
    EXPECT_EQ(std::string(three, 3), "xyz");
    bool logged = false;
    for (const std::string& line : LogLines())
        if (line.find("CListPane::GetData unsupported len 3") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    p->ResetContent();  // frees every record first
    EXPECT_EQ(p->GetCount(), 0);
}

TEST_F(ListPanes, DataWordsSelectByValueAndDrawThroughDrawItem) {
    auto* p = Make<DrawingList>(CListPane::kOwnerDrawn);
    p->EnsureItemCount(3);
    EXPECT_EQ(p->GetCount(), 3);
    // The words 100 to 102 differ from the indexes 0 to 2, so selecting 102 can only succeed by
    // value.
    for (int32_t i = 0; i < 3; ++i) p->SetItemData(i, 100 + i);
    const int32_t want = 102;
    p->SetData(&want, 4);
    EXPECT_EQ(p->CurrentIndex(), 2);
    int16_t small = 0;
    EXPECT_EQ(p->GetData(&small, 2), 2);
    EXPECT_EQ(small, 102);
    p->SetItemSize(200, 20);
    p->Invalidate();
    // Paints at once instead of waiting for the message loop, so the vectors are filled before
    // they are compared.
    UpdateWindow(p->GetHWND());
    EXPECT_EQ(p->drawn, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p->selectedDrawn, (std::vector<int32_t>{2}));
    EXPECT_EQ(p->heights, (std::vector<int32_t>{20, 20, 20}));
    EXPECT_EQ(p->values, (std::vector<int32_t>{100, 101, 102}));
    // When one text is the beginning of the other, the shorter sorts first.
    EXPECT_EQ(p->CompareData("ab", 2, "abc", 3), -1);
    // Bytes compare as unsigned: 0xFF is 255 and comes after "a", where a signed char would make
    // it -1 and put it before.
    EXPECT_EQ(p->CompareData("\xFF", 1, "a", 1), 1);
    EXPECT_EQ(p->CompareData("ab", 2, "ab", 2), 0);
}

TEST_F(ListPanes, PopupListEndsOnceWithEnterScrollLockOrEscape) {
    struct Case {
        int key;
        int32_t command;
    } cases[] = {{VK_RETURN, 251}, {145, 251}, {VK_ESCAPE, 255}};
    for (const Case& c : cases) {
        RecordingHandler owner;
        CListPane* p = Make(CListPane::kTexts | CListPane::kPopup, 4, &owner);
        p->AddText("a");
        p->Focus();
        SendMessageW(p->GetHWND(), WM_KEYDOWN, static_cast<WPARAM>(c.key), 0);
        SendMessageW(p->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);  // a second key sends nothing more
        EXPECT_TRUE(owner.commands.empty());  // through the queue
        // Delivers the queued command. Comparing the whole vector also proves that the second key
        // added none.
        DrainEventQueue();
        EXPECT_EQ(owner.commands, std::vector<int32_t>{c.command}) << c.key;
        p->Dispose();
    }
    // losing the focus cancels
    RecordingHandler owner;
    CListPane* p = Make(CListPane::kTexts | CListPane::kPopup, 4, &owner);
    SetFocus(p->GetHWND());
    qnui::PumpMessages();
    // Without the focus really in the list, moving it away would prove nothing, so the test stops
    // here if it is elsewhere.
    ASSERT_EQ(GetFocus(), p->GetHWND());
    SetFocus(frame_->GetHWND());
    qnui::PumpMessages();
    DrainEventQueue();
    EXPECT_EQ(owner.commands, std::vector<int32_t>{255});
    // a list disposed of before its end is delivered sends nothing
    RecordingHandler late;
    CListPane* q = Make(CListPane::kTexts | CListPane::kPopup, 4, &late);
    SendMessageW(q->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    q->Dispose();
    DrainEventQueue();
    EXPECT_TRUE(late.commands.empty());
}

TEST_F(ListPanes, MultipleSelectionReportsItsItems) {
    CListPane* p = Make(CListPane::kTexts | CListPane::kMultiple);
    for (const char* t : {"a", "b", "c", "d"}) p->AddText(t);
    p->Select(1, true);
    // Both ends belong to the range: item 1 from the line above plus 2 and 3 make three.
    p->SelectRange(2, 3, true);
    EXPECT_EQ(p->GetSelectionCount(), 3);
    int32_t items[8] = {};
    EXPECT_EQ(p->GetSelection(items, 8), 3);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[2], 3);
    p->Select(2, false);
    EXPECT_EQ(p->GetSelectionCount(), 2);
    p->DeleteItem(0);
    EXPECT_EQ(p->GetCount(), 3);
}

}  // namespace
}  // namespace qnwtest
