// The "Performance  Comparison" form (1135): each side's file choices, or its one file's name and
// server values, and the differences right minus left, written into the form's fields.
#include <memory>

#include "compare/comparison_files.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_values.h"
#include "data/report_controller.h"
#include "fields/choice_field.h"
#include "runtime/memhandle.h"
#include "viewer/control_text.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

constexpr int16_t kLeftChoices = 2550, kRightChoices = 2551, kLeftName = 1080, kRightName = 1081;
constexpr int16_t kVersionField = 1002, kBuildField = 1003;

// The values last computed for each side, which the differences subtract.
PerformanceStats& SideStats(bool left) {
    static auto leftStats = std::make_unique<PerformanceStats>();
    static auto rightStats = std::make_unique<PerformanceStats>();
    return left ? *leftStats : *rightStats;
}

void SetNumber(CFormWind* window, int16_t id, int32_t value) { SetControlPString(window, id, std::to_string(value)); }

}  // namespace

void ShowSidePerformanceValues(CFormWind* window, bool left, const std::string& name) {
    const AnalysisDataSet& side = GetComparisonDataSet(left ? kLeftSide : kRightSide).Bundle();
    PerformanceStats& stats = SideStats(left);
    // "All Files", and a name that is no analysed file's (position -1): the values of every file.
    const int32_t position = name == "All Files" ? -1 : ComparisonFilePosition(side, name);
    ComputePerformanceStats(side, position, -1, &stats);
    // The server's version and build: the file's own, or for every file those of the last file
    // whose records carry them, so that the boxes never stand empty beside the values.
    if (const FileAnalysis* carrier = CReportController::ServerVersionCarrier(side, position)) {
        SetNumber(window, kVersionField, carrier->PerfValue1);
        SetNumber(window, kBuildField, carrier->PerfValue2);
    }
    for (int k = 0; k < kComparedStatistics; ++k) {
        const ComparisonFieldRow& row = ComparisonFieldTable[k];
        const PerformancePair p = PerformanceValueAt(stats, k);
        SetNumber(window, static_cast<int16_t>(left ? row.leftLow : row.rightLow), p.low);
        SetNumber(window, static_cast<int16_t>(left ? row.leftHigh : row.rightHigh), p.high);
    }
}

void ShowPerformanceDifferences(CFormWind* window) {
    for (int k = 0; k < kComparedStatistics; ++k) {
        const ComparisonFieldRow& row = ComparisonFieldTable[k];
        const PerformancePair p = PerformanceDifferenceAt(SideStats(true), SideStats(false), k);
        SetNumber(window, static_cast<int16_t>(row.diffLow), p.low);
        SetNumber(window, static_cast<int16_t>(row.diffHigh), p.high);
    }
}

int CComparisonReportWindow::FillPerformanceFileChoices() {
    CForm* form = GetForm();
    if (!form) return 1;
    for (const bool left : {true, false}) {
        const int side = left ? kLeftSide : kRightSide;
        const AnalysisDataSet& ds = GetComparisonDataSet(side).Bundle();
        const int16_t choices = left ? kLeftChoices : kRightChoices, nameField = left ? kLeftName : kRightName;
        if (!ds.state || ds.state->FileCount <= 1) {
            // The choice box and the name field share their place: the one not used is hidden too.
            form->EnableBoxByID(choices, false);
            form->ShowBoxByID(choices, false);
            SetControlPString(this, nameField, ComparisonSideName(side));
            form->EnableBoxByID(nameField, true);
            form->ShowBoxByID(nameField, true);
            ShowSidePerformanceValues(this, left, ComparisonSideName(side));
            continue;
        }
        // Several files: their choices, showing "All Files" and the values of all the side's files
        // (a form of zeros beside a choice reading "All Files" would say the server did nothing).
        const std::string list = BuildPerFileChoiceList(ds);
        MemHandle h = 0;
        if (HandleFromBytes(list.data(), &h, static_cast<uint32_t>(list.size())) == 0) {
            form->SetBoxTextFromHandle(choices, h);
            FreeHandle(&h);
        }
        form->EnableBoxByID(choices, true);
        form->ShowBoxByID(choices, true);
        form->EnableBoxByID(nameField, false);
        form->ShowBoxByID(nameField, false);
        ShowSidePerformanceValues(this, left, "All Files");
    }
    ShowPerformanceDifferences(this);
    return 1;
}

bool ShowChosenPerformanceValues(CFormWind* window, CBox* box) {
    if (!window || !box || (box->ID() != kLeftChoices && box->ID() != kRightChoices)) return false;
    auto* choices = dynamic_cast<CFieldWithChoices*>(box);
    if (!choices) return false;
    unsigned char text[256] = {0};
    choices->TextFromValue(text);
    std::string chosen(reinterpret_cast<char*>(text + 1), text[0]);
    // The list's first item reads "All Files " (its blank before the "=").
    if (chosen == "All Files ") chosen = "All Files";
    ShowSidePerformanceValues(window, box->ID() == kLeftChoices, chosen);
    ShowPerformanceDifferences(window);
    return true;
}

int OpenPerformanceComparisonWindow() {
    auto* window = new CComparisonReportWindow();
    SetCurrentComparisonReportWindow(window);
    window->OpenForm(kPerformanceComparisonForm, -1, 0, 0, -1, 0, 0, nullptr);
    CReportWindows::SetupToolBar(window, kComparisonToolBar);
    CReportWindows::SetWindowIcon(window, 11002);
    window->FillPerformanceFileChoices();
    window->Show();
    window->BringToFront();
    return 1;
}
