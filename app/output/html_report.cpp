// The HTML report's driver: the step table with its gates, the page names, the pages of the IP
// addresses and the organisational units, the writing of a finished page, the failures a report
// keeps, and the hooks that put the writer into state 9.
#include "output/html_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "core/status_texts.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "output/chart.h"
#include "output/chart_files.h"
#include "platform/os/folders.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"

const HtmlProtocol kHtmlProtocols[12] = {
    {"Quillane", 8, "quillane.html", "Quillane Report", 0x2, 1, kHbQuillane, kFbQuillane, 0, kCntQuillane, pref::Quillane},
    {"HTTP", 10, "http.html", "HTTP Report", 0x10000, 3, kHbHttp, kFbHttp, 2, kCntHttp, pref::Web},
    {"Voice", 9, "voice.html", "Voice Report", 0x4000, 2, kHbVoice, kFbVoice, 1, kCntVoice, pref::Voice},
    {"POP3", 11, "pop3.html", "POP3 Report", 0x20000, 4, kHbPop3, kFbPop3, 3, kCntPop3, pref::Pop},
    {"IMAP4", 12, "imap4.html", "IMAP4 Report", 0x40000, 5, kHbImap4, kFbImap4, 4, kCntImap4, pref::Imap},
    {"SMTP", 13, "smtp.html", "SMTP Report", 0x100000, 6, kHbSmtp, kFbSmtp, 5, kCntSmtp, pref::Smtp},
    {"NNTP", 14, "nntp.html", "NNTP Report", 0x200000, 7, kHbNntp, kFbNntp, 6, kCntNntp, pref::Nntp},
    {"FTP", 15, "ftp.html", "FTP Report", 0x80000, 8, kHbFtp, kFbFtp, 7, kCntFtp, pref::Ftp},
    {"CIFS", 29, "cifs.html", "CIFS Report", 0x8000000, 19, kHbCifs, kFbCifs, 8, kCntCifs, pref::Cifs},
    {"Finger", 22, "finger.html", "Finger Report", 0x2000000, 17, kHbFinger, kFbFinger, 11, kCntFinger, pref::Finger},
    {"LDAP", 23, "ldap.html", "LDAP Report", 0x4000000, 18, kHbLdap, kFbLdap, 10, kCntLdap, pref::Ldap},
    {"Gateway", 24, "gateway.html", "Gateway Report", 0x400000, 9, kHbGateway, kFbGateway, 9, kCntGateway,
     pref::GatewayActivity},
};

const HtmlProtocol* HtmlProtocolOfCode(int code) {
    for (const HtmlProtocol& p : kHtmlProtocols) {
        if (p.code == code) return &p;
    }
    return nullptr;
}

std::string ServiceChartFile(int code, int kind) {
    const ChartTitleRow* tables[3] = {ChartTitleTable, WeeklyChartTitleTable, MonthlyChartTitleTable};
    if (kind < 0 || kind > 2) return {};
    const char* name = FindChartNameByCode(code, tables[kind], 1);
    return name ? name : "";
}

bool CompareCountsDescending(const CountRecord& a, const CountRecord& b) { return b.count < a.count; }

namespace {

// The page names of list 29992, as the report writes them (empty: an entry the report never writes).
constexpr const char* kPageNames[30] = {
    "",            "index.html",        "topframe.html",     "leftframe.html",    "main.html",
    "Log File Name:", "Log Processed:", "summary.html",      "quillane.html",     "voice.html",
    "http.html",   "pop3.html",         "imap4.html",        "smtp.html",         "nntp.html",
    "ftp.html",    "hourlylogins.html", "userlogins.html",   "control.html",      "useractivity.html",
    "ipactivity.html", "Summary.txt\r\n", "finger.html",     "ldap.html",         "gateway.html",
    "weeklychart.html", "orgunit.html", "weeklylogins.html", "yearlylogins.html", "cifs.html",
};

uint32_t (*gNow)() = nullptr;
// The writer whose output folder the charts go to while it draws (per thread: a step's charts are
// drawn on the chart workers).
thread_local const CHtmlReportWriter* gChartWriter = nullptr;

std::string ReportChartFolder() { return gChartWriter ? gChartWriter->ImagesFolder() : std::string(); }

int (*gPreviousReportStep)(CVozevevaApp&, int) = nullptr;
void (*gPreviousClearRunTables)() = nullptr;
void (*gPreviousReportFollows)(CVozevevaApp&) = nullptr;

int HtmlReportStep(CVozevevaApp& app, int reportSetting) {
    if (reportSetting != 1) return gPreviousReportStep ? gPreviousReportStep(app, reportSetting) : 19;
    CRunDisplay* display = app.GetRunDisplay();
    const RunWindow window =
        CompactModeActive && display && display->HasWindow(RunWindow::Compact) ? RunWindow::Compact : RunWindow::Main;
    return GetHtmlReport().RunStep(app, window);
}

// A run that saves before its HTML report has the report's charts drawn while it saves.
void PrepareHtmlReport(CVozevevaApp& app) {
    if (gPreviousReportFollows) gPreviousReportFollows(app);
    if (GetPreferences().GetInt(pref::Report) == 1) GetHtmlReport().PrepareCharts();
}

// The countries a report met belong to its run: a later run starts without them, as it starts
// without the run's cached page header.
void ClearHtmlRunTables() {
    if (gPreviousClearRunTables) gPreviousClearRunTables();
    GetHtmlReport().DropPreparedCharts();
    Analysis().CountriesSeen.Clear();
    LiveReportTables().AllFilesCache.erase("HtmlHeader");
}

}  // namespace

void SetHtmlReportClock(uint32_t (*now)()) { gNow = now; }
uint32_t HtmlReportNow() { return gNow ? gNow() : GetNowSeconds(nullptr); }

std::string WhoisSearchPrefix() {
    char text[1024] = {};
    GetSettingString("QNSetup", "WhoisSearch", "", text, sizeof text);
    const std::string prefix = text;
    if (prefix.rfind("https://", 0) == 0 || prefix.rfind("http://", 0) == 0) return prefix;
    return {};
}

void LoadCountryFlagTable() {
    CKeyedTable& table = Analysis().CountryFlagTable;
    for (int i = 0; i < 244 && CountryFlagRows[i].code[0]; ++i) {
        const CountryRecord& row = CountryFlagRows[i];
        table.SetRecord(std::string_view(row.code, strnlen(row.code, sizeof row.code)), &row);
    }
}

// --- The run

void CHtmlReportWriter::Reset() {
    // An earlier report's drawings still waiting read its folder (those drawn ahead for this
    // report, the only ones queued since PrepareCharts, do not).
    if (!prepared_) SettleChartFiles();
    outputFolder_.clear();
    folderFailed_ = false;
    failure_.clear();
    chartsDrawn_.clear();
    chartsWaiting_.clear();
    pagesWaiting_.clear();
    loginCounts_.clear();
    unitUsers_.clear();
    loginCountsBuilt_ = false;
    whois_.clear();
    streamPage_ = nullptr;
    streamFile_.Drop();
    // The navigation of this report's pages follows the settings of this report.
    LiveReportTables().AllFilesCache.erase("HtmlHeader");
}

std::string CHtmlReportWriter::ImagesFolder() const {
    return outputFolder_.empty() ? std::string() : JoinPath(outputFolder_, "Images");
}

void CHtmlReportWriter::Fail(const std::string& text) {
    // A chart drawn before this failure is checked before it, as when each was checked at once.
    SettleCharts();
    DebugPrint("HTML report: %s\n", text.c_str());
    if (!failure_.empty()) return;
    failure_ = text;
    if (app_) {
        app_->ShowStatusString(text);
        app_->NoteOutputFailed(text);
    }
}

std::string CHtmlReportWriter::PageName(int entry) {
    if (entry < 1 || entry > 29) return {};
    const std::string builtIn = kPageNames[entry];
    // The navigation and the access-method rows link the built-in names, so a page keeps its name
    // whatever a localisation file says.
    std::string listed;
    if (HookedListString(29992, entry, &listed) && !listed.empty() && listed != builtIn) {
        DebugPrint("HTML report: page name \"%s\" of list 29992 item %d not used\n", listed.c_str(), entry);
    }
    return builtIn;
}

bool CHtmlReportWriter::WritePage(int entry, std::string&& page) {
    const std::string name = PageName(entry);
    const bool streamed = streamPage_ == &page;
    streamPage_ = nullptr;
    if (name.empty() || folderFailed_) {
        streamFile_.Drop();
        return false;
    }
    std::string folder = streamFolder_, error;
    auto file = std::make_shared<CReportFile>();
    if (streamed && streamFile_.IsOpen()) {
        *file = std::move(streamFile_);
    } else if (!OpenDatedReportFile(name, file.get(), &folder, &error)) {
        Fail(error);
        return false;
    }
    if (inStep_) {
        // Within a step a worker writes the page and puts it in place while the report goes on;
        // how that went is looked at when the report's charts are settled.
        auto written = std::make_shared<PageWritten>();
        written->entry = entry;
        written->path = JoinPath(folder, name);
        pagesWaiting_.push_back(written);
        QueueOnChartWorkers([file, page = std::move(page), written] {
            file->Write(page);
            written->ok = file->Commit(&written->error);
        });
        return true;
    }
    file->Write(page);
    if (!file->Commit(&error)) {
        Fail(error);
        return false;
    }
    if (entry == 1 && app_) app_->SetReportPath(JoinPath(folder, name));
    return true;
}

void CHtmlReportWriter::StartPage(std::string& page, int entry) {
    page = GetPageHeader();
    streamPage_ = nullptr;
    streamFile_.Drop();
    const std::string name = PageName(entry);
    if (name.empty() || folderFailed_) return;
    // A page whose file cannot be opened grows whole; writing it then notes the failure.
    std::string error;
    if (OpenDatedReportFile(name, &streamFile_, &streamFolder_, &error)) streamPage_ = &page;
}

void CHtmlReportWriter::WritePagePiece(std::string& page) {
    streamFile_.Write(page);
    page.clear();
}

void CHtmlReportWriter::ReservePage(std::string& page, size_t bytes) {
    if (&page == streamPage_) bytes = std::min(bytes, pagePiece_ + (size_t{1} << 16));
    page.reserve(page.size() + bytes);
}

bool CHtmlReportWriter::WritesProtocolPage(const HtmlProtocol& p) const {
    const Preferences& prefs = GetPreferences();
    return prefs.IsOn(p.protocolSwitch) && prefs.IsOn(pref::PColOutPut);
}

bool CHtmlReportWriter::WritesOrgUnitPage() const {
    const Preferences& prefs = GetPreferences();
    return prefs.IsOn(pref::OuActivity) && prefs.IsOn(pref::OUActivityOutPut) && Analysis().OrgUnitTable.GetCount() > 0;
}

bool CHtmlReportWriter::ChartPresent(const std::string& fileName) const {
    struct stat st {};
    const std::string path = JoinPath(ImagesFolder(), fileName);
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

namespace {

// What a chart drawn for the report finds on its thread: the writer whose folder it goes to, the
// settings it is drawn with, where its bytes go instead of a file; all cleared again after the
// drawing, whatever it did (a worker draws one chart after another).
class ChartContext {
public:
    ChartContext(const CHtmlReportWriter* writer, const Preferences* settings, const ChartCapture* capture) {
        gChartWriter = writer;
        SetChartImagesFolderHook(writer ? &ReportChartFolder : nullptr);
        SetChartSettings(settings);
        SetChartCapture(capture);
    }
    ~ChartContext() {
        SetChartCapture(nullptr);
        SetChartSettings(nullptr);
        SetChartImagesFolderHook(nullptr);
        gChartWriter = nullptr;
    }
    ChartContext(const ChartContext&) = delete;
    ChartContext& operator=(const ChartContext&) = delete;
};

}  // namespace

struct CHtmlReportWriter::PreparedCharts {
    std::shared_ptr<const Preferences> settings;  // those they are drawn with
    std::set<std::string> names;                  // every chart queued (the writer's thread only)
    std::mutex lock;                              // guards what follows
    std::string folder;                           // the report's images folder once it claims one
    std::map<std::string, std::string> drawn;     // PNG bytes drawn and not yet claimed
    std::set<std::string> claimed;                // claimed before drawn: written once drawn
    bool dropped = false;

    // A worker's drawing: written at once when the report claimed it, else kept for it.
    void Take(const std::string& name, std::string bytes) {
        std::unique_lock<std::mutex> hold(lock);
        if (dropped) return;
        if (!claimed.count(name)) {
            drawn[name] = std::move(bytes);
            return;
        }
        const std::string into = folder;
        hold.unlock();
        WriteChartFile(into, name, bytes);
    }
};

void CHtmlReportWriter::PrepareCharts() {
    // Whatever an earlier report still draws goes first (it reads this writer).
    SettleChartFiles();
    prepared_ = std::make_shared<PreparedCharts>();
    prepared_->settings = std::make_shared<const Preferences>(GetPreferences());
    // The stamp is read here for every chart drawn ahead (their workers do not ask the resources).
    PrepareChartStamp();
    preparing_ = true;
    QueueLaterPagesCharts();
    preparing_ = false;
}

void CHtmlReportWriter::DropPreparedCharts() {
    if (!prepared_) return;
    {
        std::lock_guard<std::mutex> hold(prepared_->lock);
        prepared_->dropped = true;
        prepared_->drawn.clear();
    }
    prepared_.reset();
    // Those still waiting are skipped; those being drawn are waited for, so that nothing is drawn
    // for this report once it has let them go (the program may be about to end).
    SettleChartFiles();
}

bool CHtmlReportWriter::ClaimPreparedChart(const std::string& fileName) {
    if (!prepared_ || !prepared_->names.count(fileName)) return false;
    // Drawn with other settings (changed since the run read its files): the report draws its own.
    if (!chartSettings_ || std::memcmp(prepared_->settings->bytes, chartSettings_->bytes, sizeof chartSettings_->bytes) != 0) {
        DropPreparedCharts();
        return false;
    }
    std::string bytes;
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(prepared_->lock);
        if (prepared_->folder.empty()) prepared_->folder = ImagesFolder();
        folder = prepared_->folder;
        const auto found = prepared_->drawn.find(fileName);
        if (found == prepared_->drawn.end()) {
            // Still being drawn: its worker writes it.
            prepared_->claimed.insert(fileName);
            return true;
        }
        bytes = std::move(found->second);
        prepared_->drawn.erase(found);
    }
    QueueOnChartWorkers([folder, fileName, bytes = std::move(bytes)] { WriteChartFile(folder, fileName, bytes); });
    return true;
}

void CHtmlReportWriter::DrawChartOnce(const std::string& fileName, std::function<void()> draw) {
    if (preparing_) {
        if (fileName.empty() || !prepared_->names.insert(fileName).second) return;
        QueueOnChartWorkers([prepared = prepared_, draw = std::move(draw)] {
            {
                // Dropped before its turn came: not drawn at all.
                std::lock_guard<std::mutex> hold(prepared->lock);
                if (prepared->dropped) return;
            }
            const ChartCapture capture = [&prepared](const std::string& name, std::string bytes) {
                prepared->Take(name, std::move(bytes));
            };
            const ChartContext context(nullptr, prepared->settings.get(), &capture);
            draw();
        });
        return;
    }
    if (outputFolder_.empty() || fileName.empty() || chartsDrawn_.count(fileName)) return;
    chartsDrawn_.insert(fileName);
    chartsWaiting_.push_back(fileName);
    if (inStep_ && ClaimPreparedChart(fileName)) return;
    auto drawHere = [this](const std::function<void()>& chart, const Preferences* settings) {
        const ChartContext context(this, settings, nullptr);
        chart();
    };
    if (inStep_) {
        // Within a step the chart is drawn, compressed and written by a worker while the report goes
        // on, with the settings its step saw; its file is looked for when the report's charts are
        // settled. Otherwise it is drawn at once.
        QueueOnChartWorkers([drawHere, draw = std::move(draw), settings = chartSettings_] { drawHere(draw, settings.get()); });
        return;
    }
    drawHere(draw, nullptr);
    SettleCharts();
}

void CHtmlReportWriter::SettleCharts() {
    if (chartsWaiting_.empty() && pagesWaiting_.empty()) return;
    SettleChartFiles();
    std::vector<std::shared_ptr<PageWritten>> pages;
    pages.swap(pagesWaiting_);
    std::vector<std::string> names;
    names.swap(chartsWaiting_);
    for (const auto& page : pages) {
        if (!page->ok) {
            Fail(page->error);
        } else if (page->entry == 1 && app_) {
            app_->SetReportPath(page->path);
        }
    }
    for (const std::string& name : names) {
        if (!ChartPresent(name)) Fail("The chart " + JoinPath(ImagesFolder(), name) + " could not be written.");
    }
}

const std::vector<std::vector<int32_t>>& CHtmlReportWriter::LoginCounts() {
    if (loginCountsBuilt_) return loginCounts_;
    // One walk over the login events counts every protocol of every user; the user-id and
    // top-ten tables of all pages read these counts.
    AnalysisData& d = Analysis();
    const size_t users = static_cast<size_t>(std::max(0, d.UserIdTable.GetCount()));
    loginCounts_.assign(12, std::vector<int32_t>(users, 0));
    unitUsers_.clear();
    const bool units = WritesOrgUnitPage();
    // The protocols' flags are single bits: an event counts for the protocols of its set bits.
    uint32_t protocolBits = 0;
    int protocolOfBit[32];
    for (size_t p = 0; p < 12; ++p) {
        const auto bit = static_cast<uint32_t>(kHtmlProtocols[p].flag);
        protocolBits |= bit;
        protocolOfBit[__builtin_ctz(bit)] = static_cast<int>(p);
    }
    int32_t* counts[12];
    for (size_t p = 0; p < 12; ++p) counts[p] = loginCounts_[p].data();
    const int login = d.RunActionTable.Find("Login");
    if (login >= 0) {
        // The logins as they were appended, in no order of users: counts need none, and the pairs
        // are sorted below, so the event log is not sorted for them.
        std::vector<int32_t> lastUnit;
        for (int32_t file : d.ActionUserEvents.Files()) {
            std::vector<std::pair<int32_t, int32_t>>* pairs = units ? &unitUsers_[file] : nullptr;
            if (pairs) lastUnit.assign(users, INT32_MIN);
            d.ActionUserEvents.ForEachEventOf(file, login, [&](int32_t user, const UserEvent& event) {
                if (user < 0 || static_cast<size_t>(user) >= users) return;
                // A user's logins through one unit in a row make one pair. A login without a unit
                // (index -1) belongs to no unit's section.
                if (pairs && event.ouIndex >= 0 && lastUnit[static_cast<size_t>(user)] != event.ouIndex) {
                    lastUnit[static_cast<size_t>(user)] = event.ouIndex;
                    pairs->emplace_back(event.ouIndex, user);
                }
                for (uint32_t bits = static_cast<uint32_t>(event.flags) & protocolBits; bits != 0; bits &= bits - 1) {
                    ++counts[protocolOfBit[__builtin_ctz(bits)]][user];
                }
            });
        }
    }
    for (auto& [file, pairs] : unitUsers_) {
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    }
    loginCountsBuilt_ = true;
    return loginCounts_;
}

const std::vector<std::pair<int32_t, int32_t>>& CHtmlReportWriter::UnitUsersOf(int32_t file) {
    static const std::vector<std::pair<int32_t, int32_t>> kNone;
    LoginCounts();
    const auto found = unitUsers_.find(file);
    return found == unitUsers_.end() ? kNone : found->second;
}

// --- The steps

int CHtmlReportWriter::RunStep(CVozevevaApp& app, RunWindow window) {
    // A step's charts are drawn on the chart workers while the next steps write their pages; every
    // chart is written, and its failure noted, before the report's last step ends.
    if (GetProcessingState().ReportStep == 0) Reset();
    chartSettings_ = std::make_shared<const Preferences>(GetPreferences());
    // The stamp is read here for every chart this step hands to the workers.
    PrepareChartStamp();
    inStep_ = true;
    const int next = RunStepCharts(app, window);
    inStep_ = false;
    if (next >= 19) {
        SettleCharts();
        // Those drawn ahead that this report did not take.
        DropPreparedCharts();
    }
    return next;
}

CHtmlReportWriter::~CHtmlReportWriter() {
    // The drawings still waiting refer to this writer.
    SettleChartFiles();
}

int CHtmlReportWriter::RunStepCharts(CVozevevaApp& app, RunWindow window) {
    app_ = &app;
    const int step = GetProcessingState().ReportStep;
    CRunDisplay* display = app.GetRunDisplay();
    const std::string status = RunListText(29970, 7);
    if (window == RunWindow::Main) {
        if (app.LastStatus() != status) app.ShowStatusString(status);
    } else if (display) {
        display->SetStatusText(window, 2, status);
    }
    if (display) {
        display->ShowProgress(window, true);
        display->SetProgress(window, std::clamp(step, 0, 20) * 100 / 20, 100);
    }
    const Preferences& prefs = GetPreferences();
    auto on = [&prefs](size_t a, size_t b) { return prefs.IsOn(a) && prefs.IsOn(b); };
    auto protocol = [&](int index, int next, int (CHtmlReportWriter::*write)()) {
        if (WritesProtocolPage(kHtmlProtocols[index])) (this->*write)();
        return next;
    };
    switch (step) {
        case 0:
            CreateReportFolders();
            SetImagePath();
            if (!folderFailed_) {
                std::string error;
                if (!ExportReportAssets(&error)) Fail(error);
            }
            // After the pictures above: the workers' files go to the same folder.
            QueueLaterPagesCharts();
            WriteSummaryPage();
            return 1;
        case 1: return protocol(0, 2, &CHtmlReportWriter::WriteMainProtocolPage);
        case 2: return protocol(2, 3, &CHtmlReportWriter::WriteVoicePage);
        case 3: return protocol(1, 4, &CHtmlReportWriter::WriteHttpPage);
        case 4: return protocol(3, 5, &CHtmlReportWriter::WritePop3Page);
        case 5: return protocol(4, 6, &CHtmlReportWriter::WriteImap4Page);
        case 6: return protocol(5, 7, &CHtmlReportWriter::WriteSmtpPage);
        case 7: return protocol(6, 8, &CHtmlReportWriter::WriteNntpPage);
        case 8: return protocol(7, 9, &CHtmlReportWriter::WriteFtpPage);
        case 9: return protocol(8, 10, &CHtmlReportWriter::WriteCifsPage);
        case 10: return protocol(9, 11, &CHtmlReportWriter::WriteFingerPage);
        case 11: return protocol(10, 12, &CHtmlReportWriter::WriteLdapPage);
        case 12: return protocol(11, 13, &CHtmlReportWriter::WriteGatewayPage);
        case 13:
            if (on(pref::Actions, pref::StatControlOutPut)) WriteStatControlPage();
            return 14;
        case 14:
            // Loading the flag table again updates the same entries.
            if (on(pref::ActivityByIp, pref::IPActivityOutPut) && Analysis().IpAddressTable.GetCount() > 0) {
                LoadCountryFlagTable();
            }
            WriteIpStatisticsPage();
            return 15;
        case 15:
            if (WritesOrgUnitPage()) WriteOrgUnitPage();
            return 16;
        case 16:
            if (on(pref::UsersDailyActivity, pref::UserActivityOutPut)) WriteUserActivityPage();
            return 17;
        case 17:
            if (on(pref::LoginDetails, pref::HourlyActivityOutPut)) {
                WriteHourlyPage();
                WriteMonthlyPage();
                WriteWeeklyPage();
            }
            return 18;
        case 18:
            if (display && display->HasWindow(RunWindow::Main)) display->ShowProgress(RunWindow::Main, false);
            // The counts of a large run are not kept past its report.
            loginCounts_ = {};
            unitUsers_ = {};
            loginCountsBuilt_ = false;
            return 19;
        default: return 19;
    }
}

int CHtmlReportWriter::CreateReportFolders() {
    std::string error;
    outputFolder_.clear();
    folderFailed_ = false;
    if (!WriteDatedReportFile(std::string(), std::string_view(), &outputFolder_, &error)) {
        outputFolder_.clear();
        folderFailed_ = true;
        Fail(error);
        // No chart drawn ahead has a folder to go to.
        DropPreparedCharts();
        return 0;
    }
    for (const std::string& sub : {JoinPath(outputFolder_, "Images"), JoinPath(JoinPath(outputFolder_, "Images"), "world")}) {
        struct stat st {};
        // A folder that is a link would take the charts to wherever it points.
        const bool linked = ::lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (linked || !MakeFolderPath(sub, 0755)) {
            folderFailed_ = true;
            Fail("The report folder " + sub +
                 (linked ? " is a symbolic link; the report is not written through it." : " could not be made."));
            outputFolder_.clear();
            DropPreparedCharts();
            return 0;
        }
    }
    whois_ = WhoisSearchPrefix();
    return 1;
}

bool CHtmlReportWriter::CopyImageFolder() {
    const Preferences& prefs = GetPreferences();
    std::string reportImages = JoinPath(prefs.GetText(pref::ReportFolder), "Images");
    CReportController::CopyFolderFiles(programImages_, reportImages, "*.png");
    CReportController::CopyFolderFiles(programImages_, reportImages, "*.gif");
    CReportController::CopyFolderFiles(programImages_, reportImages, "style.css");
    if (prefs.GetInt(pref::IPActivityOutPut) == 1) {
        programImages_ = JoinPath(programImages_, "world");
        reportImages = JoinPath(reportImages, "world");
        // A report that holds the whole set of flags already is not copied to again.
        if (CReportController::CountFolderFiles(reportImages, "*.png") <= 248) {
            CReportController::CopyFolderFiles(programImages_, reportImages, "*.png");
        }
    }
    return true;
}

void CHtmlReportWriter::SetImagePath() {
    // Nothing in a report reads the program's own image folder; it is kept for what asks for it.
    programImages_ = JoinPath(GetProgramFolder(), "Images");
    programImagesUrl_ = "file://" + programImages_;
}

// --- The IP address and organisational-unit pages

int CHtmlReportWriter::WriteIpStatisticsPage() {
    std::string page = GetPageHeader();
    AppendTopAnchor(page);
    AppendMainTitle(page, "IP Statistics Report");
    AppendIpAddressTable(page, "ip");
    AppendPageFooter(page);
    if (!folderFailed_ && !outputFolder_.empty()) {
        std::string error;
        if (!ExportCountryFlags(&error)) Fail(error);
    }
    WritePage(20, std::move(page));
    return 1;
}

int CHtmlReportWriter::WriteOrgUnitPage() {
    std::string page;
    StartPage(page, 26);
    AppendMainTitle(page, "Organizational Unit Report");
    AppendOrgUnitTable(page, "ou");
    AppendPageFooter(page);
    WritePage(26, std::move(page));
    return 1;
}

CHtmlReport& GetHtmlReport() {
    static CHtmlReport report;
    return report;
}

void InstallHtmlReportHooks() {
    EngineHooks hooks = GetEngineHooks();
    if (hooks.reportStep != &HtmlReportStep) {
        gPreviousReportStep = hooks.reportStep;
        hooks.reportStep = &HtmlReportStep;
    }
    if (hooks.clearRunTables != &ClearHtmlRunTables) {
        gPreviousClearRunTables = hooks.clearRunTables;
        hooks.clearRunTables = &ClearHtmlRunTables;
    }
    if (hooks.reportFollows != &PrepareHtmlReport) {
        gPreviousReportFollows = hooks.reportFollows;
        hooks.reportFollows = &PrepareHtmlReport;
    }
    SetEngineHooks(hooks);
}
