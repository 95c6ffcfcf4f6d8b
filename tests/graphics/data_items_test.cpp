// The data items: text items in every text type and as a link, the link-paste task typing a
// dropped URL into a text field, the dragged-box item, and the clipboard's items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/controls/edit_pane.h"
#include "canvas.h"
#include "graphics/data_items.h"
#include "graphics/drawing/regions.h"
#include "graphics/picture.h"
#include "graphics/picture_data_item.h"
#include "graphics/transfer_data.h"
#include "image_test_support.h"
#include "platform/ui/edit.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/box.h"
#include "windows/timer_task.h"
#include "windows_fixture.h"

namespace {

// Asks the item's entry 0 for `type` and returns the bytes it wrote into a new handle. On failure
// the result is empty and the handle is freed here.
std::string ItemData(CDragItem* item, int32_t type, StatusCode* status) {
    MemHandle h = AllocHandle(0);
    *status = item->GetData(0, h, type);
    std::string out;
    if (*status == 0) {
        const std::vector<uint8_t> b = imgtest::TakeBytes(h);
        out.assign(b.begin(), b.end());
    } else {
        FreeHandle(&h);
    }
    return out;
}

// Builds an item from a copy of the text. The constructor takes the handle over and sets the
// caller's to 0, so only the item is left to dispose.
CTextItem* TextItem(const std::string& text) {
    MemHandle h = 0;
    EXPECT_EQ(HandleFromBytes(text.data(), &h, uint32_t(text.size())), 0);
    auto* item = new CTextItem(&h, nullptr);
    EXPECT_EQ(h, 0u);
    return item;
}

TEST(TextItems, LinksAndPlainTextAnswerTheirTypes) {
    const std::string link = "http://host.test/dir/page/";
    struct Case {
        std::string text;
        int32_t type;
        StatusCode status;
        std::string data;
    };
    // The record is 90 bytes, zero where nothing is written: the eight-byte signature, then at 10
    // the length of the name, 8, and at 11 the name itself.
    std::string record(90, '\0');
    std::memcpy(&record[0], "URL QNic", 8);
    record[10] = 8;
    std::memcpy(&record[11], "page.URL", 8);
    std::string utf16;
    // Low byte first with a two-byte zero at the end: nine characters make 9 * 2 + 2 = 20 bytes.
    for (char c : std::string("two words")) utf16 += std::string{c, '\0'};
    utf16 += std::string(2, '\0');
    // A link answers 19 with its last path part, the trailing slash left out. Plain text is
    // refused with 6004 for 15, 19 and 2, while 20 falls back to the text itself.
    const Case cases[] = {
        {link, 15, 0, link},
        {link, 19, 0, "page"},
        {link, 20, 0, "[InternetShortcut]\r\nURL=" + link},
        {link, 2, 0, record},
        {link, 6, 0, link},
        {"two words", 6, 0, "two words"},
        {"two words", 26, 0, "two words"},
        {"two words", 39, 0, "two words"},
        {"two words", 40, 0, utf16},
        {"two words", 20, 0, "two words"},
        {"two words", 15, 6004, ""},
        {"two words", 19, 6004, ""},
        {"two words", 2, 6004, ""},
        {"two words", 3, 6004, ""},
        {"two words", 24, 6004, ""},
    };
    for (const Case& c : cases) {
        CTextItem* item = TextItem(c.text);
        StatusCode st = 0;
        const std::string data = ItemData(item, c.type, &st);
        EXPECT_EQ(st, c.status) << c.text << " type " << c.type;
        EXPECT_EQ(data, c.data) << c.text << " type " << c.type;
        // With handle 0 GetData writes nothing and only tells whether the type can be given, so
        // its status must match the full call.
        EXPECT_EQ(item->GetData(0, 0, c.type), c.status) << c.text << " type " << c.type;
        EXPECT_EQ(item->GetData(1, 0, 6), 6005);
        item->Dispose();
    }
}

TEST(TextItems, QNdrNamesAndLinkNames) {
    const std::string name61(61, 'n'), name62(62, 'n');
    struct Case {
        std::string url;
        std::string name;
    };
    // The name gets .URL and is cut to 63 bytes: 61 + 4 = 65 loses two, leaving .U. One more byte,
    // 62, gives an empty name. A colon ends the part that is dropped, so a:b becomes b.
    const Case cases[] = {
        {"http://host.test/" + name61, name61 + ".U"},  // cut to 63 bytes
        {"http://host.test/" + name62, ""},
        {"http://host.test/a:b", "b.URL"},
    };
    for (const Case& c : cases) {
        CTextItem* item = TextItem(c.url);
        StatusCode st = 0;
        const std::string record = ItemData(item, 2, &st);
        ASSERT_EQ(st, 0) << c.url;
        ASSERT_EQ(record.size(), 90u);
        EXPECT_EQ(record.substr(0, 8), "URL QNic");
        EXPECT_EQ(std::string(&record[11], uint8_t(record[10])), c.name) << c.url;
        item->Dispose();
    }
    // a name of bytes that are no UTF-8 is cut without a torn character and the record stays 90 bytes
    std::string bad = "http://host.test/";
    for (int i = 0; i < 20; ++i) bad += "\xC3\xA9";
    bad += "\xFF\xFE";
    MemHandle name = AllocHandle(0);
    ASSERT_EQ(LinkNameFromURL(bad.data(), bad.size(), name), 0);
    // Twenty two-byte letters and the two stray bytes make 42, so the name keeps them all.
    EXPECT_EQ(GetHandleLength(name), 42u);
    FreeHandle(&name);
    EXPECT_EQ(LinkFileDescription(std::string(30, '\xC3') + "\xA9").size(), 90u);
    // the 'utxt' form of bytes that are no UTF-8 holds replacement characters
    CTextItem* item = TextItem("a\xFF");
    StatusCode st = 0;
    // The letter a and a 0, then U+FFFD low byte first, then the two-byte end. The length 6 is
    // given because a zero inside the literal would otherwise end it.
    EXPECT_EQ(ItemData(item, 40, &st), std::string("a\0\xFD\xFF\0\0", 6));
    item->Dispose();
}

TEST(TextItems, SingleLinksAndLongTexts) {
    struct Case {
        const char* text;
        bool single;
    };
    // A leading space or a second link makes the text no single link; a bare www host or a mail
    // address is enough without a scheme.
    for (const Case c : {Case{"http://host.test/x", true}, Case{"www.host.test", true}, Case{"ann@host.test", true},
                         Case{" http://host.test/x", false}, Case{"http://a.test http://b.test", false},
                         Case{"two words", false}, Case{"", false}})
        EXPECT_EQ(IsSingleLink(c.text, std::strlen(c.text)), c.single) << c.text;
    // ten megabytes of text: every text type, no link types
    std::string big(10 * 1024 * 1024, 'a');
    big[5000] = ' ';
    CTextItem* item = TextItem(big);
    StatusCode st = 0;
    EXPECT_EQ(ItemData(item, 6, &st).size(), big.size());
    EXPECT_EQ(ItemData(item, 40, &st).size(), big.size() * 2 + 2);
    EXPECT_EQ(item->GetData(0, 0, 15), 6004);
    EXPECT_EQ(item->GetData(0, 0, 2), 6004);
    item->Dispose();
}

TEST(TextItems, SourceWritesRunsAndTakesHandles) {
    CTextSource source;
    // An empty write returns 0 and starts no run, so the run's first value below is the 4 of the
    // next write, not 1.
    EXPECT_EQ(source.Write("", 0, 1, 2, 3), 0);
    EXPECT_EQ(source.Write("ab", 2, 4, 5, 6), 1);
    EXPECT_EQ(source.Write("cd", 2, 7, 8, 9), 1);
    MemHandle run = 0;
    int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(source.GetRun(0, &run, &a, &b, &c), 0);
    const std::vector<uint8_t> bytes = imgtest::TakeBytes(run);
    // Both writes share one run, which keeps the first value of the earlier one.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcd");
    EXPECT_EQ(a, 4);
    EXPECT_EQ(source.GetRun(1, &run, &a, &b, &c), -1);
    auto* copy = new CTextSource();
    source.CopyTo(copy);
    EXPECT_EQ(copy->Text(), "abcd");
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes("xyz", &h, 3), 0);
    // A refused type leaves the handle with the caller; an accepted one takes it and sets the
    // variable to 0.
    EXPECT_EQ(copy->TakeHandle(&h, 12), 1);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(copy->TakeHandle(&h, 39), 0);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(copy->DataType(), 39);
    RECT bounds{1, 2, 30, 40};
    CTextItem item(copy, &bounds);
    DragItemInfo info;
    EXPECT_EQ(item.GetItemInfo(0, nullptr, &info), 0);
    EXPECT_EQ(info.rect.right, 30);
    EXPECT_EQ(info.dataType, 39);
    EXPECT_EQ(item.GetItemInfo(1, nullptr, &info), 6005);
    EXPECT_EQ(item.GetItemInfo(0, "x", &info), 6004);
}

// While dragged, a text item outlines the shape its text covers (its bounds unless it was given
// one), inverted at the offset, so that the same call again takes the outline away.
TEST(TextItems, DragOutlineFollowsTheTextRegion) {
    const RECT bounds{10, 10, 60, 30};
    struct Case {
        const char* name;
        bool lShape;  // the first line whole, the second only up to x 30
        POINT inverted[3];
        POINT untouched[2];
    };
    // Offset by 5, 3 the bounds become 15, 13, 65, 33 with right and bottom outside, so x 64 and y
    // 32 are the last on the outline. The cut moves to 35, 23, 65, 33: 34, 28 lies just left of it
    // and 50, 22 just above it, while 50, 32 is now outside the shape.
    const Case cases[] = {
        {"bounds", false, {{15, 13}, {64, 20}, {50, 32}}, {{30, 20}, {70, 32}}},
        {"two lines", true, {{15, 13}, {34, 28}, {50, 22}}, {{50, 32}, {30, 18}}},
    };
    for (const Case& c : cases) {
        MemHandle text = 0;
        ASSERT_EQ(HandleFromBytes("first line second", &text, 17), 0);
        CTextItem item(&text, &bounds);
        ASSERT_NE(item.Region(), nullptr);
        if (c.lShape) {
            auto* region = new CRegion(&bounds);
            const RECT cut{30, 20, 60, 30};
            region->SubtractRect(&cut);
            // The region is handed over: the item uses this very object from now on and the test
            // does not delete it.
            item.SetRegion(region);
            EXPECT_EQ(item.Region(), region);
        }
        imgtest::Canvas canvas(80, 40, 0xFFFFFF, true);
        item.DrawFeedback(5, 3);
        for (const POINT& p : c.inverted) EXPECT_EQ(canvas.rgb(p.x, p.y), 0u) << c.name << " " << p.x << "," << p.y;
        for (const POINT& p : c.untouched)
            EXPECT_EQ(canvas.rgb(p.x, p.y), 0xFFFFFFu) << c.name << " " << p.x << "," << p.y;
        item.DrawFeedback(5, 3);
        EXPECT_EQ(canvas.Painted(0xFFFFFF).right, 0) << c.name;
    }
    // an item without bounds has no region
    CTextItem bare(static_cast<CTextSource*>(nullptr), nullptr);
    EXPECT_EQ(bare.Region(), nullptr);
}

TEST(LinkPaste, Prefixes) {
    struct Case {
        const char* url;
        const char* prefix;
    };
    for (const Case c : {Case{"www.quillane.test", "http://"}, Case{"ftp.quillane.test", "ftp://"},
                         Case{"nntp.quillane.test", "nntp://"}, Case{"ann@quillane.test", "mailto:"},
                         Case{"mailto:ann@quillane.test", ""}, Case{"qnp://ann@host", ""},
                         Case{"http://quillane.test", ""}})
        EXPECT_EQ(LinkPastePrefix(c.url), c.prefix) << c.url;
}

class LinkPasteField : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        RECT r{0, 0, 400, 200};
        frame_ = new qnwtest::RecordingWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        edit_ = new CEditPane();
        edit_->SetLineMode(CEditPane::kSingleLine);
        RECT e{10, 10, 390, 40};
        ASSERT_EQ(edit_->CreateControl(1, 0, &e, frame_, frame_), 0);
    }
    void TearDown() override {
        // The frame disposes of the edit pane with its children, so edit_ is not deleted on its
        // own; a test may have done this already.
        frame_->DisposeChildren();
        frame_->Close();
        WindowsTest::TearDown();
    }
    qnwtest::RecordingWin* frame_ = nullptr;
    CEditPane* edit_ = nullptr;
};

TEST_F(LinkPasteField, DroppedLinksGoInAtTheInsertionPointWithTheirScheme) {
    struct Case {
        const char* url;
        const char* typed;
    };
    for (const Case c : {Case{"www.quillane.test", "http://www.quillane.test"},
                         Case{"ftp.quillane.test", "ftp://ftp.quillane.test"},
                         Case{"nntp.quillane.test", "nntp://nntp.quillane.test"},
                         Case{"ann@quillane.test", "mailto:ann@quillane.test"},
                         Case{"mailto:ann@quillane.test", "mailto:ann@quillane.test"},
                         Case{"qnp://ann@host", "qnp://ann@host"}}) {
        // The insertion point sits between the two marks, so the result shows that the link went
        // in there and replaced nothing.
        edit_->SetText("<>", 2);
        edit_->SetSelection(1, 1);
        MemHandle url = 0;
        ASSERT_EQ(HandleFromBytes(c.url, &url, uint32_t(std::strlen(c.url))), 0);
        new CLinkPasteTask(&url, edit_);
        RunDueTasks();
        EXPECT_EQ(edit_->WholeText(), std::string("<") + c.typed + ">") << c.url;
    }
    // a link item makes the task when asked for 'QNcf' with the field's reference in 4 bytes
    edit_->SetText("", 0);
    CTextItem* link = TextItem("www.quillane.test");
    const uint32_t token = RegisterLinkPasteTarget(edit_);
    MemHandle request = 0;
    ASSERT_EQ(HandleFromBytes(&token, &request, 4), 0);
    // For type 3 the handle is input, not output: it carries the token that names the field.
    EXPECT_EQ(link->GetData(0, request, 3), 0);
    FreeHandle(&request);
    // The item is gone before the task runs, so the task must not depend on it.
    link->Dispose();
    RunDueTasks();
    EXPECT_EQ(edit_->WholeText(), "http://www.quillane.test");
    // a reference to no field, or a handle of another size, makes no task
    CTextItem* item = TextItem("www.quillane.test");
    uint32_t none = 999;
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes(&none, &h, 4), 0);
    EXPECT_EQ(item->GetData(0, h, 3), 6004);
    FreeHandle(&h);
    ASSERT_EQ(HandleFromBytes("12345678", &h, 8), 0);
    EXPECT_EQ(item->GetData(0, h, 3), 6004);
    FreeHandle(&h);
    // Here handle 0 is no mere query as with the text types: without a token type 3 is refused.
    EXPECT_EQ(item->GetData(0, 0, 3), 6004);
    item->Dispose();
}

TEST_F(LinkPasteField, TheTaskLetsGoOfAFieldThatIsGone) {
    MemHandle url = 0;
    ASSERT_EQ(HandleFromBytes("www.quillane.test", &url, 17), 0);
    new CLinkPasteTask(&url, edit_);
    EXPECT_EQ(url, 0u);
    // Destroys the edit pane while the task is pending; edit_ dangles from here on and must not be
    // used.
    frame_->DisposeChildren();
    RunDueTasks();  // runs, finds no field, deletes itself (the leak checker sees it)
    SUCCEED();
}

class TestBox : public CBox {
public:
    void Draw(int) override { drawn = IsDrawingDragImage(); }
    bool drawn = false;
};

TEST(DataItems, DraggedBoxHandsOverItsStreamAndImage) {
    TestBox box;
    box.SetBounds(RECT{5, 5, 25, 15});
    box.UpdateAbsoluteRects();
    auto* stream = new CPropListStream();
    ASSERT_EQ(stream->WriteProperty(1, "ab", 2, 1), 0);
    ASSERT_EQ(stream->WriteTerminator(), 0);
    // The expected bytes are copied out first, because the stream is then handed to the item.
    MemHandle expected = AllocHandle(0);
    ASSERT_EQ(stream->CopyToHandle(expected), 0);
    auto* item = new CPictureDragItem(stream, POINT{7, 7}, &box);
    // The constructor has already drawn the box into the drag image, and it switches the mode off
    // again before returning.
    EXPECT_TRUE(box.drawn);
    EXPECT_FALSE(IsDrawingDragImage());
    EXPECT_TRUE(item->HasDragImage());
    StatusCode st = 0;
    const std::string data = ItemData(item, 22, &st);
    EXPECT_EQ(st, 0);
    const std::vector<uint8_t> want = imgtest::TakeBytes(expected);
    EXPECT_EQ(data, std::string(want.begin(), want.end()));
    EXPECT_EQ(item->GetData(0, 0, 6), 6004);
    EXPECT_EQ(item->GetData(1, 0, 22), 6005);
    DragItemInfo info;
    ASSERT_EQ(item->GetItemInfo(0, nullptr, &info), 0);
    EXPECT_EQ(info.dataType, 22);
    EXPECT_EQ(info.rect.right - info.rect.left, 20);
    item->Dispose();
}

TEST(DataItems, ClipboardItemsAreTheRealItems) {
    CDragItem* text = MakeClipboardTextItem("http://host.test/a/");
    // dynamic_cast gives null for another class as well as for a null item; the calls below need a
    // real one.
    ASSERT_NE(dynamic_cast<CTextItem*>(text), nullptr);
    EXPECT_EQ(text->HasKind(15), 1);
    EXPECT_EQ(text->HasKind(6), 1);
    text->Dispose();
    CDragItem* bmp = MakeClipboardDataItem(10, "BMxx");
    EXPECT_NE(dynamic_cast<CPictureDataItem*>(bmp), nullptr);
    bmp->Dispose();
    CDragItem* png = MakeClipboardDataItem(24, "png bytes");
    EXPECT_NE(dynamic_cast<CHandleDataItem*>(png), nullptr);
    // A handle item made with type 24 answers that type and has no text form.
    EXPECT_EQ(png->HasKind(24), 1);
    EXPECT_EQ(png->HasKind(6), 0);
    png->Dispose();
}

}  // namespace
