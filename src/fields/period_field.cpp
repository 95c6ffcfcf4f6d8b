// Period fields: typed durations (choices, bare numbers of the default unit, clock notation or
// unit names) and their text in words.
#include "fields/period_field.h"

#include <algorithm>
#include <cstring>

#include "fields/choice_field.h"
#include "graphics/drawing/drawing_text.h"
#include "runtime/services/settings.h"
#include "runtime/textops/number_format.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Turns typed durations into a count of seconds and such counts into text. SetData tries the
// choices first, then a bare number, then ParseDuration, and stores text and value together;
// UpdateTextFromValue goes the other way. Both use FormatPeriod to pick a wording that fits.
// textCurrent_ links them with Draw, which rebuilds the text when the flag is off.
const PropertyTableEntry kPeriodTable[] = {
    {"CPeriod", propCString, 0, 0, 30},
    QN_CHOICE_PROPERTY_ROWS(CPeriod),
    {"DefTimeUnits", propByte, QN_PROPERTY_OFFSET(CPeriod, defTimeUnits_), 0, 97},
    {"DisplayUnits", propLong, QN_PROPERTY_OFFSET(CPeriod, displayUnits_), 0, 98},
    {"HideChoices", propShort, QN_PROPERTY_OFFSET(CPeriod, hideChoices_), 0, 92},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// Hours, weeks, days, minutes, seconds: the order of DefTimeUnits.
constexpr uint32_t kUnitSeconds[5] = {3600, 604800, 86400, 60, 1};
constexpr int kLongestText = 255;
// What ParseDuration returns for text it can't read; it is compared before the result is used as
// seconds.
constexpr uint32_t kUnreadable = 0xFFFFFFFFu;

CPropertyRoot* MakePeriod() { return new CPeriod(); }

}  // namespace

const PropertyTableEntry* CPeriod::GetPropertyTable() const { return kPeriodTable; }
bool CPeriod::IsClass(int32_t classId) const { return classId == 30 || CFieldWithChoices::IsClass(classId); }

StatusCode CPeriod::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CFieldWithChoices::AttachToOwner(owner, moreFollows);
    if (moreFollows == 0) UpdateTextFromValue();
    return st;
}

void CPeriod::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propLong;
}

uint32_t CPeriod::DefaultUnitSeconds() const { return kUnitSeconds[defTimeUnits_ <= 4 ? defTimeUnits_ : 0]; }

// Returns the length of the text. Without a window there is nothing to measure against, so the
// first style, 1, is kept.
int CPeriod::FormatPeriod(uint32_t seconds, char* text, int capacity) {
    if (!text || capacity <= 0) return 0;
    const int maximum = std::min(capacity, kLongestText);
    int n = FormatDuration(seconds, text, maximum, 1, displayUnits_, nullptr);
    if (!GetWindow()) return n;
    // TextWidth depends on the current font, so the field's font must be selected before
    // measuring.
    SelectFont();
    const int room = contentRect_.right - contentRect_.left;
    // Narrower styles while the text does not fit.
    for (int type : {0, 2}) {
        if (TextWidth(text, n) <= room) break;
        n = FormatDuration(seconds, text, maximum, type, displayUnits_, nullptr);
    }
    return n;
}

bool CPeriod::UpdateTextFromValue() {
    Str255 name;
    if (TextFromValue(name)) {
        StoreText(name + 1, name[0]);
    } else {
        int32_t value = 0;
        GetValue(&value);
        char text[kLongestText + 1];
        // A value of 0 that is no choice gives empty text, unlike a typed zero, for which SetData
        // stores "0".
        const int n = value == 0 ? 0 : FormatPeriod(static_cast<uint32_t>(value), text, kLongestText);
        StoreText(text, n);
    }
    textCurrent_ = true;
    return true;
}

// Returns the number of text bytes taken or shown, and 0 when the input is refused, in which case
// text and value stay as they were. Unreadable or too large durations also beep.
StatusCode CPeriod::SetData(const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return 0;
    const char* text = static_cast<const char*>(bytes);
    const int32_t length = std::min<int32_t>(count, kLongestText);
    int32_t choice = 0;
    if (length > 0 && ValueFromText(text, length, &choice)) {
        StoreText(text, std::min<int32_t>(count, kLongestText + 1));
        // The text stays as typed here, since it already names the choice.
        CLongField::SetValue(choice);
        Invalidate(1);
        return length;
    }
    uint32_t seconds = 0;
    const bool digits = length > 0 && std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        uint64_t number = 0;
        for (int32_t i = 0; i < length; ++i) {
            number = number * 10 + static_cast<uint64_t>(text[i] - '0');
            // Stopping once the number passes 32 bits keeps the product below within 64 bits,
            // however many digits follow. With hours as the unit, 1193046 gives 4294965600 seconds
            // and is accepted, while 1193047 passes the limit and is refused.
            if (number > 0xFFFFFFFFull) break;
        }
        const uint64_t product = number * DefaultUnitSeconds();
        if (number > 0xFFFFFFFFull || product > 0xFFFFFFFFull) {
            BeepAlert();
            return 0;
        }
        seconds = static_cast<uint32_t>(product);
    } else {
        seconds = ParseDuration(text, length);
        if (seconds == kUnreadable) {
            BeepAlert();
            return 0;
        }
    }
    char shown[kLongestText + 1];
    int n = 0;
    if (seconds == 0) {
        shown[0] = '0';
        n = 1;
    } else {
        n = FormatPeriod(seconds, shown, kLongestText);
    }
    StoreText(shown, n);
    // The cast keeps the bits: 3000000000 seconds are stored as -1294967296, and
    // UpdateTextFromValue casts them back to the same count.
    CLongField::SetValue(static_cast<int32_t>(seconds));
    // Tells Draw to keep this text; rebuilt from the value, a typed zero would become empty.
    textCurrent_ = true;
    Invalidate(1);
    return n;
}

void CPeriod::Draw(int how) {
    if (!textCurrent_) UpdateTextFromValue();
    CFieldWithChoices::Draw(how);
}

void InstallPeriodFieldFactory() { InstallFrameworkClassFactory(30, "CPeriod", &MakePeriod); }
