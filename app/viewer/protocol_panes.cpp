// The protocol report windows' shared panes and read-outs: activity pane and chooser, hits
// summary, hourly hover read-out, login-details pane.
#include "viewer/protocol_panes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "data/qnl_format.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "output/chart.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/pane_box.h"
#include "windows/timer_task.h"

namespace protocolpanes {

namespace {

constexpr const char* kAllFiles = "All Files";
constexpr int16_t kTabGroup = 1010;
constexpr int16_t kHoverBox = 3000;

void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form ? form->FindBox(id) : nullptr) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

// The plot area of a chart of the picture box's size, in form coordinates.
bool PlotArea(CBox* picture, RECT* plot) {
    if (!picture) return false;
    const RECT& r = picture->AbsoluteRect();
    CChart chart;
    chart.width = r.right - r.left;
    chart.height = r.bottom - r.top;
    if (chart.width <= 0 || chart.height <= 0) return false;
    chart.ComputeLayout();
    *plot = RECT{r.left + chart.plotLeft, r.top + chart.plotTop, r.left + chart.plotRight, r.top + chart.plotBottom};
    return true;
}

}  // namespace

TextTable SavedTable(FourCC type, const std::string& fileName) {
    AnalysisDataSet ds = LiveDataSet();
    const int32_t index = fileName == kAllFiles ? -1 : CReportController::GetFileIndex(ds, fileName);
    TextTable table = CReportController::LoadAnalysedResource(OpenedAnalysisPath, type, index);
    if (!table) return table;
    // The saved tables are stored scrambled, as every table of the file.
    ScrambleText(*table);
    // Every stored table ends its last row; one that does not was cut short and shows nothing.
    if (!table->empty() && table->back() != '\r') return std::nullopt;
    return table;
}

MemHandle GroupedRowsHandle(const std::string& table, int32_t column) {
    const size_t n = table.size();
    // A header row, quoted cells or bare line feeds read differently in the pane than the plain
    // scan below would; such a table, and one whose last row is not ended, stays as it is.
    if (n == 0 || column < 0 || table[0] == '$' || table.back() != '\r') return 0;
    if (std::memchr(table.data(), '\n', n) || std::memchr(table.data(), '"', n)) return 0;
    const char* const begin = table.data();
    const char* const end = begin + n;
    // Each row's value number, in the order the values first turn up, and the bytes of each.
    std::unordered_map<std::string_view, uint32_t> numbers;
    std::vector<uint32_t> valueOf;
    std::vector<size_t> bytes;
    valueOf.reserve(n / 16);
    std::string_view last;
    uint32_t lastNumber = 0;
    bool split = false;
    for (const char* row = begin; row < end;) {
        const char* rowEnd = static_cast<const char*>(std::memchr(row, '\r', static_cast<size_t>(end - row)));
        const char* cell = row;
        for (int32_t c = 0; c < column && cell; ++c) {
            cell = static_cast<const char*>(std::memchr(cell, '\t', static_cast<size_t>(rowEnd - cell)));
            if (cell) ++cell;
        }
        // A row without the cell is a missing cell to the pane: its grouping decides.
        if (!cell) return 0;
        const char* cellEnd = static_cast<const char*>(std::memchr(cell, '\t', static_cast<size_t>(rowEnd - cell)));
        const std::string_view value(cell, static_cast<size_t>((cellEnd ? cellEnd : rowEnd) - cell));
        if (valueOf.empty() || value != last) {
            const auto [at, added] = numbers.emplace(value, static_cast<uint32_t>(bytes.size()));
            if (added) bytes.push_back(0);
            else split = true;  // a value seen before, away from its first rows
            last = value;
            lastNumber = at->second;
        }
        valueOf.push_back(lastNumber);
        bytes[lastNumber] += static_cast<size_t>(rowEnd + 1 - row);
        row = rowEnd + 1;
    }
    if (!split) return 0;
    MemHandle handle = AllocHandle(static_cast<uint32_t>(n));
    char* out = handle ? static_cast<char*>(LockHandle(handle)) : nullptr;
    if (!out) {
        if (handle) FreeHandle(&handle);
        return 0;
    }
    std::vector<size_t> at(bytes.size(), 0);
    for (size_t v = 1; v < bytes.size(); ++v) at[v] = at[v - 1] + bytes[v - 1];
    size_t r = 0;
    for (const char* row = begin; row < end; ++r) {
        const char* rowEnd = static_cast<const char*>(std::memchr(row, '\r', static_cast<size_t>(end - row)));
        const size_t length = static_cast<size_t>(rowEnd + 1 - row);
        std::memcpy(out + at[valueOf[r]], row, length);
        at[valueOf[r]] += length;
        row = rowEnd + 1;
    }
    UnlockHandle(handle);
    return handle;
}

StatusCode LoadTable(CMemDataSource* source, const TextTable& table, int32_t groupColumn) {
    // The table's bytes go into the source's handle once: no copy of the table on the way. Rows
    // a grouping would gather go in already gathered.
    MemHandle text = table && groupColumn >= 0 ? GroupedRowsHandle(*table, groupColumn) : 0;
    if (!text) text = table ? TextTableToHandle(table) : AllocHandle(0);
    if (!text) return 0;
    const StatusCode loaded = source->LoadText(&text, 9);
    if (text) FreeHandle(&text);
    return loaded;
}

StatusCode FillTablePane(CZwtPane* pane, CMemDataSource* source, const TextTable& table, int32_t groupColumn) {
    // Grouping (or ungrouping) over a pane whose source is still empty costs nothing; the one
    // synchronisation after the load lays out, groups and sorts every row once. Grouped after the
    // load, the rows would be laid out twice over (once by the grouping, again by the sync). The
    // rows go in with their groups gathered in the order the groups show: the pane then finds
    // them in one pass instead of ranking every row.
    pane->SetGroupSortColumn(groupColumn);
    const StatusCode status = LoadTable(source, table, groupColumn);
    pane->SyncWithSource();
    return status;
}

std::vector<std::string> ProtocolFileChoices(const std::string& fileName, int32_t protocolIndex, int32_t* selection) {
    std::vector<std::string> choices;
    if (selection) *selection = 0;
    AnalysisDataSet ds = LiveDataSet();
    if (!ds.fileAnalyses || !ds.prefs || ds.prefs->GetByte(pref::FolderMode) != 1) return choices;
    if (ds.fileAnalyses->size() > 1) choices.push_back(kAllFiles);
    const int slot = report::SlotsOf(protocolIndex).fileSlot;
    if (slot < 0) return choices;
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        if (f.AccessLogins[slot] <= 0) continue;
        std::string name(f.Name, strnlen(f.Name, sizeof f.Name));
        // The record keeps a cut name: the whole one is the analysed file's.
        const int32_t index = CReportController::FileIndexOf(ds, name);
        if (index >= 0) {
            const std::string whole = CReportController::FileNameOf(ds, index);
            if (!whole.empty()) name = whole;
        }
        if (name == fileName && selection) *selection = static_cast<int32_t>(choices.size());
        choices.push_back(name);
    }
    return choices;
}

void ShowOneChooser(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    form->HideBoxByID(GetPreferences().GetByte(pref::FolderMode) == 1 ? 3333 : 4444);
}

int BuildActivityPane(const std::string& fileName, CZwtPane* pane, CFormWind* window, int16_t placeholder,
                      int32_t protocolIndex) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form || !pane) return 1;
    auto* source = new CMemDataSource();
    RECT bounds{};
    if (CBox* place = form->FindBox(placeholder)) place->GetAbsoluteBounds(&bounds);
    if (pane->CreateWithDataSource(bounds, form, nullptr, source, 27) != 0) {
        source->Dispose();
        return 1;
    }
    pane->StandOver(placeholder);
    pane->PutIndentColumn(1);
    AnalysisDataSet ds = LiveDataSet();
    TextTable table;
    if (fileName == kAllFiles) {
        table = CReportController::BuildHourlyTable(CReportController::RunHourlyBlock(ds, protocolIndex));
    } else {
        table = CReportController::BuildFileHourlyTable(ds, fileName, protocolIndex);
    }
    const int width = bounds.right - bounds.left;
    CReportWindows::AddListColumns(pane, 3, width / 3, 0, 29972, 1);
    int32_t selection = 0;
    const std::vector<std::string> choices = ProtocolFileChoices(fileName, protocolIndex, &selection);
    CReportWindows::FillFileChooser(window, choices, selection);
    ShowOneChooser(window);
    const StatusCode status = FillTablePane(pane, source, table, -1);
    pane->AdjustScrollBars();
    pane->Hide();
    return status;
}

int SetupHourlyPanes(const std::string& fileName, CZwtPane* pane, CFormWind* window, int32_t protocolIndex) {
    if (!window) return 1;
    if (window->OpenForm(1100, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
    CReportWindows::SetupToolBar(window, 11106);
    return BuildActivityPane(fileName, pane, window, 1200, protocolIndex);
}

void ShowProtocolHitsSummary(CFormWind* window, const std::string& fileName, int32_t protocolIndex,
                             const int16_t boxes[4]) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    AnalysisDataSet ds = LiveDataSet();
    HitsSummary summary;
    if (!CReportController::ProtocolHitsSummary(ds, fileName, protocolIndex, &summary)) return;
    SetText(form, boxes[0], summary.fileName);
    SetText(form, boxes[1], std::to_string(summary.total));
    SetText(form, boxes[2], summary.busiest);
    SetText(form, boxes[3], summary.quietest);
}

int HourFromChartPoint(CBox* picture, int x, int y, int bars) {
    RECT plot{};
    if (bars <= 0 || !PlotArea(picture, &plot)) return -1;
    if (y < plot.top || y > plot.bottom) return -1;
    return HourFromChartX(picture, x, bars);
}

int HourFromChartX(CBox* picture, int x, int bars) {
    RECT plot{};
    if (bars <= 0 || !PlotArea(picture, &plot)) return -1;
    if (x < plot.left || x > plot.right) return -1;
    const double barWidth = static_cast<double>(plot.right - plot.left) / bars;
    if (barWidth <= 0) return -1;
    return static_cast<int>((x - plot.left) / barWidth);
}

void ShowHourHits(CBox* box, CFormWind* window, int16_t boxId, int x, int y, int32_t protocolIndex) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    if (!box || box->ID() != boxId) {
        SetText(form, kHoverBox, std::string());
        return;
    }
    const int hour = HourFromChartPoint(box, x, y, 24);
    if (hour < 0 || hour > 23) return;
    AnalysisDataSet ds = LiveDataSet();
    const std::string text = CReportController::HourHitsText(ds, HourFromChartX(box, x, 24), protocolIndex);
    if (text.empty()) return;
    // The bar's column is what the read-out stands for: moving within it keeps the text.
    RECT plot{};
    PlotArea(box, &plot);
    const double barWidth = static_cast<double>(plot.right - plot.left) / 24;
    RECT bar{plot.left + static_cast<int>(hour * barWidth), plot.top, plot.left + static_cast<int>((hour + 1) * barWidth),
             plot.bottom + 1};
    POINT screen{x, y};
    form->LocalToScreen(&screen);
    ShowHoverHelp(form, &bar, text.data(), static_cast<int>(text.size()), screen.x, screen.y, false, nullptr);
}

int SetupReportListPane(const TextTable& table, CZwtPane* pane, CFormWind* window, CMemDataSource* source) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form || !pane || !source) return 1;
    const bool allFiles = CReportWindows::SelectedFile() == kAllFiles;
    const bool durations = GetPreferences().GetInt(pref::LogFormat) == 4;
    int count = allFiles ? 2 : 1;
    const int first = allFiles ? 1 : 2;
    if (durations) ++count;
    const int width = durations ? 130 : 140;
    SetSystemForeColor(32);
    RECT bounds{};
    if (CBox* place = form->FindBox(1100)) place->GetAbsoluteBounds(&bounds);
    if (pane->CreateWithDataSource(bounds, form, nullptr, source, 11) != 0) return 1;
    pane->StandOver(1100);
    pane->PutIndentColumn(1);
    CReportWindows::AddListColumns(pane, count, width, 0, 1589, first);
    FillTablePane(pane, source, table, allFiles ? 0 : -1);
    pane->AdjustScrollBars();
    pane->Hide();
    return 1;
}

bool HideReportTab(CFormWind* window, int index) {
    CForm* form = window ? window->GetForm() : nullptr;
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(kTabGroup)) : nullptr;
    if (!tabs) return false;
    if (tabs->GetCurrentIndex() == index) tabs->SelectNextEnabledTab(index, true);
    tabs->HideTab(index, true);
    return true;
}

CBox* BoxUnderPoint(CForm* form, int x, int y, bool enabledOnly) {
    if (!form) return nullptr;
    return enabledOnly ? form->BoxAtPoint(x, y)
                       : form->BoxAtPoint(x, y, [](CBox* c, void*) { return !(c->Attrs() & kBoxDisabled); });
}

std::string CellText(CZwtPane* pane, int32_t row, int32_t column) {
    auto* source = pane ? dynamic_cast<CMemDataSource*>(pane->DataSource()) : nullptr;
    const char* text = nullptr;
    int32_t length = 0;
    if (!source || row < 0 || !source->CellBytes(row, column, &text, &length) || !text || length <= 0) return {};
    return std::string(text, static_cast<size_t>(length));
}

std::string CutOnCharacter(const std::string& text, size_t maximum) {
    if (text.size() <= maximum) return text;
    size_t end = maximum;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The counts of a period (6000 hours, 6001 weekdays from Sunday, 6002 months from January) of the
// protocol's blocks: the run's for "All Files", else the named file's record (null when none).
const int32_t* PeriodCounts(int protocolIndex, int32_t period, int* count) {
    AnalysisDataSet ds = LiveDataSet();
    const report::ProtocolSlots slots = report::SlotsOf(protocolIndex);
    const std::string selected = CReportWindows::SelectedFile();
    *count = period == kPeriodHourly ? 24 : period == kPeriodWeekday ? 7 : period == kPeriodMonthly ? 12 : 0;
    if (*count == 0 || slots.fileBlock < 0) return nullptr;
    if (selected == kAllFiles) {
        const AnalysisState& a = *ds.state;
        if (period == kPeriodHourly) return a.HourlyLogins[slots.runHourBlock];
        if (period == kPeriodWeekday) return a.WeekdayLogins[slots.fileBlock] + 1;
        return a.MonthlyLogins[slots.fileBlock] + 1;
    }
    const FileAnalysis* record = report::FileRecordNamed(ds, selected);
    if (!record) return nullptr;
    if (period == kPeriodHourly) return record->HourlyLogins[slots.fileBlock];
    if (period == kPeriodWeekday) return record->WeekdayLogins[slots.fileBlock] + 1;
    return record->MonthlyLogins[slots.fileBlock] + 1;
}

}  // namespace protocolpanes

void CReportWindows::LayoutChartsBarLabels() {
    CReportWindows::PlaceChartsBoxes(2000, 7, 65, RECT{34, 342, 79, 343});
    CReportWindows::PlaceChartsBoxes(1500, 7, 65, RECT{24, 317, 89, 334});
}
