// The HTML report writer: the step driver that state 9 calls once per idle step, the page set with
// each step's gate, and every page and fragment operation. A run's pages, charts, style sheet,
// icons and flags all go into one output folder (the report folder, or this run's dated folder),
// with "Images/" and "Images/world/" inside it, so that each report is self-contained.
//
//     InstallHtmlReportHooks();   // once at start-up: state 9 then writes HTML for "Report" 1
//
// Pages are growing strings: each starts as a copy of the run's cached header, fragments are
// appended, and the footer ends it; every line ends with a carriage return alone. The pages that
// list every user (the protocol pages and the units' page) hand what they hold to their file in
// pieces of a megabyte as their tables grow, so that they never stand whole in memory. Outside values
// (user ids, units, file names, addresses, action names, countries, versions) are HTML-escaped
// and made valid UTF-8 before they reach a template; link parts are URL-encoded.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/run_display.h"
#include "data/report_dated_file.h"

class CVozevevaApp;
struct Preferences;

// One access protocol as the report shows it.
struct HtmlProtocol {
    const char* label;        // the access-method row's label and the services column
    int pageEntry;            // entry of the page-name list 29992
    const char* page;         // the page file (lower case)
    const char* title;        // the page's main title
    int32_t flag;             // the login events' protocol bit
    int code;                 // service code of the period tables and charts
    int hourBlock;            // block of AnalysisState.HourlyLogins
    int fileBlock;            // block of the files' weekday and month counters
    int fileSlot;             // slot of the files' AccessLogins
    int runCount;             // slot of AnalysisState.ProtocolLogins
    size_t protocolSwitch;    // the protocol's settings switch
};
// The twelve protocols in the order of the access-method table (the run-wide count order).
extern const HtmlProtocol kHtmlProtocols[12];
const HtmlProtocol* HtmlProtocolOfCode(int code);
// The chart file of a service code: kind 0 hourly, 1 weekday, 2 month (the chart catalogue's names).
std::string ServiceChartFile(int code, int kind);

// A user's ID in the run's user ID table ("" for an index outside it).
std::string_view UserIdText(int32_t user);

// The report asset files of the 'PNGf' resources 29125 + i.
struct ReportAssetRow {
    int32_t pictureId;
    const char* fileName;
};
extern const ReportAssetRow ReportAssetTable[25];

// Sorting order of the top-ten records: a record holds its count in its second 32-bit field; true
// when b's count is smaller than a's.
struct CountRecord {
    int32_t user;
    int32_t count;
};
bool CompareCountsDescending(const CountRecord& a, const CountRecord& b);

class CHtmlReportWriter {
public:
    CHtmlReportWriter() = default;
    virtual ~CHtmlReportWriter();

    // --- Frame and common fragments
    virtual int CreateReportFolders();
    virtual std::string BuildPageHeader();
    virtual std::string& AppendPageFooter(std::string& page);
    virtual const std::string& GetPageHeader();
    virtual std::string& AppendSubTitle(std::string& page, std::string_view title, std::string_view anchor);
    virtual int RunStep(CVozevevaApp& app, RunWindow window);
    virtual std::string& AppendHourlyTable(std::string& page, int code, std::string_view section);
    virtual std::string& AppendWeeklyTable(std::string& page, int code, std::string_view section);
    virtual std::string& AppendMonthlyTable(std::string& page, int code, std::string_view section);
    virtual std::string& AppendImage(std::string& page, std::string_view fileName);
    virtual std::string& AppendCollapsibleImage(std::string& page, std::string_view fileName, std::string_view imageId);
    virtual std::string& AppendSubTitleWithClass(std::string& page, std::string_view title, std::string_view anchor,
                                                 std::string_view section);
    virtual std::string& AppendImageRow(std::string& page, std::string_view fileName);
    virtual std::string& AppendTopAnchor(std::string& page);
    virtual std::string& AppendMainTitle(std::string& page, std::string_view title);
    virtual std::string& AppendTagCountTable(std::string& page, std::string_view section);
    virtual std::string& AppendClientVersionTable(std::string& page, std::string_view section);
    virtual std::string& AppendFileInfoTable(std::string& page);
    virtual std::string& AppendHorizontalRule(std::string& page);
    virtual std::string& AppendSubTitleWithClassAndImage(std::string& page, std::string_view title,
                                                         std::string_view anchor, std::string_view section,
                                                         std::string_view imageId);
    virtual std::string& AppendUserIdTable(std::string& page, int32_t flag, std::string_view section);
    virtual int WriteIpStatisticsPage();
    virtual int WriteOrgUnitPage();
    virtual std::string& AppendIpAddressTable(std::string& page, std::string_view section);
    virtual std::string& AppendOrgUnitTable(std::string& page, std::string_view section);
    virtual std::string& AppendControlTable(std::string& page, int action, std::string_view section);
    virtual int WriteHourlyPage();
    virtual std::string& AppendHourlyServicesTablePart1(std::string& page, std::string_view section);
    virtual std::string& AppendHourlyServicesTablePart2(std::string& page, std::string_view section);
    virtual std::string& AppendWeeklyServicesTablePart1(std::string& page, std::string_view section);
    virtual std::string& AppendWeeklyServicesTablePart2(std::string& page, std::string_view section);
    virtual std::string& AppendTop10Table(std::string& page, int32_t flag, std::string_view section);
    virtual int WriteMonthlyPage();
    virtual std::string& AppendMonthlyServicesTablePart1(std::string& page, std::string_view section);
    virtual std::string& AppendMonthlyServicesTablePart2(std::string& page, std::string_view section);
    virtual std::string& AppendSubTitleWithImageClass(std::string& page, std::string_view title,
                                                      std::string_view anchor, std::string_view imageId);
    virtual int WriteWeeklyPage();
    virtual int WriteSummaryPage();
    virtual int WriteMainProtocolPage();
    virtual int WriteVoicePage();
    virtual int WriteHttpPage();
    virtual int WritePop3Page();
    virtual int WriteImap4Page();
    virtual int WriteSmtpPage();
    virtual int WriteNntpPage();
    virtual int WriteFtpPage();
    virtual int WriteCifsPage();
    virtual int WriteFingerPage();
    virtual int WriteLdapPage();
    virtual int WriteGatewayPage();
    virtual int ReplaceTag(std::string& buffer, std::string_view tag, std::string_view value);
    virtual std::string& AppendUserIdTablePlain(std::string& page, int32_t flag);
    virtual int WriteStatControlPage();
    virtual void SetImagePath();
    virtual std::string& AppendLoginUserList(std::string& page, int32_t fileIndex, int32_t flag);
    virtual void DoNothing() {}

    int WriteUserActivityPage();

    // --- The run
    // The run whose report this is (status texts, failures, the summary's path); null in tests
    // that call the pages directly.
    void SetApp(CVozevevaApp* app) { app_ = app; }
    // Draws the charts that QueueLaterPagesCharts would queue into memory on the chart workers,
    // before the report starts (while the analysis is saved): the report's first step writes those
    // drawn with the settings it sees, and draws the others itself.
    void PrepareCharts();
    // Forgets the charts drawn ahead (a new analysis).
    void DropPreparedCharts();
    // Forgets what one report gathered: the output folder, the first failure, the charts drawn.
    void Reset();
    // The folder of this report's pages, "" before step 0 or when it could not be made.
    const std::string& OutputFolder() const { return outputFolder_; }
    std::string ImagesFolder() const;
    // The first failure of this report ("" when none).
    const std::string& FirstFailure() const { return failure_; }
    // The page file name of entry 1 to 29 of list 29992 ("" outside): the built-in name, which the
    // navigation and the access-method rows link, whatever a localisation file lists.
    static std::string PageName(int entry);
    // Writes a finished page under its name into the output folder; false when it failed (noted).
    // A page begun with StartPage has its last piece written and its file renamed into place.
    bool WritePage(int entry, std::string&& page);
    // Begins a page that may grow large: `page` becomes a copy of the header, and its file is
    // opened so that its large tables hand the page to the file in pieces as they grow (a page of a
    // million users then never stands whole in memory). Without a file the page grows whole.
    void StartPage(std::string& page, int entry);
    // Writes out and empties the page begun with StartPage once it holds a piece's worth.
    void FlushLargePage(std::string& page) {
        if (&page == streamPage_ && page.size() >= pagePiece_) WritePagePiece(page);
    }
    // The size of those pieces (0: the usual megabyte); tests make it small.
    void SetPagePieceBytes(size_t bytes) { pagePiece_ = bytes > 0 ? bytes : kPagePiece; }
    // Room for `bytes` more in a page: a page written in pieces needs no more than a piece.
    void ReservePage(std::string& page, size_t bytes);
    // Whether this report writes a protocol's page, and the units' page.
    bool WritesProtocolPage(const HtmlProtocol& p) const;
    bool WritesOrgUnitPage() const;
    // The program image folder and its file URL as SetImagePath recorded them.
    const std::string& ProgramImageFolder() const { return programImages_; }
    // Copies the program image folder's PNG and GIF files and style.css into the report folder's
    // Images/, and with the IP page on its world/ flags unless the report's world/ holds more than
    // 248; the program image folder kept then names its world/. True. The report itself exports
    // its assets from the program's resources instead and never calls this.
    bool CopyImageFolder();
    // A diagnostic the report does not use: each asset's 'PICT' picture converted to PNG, its
    // palette logged to "log.txt" in the current folder (white moved to entry 0 and made
    // transparent), and the converted PNG written into the report folder's Images/. True.
    bool ConvertAssetPictures();

private:
    static constexpr size_t kPagePiece = size_t{1} << 20;
    void WritePagePiece(std::string& page);
    int WriteProtocolPage(int index);
    std::string& AppendPeriodSections(std::string& page, int code);
    int WritePeriodPage(int kind);
    void Fail(const std::string& text);
    // Draws a chart unless this report drew it already; a chart file that is not there afterwards
    // is a failure. Within a step it is drawn on a chart worker after the call returns: `draw`
    // holds copies of what it draws, never references to the caller's locals.
    void DrawChartOnce(const std::string& fileName, std::function<void()> draw);
    // Takes a chart drawn ahead for this report (written now, or by its worker once drawn); false
    // when there is none of that name drawn with these settings.
    bool ClaimPreparedChart(const std::string& fileName);
    // Waits for the chart files drawn and the pages written since the last call and notes a missing
    // chart or a page not written as a failure.
    void SettleCharts();
    int RunStepCharts(CVozevevaApp& app, RunWindow window);
    void DrawHourlyChart(int code, const int32_t* counts);
    // The hourly (kind 0), weekly (1) or monthly (2) chart of a protocol code, and an action's
    // hourly chart, each drawn once.
    void DrawPeriodChart(int code, int kind);
    void DrawControlChart(int action);
    // The charts of the control and period pages, the report's most, handed to the chart workers
    // when the report starts, so that they are drawn while the other pages are written; each page
    // then finds its charts drawn.
    void QueueLaterPagesCharts();
    void WriteHourlyChart(int code, const int32_t* counts);
    bool ChartPresent(const std::string& fileName) const;
    // Logins per protocol (the order of kHtmlProtocols) and user, made in one walk of the events.
    const std::vector<std::vector<int32_t>>& LoginCounts();
    // Per file, the (unit, user) pairs of its logins, each once, by unit and then user; made by
    // the same walk as the counts.
    const std::vector<std::pair<int32_t, int32_t>>& UnitUsersOf(int32_t file);

    CVozevevaApp* app_ = nullptr;
    std::string outputFolder_;
    bool folderFailed_ = false;
    std::string failure_;
    std::set<std::string> chartsDrawn_;
    // Handed to the chart workers, their files not yet looked for.
    std::vector<std::string> chartsWaiting_;
    // Pages handed to the chart workers to be written, and how that went.
    struct PageWritten {
        int entry = 0;
        std::string path;
        bool ok = false;
        std::string error;
    };
    std::vector<std::shared_ptr<PageWritten>> pagesWaiting_;
    bool inStep_ = false;
    // The settings as the present step saw them, which its charts are drawn with.
    std::shared_ptr<const Preferences> chartSettings_;
    // The charts drawn ahead of the report (shared with the workers drawing them), and whether
    // DrawChartOnce is drawing ahead.
    struct PreparedCharts;
    std::shared_ptr<PreparedCharts> prepared_;
    bool preparing_ = false;
    std::vector<std::vector<int32_t>> loginCounts_;
    bool loginCountsBuilt_ = false;
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> unitUsers_;
    std::string programImages_;
    std::string programImagesUrl_;
    // The page begun with StartPage, its file and the folder it went to.
    std::string* streamPage_ = nullptr;
    size_t pagePiece_ = kPagePiece;
    CReportFile streamFile_;
    std::string streamFolder_;
    std::string whois_;
};

// The class of the application's HTML report object.
class CHtmlReport : public CHtmlReportWriter {};
CHtmlReport& GetHtmlReport();

// Writes the report assets (25 pictures, the two backgrounds and "style.css") into the run's
// report folder's "Images/"; false when a file could not be written or a picture is missing.
bool ExportReportAssets(std::string* error);
// Writes the flag of every country the IP table showed into "Images/world/": the country's own
// picture, or the "Unknown" picture for a code without one. False when a file could not be written.
bool ExportCountryFlags(std::string* error);
// Diagnostics nothing calls: PrintImagePalette prints a GD image's colour table to the debug
// output; DumpAssetPalettes logs to "log.txt" in the current folder the palettes of
// "iconhourly.gif" there and of each asset's 'PICT' picture converted to PNG (again after white
// is made transparent), writes the converted PNG into the report folder's Images/ and, re-encoded
// by GD with white transparent, as "2_" followed by its name. True.
struct gdImageStruct;
void PrintImagePalette(gdImageStruct* image);
bool DumpAssetPalettes();
// Writes bytes whole as `name` (such as "Images/x.png") inside the run's report folder; false with
// the error text when it failed.
bool WriteReportFile(const std::string& name, const void* data, size_t size, std::string* error);
// Loads the 244 country rows into CountryFlagTable (again: the same entries).
void LoadCountryFlagTable();

// Installs the HTML branch of the report state ("Report" 1) into the engine's hooks, keeping the
// hooks others installed, and the chart folder of the report's run.
void InstallHtmlReportHooks();

// The current local time in seconds since 1904 for the main titles; tests set a fixed one (null:
// the system clock).
void SetHtmlReportClock(uint32_t (*now)());
uint32_t HtmlReportNow();
// The whois search prefix ("" when off): [QNSetup] WhoisSearch of the settings file, used only
// when it starts "https://" or "http://". Read at each report's step 0.
std::string WhoisSearchPrefix();
