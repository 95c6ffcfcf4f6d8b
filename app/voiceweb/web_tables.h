// The web count tables: hits per host site, the items of each host site, entry and exit pages,
// hits by hour, weekday and month, home-directory hits and the agent tables, each counted from
// the run's web store on demand. A host of -1 selects every host site.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "data/report_controller.h"

// The 43 counters of a host site (hours, weekdays Sunday first, months January first).
using WebHostStats = HitCounts;

// A host site's hits: "%s\t%d\t%.02f%%\r", most hits first, equal hits the higher host index first.
TextTable BuildWebHostHitsTable(int32_t host);
// Hits per item of each host site: kind 1 address, 2 method, 3 page, 4 agent, 5 referrer;
// "%s\t%s\t%d\r" (host, item, hits) in item order, or most hits first with the sort flag 1.
TextTable BuildWebHostItemTable(int32_t host, int32_t kind, int32_t sortFlag);
// Visits per entry (kind 0) or exit (kind 1) page: "%s\t%s\t%d\r" by host, then page.
TextTable BuildWebEntryExitTable(int32_t host, int32_t kind);
// The counters of kind 0 (hours), 1 (weekdays) or 2 (months) summed over the host sites; the other
// counters 0.
void SumWebTimeCounters(WebHostStats* destination, int32_t host, int32_t kind);
// 24, 7 or 12 rows of hits and share.
TextTable BuildWebTimeTable(int32_t host, int32_t kind);
// "%s\t%s\t%d\r" (host, home directory, hits), most hits first; no table when there is no row.
TextTable BuildWebHomeDirTable(int32_t host);
// Hits per browser (1), OS (2), robot (4), PDA browser (8) or unknown agent (1024):
// "%s\t%d\t%.02f%%\r", in index order or most hits first with the sort flag 1.
TextTable BuildWebAgentTable(int32_t host, int32_t kind, int32_t sortFlag);
// The number of rows the agent table would have.
int32_t CountWebAgentEntries(int32_t host, int32_t kind);

// --- Shared with the charts
struct WebCountRow {
    std::string text;
    int32_t count;
};
// Host sites with their hits in the table's order (most first, equal hits higher index first).
std::vector<WebCountRow> CountWebHostHits(int32_t host);
// Agent counts of a kind in index order, labelled (the OS by its short name when `shortOs`).
std::vector<WebCountRow> CountWebAgents(int32_t host, int32_t kind, bool shortOs);
// Most hits first; equal counts keep their order.
void SortCountsDescending(std::vector<WebCountRow>& rows);
// The weekday and month labels of the tables, and the hour, weekday and month labels of the charts.
extern const char* const WebWeekdayLabels[7];
extern const char* const WebMonthNames[12];
extern const char* const WebMonthShortNames[12];
extern const char* const WebHourLabels[24];
