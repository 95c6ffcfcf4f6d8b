// The ranges of the numeric settings that have one.
#include "core/setting_ranges.h"

#include "core/preferences.h"

namespace {

const SettingRange kSettingRanges[] = {
    {pref::Report, 1, 3},
    {pref::ImChartType, 1, 3},
    {pref::FrequentUsers, 1, 100},
    {pref::WebNumDataShow, 1, 20},
    {pref::DateFormat, 0, 7},
    {pref::TimeFormat, 0, 1},
    {pref::WebDateFormat, 0, 7},
    {pref::WebTimeFormat, 0, 1},
    // The choice between folder runs (1) and single-file runs (0).
    {pref::FolderMode, 0, 1},
};

}  // namespace

const SettingRange* SettingRangeOf(size_t offset) {
    for (const SettingRange& range : kSettingRanges) {
        if (range.offset == offset) return &range;
    }
    return nullptr;
}
