// The comparison's per-protocol login tables, read straight from each side's analysis block.
#include "compare/comparison_hourly_tables.h"

#include <cstdio>

#include "core/analysis_records.h"

namespace {

constexpr int kProtocols = 12;
// The columns follow the hour blocks; the weekday and month blocks keep Gateway before Finger
// and LDAP, so their last three columns read blocks 10, 11 and 9 (0-based).
constexpr int kDayBlockOfColumn[kProtocols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};

const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

enum class Period { Hour, Weekday, Month };

int Rows(Period p) { return p == Period::Hour ? 24 : p == Period::Weekday ? 7 : 12; }

// The counter of one table cell; a side without an analysis block counts nothing.
int64_t Counter(const AnalysisDataSet& side, Period p, int row, int column) {
    const AnalysisState* s = side.state;
    if (!s) return 0;
    switch (p) {
        case Period::Hour: return s->HourlyLogins[column][row];
        case Period::Weekday: return s->WeekdayLogins[kDayBlockOfColumn[column]][row + 1];
        case Period::Month: return s->MonthlyLogins[kDayBlockOfColumn[column]][row + 1];
    }
    return 0;
}

void AppendRowTitle(std::string& out, Period p, int row) {
    if (p == Period::Hour) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2d:00 - %.2d:59", row, row);
        out += text;
    } else {
        out += p == Period::Weekday ? kDays[row] : kMonths[row];
    }
}

std::string SideTable(const AnalysisDataSet& side, Period p) {
    std::string out;
    for (int row = 0; row < Rows(p); ++row) {
        AppendRowTitle(out, p, row);
        for (int c = 0; c < kProtocols; ++c) {
            out += '\t';
            const int64_t n = Counter(side, p, row, c);
            if (n >= 1) out += std::to_string(n);
        }
        out += '\r';
    }
    return out;
}

std::string DifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right, Period p) {
    std::string out;
    for (int row = 0; row < Rows(p); ++row) {
        AppendRowTitle(out, p, row);
        for (int c = 0; c < kProtocols; ++c) {
            out += '\t';
            // In 64 bits, so that two extreme counters cannot overflow.
            out += std::to_string(Counter(right, p, row, c) - Counter(left, p, row, c));
        }
        out += '\r';
    }
    return out;
}

}  // namespace

std::string BuildHourlyProtocolTable(const AnalysisDataSet& side) { return SideTable(side, Period::Hour); }
std::string BuildWeekdayProtocolTable(const AnalysisDataSet& side) { return SideTable(side, Period::Weekday); }
std::string BuildMonthProtocolTable(const AnalysisDataSet& side) { return SideTable(side, Period::Month); }

std::string BuildHourlyDifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right) {
    return DifferenceTable(left, right, Period::Hour);
}
std::string BuildWeekdayDifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right) {
    return DifferenceTable(left, right, Period::Weekday);
}
std::string BuildMonthDifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right) {
    return DifferenceTable(left, right, Period::Month);
}
