// The openers of the report windows and their policies (bring to the front, replace, single,
// recreate), the Settings window's tabs, the HTML report's index page, the "no details" box, and
// the hooks that join the report windows to the analysis core and the data layer.
#include "viewer/report_windows.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/app_windows.h"
#include "core/code_tables.h"
#include "core/preferences.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "data/report_text.h"
#include "files/pathutil.h"
#include "graphics/url_open.h"
#include "files/resources/resource_chain.h"
#include "runtime/debuglog.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/report_window.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/message_box.h"

namespace {

// Sizes the per-kind arrays below and checks the length of the opener table, so a kind added
// before Count does not compile until kOpeners has a row for it.
constexpr size_t kKinds = static_cast<size_t>(ReportKind::Count);

// Follows symbolic links, as stat does, so a link to a file passes. A missing path, a failed stat
// and a folder of that name all answer false.
bool IsRegularFileAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each row holds the kind, the opener's name for the debug line, the policy, the protocol index (0
// for a kind that is not a protocol), the title and the icon. Row picks a row by the enum's value,
// so the rows must stay in the order of ReportKind.
const ReportOpenerRow kOpeners[] = {
    {ReportKind::Quillane, "OpenMainProtocolReport", OpenPolicy::Replace, 1, "Quillane", 11237},
    {ReportKind::Voice, "OpenVoiceReport", OpenPolicy::FrontOrReplace, 2, "Voice", 11240},
    {ReportKind::Gateway, "OpenGatewayReport", OpenPolicy::FrontOrReplace, 3, "Gateway", 11246},
    {ReportKind::Http, "OpenHttpReport", OpenPolicy::FrontOrReplace, 5, "HTTP", 11241},
    {ReportKind::Pop3, "OpenPop3Report", OpenPolicy::FrontOrReplace, 6, "POP3", 11242},
    {ReportKind::Imap4, "OpenImap4Report", OpenPolicy::FrontOrReplace, 7, "IMAP4", 11243},
    {ReportKind::Smtp, "OpenSmtpReport", OpenPolicy::FrontOrReplace, 8, "SMTP", 11244},
    {ReportKind::Nntp, "OpenNntpReport", OpenPolicy::FrontOrReplace, 9, "NNTP", 11245},
    {ReportKind::Ftp, "OpenFtpReport", OpenPolicy::FrontOrReplace, 10, "FTP", 11239},
    {ReportKind::Finger, "OpenFingerReport", OpenPolicy::FrontOrReplace, 11, "Finger", 11238},
    {ReportKind::Ldap, "OpenLdapReport", OpenPolicy::FrontOrReplace, 12, "LDAP", 9418},
    {ReportKind::Cifs, "OpenCifsReport", OpenPolicy::FrontOrReplace, 13, "CIFS", 11255},
    {ReportKind::Statistics, "OpenStatisticsReport", OpenPolicy::FrontOrReplace, 0, "Statistics", 11232},
    {ReportKind::HourlyLogins, "OpenHourlyLoginsReport", OpenPolicy::FrontOrReplace, 0, "Hourly Logins", 11231},
    {ReportKind::UserActivity, "OpenUserActivityReport", OpenPolicy::FrontOrReplace, 0, "User Activity", 11233},
    {ReportKind::IpActivity, "OpenIpActivityReport", OpenPolicy::FrontOrReplace, 0, "IP Address Activity", 11234},
    {ReportKind::OrgUnit, "OpenOrgUnitReport", OpenPolicy::FrontOrReplace, 0, "Organizational Unit", 14246},
    {ReportKind::ClientVersions, "OpenClientVersionsReport", OpenPolicy::FrontOrReplace, 0, "Client Versions", 11237},
    {ReportKind::Conference, "OpenConferenceReport", OpenPolicy::Replace, 0, "Conference Name:", 11171},
    {ReportKind::Folder, "OpenFolderReport", OpenPolicy::Replace, 0, "Folder Name:", 11140},
    {ReportKind::Document, "OpenDocumentReport", OpenPolicy::Replace, 0, "Document Name:", 11128},
    {ReportKind::DiskUse, "OpenDiskUseReport", OpenPolicy::Replace, 0, "DiskUse", 9462},
    {ReportKind::ObjectActivity, "OpenObjectActivityWindow", OpenPolicy::Replace, 0, "", 1},
    {ReportKind::ActivityDetail, "OpenActivityDetailWindow", OpenPolicy::Replace, 0, "", 0},
    {ReportKind::Charts, "OpenChartsWindow", OpenPolicy::Single, 0, "Charts", 11235},
    {ReportKind::Summary, "OpenSummaryWindow", OpenPolicy::Single, 0, "", 11207},
    {ReportKind::Settings, "OpenSettingsWindow", OpenPolicy::Single, 0, "", 11002},
    {ReportKind::Performance, "OpenPerformanceReport", OpenPolicy::Recreate, 0, "Performance Report", 11002},
    {ReportKind::Speedtally, "OpenSpeedtallyWindow", OpenPolicy::Recreate, 0, "", 11002},
    {ReportKind::LiveStats, "OpenLiveStatsWindow", OpenPolicy::Recreate, 0, "", 23007},
    {ReportKind::DataComparison, "OpenDataComparisonWindow", OpenPolicy::Recreate, 0, "", 23013},
};
// Checks the number of rows and not their order: two swapped rows would still compile and give
// each kind the other's policy, title and icon.
static_assert(std::size(kOpeners) == kKinds);

// The global of each kind (the object and activity detail openers share one window); the
// Performance and Live Stats windows have no application-wide getter.
constexpr int kNoAppWindow = -1;
int AppWindowIndexOf(ReportKind kind) {
    switch (kind) {
        case ReportKind::Quillane: return static_cast<int>(AppWindow::Quillane);
        case ReportKind::Voice: return static_cast<int>(AppWindow::Voice);
        case ReportKind::Gateway: return static_cast<int>(AppWindow::Gateway);
        case ReportKind::Http: return static_cast<int>(AppWindow::Http);
        case ReportKind::Pop3: return static_cast<int>(AppWindow::Pop3);
        case ReportKind::Imap4: return static_cast<int>(AppWindow::Imap4);
        case ReportKind::Smtp: return static_cast<int>(AppWindow::Smtp);
        case ReportKind::Nntp: return static_cast<int>(AppWindow::Nntp);
        case ReportKind::Ftp: return static_cast<int>(AppWindow::Ftp);
        case ReportKind::Finger: return static_cast<int>(AppWindow::Finger);
        case ReportKind::Ldap: return static_cast<int>(AppWindow::Ldap);
        case ReportKind::Cifs: return static_cast<int>(AppWindow::Cifs);
        case ReportKind::Statistics: return static_cast<int>(AppWindow::StatControl);
        case ReportKind::HourlyLogins: return static_cast<int>(AppWindow::HourlyLogins);
        case ReportKind::UserActivity: return static_cast<int>(AppWindow::UserActivity);
        case ReportKind::IpActivity: return static_cast<int>(AppWindow::IpActivity);
        case ReportKind::OrgUnit: return static_cast<int>(AppWindow::OrgUnit);
        case ReportKind::ClientVersions: return static_cast<int>(AppWindow::ClientVersions);
        case ReportKind::Conference: return static_cast<int>(AppWindow::Conference);
        case ReportKind::Folder: return static_cast<int>(AppWindow::Folder);
        case ReportKind::Document: return static_cast<int>(AppWindow::Document);
        case ReportKind::DiskUse: return static_cast<int>(AppWindow::DiskUse);
        // Both kinds lead to one global, in step with SlotOf, so whichever of the two opened last
        // is the window the application sees.
        case ReportKind::ObjectActivity:
        case ReportKind::ActivityDetail: return static_cast<int>(AppWindow::ActivityDetail);
        case ReportKind::Charts: return static_cast<int>(AppWindow::Charts);
        case ReportKind::Summary: return static_cast<int>(AppWindow::SummaryReport);
        case ReportKind::Settings: return static_cast<int>(AppWindow::Settings);
        case ReportKind::Speedtally: return static_cast<int>(AppWindow::Speedtally);
        case ReportKind::DataComparison: return static_cast<int>(AppWindow::DataComparison);
        case ReportKind::LiveStats: return static_cast<int>(AppWindow::LiveStats);
        // Of the kinds in kOpeners, Performance is the one that lands here; SetKindWindow then
        // records its window in the slot alone.
        default: return kNoAppWindow;
    }
}

// The slot a kind's window is kept in: kinds that share a window share a slot.
size_t SlotOf(ReportKind kind) {
    // Sharing applies to the window slot and not to the operations: KindOps is indexed by the kind
    // itself, so object activity and activity detail each keep their own make and openView.
    return static_cast<size_t>(kind == ReportKind::ObjectActivity ? ReportKind::ActivityDetail : kind);
}

std::array<ReportKindOps, kKinds>& KindOps() {
    // Built on the first call, so operations may be registered from another file's static
    // initialisation whatever the order. An entry nobody has filled has no make, which is how
    // HasKind tells that the kind is absent.
    static std::array<ReportKindOps, kKinds> ops{};
    return ops;
}

// Each slot's window by reference: a window that went away without clearing the global is seen
// as gone, never used.
std::array<HandlerRef, kKinds>& KindWindows() {
    static std::array<HandlerRef, kKinds> windows{};
    return windows;
}

// Writes the slot and the application's global together so that the two agree; null clears both.
// The window that was there before is neither hidden nor disposed here, which is left to
// ApplyPolicy.
void SetKindWindow(ReportKind kind, CReportWindow* window) {
    KindWindows()[SlotOf(kind)] = MakeHandlerRef(window);
    const int app = AppWindowIndexOf(kind);
    if (app != kNoAppWindow) SetAppWindow(static_cast<AppWindow>(app), window);
}

// Does no range check: the kind must be a real one, below Count.
const ReportOpenerRow& Row(ReportKind kind) { return kOpeners[static_cast<size_t>(kind)]; }

// An opener whose window kind the program does not have: one line, nothing opened.
bool HasKind(ReportKind kind) {
    // MakeWindow calls make without testing it, so every opener has to pass this check first.
    if (KindOps()[static_cast<size_t>(kind)].make) return true;
    DebugPrint("%s: this program has no window of that kind yet; nothing opened\n", Row(kind).opener);
    return false;
}

// A window replaced by a new one stays on screen until command 8000, which the application
// handles at its next event.
void ParkForReplacement(CReportWindow* old) {
    // The slot still refers to the old window after this; MakeWindow overwrites it a moment later,
    // with null if the new window cannot be made.
    ParkReportWindow(old);
    // With no application object there is nobody to handle the command, so the parked windows are
    // deleted at once. Do not touch `old` after this call.
    if (gApplication) PostEvent(gApplication, 8000, 0);
    else DeleteParkedReportWindows();
}

// Applies an opener's policy to an existing window: true when the opener is done (the window was
// brought to the front or activated), false when a new window is to be made.
bool ApplyPolicy(ReportKind kind, int replace) {
    // The lookup goes by slot, so for object activity and activity detail it can return the window
    // that the other opener made. A window that has since gone away comes back as null, and a new
    // one is made.
    CReportWindow* old = GetReportKindWindow(kind);
    if (!old) return false;
    switch (Row(kind).policy) {
        case OpenPolicy::FrontOrReplace:
            // This policy alone looks at `replace`; the other three act the same whatever its
            // value.
            if (replace == 0) {
                // Escape hides a report window rather than closing it: its opener shows it again.
                if (!old->IsVisible()) old->Show();
                old->BringToFront();
                // The opener stops here, so the file name it was given is not used: a window
                // showing one file keeps showing it even if another was asked for. Pass a nonzero
                // `replace` to change the file.
                return true;
            }
            ParkForReplacement(old);
            return false;
        case OpenPolicy::Replace:
            ParkForReplacement(old);
            return false;
        case OpenPolicy::Single:
            if (!old->IsVisible()) old->Show();
            old->Activate();
            old->BringToFront();
            return true;
        case OpenPolicy::Recreate:
            // The slot and the global are emptied before Dispose, so that code running while the
            // window is taken down cannot find it through GetReportKindWindow. Unlike a parked
            // window, this one is disposed before its successor exists.
            SetKindWindow(kind, nullptr);
            old->Dispose();
            return false;
    }
    // A policy value outside the four cases would end here, leaving the old window alone and
    // letting a new one be made.
    return false;
}

CReportWindow* MakeWindow(ReportKind kind) {
    CReportWindow* window = KindOps()[static_cast<size_t>(kind)].make();
    // Recorded before the view is opened, because HandProtocolTable and SelectSettingsTab find
    // their window through the slot; a table delivered while the window is still being built
    // reaches the new window and not the old one. A failed make records null, which clears the
    // slot.
    SetKindWindow(kind, window);
    return window;
}

// Protocol and table windows: policy, view, protocol or title steps, and the protocol windows'
// layout finish.
int OpenTableKind(ReportKind kind, const std::string& fileName, int replace, TextTable* table) {
    // Every path of this function answers 1, so the result does not tell a caller whether a window
    // was opened. Ask GetReportKindWindow for that.
    if (!HasKind(kind)) return 1;
    // When the policy settles the matter, `table` is left unread and its caller simply drops it.
    if (ApplyPolicy(kind, replace)) return 1;
    const ReportOpenerRow& row = Row(kind);
    const ReportKindOps& ops = KindOps()[static_cast<size_t>(kind)];
    const bool protocol = row.protocolIndex != 0;
    CReportWindow* window = MakeWindow(kind);
    if (!window) {
        // A protocol kind runs the layout finish even without a window, so that step has to accept
        // null.
        if (protocol) CReportWindows::FinishReportLayout(nullptr);
        return 1;
    }
    // The table is handed over before OpenView, so the view is built with its rows already in the
    // window. It is moved from, and the caller must not read it afterwards.
    if (table && ops.takeTable) ops.takeTable(window, std::move(*table));
    // A view that answers nonzero gets no protocol selection, no title and no hits summary, yet a
    // protocol window still goes through the layout finish below.
    if (window->OpenView(fileName) == 0) {
        if (protocol) {
            AnalysisDataSet ds = LiveDataSet();
            // The protocol is selected after the view has opened and before the title and the hits
            // summary. Any table that HandProtocolTable receives from here on finds the window
            // already built.
            CReportController::SelectProtocol(ds, row.protocolIndex);
            if (kind == ReportKind::Quillane) {
                // The main window's platform list is its own fill (its hits-summary step).
                if (CReportWindows::SetReportTitle(window, row.title, row.icon, -1) == 1 && ops.showHitsSummary)
                    ops.showHitsSummary(window, fileName);
            } else {
                if (kind == ReportKind::Cifs && ops.openLoginDetails) ops.openLoginDetails(window, std::string());
                // The hits summary is filled only when the title step answers 1; any other answer
                // leaves the window titled as far as that step got, without the summary.
                if (CReportWindows::SetProtocolReportTitle(window, row.title, row.icon) == 1 && ops.showHitsSummary)
                    ops.showHitsSummary(window, fileName);
            }
        } else {
            if (kind == ReportKind::ClientVersions && ops.openLoginDetails) ops.openLoginDetails(window, "1003");
            CReportWindows::SetReportTitle(window, row.title, row.icon, -1);
        }
    }
    // Outside the OpenView test on purpose of order: this comes after the title and the summary
    // when they ran, and also runs when the view failed.
    if (protocol) {
        CReportWindows::FinishReportLayout(window);
        if (kind == ReportKind::Quillane) window->Update();
    }
    return 1;
}

// The kinds whose openers end in their own operations: policy, a new window, then the kind's
// steps.
int OpenOwnKind(ReportKind kind, const ReportOpenArgs& args, int replace) {
    // The four openers that come through here, Performance, Speedtally, Live Stats and Data
    // Comparison, all have the Recreate policy. ApplyPolicy therefore answers false for them each
    // time, and the `replace` value they pass has no effect.
    if (!HasKind(kind)) return 1;
    if (ApplyPolicy(kind, replace)) return 1;
    CReportWindow* window = MakeWindow(kind);
    if (!window) return 1;
    const ReportKindOps& ops = KindOps()[static_cast<size_t>(kind)];
    // The kind's own openView takes precedence and gets all the arguments; the fallback passes on
    // just the file name. Unlike OpenTableKind, the view's status is returned to the caller.
    return ops.openView ? ops.openView(window, args) : window->OpenView(args.fileName);
}

// The protocol tables the data layer builds go to the login-details pane of their window.
void HandProtocolTable(int32_t protocolIndex, const TextTable& table) {
    for (const ReportOpenerRow& row : kOpeners) {
        // Index 0 marks the rows that are not protocols. Without the second test a table for index
        // 0 would match the first such row, Statistics, and land in its window.
        if (row.protocolIndex != protocolIndex || row.protocolIndex == 0) continue;
        const ReportKindOps& ops = KindOps()[static_cast<size_t>(row.kind)];
        // A table for a protocol whose window is not open, or whose kind has no login details, is
        // dropped. The search ends at the first matching row either way.
        if (CReportWindow* window = GetReportKindWindow(row.kind); window && ops.openLoginDetails)
            ops.openLoginDetails(window, table);
        return;
    }
}

void NoDataBox(const std::string& text, const std::string& caption) {
    ShowAlertBox(text.c_str(), caption.c_str(), kAlertOk);
}

void OpenReportsAfterRun(CVozevevaApp&, int analysisKind) {
    // The summary is where every report starts; a disk-use-only run has its own window, and voice
    // and web runs have theirs (the voice and web hooks open them).
    if (analysisKind == kKindDiskUse) {
        // A disk use run opens its window on the merged data, not on the file selected at the
        // time.
        CReportWindows::OpenDiskUseReport(report::kAllFiles);
    } else if (analysisKind != kKindVoice && analysisKind != kKindWebBeforeRetag && analysisKind != kKindWebLog) {
        CReportWindows::OpenSummaryWindow();
    }
}

// The tab number is passed on unchanged; SelectSettingsTab gives it its meaning and its range, 0
// to 4.
void OpenSettingsFromApp(CVozevevaApp&, int tab) { CReportWindows::OpenSettingsWindow(tab); }

// Installed as the engine's disposeParkedWindows hook, this deletes what ParkForReplacement set
// aside.
void DisposeParked() { DeleteParkedReportWindows(); }

bool RouteToDispatcher(CCommandHandler*, int32_t command) {
    // Since the answer below is false, a command from a report form is dispatched here and then
    // still goes to CForm::DoCommand. Command 101 from a form does not get this far: CReportForm
    // hides the window and returns first.
    CReportWindows::DispatchReportCommand(command);
    // The caller's own handler still gets every command.
    return false;
}

}  // namespace

// The row is static data, so the reference stays good for the life of the program.
const ReportOpenerRow& ReportOpenerOf(ReportKind kind) { return Row(kind); }

void SetReportKindOps(ReportKind kind, const ReportKindOps& ops) {
    // A kind out of range is ignored. A second call for the same kind replaces the whole set of
    // operations, so a caller that wants to change one of them must start from GetReportKindOps.
    if (kind >= ReportKind::Quillane && kind < ReportKind::Count) KindOps()[static_cast<size_t>(kind)] = ops;
}

// Refers to the live entry: a later SetReportKindOps for the kind shows through it. Unlike the
// setter, this does not check the range.
const ReportKindOps& GetReportKindOps(ReportKind kind) { return KindOps()[static_cast<size_t>(kind)]; }

CReportWindow* GetReportKindWindow(ReportKind kind) {
    HandlerRef& ref = KindWindows()[SlotOf(kind)];
    CCommandHandler* handler = ResolveHandlerRef(ref);
    if (!handler) {
        // A reference that once held a window is cleared together with the application's global. A
        // slot that was never filled is left as it is, so asking about a window that was never
        // opened does not disturb the global.
        if (ref.handler) SetKindWindow(kind, nullptr);
        return nullptr;
    }
    return dynamic_cast<CReportWindow*>(handler);
}

// ---- Protocol and table openers

int CReportWindows::OpenMainProtocolReport(const std::string& f) { return OpenTableKind(ReportKind::Quillane, f, 1, nullptr); }
// For this opener and the others that take `r`, 0 brings an open window to the front as it stands,
// and any other value builds a new window for `f`.
int CReportWindows::OpenVoiceReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Voice, f, r, nullptr); }
int CReportWindows::OpenGatewayReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Gateway, f, r, nullptr); }
int CReportWindows::OpenHttpReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Http, f, r, nullptr); }
int CReportWindows::OpenPop3Report(const std::string& f, int r) { return OpenTableKind(ReportKind::Pop3, f, r, nullptr); }
int CReportWindows::OpenImap4Report(const std::string& f, int r) { return OpenTableKind(ReportKind::Imap4, f, r, nullptr); }
int CReportWindows::OpenSmtpReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Smtp, f, r, nullptr); }
int CReportWindows::OpenNntpReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Nntp, f, r, nullptr); }
int CReportWindows::OpenFtpReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Ftp, f, r, nullptr); }
int CReportWindows::OpenFingerReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Finger, f, r, nullptr); }
int CReportWindows::OpenLdapReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Ldap, f, r, nullptr); }
int CReportWindows::OpenCifsReport(const std::string& f, int r) { return OpenTableKind(ReportKind::Cifs, f, r, nullptr); }
int CReportWindows::OpenStatisticsReport(const std::string& f, int r, TextTable t) {
    // The address of the by-value parameter is good for the length of the call, and OpenTableKind
    // keeps no pointer to it. If an open window is just brought forward, the table is thrown away.
    return OpenTableKind(ReportKind::Statistics, f, r, &t);
}
int CReportWindows::OpenHourlyLoginsReport(const std::string& f, int r) {
    return OpenTableKind(ReportKind::HourlyLogins, f, r, nullptr);
}
int CReportWindows::OpenUserActivityReport(const std::string& f, int r, TextTable t) {
    return OpenTableKind(ReportKind::UserActivity, f, r, &t);
}
int CReportWindows::OpenIpActivityReport(const std::string& f, int r, TextTable t) {
    return OpenTableKind(ReportKind::IpActivity, f, r, &t);
}
int CReportWindows::OpenOrgUnitReport(const std::string& f, int r, TextTable t) {
    return OpenTableKind(ReportKind::OrgUnit, f, r, &t);
}
int CReportWindows::OpenClientVersionsReport(const std::string& f, int r) {
    return OpenTableKind(ReportKind::ClientVersions, f, r, nullptr);
}
// The container openers build their table first (only when the window kind exists).
int CReportWindows::OpenConferenceReport(const std::string& f) {
    // With no make registered, OpenTableKind is called just for HasKind's debug line; returning
    // here saves building a table that nobody would show.
    if (!GetReportKindOps(ReportKind::Conference).make) return OpenTableKind(ReportKind::Conference, f, 1, nullptr);
    AnalysisDataSet ds = LiveDataSet();
    TextTable table = CReportController::BuildConferenceTable(ds, f);
    // The window has the Replace policy, so the 1 is a formality: the open window is parked on
    // each call.
    return OpenTableKind(ReportKind::Conference, f, 1, &table);
}
int CReportWindows::OpenFolderReport(const std::string& f) {
    if (!GetReportKindOps(ReportKind::Folder).make) return OpenTableKind(ReportKind::Folder, f, 1, nullptr);
    AnalysisDataSet ds = LiveDataSet();
    TextTable table = CReportController::BuildFolderTable(ds, f);
    return OpenTableKind(ReportKind::Folder, f, 1, &table);
}
int CReportWindows::OpenDocumentReport(const std::string& f) {
    if (!GetReportKindOps(ReportKind::Document).make) return OpenTableKind(ReportKind::Document, f, 1, nullptr);
    AnalysisDataSet ds = LiveDataSet();
    TextTable table = CReportController::BuildDocumentTable(ds, f);
    return OpenTableKind(ReportKind::Document, f, 1, &table);
}

int CReportWindows::OpenProtocolReport(int32_t protocolIndex, const std::string& fileName, int replace) {
    for (const ReportOpenerRow& row : kOpeners) {
        // The zero test keeps the rows that are not protocols from matching. An index with no row,
        // such as 4, falls out of the loop and answers 1 with nothing opened.
        if (row.protocolIndex == protocolIndex && protocolIndex != 0) {
            return row.kind == ReportKind::Quillane ? OpenMainProtocolReport(fileName)
                                                    : OpenTableKind(row.kind, fileName, replace, nullptr);
        }
    }
    return 1;
}

// ---- Openers that end in their window's own operations

int CReportWindows::OpenDiskUseReport(const std::string& fileName) {
    if (!HasKind(ReportKind::DiskUse)) return 1;
    // The result can be ignored because the Replace policy parks the old window and answers false
    // in every case.
    ApplyPolicy(ReportKind::DiskUse, 1);
    CReportWindow* window = MakeWindow(ReportKind::DiskUse);
    if (!window) return 1;
    const ReportKindOps& ops = GetReportKindOps(ReportKind::DiskUse);
    ReportOpenArgs args;
    args.fileName = fileName;
    const int opened = ops.openView ? ops.openView(window, args) : window->OpenView(std::string());
    // The title waits for a view that opened with 0, while the preference step below runs either
    // way.
    if (opened == 0) SetDiskUseReportTitle();
    if (GetPreferences().GetInt(pref::Top10List) >= 1) {
        if (CForm* form = window->GetForm()) form->EnableBoxByID(1014, true);
    }
    return 1;
}

int CReportWindows::OpenObjectActivityWindow(const std::string& objectName, const std::string& title, int kind) {
    if (!HasKind(ReportKind::ObjectActivity)) return 1;
    // Parks the shared window, so an open activity detail window is replaced as well.
    ApplyPolicy(ReportKind::ObjectActivity, 1);
    CReportWindow* window = MakeWindow(ReportKind::ObjectActivity);
    if (!window) return 1;
    ReportOpenArgs args;
    args.fileName = objectName;
    args.title = title;
    args.kind = kind;
    const ReportKindOps& ops = GetReportKindOps(ReportKind::ObjectActivity);
    // There is no fallback to OpenView here: without a registered openView the window is made and
    // titled but not filled. The title is set whatever openView answers.
    if (ops.openView) ops.openView(window, args);
    SetReportTitle(window, title, 1, kind);
    return 1;
}

int CReportWindows::OpenActivityDetailWindow(const std::string& fileName, int32_t eventCode) {
    if (!HasKind(ReportKind::ActivityDetail)) return 1;
    ApplyPolicy(ReportKind::ActivityDetail, 1);
    CReportWindow* window = MakeWindow(ReportKind::ActivityDetail);
    if (!window) return 1;
    ReportOpenArgs args;
    args.fileName = fileName;
    args.eventCode = eventCode;
    const ReportKindOps& ops = GetReportKindOps(ReportKind::ActivityDetail);
    // Both ways of opening use the same file name, but the event code reaches the window just
    // through openView's arguments.
    const int opened = ops.openView ? ops.openView(window, args) : window->OpenView(fileName);
    if (opened == 0) {
        // The event's name by its number: activity code 14299 + n is event n (0 for no event).
        const int32_t number = eventCode >= 14300 && eventCode <= 14340 ? eventCode - 14299 : 0;
        // Code 14300 gives number 1 and 14340 gives 41; 14341 lies outside the range and gives 0.
        // If the table has no name for the number, the title is set from an empty string.
        std::string name;
        if (const char* text = FindNameByCode16(number, EventNameTable)) name = text;
        // The full event code, not the number worked out above, goes in the place where the other
        // openers pass their icon.
        SetReportTitle(window, name, eventCode, -1);
    }
    return 1;
}

int CReportWindows::OpenChartsWindow() {
    if (!HasKind(ReportKind::Charts)) return 1;
    // Under the Single policy an open charts window is shown, activated and brought forward as it
    // is; the form, title and file chooser steps below run for a new window only.
    if (ApplyPolicy(ReportKind::Charts, 0)) return 1;
    CReportWindow* window = MakeWindow(ReportKind::Charts);
    if (!window) return 1;
    window->OpenForm(1020, -1, 11106, 758, -1, 0, 0, nullptr);
    if (CForm* form = window->GetForm()) form->SetSizing(0, 0);
    SetupToolBar(window, 11106);
    window->UpdateMenus();
    // The answer is kept because the kind's openView receives it as args.kind.
    const int titled = SetReportTitle(window, "Charts", 11235, -1);
    FillFileChooserFromFiles(window, SelectedFile());
    ReportOpenArgs args;
    args.fileName = SelectedFile();
    args.kind = titled;
    const ReportKindOps& ops = GetReportKindOps(ReportKind::Charts);
    if (ops.openView) ops.openView(window, args);
    else window->OpenView(std::string());
    return 1;
}

int CReportWindows::OpenSummaryWindow() {
    // Tested before anything else, so until processing is done even an existing summary window is
    // not brought forward. This is the one path that answers 0; the rest answer 1.
    if (GetProcessingState().State != kStateDone) {
        // Not finished yet: the main window says what to do instead.
        std::string text;
        // The built-in text stands in when the list has no such entry and also when the entry is
        // empty, so the status line is not left blank.
        if (!GetListText(29970, 16, &text) || text.empty()) text = "Click Process to Continue...";
        if (CVozevevaApp* app = CVozevevaApp::Instance()) app->ShowStatusString(text);
        if (auto* main = dynamic_cast<CTBWind*>(GetMainWindow())) {
            // A Pascal string: one length byte and at most 255 characters, which together fill the
            // 256 bytes. The built-in text has 28 characters, so its length byte is 28; a longer
            // list text is cut at 255.
            unsigned char message[256];
            BytesToPStrMax(message, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
            main->SetStatusMessage(message);
        }
        return 0;
    }
    if (!HasKind(ReportKind::Summary)) return 1;
    if (ApplyPolicy(ReportKind::Summary, 0)) return 1;
    CReportWindow* window = MakeWindow(ReportKind::Summary);
    if (!window) return 1;
    window->OpenForm(1002, -1, 11106, 758, -1, 0, 0, nullptr);
    if (CForm* form = window->GetForm()) form->SetSizing(0, 0);
    SetupToolBar(window, 11106);
    AnalysisDataSet ds = LiveDataSet();
    // The default file is chosen first, because the next line copies the name out of the analysis
    // state. The chooser and args.fileName then work from that copy, so these steps must keep
    // their order.
    CReportController::SelectDefaultFile(ds);
    // At most 100 bytes are read, so a name that fills the field without a terminating zero is
    // still copied with a definite end.
    SetSelectedFile(std::string(GetAnalysisState().SelectedFile, strnlen(GetAnalysisState().SelectedFile, 100)));
    if (CVozevevaApp* app = CVozevevaApp::Instance()) app->ShowRunTotals();
    ReadFileChooser(window);
    // The categories are computed before openView, so they are ready when the window is filled.
    CReportController::ComputeSummaryCategories(ds);
    ReportOpenArgs args;
    args.fileName = SelectedFile();
    const ReportKindOps& ops = GetReportKindOps(ReportKind::Summary);
    if (ops.openView) ops.openView(window, args);
    window->Show();
    window->BringToFront();
    SetWindowIcon(window, 11207);
    return 1;
}

int CReportWindows::OpenSettingsWindow(int tab) {
    if (!HasKind(ReportKind::Settings)) return 1;
    // ApplyPolicy is not used here: it would end the opener for an existing window, whereas this
    // one must go on to refill the controls and change to the tab asked for.
    CReportWindow* window = GetReportKindWindow(ReportKind::Settings);
    if (window) {
        // A hidden window (OK, Cancel and Close hide it) comes back.
        window->Show();
        window->Activate();
        window->BringToFront();
    } else {
        window = MakeWindow(ReportKind::Settings);
        if (!window) return 1;
        window->OpenForm(1001, -1, 11113, 758, -1, 0, 0, nullptr);
        if (CForm* form = window->GetForm()) form->SetSizing(0, 0);
        SetupToolBar(window, 11113);
        SetWindowIcon(window, 11002);
        window->Show();
        window->BringToFront();
        if (CForm* form = window->GetForm()) {
            // Disables the six pages and then enables 1337 alone as a first state for the new
            // window; SelectSettingsTab sets the groups again for the tab asked for.
            for (int16_t page : {1337, 1338, 1339, 1342, 1340, 1341}) form->EnableBoxByID(page, false, 0x8000);
            form->EnableBoxByID(1337, true, 0x8000);
        }
    }
    // The controls are filled and the page chosen with the window's redrawing off: it is drawn
    // once, whole, afterwards, and not again for every control and filter entry that changes.
    const HWND hwnd = window->GetHWND();
    // Whoever adds an early return between here and the matching TRUE would leave the window with
    // its drawing switched off.
    if (hwnd) SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    ReportOpenArgs args;
    args.tab = tab;
    const ReportKindOps& ops = GetReportKindOps(ReportKind::Settings);
    if (ops.openView) ops.openView(window, args);
    else window->OpenView(std::string());
    SelectSettingsTab(tab);
    // The handle is tested again because openView runs in between and the window may have been
    // destroyed by then.
    if (hwnd && IsWindow(hwnd)) {
        SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
        // Turning redraw back on does not repaint what changed in the meantime, so the window and
        // its children are invalidated to be drawn.
        InvalidateWindowTree(hwnd);
    }
    // Done for a reused window as well as a new one, once the controls are filled.
    RegisterReportWindow(window);
    return 1;
}

void CReportWindows::SelectSettingsTab(int tab) {
    // Takes the window from the slot, so it has to be recorded by MakeWindow before this is
    // called; with no window or no form, nothing happens.
    CReportWindow* window = GetReportKindWindow(ReportKind::Settings);
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    // Headers and pages overlap: those not chosen are hidden too, so that they neither draw nor
    // take clicks. The ids name groups: index 0x8000 addresses the group itself.
    constexpr int32_t kGroupItself = 0x8000;
    // This list must contain each id used in kTabs below. One left out would stay visible and
    // enabled under the next tab chosen.
    for (int16_t id : {1129, 1198, 1208, 1176, 1025, 1337, 1338, 1339, 1342, 1340, 1341, 1450, 1455, 6018}) {
        form->EnableBoxByID(id, false, kGroupItself);
        form->ShowBoxByID(id, false, kGroupItself);
    }
    // Each tab is a header and a page, in that order: tab 3 shows 1176 and 1450. Tabs 0 and 4
    // share header 1129, and tabs 1 and 2 share 1198.
    static const int16_t kTabs[5][2] = {{1129, 1337}, {1198, 1455}, {1198, 6018}, {1176, 1450}, {1129, 1338}};
    // The range is tested after the hiding, so a tab outside 0 to 4 leaves the listed groups
    // hidden and pageShown is not called. The limit goes with the five rows of kTabs.
    if (tab < 0 || tab > 4) return;
    for (int16_t id : kTabs[tab]) {
        form->EnableBoxByID(id, true, kGroupItself);
        form->ShowBoxByID(id, true, kGroupItself);
    }
    // The window names the page now shown, so that it never keeps the last page's name.
    if (const auto pageShown = GetReportKindOps(ReportKind::Settings).pageShown) pageShown(window, kTabs[tab][1]);
    if (HWND hwnd = form->GetHWND()) InvalidateWindowTree(hwnd);
}

int CReportWindows::OpenPerformanceReport(const std::string& fileName) {
    ReportOpenArgs args;
    args.fileName = fileName;
    return OpenOwnKind(ReportKind::Performance, args, 1);
}

int CReportWindows::OpenSpeedtallyWindow() { return OpenOwnKind(ReportKind::Speedtally, ReportOpenArgs{}, 1); }

int CReportWindows::OpenLiveStatsWindow() {
    const int result = OpenOwnKind(ReportKind::LiveStats, ReportOpenArgs{}, 1);
    // The window is looked up because the result does not show whether one was made: OpenOwnKind
    // answers 1 for a missing kind too. Without a window the analysis kind keeps its value.
    if (GetReportKindWindow(ReportKind::LiveStats)) GetAnalysisState().AnalysisKind = 6;
    return result;
}

int CReportWindows::OpenDataComparisonWindow(int left, int, int right, int bottom) {
    ReportOpenArgs args;
    args.left = left;
    args.right = right;
    args.bottom = bottom;
    return OpenOwnKind(ReportKind::DataComparison, args, 1);
}

// ---- The HTML report's index page, the no-data box

int CReportWindows::ShowHtmlReportIndex(const std::string&) {
    // The page of this run's report folder (the dated one with "DOWReport" 1): the report is
    // named after the run, not after the selected file.
    std::string path = WrittenReportFolder();
    // The tests run left to right: AppendPathName turns the folder into the page's full path in
    // place, and that path is what IsRegularFileAt then checks. An empty folder name, a failed
    // append or a missing page all lead to the box and the answer 0.
    if (path.empty() || !AppendPathName(&path, "index.html") || !IsRegularFileAt(path)) {
        ShowNoDataMessage();
        return 0;
    }
    // A page that exists but cannot be opened is just logged; the answer is still 1, and the user
    // sees no box.
    const StatusCode status = ZWOpenURL(path.c_str());
    if (status != 0) DebugPrint("The report index %s could not be opened (%d)\n", path.c_str(), status);
    return 1;
}

int CReportWindows::ShowNoDataMessage() { return CReportController::ShowNoDataMessage(); }

// ---- Start-up

void InstallReportWindows() {
    // Starts from the hooks already installed and changes four of them, so that those set
    // elsewhere survive the write back.
    EngineHooks hooks = GetEngineHooks();
    hooks.openReports = &OpenReportsAfterRun;
    hooks.openSettingsWindow = &OpenSettingsFromApp;
    hooks.disposeParkedWindows = &DisposeParked;
    hooks.closeReportWindows = &CloseAllReportWindows;
    SetEngineHooks(hooks);
    SetProtocolTableHook(&HandProtocolTable);
    SetNoDataMessageHook(&NoDataBox);
    // From here on, commands that report forms do not handle themselves reach the dispatcher;
    // before this call RouteReportCommand has no route and answers false.
    SetReportCommandRoute(&RouteToDispatcher);
}
