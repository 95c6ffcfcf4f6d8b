// The one instance of each application window: a pointer per window kind, null while the window
// is closed. The windows set their own pointer when they are made and clear it when they go.
#pragma once

class CWin;

enum class AppWindow {
    Quillane, Voice, Http, Pop3, Imap4, Smtp, Nntp, Ftp, Cifs, Finger, Ldap, Gateway, Main, CompactMode,
    About, Settings, SummaryReport, Charts, HourlyLogins, UserActivity, IpActivity, StatControl, OrgUnit,
    ClientVersions, ActivityDetail, DiskUse, Conference, Folder, Document, Speedtally, DataComparison,
    DataReport, VoiceStats, LiveStats, Count
};

CWin* GetAppWindow(AppWindow kind);
void SetAppWindow(AppWindow kind, CWin* window);

inline CWin* GetQuillaneWindow() { return GetAppWindow(AppWindow::Quillane); }
inline CWin* GetVoiceWindow() { return GetAppWindow(AppWindow::Voice); }
inline CWin* GetHttpWindow() { return GetAppWindow(AppWindow::Http); }
inline CWin* GetPop3Window() { return GetAppWindow(AppWindow::Pop3); }
inline CWin* GetImap4Window() { return GetAppWindow(AppWindow::Imap4); }
inline CWin* GetSmtpWindow() { return GetAppWindow(AppWindow::Smtp); }
inline CWin* GetNntpWindow() { return GetAppWindow(AppWindow::Nntp); }
inline CWin* GetFtpWindow() { return GetAppWindow(AppWindow::Ftp); }
inline CWin* GetCifsWindow() { return GetAppWindow(AppWindow::Cifs); }
inline CWin* GetFingerWindow() { return GetAppWindow(AppWindow::Finger); }
inline CWin* GetLdapWindow() { return GetAppWindow(AppWindow::Ldap); }
inline CWin* GetGatewayWindow() { return GetAppWindow(AppWindow::Gateway); }
inline CWin* GetMainWindow() { return GetAppWindow(AppWindow::Main); }
inline CWin* GetCompactModeWindow() { return GetAppWindow(AppWindow::CompactMode); }
inline CWin* GetAboutWindow() { return GetAppWindow(AppWindow::About); }
inline CWin* GetSettingsWindow() { return GetAppWindow(AppWindow::Settings); }
inline CWin* GetSummaryReportWindow() { return GetAppWindow(AppWindow::SummaryReport); }
inline CWin* GetChartsWindow() { return GetAppWindow(AppWindow::Charts); }
inline CWin* GetHourlyLoginsWindow() { return GetAppWindow(AppWindow::HourlyLogins); }
inline CWin* GetUserActivityWindow() { return GetAppWindow(AppWindow::UserActivity); }
inline CWin* GetIpActivityWindow() { return GetAppWindow(AppWindow::IpActivity); }
inline CWin* GetStatControlWindow() { return GetAppWindow(AppWindow::StatControl); }
inline CWin* GetOrgUnitWindow() { return GetAppWindow(AppWindow::OrgUnit); }
inline CWin* GetClientVersionsWindow() { return GetAppWindow(AppWindow::ClientVersions); }
inline CWin* GetActivityDetailWindow() { return GetAppWindow(AppWindow::ActivityDetail); }
inline CWin* GetDiskUseWindow() { return GetAppWindow(AppWindow::DiskUse); }
inline CWin* GetConferenceWindow() { return GetAppWindow(AppWindow::Conference); }
inline CWin* GetFolderWindow() { return GetAppWindow(AppWindow::Folder); }
inline CWin* GetDocumentWindow() { return GetAppWindow(AppWindow::Document); }
inline CWin* GetSpeedtallyWindow() { return GetAppWindow(AppWindow::Speedtally); }
inline CWin* GetDataComparisonWindow() { return GetAppWindow(AppWindow::DataComparison); }
inline CWin* GetDataReportWindow() { return GetAppWindow(AppWindow::DataReport); }
inline CWin* GetVoiceStatsWindow() { return GetAppWindow(AppWindow::VoiceStats); }

// An empty function for callers that must pass one.
void DoNothing();
