// The Summary Report window's navigation column (four category buttons, the opened category's
// report entries), its protocol and filter boxes, and the data-source indicator of the main
// window. The categories themselves (which entries have something to show) come from the report
// controller's summary categories.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CFormWind;

// One category record: its command, its button, the entries' picture resources and caption
// items (string list 29981), and how many entries it has.
struct SummaryCategoryRecord {
    int32_t command;
    int16_t button;
    int32_t pictures[4];
    int32_t captions[4];
    int32_t count;
};
constexpr int kSummaryCategories = 4;
// Records 0 "Charts and Reports", 1 "Performance", 2 "Activity Analysis", 3 "Containers/Documents".
const SummaryCategoryRecord& SummaryCategory(int row);
// The row of a category command (7086-7089); -1 for any other command.
int SummaryCategoryRowOf(int32_t command);
// The command of the stored selection; a value outside 0-3 counts as row 0.
int32_t SelectedSummaryCommand();

// The entry picture boxes 4000, 4002, 4004, 4006 and their captions 4001 ... 4007.
constexpr int16_t kEntryPictureBox = 4000;
constexpr int16_t kSummaryCaptionList = 29981;

// Lays out the navigation column of `window` and opens the category whose command is `command`
// (any other value leaves every category closed).
void LayoutSummaryNavigation(CFormWind* window, int32_t command);
// The entries of category `command` that are available for the selected file, packed into the
// first picture and caption boxes.
void ShowSummaryCategoryItems(CFormWind* window, int32_t command);
inline void HandleSummaryCommand(CFormWind* window, int32_t command) { ShowSummaryCategoryItems(window, command); }
// The four entries of category `command` (7086-7089) that have something to show for the
// selected file; all false for another command.
void SummaryEntryFlags(int32_t command, bool flags[4]);
// Every available report item as one flat list of at most eight rows (items 1-11 of list 29981, in
// the order Charts, Statistics Control, User Activity, Performance, Hourly Logins, IP Activity,
// Organizational Unit, Conference, Folder, Document, Html Report), each row's picture and caption
// boxes set where the window's form has them; answers the available items in that order.
std::vector<int32_t> BuildSummaryCategoryList(CFormWind* window);
// Enables the window's box when `flag` is not 1, disables it when it is 1; 0 (and nothing) without
// the window or the box.
int SetBoxEnabledIfPresent(CFormWind* window, int16_t boxId, int32_t flag);
// Disables box 5555 of the main window.
void UpdateMainSourceIndicator();
// The protocol boxes (disabled when the method's switch or count is 0) and filter marks 3000-3011
// (enabled for the methods being filtered) of the summary window.
void UpdateSummaryProtocolBoxes(CFormWind* window);
// Shows a text table in a report table window; the arguments go through unchanged.
int32_t SetTableText(const std::string& title, const std::string& text, int32_t columnListId,
                     const std::string& fileName);
