// The report commands every report window hands on (one command opens the same window from a
// tool bar, a menu or a form button) and the report windows' menu update.
#include <cstring>

#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "data/qnl_writer.h"
#include "runtime/debuglog.h"
#include "viewer/report_windows.h"
#include "windows/command_handler.h"
#include "windows/form_wind.h"
#include "windows/menu_state.h"

namespace {

constexpr const char* kAllFiles = "All Files";

bool IsWindow(CFormWind* window, CWin* kindWindow) {
    return window && kindWindow && static_cast<CWin*>(window) == kindWindow;
}

bool Enable(int32_t command) { return gMenuBar && gMenuBar->EnableItem(command); }

// The protocol commands with their settings switch, their element of the run-wide logins (count
// order), their protocol index (whose slot in a file's AccessLogins the core knows) and their own
// window.
struct ProtocolCommand {
    int32_t command;
    size_t setting;
    int runElement;
    int protocolIndex;
    AppWindow window;
};
// In the order the menu update enables them for one file.
const ProtocolCommand kFileOrder[] = {
    {237, pref::Quillane, kCntQuillane, 1, AppWindow::Quillane}, {241, pref::Web, kCntHttp, 5, AppWindow::Http},
    {240, pref::Voice, kCntVoice, 2, AppWindow::Voice},          {242, pref::Pop, kCntPop3, 6, AppWindow::Pop3},
    {243, pref::Imap, kCntImap4, 7, AppWindow::Imap4},           {244, pref::Smtp, kCntSmtp, 8, AppWindow::Smtp},
    {245, pref::Nntp, kCntNntp, 9, AppWindow::Nntp},             {239, pref::Ftp, kCntFtp, 10, AppWindow::Ftp},
    {275, pref::Cifs, kCntCifs, 13, AppWindow::Cifs},
    {246, pref::GatewayActivity, kCntGateway, 3, AppWindow::Gateway},
    {247, pref::Ldap, kCntLdap, 12, AppWindow::Ldap},            {238, pref::Finger, kCntFinger, 11, AppWindow::Finger},
};
// In the order the menu update enables them for "All Files".
const int32_t kAllFilesOrder[] = {237, 240, 241, 242, 243, 244, 245, 239, 275, 238, 247, 246};

const ProtocolCommand* FindProtocolCommand(int32_t command) {
    for (const ProtocolCommand& p : kFileOrder)
        if (p.command == command) return &p;
    return nullptr;
}

}  // namespace

int CReportWindows::DispatchReportCommand(int32_t command) {
    AnalysisDataSet ds = LiveDataSet();
    // A report chosen from the menu before the Summary ever opened has no file chosen yet: it
    // takes the one the Summary starts on (every file, or the only statistics file) instead of
    // showing an empty table under a title without a name.
    if (SelectedFile().empty() && command != 207 && GetProcessingState().State == kStateDone) {
        CReportController::SelectDefaultFile(ds);
        SetSelectedFile(std::string(GetAnalysisState().SelectedFile, strnlen(GetAnalysisState().SelectedFile, 100)));
    }
    const std::string f = SelectedFile();
    switch (command) {
        case 207: OpenSummaryWindow(); break;
        case 231: OpenHourlyLoginsReport(f, 0); break;
        case 232: OpenStatisticsReport(f, 0, CReportController::BuildStatisticsTable(ds, f)); break;
        case 233: OpenUserActivityReport(f, 0, CReportController::BuildUserActivityTable(ds, f)); break;
        case 234: OpenIpActivityReport(f, 0, CReportController::BuildIpActivityTable(ds, f)); break;
        case 235:
        case 7005: OpenChartsWindow(); break;
        case 237: OpenMainProtocolReport(f); break;
        case 238: OpenFingerReport(f, 0); break;
        case 239: OpenFtpReport(f, 0); break;
        case 240: OpenVoiceReport(f, 0); break;
        case 241: OpenHttpReport(f, 0); break;
        case 242: OpenPop3Report(f, 0); break;
        case 243: OpenImap4Report(f, 0); break;
        case 244: OpenSmtpReport(f, 0); break;
        case 245: OpenNntpReport(f, 0); break;
        case 246: OpenGatewayReport(f, 0); break;
        case 247: OpenLdapReport(f, 0); break;
        case 275: OpenCifsReport(f, 0); break;
        case 276: OpenSettingsWindow(0); break;
        case 378: {
            // The idle steps save the analysis once the file is open; a folder that cannot take
            // it leaves everything as it was.
            std::string reason;
            if (OpenAnalysedDataFile(&reason)) {
                GetAnalysisState().SaveMode = 2;
                GetProcessingState().SaveStep = 0;
                if (CVozevevaApp* app = CVozevevaApp::Instance()) app->SetState(kStateSaving);
                else GetProcessingState().State = kStateSaving;
            } else {
                DebugPrint("Save of the analysed data not started: %s\n", reason.c_str());
            }
            break;
        }
        case 605: ShowHtmlReportIndex(f); break;
        default: break;
    }
    return 1;
}

// A report window's Reports menu offers the reports that the selected file's data holds: the
// window's menu update is the enabling by file, so that the menu (and the tray menu, which shows
// it) never greys every report while the window in front has data to show.
int CReportWindows::SetupReportMenus(CFormWind* window) { return SetupReportMenusForFile(window); }

int CReportWindows::SetupReportMenusForFile(CFormWind* window) {
    if (gMenuBar) gMenuBar->DisableItem(605);
    const std::string selected = SelectedFile();
    const Preferences& prefs = GetPreferences();
    if (selected != kAllFiles) {
        AnalysisDataSet ds = LiveDataSet();
        const FileAnalysis* record = nullptr;
        if (ds.fileAnalyses) {
            for (const FileAnalysis& fa : *ds.fileAnalyses) {
                if (std::string(fa.Name, strnlen(fa.Name, sizeof fa.Name)) == selected) {
                    record = &fa;
                    break;
                }
            }
        }
        if (record) {
            for (const ProtocolCommand& p : kFileOrder) {
                const int slot = FileCountSlotOfKind(p.protocolIndex);
                if (slot >= 0 && record->AccessLogins[slot] != 0 && !IsWindow(window, GetAppWindow(p.window)))
                    Enable(p.command);
            }
        }
    } else if (GetProcessingState().State == kStateDone) {
        const AnalysisState& a = GetAnalysisState();
        for (int32_t command : kAllFilesOrder) {
            const ProtocolCommand* p = FindProtocolCommand(command);
            if (prefs.IsOn(p->setting) && a.ProtocolLogins[p->runElement] != 0 &&
                !IsWindow(window, GetAppWindow(p->window)))
                Enable(command);
        }
    }
    if (prefs.IsOn(pref::LoginDetails) && !IsWindow(window, GetHourlyLoginsWindow())) Enable(231);
    if (prefs.IsOn(pref::Actions) && !IsWindow(window, GetStatControlWindow())) Enable(232);
    if (!IsWindow(window, GetChartsWindow())) Enable(235);
    if (prefs.IsOn(pref::UsersDailyActivity) && !IsWindow(window, GetUserActivityWindow())) Enable(233);
    if (prefs.IsOn(pref::ActivityByIp) && !IsWindow(window, GetIpActivityWindow())) Enable(234);
    if (!IsWindow(window, GetSettingsWindow())) Enable(276);
    if (!IsWindow(window, GetSummaryReportWindow())) Enable(207);
    Enable(4);
    return Enable(1) ? 1 : 0;
}
