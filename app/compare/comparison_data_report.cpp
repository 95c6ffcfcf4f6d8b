// The "Data Report" of one protocol over the two sides (form 1134): the saved "Frequent Users"
// tables of both files, the users with logins on each side, the hourly activity table and its
// two-series chart, with the text builders the table tool prints too.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <strings.h>

#include "compare/comparison_files.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_tables.h"
#include "core/code_tables.h"
#include "core/status_texts.h"
#include "core/table_lookups.h"
#include "data/qnl_format.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "output/chart.h"
#include "output/chart_pixels.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"
#include "viewer/control_text.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

constexpr int16_t kLeftFrequentHost = 3500, kRightFrequentHost = 1001, kLoginUserIdHost = 1100, kHourlyHost = 1003;
constexpr int16_t kLeftFrequentGroup = 1004, kRightFrequentGroup = 1005, kHourlyChartBox = 1030;
constexpr int32_t kDataReportIcon = 11002;

// The name of a side's saved file, as its window titles show it.
std::string SideFileName(int side) {
    const std::string& path = GetComparisonFile(side).path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetWindowTitle(CWind* window, const std::string& text) {
    unsigned char title[256];
    BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetTitle(title);
}

// Whether a side's name stands for all its files. No file analysis bears that name, and a side's
// first file may hold none of a protocol's logins (a web or voice log sorted first): such a side
// shows its run-wide hours, all its files' users and its saved "All Files" table.
bool CoversAllFiles(const std::string& name) { return name == report::kAllFiles; }

// The side's 24 counts of a protocol: for "All Files" the run-wide block of the side's analysis,
// else those of its first file analysis named as the side is; false (counts 0) when there is no
// such record or the protocol has no hourly block.
bool SideHourCounts(const AnalysisDataSet& side, const std::string& name, int32_t protocolIndex, int32_t counts[24]) {
    std::fill(counts, counts + 24, 0);
    const report::ProtocolSlots slots = report::SlotsOf(protocolIndex);
    if (CoversAllFiles(name)) {
        if (!side.state || slots.runHourBlock < 0 || slots.runHourBlock >= kProtocolBlocks) return false;
        std::copy(side.state->HourlyLogins[slots.runHourBlock], side.state->HourlyLogins[slots.runHourBlock] + 24,
                  counts);
        return true;
    }
    if (!side.fileAnalyses || slots.fileBlock < 0 || slots.fileBlock >= kProtocolBlocks) return false;
    for (const FileAnalysis& fa : *side.fileAnalyses) {
        const std::string recordName(fa.Name, strnlen(fa.Name, sizeof fa.Name));
        if (recordName.size() != name.size() || strncasecmp(recordName.c_str(), name.c_str(), name.size()) != 0)
            continue;
        std::copy(fa.HourlyLogins[slots.fileBlock], fa.HourlyLogins[slots.fileBlock] + 24, counts);
        return true;
    }
    return false;
}

// The file index whose users and saved table a side shows: -1 (every file) for a side of several
// files, else its one file's index.
int32_t SideFileIndex(const AnalysisDataSet& side) {
    if (!side.inputFileNames || side.inputFileNames->size() != 1) return -1;
    return side.inputFileNames->begin()->first;
}

}  // namespace

// ---- Builders

bool ComparisonCodeRow(int32_t code, ComparisonProtocolRow* row) {
    *row = ComparisonProtocolRow{};
    return CopyNamedRowByCode(code, ComparisonProtocolTable, row) != 0 && row->name;
}

uint32_t ComparisonProtocolFlag(int32_t code) {
    switch (code) {
        case 1900: return 0x2;
        case 1901: return 0x10000;
        case 1902: return 0x4000;
        case 1903: return 0x20000;
        case 1904: return 0x40000;
        case 1905: return 0x100000;
        case 1906: return 0x200000;
        case 1907: return 0x80000;
        case 1908: return 0x8000000;
        case 1909: return 0x2000000;
        case 1910: return 0x4000000;
        case 1911: return 0x400000;
        default: return 0;
    }
}

bool CollectProtocolLoginUsers(const AnalysisDataSet& side, std::vector<std::string>* out, int32_t fileIndex,
                               uint32_t protocolFlag) {
    out->clear();
    const int32_t flags = static_cast<int32_t>(protocolFlag);
    if (fileIndex >= 0) {
        CollectUserNames(side, out, flags, fileIndex);
        return !out->empty();
    }
    if (!side.inputFileNames) return false;
    // Every file: each user once, in the order first met.
    std::set<std::string> seen;
    for (const auto& [index, name] : *side.inputFileNames) {
        NameList names;
        CollectUserNames(side, &names, flags, index);
        for (std::string& n : names)
            if (seen.insert(n).second) out->push_back(std::move(n));
    }
    return !out->empty();
}

std::string BuildLoginUserIdText(const AnalysisDataSet& left, const AnalysisDataSet& right, int32_t code) {
    const uint32_t flag = ComparisonProtocolFlag(code);
    NameList l, r;
    CollectProtocolLoginUsers(left, &l, SideFileIndex(left), flag);
    CollectProtocolLoginUsers(right, &r, SideFileIndex(right), flag);
    return BuildNamePresenceTable(l, r);
}

std::string BuildHourlyActivityText(const AnalysisDataSet& left, const std::string& leftName,
                                    const AnalysisDataSet& right, const std::string& rightName,
                                    int32_t protocolIndex, int32_t leftCounts[24], int32_t rightCounts[24]) {
    SideHourCounts(left, leftName, protocolIndex, leftCounts);
    SideHourCounts(right, rightName, protocolIndex, rightCounts);
    float leftTotal = 0, rightTotal = 0;
    for (int h = 0; h < 24; ++h) {
        leftTotal += static_cast<float>(leftCounts[h]);
        rightTotal += static_cast<float>(rightCounts[h]);
    }
    auto percent = [](int32_t count, float total) -> double {
        if (total == 0) return 0.0;
        return static_cast<double>(static_cast<float>(static_cast<float>(count) * 100.0f / total));
    };
    std::string text;
    char row[160];
    for (int h = 0; h < 24; ++h) {
        std::snprintf(row, sizeof row, "%.2d:%.2d\t%d\t%.02f %%\t%d\t%.02f %%\r", h, h + 1, leftCounts[h],
                      percent(leftCounts[h], leftTotal), rightCounts[h], percent(rightCounts[h], rightTotal));
        text += row;
    }
    return text;
}

// ---- Form 1134

int CComparisonReportWindow::OpenView(int32_t code) {
    OpenForm(kDataReportForm, -1, 0, 0, -1, 0, 0, nullptr);
    CForm* form = GetForm();
    if (form) form->SetSizing(0, 0);
    if (!form || !GetHWND()) return 0;
    ComparisonProtocolRow row{};
    ComparisonCodeRow(code, &row);
    SetWindowTitle(this, std::string(row.name ? row.name : "") + " Comparison Report");
    CReportWindows::SetWindowIcon(this, kDataReportIcon);
    Show();
    BringToFront();
    ShowUserIdComparison(code);
    ShowLoginTables(code);
    ShowHourlyActivity(code);
    return 0;
}

CZwtPane* CComparisonReportWindow::FillSavedTablePane(int16_t hostId, const std::string& path, FourCC tag,
                                                      std::vector<ComparisonColumn> columns, bool shown,
                                                      int16_t fileIndex) {
    if (columns.empty())
        for (int i = 0; i < 3; ++i) columns.push_back({i, 100, RunListText(1586, i + 1), 8, 0});
    // Read-only and bounds-checked: a file moved, replaced or damaged since loading gives no table.
    TextTable text = path.empty() ? TextTable() : CReportController::LoadAnalysedResource(path, tag, fileIndex);
    // Saved tables are kept scrambled, as the protocol windows read them; every stored table ends
    // its last row, and one that does not was cut short and shows nothing.
    if (text) ScrambleText(*text);
    if (text && !text->empty() && text->back() != '\r') text.reset();
    return SetupComparisonTablePane(GetForm(), hostId, NewSource(), columns, std::move(text), shown);
}

namespace {

// Both sides' saved tables of a code into the "Frequent Users" hosts, the groups titled with the
// files' names; `columns` empty gives the three full columns.
void FillFrequentUsersPanes(CComparisonReportWindow* window, CComparisonReportForm* form, int32_t code,
                            const std::vector<ComparisonColumn>& columns, bool shown) {
    ComparisonProtocolRow row{};
    ComparisonCodeRow(code, &row);
    SetControlPString(window, kLeftFrequentGroup, SideFileName(kLeftSide));
    SetControlPString(window, kRightFrequentGroup, SideFileName(kRightSide));
    for (int16_t group : {kLeftFrequentGroup, kRightFrequentGroup})
        if (CBox* box = form->FindBox(group)) box->Invalidate(7);
    // A side of several files shows the table its save made for "All Files" (id -1).
    auto tableId = [](int side) {
        return static_cast<int16_t>(SideFileIndex(GetComparisonDataSet(side).Bundle()));
    };
    form->SetLeftFrequentPane(window->FillSavedTablePane(kLeftFrequentHost, GetComparisonFile(kLeftSide).path,
                                                         row.tableCode, columns, shown, tableId(kLeftSide)));
    form->SetRightFrequentPane(window->FillSavedTablePane(kRightFrequentHost, GetComparisonFile(kRightSide).path,
                                                          row.tableCode, columns, shown, tableId(kRightSide)));
}

}  // namespace

int CComparisonReportWindow::ShowLoginTables(int32_t code) {
    if (CComparisonReportForm* form = ComparisonForm()) FillFrequentUsersPanes(this, form, code, {}, true);
    return 1;
}

int CComparisonReportWindow::ShowLoginDurationTable(int32_t code) {
    if (CComparisonReportForm* form = ComparisonForm())
        FillFrequentUsersPanes(this, form, code, {{0, 130, RunListText(1589, 2), 8, 0}}, false);
    return 1;
}

int CComparisonReportWindow::ShowUserIdComparison(int32_t code) {
    CComparisonReportForm* form = ComparisonForm();
    if (!form) return 1;
    // Text columns: the table column's format 1 draws a cell's number as an icon, which would show
    // user ids made of digits, and the counts, as pictures.
    const std::vector<ComparisonColumn> columns{{0, 210, SideFileName(kLeftSide) + " UserID", 8, 0},
                                                {1, 210, SideFileName(kRightSide) + " UserID", 8, 0}};
    const std::string text = BuildLoginUserIdText(GetComparisonDataSet(kLeftSide).Bundle(),
                                                  GetComparisonDataSet(kRightSide).Bundle(), code);
    form->SetLoginUserIdPane(SetupComparisonTablePane(form, kLoginUserIdHost, NewSource(), columns, text, false));
    return 1;
}

int CComparisonReportWindow::ShowHourlyActivity(int32_t code) {
    CComparisonReportForm* form = ComparisonForm();
    if (!form) return 1;
    ComparisonProtocolRow row{};
    ComparisonCodeRow(code, &row);
    int32_t left[24], right[24];
    const std::string text = BuildHourlyActivityText(
        GetComparisonDataSet(kLeftSide).Bundle(), ComparisonSideName(kLeftSide), GetComparisonDataSet(kRightSide).Bundle(),
        ComparisonSideName(kRightSide), row.protocolId, left, right);
    ShowHourlyActivityChart(left, right, row.protocolId);
    std::vector<ComparisonColumn> columns;
    const int items[5] = {1, 2, 3, 2, 3};
    for (int i = 0; i < 5; ++i) columns.push_back({i, 84, RunListText(29972, items[i]), 8, 0});
    form->SetHourlyActivityPane(SetupComparisonTablePane(form, kHourlyHost, NewSource(), columns, text, false));
    return 1;
}

int CComparisonReportWindow::ShowHourlyActivityChart(const int32_t* left, const int32_t* right, int32_t protocolIndex) {
    // The box shows the chart's pixels; its PNG is made only when the box's bytes are asked for.
    const auto chart = ChartForBox();
    chart->CreateImage(450, 420, false);
    PutChartPicture(GetForm(), kHourlyChartBox, chart->DrawDailyComparisonChart(left, right, protocolIndex), chart);
    return 1;
}
