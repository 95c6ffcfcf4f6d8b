// Period fields (bare numbers by the default unit, overflow, durations in words) and resource-id
// fields (the Delete key, allowed icon ranges, the value without a form).
#include <gtest/gtest.h>

#include <string>

#include "fields/period_field.h"
#include "fields/res_field.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "windows_fixture.h"

namespace {

// The duration texts as the program's resources word them.
const char* const kPlural[] = {" %d weeks", " %d wks", " %dw", " %d days", " %d days", " %dd", " %d hours", " %d hrs",
                               " %dh", " %d minutes", " %d mins", " %dm", " %d seconds", " %d secs", " %ds"};
// In the same order as the plural texts: five units from weeks to seconds, each in a long, a
// middle and a short style, so a text stands at unit * 3 + style.
const char* const kSingular[] = {" %d week", " %d wk", " %dw", " %d day", " %d day", " %dd", " %d hour", " %d hr",
                                 " %dh", " %d minute", " %d min", " %dm", " %d second", " %d sec", " %ds"};

class FieldsWithoutWindow : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        for (int i = 0; i < 15; ++i) {
            // Entries in a string list are numbered from 1, hence i + 1. List 143 holds the
            // plurals and 147 the singulars.
            qnwtest::FakeStrings()[{143, i + 1}] = kPlural[i];
            qnwtest::FakeStrings()[{147, i + 1}] = kSingular[i];
        }
        dc_ = CreateCompatibleDC(nullptr);
        // The earlier context is kept so that TearDown can put it back before this one is deleted.
        previous_ = SetCurrentDrawingContext(dc_);
    }
    void TearDown() override {
        SetCurrentDrawingContext(previous_);
        DeleteDC(dc_);
        WindowsTest::TearDown();
    }
    static std::string TextOf(CBox* f) {
        char buffer[300];
        const int32_t n = f->GetData(buffer, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n));
    }
    // Starts from 0, so a field that stores nothing reads as 0.
    static int32_t ValueOf(CBox* f) {
        int32_t v = 0;
        f->GetValue(&v);
        return v;
    }
    // Enters a text as a user would. The result is above 0 if the field took it and 0 if it was
    // refused.
    static int Type(CPeriod* f, const std::string& text) {
        return f->SetData(text.data(), static_cast<int32_t>(text.size()));
    }
    HDC dc_ = nullptr;
    HDC previous_ = nullptr;
};

using PeriodField = FieldsWithoutWindow;
using ResourceField = FieldsWithoutWindow;

// Units 0 to 4 are hours, weeks, days, minutes and seconds, and an unknown unit such as 9 or 255
// counts as hours: "2" gives 7200. The value is an unsigned 32-bit count read through a signed
// number, so 4294967295 seconds come back as -1.
TEST_F(PeriodField, ABareNumberCountsInTheDefaultUnit) {
    struct Case {
        uint8_t unit;
        const char* typed;
        int32_t seconds;
    } cases[] = {{0, "2", 7200},    {1, "2", 1209600}, {2, "2", 172800}, {3, "2", 120},
                 {4, "2", 2},       {9, "2", 7200},    {255, "1", 3600}, {3, "0", 0},
                 {4, "4294967295", -1}};
    for (const Case& c : cases) {
        CPeriod f;
        // The unit must be set before the text is entered, because the number is turned into
        // seconds at that moment.
        f.SetProperty(97, &c.unit, 1, propByte);
        EXPECT_GT(Type(&f, c.typed), 0) << int(c.unit) << " " << c.typed;
        EXPECT_EQ(ValueOf(&f), c.seconds) << int(c.unit) << " " << c.typed;
    }
}

TEST_F(PeriodField, ZeroShowsZeroAndDurationsAreRead) {
    CPeriod f;
    ASSERT_EQ(Type(&f, "0"), 1);
    EXPECT_EQ(TextOf(&f), "0");
    EXPECT_EQ(ValueOf(&f), 0);
    // Unit words are read in any case: 2 * 3600 + 30 * 60 is 9000.
    Type(&f, "2 HOURS 30 MINUTES");
    EXPECT_EQ(ValueOf(&f), 9000);
    // Two numbers with a colon are hours and minutes, so 1:30 is 3600 + 1800 seconds.
    Type(&f, "1:30");
    EXPECT_EQ(ValueOf(&f), 5400);
    // the text is the value in words, in the longest style without a window to measure
    EXPECT_EQ(TextOf(&f), "1 hour 30 minutes");
    Type(&f, "8 days");
    EXPECT_EQ(TextOf(&f), "1 week 1 day");
    // units outside DisplayUnits pass their share on: days and hours only
    const int32_t daysAndHours = 0x06;
    f.SetProperty(98, &daysAndHours, 4, propLong);
    // The week is counted as 7 of the 8 days, and 90 minutes give one hour. The remaining 30
    // minutes have no smaller unit to go to and are left out of the text.
    Type(&f, "8 days 90 minutes");
    EXPECT_EQ(TextOf(&f), "8 days 1 hour");
    // brought up to date from a value of 0 without a choice numbered 0: empty
    f.SetValue(0);
    EXPECT_EQ(TextOf(&f), "");
}

TEST_F(PeriodField, AnOverflowingOrUnreadableEntryIsRefusedAndChangesNothing) {
    // The first is too large as a number, the second only after multiplying (1193047 * 3600 is
    // 4294969200, above 4294967295), and the third has an unknown unit.
    for (const char* typed : {"99999999999", "1193047", "12 parsecs"}) {
        CPeriod f;
        Type(&f, "3");
        const std::string before = TextOf(&f);
        EXPECT_EQ(Type(&f, typed), 0) << typed;  // 1193047 hours do not fit 32 bits
        EXPECT_EQ(ValueOf(&f), 10800) << typed;
        EXPECT_EQ(TextOf(&f), before) << typed;
    }
    CPeriod largest;
    EXPECT_GT(Type(&largest, "1193046"), 0);
    // 4294965600 still fits unsigned but is negative as int32_t, hence the cast.
    EXPECT_EQ(static_cast<uint32_t>(ValueOf(&largest)), 1193046u * 3600u);
}

TEST_F(PeriodField, AChoiceNameGivesItsNumber) {
    CPeriod f;
    const std::string choices = "Never=0;Daily=86400";
    f.SetProperty(10, choices.data(), static_cast<int32_t>(choices.size()), propTextHandle);
    Type(&f, "daily");
    EXPECT_EQ(ValueOf(&f), 86400);
    // The text stays as it was typed, whereas setting the value below brings up the choice's own
    // spelling.
    EXPECT_EQ(TextOf(&f), "daily");
    // With a choice numbered 0 the value 0 has a text; without one the field would be empty.
    f.SetValue(0);
    EXPECT_EQ(TextOf(&f), "Never");
}

TEST_F(ResourceField, WithoutAFormTheValueIsTheResourceId) {
    CResField f;
    EXPECT_EQ(ValueOf(&f), 0);
    EXPECT_FALSE(f.HasValue());
    f.SetValue(1054);
    EXPECT_EQ(ValueOf(&f), 1054);
    EXPECT_EQ(f.ResourceID(), 1054);
    EXPECT_TRUE(f.HasValue());
    int32_t id = 0, type = 0;
    f.GetValueProperty(&id, &type);
    // The value is kept as a short under property 12.
    EXPECT_EQ(id, 12);
    EXPECT_EQ(type, propShort);
}

TEST_F(ResourceField, DeleteClearsOnlyAnEditableField) {
    struct Case {
        uint32_t attrs;
        bool consumed;
        int32_t after;
    } cases[] = {{0x800, true, 0}, {0, false, 130}};
    for (const Case& c : cases) {
        CIconField f;
        f.Init(c.attrs, 1, {0, 0, 40, 40});
        f.SetValue(130);
        // 46 is the Delete key and 8 is Backspace. A field without the 0x800 attribute leaves
        // Delete unconsumed and keeps its value.
        EXPECT_EQ(f.PreviewKey(46), c.consumed) << c.attrs;
        EXPECT_EQ(ValueOf(&f), c.after) << c.attrs;
        // other keys are never taken
        EXPECT_FALSE(f.PreviewKey(8)) << c.attrs;
    }
}

TEST_F(ResourceField, IconRangesLimitTheAllowedIds) {
    CIconField f;
    // Without any range every id is allowed; the first range added turns the list into a limit.
    for (int16_t id : {1, 250, 32000}) EXPECT_TRUE(f.IsIdAllowed(id));
    ASSERT_TRUE(f.AddIdRange(100, 199));
    ASSERT_TRUE(f.AddIdRange(300, 300));
    struct Case {
        int16_t id;
        bool allowed;
    } cases[] = {{150, true}, {100, true}, {199, true}, {300, true}, {250, false}, {99, false}, {301, false}};
    // Both ends of a range belong to it, and a range may be a single id.
    for (const Case& c : cases) EXPECT_EQ(f.IsIdAllowed(c.id), c.allowed) << c.id;
    // Starts at 2 because two ranges are in already. A repeated range is not merged and uses up a
    // place each time.
    for (int i = 2; i < CIconField::kMaxIdRanges; ++i) EXPECT_TRUE(f.AddIdRange(1000, 1000)) << i;
    // A full list refuses the range and stays as it was, so 2000 is still not allowed.
    EXPECT_FALSE(f.AddIdRange(2000, 2000));
    EXPECT_EQ(f.IdRangeCount(), CIconField::kMaxIdRanges);
    EXPECT_FALSE(f.IsIdAllowed(2000));
}

TEST_F(ResourceField, ClearCommandEmptiesAnIconField) {
    CIconField f;
    f.Init(0x800, 1, {0, 0, 40, 40});
    f.SetValue(140);
    // Command 20 is handled but leaves the value, 21 clears it, and 4 is not handled, which the 0
    // tells the caller.
    EXPECT_EQ(f.DoCommand(20), 1);
    EXPECT_EQ(ValueOf(&f), 140);
    EXPECT_EQ(f.DoCommand(21), 1);
    EXPECT_EQ(ValueOf(&f), 0);
    EXPECT_EQ(f.DoCommand(4), 0);
    // no value, no size of its own
    RECT r{0, 0, 0, 0};
    EXPECT_FALSE(f.GetBestSize(&r, 0, 0));
    f.SetValue(140);
    ASSERT_TRUE(f.GetBestSize(&r, 4, 6));
    EXPECT_EQ(r.right - r.left, 32 + 4);  // no icon 140: the missing icon's 32 pixels
    EXPECT_EQ(r.bottom - r.top, 32 + 6);
}

TEST_F(ResourceField, StringWithIconKeepsItsIdAsValue) {
    CStringWithIcon f;
    f.SetData("Inbox", 5);
    f.SetValue(77);
    EXPECT_EQ(ValueOf(&f), 77);
    EXPECT_EQ(TextOf(&f), "Inbox");
    RECT plain{0, 0, 0, 0}, withIcon{0, 0, 0, 0};
    CStringField s;
    s.SetData("Inbox", 5);
    s.GetBestSize(&plain, 0, 0);
    f.GetBestSize(&withIcon, 3, 2);
    // Measured against a plain field with the same text, so the result does not depend on the
    // font.
    EXPECT_EQ(withIcon.right - withIcon.left, plain.right - plain.left + CStringWithIcon::kIconStrip + 3);
    EXPECT_EQ(withIcon.bottom - withIcon.top, plain.bottom - plain.top + 2);
}

}  // namespace
