// The voice call windows: their chart, hourly and user tables, tabs and openers.
#include "voiceweb/voice_call_windows.h"

#include "voiceweb/held_paints.h"

#include <array>
#include <cstring>

#include "core/analysis_data.h"
#include "core/voice_reader.h"
#include "fields/zwt_pane.h"
#include "viewer/report_windows.h"
#include "voiceweb/text_rows.h"
#include "voiceweb/voice_openers.h"
#include "windows/box.h"
#include "fields/tab_group.h"
#include "windows/menu_state.h"

namespace {

using voiceweb::AppendRow;

// Runs the three call windows from one class, with the kind as index into shared arrays for the
// open window, its hourly table and its user table. An opener disposes of the kind's old window,
// lists the new one, opens its frame and draws the chart; the tables are filled when their tab is
// clicked or when the file changes while their view is current. Clicks arrive through the form's
// MouseDown and go on to TabClicked, changed boxes through BoxChanged to BoxChangedIn. Both work
// on the file that CReportWindows holds as selected, and the row builders turn counts into
// tab-separated text for the panes.
constexpr size_t kKinds = 3;
// The enum values 0, 1 and 2 are the array positions, so a new kind needs a larger kKinds and a
// further 5000 in VoiceCallView.
size_t Index(VoiceCallKind kind) { return static_cast<size_t>(kind); }

// The current window of each kind, or null. Dispose and the destructor clear an entry only while
// it still names their own window, so a window that goes late can't unlist its successor.
std::array<CVsCallsWindow*, kKinds> gWindows{};
// Per kind: the hourly table's slot and the user table's.
std::array<VoicePaneSlot, kKinds> gHourlySlots, gUserSlots;

// A count's percentage of the total: 5 of 20 gives 25.0. A zero count or a zero total gives 0.0,
// so an empty day never divides by zero.
double Share(int32_t count, float total) {
    return count != 0 && total != 0.0f ? static_cast<double>(count) * 100.0 / static_cast<double>(total) : 0.0;
}

// Single precision holds whole numbers exactly only up to 16777216; beyond that the sum can round,
// and the printed percentages with it.
float FloatTotal(const std::array<int32_t, 24>& counts) {
    float total = 0.0f;
    for (int32_t c : counts) total += static_cast<float>(c);
    return total;
}

const char* NameOf(VoiceCallKind kind) {
    switch (kind) {
        case VoiceCallKind::Inbound: return "Inbounds Calls";
        case VoiceCallKind::Outbound: return "Outbounds Calls";
        default: return "Calls In/Out";
    }
}

// Answers 1 even when the frame can't be opened, so callers can't tell failure from the result.
int OpenCallsWindow(VoiceCallKind kind, const std::string& fileName) {
    const size_t i = Index(kind);
    if (CVsCallsWindow* old = gWindows[i]) {
        // Replaced at once.
        gWindows[i] = nullptr;
        // Dispose empties the kind's pane slots without asking which window is listed. It
        // therefore has to finish before the new window fills those same slots.
        old->Dispose();
    }
    auto* window = new CVsCallsWindow(kind);
    // Listed before the frame opens, so that the failure branch below can tell from the entry
    // whether the window is still there.
    gWindows[i] = window;
    // Its paints held back from before it shows until the fill ends: drawn once, whole.
    std::optional<HeldPaints> held;
    if (!OpenVoiceWindowFrame(window, 1009, 11110, NameOf(kind), &held)) {
        // A window disposed of during the failed opening has already cleared its entry, and then
        // the pointer must not be used again.
        if (gWindows[i] == window) window->Dispose();
        return 1;
    }
    if (kind == VoiceCallKind::InOut) {
        window->OpenView(fileName);
    } else {
        ApplyVoiceFileChooser(window->GetForm(), fileName);
        window->ShowChart(fileName);
    }
    return 1;
}

}  // namespace

// Returned by reference: TabClicked stores the clicked tab through it, and BoxChangedIn reads it
// to decide what to refill for a new file.
int32_t& VoiceCallView(VoiceCallKind kind) {
    static std::array<int32_t, kKinds> views{5000, 5000, 5000};
    return views[Index(kind)];
}

std::string VoiceCallHourlyRows(const std::array<int32_t, 24>& counts) {
    const float total = FloatTotal(counts);
    std::string out;
    for (int h = 0; h < 24; ++h) {
        const int32_t c = counts[static_cast<size_t>(h)];
        // Character 37 is the percent sign, passed through %c. With 5 calls of 20 in hour 9 the
        // row reads 09:10, 5 and 25.00%, parted by tabs and ended by a carriage return; the last
        // row is 23:24.
        AppendRow(out, "%.2d:%.2d\t%d\t%.02f%c\r", h, h + 1, c, Share(c, total), 37);
    }
    return out;
}

std::string VoiceInOutHourlyRows(const std::array<int32_t, 24>& inbound, const std::array<int32_t, 24>& outbound) {
    // Each direction is measured against its own total: 5 inbound calls of 20 and 3 outbound of 12
    // both print 25.00%.
    const float inTotal = FloatTotal(inbound), outTotal = FloatTotal(outbound);
    std::string out;
    for (int h = 0; h < 24; ++h) {
        const int32_t i = inbound[static_cast<size_t>(h)], o = outbound[static_cast<size_t>(h)];
        AppendRow(out, "%.2d:%.2d\t%d\t%.02f%c\t%d\t%.02f%c\r", h, h + 1, i, Share(i, inTotal), 37, o,
                  Share(o, outTotal), 37);
    }
    return out;
}

std::string VoiceCallUserRows(VoiceCallKind kind, int32_t file) {
    const CKeyedTable& users = Analysis().CallTable;
    std::string out;
    // The records are read as CallRecord below, so a table whose records have another size gives
    // no rows at all.
    if (users.recordSize() != sizeof(CallRecord)) return out;
    for (int i = 0; i < users.GetCount(); ++i) {
        CallRecord r;
        if (!users.CopyRecordAt(&r, i)) continue;
        if (file != -1 && r.fileIndex != file) continue;
        // The %s in the rows reads up to a null byte. Forcing one into the last place stops the
        // read inside the array; a name that fills it completely loses its last byte.
        r.name[sizeof r.name - 1] = '\0';
        switch (kind) {
            case VoiceCallKind::Inbound:
                // The one-way tables list only users with at least one call in that direction,
                // while Calls In/Out also lists users whose counts are zero.
                if (r.inboundCalls > 0) AppendRow(out, "%s\t%d\t%d\r", r.name, r.inboundCalls, r.inboundSeconds);
                break;
            case VoiceCallKind::Outbound:
                if (r.outboundCalls > 0) AppendRow(out, "%s\t%d\t%d\r", r.name, r.outboundCalls, r.outboundSeconds);
                break;
            case VoiceCallKind::InOut:
                AppendRow(out, "%s\t%d\t%d\t%d\t%d\r", r.name, r.inboundCalls, r.inboundSeconds, r.outboundCalls,
                          r.outboundSeconds);
                break;
        }
    }
    return out;
}

CVsCallsWindow::~CVsCallsWindow() {
    if (gWindows[Index(kind_)] == this) gWindows[Index(kind_)] = nullptr;
}

CForm* CVsCallsWindow::NewForm() { return new CVsCallsForm(); }

void CVsCallsWindow::Dispose() {
    const size_t i = Index(kind_);
    // The slots are emptied before the base class takes the window down, so they don't go on
    // pointing at panes that went with it.
    gHourlySlots[i].Clear();
    gUserSlots[i].Clear();
    if (gWindows[i] == this) gWindows[i] = nullptr;
    CFormWind::Dispose();
}

void CVsCallsWindow::UpdateMenus() {
    EnableVoiceWindowCommands();
    CFormWind::UpdateMenus();
}

CZwtPane* CVsCallsWindow::HourlyPane() const { return gHourlySlots[Index(kind_)].pane; }
CZwtPane* CVsCallsWindow::UserPane() const { return gUserSlots[Index(kind_)].pane; }

void CVsCallsWindow::DrawKindChart(const std::string& fileName, int32_t yScaleKind, int32_t legend,
                                   const std::string& title) {
    VoiceChartOptions options{yScaleKind, 4, legend};
    // Only Inbound and Outbound come here, so everything but Inbound can count as direction 1.
    // Calls In/Out draws through its own branch of ShowChart.
    const int direction = kind_ == VoiceCallKind::Inbound ? 0 : 1;
    DrawVoiceHourlyChart(this, 1041, title, VoiceHours(fileName, direction), options);
}

void CVsCallsWindow::ShowChart(const std::string& fileName) {
    CForm* form = GetForm();
    if (!form) return;
    VoiceViewState& state = GetVoiceViewState();
    switch (kind_) {
        case VoiceCallKind::Inbound:
            LoadVoiceViewState();
            // The state is held by reference, so a legend that the load has just put there is the
            // one written to box 1029 and used for the drawing.
            form->SetValueByID(1029, state.legend);
            DrawKindChart(fileName, 1, state.legend, "Inbound Hourly Chart");
            break;
        case VoiceCallKind::Outbound:
            DrawKindChart(fileName, 1, state.legend, "Outbound Hourly Chart");
            break;
        case VoiceCallKind::InOut: {
            // Taken from the box, not stored.
            state.legend = VoiceBoxValue(form, 1029);
            // The scale and the values of boxes 3005 and 3011 are read afresh at each drawing,
            // which is why BoxChangedIn need only call ShowChart when one of them changes.
            VoiceChartOptions options{VoiceBoxValue(form, 1500), 4, state.legend};
            DrawVoiceInOutChart(this, 1041, VoiceHours(fileName, 0), VoiceHours(fileName, 1), "Calls In/Out Chart",
                                options, static_cast<uint32_t>(VoiceBoxValue(form, 3005)),
                                static_cast<uint32_t>(VoiceBoxValue(form, 3011)));
            break;
        }
    }
}

void CVsCallsWindow::FillHourlyPane(const std::string& fileName) {
    const size_t i = Index(kind_);
    if (kind_ == VoiceCallKind::InOut) {
        VoiceColumns columns;
        static const int32_t kItems[] = {1, 2, 3, 4, 5};
        // Must equal the number of tab-separated fields in a row of VoiceInOutHourlyRows: the
        // hour, then a count and a percentage for each direction. The one-way branch has three for
        // the same reason.
        columns.count = 5;
        columns.width = 100;
        columns.list = 29989;
        columns.items = kItems;
        BuildVoicePane(gHourlySlots[i], this, 1002, 27, columns,
                       VoiceInOutHourlyRows(VoiceHours(fileName, 0), VoiceHours(fileName, 1)));
    } else {
        VoiceColumns columns;
        columns.count = 3;
        columns.width = 120;
        columns.list = 29972;
        columns.first = 1;
        BuildVoicePane(gHourlySlots[i], this, 1043, 27, columns,
                       VoiceCallHourlyRows(VoiceHours(fileName, kind_ == VoiceCallKind::Inbound ? 0 : 1)));
    }
}

void CVsCallsWindow::FillUserPane(const std::string& fileName) {
    const size_t i = Index(kind_);
    VoiceColumns columns;
    columns.list = 1596;
    // Static because the columns only point at these arrays. Inbound and Outbound share the widths
    // and differ in their heading items.
    static const int32_t kInWidths[] = {160, 160, 173}, kInItems[] = {1, 7, 4}, kOutItems[] = {1, 8, 6};
    static const int32_t kBothWidths[] = {153, 83, 83, 83, 90}, kBothItems[] = {1, 3, 9, 5, 10};
    switch (kind_) {
        case VoiceCallKind::Inbound: columns = {3, kInWidths, 0, 1596, kInItems, 1}; break;
        case VoiceCallKind::Outbound: columns = {3, kInWidths, 0, 1596, kOutItems, 1}; break;
        case VoiceCallKind::InOut: columns = {5, kBothWidths, 0, 1596, kBothItems, 1}; break;
    }
    // Has to follow the switch: each braced assignment there replaces the whole struct and would
    // undo a sort column set earlier.
    if (kind_ != VoiceCallKind::InOut) columns.sortColumn = 0;
    BuildVoicePane(gUserSlots[i], this, 1045, 27, columns, VoiceCallUserRows(kind_, VoiceFileSelector(fileName)));
}

void CVsCallsWindow::OpenView(const std::string& fileName) {
    CForm* form = GetForm();
    if (!form) return;
    ApplyVoiceFileChooser(form, fileName);
    SetVoiceGroupEnabled(form, 1000, true, false);
    ShowChart(fileName);
}

void CVsCallsWindow::TabClicked() {
    CForm* form = GetForm();
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(1039)) : nullptr;
    if (!tabs || !tabs->GetCurrentTab()) return;
    const int32_t view = tabs->GetCurrentTab()->ID();
    // Stored before anything is drawn, so that a later change of file refills the view the user is
    // looking at.
    VoiceCallView(kind_) = view;
    const size_t i = Index(kind_);
    const std::string file = CReportWindows::SelectedFile();
    switch (view) {
        case 5000:
            ShowVoicePane(gHourlySlots[i].pane, false);
            ShowVoicePane(gUserSlots[i].pane, false);
            // For "All Files" the picture keeps its drawing.
            if (IsAllFiles(file)) break;
            if (kind_ == VoiceCallKind::Inbound)
                DrawKindChart(file, VoiceBoxValue(form, 1500), VoiceBoxValue(form, 1029), "Inbound Hourly Chart");
            else if (kind_ == VoiceCallKind::Outbound)
                DrawKindChart(file, 1, GetVoiceViewState().legend, "Outbound Calls Hourly Chart");
            break;
        case 5001:
            // Filled again at each click, before the pane is shown, so the table follows a file
            // chosen while another tab was in front.
            FillHourlyPane(file);
            ShowVoicePane(gUserSlots[i].pane, false);
            ShowVoicePane(gHourlySlots[i].pane, true);
            break;
        case 5002:
            FillUserPane(file);
            ShowVoicePane(gHourlySlots[i].pane, false);
            ShowVoicePane(gUserSlots[i].pane, true);
            break;
        default: break;
    }
}

void CVsCallsWindow::BoxChangedIn(int16_t id) {
    CForm* form = GetForm();
    if (!form) return;
    std::string name;
    // When the chooser yields no name, control goes on to the option tests below. Neither chooser
    // id matches them, so nothing is redrawn.
    if ((id == 4444 || id == 3333) && VoiceChooserText(form, id, &name)) {
        CReportWindows::SetSelectedFile(name);
        // Only the current view is refilled here; the tables are built anew when their tab is
        // clicked.
        switch (VoiceCallView(kind_)) {
            case 5001: FillHourlyPane(name); break;
            case 5002: FillUserPane(name); break;
            default: ShowChart(name); break;
        }
        return;
    }
    const std::string file = CReportWindows::SelectedFile();
    if (kind_ == VoiceCallKind::InOut) {
        if (id == 3005 || id == 3011 || id == 1501 || id == 1502 || id == 1029 || id == 1500) ShowChart(file);
        return;
    }
    if (id == 1029 || id == 1500 || id == 1501 || id == 1502) {
        // Comes before the legend is read from the shared state, so that the drawing uses the
        // value just taken from the form.
        TakeVoiceLegend(form);
        DrawKindChart(file, VoiceBoxValue(form, 1500), GetVoiceViewState().legend,
                      kind_ == VoiceCallKind::Inbound ? "Inbound Hourly Chart" : "Outbound Hourly Chart");
    }
}

void CVsCallsForm::MouseDown(int x, int y) {
    // The base handler can run code that closes the window and deletes this form. The reference is
    // resolved after it, and no member may be touched if that fails.
    HandlerRef self = MakeHandlerRef(this);
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(1039));
    const CBox* before = tabs ? tabs->GetCurrentTab() : nullptr;
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* hit = VoiceBoxAt(this, x, y);
    auto* window = dynamic_cast<CVsCallsWindow*>(GetWindow());
    if (!window || !tabs) return;
    const bool onTabs = hit == tabs || (hit && hit->ID() >= 5000 && hit->ID() <= 5002);
    // Two signs lead here: a hit on the group or on one of its tabs, which includes the tab
    // already in front, and a current tab that changed during the base handling. The earlier tab
    // is only compared as a pointer, never read.
    if (onTabs || tabs->GetCurrentTab() != before) window->TabClicked();
}

int CVsCallsForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (auto* window = dynamic_cast<CVsCallsWindow*>(GetWindow()); window && box) window->BoxChangedIn(box->ID());
    // A 0 from the base class becomes 1, and any other result is passed on unchanged.
    return result == 0 ? 1 : result;
}

int OpenVsCallsInOutWindow(const std::string& fileName) { return OpenCallsWindow(VoiceCallKind::InOut, fileName); }
int OpenVsInboundCallsWindow(const std::string& fileName) { return OpenCallsWindow(VoiceCallKind::Inbound, fileName); }
int OpenVsOutboundCallsWindow(const std::string& fileName) {
    return OpenCallsWindow(VoiceCallKind::Outbound, fileName);
}
