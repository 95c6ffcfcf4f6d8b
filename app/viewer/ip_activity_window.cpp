// The IP Address Activity window: its table pane and columns, the kept look-up switch, host names,
// an address's log lines, and the country list and chart.
#include "viewer/ip_activity_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/analysis_data.h"
#include "core/app_windows.h"
#include "core/code_tables.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "data/report_controller.h"
#include "fields/duplication_list.h"
#include "graphics/drawing/drawing_context.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "files/resources/resource_file.h"
#include "output/chart.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/objects/typed_value.h"
#include "runtime/services/settings.h"
#include "viewer/control_text.h"
#include "viewer/host_resolver.h"
#include "viewer/report_kinds.h"
#include "viewer/report_table_window.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/menu_state.h"
#include "windows/message_box.h"
#include "windows/pane_box.h"

namespace {

// Shows client addresses in a table pane, finds their host names on request, opens the log lines
// behind a row and builds a country list and chart. The opener hands the rows over as
// tab-separated text through TakeTable; OpenView then moves that text into the data source the
// pane reads, so TakeTable has to come first. A click keeps a row in the pane, and a host name
// found later is written to that row. The form builds the country list and chart on the first
// click that needs them, from tallies made once per analysis.
constexpr FourCC kViewStateType = MakeFourCC('Q', 'N', 'i', 'p');
constexpr int16_t kLookupBox = 1002, kTabGroup = 1003, kTablePlace = 1038, kCountryList = 1100, kChartBox = 1012;
constexpr int16_t kTabAddresses = 5000, kTabCountries = 5001, kTabChart = 5002;
constexpr int32_t kUnknownFlag = 29393;
// Limits the chart alone; the country list calls CountryRows without a limit of its own.
constexpr size_t kMostCountryBars = 15;
constexpr int32_t kColumnTitles = 1581;
// Works as a reserved name, compared exactly: it selects the run's country shares and adds the
// file column to the table.
constexpr const char* kAllFiles = "All Files";

CReportWindow* gIpActivityWindow = nullptr;

// Phase 2 is the one that counts as loaded. In phase 0 OpenView hides the country tabs; in other
// phases they stay visible, but a click on them builds nothing until phase 2.
bool CountriesLoaded() { return CountryLoader().Phase == 2; }

// Gives null when the kind has no window or one of another class, so callers test the result
// before use.
CIpActivityWindow* IpWindow() { return dynamic_cast<CIpActivityWindow*>(GetReportKindWindow(ReportKind::IpActivity)); }

CBox* EnabledBoxAt(CForm* form, int x, int y) { return form ? form->BoxAtPoint(x, y) : nullptr; }

// The country row of a code; a code the records lack is the unknown country.
CountryRecord CountryOfCode(std::string_view code) {
    CountryRecord row{};
    const CKeyedTable& table = Analysis().CountryRecords;
    if (table.CopyRecordAt(&row, table.Find(code)) && row.code[0]) {
        // The code is cut to two letters and the name's last byte forced to zero, so both can be
        // read as C strings whatever the record holds.
        row.code[2] = '\0';
        row.name[sizeof row.name - 1] = '\0';
        return row;
    }
    std::memcpy(row.code, "UN", 3);
    // The name is cleared first because the next copy brings the 7 letters without a terminator;
    // the code's copy of 3 bytes includes its own.
    std::memset(row.name, 0, sizeof row.name);
    std::memcpy(row.name, "Unknown", 7);
    row.pictureId = kUnknownFlag;
    return row;
}

// The country tallies of the window's file ("All Files": the run's), built once per analysis.
const std::vector<CountryShare>& CountryTallies(const std::string& fileName, size_t* allFilesSize) {
    AnalysisDataSet ds = LiveDataSet();
    // NestedMapsBuilt is kept with the analysis, not the window, so a second window on the same
    // analysis reuses the shares. The reference returned below points into the run's data and
    // should not be held while another analysis replaces it.
    if (ds.state->NestedMapsBuilt == 0) {
        CReportController::CountFileCountries(ds);
        // Works on a copy, so the resize below leaves the stored counts as they are. After it
        // there is one map per input file, empty for a file that had none.
        std::vector<std::map<std::string, int32_t>> counts = ds.side->FileCountryCounts;
        counts.resize(ds.inputFileNames->size());
        ComputeCountryShares(counts, ds.side->RunCountryShares, ds.side->FileCountryShares);
        ds.state->NestedMapsBuilt = 1;
    }
    *allFilesSize = ds.side->RunCountryShares.size();
    // The index is -1 for the whole run. That, or an index past the shares, falls through to the
    // run's shares, so the caller gets a list in every case.
    const int32_t index = fileName == kAllFiles ? -1 : CReportController::GetFileIndex(ds, fileName);
    if (index >= 0 && static_cast<size_t>(index) < ds.side->FileCountryShares.size())
        return ds.side->FileCountryShares[static_cast<size_t>(index)];
    return ds.side->RunCountryShares;
}

void SetCell(CMemDataSource* source, int32_t row, int32_t column, const std::string& text) {
    CTypedValue value;
    value.SetTextPointer(text.c_str(), static_cast<int32_t>(text.size()));
    source->SetCell(row, column, &value);
}

CReportWindow* MakeIpActivityWindow() { return new CIpActivityWindow(); }

void TakeIpTable(CReportWindow* window, TextTable&& table) {
    // A missing table becomes an empty string, which OpenView takes as nothing to load.
    if (auto* ip = dynamic_cast<CIpActivityWindow*>(window)) ip->TakeTable(table ? std::move(*table) : std::string());
}

}  // namespace

// One state is shared by the form and the pane for as long as the program runs. It starts with the
// look-up off and keeps its values when LoadViewState fails.
IpActivityViewState& GetIpActivityViewState() {
    static IpActivityViewState state;
    return state;
}

// Gives a copy of at most 256 bytes: a 300-byte cell comes back as its first 256. A row of -1, the
// pane's value before any click, gives an empty string, and the look-up relies on that to do
// nothing.
std::string IpActivityCell(CMemDataSource* source, int32_t row, int32_t column) {
    const char* bytes = nullptr;
    int32_t length = 0;
    if (!source || row < 0 || column < 0 || column >= source->GetColumnCount() ||
        !source->CellBytes(row, column, &bytes, &length) || !bytes || length <= 0)
        return {};
    return std::string(bytes, static_cast<size_t>(std::min<int32_t>(length, 256)));
}

// ---- The window

CIpActivityWindow::CIpActivityWindow() : CReportWindow(&gIpActivityWindow) { gIpActivityWindow = this; }

CIpActivityWindow::~CIpActivityWindow() {
    // The source is released with the window object and not in Dispose, because the pane was
    // created on it. It is null when OpenView never ran.
    if (source_) source_->Dispose();
}

CForm* CIpActivityWindow::NewForm() { return new CIpActivityForm(); }

void CIpActivityWindow::Dispose() {
    // Cleared before the base class takes the window down, so TablePane() answers null from here
    // on.
    pane_ = nullptr;
    CReportWindow::Dispose();
}

bool CIpActivityWindow::LoadViewState(IpActivityViewState* state) {
    CResourceFile* store = GetPreferencesStore();
    if (!store || !state) return false;
    MemHandle h = store->GetResource(kViewStateType, 0);
    if (!h) return false;
    bool ok = false;
    // The state is written only after the length and the copy have both been checked, so a failed
    // load leaves the caller's values alone.
    if (GetHandleLength(h) == sizeof(IpActivityViewState)) {
        uint8_t bytes[8];
        uint32_t count = sizeof bytes;
        if (CopyHandleBytes(h, bytes, &count) == kNoErr && count == sizeof bytes) {
            std::memcpy(&state->resourceId, bytes, 4);
            std::memcpy(&state->reverseLookup, bytes + 4, 4);
            // Any stored value but 1 counts as off: a 7 is read as 0.
            state->reverseLookup = state->reverseLookup == 1 ? 1 : 0;
            ok = true;
        }
    }
    store->ReleaseResource(&h);
    return ok;
}

bool CIpActivityWindow::SaveViewState(const IpActivityViewState& state) {
    CResourceFile* store = GetPreferencesStore();
    if (!store) return false;
    uint8_t bytes[8];
    std::memcpy(bytes, &state.resourceId, 4);
    std::memcpy(bytes + 4, &state.reverseLookup, 4);
    // Replaced when it is there, so that the store never holds two.
    bool ok = false;
    // An existing resource is overwritten in its own handle and reported as changed; otherwise a
    // new handle is added.
    if (MemHandle h = store->GetResource(kViewStateType, 0)) {
        ok = SetHandleBytes(bytes, h, sizeof bytes) == kNoErr && store->ChangedResource(kViewStateType, 0) == kNoErr;
    } else {
        MemHandle fresh = 0;
        if (HandleFromBytes(bytes, &fresh, sizeof bytes) == kNoErr) {
            ok = store->AddResource(fresh, kViewStateType, 0, nullptr) == kNoErr;
            // Freed here only when the store did not take it; after a successful add the handle is
            // the store's.
            if (!ok) FreeHandle(&fresh);
        }
    }
    // The file is updated only after the resource itself was stored, and success needs both.
    return ok && store->UpdateFile() == kNoErr;
}

// Returns 0 when the window is up and 1 when the form or the pane could not be made. The rows from
// TakeTable are moved out on the way, so table_ can't be read again afterwards.
int CIpActivityWindow::OpenView(const std::string& fileName) {
    fileName_ = fileName;
    allFiles_ = fileName == kAllFiles;
    // Fixed at opening, because HostColumn() counts columns by it. Country data that finish
    // loading later do not shift the columns of an open window.
    countries_ = CountriesLoaded();
    source_ = new CMemDataSource();
    pane_ = new CIpActivityTablePane();
    SetPane(0, pane_);
    LoadViewState(&GetIpActivityViewState());
    if (OpenForm(1015, -1, 11106, 758, -1, 0, 0, nullptr) != 0) return 1;
    CForm* form = GetForm();
    ReportForm()->SetRolePane(0, pane_);
    RECT bounds{};
    if (CBox* place = form->FindBox(kTablePlace)) place->GetAbsoluteBounds(&bounds);
    // The pane takes the current text colour when it is made.
    SetSystemForeColor(32);
    if (pane_->CreateWithDataSource(bounds, form, nullptr, source_, 27) != 0) return 1;
    pane_->StandOver(kTablePlace);
    // The source takes the table's memory: a copy of a large table costs more than indexing it.
    if (!table_.empty()) source_->LoadText(std::move(table_), '\t');
    // Columns by view and country data: the address, the country when known, the host name.
    std::vector<int32_t> items;
    // The numbers pick titles, not positions. All files with countries give 1, 2, 4, 3; one file
    // without countries gives 2, 3. The order must match AddressColumn() and HostColumn().
    if (allFiles_) items.push_back(1);
    items.push_back(2);
    if (countries_) items.push_back(4);
    items.push_back(3);
    // The divisor is the full number of columns with countries. All files in 800 pixels give 200
    // each, so four columns fill the pane and three leave 200 free.
    const int32_t width = (bounds.right - bounds.left) / (allFiles_ ? 4 : 3);
    const std::vector<int32_t> widths(items.size(), width);
    CReportWindows::AddListColumnsEx(pane_, static_cast<int>(items.size()), widths.data(), 0, kColumnTitles,
                                     items.data());
    // With all files, column 0 holds the file name, so the group sort goes there.
    if (allFiles_) pane_->PutGroupSortColumn(0);
    else pane_->SetGroupSortColumn(-1);
    form->SetValueByID(kLookupBox, GetIpActivityViewState().reverseLookup);
    CReportWindows::FillFileChooserFromFiles(this, fileName);
    if (auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(kTabGroup)); tabs && CountryLoader().Phase == 0) {
        tabs->HideTab(1, false);
        tabs->HideTab(2, false);
    }
    CReportWindows::AttachReportWindow(this);
    // Synced after the rows and columns are both in place, and shown last.
    pane_->SyncWithSource();
    pane_->AdjustScrollBars();
    pane_->Show();
    return 0;
}

// ---- The form

int CIpActivityForm::DoCommand(int32_t command) {
    if (command == 4) CIpActivityWindow::SaveViewState(GetIpActivityViewState());
    return CReportForm::DoCommand(command);
}

int CIpActivityForm::BoxChanged(CBox* box) {
    if (box && box->ID() == kLookupBox) {
        int32_t value = 0;
        GetValueByID(kLookupBox, &value);
        // The shared state changes at once, so the next look-up or double click follows the new
        // switch without reopening the window. A value that can't be read counts as off.
        GetIpActivityViewState().reverseLookup = value == 1 ? 1 : 0;
        CIpActivityWindow::SaveViewState(GetIpActivityViewState());
    }
    return CReportForm::BoxChanged(box);
}

void CIpActivityForm::MouseDown(int x, int y) {
    // Taken before the click is handled, since handling it can change the tab and with it the box
    // under the point.
    CBox* hit = EnabledBoxAt(this, x, y);
    CForm::MouseDown(x, y);
    CBox* tabs = FindBox(kTabGroup);
    bool onTabs = false;
    // Climbs from the clicked box to the root, so a click anywhere inside the tab group counts and
    // not just one on a header.
    for (CBox* b = hit; b; b = b->GetParent()) onTabs = onTabs || b == tabs;
    auto* group = dynamic_cast<CMainTabGroup*>(tabs);
    CIpActivityWindow* window = dynamic_cast<CIpActivityWindow*>(GetWindow());
    if (!onTabs || !group || !group->GetCurrentTab() || !window) return;
    // Read after CForm::MouseDown, so this is the tab the click has just chosen.
    switch (group->GetCurrentTab()->ID()) {
        case kTabAddresses:
            if (window->TablePane()) window->TablePane()->Show();
            break;
        case kTabCountries:
        case kTabChart:
            // While the country data are still loading these tabs do nothing.
            if (!CountriesLoaded()) break;
            // The pane is made on the form and stands over a place box, so it has to be hidden and
            // shown by hand when the tab changes.
            if (window->TablePane()) window->TablePane()->Hide();
            // Either country tab prepares both the list and the chart; the two flags keep later
            // clicks from building them again.
            if (!listFilled_) FillCountryList();
            if (!chartDrawn_) DrawCountryChart();
            break;
        default: break;
    }
}

std::vector<IpCountryRow> CIpActivityWindow::CountryRows(const std::string& fileName, size_t most) {
    size_t allFiles = 0;
    const std::vector<CountryShare>& tallies = CountryTallies(fileName, &allFiles);
    // The smallest limit wins: 20 tallies, 40 countries in the run, a `most` of 15 and a setting
    // of 10 give 10 rows. A negative setting counts as 0.
    const size_t shown = std::min({tallies.size(), allFiles, most,
                                   static_cast<size_t>(std::max(0, GetPreferences().GetInt(pref::ShowNumofCountry)))});
    // Worked out from the whole list before it is cut, so the percentages of the shown rows still
    // take the hidden countries into account.
    const std::vector<std::string> percents = SharePercentTexts(tallies);
    std::vector<IpCountryRow> rows;
    for (size_t i = 0; i < shown; ++i) {
        const CountryRecord row = CountryOfCode(std::string_view(tallies[i].Country, 2));
        rows.push_back({row.code, row.name, row.pictureId, tallies[i].Count, percents[i]});
    }
    return rows;
}

MemHandle CIpActivityWindow::DrawCountryChart(const std::string& fileName, int width, int height) {
    ChartValues values;
    ChartLabels labels;
    std::vector<int32_t> flags;
    // The three lists grow together, so one index means the same country in each. Countries past
    // the limit are not passed on and play no part in the chart's sum.
    for (const IpCountryRow& row : CountryRows(fileName, kMostCountryBars)) {
        labels.push_back(row.code);
        flags.push_back(row.pictureId);
        // The chart takes the counts and draws each as its share of their sum.
        values.push_back(row.count);
    }
    CChart chart;
    if (!chart.CreateImage(width, height, false)) return 0;
    MemHandle png = chart.DrawTopCountryChart("Top Country", values, labels, flags);
    chart.FreeImage();
    return png;
}

void CIpActivityForm::FillCountryList() {
    auto* window = dynamic_cast<CIpActivityWindow*>(GetWindow());
    // The list itself: a group looked for as a box answers its first row.
    auto* list = dynamic_cast<CDuplicationList*>(FindGroupByID(kCountryList));
    // Returns without setting listFilled_, so the next click on a country tab tries again.
    if (!window || !list) return;
    list->TrimItems(0);
    for (const IpCountryRow& row : CIpActivityWindow::CountryRows(window->FileName())) {
        // Each country after the last: with no row chosen the list adds at its end (a chosen row
        // would take the next one before it, and the largest share would come last).
        list->Select(nullptr);
        const int32_t index = list->AddItemAtCurrent();
        // A negative index ends the filling; rows already added stay.
        if (index < 0) break;
        SetFlagPicture(this, FindBoxByID(3000, index, true), row.pictureId);
        Str255 text{};
        // A Str255 keeps its length in one byte, hence the limit of 255 for each text.
        CToPStrMax(text, row.name.c_str(), 255);
        SetBoxPString(3001, text, index);
        CToPStrMax(text, std::to_string(row.count).c_str(), 255);
        SetBoxPString(3002, text, index);
        CToPStrMax(text, row.percent.c_str(), 255);
        SetBoxPString(3003, text, index);
    }
    listFilled_ = true;
    list->Invalidate(7);
}

void CIpActivityForm::DrawCountryChart() {
    auto* window = dynamic_cast<CIpActivityWindow*>(GetWindow());
    RECT r{};
    if (!window || !GetBoxBounds(kChartBox, &r)) return;
    MemHandle png = CIpActivityWindow::DrawCountryChart(window->FileName(), r.right - r.left, r.bottom - r.top);
    if (png) {
        // The picture handle belongs to this method, which frees it once the box has been given
        // it.
        SetBoxTextFromHandle(kChartBox, png);
        FreeHandle(&png);
    }
    chartDrawn_ = true;
}

// ---- The table pane

CIpActivityTablePane::CIpActivityTablePane() {
    displayListAttrs_ = static_cast<int16_t>(displayListAttrs_ | 2);
    rowTitleWidth_ = 20;
}

CIpActivityWindow* CIpActivityTablePane::Window() const { return IpWindow(); }

void CIpActivityTablePane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                                     int32_t sourceColumn) {
    CZwtPane::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
    // Both numbers are needed because sorting separates them: source row 40 may stand at display
    // row 3. The source row finds the cells, the display row is the one to redraw.
    Keep(row, sourceRow);
    AnalysisDataSet ds = LiveDataSet();
    CReportController::StoreNotifyArgs(ds, h, v, 0, row, column, sourceRow, sourceColumn);
    if (CIpActivityWindow* window = Window()) CReportWindows::OnFileChooserChanged(window);
}

int CIpActivityTablePane::DoCommand(int32_t command) {
    switch (command) {
        case 3:
            // Opens every selected row as a double click would, from the bottom up: with rows 2
            // and 5 selected, 5 opens first. Keep comes before DblClick because a host name found
            // there is written to the kept row.
            for (int32_t row = RowCount() - 1; row >= 0; --row) {
                if (!RowIndex()->RowSelected(row, 0, false)) continue;
                Keep(row, RowIndex()->GetRowId(row));
                DblClick(0, 0, row, 0, keptSourceRow_, 0);
            }
            return 1;
        case 14: LookUpKeptRow(); return 1;
        case 23: CDisplayList::DoCommand(23); return 1;
        case 268:
            if (gMenuBar)
                for (int32_t c : {3, 23, 0, 14}) gMenuBar->EnableItem(c);
            return 1;
        default: CZwtPane::DoCommand(command); return 1;
    }
}

void CIpActivityTablePane::LookUpKeptRow() {
    CIpActivityWindow* window = Window();
    if (!window || GetIpActivityViewState().reverseLookup != 1) return;
    SetCursorById(kCursorWait);
    CMemDataSource* source = window->Source();
    const std::string address = IpActivityCell(source, keptSourceRow_, window->AddressColumn());
    const std::string host = IpActivityCell(source, keptSourceRow_, window->HostColumn());
    // A name already in the cell is not looked up again, and storing the found one in the source
    // makes that hold for the next time.
    if (host.empty() && !address.empty()) {
        const std::string found = ResolveHostName(address, window);
        if (!found.empty()) {
            SetCell(source, keptSourceRow_, window->HostColumn(), found);
            InvalidateRow(keptRow_, false);
        }
    }
    SetCursorById(kCursorArrow);
}

int32_t CIpActivityTablePane::DblClick(int, int, int32_t row, int32_t, int32_t rowId, int32_t) {
    CIpActivityWindow* window = Window();
    if (!window) return 1;
    CReportWindows::OnFileChooserChanged(window);
    SetCursorById(kCursorWait);
    // Puts the arrow cursor back on every way out, the early returns included.
    struct Arrow {
        ~Arrow() { SetCursorById(kCursorArrow); }
    } arrow;
    CMemDataSource* source = window->Source();
    const bool lookup = GetIpActivityViewState().reverseLookup == 1;
    std::string file = window->FileName();
    // With all files the name comes from the row's own first column, since the window's name
    // stands for the whole run.
    if (window->AllFiles()) file = IpActivityCell(source, rowId, 0);
    if (file.empty()) return 1;
    const std::string address = IpActivityCell(source, rowId, window->AddressColumn());
    std::string host = lookup ? IpActivityCell(source, rowId, window->HostColumn()) : std::string();
    AnalysisDataSet ds = LiveDataSet();
    int32_t ipFlag = 0, ouFlag = 0;
    CReportController::GetFileColumnFlags(ds, file, &ipFlag, &ouFlag);
    // The flags add up to one of four layouts: 165 with neither, 166 with the first, 167 with the
    // second and 168 with both.
    const int32_t layout = 165 + (ipFlag == 1 ? 1 : 0) + (ouFlag == 2 ? 2 : 0);
    const bool hostWasEmpty = host.empty();
    std::string found;
    if (lookup && hostWasEmpty && !address.empty()) found = ResolveHostName(address, window);
    const int32_t fileIndex = CReportController::GetFileIndex(ds, file);
    std::unique_ptr<ReportLogFile> log = CReportController::OpenLogFileByIndex(ds, fileIndex);
    if (!log) {
        CReportWindows::ShowNoDataMessage();
        return 1;
    }
    std::vector<int32_t> offsets =
        CReportController::AddressLineOffsets(ds, fileIndex, ds.ipAddresses->Find(address));
    bool read = true;
    // Exactly 50000 lines are still read without a question; 50001 bring it up. A "no" leaves the
    // text empty.
    if (offsets.size() > kIpDetailAskAbove) {
        char question[128];
        std::snprintf(question, sizeof question, "This address has %d log lines. Show them all?",
                      static_cast<int>(std::min<size_t>(offsets.size(), INT32_MAX)));
        read = ShowAlertBox(question, "Warning", kAlertYesNo) == kAlertResultYes;
    }
    std::string text;
    if (read) log->AppendLines(offsets, text);
    // The log is let go before the table window opens.
    log.reset();
    if (lookup && hostWasEmpty && !found.empty()) {
        const std::string title = address + " - " + found + " - " + file;
        ShowReportTable(title.c_str(), text, layout, file.c_str());
        // Only the layouts with a Country column have the host where this writes it.
        const int32_t hostColumn = window->AllFiles() ? 3 : 2;
        // With countries loaded the fixed column equals HostColumn(): 2 + 1 = 3 for all files, 1 +
        // 1 = 2 for one. The kept row's number is used for the redraw, or the clicked row when
        // none is kept.
        if (window->Countries() && keptSourceRow_ >= 0) {
            SetCell(source, keptSourceRow_, hostColumn, found);
            InvalidateRow(keptRow_ >= 0 ? keptRow_ : row, false);
        }
    } else if (read) {
        ShowReportTable(address.c_str(), text, layout, file.c_str());
    }
    return 1;
}

void InstallIpActivityWindow() {
    ReportKindOps ops;
    ops.make = &MakeIpActivityWindow;
    ops.takeTable = &TakeIpTable;
    SetReportKindOps(ReportKind::IpActivity, ops);
}
