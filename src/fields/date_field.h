// CDateField, the choice-only field whose value is a date (seconds since 1904): shown in the
// longest date style that fits, kept in one time zone and shown in another, changed by dragging
// on its text or through the calendar popup; and CDate, the date field that always shows the time
// with seconds.
#pragma once
#include <cstdint>

#include "fields/choice_field.h"

class CDateField;

// The calendar popup lives above the fields; the layer that has it installs these. `open` makes
// the popup for the field starting at `start` (a moment of the display zone) with its top left
// corner at (x, y); `result` gives the popup's moment when it has one.
struct DatePickerRequest {
    uint32_t start = 0;
    bool withTime = false;
    bool allowNoTime = false;
    int x = 0;
    int y = 0;
};
struct DatePickerHooks {
    CInputPane* (*open)(CDateField* field, const DatePickerRequest& request) = nullptr;
    bool (*result)(CInputPane* popup, uint32_t* moment) = nullptr;
};
void SetDatePickerHooks(const DatePickerHooks& hooks);

// The latest date a field accepts: 22 December 2039 23:59:59.
constexpr uint32_t kLatestFieldDate = 0xFFC4517Fu;
// The moment whose text measures the date styles: 28 September 2000 12:12:12.
constexpr uint32_t kDateSampleMoment = 3052987932u;
// The command a form's window gets after a date was changed by dragging.
constexpr int32_t kCmdFocusChangedField = 251;

class CDateField : public CFieldWithChoices {
public:
    CDateField();

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void SetBounds(const RECT& rect) override;
    StatusCode SetValue(int32_t value) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    int EndEdit(CInputPane* editor) override;
    void AdjustCursor() override;
    void DrawFocus() override;
    bool UpdateTextFromValue() override;
    bool HasChoices() override { return true; }
    void Click(int x, int y) override;
    int WantsEditor(int character, int keyCode) override;
    CInputPane* CreateChoicesPopup() override;

    // The data zone and the display zone the value is kept and shown in.
    void GetZones(int32_t* dataZone, int32_t* displayZone);
    // The text of the moment in the style (0 short, 1 long, 2 abbreviated long date), with the time
    // when IncludeTime is set. Gives the length; *dateLength the date part's; *width, when asked,
    // the pixel width in the current font.
    int FormatDateTime(uint32_t seconds, int style, char* text, int capacity, int* dateLength, int* width);
    void UpdateDateText();
    void SetValueText();
    // Follows the pointer while the button is down, moving the value by `unit` seconds per 3 pixels.
    // True when the step count changed at any moment.
    bool TrackDateDrag(uint32_t unit, bool round);

    uint32_t UniversalValue() const { return universal_; }
    int DatePartWidth() const { return datePartWidth_; }
    int DatePartLength() const { return datePartLength_; }
    // Whether the time is shown with seconds (CDate and its subclasses).
    bool ShowsSeconds() const { return IsClass(29); }

    // Properties (the table addresses them).
    int16_t format_ = 0;
    int16_t includeTime_ = 0;
    int16_t allowNoTime_ = 0;
    int16_t timeZoneMode_ = 0;

protected:
    // The styles tried, in order, for Format.
    int StyleOrder(int* styles) const;

    uint32_t universal_ = 0;
    int datePartLength_ = 0;
    int datePartWidth_ = 0;
    bool openRequested_ = false;
};

class CDate : public CDateField {
public:
    CDate();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
};

// The factories of 59 and 29.
void InstallDateFieldFactories();
