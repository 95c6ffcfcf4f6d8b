// The performance counters' list pane and charts put into the boxes of the performance windows'
// forms: one counter over the day or one hour (box 1000), several counters over the day or one
// hour (box 2500), one counter over the week (box 1005), all for the selected file.
#pragma once
#include <cstdint>

#include "platform/win_types.h"
#include "runtime/memhandle.h"

class CForm;
class CMemDataSource;
class CZwtPane;

// Creates the list pane over `source` in the place of box 1050 and fills it with the counter's
// samples of the selected file; false when the pane cannot be made (the pane and source are then
// deleted).
bool SetupPerformanceList(CZwtPane* pane, CMemDataSource* source, CForm* form, int32_t counter);

// Each draws for the selected file ("All Files": every file) into its box; a missing box leaves
// the form without the picture. The PNG is freed in every case. False when nothing was drawn.
bool DrawPerformanceChart(CForm* form, int32_t counter, const RECT& bounds);
bool DrawPerformanceHourChart(CForm* form, int32_t counter, const RECT& bounds, int32_t hour);
bool DrawSevenDayPerformanceChart(CForm* form, int32_t counter, const RECT& bounds);
bool DrawMultiPerformanceChart(CForm* form, const RECT& bounds, const int32_t* enabled, const uint32_t* colours);
bool DrawMultiPerformanceHourChart(CForm* form, const int32_t* enabled, const uint32_t* colours, const RECT& bounds,
                                   int32_t hour);

// The PNG the single-counter charts put into box 1000 (the caller frees it): hours first to last.
MemHandle RenderPerformanceChart(int32_t fileIndex, int32_t counter, int width, int height, int32_t first,
                                 int32_t last, bool scaled);
// The file index of the selected file (-1 for "All Files" and for a file not analysed).
int32_t SelectedPerformanceFile();
