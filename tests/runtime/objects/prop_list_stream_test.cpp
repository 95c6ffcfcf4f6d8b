// Property-list records: byte layouts, walking, decoding and rebuilding object trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/prop_list_check.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/recent_messages.h"
#include "runtime/services/checksum.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes property records to a stream, checks the exact bytes, and reads them back as a flat walk
// or as an object tree. A typed record is a length, an id, a type and data, with numbers stored
// high byte first and the length counting what follows it. A new stream already holds a five-byte
// version record, which Tail removes and Walk reports first. Class registration, message recording
// and file hooks outlive a single stream, so the tests that touch them register once or reset
// them. Contents copies the bytes while the handle is locked, so its result stays valid
// afterwards.
Bytes Contents(const CPropListStream& s) {
    HandleLock lock(s.Handle());
    const uint8_t* p = lock.as<const uint8_t>();
    return Bytes(p, p + s.Used());
}

// Needs a stream that still opens with the version record, as it does after construction or Reset.
Bytes Tail(const CPropListStream& s) {
    Bytes all = Contents(s);
    return Bytes(all.begin() + 5, all.end());  // after the version record
}

// One callback's arguments. The length is kept apart from the data because a length of zero or
// less is stored with empty data.
struct Record {
    int32_t id;
    int32_t length;
    int32_t type;
    Bytes data;
};

// Copies the bytes, so the records do not depend on the stream's memory after the walk. Returning
// 0 lets the walk continue.
int Collect(int32_t id, const void* data, int32_t length, int32_t type, void* user) {
    auto* out = static_cast<std::vector<Record>*>(user);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->push_back({id, length, type, Bytes(p, p + (length > 0 ? length : 0))});
    return 0;
}

// The status is optional; tests of damaged input ask for it, since records read before the damage
// are still returned.
std::vector<Record> Walk(CPropListStream& s, StatusCode* status = nullptr) {
    std::vector<Record> out;
    StatusCode st = s.ForEachRecord(Collect, &out);
    if (status) *status = st;
    return out;
}

TEST(PropList, NewStreamAndNumbers) {
    CPropListStream s;
    EXPECT_EQ(Contents(s), (Bytes{0x04, 0xFD, 0x02, 0x00, 0x02}));
    EXPECT_TRUE(s.IsEmpty());
    int32_t five = 5, big = 70000;
    ASSERT_EQ(s.WriteProperty(0x10, &five, 4, propLong), 0);
    // A long that fits 16 bits is stored as a short: type 2 with two data bytes, and length 4 for
    // id, type and data.
    EXPECT_EQ(Tail(s), (Bytes{0x04, 0x10, 0x02, 0x00, 0x05}));
    s.Reset();
    ASSERT_EQ(s.WriteProperty(0x10, &big, 4, propLong), 0);
    // 70000 is 0x00011170, too large for a short, so it keeps type 3 and four data bytes.
    EXPECT_EQ(Tail(s), (Bytes{0x06, 0x10, 0x03, 0x00, 0x01, 0x11, 0x70}));
    s.Reset();
    int16_t v = 0x1234;
    ASSERT_EQ(s.WriteProperty(300, &v, 2, propShort), 0);
    // An id above one byte is written as a zero byte and then four bytes, 0x0000012C for 300; the
    // length is 1 + 4 + 1 + 2 = 8.
    EXPECT_EQ(Tail(s), (Bytes{0x08, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x02, 0x12, 0x34}));
    auto records = Walk(s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].id, 300);
    EXPECT_EQ(records[1].type, 2);
    int16_t back;
    std::memcpy(&back, records[1].data.data(), 2);
    // The walk hands numbers back in the machine's own byte order, so a plain copy restores the
    // value.
    EXPECT_EQ(back, 0x1234);
    s.Reset();
    ASSERT_EQ(s.BeginGroup(), 0);
    EXPECT_EQ(Tail(s), (Bytes{0x02, 0xFB, 0x00}));
    // A zero id byte introduces the long form, and id 0 itself is refused.
    EXPECT_EQ(s.WriteProperty(0, &v, 2, propShort), -1);
}

TEST(PropList, LongTextAndRectangle) {
    CPropListStream s;
    std::string text(300, 'a');
    ASSERT_EQ(s.WriteProperty(20, text.data(), 300, propTextHandle), 0);
    Bytes t = Tail(s);
    ASSERT_EQ(t.size(), 5u + 2 + 300);
    // Id, type and text make 302 bytes, more than one length byte can hold, so a zero byte is
    // followed by the four-byte length 0x0000012E.
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 7), (Bytes{0x00, 0x00, 0x00, 0x01, 0x2E, 20, 13}));
    auto records = Walk(s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].length, 300);
    EXPECT_EQ(std::string(records[1].data.begin(), records[1].data.end()), text);

    s.Reset();
    PropRect r{8, 4, 36, 21};
    ASSERT_EQ(s.WriteProperty(7, &r, 16, propRect), 0);
    // Stored as four shorts in the order top, left, bottom, right, unlike the struct's order; the
    // walk widens them back to 16 bytes.
    EXPECT_EQ(Tail(s), (Bytes{0x0A, 7, 12, 0x00, 0x04, 0x00, 0x08, 0x00, 0x15, 0x00, 0x24}));
    records = Walk(s);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[1].length, 16);
    PropRect back;
    std::memcpy(&back, records[1].data.data(), 16);
    EXPECT_EQ(back.left, 8);
    EXPECT_EQ(back.top, 4);
    EXPECT_EQ(back.right, 36);
    EXPECT_EQ(back.bottom, 21);
}

TEST(PropList, TextIsConvertedToTheStreamCodePage) {
    InitCodePageList();  // the resource chain does this at start-up
    CPropListStream s;
    ASSERT_EQ(s.StreamCodePage(), 10000);
    const char* utf8 = "caf\xC3\xA9";  // é is 0x8E in Mac Roman
    ASSERT_EQ(s.WriteProperty(9, utf8, 5, propCString), 0);
    // Five UTF-8 bytes become four in the stream's page, so the length is 6. No terminator is
    // stored.
    EXPECT_EQ(Tail(s), (Bytes{0x06, 9, 8, 'c', 'a', 'f', 0x8E}));
    auto records = Walk(s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].length, 6);  // converted text gets a counted terminator
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[1].data.data())), utf8);
}

TEST(PropList, CodePageRecordSwitchesDecoding) {
    // A stream declaring Windows-1252, where 0xE9 is é.
    InitCodePageList();
    // After the version record, id 38 carries 0x04E4, which is 1252, and the text record follows
    // it.
    const Bytes bytes = {0x04, 0xFD, 0x02, 0x00, 0x02, 0x04, 38, 0x02, 0x04, 0xE4, 0x04, 9, 13, 'x', 0xE9};
    CPropListStream s;
    ASSERT_EQ(s.LoadFromBytes(bytes.data(), uint32_t(bytes.size())), 0);
    EXPECT_EQ(s.StreamCodePage(), 1252);
    auto records = Walk(s);
    ASSERT_EQ(records.size(), 3u);
    // Type 13 comes back as three bytes with no terminator, unlike the C string in the test above.
    EXPECT_EQ(std::string(records[2].data.begin(), records[2].data.end()), "x\xC3\xA9");
}

TEST(PropList, UntypedStream) {
    // This stream does not open with the version record, and its records have no type byte: length
    // 3 covers the id and two data bytes. The walk reports type 0 and leaves the bytes as stored.
    const Bytes bytes = {0x03, 0xFA, 0x00, 0x0A, 0x03, 0x05, 0x00, 0x07};
    CPropListStream s;
    ASSERT_EQ(s.LoadFromBytes(bytes.data(), uint32_t(bytes.size())), 0);
    StatusCode st = 0;
    auto records = Walk(s, &st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, 250);
    EXPECT_EQ(records[0].type, 0);
    EXPECT_EQ(records[0].data, (Bytes{0x00, 0x0A}));
    EXPECT_EQ(records[1].id, 5);
    EXPECT_EQ(records[1].data, (Bytes{0x00, 0x07}));
}

TEST(PropList, DamagedRecordsEndTheWalk) {
    const struct { Bytes bytes; size_t records; } cases[] = {
        {{0x04, 0xFD, 0x02, 0x00, 0x02, 0x09, 0x10, 0x02, 0x00}, 1},        // runs past the end
        {{0x04, 0xFD, 0x02, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 1},  // huge length
        {{0x04, 0xFD, 0x02, 0x00, 0x02, 0x00, 0x00}, 1},                    // cut length field
        {{0x04, 0xFD, 0x02, 0x00, 0x02, 0x01, 0x10}, 1},                    // no room for the type
        {{0x04, 0xFD, 0x02, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00}, 1},        // cut long id
    };
    for (const auto& c : cases) {
        CPropListStream s;
        // Loading accepts the damaged bytes; the error shows up only when the records are walked.
        ASSERT_EQ(s.LoadFromBytes(c.bytes.data(), uint32_t(c.bytes.size())), 0);
        StatusCode st = 0;
        auto records = Walk(s, &st);
        EXPECT_EQ(st, kErrPropListDamaged);
        // The version record is delivered, the damaged one is not.
        EXPECT_EQ(records.size(), c.records);
    }
}

TEST(PropList, TerminatorEndsTheWalk) {
    CPropListStream s;
    int16_t v = 1;
    s.WriteProperty(5, &v, 2, propShort);
    s.WriteTerminator();
    s.WriteProperty(6, &v, 2, propShort);
    auto records = Walk(s);
    EXPECT_EQ(records.size(), 2u);
    // Version record, one short, then the terminator's length, id and type bytes: the scan stops
    // where its data would start.
    EXPECT_EQ(s.ScanPosition(), 5u + 5 + 3);  // the terminator's data
}

// A container that accepts every child and keeps it.
class CHolder : public CPropertyRoot {
public:
    std::vector<CPropertyRoot*> children;
    int attachCalls = 0;
    ~CHolder() override {
        // Children kept by AddChildObject belong to the holder and are disposed of with it.
        for (CPropertyRoot* c : children) DisposeObject(c);
    }
    StatusCode AddChildObject(CPropertyRoot** child) override {
        // Clearing the caller's pointer below completes the hand-over, leaving the holder as the
        // owner.
        children.push_back(*child);
        *child = nullptr;
        return 0;
    }
};

CPropertyRoot* MakeHolder() { return new CHolder(); }

TEST(PropList, ReadObjectBuildsTree) {
    // A static, so the class is registered once even when the test is repeated in one process.
    static bool registered = RegisterFrameworkClass(296, "CHolder", MakeHolder) == 0;
    ASSERT_TRUE(registered);
    CPropListStream s;
    int16_t holderId = 296, boxId = 10, unknownId = 290;
    int32_t value = 99;
    // Outside a group the class record describes the root given to ReadObject and makes no child,
    // so property 5 lands on the root.
    s.WriteProperty(propListClass, &holderId, 2, propShort);
    s.WriteProperty(5, &value, 4, propLong);
    s.BeginGroup();
    // Inside the group each class record starts a new child, and the properties after it go to
    // that child until the next class record.
    s.WriteProperty(propListClass, &boxId, 2, propShort);
    s.WriteProperty(6, &value, 4, propLong);
    s.WriteProperty(propListClass, &unknownId, 2, propShort);
    s.WriteProperty(7, "abc", 3, propTextHandle);
    s.EndGroup();
    s.WriteProperty(8, &value, 4, propLong);  // after the group end that returns to depth 0
    CHolder root;
    ASSERT_EQ(s.ReadObject(&root), 0);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->GetClassId(), 10);
    EXPECT_NE(root.children[0]->FindExtraProperty(6), nullptr);
    EXPECT_EQ(root.children[1]->GetClassId(), 1);  // no class 290: a plain property object
    EXPECT_NE(root.children[1]->FindExtraProperty(7), nullptr);
    EXPECT_NE(root.FindExtraProperty(5), nullptr);
    EXPECT_EQ(root.FindExtraProperty(8), nullptr);
    EXPECT_TRUE(root.children[0]->IsAttached());
}

TEST(PropList, DeepNestingWarns) {
    SetRecentMessageRecording(true);
    // Drops earlier messages, so a warning left by another test cannot satisfy this one.
    ClearRecentMessages();
    CPropListStream s;
    // Ten groups are opened and none closed; reading still succeeds and only leaves a warning.
    for (int i = 0; i < 10; ++i) s.BeginGroup();
    CPropertyRoot root;
    EXPECT_EQ(s.ReadObject(&root), 0);
    bool warned = false;
    for (uint32_t i = 0; i < GetKeptLineCount(); ++i) {
        const char* line = GetRecentLine(GetFirstKeptLineNumber() + i);
        if (line && std::strstr(line, "Warning: propListBegin property stack overflow")) warned = true;
    }
    SetRecentMessageRecording(false);
    EXPECT_TRUE(warned);
}

TEST(PropList, WritePropertiesAndCheckValue) {
    CPropertyRoot object;
    int16_t v = 12;
    object.SetProperty(40, &v, 2, propShort);
    CPropListStream s;
    EXPECT_EQ(object.WriteProperties(&s), 0);
    // The object writes its class id first, 1 for a plain property object, and then its own
    // property 40.
    EXPECT_EQ(Tail(s), (Bytes{0x04, 0xFA, 0x02, 0x00, 0x01, 0x04, 40, 0x02, 0x00, 0x0C}));
    CPropListStream copy;
    object.WriteProperties(&copy);
    EXPECT_TRUE(s.Equals(copy));

    // A placeholder: the check value is computed over the bytes after these two, so filling them
    // in later does not change the result.
    uint8_t check[2] = {0, 0};
    s.WriteProperty(propListCheck, check, 2, 9);
    s.WriteProperty(41, &v, 2, propShort);
    s.WriteTerminator();
    Bytes all = Contents(s);
    // The check record starts at 15 and its data at 18; the covered bytes run from two past
    // that to the terminator's data.
    const uint32_t from = 18 + 2;
    const uint32_t to = uint32_t(all.size());
    uint16_t crc = Crc16(all.data() + from, to - from, 0);
    // The CRC bytes swap places before the masks are applied: for 0x1234, 0x34 goes into the high
    // half and 0x12 into the low half.
    uint16_t expected = static_cast<uint16_t>(((uint8_t(crc) ^ kPropListCheckHighXor) << 8) |
                                              (uint8_t(crc >> 8) ^ kPropListCheckLowXor));
    EXPECT_EQ(s.CheckValue(), expected);
}

TEST(PropList, DataToLong) {
    int8_t b = -3;
    int16_t w = -300;
    int32_t l = 100000;
    bool ok = false;
    // Widths of 1, 2 and 4 bytes are read with their sign; width 3 gives 0, and ok tells that
    // apart from a stored zero.
    EXPECT_EQ(PropDataToLong(&b, 1, &ok), -3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(PropDataToLong(&w, 2, &ok), -300);
    EXPECT_EQ(PropDataToLong(&l, 4, &ok), 100000);
    EXPECT_EQ(PropDataToLong(&l, 3, &ok), 0);
    EXPECT_FALSE(ok);
}

}  // namespace

namespace {

// Stands in for the disk: the write hook fills this one vector and the read hook returns it.
std::vector<uint8_t>& FakeFile() {
    static std::vector<uint8_t> bytes;
    return bytes;
}
// Reports the size through length and passes on the status of the copy into the handle.
StatusCode FakeRead(ZWFile*, MemHandle target, uint32_t* length) {
    *length = uint32_t(FakeFile().size());
    return SetHandleBytes(FakeFile().data(), target, *length);
}
StatusCode FakeWrite(ZWFile*, const void* data, uint32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    FakeFile().assign(p, p + length);
    return 0;
}

TEST(PropList, FilesGoThroughTheFileLayerHooks) {
    CPropListStream s;
    auto* file = reinterpret_cast<ZWFile*>(&s);  // never looked at by the fake hooks
    // With no hooks installed, saving fails with -1.
    EXPECT_EQ(s.SaveToFile(file), -1);
    PropStreamFileHooks hooks;
    hooks.readWhole = FakeRead;
    hooks.writeWhole = FakeWrite;
    SetPropStreamFileHooks(hooks);
    int32_t v = 70000;
    s.WriteProperty(0x10, &v, 4, propLong);
    ASSERT_EQ(s.SaveToFile(file), 0);
    // Five bytes of version record and seven for 70000.
    EXPECT_EQ(FakeFile().size(), 12u);
    CPropListStream t;
    ASSERT_EQ(t.LoadFromFile(file), 0);
    EXPECT_TRUE(t.Equals(s));
    // Puts back empty hooks, because they are shared by every stream in the process.
    SetPropStreamFileHooks(PropStreamFileHooks());
}

}  // namespace
