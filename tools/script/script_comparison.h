// qn-script's way into the comparison report windows: with the Data Comparison window in front, a
// report line names one of its items (a row's detail icon 1900-1911, or a navigation item's code)
// and opens what the item opens.
#pragma once
#include <cstdint>

// True when the Data Comparison window is in front and the command was one of its items.
bool OpenComparisonItemByScript(int32_t command);
