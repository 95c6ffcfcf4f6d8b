// The summary page, the protocol pages and the hourly, weekly and monthly pages, with the period
// tables of one service, the summary tables (platforms, client versions, input files) and the
// services tables; each table that has a chart draws it into the report's image folder.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/preferences.h"
#include "output/chart.h"
#include "output/chart_files.h"
#include "output/html_report.h"
#include "output/html_templates.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"

namespace {

const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Serves as the row labels of the monthly services tables and as the fallback where MonthNameTable
// has no name.
const char* const kMonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                     "July", "August", "September", "October", "November", "December"};

std::string Decimal(int64_t n) { return std::to_string(n); }

// Takes the hour from 0 to 23 and pads it to two digits: 9 gives "09:00 - 09:59".
std::string HourLabel(int h) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:00 - %.2d:59", h, h);
    return text;
}

// "%.02f" and " %"; a zero total gives 0.00 rather than a division by zero.
std::string PercentText(double percent) {
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // becomes 0, as a negative value does.
    if (!(percent > 0.0)) percent = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.02f %%", percent);
    return text;
}

// The service's 24 hourly counters; code 20 adds the twelve blocks up into HourlyLoginTotal.
void HourlyCounts(int code, int32_t out[24]) {
    AnalysisState& a = GetAnalysisState();
    const HtmlProtocol* p = HtmlProtocolOfCode(code);
    if (code == 20) {
        // The loop below adds to these totals, which live in the shared analysis state. Without
        // clearing them first, a second call would count every login twice.
        for (int h = 0; h < 24; ++h) a.HourlyLoginTotal[h] = 0;
        for (int b = 0; b < kProtocolBlocks; ++b) {
            for (int h = 0; h < 24; ++h) a.HourlyLoginTotal[h] += a.HourlyLogins[b][h];
        }
    }
    // Code 20 never uses the protocol pointer; any other code without a protocol gives 24 zeros
    // instead of a read through null.
    for (int h = 0; h < 24; ++h) out[h] = code == 20 ? a.HourlyLoginTotal[h] : (p ? a.HourlyLogins[p->hourBlock][h] : 0);
}

// Sunday to Saturday over every file.
void WeekdayCounts(int code, int32_t out[7]) {
    const HtmlProtocol* p = HtmlProtocolOfCode(code);
    for (int d = 0; d < 7; ++d) out[d] = 0;
    for (const FileAnalysis& f : GetFileAnalyses()) {
        // The per-file weekday arrays use slots 1 to 7, the output 0 to 6: slot 1 lands in out[0],
        // Sunday.
        for (int d = 1; d <= 7; ++d) {
            if (code == 20) {
                out[d - 1] += f.WeekdayTotal[d];
            } else if (p) {
                out[d - 1] += f.WeekdayLogins[p->fileBlock][d];
            }
        }
    }
}

// A file counts all its logins in the month of its last counted record.
void MonthCounts(int code, int32_t out[12]) {
    const HtmlProtocol* p = HtmlProtocolOfCode(code);
    for (int m = 0; m < 12; ++m) out[m] = 0;
    for (const FileAnalysis& f : GetFileAnalyses()) {
        // A file without a valid month is left out of all twelve counts, so the year's sum can be
        // lower than the sum over the files.
        if (f.RecordMonth < 1 || f.RecordMonth > 12) continue;
        int32_t value = 0;
        if (code == 20) {
            // For all services together, every slot of the file is added up.
            for (int32_t c : f.AccessLogins) value += c;
        } else if (p) {
            value = f.AccessLogins[p->fileSlot];
        }
        // A file with month 3 and 40 logins adds 40 to out[2], March.
        out[f.RecordMonth - 1] += value;
    }
}

// The columns of the services tables: part 1 and part 2, with their tags.
struct ServiceColumn {
    // The hourly row templates and the weekly and monthly ones may spell a column's tag
    // differently, so each column carries both. Here only code 1 differs: "<strQn/>" in the hourly
    // rows, "<strQN/>" in the others.
    int code;
    const char* hourTag;
    const char* dayTag;
};
// Part 1 has six codes and part 2 five. Together they are the eleven codes of kPeriodSections in
// the same order, so each column has its chart below the tables.
constexpr ServiceColumn kPart1[6] = {{1, "<strQn/>", "<strQN/>"}, {2, "<strV/>", "<strV/>"},
                                     {3, "<strH/>", "<strH/>"},   {4, "<strP/>", "<strP/>"},
                                     {5, "<strI/>", "<strI/>"},   {6, "<strS/>", "<strS/>"}};
constexpr ServiceColumn kPart2[5] = {{7, "<strN/>", "<strN/>"},    {8, "<strF/>", "<strF/>"},
                                     {17, "<strFi/>", "<strFi/>"}, {18, "<strL/>", "<strL/>"},
                                     {9, "<strG/>", "<strG/>"}};

// The protocol sections of the three period pages.
struct PeriodSection {
    // The code picks the counts and the chart file; the anchor and imageId must each be unique in
    // the table, as all eleven sections stand on one page.
    int code;
    const char* title;
    const char* anchor;
    const char* imageId;
};
constexpr PeriodSection kPeriodSections[11] = {
    {1, "Quillane", "qn", "m1"}, {2, "Voice", "v", "v1"},     {3, "HTTP", "h", "h1"},   {4, "POP3", "p", "p1"},
    {5, "IMAP4", "i", "i1"},     {6, "SMTP", "s", "s1"},      {7, "NNTP", "n", "n1"},   {8, "FTP", "f", "f1"},
    {17, "Finger", "fi", "fi1"}, {18, "LDAP", "l", "l1"},     {9, "Gateway", "g", "g1"},
};

}  // namespace

// --- Period tables of one service

void CHtmlReportWriter::WriteHourlyChart(int code, const int32_t* counts) {
    // Drawn into memory and written under the report's own name for the chart.
    CChart chart;
    chart.CreateImage(620, 290, false);
    // The two branches differ in who writes the file: with false the chart drawing writes it, with
    // true it hands back the PNG in memory and this function writes it.
    if (OnChartWorker()) {
        // A report step's chart worker writes it as every other chart (the same encoder at the same
        // level, so the same bytes), through no memory handle, which is the report thread's.
        chart.DrawServiceHourlyChart(code, counts, false);
        chart.FreeImage();
        return;
    }
    MemHandle png = chart.DrawServiceHourlyChart(code, counts, true);
    chart.FreeImage();
    // Without a handle, or if it cannot be locked, nothing is written.
    if (const void* bytes = png ? LockHandle(png) : nullptr) {
        std::string error;
        WriteReportFile("Images/" + ServiceChartFile(code, 0), bytes, GetHandleLength(png), &error);
        // The lock is released only after the write, which reads straight from the locked bytes.
        UnlockHandle(png);
    }
    // The handle is this function's to free, whether or not the file was written.
    FreeHandle(&png);
}

void CHtmlReportWriter::DrawHourlyChart(int code, const int32_t* counts) {
    // The drawing may run later on a chart worker, when the caller's array is gone. The 24 values
    // are therefore copied into an object the lambda holds by value; capturing the pointer would
    // leave it dangling.
    std::array<int32_t, 24> values;
    std::copy(counts, counts + 24, values.begin());
    // The chart's file name is the key: the period pages ask for the same name through
    // DrawPeriodChart, and the chart is to be drawn once for both.
    DrawChartOnce(ServiceChartFile(code, 0), [this, code, values] { WriteHourlyChart(code, values.data()); });
}

std::string& CHtmlReportWriter::AppendHourlyTable(std::string& page, int code, std::string_view section) {
    page += FillTemplate(htmltpl::kHourlyHead, {{"<strClass/>", section}});
    int32_t counts[24];
    HourlyCounts(code, counts);
    // Table and chart take the same counts, so they agree even if the chart is drawn later.
    DrawHourlyChart(code, counts);
    for (int h = 0; h < 24; ++h) {
        page += FillTemplate(htmltpl::kHourlyRow, {{"<strTime/>", HourLabel(h)}, {"<strCount/>", Decimal(counts[h])}});
    }
    return page += htmltpl::kHourlyEnd;
}

std::string& CHtmlReportWriter::AppendWeeklyTable(std::string& page, int code, std::string_view section) {
    int32_t days[7];
    WeekdayCounts(code, days);
    // Capturing the array by name copies all seven values into the lambda, so it does not depend
    // on this stack frame.
    DrawChartOnce(ServiceChartFile(code, 1), [code, days] {
        // The chart draws into a picture of its own, laid out by the record's default 620 x 290: the
        // record needs no picture of that size.
        CChart chart;
        chart.DrawServiceWeeklyChart(code, days);
    });
    std::string text(htmltpl::kWeeklyTable);
    ReplaceTag(text, "<strClass/>", section);
    // The template has the same tag once per day and each call fills the next one, so the values
    // must go in from Sunday to Saturday.
    for (int d = 0; d < 7; ++d) ReplaceTag(text, "<strCount/>", Decimal(days[d]));
    return page += text;
}

std::string& CHtmlReportWriter::AppendMonthlyTable(std::string& page, int code, std::string_view section) {
    int32_t months[12];
    MonthCounts(code, months);
    DrawChartOnce(ServiceChartFile(code, 2), [code, months] {
        // The chart draws into a picture of its own, laid out by the record's default 620 x 290: the
        // record needs no picture of that size.
        CChart chart;
        chart.DrawServiceMonthlyChart(code, months);
    });
    page += FillTemplate(htmltpl::kMonthlyHead, {{"<strClass/>", section}});
    for (int m = 0; m < 12; ++m) {
        // The name from MonthNameTable wins; the fixed English one is used only where that entry
        // is null.
        const char* label = MonthNameTable[m].name ? MonthNameTable[m].name : kMonthNames[m];
        page += FillTemplate(htmltpl::kMonthlyRow, {{"<strTag/>", label}, {"<strCount/>", Decimal(months[m])}});
    }
    return page += htmltpl::kMonthlyEnd;
}

// --- Summary tables

std::string& CHtmlReportWriter::AppendTagCountTable(std::string& page, std::string_view section) {
    page += FillTemplate(htmltpl::kTagCountHead, {{"<strClass/>", section}});
    // Zeroed in full because the chart is handed all twelve values, while the table may end after
    // fewer rows.
    int32_t counts[12] = {};
    int64_t total = 0;
    const CountRow* rows = PlatformPageTable();
    int n = 0;
    // Rows end at the first null name or after twelve. A row with a name but no counter is kept
    // and shows 0.
    for (; n < 12 && rows[n].name; ++n) {
        counts[n] = rows[n].counter ? *rows[n].counter : 0;
        total += counts[n];
    }
    DrawChartOnce("oschart.png", [counts] {
        CChart chart;
        chart.CreateImage(620, 290, false);
        chart.DrawOsChart(counts, false);
        chart.FreeImage();
    });
    for (int i = 0; i < n; ++i) {
        // 25 logins out of 200 give 12.5, shown as "12.50 %". With no logins at all, every row
        // shows 0.00.
        const double percent = total != 0 ? static_cast<double>(counts[i]) / static_cast<double>(total) * 100.0 : 0.0;
        page += FillTemplate(htmltpl::kTagCountRow, {{"<strTag/>", HtmlValue(rows[i].name)},
                                                     {"<countTag/>", Decimal(counts[i])},
                                                     {"<perTag/>", PercentText(percent)}});
    }
    return page += htmltpl::kTagCountEnd;
}

// The argument is a position in UserIdTable, not the ID itself. A negative position or one past
// the end gives an empty text.
std::string_view UserIdText(int32_t user) {
    const CKeyedTable& users = Analysis().UserIdTable;
    return user >= 0 && user < users.GetCount() ? std::string_view(users.KeyAt(user)) : std::string_view();
}

std::string& CHtmlReportWriter::AppendClientVersionTable(std::string& page, std::string_view section) {
    page += FillTemplate(htmltpl::kClientVersionHead, {{"<strClass/>", section}});
    // Kept across calls, so the row template is prepared once. Values are passed below without tag
    // names, so their order must follow the template: file, user, version.
    static const RowFiller row(htmltpl::kClientVersionRow);
    const AnalysisData& d = Analysis();
    // A rough size for all rows at once, the template plus 32 characters of values each, so a long
    // table does not keep reallocating the page.
    ReservePage(page, d.ClientVersions.Size() * (std::string_view(htmltpl::kClientVersionRow).size() + 32));
    // Many entries can share one input file; its name is looked up and escaped once per file and
    // reused from here.
    std::map<int32_t, std::string> fileTexts;
    std::string userText;
    const std::vector<ClientVersionEntry>& entries = d.ClientVersions.Entries();
    // The order yields positions in the entries vector, so the entries themselves stay where they
    // are.
    for (const uint32_t i : d.ClientVersions.KeyOrder(d.UserIdTable)) {
        const ClientVersionEntry& entry = entries[i];
        auto file = fileTexts.find(entry.file);
        if (file == fileTexts.end()) {
            const char* fileName = GetFileNameByIndex(entry.file);
            file = fileTexts.emplace(entry.file, HtmlValue(fileName ? fileName : "")).first;
        }
        // The buffer is cleared, not recreated, so its memory serves every row.
        userText.clear();
        AppendHtmlValue(userText, UserIdText(entry.user));
        row.Append(page, {file->second, userText, Decimal(entry.version)});
        FlushLargePage(page);
    }
    return page += htmltpl::kClientVersionEnd;
}

std::string& CHtmlReportWriter::AppendFileInfoTable(std::string& page) {
    page += htmltpl::kFileInfoHead;
    for (const auto& [name, file] : Analysis().InputFiles) {
        char size[64];
        // Bytes divided by 1024 x 1024: 1572864 bytes read "1.5 MB".
        std::snprintf(size, sizeof size, "%.01f MB", static_cast<double>(static_cast<float>(file.size) / 1048576.0f));
        const std::string nameText = HtmlValue(name);
        // An empty name becomes a non-breaking space so that the table cell is not left empty.
        page += FillTemplate(htmltpl::kFileInfoRow, {{"<strFileName/>", nameText.empty() ? "&nbsp;" : nameText},
                                                     {"<strSize/>", size},
                                                     {"<strOU/>", file.record.HasOuColumn ? "Enabled" : "Disabled"},
                                                     {"<strIP/>", file.record.HasIpColumn ? "Enabled" : "Disabled"}});
    }
    return page += htmltpl::kFileInfoEnd;
}

// --- Pages

std::string& CHtmlReportWriter::AppendPeriodSections(std::string& page, int code) {
    AppendSubTitleWithClassAndImage(page, "Hourly Statistics", "Hourly", "h", "h1");
    AppendHourlyTable(page, code, "h");
    AppendCollapsibleImage(page, ServiceChartFile(code, 0), "h1");
    AppendHorizontalRule(page);
    AppendSubTitleWithClassAndImage(page, "Weekly Statistics", "weekly", "w", "w1");
    AppendWeeklyTable(page, code, "w");
    AppendCollapsibleImage(page, ServiceChartFile(code, 1), "w1");
    AppendHorizontalRule(page);
    AppendSubTitleWithClassAndImage(page, "Monthly Statistics", "monthly", "m", "m1");
    AppendMonthlyTable(page, code, "m");
    AppendCollapsibleImage(page, ServiceChartFile(code, 2), "m1");
    return AppendHorizontalRule(page);
}

int CHtmlReportWriter::WriteSummaryPage() {
    std::string page = GetPageHeader();
    page += htmltpl::kSummaryAnchorBar;
    AppendMainTitle(page, "Summary");
    AppendFileInfoTable(page);
    AppendHorizontalRule(page);
    AppendSubTitleWithClassAndImage(page, "Access Method", "ac", "a", "a1");
    const AnalysisState& a = GetAnalysisState();
    int32_t counts[12];
    // The total is kept twice: the float serves the percentages, while the printed total needs the
    // integer, because a float holds every whole number exactly only up to 16,777,216.
    float total = 0;
    int64_t totalCount = 0;
    for (int i = 0; i < 12; ++i) {
        // The counter's position comes from the protocol's runCount, not from the row number;
        // counts[] itself follows the order of kHtmlProtocols.
        counts[i] = a.ProtocolLogins[kHtmlProtocols[i].runCount];
        total += static_cast<float>(counts[i]);
        totalCount += counts[i];
    }
    page += htmltpl::kAccessHead;
    // Read with the same index as kHtmlProtocols, so the two tables must keep one order; a null
    // name falls back to the protocol's own label.
    const CountRow* labels = ProtocolSummaryTable();
    for (int i = 0; i < 12; ++i) {
        const HtmlProtocol& p = kHtmlProtocols[i];
        const char* label = labels[i].name ? labels[i].name : p.label;
        const float percent = total != 0 ? static_cast<float>(counts[i]) / total * 100.0f : 0.0f;
        // Only the pages this report writes are linked, under their own (lower-case) names.
        const bool linked = WritesProtocolPage(p);
        page += FillTemplate(linked ? htmltpl::kAccessRow : htmltpl::kAccessRowUnlinked,
                             {{"<aTag/>", linked ? PageName(p.pageEntry) : std::string()},
                              {"<strTag/>", HtmlValue(label)},
                              {"<countTag/>", Decimal(counts[i])},
                              {"<perTag/>", PercentText(percent)}});
    }
    page += FillTemplate(htmltpl::kAccessTotal, {{"<total/>", Decimal(totalCount)}});
    DrawChartOnce("access.png", [counts] {
        CChart chart;
        chart.CreateImage(620, 290, false);
        chart.DrawAccessMethodChart(counts);
        chart.FreeImage();
    });
    AppendCollapsibleImage(page, "access.png", "a1");
    AppendHorizontalRule(page);
    // Code 20 stands for all services added together.
    AppendPeriodSections(page, 20);
    AppendPageFooter(page);
    // The text is moved out, so nothing may use the page after this call.
    WritePage(1, std::move(page));
    return 1;
}

int CHtmlReportWriter::WriteMainProtocolPage() {
    const Preferences& prefs = GetPreferences();
    std::string page;
    // The number must match the one given to WritePage at the end.
    StartPage(page, 8);
    page += htmltpl::kMainProtocolAnchorBar;
    AppendMainTitle(page, "Quillane Report");
    AppendSubTitleWithClassAndImage(page, "OS Statistics", "os", "o", "o1");
    AppendTagCountTable(page, "o");
    AppendCollapsibleImage(page, "oschart.png", "o1");
    AppendHorizontalRule(page);
    if (prefs.IsOn(pref::CliVer)) {
        AppendSubTitleWithClass(page, "Quillane Client Version", "qnver", "qn");
        AppendClientVersionTable(page, "qn");
        AppendHorizontalRule(page);
    }
    if (prefs.IsOn(pref::UsersDailyActivity)) {
        AppendSubTitleWithClass(page, "UserID", "userid", "ui");
        // The fixed flag takes the place of the p.flag that WriteProtocolPage passes for the other
        // protocols.
        AppendUserIdTable(page, 0x2, "ui");
        AppendHorizontalRule(page);
    }
    AppendPeriodSections(page, 1);
    AppendPageFooter(page);
    WritePage(8, std::move(page));
    return 1;
}

// The index is a position in kHtmlProtocols and is not checked; the row supplies the page number,
// title, user flag and service code.
int CHtmlReportWriter::WriteProtocolPage(int index) {
    const HtmlProtocol& p = kHtmlProtocols[index];
    std::string page;
    StartPage(page, p.pageEntry);
    AppendTopAnchor(page);
    AppendMainTitle(page, p.title);
    if (GetPreferences().IsOn(pref::UsersDailyActivity)) {
        AppendSubTitleWithClass(page, "UserID", "userid", "ui");
        AppendUserIdTable(page, p.flag, "ui");
        AppendHorizontalRule(page);
    }
    AppendPeriodSections(page, p.code);
    AppendPageFooter(page);
    WritePage(p.pageEntry, std::move(page));
    return 1;
}

// These numbers are positions in kHtmlProtocols, not service codes: HTTP is 1 here but code 3 in
// kPeriodSections. Reordering that table means changing them.
int CHtmlReportWriter::WriteHttpPage() { return WriteProtocolPage(1); }
int CHtmlReportWriter::WriteVoicePage() { return WriteProtocolPage(2); }
int CHtmlReportWriter::WritePop3Page() { return WriteProtocolPage(3); }
int CHtmlReportWriter::WriteImap4Page() { return WriteProtocolPage(4); }
int CHtmlReportWriter::WriteSmtpPage() { return WriteProtocolPage(5); }
int CHtmlReportWriter::WriteNntpPage() { return WriteProtocolPage(6); }
int CHtmlReportWriter::WriteFtpPage() { return WriteProtocolPage(7); }
int CHtmlReportWriter::WriteCifsPage() { return WriteProtocolPage(8); }
int CHtmlReportWriter::WriteFingerPage() { return WriteProtocolPage(9); }
int CHtmlReportWriter::WriteLdapPage() { return WriteProtocolPage(10); }
int CHtmlReportWriter::WriteGatewayPage() { return WriteProtocolPage(11); }

// --- Hourly, weekly and monthly pages

int CHtmlReportWriter::WritePeriodPage(int kind) {
    static const char* const kTitles[3] = {"Hourly Report", "Weekly Report", "Monthly Report"};
    static const char* const kTables[3] = {"Hourly Table", "Weekly Table", "Monthly Table"};
    static const int kEntries[3] = {16, 27, 28};
    std::string page = GetPageHeader();
    AppendMainTitle(page, kTitles[kind]);
    AppendSubTitleWithClassAndImage(page, kTables[kind], "Hourly", "hy", "hy1");
    if (kind == 0) {
        AppendHourlyServicesTablePart1(page, "hy");
        // Part 1 takes the heading's section class and part 2 its image id, so the one heading
        // names both tables.
        AppendHourlyServicesTablePart2(page, "hy1");
    } else if (kind == 1) {
        AppendWeeklyServicesTablePart1(page, "hy");
        AppendWeeklyServicesTablePart2(page, "hy1");
    } else {
        AppendMonthlyServicesTablePart1(page, "hy");
        AppendMonthlyServicesTablePart2(page, "hy1");
    }
    AppendHorizontalRule(page);
    for (const PeriodSection& s : kPeriodSections) {
        const std::string chart = ServiceChartFile(s.code, kind);
        // A protocol whose page this report did not write has its chart drawn here.
        DrawPeriodChart(s.code, kind);
        AppendSubTitleWithImageClass(page, s.title, s.anchor, s.imageId);
        AppendCollapsibleImage(page, chart, s.imageId);
        AppendHorizontalRule(page);
    }
    AppendPageFooter(page);
    WritePage(kEntries[kind], std::move(page));
    return 1;
}

void CHtmlReportWriter::DrawPeriodChart(int code, int kind) {
    // The counts are taken here; the chart may be drawn on a chart worker.
    std::array<int32_t, 24> counts{};
    if (kind == 0) HourlyCounts(code, counts.data());
    else if (kind == 1) WeekdayCounts(code, counts.data());
    else MonthCounts(code, counts.data());
    // The lambda holds its own copy of the counts, and the file name is the one the service's page
    // uses, so it does not matter which page asks first.
    DrawChartOnce(
        ServiceChartFile(code, kind),
        [this, kind, code, counts] {
            CChart record;
            // The hourly case makes a chart record of its own inside WriteHourlyChart; the local
            // record serves only the other two kinds.
            if (kind == 0) WriteHourlyChart(code, counts.data());
            else if (kind == 1) record.DrawServiceWeeklyChart(code, counts.data());
            else record.DrawServiceMonthlyChart(code, counts.data());
            record.FreeImage();
        });
}

// Asks ahead for the charts of pages that come later, under the names those pages will use. The
// counts are read at this moment, so the analysis must be complete before the call.
void CHtmlReportWriter::QueueLaterPagesCharts() {
    const Preferences& prefs = GetPreferences();
    // The same pair of settings gates the Actions entry in the navigation.
    if (prefs.IsOn(pref::Actions) && prefs.IsOn(pref::StatControlOutPut)) {
        for (int action = 0; action < Analysis().RunActionTable.GetCount(); ++action) DrawControlChart(action);
    }
    if (prefs.IsOn(pref::LoginDetails) && prefs.IsOn(pref::HourlyActivityOutPut)) {
        for (int kind = 0; kind < 3; ++kind) {
            // Three kinds times eleven sections: up to 33 charts.
            for (const PeriodSection& s : kPeriodSections) DrawPeriodChart(s.code, kind);
        }
    }
}

int CHtmlReportWriter::WriteHourlyPage() { return WritePeriodPage(0); }
int CHtmlReportWriter::WriteWeeklyPage() { return WritePeriodPage(1); }
int CHtmlReportWriter::WriteMonthlyPage() { return WritePeriodPage(2); }

namespace {

// One services table: head, a row per label with each column's count, the end.
template <size_t N, typename Count>
void AppendServices(std::string& page, std::string_view section, const char* head, const char* row, const char* end,
                    const char* labelTag, const ServiceColumn (&columns)[N], bool hourTags, int rows,
                    const char* const* labels, Count count) {
    // The count function is called with a service code and a zero-based row, and must turn the row
    // into its own array's index.
    page += FillTemplate(head, {{"<strClass/>", section}});
    for (int r = 0; r < rows; ++r) {
        std::string text(row);
        // Null labels mean the rows are hours; otherwise the array must hold at least as many
        // names as there are rows.
        ReplaceTagText(text, labelTag, labels ? std::string(labels[r]) : HourLabel(r));
        for (const ServiceColumn& c : columns) ReplaceTagText(text, hourTags ? c.hourTag : c.dayTag, Decimal(count(c.code, r)));
        page += text;
    }
    page += end;
}

// A code without a protocol gives 0, so its column still shows a number instead of a raw tag.
int32_t HourCount(int code, int h) {
    const HtmlProtocol* p = HtmlProtocolOfCode(code);
    return p ? GetAnalysisState().HourlyLogins[p->hourBlock][h] : 0;
}

int64_t DaySum(int code, int d) {
    const HtmlProtocol* p = HtmlProtocolOfCode(code);
    int64_t sum = 0;
    if (p) {
        // The row counts from 0 and the array from 1: row 0 reads slot 1, Sunday. This is the same
        // field WeekdayCounts reads for the chart.
        for (const FileAnalysis& f : GetFileAnalyses()) sum += f.WeekdayLogins[p->fileBlock][d + 1];
    }
    return sum;
}

int64_t MonthSum(int code, int m) {
    const HtmlProtocol* p = HtmlProtocolOfCode(code);
    int64_t sum = 0;
    if (p) {
        // Row 0 reads slot 1, January. The source is MonthlyLogins, whereas MonthCounts, used for
        // the charts, puts a file's AccessLogins under its RecordMonth; a change to one does not
        // carry over to the other.
        for (const FileAnalysis& f : GetFileAnalyses()) sum += f.MonthlyLogins[p->fileBlock][m + 1];
    }
    return sum;
}

}  // namespace

std::string& CHtmlReportWriter::AppendHourlyServicesTablePart1(std::string& page, std::string_view section) {
    // No labels are passed, so the 24 rows get their texts from HourLabel, and the flag selects
    // the hourTag spelling.
    AppendServices(page, section, htmltpl::kHourlyServices1Head, htmltpl::kHourlyServices1Row, htmltpl::kServicesEnd2,
                   "<strTime/>", kPart1, true, 24, nullptr, HourCount);
    return page;
}

std::string& CHtmlReportWriter::AppendHourlyServicesTablePart2(std::string& page, std::string_view section) {
    AppendServices(page, section, htmltpl::kHourlyServices2Head, htmltpl::kHourlyServices2Row, htmltpl::kServicesEnd2,
                   "<strTime/>", kPart2, true, 24, nullptr, HourCount);
    return page;
}

std::string& CHtmlReportWriter::AppendWeeklyServicesTablePart1(std::string& page, std::string_view section) {
    // Seven rows to match the seven names; the false flag selects the dayTag spelling, which the
    // monthly tables use too.
    AppendServices(page, section, htmltpl::kWeeklyServices1Head, htmltpl::kWeeklyServices1Row, htmltpl::kServicesEnd1,
                   "<strWeek/>", kPart1, false, 7, kWeekdayNames, DaySum);
    return page;
}

std::string& CHtmlReportWriter::AppendWeeklyServicesTablePart2(std::string& page, std::string_view section) {
    AppendServices(page, section, htmltpl::kWeeklyServices2Head, htmltpl::kWeeklyServices2Row, htmltpl::kServicesEnd2,
                   "<strWeek/>", kPart2, false, 7, kWeekdayNames, DaySum);
    return page;
}

std::string& CHtmlReportWriter::AppendMonthlyServicesTablePart1(std::string& page, std::string_view section) {
    // Twelve rows labelled from the fixed English names; MonthNameTable is not consulted here,
    // unlike in AppendMonthlyTable.
    AppendServices(page, section, htmltpl::kMonthlyServices1Head, htmltpl::kMonthlyServices1Row, htmltpl::kServicesEnd1,
                   "<strMonth/>", kPart1, false, 12, kMonthNames, MonthSum);
    return page;
}

std::string& CHtmlReportWriter::AppendMonthlyServicesTablePart2(std::string& page, std::string_view section) {
    // This part's row labels the month through the weekday tag.
    AppendServices(page, section, htmltpl::kMonthlyServices2Head, htmltpl::kMonthlyServices2Row, htmltpl::kServicesEnd2,
                   "<strWeek/>", kPart2, false, 12, kMonthNames, MonthSum);
    return page;
}
