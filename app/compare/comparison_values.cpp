// The comparison's protocol rows, per-file choices and server statistics, as values the windows
// write into their fields.
#include "compare/comparison_values.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"

// Turns the tables of two compared sides into numbers ready for display. Protocol counts come from
// a side's analysis block or from one file's record, are brought into the label order below, and
// are then set against each other by CompareCounts. Server samples take a separate path:
// ComputePerformanceStats folds them into a PerformanceStats block, from which the last two
// functions read truncated integers. Nothing is kept between calls.
const char* const kComparisonRowLabels[kComparisonRows] = {"Quillane", "HTTP", "Voice",  "POP3",   "IMAP4", "SMTP",
                                                           "NNTP",     "FTP",  "CIFS",   "Finger", "LDAP",  "Gateway"};

namespace {

// Row i's option, and where a file record keeps row i's counter (the record counts main, Voice,
// HTTP, POP3, IMAP4, SMTP, NNTP, FTP, CIFS, Gateway, LDAP, Finger).
constexpr size_t kRowOption[kComparisonRows] = {pref::Quillane, pref::Web,  pref::Voice, pref::Pop,
                                                pref::Imap,     pref::Smtp, pref::Nntp,  pref::Ftp,
                                                pref::Cifs,     pref::Finger, pref::Ldap, pref::GatewayActivity};
// Row 9, Finger, reads counter 11, while row 11, Gateway, reads counter 9. A row that moves here
// must move in the labels and in kRowOption too.
constexpr int kFileCounter[kComparisonRows] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 11, 10, 9};

// Start value of a running minimum, and the mark by which the finish step knows that no sample
// arrived.
constexpr double kNoMinimum = 1e30;

// Neither this test nor the next checks its position; the callers below keep it within 0 to
// kComparedStatistics - 1.
bool KeepsMinimum(int position) { return (PerformanceTable[position].display1 & 2) != 0; }
bool KeepsAverage(int position) { return (PerformanceTable[position].display1 & 4) != 0; }

int32_t Truncated(double v) {
    // Values beyond the 32-bit range saturate rather than wrap.
    if (!(v == v)) return 0;
    // Both limits are tested before the cast, because converting a double outside the int range is
    // undefined in C++.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

// The index column is not the array position: element 7 holds index 9 and element 9 holds index 7.
const ComparisonFieldRow ComparisonFieldTable[kComparedStatistics] = {
    {0, 2102, 1010, 1020, 1900, 1901, 1030, 1047, 3, 3, 0, "Network Connections"},
    {1, 2106, 1086, 1087, 1088, 1089, 1090, 1091, 3, 3, 0, "Remote Session"},
    {2, 2005, 1011, 1021, 1902, 1903, 1032, 1048, 3, 3, 2, "Task Load"},
    {3, 2012, 1012, 1022, 1904, 1905, 1034, 1049, 3, 3, 2, "Disk Load"},
    {4, 2022, 1013, 1023, 1906, 1907, 1038, 1050, 3, 3, 2, "ServerLoad"},
    {5, 1400, 1014, 1024, 1908, 1909, 1039, 1051, 3, 3, 0, "Open Files"},
    {6, 2111, 1018, 1027, 1910, 1911, 1045, 1054, 3, 3, 2, "Audit Progress"},
    {9, 9002, 1015, 1025, 1912, 1913, 1040, 1052, 3, 3, 3, "Available Memory"},
    {10, 9006, 1017, 1026, 1914, 1915, 1044, 1053, 3, 3, 3, "Available Space"},
    {7, 2301, 1916, 1917, 1063, 1069, 1075, 1381, 4, 4, 0, "Messages Delivered"},
    {8, 2302, 1918, 1919, 1064, 1070, 1076, 1082, 4, 4, 0, "Messages Awaiting"},
    {11, 2011, 1920, 1921, 1060, 1066, 1072, 1078, 4, 4, 4, "Disk Response Time"},
    {12, 2021, 1922, 1923, 1061, 1067, 1073, 1079, 4, 4, 4, "Response Time"},
    {13, 2030, 1924, 1925, 1062, 1068, 1074, 1083, 4, 4, 0, "Number of Disk Operations"},
};

ComparisonRowValues CompareCounts(int32_t left, int32_t right) {
    ComparisonRowValues v;
    v.left = left;
    v.right = right;
    v.difference = static_cast<int32_t>(static_cast<int64_t>(right) - left);
    // The base is the right count: 50 against 200 gives 150 * 100 / 200 = 75, and 200 against 50
    // gives -300.
    v.percent = right == 0 ? 0 : Truncated((static_cast<double>(right) - left) * 100.0 / right);
    v.indicator = left == right ? 0 : right > left ? kRightMorePicture : kRightFewerPicture;
    // Follows the truncated percentage, not the difference: 200 against 201 gives 0.49, cut to 0,
    // so green stays false although the indicator shows more on the right.
    v.green = v.percent > 0;
    return v;
}

std::array<int32_t, kComparisonRows> AnalysisRowCounts(const AnalysisState& state) {
    std::array<int32_t, kComparisonRows> counts{};
    for (int i = 0; i < kComparisonRows; ++i) counts[static_cast<size_t>(i)] = state.ProtocolLogins[i];
    return counts;
}

std::array<int32_t, kComparisonRows> FileRowCounts(const FileAnalysis& file) {
    std::array<int32_t, kComparisonRows> counts{};
    for (int i = 0; i < kComparisonRows; ++i) counts[static_cast<size_t>(i)] = file.AccessLogins[kFileCounter[i]];
    return counts;
}

bool ComparisonRowOptionOn(const Preferences& prefs, int row) {
    return row >= 0 && row < kComparisonRows && prefs.IsOn(kRowOption[row]);
}

bool ComparisonRowDetailEnabled(int row, int32_t left, int32_t right, const Preferences& leftPrefs,
                                const Preferences& rightPrefs) {
    return left > 0 && right > 0 && ComparisonRowOptionOn(leftPrefs, row) && ComparisonRowOptionOn(rightPrefs, row);
}

std::string BuildPerFileChoiceList(const AnalysisDataSet& side) {
    std::string list = "All Files =0;";
    if (!side.inputFileNames) return list;
    int position = 1;
    // The number is a running position, not the map key: files a and b under keys 4 and 9 give
    // "All Files =0;a=1;b=2;".
    for (const auto& [index, name] : *side.inputFileNames) list += name + "=" + std::to_string(position++) + ";";
    return list;
}

bool FileRowCountsByName(const AnalysisDataSet& side, const std::string& name,
                         std::array<int32_t, kComparisonRows>* counts) {
    bool found = false;
    if (!side.fileAnalyses) return false;
    for (const FileAnalysis& fa : *side.fileAnalyses) {
        // strnlen stops at the field's size, so a name that fills the field without a closing zero
        // is not read past its end.
        if (std::string(fa.Name, strnlen(fa.Name, sizeof fa.Name)) != name) continue;
        *counts = FileRowCounts(fa);
        found = true;
    }
    return found;
}

int32_t ComparisonFilePosition(const AnalysisDataSet& side, const std::string& name) {
    if (!side.inputFileNames) return -1;
    // Counts from 0, so the result is one less than the file's number in BuildPerFileChoiceList.
    int32_t position = 0;
    for (const auto& [index, fileName] : *side.inputFileNames) {
        if (fileName == name) return position;
        ++position;
    }
    return -1;
}

void ComputePerformanceStats(const AnalysisDataSet& side, int32_t file, int32_t second, PerformanceStats* out) {
    PerformanceStats& s = *out;
    // Zero is also where the maxima start, so a statistic with nothing but negative samples
    // reports a maximum of 0.
    std::memset(&s, 0, sizeof s);
    for (int k = 0; k < kComparedStatistics; ++k) {
        s.minimum[k] = kNoMinimum;
        for (int h = 0; h < 24; ++h) s.hourlyMinimum[k][h] = kNoMinimum;
        for (int d = 0; d < 7; ++d) s.weekdayMinimum[k][d] = kNoMinimum;
    }
    std::vector<const std::vector<PerfSample>*> lists;
    if (side.perfSamples && second == -1) {
        if (file == -1) {
            for (const auto& [index, samples] : *side.perfSamples) lists.push_back(&samples);
        } else if (file >= 0) {
            if (const auto it = side.perfSamples->find(file); it != side.perfSamples->end()) lists.push_back(&it->second);
        }
    }
    const bool allFiles = file == -1;
    for (const auto* samples : lists) {
        for (const PerfSample& sample : *samples) {
            const int h = sample.hour, d = sample.weekday - 1;
            // A sample that fails either range is dropped here, before it can touch the overall
            // figures.
            if (h < 0 || h > 23 || d < 0 || d > 6) continue;
            for (int k = 0; k < kComparedStatistics; ++k) {
                const double v = sample.counters[k];
                s.maximum[k] = std::max(s.maximum[k], v);
                s.hourlyMaximum[k][h] = std::max(s.hourlyMaximum[k][h], v);
                if (KeepsMinimum(k)) {
                    s.hourlyMinimum[k][h] = std::min(s.hourlyMinimum[k][h], v);
                    s.minimum[k] = std::min(s.minimum[k], v);
                }
                if (KeepsAverage(k)) {
                    s.hourlyAverage[k][h] += v;
                    s.hourlyCount[k][h] += 1;
                    s.average[k] += v;
                    s.count[k] += 1;
                }
                s.weekdayMaximum[k][d] = std::max(s.weekdayMaximum[k][d], v);
                // For a single file the weekday averages get no samples and stay 0, while the
                // weekday maxima above are still filled.
                if (allFiles) {
                    if (KeepsMinimum(k)) s.weekdayMinimum[k][d] = std::min(s.weekdayMinimum[k][d], v);
                    if (KeepsAverage(k)) {
                        s.weekdayAverage[k][d] += v;
                        s.weekdayCount[k][d] += 1;
                    }
                }
            }
        }
    }
    // Samples of 10 and 20 in one hour have left a sum of 30 and a count of 2, which become 15
    // here. A zero count is skipped, which avoids dividing by zero.
    for (int k = 0; k < kComparedStatistics; ++k) {
        if (KeepsAverage(k)) {
            for (int h = 0; h < 24; ++h)
                if (s.hourlyCount[k][h] > 0) s.hourlyAverage[k][h] /= s.hourlyCount[k][h];
            for (int d = 0; d < 7; ++d)
                if (s.weekdayCount[k][d] > 0) s.weekdayAverage[k][d] /= s.weekdayCount[k][d];
            if (s.count[k] > 0) s.average[k] /= s.count[k];
        }
        // Statistics that keep no minimum are passed over, so their minimum fields go on holding
        // kNoMinimum; test KeepsMinimum before reading them, as LowOf does.
        if (KeepsMinimum(k)) {
            for (int h = 0; h < 24; ++h)
                if (s.hourlyMinimum[k][h] == kNoMinimum) s.hourlyMinimum[k][h] = 0;
            for (int d = 0; d < 7; ++d)
                if (s.weekdayMinimum[k][d] == kNoMinimum) s.weekdayMinimum[k][d] = 0;
            if (s.minimum[k] == kNoMinimum) s.minimum[k] = 0;
        }
    }
}

namespace {

// A statistic with both bits set shows its minimum; the average is the fallback.
double LowOf(const PerformanceStats& s, int k) {
    if (KeepsMinimum(k)) return s.minimum[k];
    if (KeepsAverage(k)) return s.average[k];
    return 0;
}

// The message statistics are kept in bytes and shown in megabytes.
double Scaled(int position, double v) { return position == 9 || position == 10 ? v / 1048576 : v; }

}  // namespace

PerformancePair PerformanceValueAt(const PerformanceStats& stats, int k) {
    PerformancePair p;
    if (k < 0 || k >= kComparedStatistics) return p;
    p.low = Truncated(Scaled(k, LowOf(stats, k)));
    p.high = Truncated(Scaled(k, stats.maximum[k]));
    return p;
}

PerformancePair PerformanceDifferenceAt(const PerformanceStats& left, const PerformanceStats& right, int k) {
    PerformancePair p;
    if (k < 0 || k >= kComparedStatistics) return p;
    // Subtracting before truncating can give another result than the two shown values: unscaled
    // lows of 1.6 and 3.4 show as 1 and 3, but their difference of 1.8 is cut to 1.
    p.low = Truncated(Scaled(k, LowOf(right, k) - LowOf(left, k)));
    p.high = Truncated(Scaled(k, right.maximum[k] - left.maximum[k]));
    return p;
}
