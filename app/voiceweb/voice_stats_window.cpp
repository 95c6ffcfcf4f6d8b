// The Voice Stats Report window: totals, the in/out chart, the view groups and the file chooser.
#include "voiceweb/voice_stats_window.h"

#include "voiceweb/held_paints.h"

#include "core/analysis_records.h"
#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/voice_reader.h"
#include "windows/menu_state.h"
#include "runtime/pstring.h"
#include "viewer/report_windows.h"
#include "voiceweb/voice_openers.h"
#include "windows/box.h"

namespace {

// Shows the single voice statistics window and leads from it to the detail windows. A table ties
// each of three view commands to a panel and its possible detail windows; ShowViewGroup writes
// their codes into the icon boxes, and MouseDown reads the code back from the clicked box to open
// the matching window. The chosen file passes through the selection in CReportWindows, which the
// totals, the chart and the detail windows share. Opening replaces an earlier window at once and
// starts with the figures for all files.
constexpr size_t kAlways = 0;
constexpr int16_t kChartBox = 1002;
constexpr const char* kChartTitle = "Calls In/Out Chart";

// Changed together with the AppWindow::VoiceStats entry at each place that sets or clears it; the
// two must stay in step.
CVoiceStatsWindow* gVoiceStats = nullptr;

// Each group has the command, the panel, the icon boxes, the caption boxes, the entries and their
// number. An entry has its preference, the detail window's code and its caption's place in list
// 29988. Unused places are 0 or empty, and the count keeps loops away from them: 7106 uses icons
// 2214 and 2220 only.
const VoiceViewGroup VoiceViewGroupTable[] = {
    {7105, 2103, {2216, 2218, 1014}, {2217, 2219, 1015},
     {{{kAlways, kVsCallsInOut, 1}, {pref::VoiceInBoundCalls, kVsInboundCalls, 2},
       {pref::VoiceOutBoundCalls, kVsOutboundCalls, 3}}}, 3},
    {7106, 2102, {2214, 2220, 0}, {2215, 2221, 0},
     {{{pref::VoiceInBoundChannels, kVsInboundChannels, 4}, {pref::VoiceOutBoundChannels, kVsOutboundChannels, 5},
       {}}}, 2},
    {7107, 2100, {2200, 2202, 0}, {2201, 2203, 0},
     {{{pref::VoiceUserDetails, kVsUserDetails, 6}, {pref::VoiceUserDNs, kVsUserDn, 7}, {}}}, 2},
};

void SetNumber(CForm* form, int16_t id, int64_t value) {
    const std::string text = std::to_string(value);
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

int64_t Sum(const std::array<int32_t, 24>& hours) {
    // Summed in 64 bits because 24 counts of 2147483647 come to about 51.5 billion, far beyond 32
    // bits.
    int64_t total = 0;
    for (int32_t v : hours) total += v;
    return total;
}

}  // namespace

// Answers a pointer into the constant table, or null for a command that is no view group, which
// DoCommand uses as its test.
const VoiceViewGroup* VoiceViewGroupOf(int32_t command) {
    for (const VoiceViewGroup& group : VoiceViewGroupTable)
        if (group.command == command) return &group;
    return nullptr;
}

CVoiceStatsWindow::~CVoiceStatsWindow() {
    // False once Dispose has run or a newer window has taken over. Clearing without the test would
    // unlist the newer one.
    if (gVoiceStats == this) {
        gVoiceStats = nullptr;
        SetAppWindow(AppWindow::VoiceStats, nullptr);
    }
}

CForm* CVoiceStatsWindow::NewForm() { return new CVoiceStatsForm(); }

void CVoiceStatsWindow::Dispose() {
    if (gVoiceStats == this) {
        gVoiceStats = nullptr;
        SetAppWindow(AppWindow::VoiceStats, nullptr);
    }
    CFormWind::Dispose();
}

void CVoiceStatsWindow::UpdateMenus() {
    if (gMenuBar)
        for (int32_t command : {7108, 276, 4, 1}) gMenuBar->EnableItem(command);
    CFormWind::UpdateMenus();
}

CVoiceStatsForm* CVoiceStatsWindow::StatsForm() const { return dynamic_cast<CVoiceStatsForm*>(form_); }

void CVoiceStatsWindow::OpenView() {
    CVoiceStatsForm* form = StatsForm();
    if (!form) return;
    // The first group is the one with an entry that needs no preference, so there is at least one
    // icon to show at the start.
    form->ShowViewGroup(7105);
    ApplyVoiceStatsFileChooser(form);
    const AnalysisState& a = GetAnalysisState();
    SetNumber(form, 1007, a.InboundCalls);
    SetNumber(form, 1009, a.OutboundCalls);
    ShowInOutChart(kChartTitle, VoiceHours("All Files", 0), VoiceHours("All Files", 1), kChartBox);
}

void CVoiceStatsWindow::ShowInOutChart(const std::string& title, const std::array<int32_t, 24>& inbound,
                                       const std::array<int32_t, 24>& outbound, int16_t boxId) {
    CForm* form = GetForm();
    if (!form) return;
    VoiceChartOptions options;
    options.yScaleKind = VoiceBoxValue(form, 1500);
    options.xAxisKind = 4;
    // Comes from the shared state and not from box 1029, so a handler of a changed legend must
    // call TakeVoiceLegend before drawing.
    options.legend = GetVoiceViewState().legend;
    DrawVoiceInOutChart(this, boxId, inbound, outbound, title, options,
                        static_cast<uint32_t>(VoiceBoxValue(form, 3005)),
                        static_cast<uint32_t>(VoiceBoxValue(form, 3011)));
}

void CVoiceStatsWindow::ShowFileTotals(const std::string& fileName) {
    CForm* form = GetForm();
    if (!form) return;
    const std::array<int32_t, 24> in = VoiceHours(fileName, 0), out = VoiceHours(fileName, 1);
    // For all files the totals are those the analysis keeps. For one file they are the sums of the
    // same hourly counts the chart draws: 4 calls in one hour and 6 in another show as 10.
    if (IsAllFiles(fileName)) {
        const AnalysisState& a = GetAnalysisState();
        SetNumber(form, 1007, a.InboundCalls);
        SetNumber(form, 1009, a.OutboundCalls);
    } else {
        // A file without a summary shows zeros.
        SetNumber(form, 1007, Sum(in));
        SetNumber(form, 1009, Sum(out));
    }
    ShowInOutChart(kChartTitle, in, out, kChartBox);
}

int CVoiceStatsForm::DoCommand(int32_t command) {
    if (const VoiceViewGroup* group = VoiceViewGroupOf(command)) {
        // The panels lie one over the other: the disabled ones are hidden too.
        for (const VoiceViewGroup& g : VoiceViewGroupTable) SetVoiceGroupEnabled(this, g.panel, false);
        // The chosen panel is enabled only after the loop has disabled all of them, as the loop
        // covers this one too.
        SetVoiceGroupEnabled(this, group->panel, true);
        ShowViewGroup(command);
            return CForm::DoCommand(command);
    }
    if (command == 276 || command == 7108) {
        if (command == 276) CReportWindows::OpenSettingsWindow(2);
        else BringVoiceWindowForward(command);
        return 1;
    }
    return CForm::DoCommand(command);
}

void CVoiceStatsForm::ShowViewGroup(int32_t command) {
    const VoiceViewGroup* group = VoiceViewGroupOf(command);
    if (!group) return;
    const Preferences& prefs = GetPreferences();
    // Counts the entries shown, not those looked at, so the icons close up without gaps. With
    // inbound calls switched off in group 7105, outbound calls take the second place, boxes 2218
    // and 2219.
    size_t k = 0;
    for (int i = 0; i < group->count; ++i) {
        const VoiceViewEntry& entry = group->entries[static_cast<size_t>(i)];
        // An entry marked kAlways never asks the preferences; any other is shown only when its
        // setting is exactly 1.
        const int32_t shown = entry.setting == kAlways ? 1 : prefs.GetInt(entry.setting);
        if (shown != 1) continue;
        // The box's value is the detail window's code, and MouseDown relies on finding it there.
        SetValueByID(group->icons[k], entry.code);
        if (CBox* icon = FindBox(group->icons[k])) icon->Invalidate(7);
        const std::string caption = VoiceListText(29988, entry.caption);
        if (CBox* box = FindBox(group->captions[k])) SetBoxText(box, caption.data(), static_cast<int32_t>(caption.size()));
        ++k;
    }
}

void CVoiceStatsForm::TakeChosenFile() {
    const size_t files = Voice().VoiceFiles.size();
    if (files == 0) return;
    std::string name;
    // With several files the name comes from chooser 4444, with one from 3333. If no name is
    // found, the selection stays as it was.
    if (VoiceChooserText(this, files > 1 ? 4444 : 3333, &name)) CReportWindows::SetSelectedFile(name);
}

void CVoiceStatsForm::MouseDown(int x, int y) {
    HandlerRef self = MakeHandlerRef(this);
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* box = VoiceBoxAt(this, x, y);
    if (!box) return;
    // Starts at 0, so a box that supplies no value falls outside the range tested next.
    int32_t code = 0;
    box->GetValue(&code);
    // Relies on these two being the lowest and highest of the detail codes; a code added outside
    // them would be ignored here.
    if (code < kVsOutboundCalls || code > kVsUserDetails) return;
    // Taken just before opening, so the detail window gets the file now in the chooser even if no
    // change of that box was reported.
    TakeChosenFile();
    OpenVoiceDetailWindow(code, CReportWindows::SelectedFile());
}

int CVoiceStatsForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    auto* window = dynamic_cast<CVoiceStatsWindow*>(GetWindow());
    if (!box || !window) return result;
    const int16_t id = box->ID();
    std::string name;
    if (id == 4444 && VoiceChooserText(this, id, &name)) {
        CReportWindows::SetSelectedFile(name);
        window->ShowFileTotals(name);
    } else if (id == 3333 && VoiceChooserText(this, id, &name)) {
        CReportWindows::SetSelectedFile(name);
    } else if (id == 3005 || id == 3011 || id == 1501 || id == 1502 || id == 1029 || id == 1500) {
        TakeVoiceLegend(this);
        const std::string file = CReportWindows::SelectedFile();
        window->ShowInOutChart(kChartTitle, VoiceHours(file, 0), VoiceHours(file, 1), kChartBox);
    }
    return 1;
}

int OpenVoiceStatsWindow() {
    if (gVoiceStats) {
        CVoiceStatsWindow* old = gVoiceStats;
        // Unlisted first, so that the old window's Dispose finds nothing left to clear.
        gVoiceStats = nullptr;
        SetAppWindow(AppWindow::VoiceStats, nullptr);
        old->Dispose();
    }
    auto* window = new CVoiceStatsWindow();
    gVoiceStats = window;
    SetAppWindow(AppWindow::VoiceStats, window);
    // Its paints held back from before it shows until the fill ends: drawn once, whole.
    std::optional<HeldPaints> held;
    if (!OpenVoiceWindowFrame(window, 1012, 11109, std::string(), &held)) {
        // If the opening failed and already disposed of the window, the global no longer names it
        // and the pointer is left alone.
        if (gVoiceStats == window) window->Dispose();
        return 1;
    }
    window->OpenView();
    return 1;
}

// A further detail window needs a case here, an entry in the view group table and a code inside
// the range MouseDown accepts.
int OpenVoiceDetailWindow(int32_t code, const std::string& fileName) {
    switch (code) {
        case kVsOutboundCalls: return OpenVsOutboundCallsWindow(fileName);
        case kVsInboundCalls: return OpenVsInboundCallsWindow(fileName);
        case kVsCallsInOut: return OpenVsCallsInOutWindow(fileName);
        case kVsUserDn: return OpenVsUserDnWindow(fileName);
        case kVsInboundChannels: return OpenVsInboundChannelsWindow(fileName);
        case kVsOutboundChannels: return OpenVsOutboundChannelsWindow(fileName);
        case kVsUserDetails: return OpenVsUserDetailsWindow(fileName);
        default: return 0;
    }
}
