// Property values shorter than their type, as a damaged stream delivers them, are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/objects/prop_list_stream.h"
#include "runtime/objects/property_root.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
class CTyped : public CPropertyRoot {
public:
    int32_t longValue = 7;
    PropRect bounds{1, 2, 3, 4};
    MemHandle text = 0;
    ~CTyped() override {
        if (text) FreeHandle(&text);
    }
    const PropertyTableEntry* GetPropertyTable() const override {
        static const PropertyTableEntry table[] = {
            {"CTyped", propCString, 0, 0, 201},
            {"Long", propLong, QN_PROPERTY_OFFSET(CTyped, longValue), 0, 3},
            {"Bounds", propRect, QN_PROPERTY_OFFSET(CTyped, bounds), 0, 2},
            {"hText", propTextHandle, QN_PROPERTY_OFFSET(CTyped, text), 0, 9},
            {"", 0, 0, 0, 0},
        };
        return table;
    }
};
#pragma GCC diagnostic pop

TEST(PropertySource, ShortValuesAreRefusedAndSixteenBitLongsAreWidened) {
    CTyped object;
    const unsigned char one[1] = {5};
    EXPECT_EQ(object.SetProperty(3, one, 1, propLong), kErrPropertyType);
    EXPECT_EQ(object.longValue, 7);
    EXPECT_EQ(object.SetProperty(2, one, 1, propRect), kErrPropertyType);
    EXPECT_EQ(object.bounds.left, 1);
    const int16_t minus = -3;
    EXPECT_EQ(object.SetProperty(3, &minus, 2, propLong), 0);
    EXPECT_EQ(object.longValue, -3);
}

TEST(PropertySource, AStreamRecordWithTheWrongLengthForItsTypeIsNotReadPastItsEnd) {
    // Long record (type 3) with one data byte, then a rectangle (type 12) with three.
    const uint8_t bytes[] = {0x04, 0xFD, 0x02, 0x00, 0x02, 0x03, 0x03, 0x03, 0x09,
                             0x05, 0x02, 0x0C, 0x01, 0x02, 0x03};
    CPropListStream stream;
    ASSERT_EQ(stream.LoadFromBytes(bytes, sizeof bytes), 0);
    CTyped object;
    EXPECT_EQ(stream.ReadObject(&object), 0);
    EXPECT_EQ(object.longValue, 7);
    EXPECT_EQ(object.bounds.right, 3);
}

TEST(PropertySource, AnEmptyCountedTextRecordIsReadAsEmpty) {
    // A type 8 text with no bytes after a long one: the walk's buffer still holds the old text.
    std::vector<uint8_t> bytes = {0x04, 0xFD, 0x02, 0x00, 0x02, 0x0B, 0x09, 0x08};
    for (int i = 0; i < 9; ++i) bytes.push_back('x');
    bytes.insert(bytes.end(), {0x02, 0x09, 0x08});
    CPropListStream stream;
    ASSERT_EQ(stream.LoadFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    CTyped object;
    EXPECT_EQ(stream.ReadObject(&object), 0);
    EXPECT_EQ(GetHandleLength(object.text), 0u);
}

TEST(PropertySource, ARecordWithoutDataOrWithACountPastItsEndIsReadWithinItself) {
    // An untyped stream: the text record (id 9) is the stream's last byte and carries no data.
    const uint8_t bytes[] = {0x03, 0xFA, 0x01, 0x09};
    CPropListStream stream;
    ASSERT_EQ(stream.LoadFromBytes(bytes, sizeof bytes), 0);
    CTyped object;
    EXPECT_EQ(stream.ReadObject(&object), 0);
    EXPECT_EQ(GetHandleLength(object.text), 0u);
    // A counted text whose count passes the two bytes it is given keeps the one text byte there is.
    const unsigned char counted[2] = {200, 'a'};
    EXPECT_EQ(object.SetProperty(9, counted, 2, propPString), 0);
    ASSERT_EQ(GetHandleLength(object.text), 1u);
    HandleLock lock(object.text);
    EXPECT_EQ(lock.as<const char>()[0], 'a');
}

}  // namespace
