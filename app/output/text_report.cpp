// The text report's driver: the report steps with their gates, the report folder, the report files'
// names and the files themselves (written under a temporary name, then renamed into place).
#include "output/text_report.h"

#include <sys/stat.h>

#include "core/preferences.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "data/report_dated_file.h"
#include "platform/os/folders.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"

namespace {

// Reports flush to their temporary file in pieces of this size.
constexpr size_t kFlushBytes = 1 << 16;

// The name of each report: the built-in ".txt" and ".doc" names and the string-list entries that
// may replace them (list 0: the built-in name only).
struct ReportName {
    const char* base;
    int txtList, txtEntry;
    int docList, docEntry;
};
constexpr ReportName kReportNames[18] = {
    {"Summary", 0, 0, 29978, 1},          {"Quillane", 0, 0, 29978, 2},
    {"Voice", 0, 0, 29978, 3},            {"Web", 0, 0, 29978, 4},
    {"Pop3", 0, 0, 29978, 5},             {"Imap4", 0, 0, 29978, 6},
    {"Smtp", 0, 0, 29978, 7},             {"Nntp", 0, 0, 29978, 8},
    {"Ftp", 0, 0, 29978, 9},              {"Finger", 0, 0, 29978, 13},
    {"Ldap", 29979, 4, 29978, 14},        {"Gateway", 29979, 5, 29978, 15},
    {"Control", 29972, 14, 29978, 10},    {"Ipactivity", 29972, 16, 29978, 12},
    {"UserActivity", 29979, 11, 29979, 12}, {"Hourlylogins", 29972, 15, 29978, 11},
    {"Weeklylogins", 29979, 7, 29979, 8}, {"Monthlylogins", 29979, 9, 29979, 10},
};

// A name a localisation file gives is used only when it names a file in the report folder itself.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

int (*gPreviousReportStep)(CVozevevaApp&, int) = nullptr;

int TextReportStep(CVozevevaApp& app, int reportSetting) {
    if (reportSetting != 2 && reportSetting != 3) {
        return gPreviousReportStep ? gPreviousReportStep(app, reportSetting) : 19;
    }
    CRunDisplay* display = app.GetRunDisplay();
    const RunWindow window =
        CompactModeActive && display && display->HasWindow(RunWindow::Compact) ? RunWindow::Compact : RunWindow::Main;
    return GetTextReport().RunStep(app, window);
}

}  // namespace

// --- The report file

bool CTextReportFile::Open(const std::string& path) {
    // A report left open is dropped, never renamed into place half written.
    buffer_.clear();
    return file_.Open(path, nullptr);
}

CTextReportFile& CTextReportFile::Text(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushBytes) Flush();
    return *this;
}

CTextReportFile& CTextReportFile::Line(std::string_view text) {
    // A line holds no line end of its own: a log's name or user ID with a CR, an LF or another
    // control character shows it as a space, as the pages do. Tabs lay out the columns.
    const size_t start = buffer_.size();
    buffer_.append(text);
    for (size_t i = start; i < buffer_.size(); ++i) {
        const auto c = static_cast<unsigned char>(buffer_[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) buffer_[i] = ' ';
    }
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kFlushBytes) Flush();
    return *this;
}

void CTextReportFile::Flush() {
    file_.Write(buffer_);
    buffer_.clear();
}

bool CTextReportFile::Close() {
    if (!file_.IsOpen()) return false;
    Flush();
    return file_.Commit(nullptr);
}

// --- Names and the folder

std::string TextReportFileName(int report, int reportSetting) {
    if (report < 0 || report >= 18 || (reportSetting != 2 && reportSetting != 3)) return {};
    const ReportName& r = kReportNames[report];
    const bool doc = reportSetting == 3;
    const int list = doc ? r.docList : r.txtList, entry = doc ? r.docEntry : r.txtEntry;
    if (list != 0) {
        std::string listed;
        if (HookedListString(static_cast<int16_t>(list), entry, &listed) && IsPlainFileName(listed)) return listed;
    }
    return std::string(r.base) + (doc ? ".doc" : ".txt");
}

std::string CTextReportWriter::ReportFolder() {
    const std::string folder = GetPreferences().GetText(pref::ReportFolder);
    if (!folder.empty()) return folder;
    // The HTML report's default; an empty setting never means the root.
    const std::string documents = GetDocumentsFolder();
    if (documents.empty()) return {};
    return JoinPath(JoinPath(JoinPath(documents, "Quillane"), "ZuzIdavuzor"), "Report");
}

bool CTextReportWriter::EnsureReportFolder() {
    folderChecked_ = true;
    folderFailed_ = false;
    Preferences& prefs = GetPreferences();
    const std::string folder = ReportFolder();
    struct stat st {};
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        prefs.SetByte(pref::ReportFolderReady, 1);
        return true;
    }
    if (folder.empty() || !MakeFolderPath(folder, 0755)) {
        folderFailed_ = true;
        prefs.SetByte(pref::ReportFolderReady, 0);
        Fail("The report folder " + (folder.empty() ? std::string("(none)") : folder) + " could not be made.");
        return false;
    }
    prefs.SetByte(pref::ReportFolderReady, 1);
    GetAnalysisState().ReportFolderMade = 1;
    return true;
}

void CTextReportWriter::Fail(const std::string& text) {
    DebugPrint("Text report: %s\n", text.c_str());
    if (app_) {
        app_->ShowStatusString(text);
        app_->NoteOutputFailed(text);
    }
}

CTextReportFile* CTextReportWriter::OpenNamedFile(const std::string& name) {
    if (!folderChecked_) EnsureReportFolder();
    if (folderFailed_) return nullptr;
    if (!IsPlainFileName(name)) {
        DebugPrint("Text report: the name \"%s\" is not a file name\n", name.c_str());
        return nullptr;
    }
    const std::string path = JoinPath(ReportFolder(), name);
    if (!file_.Open(path)) {
        Fail("The report " + path + " could not be written.");
        return nullptr;
    }
    return &file_;
}

CTextReportFile* CTextReportWriter::OpenListedFile(int listId, int entry, const char* builtIn) {
    std::string name;
    if (!HookedListString(static_cast<int16_t>(listId), entry, &name) || !IsPlainFileName(name)) {
        name = builtIn ? builtIn : "";
    }
    return OpenNamedFile(name);
}

CTextReportFile* CTextReportWriter::OpenReport(int report) {
    return OpenNamedFile(TextReportFileName(report, GetPreferences().GetInt(pref::Report) == 3 ? 3 : 2));
}

void CTextReportWriter::CloseFile(CTextReportFile& file) {
    if (!file.Close()) Fail("The report " + file.Path() + " could not be written.");
}

void CTextReportWriter::Reset() {
    folderChecked_ = false;
    folderFailed_ = false;
    logins_ = UserLoginCounts{};
}

// --- The steps

int CTextReportWriter::RunStep(CVozevevaApp& app, RunWindow window) {
    app_ = &app;
    const int step = GetProcessingState().ReportStep;
    // A new report looks at the folder again: it may have gone since the last one.
    if (step == 0) Reset();
    const Preferences& prefs = GetPreferences();
    CRunDisplay* display = app.GetRunDisplay();
    const std::string status = RunListText(29970, 12);
    if (window == RunWindow::Main) {
        if (app.LastStatus() != status) app.ShowStatusString(status);
    } else if (display) {
        display->SetStatusText(window, 2, status);
    }
    if (prefs.GetByte(pref::ReportFolderReady) != 1 || !folderChecked_) EnsureReportFolder();
    if (display) {
        display->ShowProgress(window, true);
        display->SetProgress(window, step >= 0 ? step * 100 / 20 : 0, 100);
    }
    auto on = [&prefs](size_t a, size_t b) { return prefs.IsOn(a) && prefs.IsOn(b); };
    switch (step) {
        case 0: WriteSummary(); return 1;
        case 1: if (on(pref::Quillane, pref::PColOutPut)) WriteMainProtocolReport(); return 2;
        case 2: if (on(pref::Voice, pref::PColOutPut)) WriteVoiceReport(); return 3;
        case 3: if (on(pref::Web, pref::PColOutPut)) WriteHttpReport(); return 4;
        case 4: if (on(pref::Pop, pref::PColOutPut)) WritePop3Report(); return 5;
        case 5: if (on(pref::Imap, pref::PColOutPut)) WriteImap4Report(); return 6;
        case 6: if (on(pref::Smtp, pref::PColOutPut)) WriteSmtpReport(); return 7;
        case 7: if (on(pref::Nntp, pref::PColOutPut)) WriteNntpReport(); return 8;
        case 8: if (on(pref::Ftp, pref::PColOutPut)) WriteFtpReport(); return 9;
        // There is no text report for CIFS (step 10) nor for organisational units (step 16).
        case 9: if (on(pref::Finger, pref::PColOutPut)) WriteFingerReport(); return 11;
        case 11: if (on(pref::Ldap, pref::PColOutPut)) WriteLdapReport(); return 12;
        case 12: if (on(pref::GatewayActivity, pref::PColOutPut)) WriteGatewayReport(); return 13;
        case 13: if (on(pref::Actions, pref::StatControlOutPut)) WriteStatControlReport(); return 14;
        case 14: if (on(pref::ActivityByIp, pref::IPActivityOutPut)) WriteIpStatisticsReport(); return 15;
        case 15: if (on(pref::UsersDailyActivity, pref::UserActivityOutPut)) WriteUserActivityReport(); return 17;
        case 17:
            if (on(pref::LoginDetails, pref::HourlyActivityOutPut)) {
                WriteHourlyReport();
                WriteWeeklyReport();
                WriteMonthlyReport();
            }
            return 18;
        case 18:
            if (display && display->HasWindow(RunWindow::Main)) display->ShowProgress(RunWindow::Main, false);
            // The counts of a large run are not kept past its report.
            logins_ = UserLoginCounts{};
            return 19;
        default: return 19;
    }
}

CTextReport& GetTextReport() {
    static CTextReport report;
    return report;
}

void InstallTextReportHooks() {
    EngineHooks hooks = GetEngineHooks();
    if (hooks.reportStep == &TextReportStep) return;
    gPreviousReportStep = hooks.reportStep;
    hooks.reportStep = &TextReportStep;
    SetEngineHooks(hooks);
}
