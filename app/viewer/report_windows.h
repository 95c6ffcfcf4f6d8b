// The report controller's window half: the openers of the report windows with their policies, the
// report command dispatcher and the report menus, the set-up every report window shares (titles,
// bars, the file chooser, list columns and tab toggles, the protocol windows' period chart and
// user-logins pane, the login-detail tables), the HTML report's index page and the "no details"
// box. The analysis core and the data layer reach it through the hooks InstallReportWindows fills.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "platform/win_types.h"

class CBox;
class CFormWind;
class CReportWindow;
class CTBWind;
class CView;
class CZwtPane;

// The report window kinds, one opener each.
enum class ReportKind : int {
    Quillane, Voice, Gateway, Http, Pop3, Imap4, Smtp, Nntp, Ftp, Finger, Ldap, Cifs, Statistics,
    HourlyLogins, UserActivity, IpActivity, OrgUnit, ClientVersions, Conference, Folder, Document, DiskUse,
    ObjectActivity, ActivityDetail, Charts, Summary, Settings, Performance, Speedtally, LiveStats,
    DataComparison, Count
};

// What an opener does with a window of its kind that already exists.
enum class OpenPolicy : int { FrontOrReplace, Replace, Single, Recreate };

// The fixed facts of each opener: its name, policy, protocol index (0 for none), title text and
// icon.
struct ReportOpenerRow {
    ReportKind kind;
    const char* opener;
    OpenPolicy policy;
    int32_t protocolIndex;
    const char* title;
    int32_t icon;
};
const ReportOpenerRow& ReportOpenerOf(ReportKind kind);

class CReportWindows {
public:
    // ---- Openers (each answers 1 unless said otherwise). An opener whose window kind the
    // program does not have yet opens nothing and writes one debug-log line.
    static int OpenMainProtocolReport(const std::string& fileName);
    static int OpenVoiceReport(const std::string& fileName, int replace);
    static int OpenGatewayReport(const std::string& fileName, int replace);
    static int OpenHttpReport(const std::string& fileName, int replace);
    static int OpenPop3Report(const std::string& fileName, int replace);
    static int OpenImap4Report(const std::string& fileName, int replace);
    static int OpenSmtpReport(const std::string& fileName, int replace);
    static int OpenNntpReport(const std::string& fileName, int replace);
    static int OpenFtpReport(const std::string& fileName, int replace);
    static int OpenFingerReport(const std::string& fileName, int replace);
    static int OpenLdapReport(const std::string& fileName, int replace);
    static int OpenCifsReport(const std::string& fileName, int replace);
    static int OpenStatisticsReport(const std::string& fileName, int replace, TextTable table);
    static int OpenHourlyLoginsReport(const std::string& fileName, int replace);
    static int OpenUserActivityReport(const std::string& fileName, int replace, TextTable table);
    static int OpenIpActivityReport(const std::string& fileName, int replace, TextTable table);
    static int OpenOrgUnitReport(const std::string& fileName, int replace, TextTable table);
    static int OpenClientVersionsReport(const std::string& fileName, int replace);
    static int OpenConferenceReport(const std::string& fileName);
    static int OpenFolderReport(const std::string& fileName);
    static int OpenDocumentReport(const std::string& fileName);
    static int OpenDiskUseReport(const std::string& fileName);
    static int OpenObjectActivityWindow(const std::string& objectName, const std::string& title, int kind);
    static int OpenActivityDetailWindow(const std::string& fileName, int32_t eventCode);
    static int OpenChartsWindow();
    // 0 when declined: the analysis is not finished.
    static int OpenSummaryWindow();
    static int OpenSettingsWindow(int tab);
    static int OpenPerformanceReport(const std::string& fileName);
    static int OpenSpeedtallyWindow();
    static int OpenLiveStatsWindow();
    static int OpenDataComparisonWindow(int left, int ignored, int right, int bottom);
    // The protocol opener of a protocol index (1 main, 2 Voice, 3 Gateway, 5 HTTP ... 13 CIFS).
    static int OpenProtocolReport(int32_t protocolIndex, const std::string& fileName, int replace);

    // Shows one tab of the open Settings window; nothing when it is not open.
    static void SelectSettingsTab(int tab);
    // The HTML report's index page of this run's report folder, opened in the browser; without
    // a page the "no details" box.
    static int ShowHtmlReportIndex(const std::string& reportName);
    // "No Details Available." in an OK box captioned "Quillane Log Vazozaza"; answers 1.
    static int ShowNoDataMessage();

    // ---- Report commands and menus
    // Opens what a report command asks for; always 1, so the caller's base class still gets it.
    static int DispatchReportCommand(int32_t command);
    // The menu update of every report window: the report commands by the selected file's data
    // (SetupReportMenusForFile), then Settings, the Summary, Close and Exit; answers what
    // enabling command 1 answered.
    static int SetupReportMenus(CFormWind* window);
    static int SetupReportMenusForFile(CFormWind* window);

    // ---- Titles and bars
    static int SetReportTitle(CFormWind* window, const std::string& title, int32_t icon, int kind);
    static int SetProtocolReportTitle(CFormWind* window, const std::string& protocolName, int32_t icon);
    static int SetDiskUseReportTitle();
    // 0 when "Users Daily Activity" is on (tab 1 stays), else hides tab 1 of group 1010 and
    // answers 1.
    static int FinishReportLayout(CFormWind* window);
    // Tool bar `barId` at position 0 with 24-pixel labelled buttons, status bar 758 at 3.
    static void SetupToolBar(CTBWind* window, int32_t barId);
    static void SetWindowIcon(CFormWind* window, int32_t icon);

    // ---- The file chooser (popup 4444, text 3333)
    // The chooser's items: "All Files" first when two or more statistics files were analysed,
    // then each statistics file by name. A choice is mapped to its file by position, so a name
    // with "=" or ";" or of any length selects itself.
    static std::vector<std::string> FileChoices();
    static void FillFileChooser(CFormWind* window, const std::vector<std::string>& choices, int32_t selected);
    static void FillFileChooserFromFiles(CFormWind* window, const std::string& currentFile);
    // The same without "All Files": the analysed files numbered from 0; while a saved analysis is
    // shown the popup is hidden.
    static void FillFileChooserWithoutAllFiles(CFormWind* window, const std::string& currentFile);
    // Copies the chosen file into the selection.
    static void OnFileChooserChanged(CFormWind* window);
    // The chooser's value (0 when the window or box is missing); its file becomes the selection.
    static int32_t ReadFileChooser(CFormWind* window);
    // A choice made in a report window's chooser: popup 4444 makes its file the selection and
    // rebuilds the window for it through its kind's opener (the old window goes at the next idle
    // step); text 3333 only makes its text the selection. Other boxes: nothing.
    static void FileChosen(CReportWindow* window, int16_t boxId);
    static bool IsBoxShown(CBox* box);
    // The selected file, whole (the stored record keeps 99 bytes of it).
    static std::string SelectedFile();
    static void SetSelectedFile(const std::string& name);

    // ---- List panes and tabs
    // The Charts window's twelve column labels and their marks: box 1600 + i at (26 + 40i, 318,
    // 66 + 40i, 335), box 2100 + i at (29 + 40i, 343, 64 + 40i, 344); a box the form lacks is
    // skipped.
    static void LayoutChartsColumns();
    // The Charts window's seven bar labels and their marks: box 1500 + i at (24 + 65i, 317,
    // 89 + 65i, 334), box 2000 + i at (34 + 65i, 342, 79 + 65i, 343).
    static void LayoutChartsBarLabels();
    // Sets the bounds of boxes first, first + 1, ... of the Charts window's form: box i at
    // (left + step * i, top, right + step * i, bottom). A missing window or box is skipped.
    static void PlaceChartsBoxes(int16_t first, int count, int step, const RECT& atZero);
    static void AddListColumns(CZwtPane* pane, int count, int width, int16_t format, int32_t list, int first);
    static void AddListColumnsEx(CZwtPane* pane, int count, const int32_t* widths, int16_t format, int32_t list,
                                 const int32_t* items);
    static void HandleListToggles(CBox* box, CView* a, CView* b, CView* c);
    static void HandleListTogglesEx(CBox* box, CView* a, CView* b, int32_t chartIndex);
    // Draws a protocol's hourly (24), weekday (7) or monthly (12) logins into box 1001 of its
    // window; nothing for another period or chart index.
    static void ShowProtocolPeriodChart(int32_t chartIndex, int period);
    // The user-logins pane of a protocol window, in the place of box 3500.
    static int SetupProtocolReportWindow(uint32_t protocolFlag, CFormWind* window, CZwtPane* pane,
                                         int32_t protocolIndex, FourCC resourceCode);
    // The logins of one user of one file, or of every file, in a table window.
    static int ShowUserLoginDetail(const std::string& fileName, const std::string& userId, int32_t mask,
                                   int32_t columns);
    static int ShowAllFilesLoginDetail(const std::string& userId, int32_t mask, int32_t columns);

    // The data-source picture of a report window (box 5555) and its registration.
    static void AttachReportWindow(CFormWind* window);
};

// Fills the engine's report hooks (View, the Settings window, command 8000, closing on a new
// analysis) and the data layer's hooks (protocol tables, the no-data box). Call once at start-up.
void InstallReportWindows();
