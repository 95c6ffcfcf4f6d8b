// The comparison navigation's enabling rule and layout, and the files' date lines.
#include "compare/comparison_navigation.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/preferences.h"

// Decides which comparison reports two data sets can both feed, and where the navigation's buttons
// and icons go. EnableComparisonCategories reduces each side to a few facts, combines them with
// both sides' preferences and lists the rows to show. LayOutCategories turns that result and a
// command into top positions, and FirstCategoryCommand picks a command to begin with. Rows and
// slots of this table are matched by position with the enabled array, so moving an entry here
// means moving its condition there. ComparisonDateLine stands apart and formats a time.
const NavigationRow kNavigationTable[kNavigationRows] = {
    {7089, 1079, 3, {{11201, 1, 14211}, {11207, 4, 14208}, {11212, 10, 14214}, {}}},
    {7088, 1021, 1, {{11210, 11, 23062}, {}, {}, {}}},
    {7086, 1020, 4, {{11215, 3, 13500}, {11209, 6, 14213}, {11214, 2, 14209}, {11208, 5, 14212}}},
    {7087, 1080, 3, {{11202, 7, 13501}, {11206, 8, 24051}, {11204, 9, 23024}, {}}},
};

namespace {

// What one side holds of the data the reports need.
struct SideData {
    bool ip = false, ou = false, performance = false;
    size_t containers[3] = {0, 0, 0};
};

SideData DataOf(const AnalysisDataSet& side) {
    SideData d;
    // The length is capped at the array's size, so a name that fills the field with no terminating
    // zero is not read past its end.
    const std::string selected(side.state->SelectedFile, strnlen(side.state->SelectedFile, sizeof side.state->SelectedFile));
    if (selected == "All Files") {
        d.ip = side.state->HasIpColumn != 0;
        d.ou = side.state->HasOuColumn != 0;
        // The first file that has any entries of a kind gives that kind's count.
        for (int kind = 0; kind < 3; ++kind)
            for (const auto& [file, kinds] : *side.containerOpens)
                if (!kinds[static_cast<size_t>(kind)].empty()) {
                    d.containers[kind] = kinds[static_cast<size_t>(kind)].size();
                    break;
                }
        if (side.prefs->IsOn(pref::Performance))
            for (const FileAnalysis& fa : *side.fileAnalyses) d.performance = d.performance || fa.PerfValue1 != 0;
        return d;
    }
    const auto file = side.inputFiles->find(selected);
    // A name that is no input file keeps the defaults, false and zero, which turns off the reports
    // that test these fields.
    if (file == side.inputFiles->end()) return d;
    d.ip = file->second.record.HasIpColumn != 0;
    d.ou = file->second.record.HasOuColumn != 0;
    const int32_t index = file->second.record.Index;
    if (const auto it = side.containerOpens->find(index); it != side.containerOpens->end())
        for (int kind = 0; kind < 3; ++kind) d.containers[kind] = it->second[static_cast<size_t>(kind)].size();
    for (const FileAnalysis& fa : *side.fileAnalyses)
        if (fa.FileIndex == index) d.performance = fa.PerfValue1 != 0;
    return d;
}

}  // namespace

ComparisonNavigation EnableComparisonCategories(const AnalysisDataSet& left, const AnalysisDataSet& right) {
    ComparisonNavigation nav;
    const SideData l = DataOf(left), r = DataOf(right);
    auto both = [&](size_t option) { return left.prefs->IsOn(option) && right.prefs->IsOn(option); };
    nav.enabled[0][0] = both(pref::Charts);
    nav.enabled[0][1] = both(pref::LoginDetails);
    nav.enabled[0][2] = false;  // the HTML report of a comparison is never offered
    nav.enabled[1][0] = both(pref::Performance) && l.performance && r.performance;
    nav.enabled[2][0] = both(pref::UsersDailyActivity);
    nav.enabled[2][1] = both(pref::OuActivity) && l.ou && r.ou;
    // Both sides' actions: a side without them would leave its column of the report empty.
    nav.enabled[2][2] = both(pref::Actions) && left.runActions->GetCount() > 0 && right.runActions->GetCount() > 0;
    nav.enabled[2][3] = both(pref::ActivityByIp) && l.ip && r.ip;
    // The order has to match both the kinds inside containerOpens and the slots of the table's
    // last row, since one index serves all three.
    const size_t kindOption[3] = {pref::Conference, pref::Folder, pref::Document};
    for (int kind = 0; kind < 3; ++kind)
        nav.enabled[3][kind] = both(kindOption[kind]) && l.containers[kind] >= 1 && r.containers[kind] >= 1;
    for (int row = 0; row < kNavigationRows; ++row) {
        for (int p = 0; p < kNavigationSlots; ++p) nav.count[row] += nav.enabled[row][p] ? 1 : 0;
        if (nav.count[row] > 0) nav.shownRows.push_back(row);
    }
    return nav;
}

NavigationLayout LayOutCategories(const ComparisonNavigation& nav, int32_t command) {
    NavigationLayout layout;
    const int32_t n = static_cast<int32_t>(nav.shownRows.size());
    int32_t k = 0;  // 1 once past the opened category: those buttons sit at the column's bottom
    for (int32_t j = 0; j < n; ++j) {
        const NavigationRow& row = kNavigationTable[nav.shownRows[static_cast<size_t>(j)]];
        // With four rows shown and the second opened, the tops are 8, 33, 457 and 482: k is still
        // 0 for the opened button itself, and the later ones move down by 499 - 100 = 399.
        layout.buttonTops.emplace_back(row.button, 8 + 25 * j + (499 - 25 * n) * k);
        if (row.command != command) continue;
        layout.openedRow = nav.shownRows[static_cast<size_t>(j)];
        // The offset uses the slot number, not a running count, so a disabled slot leaves its 91
        // units empty. For the second button (j = 1), slot 0 lands at 95 and slot 2 at 277.
        for (int p = 0; p < kNavigationSlots; ++p)
            if (nav.enabled[layout.openedRow][p]) layout.iconTops.emplace_back(p, 25 * (j + 1) + 91 * p + 45);
        k = 1;
    }
    return layout;
}

int32_t FirstCategoryCommand(const ComparisonNavigation& nav) {
    // With nothing enabled this is 7089, and LayOutCategories, having no rows to walk, then opens
    // nothing.
    return nav.shownRows.empty() ? kNavigationTable[0].command : kNavigationTable[nav.shownRows.front()].command;
}

std::string ComparisonDateLine(int64_t unixSeconds) {
    static const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return std::string();
    // Hours 0 and 12 stay as they are, so 15:07 local time reads "3:7 PM" and midnight "0:0 AM".
    const int hour = tm.tm_hour > 12 ? tm.tm_hour - 12 : tm.tm_hour;
    char text[96];
    std::snprintf(text, sizeof text, "%d%s%d%s%d - %d:%d %s   %s", tm.tm_mon + 1, "/", tm.tm_mday, "/", tm.tm_year + 1900,
                  hour, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM", kDays[tm.tm_wday]);
    return text;
}
