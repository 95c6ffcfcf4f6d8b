// The voice channels windows: the port list, the port chart and hourly table, the tabs, a port
// chosen by double click, and the openers, which park the old window for command 8000.
#include "voiceweb/voice_channel_windows.h"

#include "voiceweb/held_paints.h"

#include <array>
#include <charconv>

#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "viewer/report_registry.h"
#include "viewer/report_windows.h"
#include "voiceweb/voice_openers.h"
#include "windows/application.h"
#include "windows/box.h"
#include "windows/command_handler.h"

namespace {

// Runs the inbound and outbound channels windows from one class, with per-direction arrays for the
// window, its port list and its hourly table. Opening parks the old window, builds the new one and
// shows all ports. Box 1000 carries the shown port, -1 for all: PortChosen writes it, and
// TabClicked and BoxChangedIn read it back. A double click in the port list finds its window by
// looking for the pane's owner in the window array. The table-view flag decides whether a chosen
// port refills the table or redraws the chart.
constexpr int16_t kPortBox = 1000;
constexpr const char* kAllPorts = "All Ports";

// Index 0 inbound (direction 1), 1 outbound (direction 2).
size_t Index(int32_t direction) { return direction == 2 ? 1 : 0; }
// Holds current windows only. A parked one has lost its entry, so neither GetVsChannelsWindow nor
// a double click in a port list can reach it.
std::array<CVsChannelsWindow*, 2> gWindows{};
std::array<VoicePaneSlot, 2> gPortSlots, gHourlySlots;

const char* Word(int32_t direction) { return direction == 2 ? "Outbound" : "Inbound"; }

// Handed to BuildVoicePane for the port list alone, which is how that list gets its double click;
// the hourly table is built without it.
CZwtPane* MakePortPane() { return new CVsChannelsTablePane(); }

int OpenChannelsWindow(int32_t direction, const std::string& fileName) {
    const size_t i = Index(direction);
    if (CVsChannelsWindow* old = gWindows[i]) {
        // Parked: command 8000 deletes it from the event queue. Its panes go now, so that the
        // slots never hold a pane that its window deletes later.
        gWindows[i] = nullptr;
        gPortSlots[i].Clear();
        gHourlySlots[i].Clear();
        // When the parked window is finally disposed of, the slots may already hold the new
        // window's panes. The entry cleared above is what makes its Dispose leave them alone.
        ParkReportWindow(old);
        // Without an application object there is nothing to post the command to, so the parked
        // windows are deleted on the spot.
        if (gApplication) PostEvent(gApplication, 8000, 0);
        else DeleteParkedReportWindows();
    }
    auto* window = new CVsChannelsWindow(direction);
    gWindows[i] = window;
    const std::string name = std::string(Word(direction)) + " Channels";
    // Its paints held back from before it shows until the fill ends: drawn once, whole.
    std::optional<HeldPaints> held;
    if (!OpenVoiceWindowFrame(window, 1006, 11110, name, &held)) {
        // The entry still naming the window shows that the failed opening has not disposed of it
        // already.
        if (gWindows[i] == window) window->Dispose();
        return 1;
    }
    ApplyVoiceFileChooser(window->GetForm(), fileName);
    // The flag outlives windows. Left on from an earlier one, it would make a double-clicked port
    // fill the hourly table while the new window shows its chart.
    VoiceChannelsTableView(direction) = false;
    window->ShowPorts(fileName, -1, false);
    return 1;
}

}  // namespace

// Any direction other than 2 shares the inbound flag, because Index maps it to 0.
bool& VoiceChannelsTableView(int32_t direction) {
    static std::array<bool, 2> flags{false, false};
    return flags[Index(direction)];
}

CVsChannelsWindow::~CVsChannelsWindow() {
    if (gWindows[Index(direction_)] == this) gWindows[Index(direction_)] = nullptr;
}

CForm* CVsChannelsWindow::NewForm() { return new CVsChannelsForm(); }

void CVsChannelsWindow::Dispose() {
    const size_t i = Index(direction_);
    // A parked window owns no slots (its panes went when it was parked).
    if (gWindows[i] == this) {
        gPortSlots[i].Clear();
        gHourlySlots[i].Clear();
    }
    if (gWindows[i] == this) gWindows[i] = nullptr;
    CFormWind::Dispose();
}

void CVsChannelsWindow::UpdateMenus() {
    EnableVoiceWindowCommands();
    CFormWind::UpdateMenus();
}

CZwtPane* CVsChannelsWindow::PortPane() const { return gPortSlots[Index(direction_)].pane; }
CZwtPane* CVsChannelsWindow::HourlyPane() const { return gHourlySlots[Index(direction_)].pane; }

// Port 3 outbound gives "Port 3 Outbound Hourly Chart"; -1 inbound gives "All Ports Inbound Hourly
// Chart".
std::string CVsChannelsWindow::ChartTitle(int32_t port) const {
    const std::string tail = std::string(Word(direction_)) + " Hourly Chart";
    if (port == -1) return std::string(kAllPorts) + " " + tail;
    return "Port " + std::to_string(port) + " " + tail;
}

void CVsChannelsWindow::DrawChart(int32_t port, int32_t yScaleKind, const std::string& title) {
    VoiceChartOptions options{yScaleKind, 4, GetVoiceViewState().legend};
    // Takes the file from the shared selection, not from an argument, so a caller with a new file
    // has to select it first.
    DrawVoicePortChart(this, VoiceFileSelector(CReportWindows::SelectedFile()), port, direction_, title, options);
}

void CVsChannelsWindow::FillVoicePortHourlyPane(int32_t port) {
    VoiceColumns columns;
    columns.count = 3;
    columns.width = 130;
    columns.list = 29972;
    columns.first = 1;
    const int32_t file = VoiceFileSelector(CReportWindows::SelectedFile());
    // A table that could not be built becomes empty text, so the pane is still rebuilt and doesn't
    // keep the rows of the previous port.
    BuildVoicePane(gHourlySlots[Index(direction_)], this, 1052, 27, columns,
                   BuildVoicePortHourlyTable(file, port, direction_).value_or(std::string()));
}

void CVsChannelsWindow::FillVoicePortPane(const std::string& fileName, std::array<int32_t, 24>* hours) {
    const int32_t file = VoiceFileSelector(fileName);
    VoiceColumns columns;
    static const int32_t kWidths[] = {50, 50}, kItems[] = {10, 11};
    columns = {2, kWidths, 0, 29982, kItems, 1};
    // Both builders are asked for all ports with -1; the first also adds up the hourly counts on
    // the way, for a caller that draws them.
    const TextTable rows =
        hours ? BuildVoicePortTableAndHours(file, -1, direction_, hours) : BuildVoicePortTable(file, -1, direction_);
    BuildVoicePane(gPortSlots[Index(direction_)], this, 1053, 27, columns, rows.value_or(std::string()), &MakePortPane);
}

void CVsChannelsWindow::ShowPorts(const std::string& fileName, int32_t port, bool tableView) {
    CForm* form = GetForm();
    if (!form) return;
    if (CBox* group = form->FindBox(1046)) {
        const std::string caption = Word(direction_);
        form->SetBoxText(group, caption.data(), static_cast<int32_t>(caption.size()));
        group->Invalidate(7);
    }
    // The chart of every port of the list's file sums what the list walks: one walk gives both.
    if (port == -1 && VoiceFileSelector(fileName) == VoiceFileSelector(CReportWindows::SelectedFile())) {
        // The shortcut needs both tests: the list follows the file name passed in, whereas
        // DrawChart follows the selected file. When the two differ, or a single port is wanted,
        // list and chart are worked out separately.
        std::array<int32_t, 24> hours{};
        FillVoicePortPane(fileName, &hours);
        DrawVoiceHourlyChart(this, 1050, ChartTitle(port), hours, VoiceChartOptions{1, 4, GetVoiceViewState().legend});
    } else {
        FillVoicePortPane(fileName);
        DrawChart(port, 1, ChartTitle(port));
    }
    if (tableView) FillVoicePortHourlyPane(port);
}

void CVsChannelsWindow::TabClicked() {
    CForm* form = GetForm();
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(1048)) : nullptr;
    if (!tabs || !tabs->GetCurrentTab()) return;
    // Read from the box, so that switching between chart and table keeps the port chosen last.
    const int32_t port = VoiceBoxValue(form, kPortBox);
    const std::string file = CReportWindows::SelectedFile();
    bool& tableView = VoiceChannelsTableView(direction_);
    switch (tabs->GetCurrentTab()->ID()) {
        case 5000:
            ShowVoicePane(HourlyPane(), false);
            tableView = false;
            ShowPorts(file, port, false);
            break;
        case 5001:
            tableView = true;
            ShowPorts(file, port, true);
            // The pane is asked for only after ShowPorts, since the fill may have put a different
            // one into the slot.
            ShowVoicePane(HourlyPane(), true);
            break;
        default: break;
    }
}

void CVsChannelsWindow::BoxChangedIn(int16_t id) {
    CForm* form = GetForm();
    if (!form) return;
    std::string name;
    if ((id == 4444 || id == 3333) && VoiceChooserText(form, id, &name)) {
        // Selected before ShowPorts, because the chart and the hourly table read the selection and
        // not the name.
        CReportWindows::SetSelectedFile(name);
        ShowPorts(name, VoiceBoxValue(form, kPortBox), VoiceChannelsTableView(direction_));
        return;
    }
    if (id == 1500 || id == 1501 || id == 1502 || id == 1029) {
        TakeVoiceLegend(form);
        const int32_t port = VoiceBoxValue(form, kPortBox);
        // Only the chart depends on these options, so the port list and the hourly table stay as
        // they are.
        DrawChart(port, VoiceBoxValue(form, 1500), ChartTitle(port));
    }
}

void CVsChannelsWindow::PortChosen(const std::string& rowText) {
    CForm* form = GetForm();
    if (!form) return;
    int32_t port = -1;
    if (rowText != kAllPorts) {
        int32_t number = 0;
        const auto [end, error] = std::from_chars(rowText.data(), rowText.data() + rowText.size(), number);
        // Leading digits are enough: "12" and "12 x" both give port 12. Text without a number, or
        // a number too large for 32 bits, leaves the box and the view unchanged.
        if (error != std::errc() || end == rowText.data()) return;
        port = number;
    }
    // Stored before drawing, so that later tab clicks and option changes work on the same port.
    form->SetValueByID(kPortBox, port);
    if (CBox* box = form->FindBox(kPortBox)) box->Invalidate(7);
    if (VoiceChannelsTableView(direction_)) {
        FillVoicePortHourlyPane(port);
        return;
    }
    TakeVoiceLegend(form);
    DrawChart(port, VoiceBoxValue(form, 1500), ChartTitle(port));
}

void CVsChannelsForm::MouseDown(int x, int y) {
    HandlerRef self = MakeHandlerRef(this);
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(1048));
    const CBox* before = tabs ? tabs->GetCurrentTab() : nullptr;
    CForm::MouseDown(x, y);
    // The base handling may have deleted the form, in which case neither the form nor its tabs may
    // be used.
    if (!ResolveHandlerRef(self)) return;
    CBox* hit = VoiceBoxAt(this, x, y);
    auto* window = dynamic_cast<CVsChannelsWindow*>(GetWindow());
    if (!window || !tabs) return;
    const bool onTabs = hit == tabs || (hit && (hit->ID() == 5000 || hit->ID() == 5001));
    if (onTabs || tabs->GetCurrentTab() != before) window->TabClicked();
}

int CVsChannelsForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (auto* window = dynamic_cast<CVsChannelsWindow*>(GetWindow()); window && box) window->BoxChangedIn(box->ID());
    return result == 0 ? 1 : result;
}

int CVsChannelsTablePane::DblClick(int, int, int32_t, int32_t, int32_t sourceRow, int32_t) {
    auto* source = dynamic_cast<CMemDataSource*>(DataSource());
    const char* text = nullptr;
    int32_t length = 0;
    // The source row is used, not the displayed one, as it is what the data source is indexed by.
    // A negative length is refused before it is cast to an unsigned size.
    if (!source || !source->CellBytes(sourceRow, 0, &text, &length) || length < 0) return 1;
    // Built with an explicit length, so the cell needs no null at its end; at most 256 bytes are
    // taken.
    const std::string row(text, static_cast<size_t>(std::min<int32_t>(length, 256)));
    // PortChosen doesn't rebuild the port list, so this pane isn't replaced while its own handler
    // is running.
    for (CVsChannelsWindow* window : gWindows)
        if (window && (window->PortPane() == this)) window->PortChosen(row);
    return 1;
}

int OpenVsInboundChannelsWindow(const std::string& fileName) { return OpenChannelsWindow(1, fileName); }
int OpenVsOutboundChannelsWindow(const std::string& fileName) { return OpenChannelsWindow(2, fileName); }

CVsChannelsWindow* GetVsChannelsWindow(int32_t direction) { return gWindows[Index(direction)]; }
