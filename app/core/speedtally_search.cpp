// The Speedtally search over a Format 8 file.
#include "core/speedtally_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/reader_tables.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"

namespace {

// One reader serves every call of ReadFormat8Search. It has to outlive a call because a file is
// read in steps: Start runs on the first step only, and the later steps call Read on the same
// object.
CReaderLines& Lines() {
    static CReaderLines lines;
    return lines;
}

// The list kinds that test a line's action against the chosen ones. Kinds 10, 17 and 18 let any
// action through.
bool ActionsRequired(int kind) { return (kind >= 11 && kind <= 16) || (kind >= 19 && kind <= 23); }

}  // namespace

SpeedtallySelectionSets& Speedtally() {
    static SpeedtallySelectionSets sets;
    return sets;
}

// The limit decides which test HandleSpeedtallyLine applies, since that branches on the field
// count: 5 ends at the user, 6 at the address, 7 at the unit and 8 at the object. Kind 12 needs
// the eighth field only when objects are chosen, so it stops at 5 without them.
int SpeedtallyFieldLimit(int listKind, bool objectsChosen) {
    switch (listKind) {
        case 12: case 13: case 14: case 15: case 16: case 19: case 21: return objectsChosen ? 8 : 5;
        case 17: return 6;
        case 18: return 7;
        default: return 5;
    }
}

// Runs every test before it adds a key, so a rejected line leaves the tables and the event list
// unchanged. A matching one is stored as an event under its file, action and user.
bool HandleSpeedtallyLine(CVozevevaApp& app, InputFile& file, char* line, size_t length, int64_t offset,
                          int fileIndex) {
    AnalysisData& d = Analysis();
    const SpeedtallySelectionSets& sel = Speedtally();
    const int kind = GetPreferences().GetInt(pref::SpeedtallySelection);
    SplitLine f;
    SplitFieldsInPlace(line, length, file.delimiter() ? file.delimiter() : '\t', &f);
    // A longer line is cut to the limit of its kind: for kind 17 a line of nine fields counts as
    // 6.
    const int c = std::min(f.count, SpeedtallyFieldLimit(kind, !sel.SpeedtallyObjects.empty()));
    // Without its action and user a line cannot match.
    if (c < 5) return false;
    // The line offset is what the report reads the line back by; a search sets no flags.
    UserEvent event{-1, -1, offset > INT32_MAX ? -1 : static_cast<int32_t>(offset), 0};
    if (c == 5 || c == 8) {
        const int code = d.ActionNames.Find(f[3]);
        if (ActionsRequired(kind) && !sel.SpeedtallyActions.count(code)) return false;
    }
    // An empty set of names or objects means no choice was made and lets every line through.
    if (c == 5 && !sel.SpeedtallyNames.empty() && !sel.SpeedtallyNames.count(std::string(f[4]))) return false;
    if (c == 8 && (kind == 12 || kind == 13) && !sel.SpeedtallyObjects.empty() &&
        !sel.SpeedtallyObjects.count(std::string(f[7]))) {
        return false;
    }
    // A file with addresses has one more column after the user, which moves the unit from f[5] to
    // f[6].
    const int ip = file.hasIp() ? 1 : 0;
    if (c == 7 && kind == 18 && !sel.SpeedtallyNames.empty()) {
        const std::string unit(f[5 + ip]);
        if (!sel.SpeedtallyNames.count(unit)) return false;
        event.ouIndex = d.OrgUnitTable.AddKey(unit);
    }
    // Kind 17 looks only at files with an address column. Unlike the user and unit tests, it
    // matches nothing when the set of names is empty.
    if (c == 6) {
        if (!ip || kind != 17 || f[5].empty()) return false;
        std::string address(f[5]);
        app.CutAtColon(address.data());  // an address with its port: the port goes
        // CutAtColon works on the characters and cannot change the string's size. Without this the
        // old length would stay, and the look-up in the set would compare the cut part as well.
        address.resize(std::strlen(address.c_str()));
        if (!sel.SpeedtallyNames.count(address)) return false;
        event.ipIndex = d.IpAddressTable.AddKey(address);
    }
    const int action = d.RunActionTable.AddKey(f[3]);
    const int user = d.UserIdTable.AddKey(f[4]);
    if (CRunDisplay* display = app.GetRunDisplay()) {
        char text[64];
        std::snprintf(text, sizeof text, "%s - %d", "Found in line number", GetAnalysisState().LinesRead);
        display->SetBoxText(RunWindow::Speedtally, 1100, text);
    }
    d.ActionUserEvents.Append(fileIndex, action, user, event);
    return true;
}

// One step of the search. A ReaderStatus of 0 marks a file not yet begun: its analysis is cleared
// and the reader started. Later calls go on where the last one stopped, until the end passes to
// FinishStatisticsFile.
int ReadFormat8Search(CVozevevaApp& app, InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    FileAnalysis& fa = GetCurrentFileAnalysis();
    bool ended = false;
    if (file.record.ReaderStatus == 0) {
        std::memset(&fa, 0, sizeof fa);
        ended = !Lines().Start(app, file, false);
    }
    CRunDisplay* display = app.GetRunDisplay();
    if (display) {
        char text[400];
        std::snprintf(text, sizeof text, "%s   (%d of %d)", file.name.c_str(), a.FilesOpened, a.FileCount);
        display->SetStatusText(RunWindow::Speedtally, 2, text);
    }
    const int fileIndex = GetFileIndex(file.name.c_str());
    int lines = 0;
    if (!ended) {
        // The callback's result steers the reader: true asks for the next line, false ends this
        // step.
        ended = Lines().Read(app, file, kBytesPerStep, [&](char* line, size_t length, int64_t offset) {
            // Marks the file as begun, or the next call would clear the analysis and start the
            // file again.
            file.record.ReaderStatus = 1;
            ++a.LinesRead;
            ++lines;
            if (lines % kSpeedtallyProgressLines == 0 && display && app.TotalBytes() > 0) {
                display->SetProgress(RunWindow::Speedtally,
                                     static_cast<int>(static_cast<double>(app.BytesRead()) * 100.0 /
                                                      static_cast<double>(app.TotalBytes())),
                                     100);
            }
            if (line && length > 0 && !HandleSpeedtallyLine(app, file, line, length, offset, fileIndex)) {
                // A line that does not match goes on at once, without the chunk test.
                return true;
            }
            if (!line) app.CountSkippedLine();
            return lines % kSpeedtallyLinesPerStep != 0;
        });
    }
    if (!ended) {
        // The Speedtally window shows its own progress.
        app.SetState(kStateReading);
        return 1;
    }
    // The Speedtally window shows its own progress.
    return FinishStatisticsFile(app, file, fileIndex, false);
}
