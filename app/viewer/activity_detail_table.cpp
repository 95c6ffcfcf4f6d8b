// Who caused a statistics-log event and when, read back from the log at the recorded offsets, and
// the event's own lines. The log is outside input: it is opened read-only, only as a regular file
// no shorter than at the run, each line is cut at the reader's limit, and a line without the
// field its event is counted by, or with no hour of the day, is skipped.
#include "viewer/activity_detail_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/analysis_records.h"
#include "core/code_tables.h"
#include "data/report_text.h"
#include "runtime/debuglog.h"
#include "viewer/protocol_panes.h"

namespace {

// The prefix under which an event's lines are kept beside the container lines of a file (which
// are kept under the container's own name): a container named like an event is another entry.
constexpr const char* kEventLinesKey = "\x1f" "event:";

// Where a line's fields are, by the file's own layout. Format 8: date, time, session, action,
// user, [address], [unit], then the event's own fields from `a`; Format 7: action, user, date,
// time, [address], [unit], then from `a`.
struct LineLayout {
    // The defaults are the Format 8 layout without the optional columns, which is also what a
    // missing input file gets.
    size_t time = 1;
    size_t user = 4;
    int address = -1;  // -1: the file has no address column
    size_t a = 5;
    char delimiter = '\t';
};

// Each optional column present moves the event's own fields one place right: with both, `a` is 7
// in Format 8 and 6 in Format 7. The address comes before the unit, so its place doesn't depend on
// the unit column. Anything that isn't Format 7 is laid out as Format 8.
LineLayout LayoutOf(const InputFile* input) {
    LineLayout l;
    const size_t ip = input && input->hasIp() ? 1 : 0;
    const size_t ou = input && input->hasOu() ? 1 : 0;
    if (input && input->kind() == kKindStatsFormat7) {
        l.time = 3;
        l.user = 1;
        l.address = ip ? 4 : -1;
        l.a = 4 + ip + ou;
    } else {
        l.time = 1;
        l.user = 4;
        l.address = ip ? 5 : -1;
        l.a = 5 + ip + ou;
    }
    if (input) l.delimiter = input->delimiter();
    return l;
}

// Splits at the delimiter into at most `limit` fields, the last running to the end of the line.
size_t SplitFields(std::string_view line, char delimiter, std::string_view* fields, size_t limit) {
    // At least one field is written even for an empty line, so `limit` must be 1 or more and
    // `fields` must have room for `limit` entries. With a limit of 2, the tab-separated "a", "b",
    // "c" give "a" and "b\tc". The views point into `line` and live no longer than its text.
    size_t n = 0, start = 0;
    while (n + 1 < limit) {
        const size_t at = line.find(delimiter, start);
        if (at == std::string_view::npos) break;
        fields[n++] = line.substr(start, at - start);
        start = at + 1;
    }
    fields[n++] = line.substr(start);
    return n;
}

// Reads just the first two characters and gives -1 unless both are digits. "24:10" gives 24, so
// the range check is left to the caller.
int HourOf(std::string_view time) {
    if (time.size() < 2 || time[0] < '0' || time[0] > '9' || time[1] < '0' || time[1] > '9') return -1;
    return (time[0] - '0') * 10 + (time[1] - '0');
}

// The leading decimal number of a field (0 when it has none), saturated at 64 bits.
int64_t DecimalOf(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // The division tests for overflow before the multiplication: the value is too large
        // exactly when value * 10 + digit would pass INT64_MAX. The digits left over are then
        // ignored, and negating INT64_MAX below still fits in 64 bits.
        if (value > (INT64_MAX - digit) / 10) {
            value = INT64_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// For these events a row adds up the number in field a + 1 and shows it as megabytes; for the
// others it counts lines.
bool IsTransferEvent(int32_t n) { return n == 7 || n == 14 || n == 16 || n == 31; }

enum class RowKey { User, Address, FieldA, FieldA1 };

// Chooses the field whose text names a row. An event not listed here is counted by its user.
RowKey KeyOfEvent(int32_t n) {
    switch (n) {
        case 10: return RowKey::Address;
        case 6: case 8: case 9: case 21: case 36: return RowKey::FieldA;
        case 34: case 40: return RowKey::FieldA1;
        default: return RowKey::User;
    }
}

// The offsets of one action's lines in one file, ascending (the log is read front to back).
std::vector<int32_t> ActionOffsets(const AnalysisDataSet& ds, int32_t fileIndex, int32_t action) {
    // An action of -1, which the callers pass when the event has no key among the run's actions,
    // gives an empty list and not an error.
    std::vector<int32_t> offsets;
    if (action < 0 || !ds.userEvents) return offsets;
    ds.userEvents->ForEachEventOf(fileIndex, action,
                                  [&](int32_t, const UserEvent& e) { offsets.push_back(e.lineOffset); });
    // Sorting makes the order independent of how the events are stored, which the event lines need
    // to come out in file order.
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// Makes the file's entry on demand by growing the cache up to its index. Growing may move the
// entries, so take the pointer afresh after work that could add a higher file index. It is null
// without side data or for a negative index.
std::map<std::string, std::string>* FileCache(const AnalysisDataSet& ds, int32_t fileIndex) {
    if (!ds.side || fileIndex < 0) return nullptr;
    auto& cache = ds.side->FileTextCache;
    if (static_cast<size_t>(fileIndex) >= cache.size()) cache.resize(static_cast<size_t>(fileIndex) + 1);
    return &cache[static_cast<size_t>(fileIndex)];
}

}  // namespace

// Code 14306 gives 14306 - 14299 = 7. Since 0 is also the number that EventTitleOf and EventKeyOf
// turn into "StatsFormat" and "Performance", a code outside the range ends up under those names.
int32_t EventNumberOfCode(int32_t code) {
    return code >= kFirstActivityCode && code <= kLastActivityCode ? code - (kFirstActivityCode - 1) : 0;
}

int32_t ActivityCodeOfEvent(int32_t number) {
    return number >= 1 && number <= kEventCount ? number + (kFirstActivityCode - 1) : 0;
}

// A table row whose code lies outside 1 to 41 counts as no event, so the result can be used as an
// event number without another check. The table ends at the row with a null name.
int32_t EventNumberOfName(const std::string& name) {
    for (const NameCodeRow* row = EventNameTable; row->name; ++row) {
        if (name == row->name) return row->code >= 1 && row->code <= kEventCount ? row->code : 0;
    }
    return 0;
}

std::string EventTitleOf(int32_t number) {
    if (number == 0) return "StatsFormat";
    if (number < 1 || number > kEventCount) return std::string();
    for (const NameCodeRow* row = EventNameTable; row->name; ++row) {
        if (row->code == number) return row->name;
    }
    return std::string();
}

// Title and key differ for number 0 alone. The key is the text looked up among the run's actions,
// so it must match the name recorded there.
std::string EventKeyOf(int32_t number) { return number == 0 ? std::string("Performance") : EventTitleOf(number); }

int32_t DetailKindOf(const std::string& name) {
    for (const NameCodeRow* row = EventIndexTable; row->name; ++row) {
        if (name == row->name) return row->code;
    }
    return -9999;
}

// Only a log that has shrunk is refused: lines added at the end leave the recorded offsets where
// they were. A recorded size of 0 or less switches the length test off.
std::unique_ptr<ReportLogFile> OpenDetailLog(const AnalysisDataSet& ds, int32_t fileIndex) {
    if (fileIndex < 0) return nullptr;
    std::unique_ptr<ReportLogFile> log = CReportController::OpenLogFileByIndex(ds, fileIndex);
    if (!log) return nullptr;
    const InputFile* input = report::InputOfFile(ds, fileIndex);
    if (input && input->size > 0 && log->Length() < input->size) {
        DebugPrint("The log of file %d is shorter than when it was analysed; its lines are not read back\n",
                   static_cast<int>(fileIndex));
        return nullptr;
    }
    return log;
}

// Finds the event's action by its key, reads the line at each recorded offset, picks the field
// that names the row and adds to that name's total and to the hour's count. The totals become text
// rows only after the last line is read.
EventDetailTable BuildFileEventDetail(const AnalysisDataSet& ds, int32_t fileIndex, int32_t eventNumber) {
    EventDetailTable result;
    std::unique_ptr<ReportLogFile> log = OpenDetailLog(ds, fileIndex);
    if (!log) return result;
    result.opened = true;
    const std::string key = EventKeyOf(eventNumber);
    // When the run has no such action the offsets stay empty, and the result is an opened table
    // without rows. That differs from a log that can't be read, for which `opened` stays false.
    const int32_t action = ds.runActions && !key.empty() ? ds.runActions->Find(key) : -1;
    const std::vector<int32_t> offsets = ActionOffsets(ds, fileIndex, action);
    const LineLayout layout = LayoutOf(report::InputOfFile(ds, fileIndex));
    const bool transfer = IsTransferEvent(eventNumber);
    const RowKey rowKey = KeyOfEvent(eventNumber);
    // Fields up to a + 1 each end at the next delimiter.
    const size_t limit = layout.a + 3;
    std::vector<std::string_view> fields(limit);
    std::unordered_map<std::string, int64_t> totals;
    std::vector<const std::string*> order;
    // The entries of `fields` and `keyText` are views into this string, so they hold only until
    // the next line is read.
    std::string line;
    for (int32_t offset : offsets) {
        if (!log->ReadLineAt(offset, &line) || line.empty()) continue;
        const size_t n = SplitFields(line, layout.delimiter, fields.data(), limit);
        if (layout.time >= n) continue;
        const int hour = HourOf(fields[layout.time]);
        if (hour < 0 || hour > 23) continue;
        std::string_view keyText;
        switch (rowKey) {
            case RowKey::User:
                if (layout.user < n) keyText = fields[layout.user];
                break;
            case RowKey::Address:
                if (layout.address >= 0 && static_cast<size_t>(layout.address) < n) {
                    keyText = fields[static_cast<size_t>(layout.address)];
                    if (!keyText.empty() && keyText[0] >= '0' && keyText[0] <= '9')
                        keyText = keyText.substr(0, keyText.find(':'));
                }
                break;
            case RowKey::FieldA:
                if (layout.a < n) keyText = fields[layout.a];
                break;
            case RowKey::FieldA1:
                if (layout.a + 1 < n) keyText = fields[layout.a + 1];
                break;
        }
        // This test stands before the hour is counted, so the hourly counts cover the same lines
        // as the rows.
        if (keyText.empty()) continue;
        // A transfer line without field a + 1 adds 0 bytes, but it still makes a row and counts as
        // one event in its hour.
        const int64_t amount = transfer ? (layout.a + 1 < n ? DecimalOf(fields[layout.a + 1]) : 0) : 1;
        ++result.hours[static_cast<size_t>(hour)];
        totals[std::string(keyText)] += amount;
    }
    report::RowSet rows;
    // The map gives its entries in no fixed order; the sort after the loop is what makes the rows
    // come out the same each time.
    for (const auto& [name, total] : totals) {
        rows.BeginRow();
        std::string& text = rows.text();
        text += name;
        if (transfer) {
            // 1048576 bytes make one MB here, so a total of 1572864 is shown as "1.50 MB".
            report::AppendFormat(text, "\t%.2f MB", static_cast<double>(total) / 1048576.0);
        } else {
            text += '\t';
            report::AppendDecimal(text, total);
        }
        text += '\r';
        rows.EndRow();
    }
    rows.Sort();
    rows.AppendTo(result.rows);
    return result;
}

EventDetailTable BuildAllFilesEventDetail(const AnalysisDataSet& ds, int32_t eventNumber) {
    EventDetailTable all;
    if (!ds.inputFileNames) return all;
    for (const auto& [index, name] : *ds.inputFileNames) {
        const EventDetailTable file = BuildFileEventDetail(ds, index, eventNumber);
        if (!file.opened) continue;
        all.opened = true;
        for (size_t h = 0; h < all.hours.size(); ++h) all.hours[h] += file.hours[h];
        size_t from = 0;
        // Copies the rows one at a time, each with its closing "\r", behind the file's name and a
        // tab. If the last row had no "\r", `end` falls on the last character, so the rest is
        // still copied and the loop ends.
        while (from < file.rows.size()) {
            size_t end = file.rows.find('\r', from);
            if (end == std::string::npos) end = file.rows.size() - 1;
            all.rows += name;
            all.rows += '\t';
            all.rows.append(file.rows, from, end + 1 - from);
            from = end + 1;
        }
    }
    return all;
}

EventDetailTable BuildEventDetail(const AnalysisDataSet& ds, const std::string& fileName, int32_t eventNumber) {
    if (fileName == report::kAllFiles) return BuildAllFilesEventDetail(ds, eventNumber);
    return BuildFileEventDetail(ds, CReportController::FileIndexOf(ds, fileName), eventNumber);
}

// Hour 9 with 3 of 12 events gives "09:10", 3 and "25.00%"; the last row is "23:24". All 24 rows
// are written even when every count is zero, and the test on the total then avoids a division by
// zero.
std::string EventHourlyRows(const std::array<int32_t, 24>& hours) {
    float total = 0;
    for (int32_t count : hours) total += static_cast<float>(count);
    std::string rows;
    for (int h = 0; h < 24; ++h) {
        const int32_t count = hours[static_cast<size_t>(h)];
        const double share = total > 0 ? static_cast<double>(static_cast<float>(count) * 100.0f / total) : 0.0;
        report::AppendFormat(rows, "%.2d:%.2d\t%d\t%.02f%c\r", h, h + 1, count, share, '%');
    }
    return rows;
}

// A kept text is returned without opening the log. An event without lines is kept as an empty
// text, so it too is looked up only once, while a log that can't be read returns null before
// anything is stored and is tried again next time.
TextTable EventLinesOfFile(const AnalysisDataSet& ds, int32_t fileIndex, const std::string& eventName) {
    std::map<std::string, std::string>* cache = FileCache(ds, fileIndex);
    const std::string key = kEventLinesKey + eventName;
    if (cache) {
        if (auto it = cache->find(key); it != cache->end()) return it->second;
    }
    std::unique_ptr<ReportLogFile> log = OpenDetailLog(ds, fileIndex);
    if (!log) return std::nullopt;
    const int32_t action = ds.runActions && !eventName.empty() ? ds.runActions->Find(eventName) : -1;
    std::vector<int32_t> offsets = ActionOffsets(ds, fileIndex, action);
    std::string out;
    log->AppendLines(offsets, out);
    log.reset();
    if (cache) (*cache)[key] = out;
    return out;
}

// Looks without adding: an index past the end of the cache gives null and does not grow it. The
// plain name is the key, so lines kept by EventLinesOfFile under their prefix are not found here.
TextTable CachedContainerLines(const AnalysisDataSet& ds, int32_t fileIndex, const std::string& name) {
    if (!ds.side || fileIndex < 0 || static_cast<size_t>(fileIndex) >= ds.side->FileTextCache.size())
        return std::nullopt;
    const auto& cache = ds.side->FileTextCache[static_cast<size_t>(fileIndex)];
    auto it = cache.find(name);
    if (it == cache.end()) return std::nullopt;
    return it->second;
}

void StoreDetailName(AnalysisState& state, const std::string& name) {
    constexpr size_t kKept = sizeof state.DetailName - 1;
    const std::string kept = protocolpanes::CutOnCharacter(name, kKept);
    if (kept.size() < name.size())
        DebugPrint("The activity name (%zu bytes) is kept cut to %zu bytes in the run's record\n", name.size(),
                   kept.size());
    // Clearing the whole field first removes the tail of a longer earlier name and leaves a
    // terminating zero, as at most one byte less than the field's size is copied.
    std::memset(state.DetailName, 0, sizeof state.DetailName);
    std::memcpy(state.DetailName, kept.data(), kept.size());
}
