// The Data Comparison window's navigation: four categories of comparison reports, each shown only
// when one of its reports can be built from both sides, and where their buttons and items sit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_set.h"

constexpr int kNavigationRows = 4, kNavigationSlots = 4;

struct NavigationItem {
    int32_t image = 0;       // the item's picture
    int32_t labelIndex = 0;  // its label in string list 29981
    int32_t reportCode = 0;  // what a click opens
};
struct NavigationRow {
    int32_t command;  // 7089, 7088, 7086, 7087
    int16_t button;   // 1079, 1021, 1020, 1080
    int32_t items;    // how many slots are used
    NavigationItem item[kNavigationSlots];
};
extern const NavigationRow kNavigationTable[kNavigationRows];
constexpr int32_t kNavigationLabels = 29981;
// Item p of the opened category: its icon box and label box.
constexpr int16_t NavigationIconBox(int p) { return static_cast<int16_t>(4000 + 2 * p); }
constexpr int16_t NavigationLabelBox(int p) { return static_cast<int16_t>(4001 + 2 * p); }

struct ComparisonNavigation {
    bool enabled[kNavigationRows][kNavigationSlots] = {};
    int32_t count[kNavigationRows] = {};
    std::vector<int> shownRows;  // rows with an enabled item, in table order
};
// Which reports both sides can feed: the option on in both sides' saved preferences and, for most,
// the data on both sides.
ComparisonNavigation EnableComparisonCategories(const AnalysisDataSet& left, const AnalysisDataSet& right);

// Where the category buttons and the opened category's items go (tops; each button is 25 high,
// an icon 36 and a label 17).
struct NavigationLayout {
    std::vector<std::pair<int16_t, int32_t>> buttonTops;  // button id, top
    int openedRow = -1;
    std::vector<std::pair<int, int32_t>> iconTops;        // slot, top of its icon (its label 37 lower)
};
// A command that names no shown category opens none.
NavigationLayout LayOutCategories(const ComparisonNavigation& nav, int32_t command);
// The command of the first enabled category (the first row's when none is).
int32_t FirstCategoryCommand(const ComparisonNavigation& nav);

// The date line of a file's creation time: "M/D/YYYY - H:M AM   Weekday" (hour 0 to 12 as it is,
// above 12 less 12; no leading zeros).
std::string ComparisonDateLine(int64_t unixSeconds);
