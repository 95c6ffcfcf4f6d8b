// The Hourly Logins window: its three tables, its three panes and its tabs.
#include "viewer/hourly_logins_window.h"

#include <cstdio>
#include <cstring>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "data/report_text.h"
#include "data/report_controller.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_column.h"
#include "graphics/drawing/drawing_context.h"
#include "windows/pane_box.h"
#include "files/resources/resource_chain.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/report_table_window.h"
#include "viewer/report_windows.h"
#include "viewer/summary_window.h"
#include "windows/form.h"

using report::kAllFiles;

namespace {

// The method columns only; every table has one more in front for the row label, which makes the 13
// columns used below.
constexpr int kMethods = 12;
// The columns are in the hour block order; the weekday and month counts (and every block of a
// file record) are kept in the file block order, where Gateway comes before Finger and LDAP.
constexpr int kFileBlockOfColumn[kMethods] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};
// The placeholder boxes in the form that mark where the three panes go.
constexpr int16_t kHourlyBox = 1038, kWeeklyBox = 1002, kMonthlyBox = 1003;
constexpr int16_t kTabGroup = 1001;
constexpr int32_t kTableAttrs = 11;

// Counted from 0, while the weekday counts start at slot 1, so day d is named by entry d - 1. The
// months work the same way.
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// The record of a file (null for "All Files" and for a file that was not analysed).
const FileAnalysis* RecordOf(const AnalysisDataSet& ds, const std::string& fileName) {
    if (fileName == kAllFiles || !ds.fileAnalyses) return nullptr;
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        // The name may fill its array without a terminator, so the length is bounded by the array.
        // Comparing lengths first keeps a mere prefix from matching.
        const size_t n = strnlen(f.Name, sizeof f.Name);
        if (fileName.size() == n && std::memcmp(f.Name, fileName.data(), n) == 0) return &f;
    }
    return nullptr;
}

// Adds one row of 13 cells. The tab is written even for an empty cell, so later counts stay under
// their own method: counts 3, 0, 5 after "Sunday" begin "Sunday\t3\t\t5".
void AppendCells(std::string& out, const char* first, const int32_t* counts) {
    out += first;
    for (int c = 0; c < kMethods; ++c) {
        out += '\t';
        if (counts[c] >= 1) out += std::to_string(counts[c]);
    }
    out += '\r';
}

// Makes a pane of `slot` over the placeholder box, with the group column and 13 titled columns.
CZwtPane* MakePane(CHourlyLoginsWindow* window, int slot, CZwtPane* pane, int16_t placeholder, int32_t titles,
                   int firstWidth, int width, const TextTable& table) {
    CForm* form = window->GetForm();
    CBox* place = form ? form->FindBox(placeholder) : nullptr;
    // The pane belongs to this function until it is set up, so both early exits delete it and
    // return null.
    if (!place) {
        delete pane;
        return nullptr;
    }
    RECT bounds{};
    place->GetAbsoluteBounds(&bounds);
    CMemDataSource* source = window->NewSource();
    // (text colour: the pane draws in the window text colour)
    if (pane->CreateWithDataSource(bounds, form, nullptr, source, kTableAttrs) != 0) {
        delete pane;
        return nullptr;
    }
    pane->StandOver(placeholder);
    pane->PutIndentColumn(1);
    // The placeholder only gives the place: the pane stands there instead.
    form->HideBoxByID(placeholder);
    // The slot is the index that HourlyPane, WeeklyPane and MonthlyPane read back: 0, 1 and 2.
    window->SetPane(slot, pane);
    if (CReportForm* reportForm = window->ReportForm()) reportForm->SetRolePane(slot, pane);
    int32_t widths[13];
    int32_t items[13];
    for (int i = 0; i < 13; ++i) {
        // The label column has its own width and the twelve methods share another: the hourly
        // table takes 90 + 12 * 55 = 750. The title items count from 1 to 13.
        widths[i] = i == 0 ? firstWidth : width;
        items[i] = i + 1;
    }
    CReportWindows::AddListColumnsEx(pane, 13, widths, 0, titles, items);
    // A table that tests false is replaced by one made from an empty string, so the pane is still
    // completed, just without rows.
    MemHandle text = TextTableToHandle(table ? table : TextTable(std::string()));
    if (text) {
        source->LoadText(&text, '\t');
        // LoadText receives the address of the handle and can clear it; only a handle still left
        // here is freed.
        if (text) FreeHandle(&text);
    }
    pane->SetGroupSortColumn(-1);
    // Comes after the columns and the text are in, so that the pane picks up both.
    pane->SyncWithSource();
    pane->RecalcFont();
    pane->AdjustScrollBars();
    pane->Invalidate();
    return pane;
}

void ShowPane(CZwtPane* pane, bool shown) {
    // Lets callers pass a slot whose pane could not be made.
    if (!pane) return;
    if (shown) pane->Unhide();
    else pane->Hide();
    pane->Invalidate();
}

}  // namespace

// Uses the file's record when there is one, else the totals of the whole analysis. Only the record
// needs the block mapping, because the totals by hour are already in column order: column 9 reads
// block 10 of a record but block 9 of the totals.
TextTable CHourlyLoginsWindow::BuildHourlyLoginsTable(const AnalysisDataSet& ds, const std::string& fileName) {
    std::string out;
    const FileAnalysis* file = RecordOf(ds, fileName);
    // RecordOf gives null both for "All Files" and for an unknown file. This check separates them,
    // so an unknown file yields an empty table and not everybody's totals.
    if (fileName != kAllFiles && !file) return out;
    for (int h = 0; h < 24; ++h) {
        int32_t counts[kMethods];
        for (int c = 0; c < kMethods; ++c)
            counts[c] = file ? file->HourlyLogins[kFileBlockOfColumn[c]][h] : ds.state->HourlyLogins[c][h];
        char first[32];
        // Hours are padded to two digits: hour 9 gives "09:00 - 09:59".
        std::snprintf(first, sizeof first, "%.2d:00 - %.2d:59", h, h);
        AppendCells(out, first, counts);
    }
    return out;
}

// Unlike the hourly table, the mapping applies to the totals as well, since both sources keep
// weekday counts in file block order.
TextTable CHourlyLoginsWindow::BuildWeeklyLoginsTable(const AnalysisDataSet& ds, const std::string& fileName) {
    std::string out;
    const FileAnalysis* file = RecordOf(ds, fileName);
    if (fileName != kAllFiles && !file) return out;
    // Days run from 1 to 7 and slot 0 is not read; day 1 is Sunday.
    for (int d = 1; d <= 7; ++d) {
        int32_t counts[kMethods];
        for (int c = 0; c < kMethods; ++c) {
            const int block = kFileBlockOfColumn[c];
            counts[c] = file ? file->WeekdayLogins[block][d] : ds.state->WeekdayLogins[block][d];
        }
        AppendCells(out, kDays[d - 1], counts);
    }
    return out;
}

TextTable CHourlyLoginsWindow::BuildMonthlyLoginsTable(const AnalysisDataSet& ds, const std::string& fileName) {
    std::string out;
    const FileAnalysis* file = RecordOf(ds, fileName);
    if (fileName != kAllFiles && !file) return out;
    // Months also count from 1, so month 12 takes its name from entry 11. The block mapping
    // applies to both sources, as for the weekdays.
    for (int m = 1; m <= 12; ++m) {
        int32_t counts[kMethods];
        for (int c = 0; c < kMethods; ++c) {
            const int block = kFileBlockOfColumn[c];
            counts[c] = file ? file->MonthlyLogins[block][m] : ds.state->MonthlyLogins[block][m];
        }
        AppendCells(out, kMonths[m - 1], counts);
    }
    return out;
}

std::vector<std::string> CHourlyLoginsWindow::ChooserFiles(const AnalysisDataSet& ds) {
    std::vector<std::string> files{kAllFiles};
    if (!ds.fileAnalyses) return files;
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        bool logins = false;
        // One positive count for any access method is enough to list the file.
        for (int32_t n : f.AccessLogins) logins = logins || n > 0;
        if (!logins) continue;
        // The record keeps a cut name: the whole one is the analysed file's.
        std::string name(f.Name, strnlen(f.Name, sizeof f.Name));
        const int32_t index = CReportController::FileIndexOf(ds, name);
        // The record's own name stays when the file has no index or its full name is empty.
        if (index >= 0 && !CReportController::FileNameOf(ds, index).empty()) name = CReportController::FileNameOf(ds, index);
        files.push_back(name);
    }
    return files;
}

CForm* CHourlyLoginsWindow::NewForm() { return new CHourlyLoginsForm(); }

// Opens the form first, because the panes are placed over its boxes, then builds all three panes
// before choosing which to show. Returns 0 when the hourly table tests true and 1 otherwise; in
// the second case the window is still shown unless the form itself failed to open.
int CHourlyLoginsWindow::OpenView(const std::string& fileName) {
    if (OpenForm(1011, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 1;
    CReportWindows::SetupToolBar(this, 11106);
    AnalysisDataSet ds = LiveDataSet();
    const TextTable table = BuildHourlyLoginsTable(ds, fileName);
    MakePane(this, 0, new TablePane(), kHourlyBox, 29971, 90, 55, table);
    // The chooser: "All Files" first even with one file, then the files with logins.
    if (GetPreferences().GetByte(pref::FolderMode) == 1) {
        const std::vector<std::string> files = ChooserFiles(ds);
        // Entry 0 is "All Files", which stays chosen when the name is not in the list.
        int32_t chosen = 0;
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == fileName) chosen = static_cast<int32_t>(i);
        CReportWindows::FillFileChooser(this, files, chosen);
    } else {
        CReportWindows::FillFileChooser(this, {}, 0);
    }
    ShowChosenChooser(GetForm());
    OpenWeeklyPane(fileName);
    OpenMonthlyPane(fileName);
    // Needs all three panes in their slots, since it sets the visibility of each for the starting
    // tab.
    ShowHourlyLoginsTab(this);
    CReportWindows::AttachReportWindow(this);
    Show();
    BringToFront();
    return table ? 0 : 1;
}

// Leaves the new pane hidden until its tab is chosen. The result is 1 whether or not the pane
// could be made.
int CHourlyLoginsWindow::OpenWeeklyPane(const std::string& fileName) {
    AnalysisDataSet ds = LiveDataSet();
    if (CZwtPane* pane = MakePane(this, 1, new CHourlyLoginsTablePane(), kWeeklyBox, 1587, 70, 57,
                                  BuildWeeklyLoginsTable(ds, fileName)))
        pane->Hide();
    return 1;
}

// Fills slot 2 the way OpenWeeklyPane fills slot 1, also hidden at first and with the same fixed
// result.
int CHourlyLoginsWindow::OpenMonthlyPane(const std::string& fileName) {
    AnalysisDataSet ds = LiveDataSet();
    if (CZwtPane* pane = MakePane(this, 2, new CHourlyLoginsTablePane(), kMonthlyBox, 1588, 70, 57,
                                  BuildMonthlyLoginsTable(ds, fileName)))
        pane->Hide();
    return 1;
}

void ShowHourlyLoginsTab(CHourlyLoginsWindow* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(kTabGroup)) : nullptr;
    // Without a tab group or a current tab, the hourly tab 5000 is assumed.
    const int16_t current = tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 5000;
    if (current == 5000) {
        ShowPane(window->HourlyPane(), true);
        ShowPane(window->WeeklyPane(), false);
        ShowPane(window->MonthlyPane(), false);
    } else if (current == 5001) {
        // Tab 5001 shows the weekly and monthly panes together, each over its own placeholder.
        ShowPane(window->HourlyPane(), false);
        ShowPane(window->WeeklyPane(), true);
        ShowPane(window->MonthlyPane(), true);
    } else {
        ShowPane(window->HourlyPane(), false);
    }
}

void CHourlyLoginsForm::MouseDown(int x, int y) {
    // Handling the click can destroy this form, so a reference is taken first and checked before
    // any member is used again.
    HandlerRef self = MakeHandlerRef(this);
    // Runs first so that the tab group has already changed its current tab when the panes are
    // updated from it.
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* hit = BoxAtPoint(x, y);
    // The box hit may lie inside the tab group, so its parents are searched too; a match needs
    // both the id and the type.
    for (CBox* b = hit; b; b = b->GetParent()) {
        if (b->ID() == kTabGroup && dynamic_cast<CMainTabGroup*>(b)) {
            ShowHourlyLoginsTab(dynamic_cast<CHourlyLoginsWindow*>(GetWindow()));
            return;
        }
    }
}
