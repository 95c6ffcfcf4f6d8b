// Typed properties, extra properties and the class registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "runtime/objects/prop_list_stream.h"
#include "runtime/objects/property_root.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

class CSample : public CPropertyRoot {
public:
    int8_t byteValue;
    int16_t shortValue;
    int32_t longValue;
    PropRect bounds;
    MemHandle text;
    ~CSample() override {
        if (text) FreeHandle(&text);
    }
    const PropertyTableEntry* GetPropertyTable() const override {
        static const PropertyTableEntry table[] = {
            {"CSample", propCString, 0, 0, 200},
            {"Byte", propByte, QN_PROPERTY_OFFSET(CSample, byteValue), 0, 1},
            {"Short", propShort, QN_PROPERTY_OFFSET(CSample, shortValue), 0, 2},
            {"Long", propLong, QN_PROPERTY_OFFSET(CSample, longValue), 0, 3},
            {"Bounds", propRect, QN_PROPERTY_OFFSET(CSample, bounds), 0, 4},
            {"hText", propTextHandle, QN_PROPERTY_OFFSET(CSample, text), 0, 5},
            {"Long again", propLong, QN_PROPERTY_OFFSET(CSample, shortValue), 0, 3},
            {"", 0, 0, 0, 0},
        };
        return table;
    }
};

#pragma GCC diagnostic pop

using SamplePtr = std::unique_ptr<CSample, void (*)(CSample*)>;
SamplePtr MakeSample() {
    return SamplePtr(new CSample(), [](CSample* s) { DisposeObject(s); });
}

TEST(Properties, NewObjectsStartZeroed) {
    auto s = MakeSample();
    EXPECT_EQ(s->longValue, 0);
    EXPECT_EQ(s->text, 0u);
    EXPECT_EQ(s->GetClassId(), 200);
    EXPECT_STREQ(s->GetClassName(), "CSample");
}

TEST(Properties, NumericConversions) {
    auto s = MakeSample();
    int16_t minus2 = -2;
    EXPECT_EQ(s->SetProperty(3, &minus2, 2, propShort), 0);
    EXPECT_EQ(s->longValue, -2);
    int32_t big = 300;
    EXPECT_EQ(s->SetProperty(1, &big, 4, propLong), 0);
    EXPECT_EQ(s->byteValue, 44);
    EXPECT_EQ(s->SetProperty(3, "123", 0, propCString), 0);
    EXPECT_EQ(s->longValue, 0);  // text into a number stores 0
    int32_t out = 0, length = 4;
    s->longValue = 77;
    EXPECT_EQ(s->GetProperty(3, &out, &length, propLong), 0);
    EXPECT_EQ(out, 77);
    length = 0;
    EXPECT_EQ(s->GetProperty(3, &out, &length, propLong), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(s->GetProperty(99, &out, &length, propLong), kErrNoSuchProperty);
    int16_t wrong = 0;
    int32_t len2 = 2;
    EXPECT_EQ(s->SetProperty(3, &wrong, 2, 6), kErrPropertyType);
    EXPECT_EQ(s->GetProperty(3, &wrong, &len2, propCString), kErrPropertyType);
}

TEST(Properties, HandlesAndRectangles) {
    auto s = MakeSample();
    int32_t length = 0;
    char buf[16];
    EXPECT_EQ(s->GetProperty(5, buf, &length, propTextHandle), 0);
    EXPECT_EQ(length, 0);
    int32_t n = 5;
    EXPECT_EQ(s->SetProperty(5, &n, 4, propLong), kErrPropertyType);
    EXPECT_EQ(s->text, 0u);
    EXPECT_EQ(s->SetProperty(5, "hello", 5, propTextHandle), 0);
    length = sizeof buf;
    EXPECT_EQ(s->GetProperty(5, buf, &length, propTextHandle), 0);
    EXPECT_EQ(std::string(buf, size_t(length)), "hello");
    length = 4;
    EXPECT_EQ(s->GetProperty(5, &n, &length, propLong), kErrPropertyType);
    PropRect r{8, 4, 36, 21};
    EXPECT_EQ(s->SetProperty(4, &r, 16, propRect), 0);
    EXPECT_EQ(s->bounds.right, 36);
    EXPECT_EQ(s->SetProperty(3, &r, 16, propRect), kErrPropertyType);
    PropRect zero{};
    EXPECT_TRUE(s->IsDefaultValue(4, &zero, 16, propRect));
    EXPECT_FALSE(s->IsDefaultValue(4, &r, 16, propRect));
    EXPECT_FALSE(s->IsDefaultValue(77, &zero, 16, propRect));
}

TEST(Properties, ExtraProperties) {
    auto s = MakeSample();
    int16_t v = -5;
    EXPECT_EQ(s->SetProperty(150, &v, 2, propShort), 0);
    ASSERT_NE(s->FindExtraProperty(150), nullptr);
    int32_t wide = 0, length = 4;
    EXPECT_EQ(s->GetProperty(150, &wide, &length, propLong), 0);
    EXPECT_EQ(wide, -5);
    EXPECT_EQ(length, 4);
    length = 4;
    EXPECT_EQ(s->GetProperty(150, &wide, &length, propTextHandle), kErrPropertyType);
    EXPECT_EQ(s->SetProperty(150, "abc", 3, propTextHandle), 0);
    char buf[8];
    length = 0;
    EXPECT_EQ(s->GetProperty(150, buf, &length, propTextHandle), 0);
    EXPECT_EQ(length, 3);
    length = 2;
    EXPECT_EQ(s->GetProperty(150, buf, &length, propTextHandle), 0);
    EXPECT_EQ(std::string(buf, 2), "ab");
    int32_t size = 0, type = 0;
    EXPECT_EQ(s->GetPropertyInfo(150, &size, &type), 0);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(type, propTextHandle);
    s->RemoveExtraProperty(s->FindExtraProperty(150));
    EXPECT_EQ(s->FindExtraProperty(150), nullptr);
    EXPECT_EQ(s->HasPropertyAtIndex(1), 0);
    EXPECT_EQ(s->HasPropertyAtIndex(7), kErrNoSuchProperty);
    EXPECT_EQ(s->HasPropertyAtIndex(70), kErrNoSuchProperty);
}

TEST(Properties, CopyBetweenObjects) {
    auto a = MakeSample();
    auto b = MakeSample();
    a->longValue = 123456;
    EXPECT_EQ(b->CopyPropertyBetweenObjects(3, 3, a.get()), 0);
    EXPECT_EQ(b->longValue, 123456);
    std::string big(2000, 'q');
    ASSERT_EQ(a->SetProperty(5, big.data(), 2000, propTextHandle), 0);
    EXPECT_EQ(b->CopyPropertyBetweenObjects(5, 160, a.get()), 0);
    ASSERT_NE(b->FindExtraProperty(160), nullptr);
    EXPECT_EQ(b->FindExtraProperty(160)->length, 2000);
}

TEST(Registry, FrameworkClasses) {
    std::unique_ptr<CPropertyRoot, void (*)(CPropertyRoot*)> pane(CreateObjectById(56),
                                                                  [](CPropertyRoot* p) { DisposeObject(p); });
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->GetClassName(), "CZwtPane");
    EXPECT_TRUE(IsKindOfClass(pane.get(), 75));  // a pane
    EXPECT_EQ(CreateObjectById(299), nullptr);
    EXPECT_EQ(CreateObjectById(2), nullptr);  // a free slot
    EXPECT_EQ(CreateObjectById(-1), nullptr);
    std::unique_ptr<CPropertyRoot, void (*)(CPropertyRoot*)> box(CreateObjectByName("CBox"),
                                                                 [](CPropertyRoot* p) { DisposeObject(p); });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClassId(), 10);
    EXPECT_EQ(CreateObjectByName("cbox"), nullptr);
    std::unique_ptr<CPropertyRoot, void (*)(CPropertyRoot*)> pict(CreateObjectByName("CPictField"),
                                                                  [](CPropertyRoot* p) { DisposeObject(p); });
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(pict->GetClassId(), 36);
    EXPECT_STREQ(pict->GetClassName(), "CBlobField");
    EXPECT_TRUE(IsKindOfClass(pict.get(), 36));
    EXPECT_TRUE(IsKindOfClass(pict.get(), 14));
    EXPECT_FALSE(IsKindOfClass(pict.get(), 17));
    int registered = 0;
    // Other tests register their own classes at 296 and 297.
    for (int id = 0; id <= kMaxClassId; ++id)
        if (RegisteredClassName(id) && id != 296 && id != 297) ++registered;
    EXPECT_EQ(registered, 83);
}

CPropertyRoot* MakeSampleRoot() { return new CSample(); }

TEST(Registry, RefusalsKeepTheFirstClass) {
    EXPECT_EQ(RegisterFrameworkClass(299, "TooHigh", MakeSampleRoot), -1);
    EXPECT_EQ(RegisterFrameworkClass(10, "NotABox", MakeSampleRoot), -1);
    EXPECT_STREQ(RegisteredClassName(10), "CBox");
    EXPECT_EQ(RegisterFrameworkClass(297, "CSample", MakeSampleRoot), 0);
    std::unique_ptr<CPropertyRoot, void (*)(CPropertyRoot*)> s(CreateObjectByName("CSample"),
                                                               [](CPropertyRoot* p) { DisposeObject(p); });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetClassId(), 200);
    EXPECT_EQ(InstallFrameworkClassFactory(10, "CGroup", MakeSampleRoot), -1);  // wrong name
}

}  // namespace
