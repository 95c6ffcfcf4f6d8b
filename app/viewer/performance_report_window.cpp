// The Performance Report and Multi Performance chart windows: one window per key (a counter, or
// 99 for the chart), the drill-down from the day to the minutes of one hour and back, the hourly
// table and sample panes, the chart's series choice and colours and their record in the
// preferences store.
#include "viewer/performance_report_window.h"

#include <algorithm>
#include <map>

#include "core/preferences.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "files/resources/resource_file.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/performance_charts.h"
#include "viewer/performance_stats.h"
#include "viewer/performance_window.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_registry.h"
#include "viewer/report_windows.h"
#include "viewer/summary_window.h"
#include "windows/application.h"
#include "windows/bar_form.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

// Keeps at most one registered report window per key, a counter number or the multi chart's key,
// and replaces the old window when a key is opened again. An opener creates the window, fills its
// boxes, panes and chart while it is marked as filling, and then shows it. The form's boxes hold
// the view's state: box 1001 the key and box 1004 the hour, with -1 for the whole day. Mouse and
// box handlers read that state and redraw through ShowHour or the chart functions. The multi
// chart's series boxes are read from the preferences at opening and written back when the window
// is disposed of.
constexpr int16_t kKeyBox = 1001, kHourBox = 1004, kChooser = 4444, kChooserText = 3333;
constexpr int16_t kCounterChart = 1000, kPrevious = 1003, kNext = 1002, kViewChart = 1500, kCounterGroup = 1038;
constexpr int16_t kTabs = 1039, kTabDetail = 5000, kTabChart = 5001, kTabTable = 5002, kHourlyPlace = 1005;
constexpr int16_t kMultiChart = 2500, kMultiPrevious = 2502, kMultiNext = 2503;
constexpr int kDetailSlot = 0, kHourlySlot = 1;
constexpr FourCC kSettingsType = MakeFourCC("QNpf");
constexpr int32_t kCursorDay = 301, kCursorHour = 302, kCursorArrowButton = 132;

// Packed 0xRRGGBBAA colours of the fourteen series, in check-box order.
constexpr uint8_t kDefaultRgb[kMultiSeries][3] = {
    {32, 176, 232}, {48, 200, 96},   {192, 0, 0},   {0, 0, 0},     {224, 232, 32}, {0, 112, 208}, {240, 80, 168},
    {112, 200, 0},  {184, 128, 16}, {152, 0, 184}, {192, 0, 152}, {255, 133, 0},  {102, 0, 153}, {204, 0, 153}};

// The last byte is always 0xFF: {32, 176, 232} gives 0x20B0E8FF. The casts come before the shifts
// because a red value of 128 or more shifted by 24 would not fit a signed int.
uint32_t Packed(const uint8_t* rgb) {
    return (static_cast<uint32_t>(rgb[0]) << 24) | (static_cast<uint32_t>(rgb[1]) << 16) |
           (static_cast<uint32_t>(rgb[2]) << 8) | 0xFFu;
}

// The map holds handler references, not pointers. Readers resolve an entry at each use and treat
// one that no longer leads to a performance window as no window.
std::map<int32_t, HandlerRef>& WindowMap() {
    static std::map<int32_t, HandlerRef> windows;
    return windows;
}
// The window NewWindow made last. It is cleared when that window is dropped or disposed of.
HandlerRef gCurrent{};

class CPerformanceReportTablePane : public CReportTablePane {};

void SetWindowTitle(CWind* window, const std::string& text) {
    unsigned char title[256];
    // A Pascal string has one length byte, so the text is cut to 255 bytes, which fills the
    // 256-byte buffer exactly.
    BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetTitle(title);
}

// The window of a key is closed before a new one takes its place; one closing itself (its own
// chooser asked for the new file) goes at the next event instead.
void DropWindowOf(int32_t key, CCommandHandler* caller) {
    // The window is looked up before its entry is erased, as the lookup goes through the same map.
    CPerformanceReportWindow* old = GetPerformanceReportWindow(key);
    WindowMap().erase(key);
    if (!old) return;
    if (ResolveHandlerRef(gCurrent) == old) gCurrent = HandlerRef{};
    // The caller may be the window or its form. In both cases one of its methods is still running
    // further up the call chain, so disposing of it here would destroy an object in use; it is
    // hidden and parked instead.
    if (caller && (caller == old || caller == old->GetForm())) {
        old->Hide();
        ParkReportWindow(old);
        if (gApplication) PostEvent(gApplication, 8000, 0);
        return;
    }
    old->Dispose();
}

CPerformanceReportWindow* NewWindow(int32_t key, int16_t formId, int32_t toolBar) {
    auto* window = new CPerformanceReportWindow();
    // OpenForm may fail or leave no form. The window is then disposed of here and the caller gets
    // null, with gCurrent still unchanged.
    if (window->OpenForm(formId, -1, 0, 0, -1, 0, 0, nullptr) != 0 || !window->GetForm()) {
        window->Dispose();
        return nullptr;
    }
    gCurrent = MakeHandlerRef(window);
    window->GetForm()->SetSizing(0, 0);
    if (toolBar) CReportWindows::SetupToolBar(window, toolBar);
    window->OpenBar(nullptr, false, false, 11107, kBarStatus, nullptr, 0, 0);
    window->GetForm()->SetValueByID(kKeyBox, key);
    // -1 stands for the whole day, the view each window starts with.
    window->GetForm()->SetValueByID(kHourBox, -1);
    CReportWindows::SetWindowIcon(window, 11002);
    return window;
}

// Disposes of the window's panes before their data sources go.
void DisposeReportPanes(CReportWindow* window) {
    CReportForm* form = window->ReportForm();
    for (int slot = 0; slot < kReportPaneSlots; ++slot) {
        CZwtPane* pane = window->Pane(slot);
        if (!pane) continue;
        // The slot and any role naming the pane are cleared before the pane is disposed of, so
        // that neither the window nor the form keeps a pointer to a pane that is gone.
        window->SetPane(slot, nullptr);
        if (form)
            for (int role = 0; role < kReportPaneSlots; ++role)
                if (form->RolePane(role) == pane) form->SetRolePane(role, nullptr);
        pane->Dispose();
    }
}

void ShowPane(CZwtPane* pane, bool shown) {
    if (!pane) return;
    if (shown) pane->Unhide();
    else pane->Hide();
    pane->Invalidate();
}

void RedrawBox(CForm* form, int16_t id) {
    if (CBox* box = form->FindBox(id)) box->Invalidate(7);
}

int OpenCounterReport(int32_t counter, CCommandHandler* caller) {
    // The range test comes before DropWindowOf, so a bad counter closes nothing. The answer is 1
    // once the window is shown and 0 otherwise.
    if (counter < 0 || counter >= kPerfCounterCount) return 0;
    DropWindowOf(counter, caller);
    CPerformanceReportWindow* window = NewWindow(counter, 1010, 0);
    if (!window) return 0;
    CForm* form = window->GetForm();
    // The form names the chosen view by the group's value; its buttons are marked from it, so that
    // one of the two is on from the start ("Actual" unless the form says otherwise).
    if (CBox* view = form->FindBox(kViewChart)) {
        int32_t chosen = 0;
        if (view->GetValue(&chosen) != 1 || (chosen != 1 && chosen != 2)) chosen = 1;
        view->SetValue(chosen);
    }
    // Connections and licences are counts: they have no percent view.
    if (counter <= 1) form->EnableBoxByID(kViewChart, false, 0x8000);
    const std::string name = PerformanceCounterTitle(counter);
    SetWindowTitle(window, name + " - " + CReportWindows::SelectedFile());
    if (CBox* group = form->FindBox(kCounterGroup)) form->SetBoxText(group, name.data(), static_cast<int32_t>(name.size()));
    // Filled before its first paint: the window is painted once, with its chart and panes in place.
    window->SetFilling(true);
    // While filling is set, the chart's picture box is only invalidated instead of being redrawn
    // at once.
    window->ShowCounter(counter);
    window->SetFilling(false);
    window->Show();
    window->BringToFront();
    WindowMap()[counter] = MakeHandlerRef(window);
    return 1;
}

}  // namespace

// ---- Settings record

int16_t MultiSeriesCheckBox(int s) {
    // Series order and box order differ in the middle: series 7 and 8 use boxes 3018 and 3020,
    // series 9 and 10 use 3014 and 3016. Check boxes have even numbers from 3000 to 3026; 0 means
    // there is no such series.
    if (s >= 0 && s <= 6) return static_cast<int16_t>(3000 + 2 * s);
    switch (s) {
        case 7: return 3018;
        case 8: return 3020;
        case 9: return 3014;
        case 10: return 3016;
        case 11: return 3022;
        case 12: return 3024;
        case 13: return 3026;
        default: return 0;
    }
}

int16_t MultiSeriesColourBox(int s) {
    // A colour box follows its check box, so series 7 has 3018 and 3019. The 0 of an unknown
    // series stays 0 instead of becoming box 1.
    const int16_t check = MultiSeriesCheckBox(s);
    return check ? static_cast<int16_t>(check + 1) : 0;
}

MultiChartSettings DefaultMultiChartSettings() {
    // The first kMultiSeries values are the checks, the following ones the colours. Series 7 has
    // check box 3018, so its box position is (3018 - 3000) / 2 = 9: it starts switched off with
    // colour {152, 0, 184}. Only positions 0 to 5 start switched on.
    MultiChartSettings settings{};
    for (int s = 0; s < kMultiSeries; ++s) {
        // The template's colours and checks belong to the boxes, in box order.
        const int box = (MultiSeriesCheckBox(s) - 3000) / 2;
        settings.values[s] = box < 6 ? 1 : 0;
        settings.values[kMultiSeries + s] = static_cast<int32_t>(Packed(kDefaultRgb[box]));
    }
    return settings;
}

// On false the form's boxes are untouched, so the caller must have put the defaults in beforehand.
bool LoadMultiChartSettings(CForm* form) {
    CResourceFile* store = GetPreferencesStore();
    if (!form || !store) return false;
    MemHandle h = store->GetResource(kSettingsType, 0);
    if (!h) return false;
    MultiChartSettings settings{};
    // The length is compared before copying, so the copy cannot read past a shorter record. The
    // resource is released whether or not it fitted.
    const bool whole = GetHandleLength(h) == sizeof settings;
    if (whole) {
        std::memcpy(&settings, LockHandle(h), sizeof settings);
        UnlockHandle(h);
    }
    store->ReleaseResource(&h);
    // A record of another length is another program's: the template stays.
    if (!whole) return false;
    for (int s = 0; s < kMultiSeries; ++s) {
        // Any nonzero check is taken as 1, whatever number was stored.
        form->SetValueByID(MultiSeriesCheckBox(s), settings.values[s] != 0 ? 1 : 0);
        form->SetValueByID(MultiSeriesColourBox(s), settings.values[kMultiSeries + s]);
    }
    return true;
}

bool SaveMultiChartSettings(CForm* form) {
    CResourceFile* store = GetPreferencesStore();
    if (!form || !store) return false;
    MultiChartSettings settings{};
    for (int s = 0; s < kMultiSeries; ++s) {
        settings.values[s] = form->GetValueByID(MultiSeriesCheckBox(s));
        settings.values[kMultiSeries + s] = form->GetValueByID(MultiSeriesColourBox(s));
    }
    // One record: whatever was there (of any length) is replaced.
    store->RemoveResource(kSettingsType, 0);
    bool ok = false;
    MemHandle fresh = 0;
    if (HandleFromBytes(&settings, &fresh, sizeof settings) == kNoErr) {
        // After a successful AddResource the store has the handle; only a refused one is freed
        // here. The file is updated only when the record was added, and true means both steps
        // succeeded.
        ok = store->AddResource(fresh, kSettingsType, 0, nullptr) == kNoErr;
        if (!ok) FreeHandle(&fresh);
    }
    return ok && store->UpdateFile() == kNoErr;
}

// ---- Openers and look-ups

CPerformanceReportWindow* GetPerformanceReportWindow(int32_t key) {
    // The search uses find because operator[] would leave an empty entry behind for each key asked
    // about.
    auto it = WindowMap().find(key);
    if (it == WindowMap().end()) return nullptr;
    return dynamic_cast<CPerformanceReportWindow*>(ResolveHandlerRef(it->second));
}

CPerformanceReportWindow* CurrentPerformanceReportWindow() {
    return dynamic_cast<CPerformanceReportWindow*>(ResolveHandlerRef(gCurrent));
}

int OpenPerformanceCounterReport(int32_t counter) { return OpenCounterReport(counter, nullptr); }

int OpenMultiPerformanceChart() {
    // This must come before the settings are loaded. Disposing of an open chart window saves its
    // series, so the new window starts with the checks and colours the old one had.
    DropWindowOf(kMultiChartKey, nullptr);
    CPerformanceReportWindow* window = NewWindow(kMultiChartKey, 1026, 11106);
    if (!window) return 0;
    SetWindowTitle(window, PerformanceCounterTitle(kMultiChartKey) + " - " + CReportWindows::SelectedFile());
    WindowMap()[kMultiChartKey] = MakeHandlerRef(window);
    CReportWindows::FillFileChooserFromFiles(window, CReportWindows::SelectedFile());
    ShowChosenChooser(window->GetForm());
    auto* form = dynamic_cast<CPerformanceReportForm*>(window->GetForm());
    if (!form) {
        window->Show();
        window->BringToFront();
        return 1;
    }
    form->SetValueByID(kKeyBox, kMultiChartKey);
    // The template's series first; a saved record replaces them.
    const MultiChartSettings defaults = DefaultMultiChartSettings();
    for (int s = 0; s < kMultiSeries; ++s) {
        form->SetValueByID(MultiSeriesCheckBox(s), defaults.values[s]);
        form->SetValueByID(MultiSeriesColourBox(s), defaults.values[kMultiSeries + s]);
    }
    LoadMultiChartSettings(form);
    // Drawn before its first paint: the window is painted once, with its chart in place.
    window->SetFilling(true);
    // Draws the whole day, which agrees with the -1 NewWindow put into the hour box.
    form->RedrawMultiChart();
    window->SetFilling(false);
    window->Show();
    window->BringToFront();
    return 1;
}

// Takes over the pane and source at once: on failure both are deleted here and the caller must not
// touch them again. On success the caller records them.
bool SetupPerformanceHourlyPane(CZwtPane* pane, CMemDataSource* source, CFormWind* window, int32_t counter) {
    CForm* form = window ? window->GetForm() : nullptr;
    RECT bounds{};
    if (!pane || !source || !form || !form->GetBoxBounds(kHourlyPlace, &bounds) ||
        pane->CreateWithDataSource(bounds, form, nullptr, source, 27) != 0) {
        delete source;
        delete pane;
        return false;
    }
    pane->StandOver(kHourlyPlace);
    pane->PutIndentColumn(1);
    // Averaged counters show their hourly average where the others show their minimum.
    const bool averaged = (PerformanceCounterFlags(counter) & kPerfAveraged) != 0;
    const int32_t widths[3] = {143, 143, 143};
    // These pick the column titles: 1, 4, 3 for an averaged counter and 1, 2, 3 for the others.
    // The table's middle column has to hold the matching figure.
    const int32_t items[3] = {1, averaged ? 4 : 2, 3};
    CReportWindows::AddListColumnsEx(pane, 3, widths, 0, 29983, items);
    source->LoadText(BuildPerformanceHourlyTable(SelectedPerformanceFile(), counter), '\t');
    // Ungrouping takes the loaded rows in and selects the first.
    pane->SetGroupSortColumn(-1);
    pane->AdjustScrollBars();
    // The pane is left hidden; ShowCounter brings it out if its tab is the current one.
    pane->Hide();
    return true;
}

// ---- The window

CPerformanceReportWindow::~CPerformanceReportWindow() {
    if (ResolveHandlerRef(gCurrent) == this) gCurrent = HandlerRef{};
}

CForm* CPerformanceReportWindow::NewForm() { return new CPerformanceReportForm(); }

// Without a form the key is -1, which matches neither a counter nor the multi chart. A window that
// failed to open can therefore be disposed of without saving settings.
int32_t CPerformanceReportWindow::Key() { return GetForm() ? GetForm()->GetValueByID(kKeyBox) : -1; }

void CPerformanceReportWindow::Dispose() {
    // The key and the series live in the form's boxes, so both are read before the base class
    // disposes of the window.
    const int32_t key = Key();
    if (key == kMultiChartKey) SaveMultiChartSettings(GetForm());
    // The entry is erased only if it still leads to this window. A parked window is disposed of
    // after its successor has been registered under the same key, and that entry must stay.
    if (GetPerformanceReportWindow(key) == this) WindowMap().erase(key);
    if (ResolveHandlerRef(gCurrent) == this) gCurrent = HandlerRef{};
    // The panes go first because they read from the data sources disposed of below.
    DisposeReportPanes(this);
    for (CMemDataSource** source : {&detailSource_, &hourlySource_}) {
        if (*source) (*source)->Dispose();
        *source = nullptr;
    }
    CReportWindow::Dispose();
}

void CPerformanceReportWindow::UpdateMenus() {
    // The menus are set up for the main performance window when it is open, and for this window
    // otherwise.
    CReportWindows::SetupReportMenus(GetPerformanceWindow() ? static_cast<CFormWind*>(GetPerformanceWindow()) : this);
    CFormWind::UpdateMenus();
}

void CPerformanceReportWindow::ShowCounter(int32_t counter) {
    CForm* form = GetForm();
    if (!form) return;
    form->SetValueByID(kKeyBox, counter);
    CReportWindows::FillFileChooserFromFiles(this, CReportWindows::SelectedFile());
    ShowChosenChooser(form);
    auto* detail = new CPerformanceReportTablePane();
    auto* detailSource = new CMemDataSource();
    // The window records a pane and its source only on success, because a failed setup has already
    // deleted both. A slot may thus stay empty, which ShowPane tolerates.
    if (SetupPerformanceList(detail, detailSource, form, counter)) {
        SetPane(kDetailSlot, detail);
        detailSource_ = detailSource;
        if (CReportForm* f = ReportForm()) f->SetRolePane(kDetailSlot, detail);
    }
    auto* hourly = new TablePane();
    auto* hourlySource = new CMemDataSource();
    if (SetupPerformanceHourlyPane(hourly, hourlySource, this, counter)) {
        SetPane(kHourlySlot, hourly);
        hourlySource_ = hourlySource;
        if (CReportForm* f = ReportForm()) f->SetRolePane(kHourlySlot, hourly);
    }
    // The panes follow the tab shown, before the chart comes: a pane the tab hides is never drawn.
    if (auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(kTabs))) {
        // Without a current tab the chart tab is assumed, which hides both panes.
        const int16_t tab = tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : kTabChart;
        ShowPane(Pane(kDetailSlot), tab == kTabDetail);
        ShowPane(Pane(kHourlySlot), tab == kTabTable);
    }
    RECT r{};
    if (form->GetBoxBounds(kCounterChart, &r)) DrawPerformanceChart(form, counter, r);
    if (auto* f = dynamic_cast<CPerformanceReportForm*>(form)) f->UpdateHourArrows(-1, false);
    RedrawBox(form, kCounterGroup);
}

// ---- The form

CPerformanceReportWindow* CPerformanceReportForm::ReportWindow() {
    return dynamic_cast<CPerformanceReportWindow*>(GetWindow());
}

int CPerformanceReportForm::HourAtPoint(int16_t picture, int x, int slots) {
    return protocolpanes::HourFromChartX(FindBox(picture), x, slots);
}

// The result can lie outside the slots when the point is off the plot, so callers test it against
// 0 to 23 before using it.
int CPerformanceReportForm::SlotAtPoint(int x, int y, int16_t picture, int slots) {
    return protocolpanes::HourFromChartPoint(FindBox(picture), x, y, slots);
}

void CPerformanceReportForm::UpdateHourArrows(int32_t hour, bool multi) {
    const int16_t previous = multi ? kMultiPrevious : kPrevious, next = multi ? kMultiNext : kNext;
    // The day view has no neighbours, so both arrows are off. Hour 0 enables only the next arrow,
    // hour 23 only the previous one, and hours between enable both. Any other number leaves the
    // arrows as they are.
    if (hour == -1) {
        EnableBoxByID(previous, false);
        EnableBoxByID(next, false);
    } else if (hour >= 0 && hour <= 23) {
        EnableBoxByID(previous, hour > 0);
        EnableBoxByID(next, hour < 23);
    }
}

void CPerformanceReportForm::ReadSeries(int32_t* enabled, uint32_t* colours) {
    // Both arrays must have room for kMultiSeries entries. The colour box holds the packed colour
    // as a signed number, and the cast restores it unchanged.
    for (int s = 0; s < kMultiSeries; ++s) {
        enabled[s] = GetValueByID(MultiSeriesCheckBox(s)) != 0 ? 1 : 0;
        colours[s] = static_cast<uint32_t>(GetValueByID(MultiSeriesColourBox(s)));
    }
}

// Always draws the whole day and leaves the hour box and arrows alone, so a caller that may be in
// an hour view has to reset them itself.
void CPerformanceReportForm::RedrawMultiChart() {
    int32_t enabled[kMultiSeries];
    uint32_t colours[kMultiSeries];
    ReadSeries(enabled, colours);
    RECT r{};
    if (GetBoxBounds(kMultiChart, &r)) DrawMultiPerformanceChart(this, r, enabled, colours);
}

// Draws the hour of the window's chart (or the whole day for -1) and sets box 1004 and the arrows.
void CPerformanceReportForm::ShowHour(int32_t hour) {
    const int32_t key = GetValueByID(kKeyBox);
    const bool multi = key == kMultiChartKey;
    RECT r{};
    // Without the chart's box nothing changes, not even the stored hour. Otherwise ShowHour(5)
    // draws from hour 5 to 6, stores 5 and enables both arrows.
    if (!GetBoxBounds(multi ? kMultiChart : kCounterChart, &r)) return;
    if (multi) {
        int32_t enabled[kMultiSeries];
        uint32_t colours[kMultiSeries];
        ReadSeries(enabled, colours);
        if (hour < 0) DrawMultiPerformanceChart(this, r, enabled, colours);
        else DrawMultiPerformanceHourChart(this, enabled, colours, r, hour);
    } else if (hour < 0) {
        DrawPerformanceChart(this, key, r);
    } else {
        DrawPerformanceHourChart(this, key, r, hour);
    }
    SetValueByID(kHourBox, hour < 0 ? -1 : hour);
    UpdateHourArrows(hour < 0 ? -1 : hour, multi);
}

void CPerformanceReportForm::TabChosen() {
    CPerformanceReportWindow* window = ReportWindow();
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(kTabs));
    if (!window || !tabs || !tabs->GetCurrentTab()) return;
    CZwtPane* detail = window->Pane(kDetailSlot);
    CZwtPane* hourly = window->Pane(kHourlySlot);
    // Needs both panes; if either could not be made, neither is switched.
    if (!detail || !hourly) return;
    const int16_t tab = tabs->GetCurrentTab()->ID();
    ShowPane(detail, tab == kTabDetail);
    ShowPane(hourly, tab == kTabTable);
}

void CPerformanceReportForm::MouseDown(int x, int y) {
    // The base class handles the click first, so a clicked tab is already the current one when
    // TabChosen asks for it.
    CForm::MouseDown(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    const int16_t id = box ? box->ID() : 0;
    const int32_t hour = GetValueByID(kHourBox);
    const bool multi = GetValueByID(kKeyBox) == kMultiChartKey;
    // Box 1000 of the chart window is its tab group, not a chart.
    const int16_t chart = multi ? kMultiChart : kCounterChart;
    // The window's own chart, 2500 or 1000, is mapped to the first case, and the other chart
    // number to 0 so that it falls to the default. A click on box 2500 of the multi chart thus
    // runs the chart case, while its box 1000 goes on to the parent search.
    switch (id == chart ? kCounterChart : id == kCounterChart || id == kMultiChart ? 0 : id) {
        case kCounterChart:
            // A click on the chart toggles the view: from any hour back to the day, from the day
            // into the hour under the pointer. A click outside the 24 hours does nothing.
            if (hour >= 0 && hour <= 23) {
                ShowHour(-1);
            } else {
                const int h = HourAtPoint(chart, x, 24);
                if (h >= 0 && h <= 23) ShowHour(h);
            }
            return;
        case kPrevious:
        case kMultiPrevious:
            // The limits keep the target within the day: hour 5 goes to 4, while hour 0 and the
            // day view ignore the click.
            if (hour >= 1 && hour <= 23) ShowHour(hour - 1);
            return;
        case kNext:
        case kMultiNext:
            if (hour >= 0 && hour <= 22) ShowHour(hour + 1);
            return;
        default:
            break;
    }
    // The click may have landed on a box inside the tab group, so the search climbs from that box
    // through its parents.
    for (CBox* b = box; b; b = b->GetParent()) {
        if (b->ID() == kTabs) {
            TabChosen();
            return;
        }
    }
}

void CPerformanceReportForm::AdjustCursor(int x, int y) {
    CForm::AdjustCursor(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    const int16_t id = box ? box->ID() : 0;
    int32_t cursor = kCursorArrow;
    if (id == kCounterChart || id == kMultiChart) {
        // The cursor tells what a click would do: 301 while the day is shown, 302 while an hour
        // is. Outside the 24 slots the plain arrow stays.
        const int slot = SlotAtPoint(x, y, id, 24);
        if (slot >= 0 && slot <= 23) cursor = GetValueByID(kHourBox) == -1 ? kCursorDay : kCursorHour;
    } else if (id == kPrevious || id == kNext || id == kMultiPrevious || id == kMultiNext) {
        cursor = kCursorArrowButton;
    }
    SetCursorById(cursor);
}

int CPerformanceReportForm::BoxChanged(CBox* box) {
    const int16_t id = box ? box->ID() : 0;
    const int32_t key = GetValueByID(kKeyBox);
    // The range covers check boxes and colour boxes alike. The hour in view is kept, so changing a
    // series at hour 5 redraws hour 5.
    if (id >= 3000 && id <= 3027) {
        ShowHour(GetValueByID(kHourBox));
    } else if (id == kChooser || id == kChooserText) {
        if (id == kChooser) {
            CReportWindows::OnFileChooserChanged(dynamic_cast<CFormWind*>(GetWindow()));
        } else {
            unsigned char text[256] = {};
            if (GetBoxPString(kChooserText, text) != 0)
                CReportWindows::SetSelectedFile(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        }
        // The multi chart stays in its window and goes back to the whole day. A counter gets a new
        // window, and passing this form as the caller makes DropWindowOf park the old window while
        // this method is still running.
        if (key == kMultiChartKey) {
            ShowHour(-1);
        } else {
            OpenCounterReport(key, this);
        }
    } else if (id == kViewChart || (box && box->GetParent() && box->GetParent()->ID() == kViewChart)) {
        // The change may come from the group or from one of its buttons. The chart is redrawn for
        // the whole day, so the hour box and arrows are set back to match.
        RECT r{};
        if (key >= 0 && key < kPerfCounterCount && GetBoxBounds(kCounterChart, &r)) DrawPerformanceChart(this, key, r);
        SetValueByID(kHourBox, -1);
        UpdateHourArrows(-1, false);
        RedrawBox(this, kCounterGroup);
    }
    return 1;
}

int CPerformanceReportForm::DoCommand(int32_t command) {
    const bool multi = GetValueByID(kKeyBox) == kMultiChartKey;
    // Handled only in the multi chart window: 7072 switches all series on, 7073 all off, 7074
    // restores the default colours and 7075 the default checks. In a counter's window these
    // numbers go the normal way below.
    if (multi && command >= 7072 && command <= 7075) {
        for (int s = 0; s < kMultiSeries; ++s) {
            if (command == 7072) SetValueByID(MultiSeriesCheckBox(s), 1);
            if (command == 7073) SetValueByID(MultiSeriesCheckBox(s), 0);
        }
        if (command == 7074 || command == 7075) {
            const MultiChartSettings defaults = DefaultMultiChartSettings();
            for (int s = 0; s < kMultiSeries; ++s) {
                if (command == 7074) SetValueByID(MultiSeriesColourBox(s), defaults.values[kMultiSeries + s]);
                else SetValueByID(MultiSeriesCheckBox(s), defaults.values[s]);
            }
        }
        RedrawMultiChart();
        // RedrawMultiChart has drawn the whole day, so an hour view chosen earlier is ended here.
        SetValueByID(kHourBox, -1);
        UpdateHourArrows(-1, true);
        return 1;
    }
    CReportWindows::DispatchReportCommand(command);
    return CForm::DoCommand(command);
}

void InstallPerformanceReportWindows() {
    // Forgets the registered windows without disposing of them.
    WindowMap().clear();
    gCurrent = HandlerRef{};
}
