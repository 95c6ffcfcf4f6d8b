// The Speedtally window: a quick search over statistics logs. The user picks an item kind in the
// sidebar, enters the user IDs, addresses or units to watch and ticks the events of interest,
// processes one log file or a folder of them, and lists the matched items (a double click shows
// their lines or logins).
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "viewer/report_window.h"

class CDroppedItems;
class CMemDataSource;
class CTextFile;

// One item kind: its sidebar icon and caption, its page, the page's entry list and entry sub-form,
// the value box (user ID, address or unit) and the item text box of an entry (0 when none), the
// number of boxes in an entry, the results icon and the column title (string list and item).
struct SpeedtallyKindRow {
    int kind;
    int16_t icon, caption;
    int16_t page, list, subForm;
    int16_t valueBox, textBox;
    int boxes;
    int32_t resultsIcon;
    int32_t titleList, titleItem;
};
// The fourteen kinds, 10 to 23, in sidebar order.
const std::vector<SpeedtallyKindRow>& SpeedtallyKindTable();
// The row of a kind; null for another number.
const SpeedtallyKindRow* SpeedtallyKindOf(int kind);
// The check box and event of each ticked choice of a kind's page (the Custom kind's 41 included).
struct SpeedtallyEventBox {
    int16_t box;
    const char* event;
};
std::vector<SpeedtallyEventBox> SpeedtallyEventBoxes(int kind);

class CSpeedtallyForm;
class CSpeedtallyTablePane;

class CSpeedtallyWindow : public CReportWindow {
public:
    CSpeedtallyWindow();
    ~CSpeedtallyWindow() override;

    CForm* NewForm() override;
    // Drops the item pane, forgets the kind and marks the window closed.
    void Dispose() override;
    // Vazozaza, Setting, Close and Exit.
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // Opens the form: the cached choice lists, the input mode and the page of the kind.
    int OpenView(const std::string& fileName) override;

    // The results page's file: the one searched file's name, or the choice of every file with
    // "All Files" first (chosen).
    void ShowFileChooser();
    // The results page's item list of a kind, from the current analysis.
    void FillItemTable(int kind);
    // The current item pane (null before View) and its data.
    CSpeedtallyTablePane* ItemPane() const { return itemPane_; }
    CMemDataSource* ItemSource() const { return itemSource_; }
    CSpeedtallyForm* SpeedtallyForm() const;
    void DisposeItemPane();

private:
    CSpeedtallyTablePane* itemPane_ = nullptr;
    CMemDataSource* itemSource_ = nullptr;
};

class CSpeedtallyForm : public CReportForm {
public:
    CSpeedtallyForm();
    ~CSpeedtallyForm() override;

    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    void MouseExit() override {}
    // Any control change: the input mode follows box 1023.
    int BoxChanged(CBox* box) override;
    // Files dropped on the form (drag kind 3; other kinds are ignored), as the program's own drop
    // handling hands them over: a folder is searched, one ".qnl" opens as a saved analysis, one
    // other file is processed, several are run as a file list. 1 when taken.
    int DropItems(int kind, const CDroppedItems& items);
    // Another program's drop: its file list, as the main window takes it.
    int DragMessage(int message, int flags, int x, int y, CDragItem* data) override;

    // Input mode from box 1023 into the settings, and the path text and marks after it.
    void StoreFileChoice();
    void ShowInputMode();
    // Disables and hides every page, then shows the one of `page`.
    void ShowPage(int16_t page);
    void SelectKind(int kind);
    void Process();
    void View();
    void Browse();
    // The ticked events of the current kind into the search's event set.
    void StoreTrackedEvents();
    // The entries' values and item texts into the search's name and object sets.
    void CollectTrackedItems();
    // Command 111: the new entry takes the kind's cached choices.
    void FillNewEntryChoices();
    // Each entry with an item text shows what its choice (box 3101) names: the user-ID combo (0)
    // or the item text (1); the other box is hidden and does not count.
    void ShowEntryChoices();
    int16_t Highlighted() const { return highlighted_; }

private:
    CSpeedtallyWindow* Window();
    void SetStatus(const std::string& text);
    void ErrorSound();

    std::unique_ptr<CTextFile> file_;
    int16_t highlighted_ = 0;
};

// The item list of the results page: a double click shows the item's lines or logins.
class CSpeedtallyTablePane : public CReportTablePane {
public:
    CSpeedtallyTablePane();
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t sourceRow, int32_t sourceColumn) override;
};

// The open Speedtally window; null when none is.
CSpeedtallyWindow* GetSpeedtallyWindowObject();
// The choice lists kept from the saved analysis (user IDs, addresses, units), for tests.
std::string SpeedtallyCachedChoices(int kind);
void ClearSpeedtallyChoiceCache();
// The kind's choice list (addresses for 17, units for 18, user IDs otherwise): the kept one, or the
// one read from the saved analysis at SavedAnalysisPath when its header checks; "" when none.
std::string LoadSpeedtallyChoices(int kind);
// Makes the Speedtally kind, the search's window hooks and the main window's button. Call once at
// start-up, after the report windows.
void InstallSpeedtallyWindow();
