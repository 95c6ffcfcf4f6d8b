// The date picker's month grid, stepping, focus cell, time text and commit.
#include "graphics/date_picker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/base/clock.h"
#include "fields/date_field.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_shapes.h"
#include "platform/ui/msgbox.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "windows/command_handler.h"
#include "windows/form_template.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/window_utils.h"

namespace {

// Step compares the shown year with these two limits, so stepping does not leave 1904 to 2039.
constexpr int kLatestYear = 2039;
constexpr int kEarliestYear = 1904;
// Longest time text read from the time box. Buffers for it are declared one byte larger for the
// closing zero.
constexpr int kTimeTextMax = 14;
constexpr int32_t kCmdChoose = 4, kCmdChooseCell = 269, kCmdToday = 264, kCmdNoDate = 270;
constexpr int32_t kCmdPrevMonth = 265, kCmdNextMonth = 266, kCmdPrevYear = 271, kCmdNextYear = 272;
constexpr int32_t kCmdCancel = 255;
constexpr int16_t kInvalidTimeList = 620;
constexpr int16_t kShortMonthList = 603;

// List strings carry their length in byte 0. That byte is cleared before the lookup, so an entry
// that comes back empty gives the fallback.
std::string ListText(int16_t list, int index, const char* fallback) {
    Str255 text;
    text[0] = 0;
    GetListString(text, list, index);
    if (text[0] == 0) return fallback;
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The hour and minute as the time box shows them: the locale's 24-hour form, or h:mm AM/PM.
std::string TimeBoxText(int hour, int minute) {
    char text[32];
    if (LocaleUses24Hour()) {
        unsigned char p[256];
        FormatTimeOfDayLocale(p, hour, minute);
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    // The 12-hour clock has no hour 0: 0 and 12 both print as 12, so 0:05 gives "12:05 AM", 12:05
    // gives "12:05 PM" and 13:05 gives "1:05 PM".
    if (hour == 0) std::snprintf(text, sizeof text, "12:%02d AM", minute);
    else if (hour < 12) std::snprintf(text, sizeof text, "%d:%02d AM", hour, minute);
    else if (hour == 12) std::snprintf(text, sizeof text, "12:%02d PM", minute);
    else std::snprintf(text, sizeof text, "%d:%02d PM", hour - 12, minute);
    return text;
}

}  // namespace

// Returns 0 for any part that is not valid, so callers treat 0 as failure. A null timeText leaves
// hour and minute at zero, which means midnight; a text that is given must parse, and an empty one
// goes through the parser too.
uint32_t DateFromParts(int year, int month, int day, const char* timeText) {
    DateRecord record{};
    record.year = static_cast<int16_t>(year);
    record.month = static_cast<int16_t>(month);
    record.day = static_cast<int16_t>(day);
    if (timeText) {
        // The parser takes a length-prefixed string, and one length byte holds at most 255.
        unsigned char p[256];
        const size_t n = std::min<size_t>(std::strlen(timeText), 255);
        p[0] = static_cast<unsigned char>(n);
        std::memcpy(p + 1, timeText, n);
        int hour = 0, minute = 0;
        // A valid text that the parser would write differently (lower-case "pm") counts as well.
        const int parsed = ParseTimeOfDay(p, &hour, &minute, false, -1, 8);
        if (parsed != 2 && parsed != 3) return 0;
        record.hour = static_cast<int16_t>(hour);
        record.minute = static_cast<int16_t>(minute);
    }
    // The month is tested first, so DaysInMonth is asked only about months 1 to 12. A day such as
    // 31 April is refused here, before any conversion.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return 0;
    uint32_t seconds = 0;
    if (!DateRecordToSeconds(&record, &seconds)) return 0;
    return seconds;
}

// ---------------------------------------------------------------------------------------------
// CDatePickerForm

CDatePickerForm::CDatePickerForm(CDatePicker* holder, bool withTime) : holder_(holder), withTime_(withTime) {}

CDatePickerForm::~CDatePickerForm() {
    // The holder closes the popup window; this form leaves it first (its own children gone) so
    // that the window does not dispose of it a second time.
    DestroyEditor();
    DisposeChildren();
    Attach(WhichView(), nullptr, nullptr);
    // The form owns its holder. The holder's destructor disposes of the form it still points to,
    // so it is told that the form is going before it is deleted.
    if (holder_) {
        holder_->FormGone();
        delete holder_;
        holder_ = nullptr;
    }
}

// An unchanged value returns at once and rebuilds nothing, so a caller that needs the grid filled
// in any case must call ShowMonth itself, as Open does.
void CDatePickerForm::SetValue(uint32_t value) {
    if (value == value_) return;
    value_ = value;
    Invalidate();
    ShowMonth(value, true);
}

// Fills the grid for the month that holds the value; 0 stands for the current moment. With mark
// set, today's date is read again and the focus goes to the value's own day. Without it, as when
// stepping, the focus keeps its day number as far as the new month allows. value_ is not touched.
void CDatePickerForm::ShowMonth(uint32_t value, bool mark) {
    DateRecord date{};
    uint32_t seconds = value;
    if (seconds == 0) GetNowSeconds(&seconds);
    SecondsToDateRecord(seconds, &date);
    if (mark) {
        uint32_t now = 0;
        GetNowSeconds(&now);
        DateRecord today{};
        SecondsToDateRecord(now, &today);
        todayDay_ = today.day;
        todayMonth_ = today.month;
        todayYear_ = today.year;
    }
    shownYear_ = date.year;
    shownMonth_ = date.month;
    const int days = DaysInMonth(date.month, date.year);
    // Works back from the date's weekday to the grid column of the 1st, 0 to 6. A 15th with
    // dayOfWeek 4 gives w = 4 and column 3; the 20th of that month has dayOfWeek 2, so w = 2 - 5 =
    // -3, and -3 + 6 is column 3 again.
    const int w = date.dayOfWeek - ((date.day - 1) % 7);
    const int column = w > 0 ? w - 1 : w + 6;
    // The box IDs of the 1st and of the last day; CellDate later tells the neighbouring months
    // apart by them. With column 3 and 30 days they are kPickerFirstCell + 3 and kPickerFirstCell
    // + 32.
    firstDayBox_ = static_cast<int16_t>(kPickerFirstCell + column);
    lastDayBox_ = static_cast<int16_t>(column + days + kPickerFirstCell - 1);

    char caption[64];
    const std::string month = ListText(kShortMonthList, date.month, "");
    std::snprintf(caption, sizeof caption, "%s %d", month.c_str(), date.year);
    Str255 p;
    p[0] = static_cast<unsigned char>(std::strlen(caption));
    std::memcpy(p + 1, caption, p[0]);
    SetBoxPString(kPickerCaption, p);

    int day = 1;
    // The cells before the 1st show the end of the previous month. With column 3 after a month of
    // 31 days, counting starts at 31 - 3 + 1 = 29, giving 29, 30, 31.
    if (column != 0) {
        const int previousMonth = date.month == 1 ? 12 : date.month - 1;
        const int previousYear = date.month == 1 ? date.year - 1 : date.year;
        day = DaysInMonth(previousMonth, previousYear) - column + 1;
    }
    // The same boxes serve every month, and the loop below clears only the other-month flag. The
    // today and focus flags must therefore be taken off their old cells first.
    if (todayCell_) todayCell_->SetAttrs(todayCell_->Attrs() & ~kCellToday);
    int target = days;
    if (focusCell_) {
        focusCell_->SetAttrs(focusCell_->Attrs() & ~kCellFocus);
        // The old day number has to be read before the loop writes new numbers into the cells. It
        // is cut to the month's length: a focus on 31 lands on 28 in a February of 28 days.
        int32_t v = 0;
        focusCell_->GetValue(&v);
        target = std::min(static_cast<int>(v), days);
        focusCell_ = nullptr;
    }
    if (mark) target = date.day;
    const bool todayShown = todayMonth_ == date.month && todayYear_ == date.year;
    bool todayMarked = false;
    for (int16_t id = kPickerFirstCell; id <= kPickerLastCell; ++id) {
        CBox* cell = FindBox(id);
        // The count starts again at 1 on the 1st of the shown month and once more on the cell
        // after its last day.
        if (id == firstDayBox_) day = 1;
        else if (id == lastDayBox_ + 1) day = 1;
        // A cell without a box still uses up a day, so the cells after it keep their right
        // numbers.
        if (!cell) {
            ++day;
            continue;
        }
        const bool inside = id >= firstDayBox_ && id <= lastDayBox_;
        uint32_t attrs = cell->Attrs();
        attrs = inside ? (attrs & ~kCellOtherMonth) : (attrs | kCellOtherMonth);
        if (inside && todayShown && !todayMarked && day == todayDay_) {
            attrs |= kCellToday;
            todayCell_ = cell;
            todayMarked = true;
        }
        // The inside test matters because a day number can occur twice in the grid, once in the
        // shown month and once in a neighbour.
        if (inside && day == target && !focusCell_) {
            attrs |= kCellFocus;
            focusCell_ = cell;
        }
        cell->SetAttrs(attrs);
        SetBoxValue(cell, day);
        ++day;
    }
    // Uses the same moment as the grid, so a value of 0 puts the current time into the box.
    if (withTime_) {
        const std::string time = TimeBoxText(date.hour, date.minute);
        Str255 t;
        t[0] = static_cast<unsigned char>(std::min<size_t>(time.size(), 255));
        std::memcpy(t + 1, time.data(), t[0]);
        SetBoxPString(kPickerTimeBox, t);
    }
    Invalidate();
}

// The cell holds only a day number; its month follows from its place in the grid. With January
// 2000 shown, a 28 before firstDayBox_ means 28 December 1999, while a cell after lastDayBox_
// belongs to February 2000.
void CDatePickerForm::CellDate(CBox* cell, int* year, int* month, int* day) {
    int32_t v = 0;
    cell->GetValue(&v);
    int y = shownYear_, m = shownMonth_;
    if (cell->ID() < firstDayBox_) {
        if (--m < 1) {
            m = 12;
            --y;
        }
    } else if (cell->ID() > lastDayBox_) {
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    *year = y;
    *month = m;
    *day = static_cast<int>(v);
}

// Returns false with an empty text when the picker has no time box; callers then pass null to
// DateFromParts and get midnight. Otherwise the text is cut to 14 characters or to the buffer,
// whichever is less. The capacity must be at least 1.
bool CDatePickerForm::TimeText(char* text, int capacity) {
    text[0] = 0;
    if (!withTime_) return false;
    Str255 p;
    p[0] = 0;
    GetBoxPString(kPickerTimeBox, p);
    const int n = std::min<int>({p[0], kTimeTextMax, capacity - 1});
    std::memcpy(text, p + 1, static_cast<size_t>(n));
    text[n] = 0;
    return true;
}

// Turns the focus cell and the time box into value_. Editing is ended before the box is read. With
// no focus cell, or with a date or time that DateFromParts refuses, the message is shown, value_
// keeps its old content and the picker stays open for another try.
bool CDatePickerForm::CommitFocusCell() {
    EndEdit();
    uint32_t value = 0;
    if (focusCell_) {
        int year = 0, month = 0, day = 0;
        CellDate(focusCell_, &year, &month, &day);
        char time[kTimeTextMax + 1];
        const bool hasTime = TimeText(time, sizeof time);
        value = DateFromParts(year, month, day, hasTime ? time : nullptr);
    }
    if (value == 0) {
        ShowInvalidTime();
        return false;
    }
    value_ = value;
    return true;
}

void CDatePickerForm::ShowInvalidTime() {
    // No dialog templates exist for list alerts: the platform's message box shows it.
    cancelOnFocusLoss_ = false;
    const std::string caption = ListText(kInvalidTimeList, 1, "Invalid Time Format");
    const std::string text = ListText(kInvalidTimeList, 2, "Please reformat your time (hh:mm  am/pm).");
    MessageBoxUtf8(nullptr, text.c_str(), caption.c_str(), 0);
}

// Commands are posted to the window of the owning field, not carried out here. Without a field or
// a window nothing is sent.
void CDatePickerForm::PostToField(int32_t command) {
    CView* target = field_ ? field_->GetWindow() : nullptr;
    if (target) PostEvent(target, command, 0);
}

// The value is stored before the command is posted, because PickerResult reads it from the form
// afterwards. 0 stands for no date.
void CDatePickerForm::Choose(uint32_t value) {
    value_ = value;
    PostToField(kCmdFocusChangedField);
}

// Moves the grid by a month or a year without changing value_. It works from the 1st, a day every
// month has, so 31 January steps cleanly to February. Month steps carry into the year: December
// 2000 becomes month 13, then January 2001. At the limits, or when the date cannot be converted,
// the grid stays as it is.
void CDatePickerForm::Step(int32_t command) {
    DateRecord first{};
    first.year = static_cast<int16_t>(shownYear_);
    first.month = static_cast<int16_t>(shownMonth_);
    first.day = 1;
    switch (command) {
    case kCmdPrevMonth:
        // Before 1904 a month's 1st has no framework date.
        if (shownYear_ == kEarliestYear && shownMonth_ == 1) return;
        if (--first.month < 1) {
            first.month = 12;
            --first.year;
        }
        break;
    case kCmdNextMonth:
        if (shownMonth_ == 12 && shownYear_ >= kLatestYear) return;
        if (++first.month > 12) {
            first.month = 1;
            ++first.year;
        }
        break;
    case kCmdPrevYear:
        if (shownYear_ <= kEarliestYear) return;
        --first.year;
        break;
    case kCmdNextYear:
        if (shownYear_ >= kLatestYear) return;
        ++first.year;
        break;
    default: return;
    }
    uint32_t seconds = 0;
    if (!DateRecordToSeconds(&first, &seconds) || seconds == 0) return;
    ShowMonth(seconds, false);
    if (command == kCmdPrevYear || command == kCmdNextYear) {
        if (CBox* root = FormRootBox()) root->RedrawNow(7);
    }
}

int CDatePickerForm::DoCommand(int32_t command) {
    switch (command) {
    case kCmdChoose:
    case kCmdChooseCell:
        // Handled even when the commit fails: the user has already seen the message, and the
        // command must not go on to CForm.
        if (CommitFocusCell()) Choose(value_);
        return 1;
    case kCmdToday: {
        char time[kTimeTextMax + 1];
        // Today takes its date from the clock but its time from the time box, or midnight when
        // there is none, so a badly written time stops this command as well.
        const bool hasTime = TimeText(time, sizeof time);
        uint32_t now = 0;
        GetNowSeconds(&now);
        DateRecord today{};
        SecondsToDateRecord(now, &today);
        const uint32_t value = DateFromParts(today.year, today.month, today.day, hasTime ? time : nullptr);
        if (value == 0) {
            ShowInvalidTime();
            return 1;
        }
        Choose(value);
        return 1;
    }
    case kCmdNoDate: Choose(0); return 1;
    // Taken without any action, so that they do not reach CForm::DoCommand.
    case 23:
    case kPickerCaption: return 1;
    case kCmdPrevMonth:
    case kCmdNextMonth:
    case kCmdPrevYear:
    case kCmdNextYear: Step(command); return 1;
    default: return CForm::DoCommand(command);
    }
}

// Moves the focus flag from one cell to another, keeping it on one cell at a time. Null or the
// present focus cell changes nothing, so the tracking loop can call this for every mouse position.
// The shown month stays the same even when the cell belongs to a neighbouring month.
void CDatePickerForm::MoveFocusCell(CBox* cell) {
    if (!cell || cell == focusCell_) return;
    ActivateFocusedBox(3);
    if (focusCell_) {
        focusCell_->SetAttrs(focusCell_->Attrs() & ~kCellFocus);
        focusCell_->Invalidate(7);
    }
    focusCell_ = cell;
    cell->SetAttrs(cell->Attrs() | kCellFocus);
    cell->Invalidate(7);
    Invalidate();
}

// Enter chooses the focus cell and Escape posts a cancel to the field's window. Arrow keys move
// the focus within the visible grid and do not turn the month; other keys go to CForm.
void CDatePickerForm::DoKey(int character, int keyCode) {
    if (character == 13 || keyCode == 13) {
        DoCommand(kCmdChooseCell);
        return;
    }
    if (character == 27 || keyCode == 27) {
        PostToField(kCmdCancel);
        return;
    }
    if (CBox* focused = FocusBox()) {
        const int16_t id = focused->ID();
        if (keyCode == 9 && ((!gShiftDown && id == kPickerAfterGrid) || (gShiftDown && id == kPickerBeforeGrid))) {
            // Tab into the grid lands on the focus cell.
            MoveFocusCell(focusCell_ ? focusCell_ : FindBox(kPickerFirstCell));
            return;
        }
    }
    // 0 stands for no focus cell, and as a target for no move, so a key at the edge of the grid
    // does nothing. Up and Down move a week of 7 cells: Up from kPickerFirstCell + 7 reaches the
    // first cell, while from kPickerFirstCell + 6 it stays.
    const int16_t at = focusCell_ ? focusCell_->ID() : 0;
    int16_t to = 0;
    switch (keyCode) {
    case 37: to = at > kPickerFirstCell ? at - 1 : 0; break;                 // Left
    case 38: to = at >= kPickerFirstCell + 7 ? at - 7 : 0; break;            // Up
    case 39: to = at && at < kPickerLastCell - 1 ? at + 1 : 0; break;        // Right
    case 40: to = at && at <= kPickerLastCell - 7 ? at + 7 : 0; break;       // Down
    default: CForm::DoKey(character, keyCode); return;
    }
    if (to && at) MoveFocusCell(FindBox(to));
}

// A cleared flag excuses a single loss of focus; the flag is set again here, so the next loss
// cancels the picker.
void CDatePickerForm::FocusLost() {
    if (cancelOnFocusLoss_) PostToField(kCmdCancel);
    else cancelOnFocusLoss_ = true;
    CForm::FocusLost();
}

CBox* CDatePickerForm::CellAt(int x, int y) {
    for (int16_t id = kPickerFirstCell; id <= kPickerLastCell; ++id) {
        CBox* cell = FindBox(id);
        if (!cell) continue;
        const RECT& r = cell->AbsoluteRect();
        // The right and bottom edges are left out, so a point on the border of two adjoining cells
        // belongs to just one of them.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return cell;
    }
    return nullptr;
}

void CDatePickerForm::MouseDown(int x, int y) {
    // (0x7FFF, 0x7FFF) stands for the focus cell's corner: tracking starts outside every box.
    if (x == 0x7FFF && y == 0x7FFF && focusCell_) {
        x = focusCell_->AbsoluteRect().left;
        y = focusCell_->AbsoluteRect().top;
    }
    CBox* cell = CellAt(x, y);
    if (!cell) {
        CGroup* root = FormRootBox();
        CBox* box = root ? root->FindBoxAt(x, y, nullptr, nullptr, 0) : nullptr;
        if (!box || box == root) {
            gShiftDown = true;
            return;
        }
        // A press on another box, such as the time box, may move the focus while CForm handles it.
        // That must not cancel the picker, so the flag is down for the length of the call.
        cancelOnFocusLoss_ = false;
        CForm::MouseDown(x, y);
        cancelOnFocusLoss_ = true;
        return;
    }
    const uint32_t now = TickCount();
    // A second press on the same cell within the double-click time chooses it. The ticks are
    // unsigned, so the difference stays right when the counter wraps. The remembered cell is
    // cleared so that a third press starts afresh.
    if (cell == focusCell_ && cell == lastPressCell_ && now - lastPressTicks_ <= static_cast<uint32_t>(GetDoubleClickTicks())) {
        lastPressCell_ = nullptr;
        PostEvent(this, kCmdChooseCell, 0);
        return;
    }
    lastPressTicks_ = now;
    // While the button is down Draw leaves out the frame; the focus flag alone marks the cell
    // under the mouse.
    drawingEnabled_ = false;
    MoveFocusCell(cell);
    while (StillDown()) {
        POINT p{0, 0};
        GetMouseLocal(&p);
        // Over a gap or outside the grid the focus stays on the last cell reached.
        if (CBox* under = CellAt(p.x, p.y)) MoveFocusCell(under);
    }
    drawingEnabled_ = true;
    // Remembers the cell where the drag ended, not where it began, so a quick second press there
    // counts as a double click.
    lastPressCell_ = focusCell_;
}

void CDatePickerForm::Draw(const RECT& rect) {
    CForm::Draw(rect);
    // The frame is drawn after the form's own boxes, which would otherwise paint over it.
    if (drawingEnabled_ && focusCell_) FrameRectangle(focusCell_->AbsoluteRect());
}

// ---------------------------------------------------------------------------------------------
// CDatePicker

CDatePicker::CDatePicker(bool withTime) : withTime_(withTime) {}

// The form's destructor deletes the holder it still has. Clearing form_ and calling HolderGone
// before Dispose keeps the two destructors from deleting each other twice.
CDatePicker::~CDatePicker() {
    if (form_) {
        CDatePickerForm* form = form_;
        form_ = nullptr;
        form->HolderGone();
        form->Dispose();
    }
}

// Opens a popup of the template's size and builds the form in it. Any result other than 0 is a
// failure, after which the caller deletes the picker.
StatusCode CDatePicker::Open(uint32_t value, bool allowNoDate, int x, int y, CView* parent, CDateField* field) {
    const int32_t templateId = withTime_ ? kPickerTemplateWithTime : kPickerTemplateDateOnly;
    FormTemplateHeader header;
    if (LoadFormTemplate(kFormTemplateType, templateId, &header) != 0) return -1;
    const int width = header.bounds.right - header.bounds.left, height = header.bounds.bottom - header.bounds.top;
    CView* owner = parent;
    CCommandHandler* next = parent;
    StatusCode st = OpenPopup(x, y, width, height, &owner, &next, nullptr, nullptr);
    if (st != 0) return st;
    auto* form = new CDatePickerForm(this, withTime_);
    // Stored before the form is built, so that when CreateFromTemplate fails the picker's
    // destructor still disposes of it.
    form_ = form;
    form->SetOwningField(field);
    RECT content{0, 0, width, height};
    st = form->CreateFromTemplate(1001, 0x4000, &content, owner, next, kFormTemplateType, templateId, "", 0);
    if (st != 0) return st;
    if (allowNoDate) form->EnableBoxByID(kPickerNoDate, true);
    form->SetValue(value);
    // SetValue does nothing when the value equals the one the form already has, so the grid is
    // filled here in any case.
    form->ShowMonth(value, true);
    form->KeepThroughNextFocusLoss();
    if (popup_) popup_->Show();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The date fields' hooks

namespace {

// Gives null when the field has no window or the popup fails to open. After success only the form
// is returned: it owns the picker and deletes it in its destructor.
CInputPane* OpenPicker(CDateField* field, const DatePickerRequest& request) {
    CView* window = field ? field->GetWindow() : nullptr;
    if (!window) return nullptr;
    auto* picker = new CDatePicker(request.withTime);
    if (picker->Open(request.start, request.allowNoTime, request.x, request.y, window, field) != 0) {
        delete picker;
        return nullptr;
    }
    CDatePickerForm* form = picker->Form();
    // The press that opened the picker goes on into it, outside any of its boxes.
    form->MouseDown(0x7FFF, 0x7FFF);
    return form;
}

// False for null or for a pane that is not a date picker. True with a moment of 0 is a real
// answer: no date was chosen.
bool PickerResult(CInputPane* popup, uint32_t* moment) {
    auto* form = dynamic_cast<CDatePickerForm*>(popup);
    if (!form || !moment) return false;
    *moment = form->Value();
    return true;
}

}  // namespace

// Hands the date fields the two functions through which they open a picker and read its result. It
// has to run before a field needs them.
void InstallDatePickerHooks() { SetDatePickerHooks(DatePickerHooks{&OpenPicker, &PickerResult}); }
