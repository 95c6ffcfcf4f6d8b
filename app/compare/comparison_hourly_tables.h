// The hourly, weekday and month login tables of one side of a period comparison and the tables
// of their differences (right minus left), one column per access protocol.
#pragma once
#include <string>

#include "data/data_set.h"

// 24 rows "HH:00 - HH:59", then 12 cells: the side's hourly counters, empty below 1.
std::string BuildHourlyProtocolTable(const AnalysisDataSet& side);
// 7 rows "Sunday" ... "Saturday" and 12 rows "January" ... "December", cells as above.
std::string BuildWeekdayProtocolTable(const AnalysisDataSet& side);
std::string BuildMonthProtocolTable(const AnalysisDataSet& side);
// The same rows with every cell the right side's counter minus the left one's (0 written).
std::string BuildHourlyDifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right);
std::string BuildWeekdayDifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right);
std::string BuildMonthDifferenceTable(const AnalysisDataSet& left, const AnalysisDataSet& right);
