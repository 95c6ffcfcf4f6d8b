// The Summary Report window: its refill (rows, total, chart, navigation), its commands and clicks,
// and the opener's own steps.
#include "viewer/summary_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "fields/button.h"
#include "fields/duplication_list.h"
#include "output/chart.h"
#include "runtime/debuglog.h"
#include "viewer/org_unit_window.h"
#include "runtime/services/settings.h"
#include "viewer/report_windows.h"
#include "viewer/summary_navigation.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/group.h"
#include "windows/pane_box.h"

// Turns the login counts of the chosen file, or of all files, into rows, a total and a chart, and
// opens other reports from clicks and commands. A refill reads the file chooser first, then lays
// out the navigation, computes the rows once and hands them to both the list and the chart. Each
// list row carries its method number in a box, which a later click reads back to pick the report.
// The opener prepares the list's row template before the first fill. The selected file kept by
// CReportWindows and the global analysis state are shared by these steps.
const char* const kSummaryMethodNames[kSummaryMethods] = {"Quillane", "HTTP", "Voice", "POP3", "IMAP4", "SMTP",
                                                          "NNTP", "FTP", "CIFS", "Finger", "LDAP", "Gateway"};

using report::kAllFiles;

namespace {

constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
constexpr int16_t kRowList = 1010;
constexpr int kRowHeight = 30;
constexpr int16_t kChartBox = 1009;
constexpr int16_t kTotalText = 1077;
constexpr int16_t kTotalGauge = 1109;
constexpr int16_t kViewChart = 1500;
constexpr int16_t kShowLegend = 1029;
// A file record's slot of each method (the count order of the run is the methods' order).
constexpr int kFileSlotOfMethod[kSummaryMethods] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 11, 10, 9};

// Null when no summary window is open or when the window found is of another class, so callers
// test the result.
CSummaryReportWindow* SummaryWindow() {
    return dynamic_cast<CSummaryReportWindow*>(GetReportKindWindow(ReportKind::Summary));
}

// A box that gives no value reads as 0, the same as a box holding 0.
int32_t BoxValue(CForm* form, int16_t id) {
    int32_t value = 0;
    return form->GetValueByID(id, &value) ? value : 0;
}

void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

// Takes the result of a box lookup directly, so a null gauge is accepted and ignored. The maximum
// is set before the value; a row with 5 of 20 logins gets maximum 20 and value 5.
void SetGauge(CBox* gauge, int32_t maximum, int32_t value) {
    if (!gauge) return;
    gauge->SetProperty(22, &maximum, sizeof maximum, propLong);
    gauge->SetValue(value);
    gauge->Invalidate(7);
}

// A group found by id is the group itself only when asked for with index 0x8000.
CDuplicationList* RowList(CForm* form) { return dynamic_cast<CDuplicationList*>(form->FindGroupByID(kRowList)); }

// `method` is the 1-based number stored in a row, one more than the index into
// kSummaryMethodNames: 3 is Voice, at index 2. Any other number opens nothing.
void OpenMethodReport(int32_t method, const std::string& file) {
    switch (method) {
        case 1: CReportWindows::OpenMainProtocolReport(file); break;
        case 2: CReportWindows::OpenHttpReport(file, 1); break;
        case 3: CReportWindows::OpenVoiceReport(file, 1); break;
        case 4: CReportWindows::OpenPop3Report(file, 1); break;
        case 5: CReportWindows::OpenImap4Report(file, 1); break;
        case 6: CReportWindows::OpenSmtpReport(file, 1); break;
        case 7: CReportWindows::OpenNntpReport(file, 1); break;
        case 8: CReportWindows::OpenFtpReport(file, 1); break;
        case 9: CReportWindows::OpenCifsReport(file, 1); break;
        case 10: CReportWindows::OpenFingerReport(file, 1); break;
        case 11: CReportWindows::OpenLdapReport(file, 1); break;
        case 12: CReportWindows::OpenGatewayReport(file, 1); break;
        default: break;
    }
}

// Whether any input file (or the chosen one) has the IP (or OU) column.
bool ColumnPresent(const std::string& file, bool ip) {
    AnalysisDataSet ds = LiveDataSet();
    // For all files a single input file with the column is enough; without input files the answer
    // is false.
    if (file == kAllFiles) {
        if (!ds.inputFiles) return false;
        for (const auto& [name, input] : *ds.inputFiles)
            if (ip ? input.hasIp() : input.hasOu()) return true;
        return false;
    }
    // For one file the two flags have different present values: 1 for the IP column, but 2 for the
    // OU layout. A failed lookup counts as no column.
    int32_t ipFlag = 0, ouLayout = 0;
    if (!CReportController::GetFileColumnFlags(ds, file, &ipFlag, &ouLayout)) return false;
    return ip ? ipFlag == 1 : ouLayout == 2;
}

// The item commands of the navigation entries (the entries' picture ids).
void RunItemCommand(int32_t command) {
    const Preferences& p = GetPreferences();
    const std::string file = CReportWindows::SelectedFile();
    // Conference, Document, Folder and Performance are gated by a stored value other than 0, while
    // the other gated entries ask IsOn. An entry whose setting is off does nothing here, even if
    // its picture is clicked.
    auto nonZero = [&](size_t key) { return p.GetInt(key) != 0; };
    AnalysisDataSet ds = LiveDataSet();
    switch (command) {
        case 11201: CReportWindows::OpenChartsWindow(); break;
        case 11202:
            if (nonZero(pref::Conference)) CReportWindows::OpenConferenceReport(file);
            break;
        case 11204:
            if (nonZero(pref::Document)) CReportWindows::OpenDocumentReport(file);
            break;
        case 11206:
            if (nonZero(pref::Folder)) CReportWindows::OpenFolderReport(file);
            break;
        case 11207:
            if (p.IsOn(pref::LoginDetails)) CReportWindows::OpenHourlyLoginsReport(file, 1);
            break;
        case 11208:
            if (p.IsOn(pref::ActivityByIp) && ColumnPresent(file, true)) {
                // The table is built as an argument of the open call, so the wait cursor has to be
                // set in a statement of its own beforehand to cover the build.
                SetCursorById(kWaitCursor);
                CReportWindows::OpenIpActivityReport(file, 1, CReportController::BuildIpActivityTable(ds, file));
                SetCursorById(kArrowCursor);
            }
            break;
        case 11209:
            if (p.IsOn(pref::OuActivity) && ColumnPresent(file, false)) {
                SetCursorById(kWaitCursor);
                CReportWindows::OpenOrgUnitReport(file, 1, COrgUnitWindow::BuildOrgUnitTable(ds, file));
                SetCursorById(kArrowCursor);
            }
            break;
        case 11210:
            if (nonZero(pref::Performance)) CReportWindows::OpenPerformanceReport(file);
            break;
        case 11212:
            // The run's own report page, as the report command opens it; without one the user is
            // told there is none rather than left with a click that does nothing.
            if (p.IsOn(pref::CreateReport) && p.IsOn(pref::Report)) CReportWindows::ShowHtmlReportIndex(file);
            break;
        case 11214:
            if (p.IsOn(pref::Actions)) {
                SetCursorById(kWaitCursor);
                TextTable table;
                // An analysis opened from a file takes its statistics from the table stored in
                // that file; otherwise the table is built from the live data.
                if (AnalysisLoadedFromFile) {
                    // Index -1 asks for the table of all files; a named file is looked up for its
                    // own index.
                    const int32_t index = file == kAllFiles ? -1 : CReportController::GetFileIndex(ds, file);
                    table = CReportController::LoadAnalysedResource(OpenedAnalysisPath, MakeFourCC("Acti"), index);
                    // A table that could not be loaded becomes an empty text, so the report still
                    // opens, with no rows.
                    if (!table) table = std::string();
                } else {
                    table = CReportController::BuildStatisticsTable(ds, file);
                }
                CReportWindows::OpenStatisticsReport(file, 1, table);
                SetCursorById(kArrowCursor);
            }
            break;
        case 11215:
            if (p.IsOn(pref::UsersDailyActivity)) {
                SetCursorById(kWaitCursor);
                CReportWindows::OpenUserActivityReport(file, 1, CReportController::BuildUserActivityTable(ds, file));
                SetCursorById(kArrowCursor);
            }
            break;
        default: break;
    }
}

CBox* HitBox(CForm* form, int x, int y) { return form->BoxAtPoint(x, y); }

}  // namespace

void ShowChosenChooser(CForm* form) {
    CBox* popup = form ? form->FindBox(4444) : nullptr;
    CBox* text = form ? form->FindBox(3333) : nullptr;
    // The popup wins when it is enabled, except when the text box is enabled too and the popup is
    // currently hidden. With both enabled and the popup visible, the popup stays; with the popup
    // disabled or absent, the text box is shown, whatever its own state.
    const bool usePopup = popup && !popup->IsDisabled() && !(text && !text->IsDisabled() && popup->IsHidden());
    if (popup) form->ShowBoxByID(4444, usePopup);
    if (text) form->ShowBoxByID(3333, !usePopup);
}

SummaryRows ComputeSummaryRows(const std::string& fileName) {
    SummaryRows rows;
    // The counts start at zero, so a file without an analysis record yields no rows and a total of
    // 0.
    int32_t counts[kSummaryMethods] = {};
    if (fileName != kAllFiles) {
        if (const FileAnalysis* fa = FindFileAnalysis(fileName)) {
            for (int m = 0; m < kSummaryMethods; ++m) {
                // A file record stores its counts in another order than the rows, so the index
                // goes through the slot table: HTTP, index 1, reads slot 2, and Gateway, index 11,
                // reads slot 9. The total is summed here from the twelve counts.
                counts[m] = fa->AccessLogins[kFileSlotOfMethod[m]];
                rows.total += counts[m];
            }
        }
    } else {
        const AnalysisState& a = GetAnalysisState();
        // The run's counts are already in method order and need no slot table. The total is the
        // run's own stored figure, not a sum of these counts.
        for (int m = 0; m < kSummaryMethods; ++m) counts[m] = a.ProtocolLogins[m];
        rows.total = a.TotalLogins;
    }
    for (int m = 0; m < kSummaryMethods; ++m) {
        // Methods without logins are dropped, so a row's position no longer tells its method.
        // Counts 5, 0, 3 for the first three methods give the rows Quillane and Voice with methods
        // 1 and 3, which is why the number travels along.
        if (counts[m] <= 0) continue;
        rows.names.emplace_back(kSummaryMethodNames[m]);
        rows.counts.push_back(counts[m]);
        rows.methods.push_back(m + 1);
    }
    return rows;
}

int AddSummaryRow(CForm* form, int32_t position, const std::string& name, int32_t total, int32_t count,
                  int32_t method) {
    // The result is 0 without a form, a list or a new item. Once the item exists it is 1, even if
    // one of the row's boxes is absent and was skipped.
    CDuplicationList* list = form ? RowList(form) : nullptr;
    if (!list) return 0;
    list->Select(nullptr);
    // With no current item the new row is appended: rows are added in order.
    const int32_t index = list->AddItemAtCurrent();
    if (index < 0) return 0;
    (void)position;
    if (CBox* box = list->GetBoxByIdAndIndex(4050, index, false))
        form->SetBoxText(box, name.data(), static_cast<int32_t>(name.size()));
    SetGauge(list->GetBoxByIdAndIndex(5000, index, false), total, count);
    if (CBox* box = list->GetBoxByIdAndIndex(6000, index, false)) {
        const std::string text = std::to_string(count);
        form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
    }
    // The method number is kept in the row itself; MouseDown reads it back from box 7100 to choose
    // the report.
    if (CBox* box = list->GetBoxByIdAndIndex(7100, index, false)) form->SetBoxValue(box, method);
    return 1;
}

void ShowProtocolTotals(CForm* form, const SummaryRows& rows) {
    if (!form) return;
    if (CDuplicationList* list = RowList(form)) {
        // AddSummaryRow appends, so the old rows must be gone first or a refill would list them
        // again above the new ones. The flag is set before the trim because the list is to be left
        // with no items at all.
        list->bAllowNoChildren_ = 1;
        list->TrimItems(0);
    }
    for (size_t i = 0; i < rows.names.size(); ++i)
        AddSummaryRow(form, static_cast<int32_t>(i), rows.names[i], rows.total, rows.counts[i], rows.methods[i]);
    ::SetText(form, kTotalText, std::to_string(rows.total));
    // Maximum and value are both the total, so this bar is full whenever there are logins and
    // serves as the measure for the row bars.
    SetGauge(form->FindBox(kTotalGauge), rows.total, rows.total);
}

void ShowSummaryChart(CFormWind* window, const SummaryRows& rows) {
    CForm* form = window ? window->GetForm() : nullptr;
    RECT r{};
    if (!form || !form->GetBoxBounds(kChartBox, &r)) return;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // A box without area gives no image to draw into, so the chart is left as it is.
    if (width <= 0 || height <= 0) return;
    const int32_t viewChart = BoxValue(form, kViewChart);
    const int32_t legend = BoxValue(form, kShowLegend);
    if (rows.counts.empty()) {
        // Nothing to draw: the box shows no chart.
        if (CBox* box = form->FindBox(kChartBox)) form->SetBoxPictureData(box, nullptr, 0);
        return;
    }
    ChartValues values;
    // Each pass adds one value and draws again: counts 5, 3, 2 are drawn as 5, then 5, 3, then 5,
    // 3, 2. The full list of names is passed every time, while the values grow.
    for (size_t k = 0; k < rows.counts.size(); ++k) {
        values.push_back(rows.counts[k]);
        CChart chart;
        chart.CreateImage(width, height, false);
        chart.yCaption = "Hits";
        // The value of box 1500 picks both the heading and the scale: 1 gives "Count", anything
        // else "Per".
        chart.valueHeading = viewChart == 1 ? "Count" : "Per";
        chart.requestedYScaleKind = viewChart;
        chart.requestedXAxisKind = 4;
        chart.valueTableFlag = legend;
        MemHandle png = chart.DrawSeriesChart(rows.names, values);
        // The picture handle belongs to this loop and is freed once the box has been set from it.
        // A pass that yields no picture leaves the box with what it had.
        if (png) {
            form->SetBoxTextFromHandle(kChartBox, png);
            FreeHandle(&png);
        }
        // Every pass creates its own image, so it is released in the same pass, whether or not a
        // picture came out.
        chart.FreeImage();
    }
}

// ---- The window and its form

CSummaryReportWindow::CSummaryReportWindow() = default;

// Refilling and click handling live in this form class; ShowSummaryRunTotals casts to it and would
// skip the refill for another form.
CForm* CSummaryReportWindow::NewForm() { return new CSummaryReportForm(); }

void CSummaryReportWindow::UpdateMenus() {
    CReportWindows::ReadFileChooser(this);
    CReportWindow::UpdateMenus();
}

void CSummaryReportForm::Refill() {
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    if (!window) return;
    // The chooser must be read before the rows are computed, since SelectedFile below supplies
    // their file name.
    CReportWindows::ReadFileChooser(window);
    HandleSummaryCommand(window, 7086);
    LayoutSummaryNavigation(window, SelectedSummaryCommand());
    // The rows are computed once and shared, so list, total and chart show the same numbers.
    const SummaryRows rows = ComputeSummaryRows(CReportWindows::SelectedFile());
    ShowProtocolTotals(this, rows);
    ShowSummaryChart(window, rows);
    Invalidate();
    SetCursorById(kArrowCursor);
}

int CSummaryReportForm::DoCommand(int32_t command) {
    SetCursorById(kWaitCursor);
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    // The chooser is taken over before the command runs, so a report opened below uses the file
    // chosen now.
    CReportWindows::OnFileChooserChanged(window);
    // -1 for a command that is not a navigation category; the default case uses this to tell the
    // two kinds apart.
    const int row = SummaryCategoryRowOf(command);
    switch (command) {
        case 101:
            // The window is hidden, not destroyed.
            if (window) window->Hide();
            break;
        case 249:
        case 7071: CReportWindows::OpenDiskUseReport(CReportWindows::SelectedFile()); break;
        case 276: CReportWindows::OpenSettingsWindow(0); break;
        // Swallowed here, so this command does not reach the base form.
        case 268: break;
        default:
            if (row >= 0) {
                LayoutSummaryNavigation(window, command);
                // The row, not the command, is stored, so that a later Refill can open the same
                // category again.
                GetAnalysisState().SummaryView = row;
            } else {
                // The report commands (the Reports menu, the tray menu) open their windows from
                // here as from every report form.
                CReportForm::DoCommand(command);
            }
            break;
    }
    SetCursorById(kArrowCursor);
    return 1;
}

void CSummaryReportForm::MouseDown(int x, int y) {
    // The box is looked up before the base class handles the click, because that handling may
    // change the form.
    CBox* hit = HitBox(this, x, y);
    HandlerRef self = MakeHandlerRef(this);
    CForm::MouseDown(x, y);
    // The base call may have destroyed this form or removed the box. The reference is resolved
    // first, since ContainsBox may run only on a form that still exists.
    if (!hit || !ResolveHandlerRef(self) || !ContainsBox(hit)) return;
    const int16_t id = hit->ID();
    const std::string file = CReportWindows::SelectedFile();
    CDuplicationList* list = RowList(this);
    CBox* item = nullptr;
    if (list && (hit == list || id == 4050 || id == 5000 || id == 6000 || id == 7000 || id == 7100)) {
        // The row under the point: the list answers for its rows, which the click made current.
        for (int32_t i = 0; i < list->CountChildren() && !item; ++i) {
            RECT r{};
            list->GetChild(i)->GetAbsoluteBounds(&r);
            // Right and bottom edges are excluded, so a point on the border of two adjoining rows
            // belongs to just one of them.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) item = list->GetChild(i);
        }
        // The current row stands in only when a box of a row was hit; a click on the list's empty
        // area selects no report.
        if (!item && hit != list) item = list->CurrentItem();
    }
    if (item) {
        const int32_t index = list->IndexOf(item);
        int32_t method = 0;
        if (CBox* field = list->GetBoxByIdAndIndex(7100, index, false)) {
            // The method number is read as text of at most 9 characters, with the length taken
            // from the call; if the box has no text, its numeric value is used.
            char text[10] = {};
            const int32_t n = field->GetData(text, 9);
            if (n > 0) method = std::atoi(std::string(text, static_cast<size_t>(n)).c_str());
            else field->GetValue(&method);
        }
        // A number outside 1-12, including the 0 left when nothing could be read, opens nothing.
        if (method >= 1 && method <= kSummaryMethods) OpenMethodReport(method, file);
        return;
    }
    // The pictures have the even ids 4000 to 4006 and the captions the odd ones between and after
    // them, so 4002 passes and 4003 does not.
    if (id >= kEntryPictureBox && id < kEntryPictureBox + 8 && (id - kEntryPictureBox) % 2 == 0) {
        int32_t command = 0;
        // Available entries are packed into the first boxes, so the box id does not tell which
        // report it stands for. The command comes from the button's picture resource, or from the
        // box value if it is no button.
        if (auto* button = dynamic_cast<CButton*>(hit)) command = button->resourceId_;
        else hit->GetValue(&command);
        RunItemCommand(command);
    }
}

void CSummaryReportForm::AdjustCursor(int, int) { SetCursorById(kArrowCursor); }

int CSummaryReportForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    // The base class handles the change first, then a change in either chooser box refills.
    if (box && (box->ID() == 4444 || box->ID() == 3333)) Refill();
    return result;
}

void CSummaryReportForm::SetFocusBox(CBox* box, int kind) {
    // The old focus must be noted before the base call moves it; afterwards it is checked to be
    // still in the form before its id is read.
    CBox* before = FocusBox();
    CForm::SetFocusBox(box, kind);
    if (!before || before == box || !ContainsBox(before)) return;
    const int16_t id = before->ID();
    const CGroup* parent = before->GetParent();
    // A box inside group 1500 counts as well, as the focus may sit on a member of the group
    // instead of the group itself.
    const bool chartControl = id == kViewChart || id == kShowLegend || (parent && parent->ID() == kViewChart);
    if (chartControl) Refill();
}

int CSummaryReportForm::PostDefaultCommand() {
    CForm::PostDefaultCommand();
    return 1;
}

// ---- Opening and the run's totals

void ShowSummaryRunTotals() {
    CSummaryReportWindow* window = SummaryWindow();
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    const std::vector<std::string> choices = CReportWindows::FileChoices();
    const std::string selected = CReportWindows::SelectedFile();
    // Falls back to the first choice when the selected file is not among the choices.
    int32_t chosen = 0;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == selected) chosen = static_cast<int32_t>(i);
    // The order matters: filling sets which chooser box is enabled, ShowChosenChooser decides by
    // that state, and Refill then reads the chooser.
    CReportWindows::FillFileChooser(window, choices, chosen);
    ShowChosenChooser(form);
    if (GetAnalysisState().ReportWritten == 1) form->EnableBoxByID(1048, true);
    if (auto* summary = dynamic_cast<CSummaryReportForm*>(form)) summary->Refill();
}

int OpenSummaryView(CReportWindow* window, const ReportOpenArgs&) {
    // Returns 1 when there is no window or form to fill, and 0 once the window is filled and
    // attached.
    if (!window || !window->GetForm()) return 1;
    // The row template is the list's first item, taken again once the whole form is built.
    if (CDuplicationList* list = RowList(window->GetForm()); list && list->CountChildren() > 0) {
        // The list laid its first item out before it had a template: the row keeps its own height.
        if (CBox* first = list->GetChild(0)) {
            // Position and width stay; just the bottom moves, so a top of 100 gives a bottom of
            // 130.
            RECT r = first->Bounds();
            r.bottom = r.top + kRowHeight;
            first->SetBounds(r);
        }
        int32_t formId = 0;
        // Setting the list's own form id again makes it take the template anew, which has to
        // follow the height correction.
        list->GetValue(&formId);
        list->SetValue(formId);
    }
    ShowSummaryRunTotals();
    UpdateSummaryProtocolBoxes(window);
    CReportWindows::AttachReportWindow(window);
    return 0;
}
