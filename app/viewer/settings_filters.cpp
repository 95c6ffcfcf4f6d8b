// The Settings window's filter lists: the statistics filters of list 1100 (up to eight entries,
// one sub-form per kind) and the web filters of list 1210, loaded from and stored into the
// preferences. What the store holds comes from a user file: counts are clamped and bad kinds
// skipped, so the window opens whatever it holds.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/code_tables.h"
#include "core/preferences.h"
#include "core/table_lookups.h"
#include "fields/duplication_list.h"
#include "runtime/pstring.h"
#include "viewer/settings_window.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

// This number is both the most entries a statistics list keeps and the number of kinds in either
// table below, so slot indexes and kinds share the range 0 to 7.
constexpr int32_t kMaxFilters = 8;
constexpr int16_t kStatList = 1100, kWebList = 1210;
// List() compares a group's class with this before casting it to CDuplicationList.
constexpr int32_t kDuplicationListClass = 94;
// The sub-form of each statistics kind (0 UserID ... 7 Date) and of each web kind.
constexpr int16_t kFilterForms[kMaxFilters] = {500, 502, 504, 503, 501, 505, 506, 507};
// Indexed by web kind, in the same order as kWebKinds; a kind must keep its position in both.
constexpr int16_t kWebFilterForms[kMaxFilters] = {508, 509, 510, 511, 512, 513, 514, 515};
constexpr int32_t kKindTime = 6, kKindDate = 7, kKindStatControl = 4, kKindOs = 1, kKindAccess = 3;
// A name's position is the key its patterns are stored under. StoreWebFilterList compares these
// exactly, case included, with the text box 4025 shows.
const char* const kWebKinds[kMaxFilters] = {"Images", "OS", "IP Address", "URL", "Agent", "Referral", "Robots", "Site"};

// These helpers give byte offsets into the preferences for slot i. KindField steps by 4 bytes, so
// slot 3 lies 12 bytes after FilterCriteria.
size_t KindField(int i) { return pref::FilterCriteria + 4 * static_cast<size_t>(i); }
size_t TextField(int i) { return pref::FilterPatterns + 256 * static_cast<size_t>(i); }
size_t ModeField(int i) { return pref::FilterModes + 2 * static_cast<size_t>(i); }
// A range holds two 256-byte texts, its start (half 0) and its end (half 1). Range 2's end lies 2
// * 512 + 256 = 1280 bytes in.
size_t DateText(int i, int half) { return pref::DateRangeTexts + 512 * static_cast<size_t>(i) + 256 * half; }
size_t DateValue(int i, int half) { return pref::DateRanges + 8 * static_cast<size_t>(i) + 4 * half; }
size_t TimeText(int i, int half) { return pref::TimeRangeTexts + 512 * static_cast<size_t>(i) + 256 * half; }

CForm* Form() {
    CSettingsWindow* window = TheSettingsWindow();
    return window ? window->GetForm() : nullptr;
}

// Null when the window, the form or the group is absent, or when the group is of another class;
// the static_cast relies on that class check.
CDuplicationList* List(int16_t id) {
    CForm* form = Form();
    CGroup* group = form ? form->FindGroupByID(id) : nullptr;
    if (!group || group->GetClassId() != kDuplicationListClass) return nullptr;
    return static_cast<CDuplicationList*>(group);
}

std::string EntryText(int16_t id, int32_t entry) {
    CForm* form = Form();
    return form ? SettingsBoxText(form->FindBox(id, entry)) : std::string();
}

void SetEntryText(int16_t id, int32_t entry, const std::string& text) {
    CForm* form = Form();
    if (!form) return;
    unsigned char p[256];
    // The buffer holds a length byte and up to 255 characters, so longer text is cut to fit.
    BytesToPStrMax(p, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    form->SetBoxPString(id, p, entry);
}

// Entry `entry` of the list made of sub-form `formId`: the existing one rebuilt, or a new one.
bool MakeEntry(CDuplicationList* list, int16_t formId, int32_t entry) {
    // Callers count entries up from 0, so an index not yet in the list is the next one to append.
    // With two children, entry 1 is rebuilt and entry 2 is created.
    if (entry < list->CountChildren()) return list->ReplaceItemAt(formId, entry, nullptr);
    // The list must be given the sub-form id first, since CreateChildAt is passed none.
    list->SetValue(formId);
    return list->CreateChildAt(list->CountChildren(), true) != nullptr;
}

}  // namespace

std::string SettingsBoxText(CBox* box) {
    if (!box) return std::string();
    unsigned char text[256] = {0};
    // The clamp keeps a negative or oversized result from becoming the length of the string built
    // from this buffer.
    const int32_t n = std::clamp<int32_t>(box->GetData(text + 1, 255), 0, 255);
    return std::string(reinterpret_cast<const char*>(text + 1), static_cast<size_t>(n));
}

// Empties all eight slots whatever the counts say. StoreFilterList skips empty texts when writing,
// so without this an old text would survive in a reused slot. The three counts are not touched
// here.
void CSettingsWindow::ClearFilterArrays() {
    Preferences& p = GetPreferences();
    for (int i = 0; i < kMaxFilters; ++i) {
        p.SetInt(KindField(i), 0);
        p.SetShort(ModeField(i), 0);
        p.SetText(TextField(i), std::string());
        for (int half = 0; half < 2; ++half) {
            p.SetText(DateText(i, half), std::string());
            p.SetText(TimeText(i, half), std::string());
            p.SetUInt(DateValue(i, half), 0);
            p.SetUInt(pref::TimeRanges + 8 * static_cast<size_t>(i) + 4 * half, 0);
        }
    }
}

bool CSettingsWindow::StoreFilterList() {
    CDuplicationList* list = List(kStatList);
    CForm* form = Form();
    if (!list || !form) return false;
    // Cleared only after the list and form are found, so an early false return leaves the stored
    // filters as they were.
    ClearFilterArrays();
    Preferences& p = GetPreferences();
    // Date and time ranges are packed into arrays of their own, apart from the entry index. For
    // Time, UserID, Time with all ends filled, the kinds take slots 0, 1 and 2, but the times take
    // ranges 0 and 1.
    int32_t dates = 0, times = 0;
    const int32_t count = std::min<int32_t>(list->CountChildren(), kMaxFilters);
    for (int32_t i = 0; i < count; ++i) {
        // Each entry's three boxes looked up once, in the entry itself: a look-up from the
        // form walks the whole form.
        const int32_t kind = form->GetBoxValue(list->GetBoxByIdAndIndex(1111, i, false));
        p.SetInt(KindField(i), kind);
        CBox* fromBox = list->GetBoxByIdAndIndex(1112, i, false);
        CBox* toBox = list->GetBoxByIdAndIndex(1113, i, false);
        const std::string from = SettingsBoxText(fromBox);
        const std::string to = SettingsBoxText(toBox);
        if (kind == kKindDate) {
            if (dates >= kMaxFilters) continue;
            if (!from.empty()) {
                p.SetUInt(DateValue(dates, 0), static_cast<uint32_t>(form->GetBoxValue(fromBox)));
                p.SetText(DateText(dates, 0), from);
            }
            p.SetUInt(DateValue(dates, 1), static_cast<uint32_t>(form->GetBoxValue(toBox)));
            if (!to.empty()) {
                p.SetText(DateText(dates, 1), to);
                ++dates;
            }
        } else if (kind == kKindTime) {
            if (times >= kMaxFilters) continue;
            if (!from.empty()) p.SetText(TimeText(times, 0), from);
            if (!to.empty()) {
                p.SetText(TimeText(times, 1), to);
                ++times;
            }
        } else {
            // Other kinds use the entry's own slot i for both text and mode; here box 1113 holds
            // the mode, not the end of a range.
            if (!from.empty()) p.SetText(TextField(i), from);
            p.SetShort(ModeField(i), static_cast<int16_t>(form->GetBoxValue(toBox)));
        }
    }
    p.SetShort(pref::FilterCount, static_cast<int16_t>(count));
    p.SetInt(pref::DateRangeCount, dates);
    p.SetInt(pref::TimeRangeCount, times);
    return true;
}

CBox* CSettingsWindow::FilterEntryBox(int16_t boxId, int32_t entry) {
    CDuplicationList* list = List(kStatList);
    return list ? list->GetBoxByIdAndIndex(boxId, entry, false) : nullptr;
}

// `stored` is the slot in the preferences and `shown` the entry in the list; they part once a bad
// kind is skipped. Call it for 1111, 1112 and 1113 in that order: 1112 reads the current range's
// start, and 1113 reads its end and then moves to the next range.
void CSettingsWindow::FillFilterEntryBox(int16_t boxId, int32_t stored, int32_t shown) {
    CForm* form = Form();
    if (!form) return;
    const Preferences& p = GetPreferences();
    const int32_t kind = p.GetInt(KindField(stored));
    const std::string text = p.GetText(TextField(stored));
    if (boxId == 1111) {
        form->SetValueByID(1111, kind, shown);
    } else if (boxId == 1112) {
        switch (kind) {
            // The store kept the name the box showed, so for these three kinds it is turned back
            // into the code the box takes.
            case kKindStatControl: form->SetValueByID(1112, FindCodeByNameToEnd(text.c_str(), EventNameTable), shown); break;
            case kKindOs: form->SetValueByID(1112, FindCodeByName(text.c_str(), PlatformTable), shown); break;
            case kKindAccess: form->SetValueByID(1112, FindCodeByName(text.c_str(), AccessMethodTable), shown); break;
            case kKindTime:
                if (loadTime_ < kMaxFilters) SetEntryText(1112, shown, p.GetText(TimeText(loadTime_, 0)));
                break;
            case kKindDate:
                if (loadDate_ < kMaxFilters)
                    form->SetValueByID(1112, static_cast<int32_t>(p.GetUInt(DateValue(loadDate_, 0))), shown);
                break;
            default: SetEntryText(1112, shown, text); break;
        }
    } else if (boxId == 1113) {
        // Ranges are handed out in the order they were stored.
        if (kind == kKindTime) {
            if (loadTime_ < kMaxFilters) SetEntryText(1113, shown, p.GetText(TimeText(loadTime_, 1)));
            ++loadTime_;
        } else if (kind == kKindDate) {
            if (loadDate_ < kMaxFilters)
                form->SetValueByID(1113, static_cast<int32_t>(p.GetUInt(DateValue(loadDate_, 1))), shown);
            ++loadDate_;
        } else {
            const int16_t mode = p.GetShort(ModeField(stored));
            // A mode outside 1 to 4 shows as 1; a cleared slot, which holds 0, is such a case.
            form->SetValueByID(1113, mode >= 1 && mode <= 4 ? mode : 1, shown);
        }
    }
}

void CSettingsWindow::LoadFilterList() {
    CDuplicationList* list = List(kStatList);
    if (!list) return;
    const Preferences& p = GetPreferences();
    // The range cursors are members and keep their values between loads, so each load must start
    // them again at the first range.
    loadDate_ = loadTime_ = 0;
    // A count or kind from a damaged store never makes more than eight entries or an unknown one.
    const int32_t count = std::clamp<int32_t>(p.GetShort(pref::FilterCount), 0, kMaxFilters);
    // Advances only for entries really made, so a skipped kind leaves no gap in the list.
    int32_t shown = 0;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t kind = p.GetInt(KindField(j));
        if (kind < 0 || kind >= kMaxFilters) continue;
        if (!MakeEntry(list, kFilterForms[kind], shown)) break;
        for (int16_t box : {1111, 1112, 1113}) FillFilterEntryBox(box, j, shown);
        ++shown;
    }
    // Removes entries left over from a longer list: with five present and three loaded, the last
    // two go. When nothing was loaded, the list stays as it is.
    if (shown > 0) list->TrimItems(shown);
    UpdateAddFilterButton();
}

// Swaps an entry's sub-form when its kind changes. The kind is checked before it indexes the form
// table.
bool CSettingsWindow::ReplaceFilterEntry(int32_t kind, int32_t entry) {
    CDuplicationList* list = List(kStatList);
    if (!list || kind < 0 || kind >= kMaxFilters) return false;
    if (!list->ReplaceItemAt(kFilterForms[kind], entry, nullptr)) return false;
    // Set after the replacement, so that the kind box of the rebuilt entry shows the chosen kind.
    if (CForm* form = Form()) form->SetValueByID(1111, kind, entry);
    return true;
}

bool CSettingsWindow::ReplaceWebFilterEntry(int32_t kind, int32_t entry) {
    CDuplicationList* list = List(kWebList);
    if (!list || kind < 0 || kind >= kMaxFilters) return false;
    if (!list->ReplaceItemAt(kWebFilterForms[kind], entry, nullptr)) return false;
    if (CForm* form = Form()) form->SetValueByID(4025, kind, entry);
    return true;
}

void CSettingsWindow::UpdateAddFilterButton() {
    CDuplicationList* list = List(kStatList);
    CForm* form = Form();
    if (!list || !form) return;
    // The button shows with seven entries and hides at eight, the most that StoreFilterList keeps.
    form->ShowBoxByID(1102, list->CountChildren() < kMaxFilters);
}

// Regroups the entries by kind, so their order across kinds is not kept. Unlike the statistics
// list, there is no limit of eight entries here.
bool CSettingsWindow::StoreWebFilterList() {
    CDuplicationList* list = List(kWebList);
    if (!list) return false;
    // A reference to the live map: clearing it drops the previous patterns at once, hence the list
    // check before it.
    WebFilterMap& map = WebFilterPatterns();
    map.clear();
    for (int32_t i = 0; i < list->CountChildren(); ++i) {
        const std::string kindText = EntryText(4025, i);
        int32_t key = -1;  // a kind the table does not know is kept under -1
        for (int32_t k = 0; k < kMaxFilters; ++k)
            if (kindText == kWebKinds[k]) key = k;
        // An entry with an empty pattern is inserted too.
        map[key].insert(EntryText(4026, i));
    }
    return true;
}

void CSettingsWindow::LoadWebFilterList() {
    CDuplicationList* list = List(kWebList);
    CForm* form = Form();
    if (!list || !form) return;
    int32_t shown = 0;
    for (const auto& [key, values] : WebFilterPatterns()) {
        // Passes over patterns kept under -1, which have no sub-form to show them in.
        if (key < 0 || key >= kMaxFilters) continue;
        for (const std::string& value : values) {
            // A failed entry ends the whole load, and the trim below is then not reached.
            if (!MakeEntry(list, kWebFilterForms[key], shown)) return;
            form->SetValueByID(4025, key, shown);
            SetEntryText(4026, shown, value);
            ++shown;
        }
    }
    if (shown > 0) list->TrimItems(shown);
}
