// Progress and status of a run: the progress bar, the file being read, the details panel, the
// status line, the file choice list and the run's login total.
#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "diagnostics/base/clock.h"
#include "runtime/debuglog.h"

namespace {

// Turns the analysis state and the byte counters into text and hands it to the run display. A
// chunk's progress enters at ShowPercentRead, which also refreshes the time and byte boxes when
// the details panel is shown; a file enters at ShowProcessingFile, which picks the panel, the
// compact window's title or the status line. Without a display the drawing methods do nothing,
// while the status history, the file choice and the login total are still kept.
constexpr double kMiB = 1048576.0;

// Text beyond 1023 bytes is cut, so a very long file name loses its tail and whatever follows it
// in the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// `value` with two decimals and `unit`, as "%.02f" followed by `unit` writes it (both round the
// double's exact value to the nearest, ties to even), without printf's parsing of a format.
void AppendHundredths(std::string& out, double value, const char* unit) {
    // The largest double has 309 digits before the point, so with a sign, the point and two
    // decimals it still fits. to_chars writes no NUL, hence the append up to `end`.
    char digits[400];
    const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    if (failed == std::errc()) out.append(digits, end);
    out += unit;
}

}  // namespace

// "900.00 KB" below or at one MiB, "1.00 MB" above it.
std::string SizeText(int64_t size) {
    // Exactly 1048576 bytes is not above one MiB and gives "1024.00 KB"; 1572864 bytes gives "1.50
    // MB".
    const double mb = static_cast<double>(size) / kMiB;
    std::string text;
    if (mb > 1.0) AppendHundredths(text, mb, " MB");
    else AppendHundredths(text, static_cast<double>(size) / 1024.0, " KB");
    return text;
}

void CVozevevaApp::ShowPercentRead() {
    // A total of zero would be divided by below.
    if (!display_ || totalBytes_ <= 0) return;
    // The fraction is dropped, so 999 of 1000 bytes shows 99, and 100 appears only once the whole
    // total is read.
    const int percent = static_cast<int>(static_cast<double>(bytesRead_) / static_cast<double>(totalBytes_) * 100.0);
    display_->SetProgress(CompactModeActive ? RunWindow::Compact : RunWindow::Main, percent, 100);
    if (DetailsShown) {
        ShowElapsedTimeAt();
        ShowByteProgress();
    }
}

void CVozevevaApp::ShowProcessingFile(const InputFile& file) {
    if (DetailsShown) {
        ShowProgressText(file);
        return;
    }
    if (!display_) return;
    const AnalysisState& a = GetAnalysisState();
    const std::string text = Format("Processing...%s   (%d of %d)", file.name.c_str(), a.FilesOpened, a.FileCount);
    if (CompactModeActive) {
        display_->SetTitle(RunWindow::Compact, text);
    } else {
        // Set directly rather than through ShowStatusString, so these per-file lines stay out of
        // lastStatus_ and the status history.
        display_->SetStatusText(RunWindow::Main, 2, text);
    }
}

void CVozevevaApp::ShowProgressText(const InputFile& file) {
    if (!display_) return;
    // Indexed by the record's kind, giving the item in text list 1586: kind 3 gives item 8. Item 0
    // means no text, which is also the result for a kind outside the table.
    static const int kKindItem[9] = {0, 5, 0, 8, 4, 0, 0, 6, 7};
    const int kind = file.record.Kind;
    const int item = kind >= 0 && kind < 9 ? kKindItem[kind] : 0;
    const AnalysisState& a = GetAnalysisState();
    FileDetailsTexts& texts = fileDetails_;
    if (texts.filesOpened != a.FilesOpened || texts.fileCount != a.FileCount || texts.item != item ||
        texts.size != file.size || texts.name != file.name) {
        // Another file (or the same one opened again): its texts are made anew.
        texts.filesOpened = a.FilesOpened;
        texts.fileCount = a.FileCount;
        texts.item = item;
        texts.size = file.size;
        texts.name = file.name;
        texts.kindText = item ? RunListText(1586, item) : std::string();
        texts.nameText = Format("%s (%d of %d)", file.name.c_str(), a.FilesOpened, a.FileCount);
        texts.sizeText = SizeText(file.size);
    }
    // The boxes are set on every call, even with unchanged texts, because ShowRunning(false)
    // empties most of them without touching fileDetails_.
    display_->SetBoxText(RunWindow::Main, 1041, texts.kindText);
    display_->SetBoxText(RunWindow::Main, 1016, texts.nameText);
    display_->SetBoxText(RunWindow::Main, 1010, texts.sizeText);
    display_->SetBoxText(RunWindow::Main, 1013, file.hasIp() ? "Yes" : "No");
    display_->SetBoxText(RunWindow::Main, 1012, file.hasOu() ? "Yes" : "No");
    display_->SetBoxText(RunWindow::Main, 1025, GetPreferences().IsOn(pref::EnableFiltering) ? "Yes" : "No");
    // The index stays in 0 to 3, so the pictures run from 11218 to 11221 and start over, one step
    // per call.
    if (liveFrameIndex_ < 0 || liveFrameIndex_ >= 4) liveFrameIndex_ = 0;
    display_->SetBoxPicture(RunWindow::Main, 1038, 11218 + liveFrameIndex_);
    if (++liveFrameIndex_ >= 4) liveFrameIndex_ = 0;
}

std::string ByteProgressText(int64_t read, int64_t total) {
    // Given with every chunk.
    const double r = static_cast<double>(read), t = static_cast<double>(total);
    // The total alone picks the unit for both numbers, so they can be compared: 524288 of 2097152
    // bytes reads "0.50 MB of 2.00 MB".
    const bool mb = t / kMiB > 1.0;
    const double unit = mb ? kMiB : 1024.0;
    std::string text;
    text.reserve(40);
    AppendHundredths(text, r / unit, mb ? " MB" : " KB");
    text += " of ";
    AppendHundredths(text, t / unit, mb ? " MB" : " KB");
    return text;
}

void CVozevevaApp::ShowByteProgress() {
    if (!display_) return;
    display_->SetBoxText(RunWindow::Main, 1011, ByteProgressText(bytesRead_, totalBytes_));
}

void CVozevevaApp::ShowElapsedTimeAt() {
    AnalysisState& a = GetAnalysisState();
    const uint32_t now = TickCount();
    // The ticks are unsigned, so a start later than now would give a huge elapsed time; zero bytes
    // read would be a division by zero. RemainingSeconds then keeps its earlier value.
    if (!display_ || now <= a.StartTick || bytesRead_ <= 0) return;
    const double elapsed = (now - a.StartTick) / 1000.0;
    // Assumes the rest is read at the average speed so far: 25 of 100 bytes in 10 seconds leaves
    // 10 * 75 / 25 = 30 seconds.
    a.RemainingSeconds = elapsed * static_cast<double>(totalBytes_ - bytesRead_) / static_cast<double>(bytesRead_);
    const int64_t whole = static_cast<int64_t>(a.RemainingSeconds);
    const int minutes = static_cast<int>(whole / 60), seconds = static_cast<int>(whole % 60);
    if (minutes < 0) DebugPrint("minutes=%d\n", minutes);
    display_->SetBoxText(RunWindow::Main, 1022, Format("%d min %d sec", minutes, seconds));
}

void CVozevevaApp::ShowRunning(bool on) {
    if (!display_) return;
    display_->EnableBox(RunWindow::Main, 1034, on);
    if (on) return;
    for (int box : {1016, 1010, 1013, 1012, 1025, 1011, 1022}) display_->SetBoxText(RunWindow::Main, box, "");
}

void CVozevevaApp::ShowStatusText(int listId, int item) {
    // Between runs, a prompt to click Process while Process is greyed (one-file mode) would send
    // the user to a button that does nothing: the start's hint says what can start a run instead.
    const int state = State();
    const bool between = state == kStateIdle || state == kStateDone || state == kStateSearchDone ||
                         state == kStateStopped || state == kStateReportDone;
    if (listId == 29970 && (item == 5 || item == 16) && between && GetPreferences().GetByte(pref::FolderMode) != 1) {
        ShowStatusString(StartHintText());
        return;
    }
    ShowStatusString(RunListText(listId, item));
}

void CVozevevaApp::ShowStatusString(const std::string& text) {
    // Recorded before the display is checked. An empty text clears the line and lastStatus_ but
    // adds nothing to the history.
    lastStatus_ = text;
    if (!text.empty()) statusHistory_.push_back(text);
    if (display_) display_->SetStatusText(RunWindow::Main, 2, text);
}

bool CVozevevaApp::IsOptionSet() const { return GetPreferences().GetInt(pref::TimeFormat) == 1; }

void CVozevevaApp::BuildFileChoiceList() {
    AnalysisState& a = GetAnalysisState();
    const auto& files = Analysis().InputFiles;
    auto isStatistics = [](const InputFile& f) {
        return f.record.Kind == kKindStatsFormat7 || f.record.Kind == kKindStatsFormat8;
    };
    // With no statistics file counted, the earlier choice is left as it is; with one, only the
    // selected name is set and FileChoiceList is not rebuilt.
    if (a.FileKindCounts[0] < 2) {
        if (a.FileKindCounts[0] != 1) return;
        std::string last;
        for (const auto& [name, file] : files) {
            if (isStatistics(file)) last = name;
        }
        const size_t n = std::min<size_t>(last.size(), 255);
        // The first byte holds the length and the name follows without a NUL, which limits it to
        // 255 bytes.
        a.SingleFileName[0] = static_cast<uint8_t>(n);
        std::memcpy(a.SingleFileName + 1, last.data(), n);
        std::snprintf(a.SelectedFile, sizeof a.SelectedFile, "%s", last.c_str());
        return;
    }
    std::snprintf(a.SelectedFile, sizeof a.SelectedFile, "%s", "All Files");
    // Two files a and b give "All Files=0;a=1;b=2;". The numbers follow the order of InputFiles
    // and count statistics files only, so they are not positions in that map.
    FileChoiceList = "All Files=0;";
    int index = 1;
    for (const auto& [name, file] : files) {
        if (isStatistics(file)) FileChoiceList += name + "=" + std::to_string(index++) + ";";
    }
}

int32_t CVozevevaApp::ShowRunTotals() {
    AnalysisState& a = GetAnalysisState();
    // Summed unsigned, so that a total past the signed range wraps instead of being undefined
    // behaviour.
    uint32_t total = 0;
    for (int32_t count : a.ProtocolLogins) total += static_cast<uint32_t>(count);
    a.TotalLogins = static_cast<int32_t>(total);
    return a.TotalLogins;
}
