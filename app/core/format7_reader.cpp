// The reader of the server's Format 7 statistics files: whole lines, one record each, counted into
// the current file's analysis and the run's tables, a bounded amount of work per idle call.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "core/heap_pages.h"
#include "core/perf_samples.h"
#include "core/reader_tables.h"
#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"
#include "runtime/memhandle.h"

namespace {


bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A fixed date is exactly eight digits with a month 1-12 and a day 1-31; the hour is the time's
// first two digits, 0-23. Anything else gives no date and the record is skipped.
bool FixedDateAndHour(std::string_view dateText, std::string_view timeText, DateRecord* date, int* hour) {
    if (dateText.size() != 8) return false;
    for (char c : dateText) {
        if (!IsDigit(c)) return false;
    }
    if (timeText.size() < 2 || !IsDigit(timeText[0]) || !IsDigit(timeText[1])) return false;
    *date = DateRecord{};
    date->year = static_cast<int16_t>((dateText[0] - '0') * 1000 + (dateText[1] - '0') * 100 +
                                      (dateText[2] - '0') * 10 + (dateText[3] - '0'));
    date->month = static_cast<int16_t>((dateText[4] - '0') * 10 + (dateText[5] - '0'));
    date->day = static_cast<int16_t>((dateText[6] - '0') * 10 + (dateText[7] - '0'));
    *hour = (timeText[0] - '0') * 10 + (timeText[1] - '0');
    return date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31 && *hour <= 23;
}

// The text of a line: a byte-order mark before the file's first line is not part of it.
char* StartOfText(char* buffer, int32_t length, int64_t offset) {
    if (offset != 0 || length <= 0) return buffer;
    return buffer + GetBomLength(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(length));
}

}  // namespace

// A main-protocol login's client version: the user's version in the file, the count of the
// version and the file's count of it.
void CVozevevaApp::CountClientVersion(std::string_view versionText, std::string_view /*userId*/, int user, int fileIndex) {
    AnalysisData& d = Analysis();
    const int v = ParseDecimal(versionText);
    // Most users keep their version through a file: their last one answers without a search.
    if (user >= 0 && static_cast<size_t>(user) >= lastVersionOfUser_.size()) {
        lastVersionOfUser_.resize(static_cast<size_t>(user) + 1, VersionKey{-1, 0, -1});
    }
    VersionKey* last = user >= 0 ? &lastVersionOfUser_[static_cast<size_t>(user)] : nullptr;
    const VersionKey key{user, v, fileIndex};
    // The user ID table numbers each ID once: the index stands for the ID's text.
    if (!last || !(*last == key)) d.ClientVersions.Add(user, v, fileIndex);
    if (last) *last = key;
    VersionCounters& counters = versionCounts_[v];
    if (!counters.total) counters.total = &d.ClientVersionCounts[std::to_string(v)];
    if (!counters.inFile || counters.file != fileIndex) {
        counters.inFile = &d.FileClientVersionCounts[fileIndex][v];
        counters.file = fileIndex;
    }
    ++*counters.total;
    ++*counters.inFile;
}

bool CVozevevaApp::MatchesFiltersFormat7(const SplitLine& f, const InputFile& file) const {
    return ::MatchesFiltersFormat7(f.Views(), file.record, GetPreferences());
}

bool CVozevevaApp::MatchesFiltersFormat8(const SplitLine& f, const InputFile& file) const {
    return ::MatchesFiltersFormat8(f.Views(), file.record, GetPreferences());
}

uint16_t CVozevevaApp::ProtocolFlagOfType(int16_t platformKind) {
    if (!CountFilePlatform(GetCurrentFileAnalysis(), platformKind)) return 0;
    return static_cast<uint16_t>(4u << (platformKind - 1));
}

uint32_t CVozevevaApp::CountProtocolHit(uint32_t accessKind) {
    static const uint32_t kFlags[14] = {0, 0, 0, 0, 0, 0x10000, 0x20000, 0x40000, 0x100000, 0x200000,
                                        0x80000, 0x2000000, 0x4000000, 0x8000000};
    if (accessKind < 5 || accessKind > 13) return 0;
    CountFileLogin(GetCurrentFileAnalysis(), static_cast<int>(accessKind));
    return kFlags[accessKind];
}

void CVozevevaApp::CountProtocolDay(uint32_t accessKind, int32_t hour) {
    // Kind 5 to 13: element of ProtocolLogins (count order) and hour block.
    static const int kCount[14] = {-1, -1, -1, -1, -1, kCntHttp, kCntPop3, kCntImap4, kCntSmtp, kCntNntp, kCntFtp,
                                   kCntFinger, kCntLdap, kCntCifs};
    static const int kHourBlock[14] = {-1, -1, -1, -1, -1, kHbHttp, kHbPop3, kHbImap4, kHbSmtp, kHbNntp, kHbFtp,
                                       kHbFinger, kHbLdap, kHbCifs};
    if (accessKind < 5 || accessKind > 13 || hour < 0 || hour >= kHours) return;
    AnalysisState& a = GetAnalysisState();
    ++a.ProtocolLogins[kCount[accessKind]];
    ++a.HourlyLogins[kHourBlock[accessKind]][hour];
}

MemHandle CVozevevaApp::WriteTimeSeries(int32_t fileIndex, int32_t counter) {
    MemHandle text = AllocHandle(0);
    if (!text || fileIndex < 0 || counter < 0 || counter >= kPerfCounterCount) return text;
    auto samples = PerfSamples().find(fileIndex);
    if (samples == PerfSamples().end()) return text;
    for (const PerfSample& sample : samples->second) {
        char line[400];
        const int n = std::snprintf(line, sizeof line, "%.02d:%.02d\t%lf\r", sample.hour, sample.minute,
                                    sample.counters[counter]);
        if (n > 0) AppendHandleBytes(line, text, static_cast<uint32_t>(std::min<int>(n, sizeof line - 1)));
    }
    return text;
}

void CVozevevaApp::CopyProtocolHourCounts() { AddFileIntoAnalysisState(GetCurrentFileAnalysis(), GetAnalysisState()); }

bool CVozevevaApp::HandleFormat7Line(InputFile& file, char* line, size_t length, int64_t offset, int fileIndex) {
    if (length == 0 || line[0] == '\0') {
        ++skippedLines_;
        return false;
    }
    SplitLine f;
    SplitRecordFields(line, length, file.delimiter(), &f);
    return HandleFormat7Fields(file, f, offset, fileIndex);
}

bool CVozevevaApp::HandleFormat7Fields(InputFile& file, const SplitLine& f, int64_t offset, int fileIndex) {
    AnalysisData& d = Analysis();
    const Preferences& prefs = GetPreferences();
    FileAnalysis& fa = GetCurrentFileAnalysis();
    // A record needs its fixed part: action, user, date and time.
    if (f.count < 4) {
        ++skippedLines_;
        return false;
    }
    // The fixed fields are there: read without the count's test.
    const std::string_view actionText = f.field[0], userKey = f.field[1], dateText = f.field[2], timeText = f.field[3];
    // The user's index slot is mostly not in the processor's cache: it is asked for now, and
    // arrives while the action and the date are worked out.
    const uint64_t userHash = CKeyedTable::HashKey(userKey);
    d.UserIdTable.Prefetch(userHash);
    const int action = actionNameIndex_.Find(d.ActionNames, actionText);
    if (action < 0 || action >= static_cast<int>(runActionOf_.size())) {
        ++skippedLines_;
        return false;
    }
    if (action == 0) {
        // A header repeated inside the file: its delimiter and flags apply to the following lines.
        ParseHeaderKeysOf(file, kKindStatsFormat7, f);
        return false;
    }
    int hour = 0;
    if (file.record.DatesVariable == 1) {
        if (!ParseDateTriple(dateText.data())) {
            ++skippedLines_;
            return false;
        }
        // The parser gives the date normalised, its weekday filled in.
        bool impossibleTime = false;
        if (DateRecord* date = ParseDateTimeText(dateText.data(), timeText.data(), prefs, &impossibleTime)) {
            const DateRecord copy = *date;
            hour = copy.hour;
            const int weekday = copy.dayOfWeek;
            if (hour < 0 || hour > 23 || copy.month < 1 || copy.month > 12 || weekday < 1 || weekday > 7) {
                ++skippedLines_;
                return false;
            }
            fa.RecordHour = static_cast<int16_t>(hour);
            fa.RecordWeekday = static_cast<int16_t>(weekday);
            fa.RecordMonth = copy.month;
        } else if (impossibleTime) {
            ++skippedLines_;
            return false;
        } else {
            hour = fa.RecordHour;
        }
    } else if (uint64_t dateBytes; dateText.size() == 8 && lastDate_.key >= 0 &&
                                   (std::memcpy(&dateBytes, dateText.data(), 8), dateBytes == lastDate_.text)) {
        // A file's records mostly repeat the previous record's date: its eight bytes, compared as
        // one word with the last date read, give the month and weekday without parsing; the hour
        // is checked as ever.
        if (timeText.size() < 2 || !IsDigit(timeText[0]) || !IsDigit(timeText[1]) ||
            (hour = (timeText[0] - '0') * 10 + (timeText[1] - '0')) > 23) {
            ++skippedLines_;
            return false;
        }
        fa.RecordHour = static_cast<int16_t>(hour);
        fa.RecordWeekday = static_cast<int16_t>(lastDate_.weekday);
        fa.RecordMonth = lastDate_.month;
    } else {
        DateRecord date;
        if (!FixedDateAndHour(dateText, timeText, &date, &hour)) {
            ++skippedLines_;
            return false;
        }
        // The weekday and month of a date are worked out once per run. Working them out rolls an
        // impossible day over ("20230229" is 1 March), and every record of that date counts in the
        // rolled month. A year the calendar cannot place (outside 1904-2040) has no weekday: its
        // records are skipped whole.
        const int32_t dateKey = date.year * 10000 + date.month * 100 + date.day;
        auto known = weekdayOfDate_.find(dateKey);
        if (known == weekdayOfDate_.end()) {
            const int weekday = NormalizeDate(&date);
            const bool placed = weekday >= 1 && weekday <= 7 && date.month >= 1 && date.month <= 12;
            known = weekdayOfDate_.emplace(dateKey, placed ? weekday | date.month << 8 : 0).first;
        }
        if (known->second == 0) {
            ++skippedLines_;
            return false;
        }
        lastDate_.key = dateKey;
        lastDate_.weekday = known->second & 0xFF;
        lastDate_.month = static_cast<int16_t>(known->second >> 8);
        std::memcpy(&lastDate_.text, dateText.data(), 8);
        fa.RecordHour = static_cast<int16_t>(hour);
        fa.RecordWeekday = static_cast<int16_t>(lastDate_.weekday);
        fa.RecordMonth = lastDate_.month;
    }
    if (prefs.IsOn(pref::EnableFiltering)) {
        const uint8_t* columns = FilterSettings();
        const bool dropped = (columns[kColDate] == 1 && IsDateInFilterRanges(dateText.data(), file)) ||
                             (columns[kColTime] == 1 && IsTimeInFilterRanges(timeText.data(), file)) ||
                             MatchesFiltersFormat7(f, file);
        if (dropped) {
            ++skippedLines_;
            return false;
        }
    }

    // Every record starts without an address or unit: one record's never carries over to the next.
    UserEvent& event = currentEvent_;
    event.flags = 0;
    event.ipIndex = -1;
    event.ouIndex = -1;
    event.lineOffset = offset > INT32_MAX ? -1 : static_cast<int32_t>(offset);
    const int user = d.UserIdTable.AddKey(userKey, userHash);
    const int ip = file.hasIp() ? 1 : 0, ou = file.hasOu() ? 1 : 0;
    if (ip && prefs.GetInt(pref::ActivityByIp) != 0 && !f[4].empty()) {
        std::string_view address = f[4];
        // A port after a dotted address is cut off; without a colon there is nothing to cut.
        if (const size_t colon = PortColonAt(address); colon != std::string_view::npos) address = address.substr(0, colon);
        event.ipIndex = KeyOfUser(d.IpAddressTable, lastIpOfUser_, user, address);
    }
    if (action == 1) {  // Login
        event.flags |= 1;
        if (ou && prefs.GetInt(pref::OuActivity) != 0 && !f[4 + ip].empty()) {
            event.ouIndex = KeyOfUser(d.OrgUnitTable, lastOuOfUser_, user, f[4 + ip]);
        }
        const int a = 4 + ip + ou;
        if (f.count > a) {
            switch (accessMethodIndex_.Find(d.AccessMethodNames, f[a])) {
                case 1: {  // GUI
                    event.flags += 2;
                    CountFileLogin(fa, 1, prefs.IsOn(pref::Quillane));
                    const std::string_view version = f[a + 5];
                    if (!version.empty() && prefs.IsOn(pref::CliVer)) CountClientVersion(version, userKey, user, fileIndex);
                    if (!f[a + 1].empty()) {
                        const int platform = platformNameIndex_.Find(d.PlatformNames, f[a + 1]);
                        event.flags |= ProtocolFlagOfType(static_cast<int16_t>(platform));
                    }
                    break;
                }
                case 2:  // Voice
                    CountFileLogin(fa, 2);
                    event.flags += 0x4000;
                    break;
                case 3:  // Gateway
                    CountFileLogin(fa, 3);
                    event.flags += 0x400000;
                    break;
                case 4: {  // Internet
                    event.flags += 0x8000;
                    const int protocol = accessMethodIndex_.Find(d.AccessMethodNames, f[a + 1]);
                    if (protocol >= 5) event.flags |= static_cast<int32_t>(CountProtocolHit(static_cast<uint32_t>(protocol)));
                    break;
                }
                default:
                    break;
            }
        }
    }
    // The run's number of an event name, kept by the name's fixed number.
    if (runActionOf_[action] < 0) runActionOf_[action] = d.RunActionTable.AddKey(actionText);
    const int actionIndex = runActionOf_[action];
    Format7Slots& slots = slots_;
    if (slots.fileIndex != fileIndex) {
        slots = Format7Slots{};
        slots.fileIndex = fileIndex;
    }
    const size_t ai = static_cast<size_t>(actionIndex);
    if (ai >= slots.counts.size()) {
        slots.counts.resize(ai + 1, nullptr);
        slots.hours.resize(ai + 1, nullptr);
    }
    if (!slots.counts[ai]) slots.counts[ai] = &d.ActionCountsByFile[fileIndex][actionIndex];
    ++*slots.counts[ai];
    if (prefs.IsOn(pref::Actions) && hour >= 0 && hour < 24) {
        if (!slots.hours[ai]) slots.hours[ai] = &d.ActionHourCounts[fileIndex][actionIndex];
        ++(*slots.hours[ai])[static_cast<size_t>(hour)];
    }
    d.ActionUserEvents.Append(fileIndex, actionIndex, user, event);
    return true;
}

int CVozevevaApp::ReadFormat7Chunk(InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    FileAnalysis& fa = GetCurrentFileAnalysis();
    bool ended = false;
    if (file.record.ReaderStatus == 0) {
        std::memset(&fa, 0, sizeof fa);
        slots_ = Format7Slots{};
        skippingLongLine_ = false;
        format7View_.Unmap();
        if (!OpenFile(file)) ended = true;
    }
    ShowProcessingFile(file);
    // The session and event tables this file grows go onto huge pages where the heap has grown.
    AdviseHeapHugePages();
    const int fileIndex = GetFileIndex(file.name.c_str());
    // Room for the longest line, its NUL, and a block of zeros that the field search may read past a
    // line that starts after a byte-order mark.
    const size_t bufferBytes = static_cast<size_t>(kMaxLineBytes) + 1 + 16;
    if (lineBuffer_.size() < bufferBytes) lineBuffer_.resize(bufferBytes);
    char* buffer = lineBuffer_.data();
    const int64_t length = ended ? 0 : file.file->GetLength();
    int counted = 0;
    int64_t bytesThisCall = 0;
    static const TakeAndSplitFunction takeAndSplit = ChooseTakeAndSplitLine();
    static const TakeAndSplitFromFunction takeFromView = ChooseTakeAndSplitLineFrom();
    const int viewable = ended || !kReadersViewFiles ? -1 : ViewableDescriptor(*file.file);
    // Every line's bookkeeping, however it was read: the counts, an over-long line's pieces, the
    // record itself. True when the call has done its share of lines or bytes.
    // `fields`, when given, are the line's fields already split (the line is not the file's first,
    // so no byte-order mark comes before it).
    auto takeLine = [&](char* text, int32_t got, int64_t offset, const SplitLine* fields) {
        bytesThisCall += got;  // counted as read once, when the call ends
        file.record.ReaderStatus = 1;
        // A piece that fills the buffer without its line end is part of an over-long line: the
        // whole line is skipped as one, whatever its bytes (a run of NULs is no line end).
        const bool complete = got < kMaxLineBytes || offset + got >= length ||
                              (text[got - 1] == '\0' && PieceEndsAtLineEnd(*file.file, offset, got));
        if (skippingLongLine_) {
            if (complete) skippingLongLine_ = false;
        } else {
            ++a.LinesRead;
            if (!complete) {
                skippingLongLine_ = true;
                ++skippedLines_;
            } else if (fields && text[0] != '\0' ? HandleFormat7Fields(file, *fields, offset, fileIndex)
                                                 : HandleFormat7Line(file, StartOfText(text, got, offset),
                                                                     static_cast<size_t>(got), offset, fileIndex)) {
                if (++counted % kLinesPerStep == 0 && totalBytes_ != 0) return true;
            }
        }
        return bytesThisCall >= kBytesPerStep;
    };
    while (!ended) {
        const int64_t offset = file.file->Sense();
        if (offset < 0 || offset >= length) break;
        // The lines that lie whole in the bytes read are handled where they lie (or, from a view of
        // the file, in the buffer's start one by one); what is left (a line across the bytes' end,
        // the file's last line, a long one) is read by line.
        const char* viewed;
        const int32_t copied = TakeBlockAt(*file.file, format7View_, viewable, offset, length, buffer, &viewed);
        int32_t taken = 0;
        bool enough = false;
        while (!enough) {
            // A line after the file's first is taken and split in one pass over its bytes (a
            // header inside the file may change the delimiter for the lines after it).
            SplitLine fields;
            const bool first = offset + taken == 0;
            char* line = viewed ? buffer : buffer + taken;
            const int32_t got =
                first    ? TakeLineInPlace(line, copied - taken)
                : viewed ? takeFromView(viewed + taken, copied - taken, line, file.delimiter(), &fields, nullptr)
                         : takeAndSplit(line, copied - taken, file.delimiter(), &fields, nullptr);
            if (got == 0) break;
            // The next record's user ID slot is asked for now, so that it has arrived when that
            // record looks its user up: the index is mostly too large for the processor's cache.
            const int32_t after = taken + got;
            const std::string_view nextUser =
                FieldAhead((viewed ? viewed : buffer) + after, copied - after, file.delimiter(), 1);
            if (!nextUser.empty()) Analysis().UserIdTable.Prefetch(CKeyedTable::HashKey(nextUser));
            enough = takeLine(line, got, offset + taken, first ? nullptr : &fields);
            taken += got;
        }
        if (taken > 0) {
            if (file.file->Seek(offset + taken, kSeekFromStart) < 0) break;
        } else {
            int32_t got = kMaxLineBytes;
            const StatusCode status = file.file->ReadLine(buffer, &got);
            if (status != 0 || got <= 0) break;  // the end, or a read that cannot go on
            enough = takeLine(buffer, got, offset, nullptr);
        }
        if (enough) {
            AddBytesRead(bytesThisCall);
            ShowPercentRead();
            SetState(kStateReading);
            return 1;
        }
    }
    // The end of the file.
    format7View_.Unmap();
    AddBytesRead(bytesThisCall);
    fa.HasOuColumn = file.hasOu() ? 1 : 0;
    fa.HasIpColumn = file.hasIp() ? 1 : 0;
    fa.Source = 0;
    std::snprintf(fa.Name, sizeof fa.Name, "%s", file.name.c_str());
    std::snprintf(fa.Path, sizeof fa.Path, "%s", file.path.c_str());
    // FileIndex stays 0: only the Format 8 reader numbers its records there.
    GetFileAnalyses().push_back(fa);
    file.Close();
    ShowPercentRead();
    CopyProtocolHourCounts();
    file.record.ReaderStatus = 2;
    ++a.FilesDone;
    return 2;
}
