// The Settings window (form 1001): every preference on nine pages under five tab headers, the
// statistics and web filter lists and the schedule page. OK and Apply store the controls and then
// commit exactly as `--set` does; Cancel hides the window without storing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/report_window.h"

class CBox;
class CSettingsForm;
struct Preferences;

class CSettingsWindow : public CReportWindow {
public:
    CSettingsWindow();

    CForm* NewForm() override;
    void Dispose() override;
    // Apply, Close and Exit, then the report menus.
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // Fills the controls from the live preferences; 0.
    int OpenView(const std::string& fileName) override;

    // The controls back into the preferences. Rows whose box the form lacks are left alone.
    void StoreControls();
    // For each settings-table row the box FindBox gives for its control (null where the form
    // lacks one), found in one walk over the form.
    std::vector<CBox*> SettingsBoxes();
    // Store, then the filters, the schedule and the same commit `--set` runs; its result.
    bool Apply();
    // Shows one header and one page; every other header and page is disabled and hidden.
    void SelectPage(int16_t headerId, int16_t pageId);
    // Shows only the page (the headers as they are).
    void ShowOnlyPage(int16_t pageId);
    // The status line names the page (and no icon keeps the hover highlight).
    void NameShownPage(int16_t pageId);
    // The style preview of the chart type in picture box 1042; false without the box.
    bool DrawChartPreview(int32_t chartType);
    void LoadVoiceChartOptions();

    // ---- Filter lists
    void ClearFilterArrays();
    bool StoreFilterList();
    void LoadFilterList();
    // Box `boxId` of entry `entry` of the statistics list (what FindBox(boxId, entry) gives),
    // looked up in the entry, not over the whole form; null without one.
    CBox* FilterEntryBox(int16_t boxId, int32_t entry);
    // One box of list entry `shown` from stored entry `stored`.
    void FillFilterEntryBox(int16_t boxId, int32_t stored, int32_t shown);
    bool ReplaceFilterEntry(int32_t kind, int32_t entry);
    bool ReplaceWebFilterEntry(int32_t kind, int32_t entry);
    void UpdateAddFilterButton();
    bool StoreWebFilterList();
    void LoadWebFilterList();

    // ---- Schedule page
    // The page's controls shown as the preferences and the task say (open).
    void ShowSchedulePage();
    // Reads the task and puts it into the page (the Schedule icon, box 1131).
    void RefreshSchedulePage();
    // The page's values from its controls into the task layer's page record.
    void ReadSchedulePage();
    bool IsScheduleChanged();
    // Apply's schedule step: the one `--schedule` runs.
    void ApplySchedule();
    // 1105, 1106 changes and a click on 1105.
    void ScheduleEnabledChanged();
    void ScheduleKindChanged(bool disableLastFileFirst);

    CSettingsForm* SettingsForm() const;

    // The settings as the window last showed or applied them: Cancel and Close put back every
    // field the window edits, since some controls write their setting the moment they change.
    void KeepShownSettings();
    void RestoreShownSettings();

private:
    std::vector<uint8_t> shownSettings_;
    // The date and time ranges handed out so far while the list loads: entries take the stored
    // ranges in the order they were stored.
    int32_t loadDate_ = 0, loadTime_ = 0;
    // The schedule page as the task last filled it: Apply leaves a task alone whose page is
    // unchanged since (the trigger's minute is not read back as it was given).
    std::vector<int32_t> shownSchedule_;
};

class CSettingsForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    // A control's value changed: the framework's handling, then RequestFocus.
    int BoxChanged(CBox* box) override;
    // What a change of the box's value does at once (date and time samples, chart type and
    // colours with the preview, the folder and its mode, the schedule switches, a filter entry's
    // kind). Leaves the arrow cursor; answers 1.
    int RequestFocus(CBox* box);

    void ClearControls();
    void FillDateFormats(int web);
    void FillTimeFormats(int web);
    void TickBoxes(const int16_t* ids, size_t count, int32_t value);

    // The page icon under the pointer that shows the highlight (0 when none).
    int16_t Highlighted() const { return highlighted_; }
    // Takes the highlight off its icon, so that the icon under the pointer is highlighted (and
    // named) afresh at the next move.
    void DropHighlight();

private:
    void Clicked(CBox* box);
    void FolderTextChanged();
    void FolderModeChanged();
    void ChooseInputFolder();
    void ChooseReportFolder();
    void ChooseAnalysedData();
    void ChooseIpFile(bool v6);
    int16_t highlighted_ = 0;
};

// The open Settings window, or none.
CSettingsWindow* TheSettingsWindow();
// The box of the form whose id is given, when it has one (a missing box is skipped, never 0x80000000).
bool SettingsFormHasBox(int16_t id);
// Copies a chosen folder into a text of the form and a preferences field when it fits the stored
// 255 bytes; a longer one is refused with a message and nothing changes. True when stored.
bool StoreChosenFolder(const std::string& folder, int16_t boxId, size_t field);

// Show, hide, enable or disable a box by id; an id that names a group acts on the group itself
// (a plain look-up by a group's id answers the group's first child).
void ShowGroupOrBox(CForm* form, int16_t id, bool shown);
void EnableGroupOrBox(CForm* form, int16_t id, bool on);

// Makes the Settings window the kind the Settings opener opens. Call once at start-up.
void InstallSettingsWindow();

// The text of a box as the form's GetBoxPString gives it (at most 255 bytes); empty without one.
std::string SettingsBoxText(CBox* box);
