// Older form templates made of typed records: each record kind written out byte by byte from the
// record layout, read into a header and into a box tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "runtime/encoding/codepage_registry.h"
#include "windows/form_template.h"
#include "windows/record_template.h"

namespace qnwtest {
namespace {

using Bytes = std::vector<uint8_t>;

// Assembles old templates as byte vectors and feeds them to the header reader, the record reader
// and the box tree builder. A template starts with an 8-byte signature, goes on with records of
// type, length and body, and ends with the bytes FF FF 00 00. Numbers are written high byte first
// into space the caller has already made. The body helpers return fixed layouts, Record frames
// them, and Build runs the result into the fixture's pane.
void Put16(Bytes* b, size_t at, int v) {
    (*b)[at] = static_cast<uint8_t>((v >> 8) & 0xFF);
    (*b)[at + 1] = static_cast<uint8_t>(v & 0xFF);
}
// Writes the high half first; -5 becomes FF FF FF FB. The masks keep the sign from spilling over.
void Put32(Bytes* b, size_t at, int32_t v) {
    Put16(b, at, (v >> 16) & 0xFFFF);
    Put16(b, at + 2, v & 0xFFFF);
}

// A record: type, length, body, and a pad byte after an odd body.
void Record(Bytes* out, int type, const Bytes& body) {
    const size_t at = out->size();
    // Makes room for the four bytes of type and length, since Put16 writes only into existing
    // bytes.
    out->resize(at + 4);
    Put16(out, at, type);
    // The length leaves out the pad byte: a body of 5 bytes is written with length 5 and takes 6
    // bytes in the stream.
    Put16(out, at + 2, static_cast<int>(body.size()));
    out->insert(out->end(), body.begin(), body.end());
    if (body.size() & 1) out->push_back(0xEE);
}

// Has the shape of a record of type 0 and length 4, but is not followed by padding.
Bytes Signature() { return {0, 0, 0, 4, 'S', 'R', 'S', '!'}; }

// The header record: title, the rectangle (top, left, bottom, right) in points, percentage p.
Bytes HeaderBody(const std::string& title, int top, int left, int bottom, int right, int p) {
    // The title's length is at offset 2 and its text from offset 3, so it may have at most 31
    // characters before it runs into the value at 34.
    Bytes b(68, 0);
    b[2] = static_cast<uint8_t>(title.size());
    std::memcpy(b.data() + 3, title.data(), title.size());
    Put16(&b, 34, 0x1111);  // values nothing uses
    Put16(&b, 36, 0x2222);
    // These two bytes are in the opposite order to the rest of the body: 0x34 0x12 reads as
    // 0x1234.
    b[38] = 0x34;  // value 249, low byte first
    b[39] = 0x12;
    Put16(&b, 50, 0x3333);
    Put16(&b, 52, top);
    Put16(&b, 54, left);
    Put16(&b, 56, bottom);
    Put16(&b, 58, right);
    b[60] = static_cast<uint8_t>(p);
    Put16(&b, 64, 21400);
    return b;
}

// The cases fill this by position, so the order of the members is part of every call. Coordinates
// are in points, in the order top, left, bottom, right.
struct FieldSpec {
    int id, oldType, top, left, bottom, right;
    uint32_t attrs;
    int resource, font, fontSize;
};

// The 32 attribute bits are stored in two separate places, the low half at offset 16 and the high
// half at 32. For 0x0001A8A0 these are 0xA8A0 and 0x0001.
Bytes FieldBody(const FieldSpec& f) {
    Bytes b(40, 0);
    Put16(&b, 0, f.id);
    b[2] = static_cast<uint8_t>(f.oldType);
    Put16(&b, 4, f.top);
    Put16(&b, 6, f.left);
    Put16(&b, 8, f.bottom);
    Put16(&b, 10, f.right);
    Put16(&b, 16, static_cast<int>(f.attrs & 0xFFFF));
    Put16(&b, 18, f.resource);
    Put16(&b, 20, f.font);
    Put16(&b, 22, f.fontSize);
    Put16(&b, 32, static_cast<int>(f.attrs >> 16));
    return b;
}

// Carries a 16-bit value at offset 2 and a 32-bit one at offset 4; the rest stays zero.
Bytes ValueBody(int v16, int32_t v32) {
    Bytes b(16, 0);
    Put16(&b, 2, v16);
    Put32(&b, 4, v32);
    return b;
}

// A length byte and the text, so at most 255 characters. A text of even length gives an odd body,
// which Record then pads.
Bytes TextBody(const std::string& text) {
    Bytes b(1, static_cast<uint8_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Expected positions go through the same conversion as the reader's, so the tests hold at other
// screen resolutions too.
int Px(int points, bool vertical) { return RecordTemplatePixels(points, vertical); }

class OlderTemplates : public BoxTest {
protected:
    StatusCode Build(const Bytes& bytes) {
        return BuildBoxTreeFromBytes(&pane.root, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

TEST_F(OlderTemplates, HeaderRecordGivesBoundsTitleAndValues) {
    InitCodePageList();
    Bytes t = Signature();
    Record(&t, 1, HeaderBody("Old Form", 40, 40, 340, 440, 51));
    t.insert(t.end(), {0xFF, 0xFF, 0, 0});
    // Kind 2 is the answer for this signature followed by records.
    EXPECT_EQ(DetectTemplateKind(t.data(), static_cast<uint32_t>(t.size())), 2);
    FormTemplateHeader h;
    ASSERT_EQ(ReadFormTemplateHeaderFromBytes(t.data(), static_cast<uint32_t>(t.size()), &h), 0);
    // The frame's allowance comes off right and bottom before the scaling; the result starts at 0.
    const int w = Px(426, false) - Px(40, false), hgt = Px(325, true) - Px(40, true);
    // The stored left edge of 40 is not kept: the bounds begin at 0 and carry only the size. The
    // allowance is 14 points on the right (440 to 426) and 15 at the bottom (340 to 325).
    EXPECT_EQ(h.bounds.left, 0);
    EXPECT_EQ(h.bounds.top, 0);
    EXPECT_EQ(h.bounds.right, w);
    EXPECT_EQ(h.bounds.bottom, hgt);
    // The literal numbers hold only at 96 pixels per inch. There 426 points are 568 pixels and 40
    // points are 53, which gives the width of 515.
    if (Px(72, false) == 96 && Px(72, true) == 96) {
        EXPECT_EQ(h.bounds.right, 515);
        EXPECT_EQ(h.bounds.bottom, 380);
        EXPECT_EQ(h.position19, 190);  // 380 * 50 / 100
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h.title + 1), h.title[0]), "Old Form");
    EXPECT_EQ(h.value24, 21400);
    EXPECT_EQ(h.value249, 0x1234);
    EXPECT_EQ(h.frameFlags, 377);
    EXPECT_EQ(h.value88, 0);
    // Code page 10000 is Mac Roman on Windows.
    EXPECT_EQ(h.codePage, 10000);
    EXPECT_EQ(h.rulesDeferred, 0);
}

TEST_F(OlderTemplates, BadRecordTemplatesAreRefusedWithoutTouchingTheHeader) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes noHeader = Signature();
    Bytes wrongSecond = Signature();
    Record(&wrongSecond, 2, Bytes(40, 0));
    Bytes shortHeader = Signature();
    // The record announces 68 bytes but only three follow.
    shortHeader.insert(shortHeader.end(), {0, 1, 0, 68, 1, 2, 3});
    Bytes smallHeader = Signature();
    Record(&smallHeader, 1, Bytes(20, 0));
    const Case cases[] = {{"signature only", noHeader},
                          {"second record not the header", wrongSecond},
                          {"header cut short", shortHeader},
                          {"header body too small", smallHeader}};
    for (const Case& c : cases) {
        FormTemplateHeader h;
        // A marker value: a refused template must leave the caller's header as it was.
        h.value24 = 77;
        EXPECT_EQ(ReadFormTemplateHeaderFromBytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &h), -1)
            << c.what;
        EXPECT_EQ(h.value24, 77) << c.what;
    }
}

TEST_F(OlderTemplates, ReaderPadsOddBodiesButNeverTheSignature) {
    Bytes t = Signature();
    // If the pad byte were not skipped, the next type would be read as 0xEE00 instead of 7.
    Record(&t, 4, TextBody("abcd"));  // five bytes: one pad byte follows
    Record(&t, 7, {9, 8});
    CHandleStream stream;
    ASSERT_EQ(stream.SetBytes(t.data(), static_cast<uint32_t>(t.size())), 0);
    CFormRecordReader reader;
    ASSERT_EQ(reader.Open(&stream), 0);
    int16_t type = 0;
    uint16_t length = 0;
    const uint8_t* body = reader.ReadRecord(&type, &length);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body + 1), 4), "abcd");
    body = reader.ReadRecord(&type, &length);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(body[0], 9);
    EXPECT_EQ(reader.ReadRecord(&type, &length), nullptr);  // the stream has ended

    // Differs from the signature only in the first number, 1 instead of 0, and that is enough for
    // Open to refuse it.
    const Bytes bad = {0, 1, 0, 4, 'S', 'R', 'S', '!'};
    ASSERT_EQ(stream.SetBytes(bad.data(), static_cast<uint32_t>(bad.size())), 0);
    EXPECT_EQ(reader.Open(&stream), -1);
}


TEST_F(OlderTemplates, FieldRecordsBecomeBoxesOfTheMappedClasses) {
    InitCodePageList();
    Bytes t = Signature();
    Record(&t, 1, HeaderBody("F", 0, 0, 200, 300, 0));
    // A font record: number 7 followed by a face name. The name is one that no system should have,
    // so the lookup has to fail.
    Record(&t, 5, [] {
        Bytes b(2, 0);
        Put16(&b, 0, 7);
        const Bytes face = TextBody("No Such Face At All");
        b.insert(b.end(), face.begin(), face.end());
        return b;
    }());
    // A string field: editable and disabled bits (disabled is cleared), 0x2000 cleared.
    Record(&t, 2, FieldBody({101, 0, 10, 20, 30, 120, 0x0001A8A0u, 0, 7, 12}));
    // Value and text records belong to the field record before them, here field 101.
    Record(&t, 3, ValueBody(0, 0));
    Record(&t, 4, TextBody("Name"));
    // A default button: its rectangle is inset by 2 on every side.
    Record(&t, 2, FieldBody({102, 20, 40, 20, 60, 100, 0x8000u, 0, 0, 9}));
    // A check box with a resource id.
    Record(&t, 2, FieldBody({103, 6, 70, 20, 82, 140, 0, 501, 0, 0}));
    Record(&t, 3, ValueBody(1, 1));
    Record(&t, 7, {1, 2});  // an unknown record after a value is handled in its own right
    // An old type with no class creates nothing.
    Record(&t, 2, FieldBody({104, 3, 0, 0, 10, 10, 0, 0, 0, 0}));
    t.insert(t.end(), {0xFF, 0xFF, 0, 0});
    Record(&t, 2, FieldBody({105, 0, 0, 0, 10, 10, 0, 0, 0, 0}));  // after the end: never read

    ASSERT_EQ(Build(t), 0);
    // Of the five field records, 104 has no class and 105 lies behind the end mark, which leaves
    // three boxes.
    ASSERT_EQ(pane.root.CountChildren(), 3);
    CBox* name = pane.root.GetChild(0);
    CBox* button = pane.root.GetChild(1);
    CBox* check = pane.root.GetChild(2);
    // The old types map to new class ids: 0 to 17, 20 to 35 and 6 to 27.
    EXPECT_EQ(name->GetClassId(), 17);
    EXPECT_EQ(button->GetClassId(), 35);
    EXPECT_EQ(check->GetClassId(), 27);
    EXPECT_EQ(name->ID(), 101);
    EXPECT_EQ(button->ID(), 102);
    EXPECT_EQ(check->ID(), 103);
    // The template gave 0x0001A8A0. Bits 0x2000 and 0x80 must be gone, while 0x800 and the high
    // half's 0x10000 must come through.
    EXPECT_EQ(name->Attrs() & 0x2000u, 0u);
    EXPECT_EQ(name->Attrs() & 0x80u, 0u);
    EXPECT_NE(name->Attrs() & 0x800u, 0u);
    EXPECT_NE(name->Attrs() & 0x10000u, 0u);  // the high half
    EXPECT_EQ(name->FontSize(), 12);
    EXPECT_EQ(name->Font(), 0);  // the template's font 7 names no face of this system
    EXPECT_EQ(button->FontSize(), 0);  // 9 stands for the default size

    const RECT n = name->Bounds();
    EXPECT_EQ(n.left, Px(20, false));
    EXPECT_EQ(n.top, Px(10, true));
    // The width is scaled on its own and added to the scaled left edge, which can differ by a
    // pixel from scaling the right edge of 120 directly.
    EXPECT_EQ(n.right, Px(20, false) + Px(100, false));
    EXPECT_EQ(n.bottom, Px(10, true) + Px(20, true));
    const RECT b = button->Bounds();
    // The inset is 2 pixels and is applied after the scaling, so it does not grow with the
    // resolution.
    EXPECT_EQ(b.left, Px(20, false) + 2);
    EXPECT_EQ(b.top, Px(40, true) + 2);
    EXPECT_EQ(b.right, Px(20, false) + Px(80, false) - 2);
    EXPECT_EQ(b.bottom, Px(40, true) + Px(20, true) - 2);

    int16_t resource = 0;
    // The call takes the buffer's size through this variable, two bytes for a short.
    int32_t size = 2;
    ASSERT_EQ(check->GetProperty(12, &resource, &size, propShort), 0);
    EXPECT_EQ(resource, 501);
}

TEST_F(OlderTemplates, ExtraDataRecordsQueueDataAndSetTheNumericRange) {
    InitCodePageList();
    Bytes t = Signature();
    Record(&t, 1, HeaderBody("F", 0, 0, 200, 300, 0));
    Record(&t, 2, FieldBody({201, 14, 0, 0, 20, 80, 0, 0, 0, 0}));
    // The number at offset 4 is the kind of extra data. Each kind is queued under 80 plus that
    // number, so 3, 4 and 0 are found later as 83, 84 and 80.
    Bytes range(28, 0);
    Put16(&range, 4, 3);
    Put32(&range, 12, -5);  // Min
    Put32(&range, 16, 500);  // Max
    Put32(&range, 20, 10);  // Multiplier
    Put32(&range, 24, 5);  // Increment
    Record(&t, 6, range);
    Bytes one(12, 0);
    Put16(&one, 4, 4);
    Put32(&one, 8, 0x01020304);
    Record(&t, 6, one);
    Bytes text(8, 0);
    Put16(&text, 4, 0);
    const Bytes caption = TextBody("Caf\x8E");  // "Café" in the template's code page
    text.insert(text.end(), caption.begin(), caption.end());
    Record(&t, 6, text);
    t.insert(t.end(), {0xFF, 0xFF, 0, 0});

    ASSERT_EQ(Build(t), 0);
    ASSERT_EQ(pane.root.CountChildren(), 1);
    CBox* numeric = pane.root.GetChild(0);
    EXPECT_EQ(numeric->GetClassId(), 21);
    auto longProperty = [&](int32_t id) {
        // A start value that none of the properties has, so an unwritten result shows up.
        int32_t v = -99;
        int32_t n = 4;
        EXPECT_EQ(numeric->GetProperty(id, &v, &n, propLong), 0) << id;
        return v;
    };
    // The record has Multiplier before Increment, but they go to properties 20 and 23, so the two
    // must not be taken in record order.
    EXPECT_EQ(longProperty(21), -5);
    EXPECT_EQ(longProperty(22), 500);
    EXPECT_EQ(longProperty(23), 5);
    EXPECT_EQ(longProperty(20), 10);

    BoxDataItem* item = numeric->FindQueuedData(84);
    ASSERT_NE(item, nullptr);
    // The first 8 bytes of the 12-byte body are not part of the queued data.
    ASSERT_EQ(GetHandleLength(item->data), 4u);
    {
        HandleLock lock(item->data);
        const uint8_t* p = static_cast<const uint8_t*>(lock.data());
        // The number stays in the template's byte order, high byte first; the reader of the queue
        // has to convert it.
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[3], 4);
    }
    ASSERT_NE(numeric->FindQueuedData(83), nullptr);
    item = numeric->FindQueuedData(80);
    ASSERT_NE(item, nullptr);
    HandleLock lock(item->data);
    const char* p = static_cast<const char*>(lock.data());
    // The text is converted and its length byte rewritten: é is the single byte 0x8E in the
    // template but takes two bytes in UTF-8.
    EXPECT_EQ(std::string(p + 1, static_cast<uint8_t>(p[0])), "Café");
}

TEST_F(OlderTemplates, AValueRecordAtTheVeryEndFailsTheBuild) {
    Bytes t = Signature();
    Record(&t, 1, HeaderBody("F", 0, 0, 200, 300, 0));
    Record(&t, 2, FieldBody({301, 7, 0, 0, 20, 80, 0, 0, 0, 0}));
    // No end mark follows, so the stream stops right behind a complete value record.
    Record(&t, 3, ValueBody(0, 2));
    EXPECT_EQ(Build(t), -1);
    Bytes cut = t;
    // Takes 5 of the value body's 16 bytes away. The incomplete record counts as the end of the
    // stream, so the same field now builds.
    cut.resize(cut.size() - 5);  // a short record ends the reading normally
    EXPECT_EQ(Build(cut), 0);
}

TEST_F(OlderTemplates, BoxArrayFieldsTakeTheirValuesAsNewChildren) {
    Bytes t = Signature();
    Record(&t, 1, HeaderBody("F", 0, 0, 200, 300, 0));
    // Attribute 0x400 turns an old type 6 field into an array of class 12. Its child type is 27,
    // the class that type 6 gives without the bit.
    Record(&t, 2, FieldBody({401, 6, 0, 0, 15, 80, 0x400u, 0, 0, 0}));
    Record(&t, 3, ValueBody(0, 1));
    Record(&t, 3, ValueBody(0, 0));
    Record(&t, 3, ValueBody(0, 1));
    t.insert(t.end(), {0xFF, 0xFF, 0, 0});
    ASSERT_EQ(Build(t), 0);
    // The three values add nothing to the root; the array stays its one child.
    ASSERT_EQ(pane.root.CountChildren(), 1);
    CBox* array = pane.root.GetChild(0);
    EXPECT_TRUE(array->IsClass(12));
    int16_t childType = 0, height = 0;
    int32_t n = 2;
    ASSERT_EQ(array->GetProperty(4, &childType, &n, propShort), 0);
    EXPECT_EQ(childType, 27);
    // The size goes in by pointer, so it is set again before the next call.
    n = 2;
    ASSERT_EQ(array->GetProperty(6, &height, &n, propShort), 0);
    EXPECT_EQ(height, Px(15, true));
}

}  // namespace
}  // namespace qnwtest

namespace qnwtest {
namespace {

TEST_F(OlderTemplates, EveryCutOfATemplateReadsWithoutHarm) {
    InitCodePageList();
    Bytes t = Signature();
    Record(&t, 1, HeaderBody("Cut", 0, 0, 100, 200, 10));
    Record(&t, 2, FieldBody({1, 0, 0, 0, 20, 80, 0x400u, 0, 0, 0}));
    Record(&t, 3, ValueBody(0, 0));
    Record(&t, 4, TextBody("abc"));
    Bytes extra(10, 0);
    Put16(&extra, 4, 5);
    // Claims 200 characters where the body has one byte left, so the reader has to check the
    // length against the record.
    extra[8] = 200;  // a text length past the record's end
    Record(&t, 6, extra);
    t.insert(t.end(), {0xFF, 0xFF, 0, 0});
    // Starts at 8, the bare signature, and ends with the whole template, so cuts fall inside
    // heads, bodies and pads alike.
    for (size_t n = 8; n <= t.size(); ++n) {
        FormTemplateHeader h;
        const StatusCode st = ReadFormTemplateHeaderFromBytes(t.data(), static_cast<uint32_t>(n), &h);
        // The header needs the signature (8), a record head (4) and the full body (68), so it
        // reads from 80 bytes on.
        EXPECT_EQ(st, n >= 8 + 4 + 68 ? 0 : -1) << n;
        // Empties the root so that boxes from one cut do not pile up under the next.
        pane.root.DeleteAllChildren();
        const StatusCode built = BuildBoxTreeFromBytes(&pane.root, t.data(), static_cast<uint32_t>(n));
        // The status depends on where the cut falls, so both are accepted; the point is that each
        // build returns.
        EXPECT_TRUE(built == 0 || built == -1) << n;
    }
}

}  // namespace
}  // namespace qnwtest
