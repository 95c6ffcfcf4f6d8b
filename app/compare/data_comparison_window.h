// The Data Comparison window (form 1133): where the user picks the two saved analyses (file
// dialogs, drops, the main window's drop of two files), sees them side by side in the summary
// rows, and opens the comparison reports from the navigation column and the rows' detail icons.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compare/comparison_navigation.h"
#include "data/qnl_source.h"
#include "viewer/report_window.h"

class CDataComparisonForm;
class CMemDataSource;
class CVozevevaApp;

constexpr int32_t kDataComparisonForm = 1133;
constexpr int16_t kLeftPathBox = 2115, kRightPathBox = 1081, kComparisonArea = 1015, kCreatedGroup = 1011;
constexpr int16_t kSwapIcon = 1017, kLeftCreatedBox = 1013, kRightCreatedBox = 1014;

// The list pane of a side: a table pane that takes every command and does nothing with it.
class CDataComparisonTablePane : public CZwtPane {
public:
    CDataComparisonTablePane();
    int DoCommand(int32_t command) override;
};

class CDataComparisonWindow : public CReportWindow {
public:
    CDataComparisonWindow();
    ~CDataComparisonWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    // Vazozaza, Setting, Close and Exit.
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // 0 maximise, 1 minimise, 2 restore, 3 fit to the content; another code is only logged.
    void Zoom(int code) override;
    int OpenView(const std::string& fileName) override;

    // The sides' user-id panes in the places of boxes 1100 and 1018 (the form has neither: the
    // panes get an empty rectangle), loaded from the 'Quse' table of the file each path shows.
    void RebuildListPanes();
    CZwtPane* CreateListPane(int16_t box, int16_t pathField, FourCC type, int slot);
    void OpenHourlyComparisonReport();
    CDataComparisonForm* ComparisonForm() const;

private:
    CZwtPane* listPanes_[2] = {nullptr, nullptr};
    CMemDataSource* listSources_[2] = {nullptr, nullptr};
};

class CDataComparisonForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    // A change of the per-file choice boxes 2550 and 2551.
    int BoxChanged(CBox* box) override;
    // Files dropped on the form (phase 3): OpenDroppedFiles with the drop point.
    int DragMessage(int message, int flags, int x, int y, CDragItem* data) override;

    // Commands 7080 and 7081: a file dialog for the side; a refused file shows "Wrong File
    // Format..." in status part 2 and the side keeps what it had.
    void ChooseComparisonFile(bool left);
    // Command 7082: shows what is loaded when both sides have a file and a name.
    void Compare();
    // Command 7083: both sides empty again.
    void ResetComparison();
    // Icon 1017: the sides change places.
    void SwapComparisonSides();
    // Each side's file choices: enabled and filled where the side covers several files.
    void ShowSideChoices();
    // Shows both loaded sides (state 17 and command 7082).
    void CompareDataSets();
    // The first two paths are opened as comparison files and put on sides by the drop point; a
    // refused file is skipped without a word. Once both sides are chosen the load starts.
    int OpenDroppedFiles(const std::vector<std::string>& paths, int x, int y);
    // Puts an opened file on the side the box under (x, y) chooses; true.
    bool AssignComparisonFile(std::unique_ptr<QnlSource> source, const std::string& path, int x, int y);
    void ShowNameFields();
    void ShowDateLine(const std::string& path, int16_t field);
    void EnableCategories();
    void SelectCategory(int32_t command);
    const ComparisonNavigation& Navigation() const { return nav_; }
    // The report code of the opened category's slot p (0 for none).
    int32_t SlotCode(int p) const { return codes_[static_cast<size_t>(p)]; }

    void OpenComparisonReport(int16_t id);
    void OpenComparisonReportFor(int32_t code);

private:
    CDataComparisonWindow* ComparisonWindow();
    void ShowWrongFormat();
    // Takes "Wrong File Format..." away again once a file is taken or the comparison starts anew.
    void ClearStatus();
    void ShowSideNames();
    void ShowBothPaths();

    ComparisonNavigation nav_;
    std::array<int32_t, kNavigationSlots> codes_{};
};

// The comparison report windows come with their own part: until then their openers are hooks
// that do nothing when unset.
struct ComparisonReportHooks {
    void (*openReport)(int16_t rowIcon) = nullptr;            // a summary row's detail icon
    void (*openReportFor)(int32_t code) = nullptr;            // a list item of the navigation
    void (*openHourlyReport)() = nullptr;                     // Hourly Logins
    void (*openChartsWindow)() = nullptr;                     // Charts
    void (*openPerformanceWindow)() = nullptr;                // Performance
};
void SetComparisonReportHooks(const ComparisonReportHooks& hooks);
const ComparisonReportHooks& GetComparisonReportHooks();

// The open Data Comparison window; null when none is.
CDataComparisonWindow* GetDataComparisonWindowObject();
// Opens the window under the main window (its width, 141 high before it fits its content).
CDataComparisonWindow* OpenDataComparisonWindowUnderMain();
// Two saved analyses dropped on the main window: when both pass the saved-analysis check, the
// window opens and loads them; false otherwise.
bool OpenTwoAnalysisFiles(const std::vector<std::string>& paths);
// Makes the window kind, the comparison engine's shown-when-loaded step, the main window's
// Data Comparison button and its drop of two saved analyses. Call once at start-up.
void InstallDataComparisonWindow();
