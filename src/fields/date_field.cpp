// Date fields: the date text in the longest style that fits, zone conversion between the stored
// and the shown moment, dragging by days or quarter hours, and the calendar popup.
#include "fields/date_field.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fields/choice_field.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/theme_state.h"
#include "runtime/services/settings.h"
#include "runtime/textops/number_format.h"
#include "runtime/time/time_zones.h"
#include "windows/command_handler.h"
#include "windows/pane.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The rows are shared as a macro because the offsets have to be taken for each class. Id 95 is the
// one the CDate constructor sets.
#define QN_DATE_ROWS(Class)                                                                    \
    QN_CHOICE_PROPERTY_ROWS(Class),                                                               \
    {"Format", propShort, QN_PROPERTY_OFFSET(Class, format_), 0, 91},                          \
    {"IncludeTime", propShort, QN_PROPERTY_OFFSET(Class, includeTime_), 0, 95},                \
    {"AllowNoTime", propShort, QN_PROPERTY_OFFSET(Class, allowNoTime_), 0, 96},                \
    {"TimeZoneMode", propShort, QN_PROPERTY_OFFSET(Class, timeZoneMode_), 0, 127}

const PropertyTableEntry kDateFieldTable[] = {
    {"CDateField", propCString, 0, 0, 59},
    QN_DATE_ROWS(CDateField),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kDateTable[] = {
    {"CDate", propCString, 0, 0, 29},
    QN_DATE_ROWS(CDate),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kTextCapacity = 256;
constexpr uint32_t kOneDay = 86400;
constexpr uint32_t kQuarterHour = 900;
constexpr int kCursorTimePart = 201, kCursorDatePart = 202, kCursorArrowArea = 132;

// One set of hooks serves all date fields. Without open no calendar appears, and without result
// closing it leaves the date unchanged.
DatePickerHooks gPickerHooks;

CPropertyRoot* MakeDateField() { return new CDateField(); }
CPropertyRoot* MakeDate() { return new CDate(); }

// The widest of the names of a string list's items first..last.
int WidestListItem(int16_t list, int first, int last) {
    // Returns the number of the item, not its width. Starting at -1 lets an item of width 0 count,
    // and of equal widths the first wins.
    int best = first, widest = -1;
    for (int i = first; i <= last; ++i) {
        unsigned char name[256];
        FormatListString(name, list, i);
        const int w = PStringWidth(name);
        if (w > widest) {
            widest = w;
            best = i;
        }
    }
    return best;
}

}  // namespace

void SetDatePickerHooks(const DatePickerHooks& hooks) { gPickerHooks = hooks; }

// ---------------------------------------------------------------------------------------------
// Construction and properties

CDateField::CDateField() { choiceAttrs_ = kChoiceOnly; }

const PropertyTableEntry* CDateField::GetPropertyTable() const { return kDateFieldTable; }
bool CDateField::IsClass(int32_t classId) const { return classId == 59 || CFieldWithChoices::IsClass(classId); }

StatusCode CDateField::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CFieldWithChoices::AttachToOwner(owner, moreFollows);
    if (moreFollows == 0) {
        // The read value is set again so that its text is built: it must count as changed.
        const int32_t value = value_;
        // With a stored 1000 the field holds 999 for a moment, so SetValue(1000) sees a difference
        // and builds the text.
        value_ = value - 1;
        // A stored date past the latest one is refused: the field keeps what it read.
        if (SetValue(value) == 0) value_ = value;
    }
    return st;
}

void CDateField::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propLong;
}

void CDateField::SetBounds(const RECT& rect) {
    CFieldWithChoices::SetBounds(rect);
    // The new width may call for a longer or shorter date style, so the text is built again once
    // the base class has set the rectangles.
    UpdateDateText();
}

// ---------------------------------------------------------------------------------------------
// Zones and text

void CDateField::GetZones(int32_t* dataZone, int32_t* displayZone) {
    int32_t data = kZoneNone, display = kZoneNone;
    if (CPane* window = GetWindow()) window->GetContextValues(&data, &display);
    // Mode 1 shows the moment in the data's own zone, and so does mode 0 without a time, where a
    // conversion could move the date to the day before or after. Otherwise the window's display
    // zone is used.
    if (timeZoneMode_ == 1 || (timeZoneMode_ == 0 && includeTime_ == 0)) display = data;
    if (dataZone) *dataZone = data;
    if (displayZone) *displayZone = display;
}

// Fills the caller's array, which needs room for three, in the order of preference. Every list
// ends with style 0, the one UpdateDateText is left with when nothing fits. GetBestSize takes only
// the first entry.
int CDateField::StyleOrder(int* styles) const {
    if (format_ == 0) {
        styles[0] = 2;
        styles[1] = 0;
        return 2;
    }
    if (format_ == 1) {
        styles[0] = 0;
        return 1;
    }
    styles[0] = 1;
    styles[1] = 2;
    styles[2] = 0;
    return 3;
}

int CDateField::FormatDateTime(uint32_t seconds, int style, char* text, int capacity, int* dateLength, int* width) {
    if (!text || capacity <= 0) return 0;
    char date[kTextCapacity];
    int n = FormatDateText(seconds, style, date, sizeof date);
    n = std::clamp(n, 0, static_cast<int>(sizeof date) - 1);
    std::string whole(date, static_cast<size_t>(n));
    // The length of the date alone, without the blank and the time, so that Draw can measure where
    // the date part ends.
    if (dateLength) *dateLength = std::min(n, capacity);
    if (includeTime_) {
        char time[64];
        int t = FormatTimeText(seconds, ShowsSeconds() ? 1 : 0, time, sizeof time);
        t = std::clamp(t, 0, static_cast<int>(sizeof time) - 1);
        whole += ' ';
        whole.append(time, static_cast<size_t>(t));
    }
    // A text that is too long is cut to the capacity. No ending zero is written, so callers must
    // use the returned length.
    const int length = static_cast<int>(std::min<size_t>(whole.size(), static_cast<size_t>(capacity)));
    std::memcpy(text, whole.data(), static_cast<size_t>(length));
    if (width) *width = TextWidth(text, length);
    return length;
}

void CDateField::UpdateDateText() {
    int32_t data = 0, display = 0;
    GetZones(&data, &display);
    const uint32_t shown = ConvertZoneTime(universal_, kZoneUtc, display);
    Str255 name;
    // A text supplied for the value takes the place of the formatted date. name[0] is its length
    // byte.
    if (TextFromValue(name)) {
        StoreText(name + 1, name[0]);
        return;
    }
    // A moment of 0 stands for no date and shows as an empty field.
    if (shown == 0) {
        datePartLength_ = 0;
        StoreText("", 0);
        return;
    }
    // The widths are measured in the field's font on its window's drawing context.
    CPane* window = GetWindow();
    if (window) window->BeginDraw();
    SelectFont();
    int styles[3];
    const int count = StyleOrder(styles);
    const int room = contentRect_.right - contentRect_.left;
    int style = 0;
    // Takes the first style whose sample fits. The same sample moment is measured whatever the
    // date, so the style depends on room and font and does not change from one date to the next.
    // If styles 1, 2 and 0 measure 200, 140 and 60 pixels in a room of 120, style 0 is taken; the
    // last one stands even when it is too wide.
    for (int i = 0; i < count; ++i) {
        style = styles[i];
        char sample[kTextCapacity];
        int width = 0;
        FormatDateTime(kDateSampleMoment, style, sample, sizeof sample, nullptr, &width);
        if (width <= room) break;
    }
    if (window) window->EndDraw();
    char text[kTextCapacity];
    int dateLength = 0;
    const int length = FormatDateTime(shown, style, text, sizeof text - 1, &dateLength, nullptr);
    datePartLength_ = dateLength;
    StoreText(text, length);
}

// The value is a moment in the data's zone. universal_ keeps the same moment in universal time,
// from which UpdateDateText and TrackDateDrag work, so it must be renewed whenever the value
// changes.
void CDateField::SetValueText() {
    int32_t value = 0;
    GetValue(&value);
    int32_t data = 0, display = 0;
    GetZones(&data, &display);
    universal_ = ConvertZoneTime(static_cast<uint32_t>(value), data, kZoneUtc);
    UpdateDateText();
    textCurrent_ = true;
}

bool CDateField::UpdateTextFromValue() {
    SetValueText();
    return true;
}

// Returns 0 only for a date past the latest one, which changes nothing; an unchanged value also
// returns 1. The comparison is unsigned, so a value with the top bit set counts as a late date and
// not as a negative number.
StatusCode CDateField::SetValue(int32_t value) {
    if (static_cast<uint32_t>(value) > kLatestFieldDate) return 0;
    // On 1 nothing is left to do here. On 2 the text is rebuilt but value_ is not written. On 0
    // the field stores the value itself, if it differs.
    const int taken = FormTakesValue(this, value);
    if (taken == 1) return 1;
    if (taken == 2 || value != value_) {
        if (taken == 0) value_ = value;
        // Cleared first because UpdateDateText leaves the length alone when the value has a text
        // of its own.
        datePartLength_ = 0;
        SetValueText();
        Invalidate(1);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Drawing and sizes

void CDateField::Draw(int how) {
    if (!textCurrent_) SetValueText();
    CFieldWithChoices::Draw(how);
    // Measured anew at each drawing. It stays 0 when there is no date text, and then AdjustCursor
    // leaves the cursor to the base class and CreateChoicesPopup skips dragging.
    datePartWidth_ = 0;
    char text[kTextCapacity];
    const int32_t length = GetData(text, sizeof text);
    if (length > 0 && datePartLength_ > 0) {
        SelectFont();
        datePartWidth_ = TextWidth(text, std::min<int32_t>(datePartLength_, length));
    }
}

void CDateField::DrawFocus() {
    if (!(state_ & 0x1)) return;
    // With hardly any content left there is no text to mark, so the focus frame goes around the
    // field itself, two pixels inside its edge.
    if (contentRect_.right - contentRect_.left > 1) {
        CFieldWithChoices::DrawFocus();
        return;
    }
    RECT r = absRect_;
    GrowRect(&r, -2, -2);
    DrawDottedFrame(r);
}

void CDateField::AdjustCursor() {
    if (datePartWidth_ <= 0) {
        CFieldWithChoices::AdjustCursor();
        return;
    }
    // No cursor 201, 202 or 132 is in the resources: each falls back to the arrow.
    if ((attrs_ & kBoxDisabled) || !(attrs_ & kBoxEditable)) {
        SetCursorById(kCursorArrow);
        return;
    }
    POINT p{0, 0};
    if (CBoxFormLink* form = GetForm()) form->FormMousePosition(&p);
    // With the content from 10 to 120 and a date part 60 wide, x = 130 is the arrow area, 80 the
    // time and 40 the date. Without a time everything up to the right edge counts as date.
    if (p.x > contentRect_.right) SetCursorById(kCursorArrowArea);
    else if (includeTime_ && p.x >= contentRect_.left + datePartWidth_) SetCursorById(kCursorTimePart);
    else SetCursorById(kCursorDatePart);
}

bool CDateField::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    int styles[3];
    StyleOrder(styles);
    // Sized for the preferred style, so that UpdateDateText need not fall back to a shorter one.
    const int style = styles[0];
    SelectFont();
    const int height = [] {
        RECT m{};
        MeasureTextBox("1", 1, &m, 0);
        return static_cast<int>(m.bottom - m.top);
    }();
    // The widest weekday and month names of the style; the short date uses December and Sunday.
    int weekday = 1, month = 12;
    if (style == 1 || style == 2) {
        weekday = WidestListItem(style == 1 ? 602 : 601, 1, 7);
        month = WidestListItem(style == 1 ? 604 : 603, 1, 12);
    }
    // The fourth such weekday of a month falls between the 22nd and the 28th, so the sample's day
    // number has two digits.
    uint32_t moment = NthWeekdayOfMonth(2000, month, 4, weekday, 0, 0, 0);
    // 0xFFFFFFFF is taken as no such day; the common sample moment is measured instead.
    if (moment == 0xFFFFFFFFu) moment = kDateSampleMoment;
    char text[kTextCapacity];
    int width = 0;
    FormatDateTime(moment, style, text, sizeof text, nullptr, &width);
    const int inset = IsVisualThemeActive() ? 2 : 4;
    rect->right = rect->left + width + extraWidth + GetPopupArrowWidth(absRect_) + inset;
    rect->bottom = rect->top + height + extraHeight;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool CDateField::TrackDateDrag(uint32_t unit, bool round) {
    CPane* window = GetWindow();
    CBoxFormLink* form = GetForm();
    if (!window || !form || unit == 0) return false;
    POINT press{0, 0};
    form->FormMousePosition(&press);
    int32_t data = 0, display = 0;
    GetZones(&data, &display);
    // Steps under a day are counted in universal time, whole days in the shown zone's local time.
    const bool universal = unit < kOneDay;
    const int32_t zone = universal ? kZoneUtc : display;
    const uint32_t startUniversal = universal_;
    const uint32_t start = universal ? startUniversal : ConvertZoneTime(startUniversal, kZoneUtc, display);
    // The last moment SetValue accepted. Together with steps it is the base from which further
    // movement is counted.
    uint32_t last = start;
    int steps = 0;
    bool rounding = round, stepped = false;
    while (StillDown()) {
        POINT p{0, 0};
        form->FormMousePosition(&p);
        // Three pixels down are one step later, three up one step earlier: 10 pixels down make 3
        // steps, and 2 make none. Moving more than 30 pixels sideways goes back to the starting
        // moment.
        const int count = std::abs(p.x - press.x) > 30 ? 0 : (p.y - press.y) / 3;
        if (count == steps) continue;
        stepped = true;
        int64_t next = 0;
        // The first step lands on a whole unit: from 10:07 in quarter hours, down gives 10:15 and
        // up gives 10:00, whatever the count.
        if (rounding) {
            next = static_cast<int64_t>(start) - start % unit;
            if (count > 0) next += unit;
            rounding = false;
        } else if (count == 0) {
            // Back at the start the exact moment returns, and the next step rounds again if
            // rounding was asked for.
            next = start;
            rounding = round;
        } else {
            // Only the change in steps is added: from 10:15 at step 1, a count of 3 gives 10:45.
            next = static_cast<int64_t>(last) + static_cast<int64_t>(unit) * (count - steps);
        }
        // Keeps the moment within 32 unsigned bits, where it would otherwise wrap from the
        // earliest date to the latest.
        next = std::clamp<int64_t>(next, 0, 0xFFFFFFFFll);
        const uint32_t moment = static_cast<uint32_t>(next);
        const uint32_t stored = ConvertZoneTime(moment, zone, data);
        // A refused value leaves last and steps alone, so the next movement is counted from the
        // last date that was accepted.
        if (SetValue(static_cast<int32_t>(stored)) != 0) {
            last = moment;
            steps = count;
            RedrawNow(1);
        }
    }
    // Posted once after the drag, and only if the moment really differs from the one at the press.
    if (universal_ != startUniversal) PostEvent(window, kCmdFocusChangedField, 0);
    return stepped;
}

void CDateField::Click(int x, int y) {
    // Set before the base class handles the press, so that a popup created during that handling
    // finds the request.
    openRequested_ = true;
    CFieldWithChoices::Click(x, y);
}

int CDateField::WantsEditor(int character, int keyCode) {
    const int wants = CFieldWithChoices::WantsEditor(character, keyCode);
    if (wants) openRequested_ = true;
    return wants;
}

CInputPane* CDateField::CreateChoicesPopup() {
    // Only a press or a key opens the calendar: not the focus a window gives its first field.
    if (!openRequested_) return nullptr;
    // Each request serves for one attempt, so a later focus change cannot open the calendar on an
    // old press.
    openRequested_ = false;
    const int x = clickPoint_.x;
    if (datePartWidth_ > 0) {
        bool dragged = false;
        const int dateRight = contentRect_.left + datePartWidth_;
        // Without a time, a press anywhere drags by whole days. With one, the date part drags by
        // days and the rest of the content by quarter hours. A press right of the content, on the
        // arrow, goes straight to the calendar.
        if (!includeTime_ || (x > contentRect_.left && x < dateRight)) {
            dragged = TrackDateDrag(kOneDay, false);
        } else if (x < contentRect_.right) {
            dragged = TrackDateDrag(kQuarterHour, true);
        }
        if (dragged) return nullptr;
    }
    if (!gPickerHooks.open) return nullptr;
    int32_t data = 0, display = 0;
    GetZones(&data, &display);
    int32_t value = 0;
    GetValue(&value);
    DatePickerRequest request;
    // An empty field opens the calendar at the present moment; otherwise the stored value is
    // converted to the shown zone, which EndEdit reverses.
    if (value == 0) {
        GetNowSeconds(&request.start);
    } else {
        request.start = ConvertZoneTime(static_cast<uint32_t>(value), data, display);
    }
    request.withTime = includeTime_ != 0;
    request.allowNoTime = allowNoTime_ != 0;
    request.x = absRect_.left;
    request.y = absRect_.bottom;
    return gPickerHooks.open(this, request);
}

int CDateField::EndEdit(CInputPane* editor) {
    if (!popupOpen_) return CFieldWithChoices::EndEdit(editor);
    // Cleared before the result is read, and also when there is none, so that the next EndEdit
    // goes to the base class. Without a result the date stays as it was.
    popupOpen_ = false;
    uint32_t moment = 0;
    if (editor && gPickerHooks.result && gPickerHooks.result(editor, &moment)) {
        int32_t data = 0, display = 0;
        GetZones(&data, &display);
        SetValue(static_cast<int32_t>(ConvertZoneTime(moment, display, data)));
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CDate

CDate::CDate() {
    const int16_t on = 1;
    SetProperty(95, &on, 2, propShort);
}

const PropertyTableEntry* CDate::GetPropertyTable() const { return kDateTable; }
bool CDate::IsClass(int32_t classId) const { return classId == 29 || CDateField::IsClass(classId); }

// 59 and 29 must match IsClass and the first rows of the two property tables.
void InstallDateFieldFactories() {
    InstallFrameworkClassFactory(59, "CDateField", &MakeDateField);
    InstallFrameworkClassFactory(29, "CDate", &MakeDate);
}
