// Fuzzes the Format 7 line handler: one record line of a statistics file, with the file's columns,
// date form and delimiter taken from the first byte; every line is counted or skipped, and nothing
// is written outside its table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/vozeveva_app.h"

namespace {

CVozevevaApp& App() {
    static CVozevevaApp* app = [] {
        auto* a = new CVozevevaApp();
        Preferences& prefs = GetPreferences();
        for (size_t offset : {pref::ActivityByIp, pref::OuActivity, pref::CliVer, pref::Actions}) prefs.SetInt(offset, 1);
        return a;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    CVozevevaApp& app = App();
    static int runs = 0;
    if (++runs % 5000 == 0) app.ClearAnalysisTables();  // the tables stay small
    const uint8_t flags = data[0];
    InputFile file;
    file.name = "fuzz.log";
    file.record.Kind = kKindStatsFormat7;
    file.record.HasIpColumn = flags & 1;
    file.record.HasOuColumn = (flags >> 1) & 1;
    file.record.DatesVariable = (flags >> 2) & 1;
    static const char kDelimiters[] = {'\t', ',', '|', ';'};
    file.record.Delimiter[0] = kDelimiters[(flags >> 3) & 3];
    GetPreferences().SetInt(pref::DateFormat, (flags >> 5) & 7);
    std::vector<char> line(data + 1, data + size);
    line.push_back('\0');
    app.HandleFormat7Line(file, line.data(), size - 1, static_cast<int64_t>(size) << 20, static_cast<int>(flags % 3));
    const FileAnalysis& fa = GetCurrentFileAnalysis();
    if (fa.RecordHour < 0 || fa.RecordHour > 23 || fa.RecordWeekday < 0 || fa.RecordWeekday > 7 ||
        fa.RecordMonth < 0 || fa.RecordMonth > 12) {
        __builtin_trap();
    }
    return 0;
}
