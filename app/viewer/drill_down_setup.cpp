// The drill-down windows' kinds for the report openers and their shared column set-up.
#include "viewer/drill_down_setup.h"

#include <algorithm>
#include <string>

#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_text.h"
#include "runtime/pstring.h"
#include "viewer/activity_detail_window.h"
#include "viewer/container_windows.h"
#include "viewer/stat_control_window.h"
#include "viewer/user_activity_window.h"

// Sets up a drill-down table and registers the window kinds that use such tables; the two
// functions share no state. The group column goes in first, and each data column then takes its
// index in items as its id. The widths list needs an entry for every item, while right may be
// shorter or empty, which leaves the remaining columns unflagged.
void AddTitledColumns(CZwtPane* pane, const std::vector<int32_t>& items, const std::vector<int32_t>& widths,
                      const std::vector<bool>& right) {
    if (!pane) return;
    CZwtColumn* group = new CZwtColumn(-3, 12, nullptr, 0, 1, 0, 0, 0, 0);
    pane->InsertColumn(&group, 0);
    for (size_t i = 0; i < items.size(); ++i) {
        std::string text;
        // A string missing from the list gives an untitled column, so the later columns keep their
        // positions.
        if (!GetListText(1575, items[i], &text)) text.clear();
        unsigned char title[257];
        // A Pascal string holds its length in one byte, hence the cut at 255.
        BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
        const bool rightJustified = i < right.size() && right[i];
        // Ids count from 0 but positions from 1, after the group column: the third item has id 2
        // and position 3.
        CZwtColumn* column = new CZwtColumn(static_cast<int32_t>(i), widths[i], title, 0,
                                            static_cast<int16_t>(rightJustified ? kAlignRight : 8), 0, 0, 0, 0);
        pane->InsertColumn(&column, static_cast<int32_t>(i) + 1);
    }
}

void InstallDrillDownWindows() {
    InstallActivityDetailWindow();
    InstallStatControlWindow();
    InstallContainerWindows();
    InstallUserActivityWindow();
}
