// The window kinds the openers make: each kind's window module installs how its window is made
// and the steps only that kind has. A kind without a maker is one the program does not have yet:
// its opener opens nothing and says so in the debug log.
#pragma once
#include <string>

#include "data/report_controller.h"
#include "viewer/report_windows.h"

class CReportWindow;

// Arguments an opener hands to a kind's own steps.
struct ReportOpenArgs {
    std::string fileName;      // the file, or the object name of the object activity window
    std::string title;         // the title text of the object activity window
    int kind = -1;             // 0 conference, 1 folder, 2 document (object activity)
    int32_t eventCode = 0;     // the activity detail window's event
    int tab = 0;               // the Settings window's tab
    int left = 0, right = 0, bottom = 0;  // the Data Comparison window's place
};

struct ReportKindOps {
    // A new window of the kind, not yet opened (null when it cannot be made).
    CReportWindow* (*make)() = nullptr;
    // The table of the kinds that are opened with one, handed over (moved) before the view opens:
    // tables of millions of rows are not copied on the way.
    void (*takeTable)(CReportWindow* window, TextTable&& table) = nullptr;
    // The login-details pane of a protocol window (the Client Versions window builds its versions
    // list when given the table "1003").
    void (*openLoginDetails)(CReportWindow* window, const TextTable& table) = nullptr;
    // A protocol window's hits summary, after its title was set.
    void (*showHitsSummary)(CReportWindow* window, const std::string& fileName) = nullptr;
    // The rest of an opener that only this kind has (the Charts, Summary, Settings, DiskUse,
    // activity, performance, Speedtally, Live Stats and comparison windows' own operations),
    // called at the point the opener names. Answers 0 when the view opened.
    int (*openView)(CReportWindow* window, const ReportOpenArgs& args) = nullptr;
    // The Settings window's page chosen by the opener's tab is now the one shown.
    void (*pageShown)(CReportWindow* window, int16_t pageId) = nullptr;
};

void SetReportKindOps(ReportKind kind, const ReportKindOps& ops);
const ReportKindOps& GetReportKindOps(ReportKind kind);

// The open window of a kind (null when none); a window that went without clearing its pointer is
// never returned.
CReportWindow* GetReportKindWindow(ReportKind kind);
