// The headless and the recording run displays.
#include "core/run_display.h"

#include "runtime/debuglog.h"

namespace {
// Serves two displays that draw no window. The headless one writes the main window's status, title
// and progress to the debug log, leaving out repeats and small steps. The recording one turns each
// call into a line of text in one list, in call order, which BoxText and CallsStartingWith search
// by prefix. The wording of these lines is therefore a format: changing a word or a space changes
// what the searches find.
const char* WindowName(RunWindow window) {
    switch (window) {
        case RunWindow::Main: return "main";
        case RunWindow::Compact: return "compact";
        case RunWindow::Speedtally: return "speedtally";
        case RunWindow::LiveStats: return "livestats";
    }
    return "main";
}
}  // namespace

void CHeadlessRunDisplay::SetStatusText(RunWindow window, int part, const std::string& text) {
    if (window != RunWindow::Main || part != 2) return;
    // A reader shows its file's text again with every step: it is kept and logged once, as a
    // file of millions of lines takes thousands of steps and the log's console is drawn again
    // for every line written to it.
    if (text == lastStatus_) return;
    // Stored before the empty check, so a text shown again after a clear is logged again.
    lastStatus_ = text;
    if (text.empty()) return;
    statusTexts_.push_back(text);
    DebugPrint("Status: %s\n", text.c_str());
}

void CHeadlessRunDisplay::SetTitle(RunWindow window, const std::string& text) {
    if (window == RunWindow::Main && !text.empty()) DebugPrint("Title: %s\n", text.c_str());
}

void CHeadlessRunDisplay::SetProgress(RunWindow window, int value, int maximum) {
    // A maximum of zero would divide by zero below.
    if (window != RunWindow::Main || maximum <= 0) return;
    // One log line per tenth, not per chunk.
    const int percent = static_cast<int>(static_cast<int64_t>(value) * 100 / maximum);
    // Going from 19 to 20 percent logs a line, from 20 to 29 none. A drop back to a lower tenth
    // also logs, as when a new run starts.
    if (percent / 10 != lastPercent_ / 10) DebugPrint("Progress: %d%%\n", percent);
    lastPercent_ = percent;
}

void CRecordingRunDisplay::SetStatusText(RunWindow window, int part, const std::string& text) {
    calls.push_back(std::string("status ") + WindowName(window) + " " + std::to_string(part) + " " + text);
    // Takes empty texts too, so a cleared status shows as empty.
    if (window == RunWindow::Main && part == 2) lastStatus = text;
}

void CRecordingRunDisplay::SetTitle(RunWindow window, const std::string& text) {
    calls.push_back(std::string("title ") + WindowName(window) + " " + text);
}

void CRecordingRunDisplay::ShowProgress(RunWindow window, bool on) {
    // The word is "shown", while ShowBox writes "show"; a search for the latter needs its trailing
    // space to tell them apart.
    calls.push_back(std::string("shown ") + WindowName(window) + " " + (on ? "1" : "0"));
}

void CRecordingRunDisplay::SetProgress(RunWindow window, int value, int maximum) {
    // Values go in unchecked and unscaled, such as "progress main 5/20".
    calls.push_back(std::string("progress ") + WindowName(window) + " " + std::to_string(value) + "/" +
                    std::to_string(maximum));
}

void CRecordingRunDisplay::SetBoxText(RunWindow window, int box, const std::string& text) {
    calls.push_back(std::string("box ") + WindowName(window) + " " + std::to_string(box) + " " + text);
}

void CRecordingRunDisplay::SetBoxPicture(RunWindow window, int box, int picture) {
    calls.push_back(std::string("picture ") + WindowName(window) + " " + std::to_string(box) + " " +
                    std::to_string(picture));
}

void CRecordingRunDisplay::EnableBox(RunWindow window, int box, bool on) {
    calls.push_back(std::string("enable ") + WindowName(window) + " " + std::to_string(box) + " " + (on ? "1" : "0"));
}

void CRecordingRunDisplay::ShowBox(RunWindow window, int box, bool shown) {
    calls.push_back(std::string("show ") + WindowName(window) + " " + std::to_string(box) + " " + (shown ? "1" : "0"));
}

void CRecordingRunDisplay::SetWorking(bool on) { calls.push_back(std::string("working ") + (on ? "1" : "0")); }

std::string CRecordingRunDisplay::BoxText(int box) const {
    // The closing space keeps box 1 from matching the lines of box 12.
    const std::string prefix = "box main " + std::to_string(box) + " ";
    std::string text;
    for (const std::string& call : calls) {
        // Later lines replace earlier ones, so the result is the last text set, or empty if there
        // was none.
        if (call.compare(0, prefix.size(), prefix) == 0) text = call.substr(prefix.size());
    }
    return text;
}

std::vector<std::string> CRecordingRunDisplay::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        // Returns copies in call order; an empty prefix returns every call.
        if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
    }
    return out;
}
