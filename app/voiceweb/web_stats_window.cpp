// The view machine of the Web Stats and Web Host Details windows.
#include "voiceweb/web_stats_window.h"

#include "voiceweb/held_paints.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "core/analysis_data.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "core/web_reader.h"
#include "fields/blob_field.h"
#include "fields/tab_group.h"
#include "fields/zwt_column.h"
#include "fields/duplication_list.h"
#include "graphics/drawing/drawing_context.h"
#include "output/chart.h"
#include "output/chart_pixels.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"
#include "viewer/report_windows.h"
#include "viewer/control_text.h"
#include "voiceweb/web_charts.h"
#include "voiceweb/web_countries.h"
#include "voiceweb/web_views.h"
#include "voiceweb/web_windows.h"
#include "windows/box.h"
#include "windows/pane_box.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"

namespace {

// Switches a form between web tables, charts and a country list. Commands arrive through DoCommand
// and ViewCommand, clicks through MouseDown and ViewMouseDown; both hold the form's paints back,
// change the view and invalidate the form once. SelectViewByCommand drops the old panes and turns
// on the view's panel, so it has to run before the table or chart of the new view is made. Value
// 1600 keeps the selector used for paging and redrawing, 1086 the view number the panes read, and
// the chart flags tell whether a chart or a table is in front.
constexpr int32_t kLinkCursor = 132;
constexpr int16_t kPanels[5] = {2000, 2001, 2002, 2003, 2004};
// The first two page through the host sites, the last two through the agents of a kind.
constexpr int16_t kArrows[4] = {2502, 2503, 2504, 2505};
// Pane attribute bits of the web tables.
constexpr int32_t kPaneAttrs = 9;

// Agent kinds with their selector and picture.
struct AgentKind {
    int32_t kind;
    int32_t selector;
    int32_t picture;
};
// A row's place here is also its place in agentOffsets_. The selector after the listed one belongs
// to the same kind, so 6016 and 6017 both mean kind 1.
constexpr AgentKind kAgentKinds[4] = {{1, 6016, 13516}, {2, 6014, 13518}, {4, 6032, 23065}, {8, 6030, 24086}};

int AgentSlot(int32_t kind) {
    for (int i = 0; i < 4; ++i)
        if (kAgentKinds[i].kind == kind) return i;
    return -1;
}

const WebViewRow& RowOf(int32_t selector) {
    // One static row serves every call, so the returned reference shows the row of the latest
    // call. Copy it when it must last past another RowOf.
    static WebViewRow row;
    FindWebViewByCommand(selector, WebViewTable, &row);
    return row;
}

CBox* BoxAt(CForm* form, int x, int y) { return form ? form->BoxAtPoint(x, y) : nullptr; }

}  // namespace

// ---- Table pane

std::string CWebStatsTablePane::Cell(int32_t rowId, int32_t column) const {
    const char* text = nullptr;
    int32_t length = 0;
    if (!source || rowId < 0 || rowId >= source->GetRowCount() || !source->CellBytes(rowId, column, &text, &length) ||
        !text || length <= 0)
        return {};
    // At most 255 bytes of a cell are taken, by its length, so the cell needs no terminator.
    return std::string(text, static_cast<size_t>(std::min<int32_t>(length, 255)));
}

void CWebStatsTablePane::AdjustCursor(int h, int v) {
    CZwtPane::AdjustCursor(h, v);
    CForm* form = owner_ ? owner_->GetForm() : nullptr;
    const int32_t view = form ? form->GetValueByID(1086) : -1;
    // Set after the base class has chosen its cursor, so the link cursor wins in the views where a
    // double click opens a window.
    if (view == 6 || (view == 1 && owner_->IsStatsWindow())) SetCursorById(kLinkCursor);
}

int32_t CWebStatsTablePane::DblClick(int, int, int32_t, int32_t, int32_t rowId, int32_t) {
    CForm* form = owner_ ? owner_->GetForm() : nullptr;
    if (!form || !source) return 0;
    const int32_t view = form->GetValueByID(1086);
    // View 1 can also show the hourly table, whose first column holds no host names. The host
    // table flag keeps a double click there from being read as a host.
    if (view == 1 && owner_->IsStatsWindow() && owner_->HostTableFlag()) {
        const std::string name = Cell(rowId, 0);
        const int32_t host = name.empty() ? -1 : Web().WebSites.Find(name);
        // A name the host table does not hold opens nothing.
        if (host >= 0) OpenWebHostDetailsWindow(host);
        return 1;
    }
    if (view == 6) {
        const std::string address = Cell(rowId, 1);
        const int32_t index = address.empty() ? -1 : Analysis().IpAddressTable.Find(address);
        const std::string hitsText = Cell(rowId, 2);
        int32_t hits = 0;
        // from_chars leaves hits at 0 when the cell does not start with a number, so the window
        // still opens, with a count of 0.
        std::from_chars(hitsText.data(), hitsText.data() + hitsText.size(), hits);
        if (index >= 0) OpenWebIpDetailsWindow(owner_->Host(), index, hits);
        // Reported as handled even when the address is not in the table and nothing opens.
        return 1;
    }
    return 0;
}

// ---- Form

CWebStatsWindow* CWebStatsForm::Owner() { return dynamic_cast<CWebStatsWindow*>(GetWindow()); }

int CWebStatsForm::DoCommand(int32_t command) {
    CWebStatsWindow* owner = Owner();
    // The view commands are tried first; what the window does not take goes on to the base form.
    if (owner && owner->ViewCommand(command)) return 1;
    return CForm::DoCommand(command);
}

void CWebStatsForm::MouseDown(int x, int y) {
    // The base form goes first, because ViewMouseDownAt reads the current tab and needs the one
    // this click has chosen.
    CForm::MouseDown(x, y);
    if (CWebStatsWindow* owner = Owner()) owner->ViewMouseDown(x, y);
}

int CWebStatsForm::BoxChanged(CBox* box) {
    // The base form goes first here too, so the new value is in place when the window redraws its
    // chart from it.
    const int result = CForm::BoxChanged(box);
    CWebStatsWindow* owner = Owner();
    if (owner && box && (box->ID() == 1029 || box->ID() == 1500 || box->ID() == 1501 || box->ID() == 1502))
        owner->ViewValueChanged(box->ID());
    return result;
}

void CWebStatsForm::AdjustCursor(int x, int y) { CForm::AdjustCursor(x, y); }

// ---- Window

CWebStatsWindow::~CWebStatsWindow() { ForgetWebStatsWindow(this); }

void CWebStatsWindow::Dispose() {
    // The panes stand on the form, so they and their sources go before the base class disposes of
    // the window.
    DeletePanes();
    hostOffset_ = 0;
    ForgetWebStatsWindow(this);
    CFormWind::Dispose();
}

void CWebStatsWindow::UpdateMenus() {
    if (gMenuBar) {
        for (int32_t c : {7082, 7091, 7092, 7093, 7094, 7090, 7095, 7096, 7085, 7097, 7098, 7099, 7083, 7100, 7101, 7084,
                          7102, 276, 4, 1})
            gMenuBar->EnableItem(c);
        // Host sites are a view of the stats window alone; ViewCommandOf refuses 7091 for the same
        // reason.
        if (!IsStatsWindow()) gMenuBar->DisableItem(7091);
    }
    CFormWind::UpdateMenus();
}

int32_t CWebStatsWindow::AgentOffset(int32_t kind) const {
    const int slot = AgentSlot(kind);
    return slot < 0 ? 0 : agentOffsets_[slot];
}

// Just the value 1 counts as on; another nonzero number is off.
bool CWebStatsWindow::Setting(size_t key) const { return GetPreferences().GetInt(key) == 1; }

int32_t CWebStatsWindow::Value(int16_t id) const {
    CForm* form = GetForm();
    // A missing box reads as 0. For value 1600 that lies outside the selector range, so
    // RedrawFrontChart then does nothing.
    return form && form->FindBox(id) ? form->GetValueByID(id) : 0;
}

void CWebStatsWindow::SetValue(int16_t id, int32_t value) {
    if (CForm* form = GetForm(); form && form->FindBox(id)) form->SetValueByID(id, value);
}

void CWebStatsWindow::Enable(int16_t id, bool on) {
    CForm* form = GetForm();
    if (!form) return;
    // Boxes stacked in one place: only the enabled one is seen. A group is looked up as a group
    // (a search by id may find a box inside it first).
    CBox* box = form->FindGroupByID(id);
    if (!box) box = form->FindBox(id);
    if (!box) return;
    box->SetDisabled(!on);
    form->SetBoxVisible(box, on);
    // The box is invalidated in both cases, so the place of a box that was turned off is drawn
    // again as well.
    box->Invalidate(1);
}

bool CWebStatsWindow::DrawChart(int16_t box, MemHandle png, const std::shared_ptr<CChart>& chart) {
    CForm* form = GetForm();
    bool ok = false;
    if (form && form->FindBox(box)) {
        CBox* picture = form->FindBoxByID(box, 0, true);
        if (dynamic_cast<CBlobField*>(picture)) {
            // The box shows the chart's pixels; its PNG, a third of a view switch, is made only
            // when the box's bytes are asked for.
            ok = PutChartIntoPictureBox(picture, &png, chart);
            picture->RedrawNow(7);
        } else {
            // A box that is no picture field takes the PNG as its bytes, so they must be made
            // before the handle is passed on.
            MakeChartBytesNow(&png, *chart);
            ok = form->SetBoxTextFromHandle(box, png);
        }
    }
    // The callers give their handle away: whatever is still held here is freed, also when the form
    // has no such box.
    if (png) FreeHandle(&png);
    return ok;
}

void CWebStatsWindow::DropPane(CWebStatsTablePane*& pane) {
    if (!pane) return;
    CWebStatsTablePane* gone = pane;
    // The member is cleared before the pane is disposed of, so code that runs meanwhile finds no
    // pane instead of a dying one.
    pane = nullptr;
    // The pane reads its source to the end: the source goes after it.
    CMemDataSource* source = gone->source;
    gone->Dispose();
    if (source) source->Dispose();
}

void CWebStatsWindow::DeletePanes() {
    DropPane(tablePane_);
    DropPane(timePane_);
}

void CWebStatsWindow::ShowPane(CWebStatsTablePane* pane, bool on) {
    if (!pane) return;
    if (on) pane->Unhide();
    else pane->Hide();
}

// Makes a pane over the box that marks its place, adds the columns, sets the grouping and then
// loads the rows. The result is null when the box is missing or the pane cannot be created, and
// the table is then discarded.
CWebStatsTablePane* CWebStatsWindow::MakePane(TextTable table, const WebViewRow& row, int16_t boxId, bool time, int32_t kind) {
    CForm* form = GetForm();
    CBox* place = form ? form->FindBox(boxId) : nullptr;
    if (!place) return nullptr;
    RECT bounds{};
    place->GetAbsoluteBounds(&bounds);
    auto* source = new CMemDataSource();
    auto* pane = new CWebStatsTablePane(this);
    // Set before the pane is created, so that DropPane can dispose of the source too if creation
    // fails.
    pane->source = source;
    SetSystemForeColor(32);
    // The pane stands on the form, whose boxes give its place, so that the window's tool bar
    // above the form moves it too.
    if (pane->CreateWithDataSource(bounds, form, nullptr, source, kPaneAttrs) != 0) {
        DropPane(pane);
        return nullptr;
    }
    pane->StandOver(boxId);
    pane->PutIndentColumn(1);
    int32_t items[3], widths[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = row.f[kViewTitleItems + i];
        // Time tables use three fixed widths of 200 and title list 163 where other tables follow
        // the view row; the title items come from the row in both cases.
        widths[i] = time ? 200 : row.f[kViewWidths + i];
    }
    // The two arrays hold three entries, so a row that asks for 5 columns gets 3.
    const int count = row.f[kViewColumns] > 3 ? 3 : row.f[kViewColumns];
    CReportWindows::AddListColumnsEx(pane, count, widths, kColumnText, time ? 163 : row.f[kViewTitleList], items);
    (void)kind;
    // The rows of several host sites are grouped by host name. Grouped while the pane is empty,
    // the rows are laid out once, by the grouping itself.
    const bool grouped = !time && IsStatsWindow() && Web().WebSiteHits.size() > 1;
    pane->SetGroupSortColumn(grouped ? 0 : -1);
    // The source takes the table's memory rather than a copy of it.
    source->LoadText(table ? std::move(*table) : std::string(), '\t');
    table.reset();
    // The pane must learn its rows from the source before the scroll bars are fitted to them.
    pane->SyncWithSource();
    pane->AdjustScrollBars();
    // A new pane starts hidden while chartFlag_ is set. Callers that want the table in front clear
    // the flag first or call ShowPane afterwards.
    ShowPane(pane, !chartFlag_);
    return pane;
}

void CWebStatsWindow::ShowTable(TextTable table, const WebViewRow& row) {
    // The stats window holds a table pane and a time pane side by side and replaces just the one.
    // A details window keeps a single pane, so both are dropped there.
    if (IsStatsWindow()) {
        DropPane(tablePane_);
    } else {
        DeletePanes();
    }
    tablePane_ = MakePane(std::move(table), row, static_cast<int16_t>(row.f[kViewTableBox]), false, 0);
}

void CWebStatsWindow::ShowTimeTable(TextTable table, const WebViewRow& row, int32_t kind) {
    if (IsStatsWindow()) {
        DropPane(timePane_);
    } else {
        DeletePanes();
    }
    timePane_ = MakePane(std::move(table), row, static_cast<int16_t>(row.f[kViewSecondBox]), true, kind);
}

void CWebStatsWindow::ShowSummary() {
    for (int16_t panel : kPanels) Enable(panel, false);
    Enable(2003, true);
    ShowCategory(1077);
    for (int16_t a : kArrows) Enable(a, false);
    Enable(1500, false);
    Enable(3555, false);
    WebViewState& state = CurrentWebViewState();
    // The saved value goes back into box 1029; when loading fails the box keeps what it has.
    if (LoadWebViewState(&state)) SetValue(1029, state.value);
}

// ---- View switching

void CWebStatsWindow::SelectViewByCommand(int32_t selector) {
    // A selector outside 5998 to 6033 changes nothing: the panels and panes of the current view
    // stay.
    if (selector < 5998 || selector > 6033) return;
    for (int16_t panel : kPanels) Enable(panel, false);
    Enable(1500, false);
    // Panes are not children of the panels being switched off, so they have to be removed
    // separately.
    DeletePanes();
    WebViewRow row{};
    FindWebViewByCommand(selector, WebViewTable, &row);
    if (row.f[kViewPanel] > 0) Enable(static_cast<int16_t>(row.f[kViewPanel]), true);
    SetViewCaption(row);
    // The table panes read this number to decide what a double click means, so it must follow each
    // change of view.
    SetValue(1086, row.f[kViewNumber]);
}

WebViewRow CWebStatsWindow::SelectViewByIcon(int32_t picture) {
    WebViewRow row{};
    // For a picture that selects no view the row stays zeroed, and ViewMouseDownAt takes selector
    // 0 as its sign to stop.
    if (!IsWebSelectorPicture(picture)) return row;
    FindWebViewByThird(picture, WebViewTable, &row);
    SelectViewByCommand(row.f[kViewSelector]);
    return row;
}

void CWebStatsWindow::SetViewCaption(const WebViewRow& row) {
    CForm* form = GetForm();
    CBox* panel = form && row.f[kViewPanel] > 0 ? form->FindBox(static_cast<int16_t>(row.f[kViewPanel])) : nullptr;
    auto* group = dynamic_cast<CGroup*>(panel);
    if (!group || !row.title) return;
    // The caption is the first child of the panel's group; a panel that is no group or has no
    // child is left alone.
    CBox* first = group->GetChild(0);
    if (!first) return;
    const size_t n = std::strlen(row.title);
    form->SetBoxText(first, row.title, static_cast<int32_t>(n));
    panel->Invalidate(1);
}

void CWebStatsWindow::SelectFirstTab(int16_t id) {
    CForm* form = GetForm();
    // A box that is missing or is no tab group is passed over, so callers need not know which
    // panels the form has.
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(id)) : nullptr;
    if (tabs) tabs->SelectTab(0, true);
}

void CWebStatsWindow::ShowCategory(int16_t bar) {
    // Callers pass 1088 for the browsers bar in both windows, and it is swapped here for 1028 in a
    // details window. In the stats window 1028 is the chart of the host sites.
    const int16_t browsers = IsStatsWindow() ? 1088 : 1028;
    for (int16_t b : {int16_t{1077}, browsers, int16_t{1095}, int16_t{1075}, int16_t{1081}}) Enable(b, false);
    Enable(bar == 1088 ? browsers : bar, true);
}

void CWebStatsWindow::DisablePageArrows() {
    for (int16_t a : kArrows) Enable(a, false);
}

void CWebStatsWindow::ShowHostSitesView(int32_t tab, int32_t viewChart, int32_t step) {
    // Copied, because RowOf reuses one static row.
    const WebViewRow row = RowOf(6002);
    switch (tab) {
        case 5005:
            ShowTable(BuildWebHostHitsTable(host_), row);
            // MakePane hides a new pane while chartFlag_ is set, so it is shown here explicitly.
            // The hourly tab below does the same for its time pane.
            ShowPane(tablePane_, true);
            DropPane(timePane_);
            Enable(1028, false);
            Enable(1069, false);
            break;
        case 5006:
            ShowTimeTable(BuildWebTimeTable(host_, 0), row, 0);
            DropPane(tablePane_);
            ShowPane(timePane_, true);
            Enable(1028, false);
            Enable(1069, false);
            break;
        case 5007: {
            WebHostStats stats{};
            SumWebTimeCounters(&stats, host_, 0);
            ShowHostSiteHourlyChart(stats, 1069, viewChart, 0, ShowLegend());
            DeletePanes();
            Enable(1028, false);
            Enable(1069, true);
            break;
        }
        case 5009: {
            // hostOffset_ is changed in place. Step 2 matches no case in StepPage, so a plain
            // redraw stays on its page with the arrows as they were.
            StepPage(hostOffset_, Web().WebSites.GetCount(), step);
            Enable(2502, previous_);
            Enable(2503, next_);
            CForm* form = GetForm();
            if (CBox* box = form ? form->FindBox(1028) : nullptr) {
                const RECT b = box->Bounds();
                WebChartOptions options{viewChart, 4, ShowLegend(), hostOffset_};
                const std::shared_ptr<CChart> chart = ChartForBox();
                DrawChart(1028, ShowHostSiteChart(host_, b.right - b.left, b.bottom - b.top, options, chart.get()), chart);
            }
            DeletePanes();
            Enable(1028, true);
            Enable(1069, false);
            break;
        }
        default: break;
    }
}

// Step 0 goes to the first page, 1 forward and -1 back; other steps change nothing. With pages of
// 10 and 25 entries, step 0 gives offset 0 with next on; a step of 1 gives 10 with both on;
// another gives 20, and since 20 + 10 reaches 25 next goes off. Stepping back to 10 turns next on
// again, and back to 0 turns previous off. The offset belongs to the caller, while previous_ and
// next_ are shared by host and agent pages.
void CWebStatsWindow::StepPage(int32_t& offset, int32_t total, int32_t step) {
    // At least 1, since a page of 0 would leave the offset where it is on each step.
    const int32_t page = std::max(1, GetPreferences().GetInt(pref::WebNumDataShow));
    if (step == -1) {
        offset -= page;
        if (offset <= 0) {
            offset = 0;
            previous_ = false;
        }
        next_ = total > offset + page;
    } else if (step == 0) {
        offset = 0;
        previous_ = false;
        next_ = total > page;
    } else if (step == 1) {
        offset += page;
        if (offset + page >= total) next_ = false;
        previous_ = offset >= page;
    }
}

void CWebStatsWindow::ShowAgentView(int32_t kind, int32_t step) {
    const int slot = AgentSlot(kind);
    if (slot < 0) return;
    chartFlag_ = true;
    Enable(1500, true);
    const int32_t total = CountWebAgentEntries(host_, kind);
    // Turns off the host site arrows as well; the two agent arrows come back below once StepPage
    // has set the flags.
    DisablePageArrows();
    // A reference, so the page reached is remembered per kind and RedrawFrontChart can find it
    // through AgentOffset.
    int32_t& offset = agentOffsets_[slot];
    // Step 0 means the view is opened: it goes to the first tab and notes the selector, from which
    // a later click on an arrow finds the kind.
    if (step == 0) {
        SelectFirstTab(2001);
        SetValue(1600, kAgentKinds[slot].selector);
    }
    StepPage(offset, total, step);
    // Paging changes just the chart, so the table is built on opening and left standing
    // afterwards. It starts hidden, because chartFlag_ was set above.
    if (step == 0) ShowTable(BuildWebAgentTable(host_, kind, 1), RowOf(kAgentKinds[slot].selector));
    Enable(2504, previous_);
    Enable(2505, next_);
    CForm* form = GetForm();
    if (CBox* box = form ? form->FindBox(1150) : nullptr) {
        const RECT b = box->Bounds();
        WebChartOptions options{ViewChart(), 0, ShowLegend(), offset};
        const std::shared_ptr<CChart> chart = ChartForBox();
        DrawChart(1150, ShowWebAgentChart(host_, kind, b.right - b.left, b.bottom - b.top, options, chart.get()), chart);
    }
}

void CWebStatsWindow::ShowTimeView(int32_t picture) {
    // A picture other than the two tested below means the hours, with kind 0 and selector 6004.
    int32_t kind = 0, selector = 6004;
    if (picture == 23055) kind = 1, selector = 6007;
    else if (picture == 14248) kind = 2, selector = 6009;
    chartFlag_ = true;
    Enable(1500, true);
    SelectFirstTab(2001);
    SetValue(1600, selector);
    const WebViewRow row = RowOf(selector);
    WebHostStats stats{};
    SumWebTimeCounters(&stats, host_, kind);
    CForm* form = GetForm();
    const int16_t chartBox = static_cast<int16_t>(row.f[kViewChartBox]);
    if (CBox* box = form ? form->FindBox(chartBox) : nullptr) {
        const RECT b = box->Bounds();
        WebChartOptions options{ViewChart(), 4, ShowLegend(), 0};
        const std::shared_ptr<CChart> chart = ChartForBox();
        DrawChart(chartBox, ShowWebTimeChart(stats, b.right - b.left, b.bottom - b.top, kind, options, chart.get()), chart);
    }
    // chartFlag_ is set above, so this pane is made hidden and waits for the table tab to show it.
    ShowTimeTable(BuildWebTimeTable(host_, kind), row, kind);
}

bool CWebStatsWindow::ShowHostSiteHourlyChart(const WebHostStats& stats, int16_t boxId, int32_t yScale, int32_t xAxis,
                                             int32_t labels) {
    CForm* form = GetForm();
    CBox* box = form ? form->FindBox(boxId) : nullptr;
    if (!box) return false;
    const RECT b = box->Bounds();
    WebChartOptions options{yScale, xAxis, labels, 0};
    const std::shared_ptr<CChart> chart = ChartForBox();
    // The leading :: picks the chart builder; without it the name would mean this member function,
    // which hides it. The result of drawing is not passed on: false here means the box is missing.
    DrawChart(boxId, ::ShowHostSiteHourlyChart(stats, b.right - b.left, b.bottom - b.top, options, chart.get()), chart);
    return true;
}

void CWebStatsWindow::ShowLocation() {
    // The shares are built from these counts, and the list and chart below read the shares, so the
    // order of the calls matters.
    CountWebCountriesByHost(host_, 0);
    BuildWebCountryShares(host_);
    CForm* form = GetForm();
    // The list itself: a duplication list is found as a group (looked for as a box it answers its
    // first row, and there is none before the first country).
    auto* list = form ? dynamic_cast<CDuplicationList*>(form->FindGroupByID(1100)) : nullptr;
    if (!list) return;
    // The list's rows are made anew: one per country.
    list->TrimItems(0);
    for (const WebCountryRow& r : FillTopCountryList(host_)) {
        // Each country after the last: with no row chosen the list adds at its end (a chosen row
        // would take the next one before it, and the largest share would come last).
        list->Select(nullptr);
        const int32_t at = list->AddItemAtCurrent();
        // When the list takes no further row the filling stops, but the rows already added stay
        // and the chart is still made.
        if (at < 0) break;
        SetFlagPicture(form, form->FindBoxByID(3000, at, true), r.flagId);
        if (CBox* box = form->FindBoxByID(3001, at, true)) form->SetBoxText(box, r.name.data(), static_cast<int32_t>(r.name.size()));
        // The count as text: a number field of the row holds a value and draws nothing.
        const std::string hits = std::to_string(r.hits);
        if (CBox* box = form->FindBoxByID(3002, at, true)) form->SetBoxText(box, hits.data(), static_cast<int32_t>(hits.size()));
        if (CBox* box = form->FindBoxByID(3003, at, true))
            form->SetBoxText(box, r.shareText.data(), static_cast<int32_t>(r.shareText.size()));
    }
    list->Invalidate(7);
    MemHandle png = ::ShowTopCountryChart(host_);
    // Without a PNG box 1099 keeps its earlier picture. The handle stays with this function after
    // the box has been given it, so it is freed here.
    if (png) {
        form->SetBoxTextFromHandle(1099, png);
        FreeHandle(&png);
    }
}

// ---- Commands, clicks and values

bool CWebStatsWindow::ViewCommand(int32_t command) {
    // 276 is let in by name, as it lies outside the range 7082 to 7102. Other commands leave
    // before paints are held or the form is redrawn.
    if (command < 7082 || (command > 7102 && command != 276)) return false;
    // The boxes stacked in one place change, tabs, charts and panes with them: the form's paints
    // are held back meanwhile and the form is drawn again once.
    HeldPaints held(FormHwnd());
    const bool handled = ViewCommandOf(command);
    // Runs while held still exists, as that ends with the function. The form is invalidated even
    // when the command was not handled, since boxes may have changed by then.
    if (CForm* form = GetForm()) form->Invalidate();
    return handled;
}

bool CWebStatsWindow::ViewCommandOf(int32_t command) {
    const bool stats = IsStatsWindow();
    // Done before the switch, so that ShowAgentView can turn the agent arrows on again for the
    // views that have pages.
    DisablePageArrows();
    switch (command) {
        case 7082:
            ShowWebViewChoices(this, 7082);
            ShowCategory(1077);
            DeletePanes();
            ShowSummary();
            // This turns the panels off once more after ShowSummary, so the panel named in the row
            // of 6000 is the one that stays.
            SelectViewByCommand(6000);
            return true;
        case 7083:
            chartFlag_ = true;
            ShowWebViewChoices(this, 7083);
            if (stats) Enable(1500, true);
            ShowCategory(1095);
            // The first setting that is on wins: with week and month both on, the weekly view
            // opens. With none on, just the category bar changes.
            if (Setting(pref::WebDay)) SelectViewByCommand(6004), ShowTimeView(23042);
            else if (Setting(pref::WebWeek)) SelectViewByCommand(6006), ShowTimeView(23055);
            else if (Setting(pref::WebMonth)) SelectViewByCommand(6008), ShowTimeView(14248);
            return true;
        case 7084: {
            chartFlag_ = false;
            ShowWebViewChoices(this, 7084);
            ShowCategory(1075);
            SelectViewByCommand(6010);
            TextTable table = BuildWebHomeDirTable(host_);
            // Without a table no pane is made, and the old ones went with SelectViewByCommand, so
            // the view stays empty.
            if (table) ShowTable(std::move(table), RowOf(6010));
            return true;
        }
        case 7085:
            chartFlag_ = false;
            ShowWebViewChoices(this, 7085);
            ShowCategory(1081);
            if (Setting(pref::WebURLs)) SelectViewByCommand(6028), ShowTable(BuildWebHostItemTable(host_, 3, 0), RowOf(6028));
            else if (Setting(pref::WebLinkRef)) SelectViewByCommand(6018), ShowTable(BuildWebHostItemTable(host_, 5, 0), RowOf(6018));
            else if (Setting(pref::WebEntryPages)) SelectViewByCommand(6024), ShowTable(BuildWebEntryExitTable(host_, 0), RowOf(6024));
            else if (Setting(pref::WebExitPages)) SelectViewByCommand(6026), ShowTable(BuildWebEntryExitTable(host_, 1), RowOf(6026));
            return true;
        case 7090:
            ShowWebViewChoices(this, 7090);
            ShowCategory(1088);
            // Here the order of preference is browsers, PDA browsers, robots; as above, a single
            // view is opened.
            if (Setting(pref::WebBrowserInfo)) SelectViewByCommand(6016), ShowAgentView(1, 0);
            else if (Setting(pref::WebPdaBrowsers)) SelectViewByCommand(6030), ShowAgentView(8, 0);
            else if (Setting(pref::WebRobots)) SelectViewByCommand(6032), ShowAgentView(4, 0);
            return true;
        case 7091:
            // Refused in a details window, so the command goes on to the base form.
            if (!stats) return false;
            SetValue(1600, 6002);
            SelectViewByIcon(23064);
            ShowHostSitesView(5005, ViewChart(), 2);
            SelectFirstTab(2000);
            // Marks the host table as being in front, which DblClick needs before it opens a
            // host's details.
            hostTableFlag_ = true;
            return true;
        case 7092:
            SelectFirstTab(2000);
            SetValue(1600, 6014);
            SelectViewByIcon(13518);
            ShowAgentView(2, 0);
            return true;
        case 7093:
            // Cleared before ShowTable, or MakePane would leave the new pane hidden.
            chartFlag_ = false;
            SelectFirstTab(2000);
            SetValue(1600, 6012);
            SelectViewByIcon(14212);
            ShowTable(BuildWebHostItemTable(host_, 1, 1), RowOf(6012));
            return true;
        case 7094:
            SetValue(1600, 6022);
            SelectViewByIcon(14252);
            Enable(3555, false);
            ShowLocation();
            return true;
        case 7095:
        case 7096: {
            // The two commands differ in selector, picture and kind: 7095 uses 6030, 24086 and 8,
            // while 7096 uses 6032, 23065 and 4.
            const bool pda = command == 7095;
            chartFlag_ = true;
            ShowCategory(1088);
            ShowWebViewChoices(this, 7090);
            SelectFirstTab(2000);
            SetValue(1600, pda ? 6030 : 6032);
            SelectViewByIcon(pda ? 24086 : 23065);
            ShowAgentView(pda ? 8 : 4, 0);
            return true;
        }
        case 7097:
        case 7098:
        case 7099: {
            chartFlag_ = false;
            ShowCategory(1081);
            ShowWebViewChoices(this, 7085);
            const int32_t selector = command == 7097 ? 6018 : command == 7098 ? 6024 : 6026;
            SelectViewByCommand(selector);
            TextTable table = command == 7097 ? BuildWebHostItemTable(host_, 5, 0)
                                              : BuildWebEntryExitTable(host_, command == 7098 ? 0 : 1);
            ShowTable(std::move(table), RowOf(selector));
            return true;
        }
        case 7100:
        case 7101:
            chartFlag_ = true;
            Enable(1500, true);
            ShowCategory(1095);
            SelectViewByCommand(command == 7100 ? 6006 : 6008);
            ShowTimeView(command == 7100 ? 23055 : 14248);
            ShowWebViewChoices(this, 7083);
            return true;
        case 7102:
            SelectFirstTab(2002);
            // Both windows go to the first tab, but a details window reports the command as not
            // handled, so the base form sees it too.
            return stats;
        case 276:
            CReportWindows::OpenSettingsWindow(1);
            return true;
        default: return false;
    }
}

HWND CWebStatsWindow::FormHwnd() const {
    CForm* form = GetForm();
    // The window's own handle stands in while there is no form or the form has no handle.
    return form && form->GetHWND() ? form->GetHWND() : GetHWND();
}

void CWebStatsWindow::ViewMouseDown(int x, int y) {
    HeldPaints held(FormHwnd());
    ViewMouseDownAt(x, y);
    if (CForm* form = GetForm()) form->Invalidate();
}

void CWebStatsWindow::ViewMouseDownAt(int x, int y) {
    CForm* form = GetForm();
    CBox* box = BoxAt(form, x, y);
    // Cleared on each click, even one that hits no box; the branches that bring the host table to
    // the front set it again.
    hostTableFlag_ = false;
    if (!box) return;
    const int16_t id = box->ID();
    int32_t value = 0;
    box->GetValue(&value);
    const int32_t viewChart = ViewChart();
    // A click on a selector picture switches the view right here. For another box the row stays
    // zeroed and the current view is kept.
    const WebViewRow row = SelectViewByIcon(value);
    if (id == 2000 && IsStatsWindow()) {
        auto* tabs = dynamic_cast<CMainTabGroup*>(box);
        const int16_t tab = tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 0;
        switch (tab) {
            case 5005:
                chartFlag_ = hourlyChartFlag_ = false;
                hostTableFlag_ = true;
                break;
            case 5006: chartFlag_ = hourlyChartFlag_ = hostTableFlag_ = false; break;
            case 5007: hourlyChartFlag_ = true, chartFlag_ = false; break;
            case 5009: chartFlag_ = true, hourlyChartFlag_ = false; break;
            default: break;
        }
        // The chart options belong to the two chart tabs, so the group goes off with a table tab.
        Enable(1500, tab == 5007 || tab == 5009);
        // Choosing tab 5009 passes step 0 and so starts at the first page; for the other tabs the
        // step has no effect.
        if (tab) ShowHostSitesView(tab, viewChart, tab == 5009 ? 0 : 2);
    } else if (id == 2001) {
        auto* tabs = dynamic_cast<CMainTabGroup*>(box);
        const int16_t tab = tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 0;
        if (tab == 5002 || tab == 5003) {
            // 5002 is the chart tab and 5003 the table tab. The panes are hidden or shown, not
            // rebuilt, so switching between the tabs builds no table.
            chartFlag_ = tab == 5002;
            ShowPane(tablePane_, !chartFlag_);
            ShowPane(timePane_, !chartFlag_);
            if (IsStatsWindow()) Enable(1500, chartFlag_);
        }
    } else if (id == 2504 || id == 2505) {
        const int32_t selector = Value(1600);
        // The arrows carry no kind of their own; it comes from the selector in 1600, where 6014
        // and 6015 both page kind 2.
        for (const AgentKind& k : kAgentKinds)
            if (selector == k.selector || selector == k.selector + 1) ShowAgentView(k.kind, id == 2504 ? -1 : 1);
    } else if ((id == 2502 || id == 2503) && IsStatsWindow()) {
        ShowHostSitesView(5009, viewChart, id == 2502 ? -1 : 1);
    }
    // Tabs and arrows are finished here; what follows is for clicks that chose a view by its
    // picture.
    if (row.f[kViewSelector] == 0) return;
    switch (value) {
        case 23064:
            SelectFirstTab(2000);
            SetValue(1600, 6002);
            ShowHostSitesView(5005, viewChart, 2);
            hostTableFlag_ = true;
            break;
        case 23065: ShowAgentView(4, 0); break;
        case 24086: ShowAgentView(8, 0); break;
        case 13518: ShowAgentView(2, 0); break;
        case 13516: ShowAgentView(1, 0); break;
        case 23056: {
            if (!IsStatsWindow()) chartFlag_ = false;
            SelectFirstTab(2002);
            TextTable table = BuildWebHomeDirTable(host_);
            if (table) ShowTable(std::move(table), row);
            break;
        }
        case 23025:
        case 13401:
            SelectFirstTab(2002);
            ShowTable(BuildWebEntryExitTable(host_, value == 23025 ? 0 : 1), row);
            break;
        case 14208:
        case 69:
            if (IsStatsWindow() || value == 69) SelectFirstTab(2002);
            ShowTable(BuildWebHostItemTable(host_, value == 14208 ? 5 : 3, 0), row);
            break;
        case 14212:
            chartFlag_ = false;
            ShowTable(BuildWebHostItemTable(host_, 1, 1), row);
            break;
        case 14338: SelectFirstTab(2002); break;
        case 23042:
        case 23055:
        case 14248: ShowTimeView(value); break;
        case 14252:
            // With the setting off, box 3555 is shown instead of the countries. With it on but the
            // loader in another phase than 2, neither is touched.
            if (GetPreferences().GetInt(pref::Loadiptocountry) != 0) {
                if (CountryLoader().Phase == 2) {
                    Enable(3555, false);
                    ShowLocation();
                }
            } else {
                Enable(3555, true);
            }
            break;
        default: break;
    }
}

// The id is not used: whichever of the watched boxes changed, the legend value is saved and the
// chart in front is drawn again with current values.
void CWebStatsWindow::ViewValueChanged(int16_t) {
    WebViewState& state = CurrentWebViewState();
    state.value = ShowLegend();
    SaveWebViewState(state);
    RedrawFrontChart();
}

void CWebStatsWindow::RedrawFrontChart() {
    const int32_t selector = Value(1600);
    if (selector < 5998 || selector > 6033) return;
    const int32_t viewChart = ViewChart();
    if ((selector == 6002 || selector == 6003) && IsStatsWindow()) {
        // The hourly chart is tested before the host chart. With neither in front a table tab is
        // showing, and there is nothing to redraw.
        if (hourlyChartFlag_) {
            WebHostStats stats{};
            SumWebTimeCounters(&stats, host_, 0);
            ShowHostSiteHourlyChart(stats, 1069, viewChart, 0, ShowLegend());
        } else if (chartFlag_) {
            // Step 2 leaves the offset alone, so new options are applied to the page being looked
            // at.
            ShowHostSitesView(5009, viewChart, 2);
        }
        return;
    }
    if (selector >= 6004 && selector <= 6009) {
        // Selectors come in pairs per time kind: 6004 and 6005 are hours, 6006 and 6007 weekdays,
        // 6008 and 6009 months. 6007 therefore redraws with picture 23055.
        ShowTimeView(selector <= 6005 ? 23042 : selector <= 6007 ? 23055 : 14248);
        return;
    }
    for (const AgentKind& k : kAgentKinds) {
        if (selector != k.selector && selector != k.selector + 1) continue;
        CForm* form = GetForm();
        if (CBox* box = form ? form->FindBox(1150) : nullptr) {
            const RECT b = box->Bounds();
            // Takes the remembered offset and draws directly. Going through ShowAgentView with
            // step 0 would return to the first page and tab and rebuild the table.
            WebChartOptions options{viewChart, 0, ShowLegend(), AgentOffset(k.kind)};
            const std::shared_ptr<CChart> chart = ChartForBox();
            DrawChart(1150, ShowWebAgentChart(host_, k.kind, b.right - b.left, b.bottom - b.top, options, chart.get()),
                      chart);
        }
    }
}
