// The voice statistics reader.
#include "core/voice_reader.h"

#include <cstring>

#include "core/reader_tables.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"

namespace {

// Turns the lines of a voice statistics file into call counts by user, channel, hour and month.
// ReadVoiceStatChunk is called repeatedly for one file: while ReaderStatus is 0 it clears the
// current summary and starts the line reader, later calls go on from there, and the call that
// meets the end adds the summary to the totals and stores it. HandleVoiceLine checks each line
// before it updates the tables. The line reader and the current summary are single static objects,
// so one file has to reach its end before the next one starts.
CReaderLines& Lines() {
    static CReaderLines lines;
    return lines;
}

// Splits at the delimiter into at most 17 fields, each NUL-terminated in place.
int SplitVoice(char* text, size_t length, char delimiter, std::string_view* fields) {
    if (length == 0) return 0;
    int count = 0;
    size_t start = 0;
    // The loop runs one step past the text so that its end closes the last field: "a,,b" split at
    // a comma gives "a", "" and "b". Text after the 17th field is dropped.
    for (size_t i = 0; i <= length && count < kVoiceMaxFields; ++i) {
        if (i == length || text[i] == delimiter) {
            fields[count++] = std::string_view(text + start, i - start);
            if (i < length) text[i] = '\0';
            start = i + 1;
        }
    }
    return count;
}

// "%d/%d/%d %d:%d.%d": the month (second number) and the hour (fourth); false unless both are in
// their ranges.
bool MonthAndHour(std::string_view text, int* month, int* hour) {
    int numbers[4] = {0, 0, 0, 0};
    const char separators[4] = {'/', '/', ' ', ':'};
    size_t i = 0;
    for (int n = 0; n < 4; ++n) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        const size_t digits = i;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // The value stops growing at six digits, at most 999999, so a long run of digits
            // cannot overflow; the remaining digits are still consumed.
            if (value < 100000) value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (i == digits) return false;
        numbers[n] = negative ? -value : value;
        // "14/3/2024 9:05.0" gives month 3 and hour 9. The blank before the hour is left to the
        // skipping loop above, and nothing after the hour is checked.
        if (n < 3) {
            if (separators[n] != ' ') {
                if (i >= text.size() || text[i] != separators[n]) return false;
                ++i;
            }
        }
    }
    *month = numbers[1];
    *hour = numbers[3];
    return *month >= 1 && *month <= 12 && *hour >= 0 && *hour <= 23;
}

// Entry 2 of the list gives 4; an index outside 0 to 7 gives bit 31 alone.
int32_t TypeBit(std::string_view text) {
    const int kind = Analysis().CallKindNames.Find(text);
    return kind >= 0 && kind < 8 ? (1 << kind) : static_cast<int32_t>(0x80000000u);
}

void Add(int32_t& counter, int32_t value) { counter = SaturatingAdd(counter, value); }

}  // namespace

VoiceData& Voice() {
    static VoiceData data;
    return data;
}

VoiceFileAnalysis& CurrentVoiceFile() {
    static VoiceFileAnalysis current;
    return current;
}

// The current file summary is not touched here; ReadVoiceStatChunk clears it when a file starts.
void ClearVoiceTables() {
    VoiceData& v = Voice();
    v.VoiceFiles.clear();
    v.CallSeriesByUser.clear();
    v.VoiceChannelsByFile.clear();
}

bool HandleVoiceLine(char* line, size_t length, int64_t offset, int fileIndex, char delimiter) {
    AnalysisData& d = Analysis();
    AnalysisState& a = GetAnalysisState();
    VoiceFileAnalysis& vf = CurrentVoiceFile();
    std::string_view f[kVoiceMaxFields];
    const int count = SplitVoice(line, length, delimiter, f);
    // Seven fields only cover the common part. Fields the line lacks stay empty views, so the date
    // check below also rejects an inbound line with fewer than 11 fields and an outbound one with
    // fewer than 16.
    if (count < 7) return false;
    const int direction = d.CallDirectionNames.Find(f[0]);
    if (direction != 0 && direction != 1) return false;
    const bool inbound = direction == 0;
    int month = 0, hour = 0;
    if (!MonthAndHour(f[inbound ? 10 : 15], &month, &hour)) return false;
    const int32_t seconds = ParseDecimal(f[inbound ? 11 : 16]);
    // Keys and counters are added only from here on, so a rejected line leaves no user or count
    // behind.
    const int user = d.VoiceUserTable.AddKey(f[2]);

    CallRecord record;
    // The name, dn and file index are taken from the user's first call; later calls change only
    // the counts and seconds.
    const int known = d.CallTable.Find(f[2]);
    if (known >= 0) {
        d.CallTable.CopyRecordAt(&record, known);
    } else {
        record.fileIndex = fileIndex;
        record.userId = ParseDecimal(f[1]);
        CopyCut(record.name, sizeof record.name, f[3]);
        CopyCut(record.dn, sizeof record.dn, f[4]);
    }
    // The stored offset has 32 bits, so a line beyond INT32_MAX gets -1 instead of a wrapped
    // position.
    VoiceCall call{offset > INT32_MAX ? -1 : static_cast<int32_t>(offset), seconds, -1, -1, 0};
    if (inbound) {
        Add(vf.inboundSeconds, seconds);
        Add(vf.inboundByHour[hour], 1);
        Add(vf.inboundByMonth[month], 1);
        call.party1 = d.VoiceNumbers.AddKey(f[4]);
        call.party2 = d.VoiceNumbers.AddKey(f[6]);
        call.typeBits = TypeBit(f[9]);
        Add(record.inboundCalls, 1);
        Add(record.inboundSeconds, seconds);
        Add(a.InboundCalls, 1);
        Add(a.InboundByHour[hour], 1);
    } else {
        Add(vf.outboundSeconds, seconds);
        Add(vf.outboundByHour[hour], 1);
        Add(vf.outboundByMonth[month], 1);
        call.party1 = d.VoiceNumbers.AddKey(f[7]);
        call.party2 = d.VoiceNumbers.AddKey(f[6]);
        // An outbound call has two type texts and keeps both: entries 0 and 3 give 1 | 8 = 9.
        call.typeBits = TypeBit(f[12]) | TypeBit(f[13]);
        Add(record.outboundCalls, 1);
        Add(record.outboundSeconds, seconds);
        Add(a.OutboundCalls, 1);
        Add(a.OutboundByHour[hour], 1);
    }
    CallSeries& series = Voice().CallSeriesByUser[fileIndex][direction][user];
    Add(series.count, 1);
    Add(series.seconds, seconds);
    series.calls.push_back(call);
    const int channel = ParseDecimal(f[inbound ? 7 : 9]);
    auto [slot, added] = Voice().VoiceChannelsByFile[fileIndex].try_emplace(channel);
    ChannelRecord& ch = slot->second;
    if (added) std::memset(&ch, 0, sizeof ch);
    ch.mask |= inbound ? 1 : 2;
    Add(inbound ? ch.inbound[hour] : ch.outbound[hour], 1);
    // The record is a local copy, so the new counts reach the tables only when it is written back.
    d.CallTable.SetRecord(f[2], &record);
    auto table = d.FileCallTables.try_emplace(fileIndex, CKeyedTable::KeyKind::Text, sizeof(CallRecord)).first;
    table->second.SetRecord(f[2], &record);
    return true;
}

// This adds to the totals, so it must run once per file; a second run would count the same calls
// twice.
void CopyHourSeries() {
    AnalysisState& a = GetAnalysisState();
    const VoiceFileAnalysis& vf = CurrentVoiceFile();
    for (int h = 0; h < 24; ++h) {
        Add(a.CallsByHour[h], vf.inboundByHour[h]);
        Add(a.CallsByHour[h], vf.outboundByHour[h]);
    }
    for (int w = 0; w < 8; ++w) {
        Add(a.CallsByWeekday[w], vf.inboundByWeekday[w]);
        Add(a.CallsByWeekday[w], vf.outboundByWeekday[w]);
    }
    // Months count from 1, so slot 0 stays zero and 13 slots are needed.
    for (int m = 0; m < 13; ++m) {
        Add(a.CallsByMonth[m], vf.inboundByMonth[m]);
        Add(a.CallsByMonth[m], vf.outboundByMonth[m]);
    }
}

int ReadVoiceStatChunk(CVozevevaApp& app, InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    VoiceFileAnalysis& vf = CurrentVoiceFile();
    bool ended = false;
    if (file.record.ReaderStatus == 0) {
        std::memset(&vf, 0, sizeof vf);
        // A failed start is treated as an ended file: no line is read, and the cleared summary is
        // still stored below.
        ended = !Lines().Start(app, file, true);
    }
    app.ShowProcessingFile(file);
    const int fileIndex = GetFileIndex(file.name.c_str());
    const char delimiter = file.delimiter() ? file.delimiter() : '\t';
    int lines = 0;
    if (!ended) {
        ended = Lines().Read(app, file, kBytesPerStep, [&](char* line, size_t length, int64_t offset) {
            // Leaving 0 at the first line keeps the next call from clearing the summary and
            // starting the file again.
            file.record.ReaderStatus = 1;
            ++a.LinesRead;
            ++lines;
            if (!line || !HandleVoiceLine(line, length, offset, fileIndex, delimiter)) {
                app.CountSkippedLine();
                return true;
            }
            return lines % kVoiceLinesPerStep != 0;
        });
    }
    if (!ended) return ContinueReading(app);
    vf.file = 0;
    vf.fileIndex = fileIndex;
    CopyCut(vf.name, sizeof vf.name, file.name);
    CopyHourSeries();
    // The vector takes a copy, so the static summary can be cleared for the next file.
    Voice().VoiceFiles.push_back(vf);
    return FinishInputFile(file);
}
