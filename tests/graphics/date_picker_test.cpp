// The date picker: the month grid of February and January 2000, stepping at the ends of the
// calendar, choosing a day of the next month, a time that does not parse, Escape, and the date of
// day parts.
#include <string>

#include "support/automation_support.h"
#include "fields/choice_setup.h"
#include "fields/date_field.h"
#include "fields/date_res_setup.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "graphics/date_picker.h"
#include "platform/ui/testhooks.h"
#include "runtime/resource_hooks.h"
#include "runtime/time/dates.h"
#include "windows/box_classes.h"
#include "windows/form_wind.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Fields not passed stay zero, so a call with three arguments means midnight. A record that does
// not convert is reported as a test failure here, and the call still returns s, which starts at 0.
uint32_t Seconds(int year, int month, int day, int hour = 0, int minute = 0) {
    DateRecord r{};
    r.year = static_cast<int16_t>(year);
    r.month = static_cast<int16_t>(month);
    r.day = static_cast<int16_t>(day);
    r.hour = static_cast<int16_t>(hour);
    r.minute = static_cast<int16_t>(minute);
    uint32_t s = 0;
    EXPECT_TRUE(DateRecordToSeconds(&r, &s));
    return s;
}

class DatePicker : public WindowsTest {
protected:
    // The order matters: the class factories are installed before the application starts and
    // before form 153 is opened, and the resource link has to point at the module's file by then.
    // An ASSERT that fails returns from SetUp at once and leaves the later pointers null, which
    // TearDown has to cope with.
    void SetUp() override {
        WindowsTest::SetUp();
        // The texts come from the program's resources, not from the fixture's fake lists.
        SetResourceHooks(ResourceHooks{});
        InstallBoxClassFactories();
        InstallTextFieldFactories();
        InstallChoiceClassFactories();
        InstallDateAndResourceFieldFactories();
        // The tests compare time texts such as "10:30 AM", so the convention is fixed here;
        // TearDown sets it to -1 again.
        SetTimeConventionOverride(0);
        ASSERT_NE(GetModuleResFile(), nullptr);
        SetResourceLink(kLinkFirstApp, GetModuleResFile());
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        window_ = new CFormWind();
        ASSERT_EQ(window_->Open(153), 0);
        qnui::PumpMessages();
        field_ = new CDateField();
        field_->Init(kBoxEditable, 900, {4, 4, 160, 24});
        // The form takes the field as one of its boxes, and the fixture never deletes field_
        // itself.
        window_->GetForm()->AddBox(0, -1, field_);
    }
    void TearDown() override {
        // The picker was opened against the window's form and field, so it goes before the window
        // does.
        delete picker_;
        picker_ = nullptr;
        if (window_ && ResolveHandlerRef(MakeHandlerRef(window_))) window_->Dispose();
        delete app_;
        SetResourceLink(kLinkFirstApp, nullptr);
        SetTimeConventionOverride(-1);
        WindowsTest::TearDown();
    }
    // Each call deletes the previous picker first, so a form pointer from an earlier call in the
    // same test must not be used again. The form returned belongs to the picker held in picker_.
    CDatePickerForm* Open(uint32_t value, bool withTime = true) {
        delete picker_;
        picker_ = new CDatePicker(withTime);
        EXPECT_EQ(picker_->Open(value, false, 10, 30, window_->GetForm(), field_), 0);
        return picker_->Form();
    }
    // The id must be that of a box on the form, since the result of FindBox is used directly.
    static int32_t CellValue(CDatePickerForm* form, int16_t id) {
        int32_t v = 0;
        form->FindBox(id)->GetValue(&v);
        return v;
    }
    static uint32_t CellAttrs(CDatePickerForm* form, int16_t id) { return form->FindBox(id)->Attrs(); }
    static std::string Text(CDatePickerForm* form, int16_t id) {
        Str255 p;
        // A Pascal string keeps its length in byte 0 and its text from byte 1. With the length
        // preset to 0, a box that writes nothing reads as an empty string.
        p[0] = 0;
        form->GetBoxPString(id, p);
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }

    CFrameApplication* app_ = nullptr;
    CFormWind* window_ = nullptr;
    CDateField* field_ = nullptr;
    CDatePicker* picker_ = nullptr;
};

// Weeks begin on Sunday in cell 1010, so Tuesday 1 February falls in 1012 and the 29th in 1012 +
// 28 = 1040.
TEST_F(DatePicker, February2000StartsOnTuesdayAndHas29Days) {
    CDatePickerForm* form = Open(Seconds(2000, 2, 15, 10, 30));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(form, kPickerCaption), "Feb 2000");
    EXPECT_EQ(form->FirstDayBox(), 1012);
    EXPECT_EQ(form->LastDayBox(), 1040);
    EXPECT_EQ(CellValue(form, 1010), 30);  // 30 and 31 January, greyed
    EXPECT_EQ(CellValue(form, 1011), 31);
    EXPECT_EQ(CellValue(form, 1012), 1);
    EXPECT_EQ(CellValue(form, 1040), 29);
    EXPECT_EQ(CellValue(form, 1041), 1);   // March runs on
    EXPECT_EQ(CellValue(form, 1051), 11);
    // Goes over the whole grid: the other-month mark must be on the cells before 1012 and after
    // 1040, and on no cell between them.
    for (int16_t id = kPickerFirstCell; id <= kPickerLastCell; ++id) {
        const bool outside = id < 1012 || id > 1040;
        EXPECT_EQ((CellAttrs(form, id) & kCellOtherMonth) != 0, outside) << id;
    }
    // the value's day is the focus cell; the time box shows its time
    ASSERT_NE(form->FocusCell(), nullptr);
    // The 15th lies 14 cells after the 1st, which gives 1026.
    EXPECT_EQ(form->FocusCell()->ID(), 1012 + 14);
    EXPECT_NE(CellAttrs(form, 1026) & kCellFocus, 0u);
    EXPECT_EQ(Text(form, kPickerTimeBox), "10:30 AM");
}

TEST_F(DatePicker, January2000ShowsTheLastDaysOfDecemberFirst) {
    CDatePickerForm* form = Open(Seconds(2000, 1, 20));
    EXPECT_EQ(form->FirstDayBox(), 1016);  // 1 January 2000 was a Saturday
    // The six cells from Sunday to Friday hold 26 to 31 December: i = 0 gives 26 in cell 1010, i =
    // 5 gives 31 in cell 1015.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(CellValue(form, static_cast<int16_t>(1010 + i)), 26 + i);
        EXPECT_NE(CellAttrs(form, static_cast<int16_t>(1010 + i)) & kCellOtherMonth, 0u);
    }
    EXPECT_EQ(CellValue(form, 1016), 1);
    // a month starting on Sunday begins in the first cell
    form->ShowMonth(Seconds(2000, 10, 1), false);
    EXPECT_EQ(form->FirstDayBox(), 1010);
    EXPECT_EQ(CellValue(form, 1010), 1);
}

TEST_F(DatePicker, SteppingStopsAtTheEndsOfTheCalendar) {
    // Commands 265 and 266 go one month back and forward, 271 and 272 one year. A step that would
    // leave January 1904 to December 2039 changes nothing, not even partly: June 2039 plus a year
    // stays June 2039 and does not move to December. Month steps carry into the year, as December
    // 2000 to January 2001 shows.
    struct Case {
        int year, month;
        int32_t command;
        int shownYear, shownMonth;
    } cases[] = {{2039, 12, 266, 2039, 12}, {2039, 6, 272, 2039, 6},  {1904, 1, 265, 1904, 1},
                 {1904, 6, 271, 1904, 6},   {2000, 12, 266, 2001, 1}, {2000, 1, 265, 1999, 12},
                 {2000, 3, 271, 1999, 3},   {2038, 3, 272, 2039, 3}};
    for (const Case& c : cases) {
        // A new picker for each case keeps one step from being the start of the next.
        CDatePickerForm* form = Open(Seconds(c.year, c.month, 10));
        form->DoCommand(c.command);
        EXPECT_EQ(form->ShownYear(), c.shownYear) << c.year << "-" << c.month << " " << c.command;
        EXPECT_EQ(form->ShownMonth(), c.shownMonth) << c.year << "-" << c.month << " " << c.command;
    }
}

TEST_F(DatePicker, ACellOfTheNextMonthGivesThatDateAndTellsTheField) {
    CDatePickerForm* form = Open(Seconds(2000, 2, 27, 10, 30));  // focus cell 1038
    // Emptied after opening, so that the count below covers only what the two keys cause.
    ResetEventQueue();
    // Down moves one week, 1038 + 7 = 1045. March begins in cell 1041, so that cell is the 5th.
    form->DoKey(0, 40);  // Down: 1045, 5 March
    ASSERT_EQ(form->FocusCell()->ID(), 1045);
    form->DoKey(13, 13);
    // The day and month come from the cell, the 10:30 from the moment the picker was opened with.
    EXPECT_EQ(form->Value(), Seconds(2000, 3, 5, 10, 30));
    EXPECT_EQ(EventQueueCount(), 1);  // 251 to the field's form
    // the arrows stop at the grid's edges
    form->ShowMonth(Seconds(2000, 2, 1), true);
    ASSERT_EQ(form->FocusCell()->ID(), 1012);
    // One week up would be 1005, before the first cell 1010, so the focus stays where it is.
    form->DoKey(0, 38);
    EXPECT_EQ(form->FocusCell()->ID(), 1012);
    // Sixty steps to the right from 1012 would reach 1072, far past the grid, so the later ones
    // must leave the focus alone.
    for (int i = 0; i < 60; ++i) form->DoKey(0, 39);
    EXPECT_EQ(form->FocusCell()->ID(), 1050);
}

TEST_F(DatePicker, AnUnreadableTimeShowsTheAlertAndKeepsThePickerOpen) {
    CDatePickerForm* form = Open(Seconds(2000, 2, 15, 10, 30));
    // Every message box is answered with 1 straight away, so the alert does not wait for a user.
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return 1; });
    qnui::ClearRecordedMessageBoxes();
    ResetEventQueue();
    // A Pascal string built by hand: the length 5, then 25:99, where both the hour and the minutes
    // are out of range.
    Str255 bad = {5, '2', '5', ':', '9', '9'};
    form->SetBoxPString(kPickerTimeBox, bad);
    form->DoKey(13, 13);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].caption, "Invalid Time Format");
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "Please reformat your time (hh:mm  am/pm).");
    // The refused time changes nothing: the old moment stays, no event reaches the field's form,
    // and the picker still has the same form.
    EXPECT_EQ(form->Value(), Seconds(2000, 2, 15, 10, 30));
    EXPECT_EQ(EventQueueCount(), 0);
    EXPECT_EQ(picker_->Form(), form);
}

TEST_F(DatePicker, EscapeAndNoDateTellTheFieldsForm) {
    CDatePickerForm* form = Open(Seconds(2000, 2, 15), false);
    ResetEventQueue();
    form->DoKey(27, 27);
    EXPECT_EQ(EventQueueCount(), 1);
    ResetEventQueue();
    // Command 270 chooses no date, which the value 0 stands for. Like Escape, it queues exactly
    // one event.
    form->DoCommand(270);
    EXPECT_EQ(form->Value(), 0u);
    EXPECT_EQ(EventQueueCount(), 1);
}

TEST_F(DatePicker, DateFromParts) {
    // A result of 0 means the parts give no date: an unreadable time, 29 February in the common
    // year 2001, or month 13. A null time means midnight, and the PM mark counts in either letter
    // case, so 10:30 becomes 22:30.
    struct Case {
        int year, month, day;
        const char* time;
        uint32_t expected;
    } cases[] = {{2000, 2, 29, nullptr, Seconds(2000, 2, 29)},
                 {2000, 2, 29, "10:30 PM", Seconds(2000, 2, 29, 22, 30)},
                 {2000, 2, 29, "10:30 pm", Seconds(2000, 2, 29, 22, 30)},
                 {2000, 2, 29, "25:99", 0},
                 {2001, 2, 29, nullptr, 0},
                 {2000, 13, 1, nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DateFromParts(c.year, c.month, c.day, c.time), c.expected) << c.year << c.month << c.day;
}

TEST_F(DatePicker, TheDateFieldOpensItAndTakesItsMomentBack) {
    InstallDatePickerHooks();
    const int16_t withTime = 1;
    // The property is handed over as the address of a 16-bit value with its size in bytes, so the
    // variable must be a two-byte integer to match.
    field_->SetProperty(95, &withTime, 2, propShort);
    field_->SetValue(static_cast<int32_t>(Seconds(2000, 2, 15, 10, 30)));
    field_->Click(0, 0);  // a press opens the calendar
    // This calendar comes from the field through the installed hooks and not from Open, so picker_
    // stays null and the test disposes of the popup itself.
    CInputPane* popup = field_->CreateEditor();
    ASSERT_NE(popup, nullptr);
    auto* form = dynamic_cast<CDatePickerForm*>(popup);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Value(), Seconds(2000, 2, 15, 10, 30));
    EXPECT_EQ(form->FocusCell()->ID(), 1026);
    form->DoKey(0, 39);  // Right: the 16th
    form->DoKey(13, 13);
    EXPECT_EQ(form->Value(), Seconds(2000, 2, 16, 10, 30));
    // the field's form ends the edit: the field takes the moment
    EXPECT_EQ(field_->EndEdit(popup), 0);
    int32_t v = 0;
    field_->GetValue(&v);
    // The field carries the moment as a signed 32-bit number. The cast back to unsigned makes
    // moments above 0x7FFFFFFF compare correctly.
    EXPECT_EQ(static_cast<uint32_t>(v), Seconds(2000, 2, 16, 10, 30));
    popup->Dispose();
    // Empty hooks are put back so that later tests do not open this calendar.
    SetDatePickerHooks(DatePickerHooks{});
}

}  // namespace
