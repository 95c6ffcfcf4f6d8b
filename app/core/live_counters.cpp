// The live counters reader.
#include "core/live_counters.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/format8_reader.h"
#include "core/reader_tables.h"
#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"

// What box 1613 shows while the run waits for the file to grow.
constexpr int kLiveWaitPicture = 14200;
const int kLiveFrames[kLiveFrameCount] = {13532, 13532, 13532, 13531, 13531, 13531, 14339, 14339,
                                          14339, 13540, 13540, 13540, 13537, 13537, 13537};

namespace {

constexpr int kActionLogin = 1, kActionPerformance = 42;

LiveTableOps gOps;

CReaderLines& Lines() {
    static CReaderLines lines;
    return lines;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void Refresh(CVozevevaApp& app) {
    LiveData& l = Live();
    l.LiveFrameIndex = (l.LiveFrameIndex + 1) % kLiveFrameCount;
    if (CRunDisplay* display = app.GetRunDisplay()) display->SetBoxPicture(RunWindow::LiveStats, 1613, kLiveFrames[l.LiveFrameIndex]);
    const AnalysisState& a = GetAnalysisState();
    switch (a.LiveView) {
        case 0: if (gOps.updateFields) gOps.updateFields(app); break;
        case 1: if (gOps.fillEventCounts) gOps.fillEventCounts(app); break;
        case 2: if (gOps.buildHourlyTable) gOps.buildHourlyTable(app, a.LiveGroup); break;
        case 3: if (gOps.drawChart && a.LiveGroup > 0) gOps.drawChart(app, a.LiveGroup); break;
        case 4: if (gOps.showServerCounters) gOps.showServerCounters(app); break;
        default: break;
    }
    if (l.LiveSummaryShown == 1) ShowLiveSummary(app, LocalSecondsNow());
}

}  // namespace

LiveData& Live() {
    static LiveData data;
    return data;
}

void ClearLiveData() {
    // The window's own flag outlives the run's counts.
    const uint8_t shown = Live().LiveSummaryShown;
    Live() = LiveData{};
    Live().LiveSummaryShown = shown;
}

void SetLiveTableOps(const LiveTableOps& ops) { gOps = ops; }

uint32_t LocalSecondsNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    DateRecord d{static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                 static_cast<int16_t>(local.tm_mday), static_cast<int16_t>(local.tm_hour),
                 static_cast<int16_t>(local.tm_min), static_cast<int16_t>(local.tm_sec), 0};
    uint32_t seconds = 0;
    return DateRecordToSeconds(&d, &seconds) ? seconds : 0;
}

std::string LiveElapsedText(uint32_t start, uint32_t now) {
    const uint32_t of_day = (now >= start ? now - start : 0) % 86400;
    return Printf("%d Hour :%d Min :%d Sec", static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                  static_cast<int>(of_day % 60));
}

void ShowLiveSummary(CVozevevaApp& app, uint32_t now) {
    CRunDisplay* display = app.GetRunDisplay();
    if (!display) return;
    static const char* const kWeekdays[8] = {"", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[13] = {"", "January", "February", "March", "April", "May", "June", "July",
                                            "August", "September", "October", "November", "December"};
    const LiveData& l = Live();
    const DateRecord& d = l.LiveStartDate;
    const char* weekday = d.dayOfWeek >= 1 && d.dayOfWeek <= 7 ? kWeekdays[d.dayOfWeek] : "";
    const char* month = d.month >= 1 && d.month <= 12 ? kMonths[d.month] : "";
    display->SetBoxText(RunWindow::LiveStats, 1022,
                        Printf("%s,%s %d, %d-%d:%d:%d", weekday, month, d.day, d.year, d.hour, d.minute, d.second));
    const double bytes = static_cast<double>(app.BytesRead());
    display->SetBoxText(RunWindow::LiveStats, 1018,
                        bytes / 1048576.0 > 1.0 ? Printf("%.02f MB", bytes / 1048576.0) : Printf("%.02f KB", bytes / 1024.0));
    display->SetBoxText(RunWindow::LiveStats, 1010, std::to_string(GetAnalysisState().LinesRead));
    display->SetBoxText(RunWindow::LiveStats, 1028, LiveElapsedText(l.LiveStartSeconds, now));
}

bool HandleLiveLine(CVozevevaApp& app, InputFile& file, char* line, size_t length) {
    AnalysisData& d = Analysis();
    AnalysisState& a = GetAnalysisState();
    const Preferences& prefs = GetPreferences();
    // A line that is neither a record nor a header is a skipped line.
    auto skip = [&app] {
        app.CountSkippedLine();
        return false;
    };
    if (length == 0) return skip();
    SplitLine f;
    SplitFieldsInPlace(line, length, file.delimiter() ? file.delimiter() : '\t', &f);
    // The fixed part of a record: date, time, session, action and user.
    if (f.count < 5) return skip();
    const int action = d.ActionNames.Find(f[3]);
    if (action < 0) return skip();
    if (action == 0) {
        app.ParseHeaderKeysOf(file, kKindStatsFormat8, f);
        return false;
    }
    if (action == kActionPerformance && prefs.GetInt(pref::Performance) != 0) {
        LiveData& l = Live();
        double counters[kPerfCounterCount];
        ParsePerformanceList(f[7].data(), counters, &l.LiveCounters[0], &l.LiveCounters[1]);
        for (int i = 0; i < kPerfCounterCount; ++i) l.LiveCounters[i + 2] = counters[i];
    }
    int hour = -1;
    if (file.record.DatesVariable == 1) {
        const DateRecord* date = ParseDateTimeText(f[0].data(), f[1].data(), prefs);
        if (!date) return skip();
        hour = date->hour;
    } else if (f[1].size() >= 2 && f[1][0] >= '0' && f[1][0] <= '9' && f[1][1] >= '0' && f[1][1] <= '9') {
        hour = (f[1][0] - '0') * 10 + (f[1][1] - '0');
    }
    if (hour < 0 || hour > 23) return skip();
    const int actionIndex = d.RunActionTable.AddKey(f[3]);
    int32_t& count = Live().LiveActionCounts[actionIndex];
    count = SaturatingAdd(count, 1);
    const int at = 5 + (file.hasIp() ? 1 : 0) + (file.hasOu() ? 1 : 0);
    if (action == kActionLogin && f.count > at) {
        auto login = [&](int element, int block) {
            a.ProtocolLogins[element] = SaturatingAdd(a.ProtocolLogins[element], 1);
            a.HourlyLogins[block][hour] = SaturatingAdd(a.HourlyLogins[block][hour], 1);
        };
        switch (d.AccessMethodNames.Find(f[at])) {
            case 1: login(kCntQuillane, kHbQuillane); break;
            case 2: login(kCntVoice, kHbVoice); break;
            case 3: login(kCntGateway, kHbGateway); break;
            case 4: {
                const int protocol = d.AccessMethodNames.Find(f[at + 1]);
                if (protocol >= 5) app.CountProtocolDay(static_cast<uint32_t>(protocol), hour);
                break;
            }
            default: break;
        }
    }
    return true;
}

namespace {

// The wait begins: its picture is set once, and the idle steps that follow leave the window alone.
int StartLiveWait(CVozevevaApp& app) {
    if (CRunDisplay* display = app.GetRunDisplay()) display->SetBoxPicture(RunWindow::LiveStats, 1613, kLiveWaitPicture);
    app.SetState(kStateLiveWait);
    return 1;
}

// A status of the followed file, in the Live Stats window and the main window.
void SayLiveStatus(CVozevevaApp& app, const std::string& text) {
    if (CRunDisplay* display = app.GetRunDisplay()) display->SetStatusText(RunWindow::LiveStats, 2, text);
    app.ShowStatusString(text);
}

// The file cannot be read now: said once, until it can be read again. Always false.
bool NoteLiveProblem(CVozevevaApp& app, const std::string& text) {
    LiveData& l = Live();
    if (l.LiveProblem != text) SayLiveStatus(app, text);
    l.LiveProblem = text;
    return false;
}

// Checks the file under its name before it is read: false (the status says why) when it is gone,
// cannot be read or is no longer a plain file. A different file under the name, or one shorter
// than what was read of it, is read again from its start.
bool CheckLiveFile(CVozevevaApp& app, InputFile& file) {
    LiveData& l = Live();
    const std::string name = "The live file " + file.path;
    struct stat info{};
    if (::stat(file.path.c_str(), &info) != 0) {
        const int error = errno;
        return NoteLiveProblem(app, error == ENOENT ? name + " is gone; it is read again when it comes back."
                                                    : name + " cannot be read: " + std::strerror(error) + ".");
    }
    if (!S_ISREG(info.st_mode)) return NoteLiveProblem(app, name + " is no longer a plain file.");
    const bool otherFile = l.LiveIdentityKnown && (static_cast<uint64_t>(info.st_dev) != l.LiveDevice ||
                                                   static_cast<uint64_t>(info.st_ino) != l.LiveInode);
    const bool shorter = info.st_size < l.LivePosition;
    l.LiveDevice = static_cast<uint64_t>(info.st_dev);
    l.LiveInode = static_cast<uint64_t>(info.st_ino);
    l.LiveIdentityKnown = true;
    if (otherFile || shorter) {
        l.LivePosition = 0;
        Lines().Reset();
        SayLiveStatus(app, name + (otherFile ? " was replaced" : " was cut short") + "; it is read from its start.");
        l.LiveProblem.clear();
    }
    return true;
}

}  // namespace

int ReadLiveCounters(CVozevevaApp& app, InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    LiveData& l = Live();
    if (file.record.ReaderStatus == 0) {
        std::memset(&GetCurrentFileAnalysis(), 0, sizeof(FileAnalysis));
        Lines().Reset();
        l.LiveStartSeconds = LocalSecondsNow();
        SecondsToDateRecord(l.LiveStartSeconds, &l.LiveStartDate);
        file.record.ReaderStatus = 1;
        l.LivePosition = 0;
        l.LiveIdentityKnown = false;
        l.LiveProblem.clear();
    }
    // The file is opened again at its position on every call: what the server appended since is
    // then read from the disk, never from blocks cached before it was written.
    if (file.file && file.file->IsOpen() && file.record.ReaderStatus == 1) file.Close();
    if (!CheckLiveFile(app, file)) return StartLiveWait(app);
    Lines().SetFollowing(true);
    if (!CReaderLines::Open(file)) {
        NoteLiveProblem(app, "The live file " + file.path + " cannot be read: " + std::strerror(errno) + ".");
        return StartLiveWait(app);
    }
    if (!l.LiveProblem.empty()) {
        SayLiveStatus(app, "The live file " + file.path + " is read again.");
        l.LiveProblem.clear();
    }
    if (l.LivePosition > 0) file.file->Seek(l.LivePosition, 0);
    int lines = 0;
    bool unshown = false;
    const bool atEnd = Lines().Read(app, file, kLiveBytesPerStep, [&](char* line, size_t length, int64_t) {
        ++lines;
        ++a.LinesRead;
        if (!line) {
            app.CountSkippedLine();
        } else if (HandleLiveLine(app, file, line, length)) {
            unshown = lines % 7 != 0;
            if (!unshown) Refresh(app);
        }
        return true;
    });
    // The window refreshes every seventh line while it reads; what came after the last of them
    // (a file that grew by a few lines) is shown before the wait, not only when more arrives.
    if (unshown) Refresh(app);
    if (file.file && file.file->IsOpen()) l.LivePosition = file.file->Sense();
    // A call that used its whole budget leaves more to read: the next idle step reads on (the
    // window's messages are handled between the steps), and the wait starts at the file's end.
    if (!atEnd) {
        app.SetState(kStateReading);
        return 1;
    }
    return StartLiveWait(app);
}
