// The Performance window: the counter summary of the chosen file, the chooser, and the clicks and
// hover highlight of the counter icons and the banner.
#include "viewer/performance_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/data_set.h"
#include "data/report_text.h"
#include "data/report_controller.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/disk_use_window.h"
#include "viewer/performance_report_window.h"
#include "viewer/performance_stats.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "viewer/summary_window.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/pane_box.h"

namespace {

// Popup 4444 and text box 3333 are the two forms of the file chooser. BoxChanged answers to both,
// but gets the chosen name from each in a different way.
constexpr int16_t kChooser = 4444, kChooserText = 3333, kBanner = 1008, kVersion = 1002, kBuild = 1003;
// Highlight sets and clears this one attribute bit, so a box's other attributes survive a
// highlight.
constexpr uint32_t kHighlight = 0x8000;
// The counter of each icon 2010-2023 (labels 2100-2113 follow the same order).
constexpr int kCounterOfIcon[14] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1};

// Set by the constructor. Dispose and the destructor clear it only while it still points at the
// window going away, so a window made later keeps its entry.
CPerformanceWindow* gPerformanceWindow = nullptr;

void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

// The box text comes as a Pascal string: byte 0 is the length and at most 255 bytes follow, which
// is why 256 bytes are enough.
std::string ChooserText(CForm* form, int16_t id) {
    unsigned char text[256] = {};
    if (!form->GetBoxPString(id, text)) return {};
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

CReportWindow* MakePerformanceWindow() { return new CPerformanceWindow(); }

// A Pascal string's length byte cannot count past 255, so a longer title is cut to its first 255
// bytes.
void SetWindowTitle(CWind* window, const std::string& text) {
    unsigned char title[256];
    BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetTitle(title);
}

int OpenPerformanceView(CReportWindow* window, const ReportOpenArgs& args) {
    if (window->OpenForm(1004, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !window->GetForm()) return 1;
    window->GetForm()->SetSizing(0, 0);
    CReportWindows::SetupToolBar(window, 11106);
    SetWindowTitle(window, "Performance Report - " + args.fileName);
    CReportWindows::SetWindowIcon(window, 11002);
    window->UpdateMenus();
    // The view is filled before Show, so the window first appears with its values in place. The
    // result of OpenView becomes the answer of the whole opening.
    const int opened = window->OpenView(args.fileName);
    window->Show();
    window->BringToFront();
    return opened;
}

}  // namespace

CPerformanceWindow* GetPerformanceWindow() { return gPerformanceWindow; }

// Icon 2012 has index 2 and gives counter 3, as does its label 2102. The last icon, 2023, gives
// counter 1. Counter 0 is a real counter, so callers must test for a negative answer, not for
// zero.
int PerformanceCounterOfBox(int16_t id) {
    if (id >= 2010 && id <= 2023) return kCounterOfIcon[id - 2010];
    if (id >= 2100 && id <= 2113) return kCounterOfIcon[id - 2100];
    return -1;
}

CPerformanceWindow::CPerformanceWindow() { gPerformanceWindow = this; }

CPerformanceWindow::~CPerformanceWindow() {
    if (gPerformanceWindow == this) gPerformanceWindow = nullptr;
}

CForm* CPerformanceWindow::NewForm() { return new CPerformanceForm(); }

// The global is cleared before the base class tears the window down, so GetPerformanceWindow no
// longer hands it out during that work.
void CPerformanceWindow::Dispose() {
    if (gPerformanceWindow == this) gPerformanceWindow = nullptr;
    CReportWindow::Dispose();
}

void CPerformanceWindow::UpdateMenus() { CReportWindow::UpdateMenus(); }

// Both handlers get the command, in this order, and the answer is 1 whatever they return. The
// second call names CFormWind directly, so a DoCommand of CReportWindow would not run.
int CPerformanceWindow::DoCommand(int32_t command) {
    CReportWindows::DispatchReportCommand(command);
    CFormWind::DoCommand(command);
    return 1;
}

int CPerformanceWindow::OpenView(const std::string& fileName) {
    CReportWindows::FillFileChooserFromFiles(this, fileName);
    ShowChosenChooser(GetForm());
    ShowCounterSummary(fileName);
    return 0;
}

void CPerformanceWindow::ShowCounterSummary(const std::string& fileName) {
    CForm* form = GetForm();
    if (!form) return;
    AnalysisDataSet ds = LiveDataSet();
    const int32_t index = fileName == report::kAllFiles ? -1 : CReportController::GetFileIndex(ds, fileName);
    // "All Files", and a name no analysed file has: the values of every file.
    const PerformanceShownValues shown = ShownPerformanceValues(index >= 0 ? index : -1);
    SetText(form, kVersion, shown.version);
    SetText(form, kBuild, shown.build);
    // One index k picks both the text and its box, so the low and high arrays must keep the
    // counter order that the two box functions use.
    for (int k = 0; k < kPerfCounterCount; ++k) {
        SetText(form, PerformanceMinimumBox(k), shown.low[k]);
        SetText(form, PerformanceMaximumBox(k), shown.high[k]);
    }
}

// ---- The form

int CPerformanceForm::BoxChanged(CBox* box) {
    const int16_t id = box ? box->ID() : 0;
    if (id != kChooser && id != kChooserText) return 1;
    SetCursorById(kCursorWait);
    std::string name;
    // The popup's change goes through the shared chooser handler first, and the selection is read
    // afterwards. The text box works the other way round: its own text is stored as the selection.
    if (id == kChooser) {
        CReportWindows::OnFileChooserChanged(dynamic_cast<CFormWind*>(GetWindow()));
        name = CReportWindows::SelectedFile();
    } else {
        name = ChooserText(this, kChooserText);
        CReportWindows::SetSelectedFile(name);
    }
    if (auto* window = dynamic_cast<CPerformanceWindow*>(GetWindow())) window->ShowCounterSummary(name);
    SetCursorById(kCursorArrow);
    return 1;
}

void CPerformanceForm::MouseDown(int x, int y) {
    CForm::MouseDown(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    const int16_t id = box ? box->ID() : 0;
    if (const int counter = PerformanceCounterOfBox(id); counter >= 0) {
        OpenPerformanceCounterReport(counter);
    } else if (id == kBanner) {
        OpenMultiPerformanceChart();
    }
}

// Keeps the id of the lit box, not a pointer, and looks the box up again to unlight it. At most
// one box is remembered, and 0 stands for none; a null box only removes the highlight.
void CPerformanceForm::Highlight(CBox* box) {
    if (highlighted_ != 0) {
        if (CBox* old = FindBox(highlighted_)) {
            old->SetAttrs(old->Attrs() & ~kHighlight);
            old->Invalidate(7);
        }
        highlighted_ = 0;
    }
    if (box) {
        box->SetAttrs(box->Attrs() | kHighlight);
        box->Invalidate(7);
        highlighted_ = box->ID();
    }
}

void CPerformanceForm::AdjustCursor(int x, int y) {
    CForm::AdjustCursor(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    const int16_t id = box ? box->ID() : 0;
    // The comparison with highlighted_ keeps mouse moves within one icon from repainting it each
    // time. Only boxes 1036, 1012 and 1043 remove the highlight; over other boxes, or none, it
    // stays as it was.
    if (((id >= 2010 && id <= 2023) || id == kBanner) && id != highlighted_) Highlight(box);
    else if (id == 1036 || id == 1012 || id == 1043) Highlight(nullptr);
    SetCursorById(kCursorArrow);
}

void InstallPerformanceWindows() {
    ReportKindOps ops;
    ops.make = &MakePerformanceWindow;
    ops.openView = &OpenPerformanceView;
    SetReportKindOps(ReportKind::Performance, ops);
    InstallPerformanceReportWindows();
}

// Calls InstallPerformanceWindows itself, so start-up needs this call alone.
void InstallPerformanceAndDiskUseWindows() {
    InstallPerformanceWindows();
    InstallDiskUseWindow();
}
