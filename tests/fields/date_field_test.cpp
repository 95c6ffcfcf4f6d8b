// Date fields: the style that fits the width, the empty text and the picker's start, the latest
// accepted date, seconds in CDate, zone conversion, and dragging by days and quarter hours.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fields/date_field.h"
#include "form_fixture.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/ui/testhooks.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "runtime/time/time_zones.h"

using namespace qnwtest;

namespace {

constexpr int32_t kZoneOneHourEast = kZoneUtc + 4;  // four quarter hours
// 28 September 2000 23:30:00: an hour east it is already the 29th.
constexpr uint32_t kLateEvening = kDateSampleMoment - (12 * 3600 + 12 * 60 + 12) + 23 * 3600 + 30 * 60;

DatePickerRequest gRequest;
int gPickerOpens = 0;
CInputPane* RecordPicker(CDateField*, const DatePickerRequest& request) {
    gRequest = request;
    ++gPickerOpens;
    return nullptr;
}

class DateField : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        DateTimePictures pictures;
        pictures.shortDate = "M/d/yyyy";
        pictures.longDate = "dddd, MMMM d, yyyy";
        pictures.time = "h:mm:ss tt";
        SetDateTimePictures(pictures);
        SetTimeConventionOverride(0);
        gPickerOpens = 0;
        SetDatePickerHooks(DatePickerHooks{&RecordPicker, nullptr});
    }
    void TearDown() override {
        SetDatePickerHooks(DatePickerHooks{});
        SetTimeConventionOverride(-1);
        FormTest::TearDown();
    }
    // A date field of the class on a form window whose data zone is UTC and display zone one hour
    // east.
    template <class Field = CDateField>
    Field* AddField(uint32_t attrs, RECT bounds, int16_t includeTime = 0, int16_t format = 1) {
        if (!form_) {
            if (!app) StartApp();
            window = new EventFormWind();
            EXPECT_EQ(window->Open(9001, kZoneUtc, kZoneOneHourEast), 0);
            qnui::PumpMessages();
            form_ = window->Form();
        }
        auto* f = new Field();
        f->SetProperty(95, &includeTime, 2, propShort);
        f->SetProperty(91, &format, 2, propShort);
        f->Init(attrs, static_cast<int16_t>(500 + ++count_), bounds);
        form_->AddBox(0, -1, f);
        return f;
    }
    static std::string TextOf(CBox* f) {
        char buffer[300];
        const int32_t n = f->GetData(buffer, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n));
    }
    // Widens or narrows the field so that its content rectangle is `width` pixels.
    static void SetContentWidth(CBox* f, int width) {
        RECT b = f->Bounds();
        b.right += width - (f->ContentRect().right - f->ContentRect().left);
        f->SetBounds(b);
    }
    // Draws the field as its window would.
    void DrawField(CBox* f) {
        form_->BeginDraw();
        f->Draw(7);
        form_->EndDraw();
    }
    static int WidthOf(const char* text) {
        return TextWidth(text, static_cast<int>(std::strlen(text)));
    }
    // The screen point of a field-relative point.
    POINT ScreenPoint(int x, int y) {
        POINT p{x, y};
        form_->LocalToScreen(&p);
        return p;
    }
    EventForm* form_ = nullptr;
    int count_ = 0;
};

TEST_F(DateField, FormatTwoFallsBackToTheAbbreviatedThenTheShortDateAsTheFieldNarrows) {
    CDateField* f = AddField(0, {10, 10, 400, 30}, 0, 2);
    f->SetValue(static_cast<int32_t>(kDateSampleMoment));
    form_->BeginDraw();
    f->SelectFont();
    const int longWidth = WidthOf("Thursday, September 28, 2000");
    const int shortLongWidth = WidthOf("Thu, Sep 28, 2000");
    form_->EndDraw();
    ASSERT_GT(shortLongWidth, 20);
    ASSERT_GT(longWidth, shortLongWidth);
    struct Case {
        int width;
        const char* shown;
    } cases[] = {{longWidth, "Thursday, September 28, 2000"},
                 {longWidth - 1, "Thu, Sep 28, 2000"},
                 {shortLongWidth, "Thu, Sep 28, 2000"},
                 {shortLongWidth - 1, "9/28/2000"},
                 {5, "9/28/2000"}};
    for (const Case& c : cases) {
        SetContentWidth(f, c.width);
        EXPECT_EQ(TextOf(f), c.shown) << c.width;
    }
}

TEST_F(DateField, StyleOrderFollowsFormat) {
    // Wide enough for any style: the first style of each order is shown.
    struct Case {
        int16_t format;
        const char* shown;
    } cases[] = {{0, "Thu, Sep 28, 2000"}, {1, "9/28/2000"}, {2, "Thursday, September 28, 2000"}, {7, "Thursday, September 28, 2000"}};
    for (const Case& c : cases) {
        CDateField* f = AddField(0, {10, 10, 500, 30}, 0, c.format);
        f->SetValue(static_cast<int32_t>(kDateSampleMoment));
        EXPECT_EQ(TextOf(f), c.shown) << c.format;
    }
}

TEST_F(DateField, ZeroShowsNothingAndThePickerOpensAtTheCurrentTime) {
    CDateField* f = AddField(kBoxEditable, {10, 10, 300, 30}, 1);
    f->SetValue(0);
    EXPECT_EQ(TextOf(f), "");
    DrawField(f);
    EXPECT_EQ(f->DatePartWidth(), 0);
    uint32_t before = 0, after = 0;
    GetNowSeconds(&before);
    f->Click(20, 20);
    EXPECT_EQ(f->CreateChoicesPopup(), nullptr);
    GetNowSeconds(&after);
    ASSERT_EQ(gPickerOpens, 1);
    EXPECT_GE(gRequest.start, before);
    EXPECT_LE(gRequest.start, after);
    EXPECT_TRUE(gRequest.withTime);
    EXPECT_EQ(gRequest.x, f->AbsoluteRect().left);
    EXPECT_EQ(gRequest.y, f->AbsoluteRect().bottom);
}

TEST_F(DateField, OnlyAPressOrAKeyOpensThePicker) {
    CDateField* f = AddField(kBoxEditable, {10, 10, 300, 30});
    f->SetValue(static_cast<int32_t>(kDateSampleMoment));
    // the editor a form opens for the field it focuses first: no calendar
    EXPECT_EQ(f->CreateChoicesPopup(), nullptr);
    EXPECT_EQ(gPickerOpens, 0);
    ASSERT_EQ(f->WantsEditor(' ', 0), 1);
    f->CreateChoicesPopup();
    EXPECT_EQ(gPickerOpens, 1);
    // each request opens it once
    f->CreateChoicesPopup();
    EXPECT_EQ(gPickerOpens, 1);
}

TEST_F(DateField, DatesAfterDecember2039AreRefused) {
    CDateField* f = AddField(0, {10, 10, 300, 30});
    f->SetValue(static_cast<int32_t>(kDateSampleMoment));
    const std::string text = TextOf(f);
    EXPECT_EQ(f->SetValue(static_cast<int32_t>(0xFFC45180u)), 0);
    int32_t v = 0;
    f->GetValue(&v);
    EXPECT_EQ(static_cast<uint32_t>(v), kDateSampleMoment);
    EXPECT_EQ(TextOf(f), text);
    EXPECT_EQ(f->SetValue(static_cast<int32_t>(kLatestFieldDate)), 1);
    f->GetValue(&v);
    EXPECT_EQ(static_cast<uint32_t>(v), kLatestFieldDate);
    // a template's date past the latest one is kept as read, not lowered by one
    CDateField read;
    const int32_t late = static_cast<int32_t>(0xFFC45180u);
    read.SetProperty(11, &late, 4, propLong);
    read.AttachToOwner(nullptr, 0);
    read.GetValue(&v);
    EXPECT_EQ(static_cast<uint32_t>(v), 0xFFC45180u);
}

TEST_F(DateField, CDateShowsSecondsADateFieldWithTimeDoesNot) {
    CDateField* plain = AddField(0, {10, 10, 400, 30}, 1);
    CDate* withSeconds = AddField<CDate>(0, {10, 40, 400, 60}, 1);
    // Both in the data zone's own time so that only the seconds differ.
    const int16_t never = 1;
    plain->SetProperty(127, &never, 2, propShort);
    withSeconds->SetProperty(127, &never, 2, propShort);
    plain->SetValue(static_cast<int32_t>(kDateSampleMoment));
    withSeconds->SetValue(static_cast<int32_t>(kDateSampleMoment));
    EXPECT_EQ(TextOf(plain), "9/28/2000 12:12 PM");
    EXPECT_EQ(TextOf(withSeconds), "9/28/2000 12:12:12 PM");
    EXPECT_EQ(CDate().includeTime_, 1);
}

TEST_F(DateField, TheShownZoneAppliesOnlyWhenTheTimeIsShown) {
    CDateField* withTime = AddField(0, {10, 10, 400, 30}, 1);
    CDateField* dateOnly = AddField(0, {10, 40, 400, 60}, 0);
    withTime->SetValue(static_cast<int32_t>(kLateEvening));
    dateOnly->SetValue(static_cast<int32_t>(kLateEvening));
    EXPECT_EQ(TextOf(withTime), "9/29/2000 12:30 AM");
    EXPECT_EQ(TextOf(dateOnly), "9/28/2000");
    // the kept universal time is the stored one (the data zone is UTC)
    EXPECT_EQ(withTime->UniversalValue(), kLateEvening);
    // mode 1 never converts
    const int16_t never = 1;
    withTime->SetProperty(127, &never, 2, propShort);
    withTime->SetValueText();
    EXPECT_EQ(TextOf(withTime), "9/28/2000 11:30 PM");
}

class DateFieldDrag : public DateField {
protected:
    // Drags from `from` (field coordinates) through the moves and gives the value after.
    uint32_t Drag(CDateField* f, POINT from, const std::vector<POINT>& moves) {
        DrawField(f);
        EXPECT_GT(f->DatePartWidth(), 0);
        std::vector<qnui::PointerStep> steps;
        const POINT start = ScreenPoint(from.x, from.y);
        steps.push_back({start.x, start.y, true, false, 2});
        for (const POINT& m : moves) {
            const POINT p = ScreenPoint(m.x, m.y);
            steps.push_back({p.x, p.y, true, false, 2});
        }
        steps.push_back({steps.back().x, steps.back().y, false, false, 1});
        qnui::ScriptPointer(steps);
        f->Click(from.x, from.y);
        EXPECT_EQ(f->CreateChoicesPopup(), nullptr);
        int32_t v = 0;
        f->GetValue(&v);
        return static_cast<uint32_t>(v);
    }
};

TEST_F(DateFieldDrag, DraggingOnTheDateMovesByDaysAndSidewaysReturnsToTheStart) {
    CDateField* f = AddField(kBoxEditable, {10, 10, 400, 30});
    const POINT at{f->ContentRect().left + 5, 20};
    struct Case {
        int dx, dy;
        int64_t days;
    } cases[] = {{0, 30, 10}, {0, -30, -10}, {31, 30, 0}, {-31, 30, 0}, {0, 2, 0}, {0, -5, -1}};
    for (const Case& c : cases) {
        f->SetValue(static_cast<int32_t>(kDateSampleMoment));
        DrainEventQueue();
        const uint32_t after = Drag(f, at, {{at.x, at.y + c.dy / 2}, {at.x + c.dx, at.y + c.dy}});
        EXPECT_EQ(int64_t(after) - int64_t(kDateSampleMoment), c.days * 86400) << c.dx << "," << c.dy;
        // the window is told (command 251) only when the date changed
        EXPECT_EQ(EventQueueCount(), c.days != 0 ? 1 : 0) << c.dx << "," << c.dy;
    }
    // only the press that never made a step opens the calendar
    EXPECT_EQ(gPickerOpens, 1);
}

TEST_F(DateFieldDrag, TheFirstQuarterHourStepRoundsDown) {
    CDateField* f = AddField(kBoxEditable, {10, 10, 400, 30}, 1);
    const int16_t never = 1;
    f->SetProperty(127, &never, 2, propShort);
    f->SetValue(static_cast<int32_t>(kDateSampleMoment));  // 12:12:12
    DrawField(f);
    const POINT onTime{f->ContentRect().left + f->DatePartWidth() + 10, 20};
    const uint32_t quarter = kDateSampleMoment - (12 * 60 + 12);  // 12:00:00
    struct Case {
        std::vector<int> ys;
        uint32_t expected;
    } cases[] = {{{3}, quarter + 900}, {{-3}, quarter}, {{3, 6}, quarter + 1800}, {{-3, -9}, quarter - 1800},
                 {{3, 0}, kDateSampleMoment}, {{3, 0, 3}, quarter + 900}};
    for (const Case& c : cases) {
        f->SetValue(static_cast<int32_t>(kDateSampleMoment));
        std::vector<POINT> moves;
        for (int y : c.ys) moves.push_back({onTime.x, onTime.y + y});
        EXPECT_EQ(Drag(f, onTime, moves), c.expected) << c.ys.size() << " " << c.ys.front();
    }
}

TEST_F(DateFieldDrag, WithoutAPressInTheDateOrTimePartThePickerOpens) {
    CDateField* f = AddField(kBoxEditable, {10, 10, 400, 30}, 1);
    f->SetValue(static_cast<int32_t>(kDateSampleMoment));
    DrawField(f);
    qnui::ScriptPointer({{0, 0, false, false, 1}});
    // left of the content: neither part
    f->Click(f->ContentRect().left - 1, 20);
    f->CreateChoicesPopup();
    ASSERT_EQ(gPickerOpens, 1);
    // the picker starts at the shown moment (an hour east of the stored UTC)
    EXPECT_EQ(gRequest.start, kDateSampleMoment + 3600);
}

}  // namespace
