// Fuzzes the readers of Format 8 lines: the statistics reader, the Speedtally search and the live
// counters, chosen with the file's columns, date form and list kind by the first byte; every line
// is counted or skipped, and nothing is written outside its table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/format8_reader.h"
#include "core/live_counters.h"
#include "core/speedtally_search.h"
#include "core/vozeveva_app.h"

namespace {

// The app and its settings are built on the first call and reused by every later run, so table
// contents carry over from one input to the next until they are cleared.
CVozevevaApp& App() {
    static CVozevevaApp* app = [] {
        auto* a = new CVozevevaApp();
        Preferences& prefs = GetPreferences();
        for (size_t offset : {pref::ActivityByIp, pref::OuActivity, pref::CliVer, pref::Actions, pref::Performance,
                              pref::Conference, pref::Folder, pref::Document}) {
            prefs.SetInt(offset, 1);
        }
        Speedtally().SpeedtallyNames = {"anna", "192.0.2.10", "Sales"};
        Speedtally().SpeedtallyObjects = {"Inbox"};
        Speedtally().SpeedtallyActions = {1, 2, 4};
        return a;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two bytes are taken for settings, so an input of exactly two bytes still runs, with an empty
    // line of length 0.
    if (size < 2 || size > 70000) return 0;
    CVozevevaApp& app = App();
    static int runs = 0;
    if (++runs % 5000 == 0) app.ClearAnalysisTables();  // the tables stay small
    const uint8_t flags = data[0];
    InputFile file;
    file.name = "fuzz.log";
    file.record.HasIpColumn = flags & 1;
    file.record.HasOuColumn = (flags >> 1) & 1;
    file.record.DatesVariable = (flags >> 2) & 1;
    file.record.Delimiter[0] = (flags >> 3) & 1 ? ',' : '\t';
    if ((flags >> 4) & 1) file.fileDate = DateRecord{2024, 3, 4, 0, 0, 0, 2};
    GetPreferences().SetInt(pref::DateFormat, data[1] & 7);
    // The copy gives the handlers a writable line ending in a zero byte, which the length passed
    // on does not count.
    std::vector<char> line(data + 2, data + size);
    line.push_back('\0');
    const size_t length = size - 2;
    // The top three bits give 0 to 7, and the remainder picks the reader: 0, 3 and 6 the
    // statistics, 1, 4 and 7 Speedtally, 2 and 5 the live counters.
    switch ((flags >> 5) % 3) {
        case 0:
            file.record.Kind = kKindStatsFormat8;
            HandleFormat8Line(app, file, line.data(), length, static_cast<int64_t>(size) << 20, flags % 3);
            break;
        case 1:
            file.record.Kind = kKindSpeedtally;
            // The low three bits already chose the date form, so the upper five select here,
            // always within 10 to 23: 0xFF gives 31, remainder 3, hence 13.
            GetPreferences().SetInt(pref::SpeedtallySelection, 10 + (data[1] >> 3) % 14);
            HandleSpeedtallyLine(app, file, line.data(), length, 0, 0);
            break;
        default:
            file.record.Kind = kKindLiveCounters;
            HandleLiveLine(app, file, line.data(), length);
            break;
    }
    const FileAnalysis& fa = GetCurrentFileAnalysis();
    // Zero passes for all three fields, and weekday 7 and month 12 are still in range. The check
    // follows whichever reader ran.
    if (fa.RecordHour < 0 || fa.RecordHour > 23 || fa.RecordWeekday < 0 || fa.RecordWeekday > 7 ||
        fa.RecordMonth < 0 || fa.RecordMonth > 12) {
        __builtin_trap();
    }
    return 0;
}
