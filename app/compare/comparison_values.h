// The values the Data Comparison window and its performance form show: the twelve protocol rows
// (counts, difference, change in percent, indicator), each side's per-file choice list, and the
// server statistics of one side (lowest or average, and highest) over its saved samples.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/perf_samples.h"
#include "data/data_set.h"

constexpr int kComparisonRows = 12;
// The row labels, in row order ("Quillane", "HTTP", "Voice", "POP3", ... "Gateway").
extern const char* const kComparisonRowLabels[kComparisonRows];
// The indicator pictures: the right side counts more, or fewer.
constexpr int32_t kRightMorePicture = 15025, kRightFewerPicture = 15026;

struct ComparisonRowValues {
    int32_t left = 0, right = 0;
    int32_t difference = 0;  // right - left
    int32_t percent = 0;     // of the right count, truncated toward zero; 0 when right is 0
    int32_t indicator = 0;   // 15025, 15026, or 0 when the counts are equal (indicator unchanged)
    bool green = false;      // the percentage's colour: green above 0, else red
    std::string PercentText() const { return std::to_string(percent) + "%"; }
};
ComparisonRowValues CompareCounts(int32_t left, int32_t right);

// A side's counts in row order: from its analysis block, or from one analysed file's record.
std::array<int32_t, kComparisonRows> AnalysisRowCounts(const AnalysisState& state);
std::array<int32_t, kComparisonRows> FileRowCounts(const FileAnalysis& file);
// Whether row i's protocol option holds exactly 1 in a side's saved preferences.
bool ComparisonRowOptionOn(const Preferences& prefs, int row);
// The detail icon of a row opens its report only with counts and the option on both sides.
bool ComparisonRowDetailEnabled(int row, int32_t left, int32_t right, const Preferences& leftPrefs,
                                const Preferences& rightPrefs);
// "All Files =0;" then each analysed file's name "=" its position from 1 ";", in map order.
std::string BuildPerFileChoiceList(const AnalysisDataSet& side);
// The counts of the side's files named exactly so (a later record overwrites an earlier one);
// false when no file has the name.
bool FileRowCountsByName(const AnalysisDataSet& side, const std::string& name,
                         std::array<int32_t, kComparisonRows>* counts);

// ---- Server statistics of one side
constexpr int kComparedStatistics = kPerfCounterCount;
struct PerformanceStats {
    double maximum[kComparedStatistics];
    double minimum[kComparedStatistics];
    double average[kComparedStatistics];  // sums until the finish step
    double count[kComparedStatistics];
    double hourlyMaximum[kComparedStatistics][24], hourlyMinimum[kComparedStatistics][24],
        hourlyAverage[kComparedStatistics][24], hourlyCount[kComparedStatistics][24];
    double weekdayMaximum[kComparedStatistics][7], weekdayMinimum[kComparedStatistics][7],
        weekdayAverage[kComparedStatistics][7], weekdayCount[kComparedStatistics][7];
};
// file -1 with second -1: every file of the side in file order; file >= 0 with second -1: that
// file; any other pair: no samples. Samples with an hour outside 0-23 or a weekday outside 1-7
// (1 = Sunday) are skipped.
void ComputePerformanceStats(const AnalysisDataSet& side, int32_t file, int32_t second, PerformanceStats* out);
// The position in the side's file-name map of the first name equal to `name`; -1 for none.
int32_t ComparisonFilePosition(const AnalysisDataSet& side, const std::string& name);

// One statistic's two shown values: the lowest (kind 3) or the average (kind 4), and the highest,
// truncated toward zero; the message statistics (positions 9 and 10) in units of 1,048,576.
struct PerformancePair {
    int32_t low = 0, high = 0;
};
PerformancePair PerformanceValueAt(const PerformanceStats& stats, int position);
PerformancePair PerformanceDifferenceAt(const PerformanceStats& left, const PerformanceStats& right, int position);

// The comparison field table: per position, the statistic id and the fields of the left, right
// and difference values (lowest-or-average, highest).
struct ComparisonFieldRow {
    int32_t index, statistic, leftLow, leftHigh, rightLow, rightHigh, diffLow, diffHigh, kind, kind2, scale;
    const char* label;
};
extern const ComparisonFieldRow ComparisonFieldTable[kComparedStatistics];
