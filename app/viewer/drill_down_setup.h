// The drill-down windows' start-up (Statistics Control, Activity Detail, the container windows and
// User Activity) and the table set-up they share.
#pragma once
#include <cstdint>
#include <vector>

class CZwtPane;

// The group column, then one text column per data-source column titled from string list 1575 with
// its own width; the columns flagged in `right` are right-justified.
void AddTitledColumns(CZwtPane* pane, const std::vector<int32_t>& items, const std::vector<int32_t>& widths,
                      const std::vector<bool>& right = {});

// Installs the openers' window kinds of the drill-down windows. Call once at start-up.
void InstallDrillDownWindows();
