// Shared pieces of the report table builders: formatted appends, key look-ups, the protocol
// correspondences, byte-wise row sorting and the per-file login flag counts.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set.h"

namespace report {

inline constexpr const char* kAllFiles = "All Files";

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The hot rows' pieces without a format: a text as "%s" appends it (up to its first NUL), and a
// decimal number as "%d" / "%lld" do.
void AppendCText(std::string& out, std::string_view text);
void AppendDecimal(std::string& out, int64_t value);
// A length of time in seconds as the login tables of all files show it: hours, minutes and
// seconds, each of at least two digits ("00:03:21", "27:00:05"); a negative length reads as 0.
std::string DurationClockText(int64_t seconds);
// A key of a table by index; empty for a missing table or an index outside it.
const std::string& KeyText(const CKeyedTable* table, int32_t index);
// The input kind of an analysed file (0 when unknown).
int32_t KindOfFile(const AnalysisDataSet& ds, int32_t fileIndex);
// The row layout of a table over all files: the kind of the statistics log identified last
// (Format 7 or 8). When the last input identified was no statistics log (a disk-use, voice or
// web log listed after them), the last statistics file in index order decides, so that the
// table is not left without rows; the kind stays as it is when there is none.
int32_t AllFilesRowKind(const AnalysisDataSet& ds);
// The input file registered under an analysed file's index, or null.
const InputFile* InputOfFile(const AnalysisDataSet& ds, int32_t fileIndex);
// The first FileAnalysis record of that name, or null.
const FileAnalysis* FileRecordNamed(const AnalysisDataSet& ds, std::string_view name);
// The current selection ("All Files" or a file's name).
std::string SelectedFileOf(const AnalysisDataSet& ds);
// True when the data set's analysis came from a saved file (its log paths are outside input).
bool LoadedFromFile(const AnalysisDataSet& ds);

// Where a protocol index finds its counters; -1 where it has none (index 4, outside 1 to 13).
struct ProtocolSlots {
    int runHourBlock;  // AnalysisState.HourlyLogins (hour block order)
    int countSlot;     // AnalysisState.ProtocolLogins (count order)
    int fileSlot;      // FileAnalysis.AccessLogins
    int fileBlock;     // FileAnalysis.HourlyLogins
};
ProtocolSlots SlotsOf(int32_t protocolIndex);

// Users' login flag counts of one file, made with one walk of its events and kept.
const FileLoginFlags& LoginFlagsOf(const AnalysisDataSet& ds, int32_t fileIndex);
// The users of a file with logins carrying flag bit `bit` (0 to 31) and how many, ascending by
// user; the lists of all 32 bits are made from the file's flag counts at the first call.
const std::vector<UserBitLogins>& LoginsWithBit(const AnalysisDataSet& ds, int32_t fileIndex, int bit);

// Rows held in one text: each row a span of it.
class RowSet {
public:
    // Starts a row; AppendFormat into text() then EndRow.
    std::string& text() { return text_; }
    void BeginRow() { start_ = text_.size(); }
    void EndRow();
    size_t size() const { return rows_.size(); }
    // Sorts the rows in ascending byte order of their texts (stable for equal texts).
    void Sort();
    // Appends the rows in their order, each after `prefix`.
    void AppendTo(std::string& out, std::string_view prefix = {}) const;
    std::string_view Row(size_t i) const { return {text_.data() + rows_[i].start, rows_[i].length}; }

private:
    struct Span {
        uint64_t key;  // the first eight bytes, big-endian, so that most comparisons are one
        size_t start;
        uint32_t length;
    };
    std::string text_;
    std::vector<Span> rows_;
    size_t start_ = 0;
};

// Rows of several groups, each group's rows led by its own prefix ("file\t"), in the byte order
// of the whole rows. Groups are sorted on their own; the prefixes order the groups.
std::string JoinSortedGroups(std::vector<std::pair<std::string, RowSet>>& groups);

}  // namespace report
