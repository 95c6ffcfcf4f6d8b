// The date picker: a month grid of day cells in a popup (form template 400 with a time box, 152
// without), stepping by months and years within 1904-2039, a focus cell moved by keys and the
// mouse, and the chosen framework date handed back to the date field that opened it.
#pragma once
#include <cstdint>

#include "fields/popup_holder.h"
#include "windows/form.h"

class CDateField;
class CDatePicker;

// Box ids of the picker's templates.
constexpr int16_t kPickerCaption = 1002;
constexpr int16_t kPickerFirstCell = 1010;
constexpr int16_t kPickerLastCell = 1051;
constexpr int16_t kPickerBeforeGrid = 1052;
constexpr int16_t kPickerTimeBox = 1054;
constexpr int16_t kPickerNoDate = 1056;
constexpr int16_t kPickerAfterGrid = 1057;
constexpr int32_t kPickerTemplateWithTime = 400;
constexpr int32_t kPickerTemplateDateOnly = 152;
// Day-cell attributes: today, outside the shown month, the focus cell.
constexpr uint32_t kCellToday = 0x1, kCellOtherMonth = 0x2, kCellFocus = 0x2000;

// The framework date of a day with the time text's hour and minute (midnight without a text); 0
// when the text is not a time of day or the date does not exist.
uint32_t DateFromParts(int year, int month, int day, const char* timeText);

class CDatePickerForm : public CForm {
public:
    CDatePickerForm(CDatePicker* holder, bool withTime);
    ~CDatePickerForm() override;

    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void FocusLost() override;
    void MouseDown(int x, int y) override;
    void Draw(const RECT& rect) override;

    // The held value (a framework date, 0 for no date); SetValue refreshes the month shown.
    uint32_t Value() const { return value_; }
    void SetValue(uint32_t value);
    // Fills the grid with the month of `value` (now when 0); with `mark`, today and the value's day.
    void ShowMonth(uint32_t value, bool mark);
    // Commits the focus cell: the value of its day with the time text; false (and the alert) when
    // there is none.
    bool CommitFocusCell();
    void SetOwningField(CDateField* field) { field_ = field; }
    // The next loss of the focus does not cancel (the owner's window takes it back while the
    // popup opens).
    void KeepThroughNextFocusLoss() { cancelOnFocusLoss_ = false; }
    // The holder is being destroyed by someone else: the form no longer owns it.
    void HolderGone() { holder_ = nullptr; }

    int ShownYear() const { return shownYear_; }
    int ShownMonth() const { return shownMonth_; }
    int16_t FirstDayBox() const { return firstDayBox_; }
    int16_t LastDayBox() const { return lastDayBox_; }
    CBox* FocusCell() const { return focusCell_; }
    CBox* TodayCell() const { return todayCell_; }
    bool CancelsOnFocusLoss() const { return cancelOnFocusLoss_; }

private:
    void Step(int32_t command);
    void MoveFocusCell(CBox* cell);
    // The day of a cell and the month and year it belongs to.
    void CellDate(CBox* cell, int* year, int* month, int* day);
    // Stores the value and tells the owning field's form (command 251).
    void Choose(uint32_t value);
    void PostToField(int32_t command);
    void ShowInvalidTime();
    CBox* CellAt(int x, int y);
    bool TimeText(char* text, int capacity);

    CDatePicker* holder_ = nullptr;
    CDateField* field_ = nullptr;
    bool withTime_ = false;
    bool cancelOnFocusLoss_ = true;
    int shownYear_ = 0;
    int shownMonth_ = 0;
    int16_t firstDayBox_ = 0;
    int16_t lastDayBox_ = 0;
    int todayDay_ = 0, todayYear_ = 0, todayMonth_ = 0;
    uint32_t value_ = 0;
    CBox* todayCell_ = nullptr;
    CBox* focusCell_ = nullptr;
    bool drawingEnabled_ = true;
    uint32_t lastPressTicks_ = 0;
    CBox* lastPressCell_ = nullptr;
};

class CDatePicker : public CPopupHolder {
public:
    explicit CDatePicker(bool withTime);
    ~CDatePicker() override;

    // Opens the popup at (x, y) of the parent pane showing the value's month; the no-date button is
    // enabled on request. 0 or a status (-1 without the template).
    StatusCode Open(uint32_t value, bool allowNoDate, int x, int y, CView* parent, CDateField* field);
    CDatePickerForm* Form() const { return form_; }
    // The form is going away with its own window or the owner's editor: the holder forgets it.
    void FormGone() { form_ = nullptr; }

private:
    bool withTime_;
    CDatePickerForm* form_ = nullptr;
};

// Installs the date fields' calendar hooks.
void InstallDatePickerHooks();
