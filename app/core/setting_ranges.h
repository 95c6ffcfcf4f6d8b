// The values a numeric setting may hold: the choices of its radio group or the bounds of its field
// in the Settings window. Any other value would be stored and then steer nothing (a "Report" of 7
// writes no report and says the run is done), so the command line's --set refuses it and a stored
// report kind outside its range is read as the first.
#pragma once
#include <cstddef>
#include <cstdint>

struct SettingRange {
    size_t offset;
    int32_t minimum;
    int32_t maximum;
};
// The range of the setting at `offset`; null for a setting that takes any value (a switch, which
// is on only at 1, or a colour).
const SettingRange* SettingRangeOf(size_t offset);
