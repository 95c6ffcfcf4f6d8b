// The panes and read-outs the protocol report windows share: the hourly activity pane and the
// protocol's file chooser, the hits summary, the bar under the mouse of an hourly chart and its
// hover text, the login-details (user-id) pane and the hiding of its tab.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "runtime/memhandle.h"

class CBox;
class CFormWind;
class CForm;
class CMemDataSource;
class CPaneBox;
class CZwtPane;

namespace protocolpanes {

// A table of the opened saved analysis: resource `type` of the named file (id -1 for "All Files"),
// unscrambled; none when it is missing, cannot be read or was cut short.
TextTable SavedTable(FourCC type, const std::string& fileName);
// The rows of a tab-separated table whose rows end in CR, in a new handle, with the rows of each
// value of cell `column` gathered: the values in the order they first turn up, each one's rows in
// table order. A pane grouped by that column shows the same groups, in the same order, over
// either text. 0 when the rows already stand so, and for a table the plain scan cannot read as
// the pane does (a header row, quotes, line feeds, an unended last row, a row without the cell).
MemHandle GroupedRowsHandle(const std::string& table, int32_t column);
// Loads a table into a pane's source (tab-separated rows; none loads no rows), its rows gathered
// by cell `groupColumn` when that is not -1; the load's status.
StatusCode LoadTable(CMemDataSource* source, const TextTable& table, int32_t groupColumn = -1);
// A pane's rows from a table: grouped by data-source column `groupColumn` (-1: not grouped), the
// table loaded into the pane's source, the pane synchronised once. Answers the load's status.
StatusCode FillTablePane(CZwtPane* pane, CMemDataSource* source, const TextTable& table, int32_t groupColumn);

// The chooser's files of a protocol: "All Files" first when more than one file was analysed,
// then each analysed file with logins of the protocol, in analysis order; `selection` the
// position of `fileName` (0 when not listed). Empty when the files were chosen in the open dialog.
std::vector<std::string> ProtocolFileChoices(const std::string& fileName, int32_t protocolIndex, int32_t* selection);

// The popup and the text of the chooser share their place: the one the run does not use is hidden,
// so that it neither covers the other nor answers for it.
void ShowOneChooser(CFormWind* window);

// The activity pane: `pane` over a new data source in the bounds of box `placeholder`, table
// attributes 27, 24 rows of the protocol's hours, columns "Time", "Count", "Percent"; the file
// chooser filled. Answers the status of loading the table.
int BuildActivityPane(const std::string& fileName, CZwtPane* pane, CFormWind* window, int16_t placeholder,
                      int32_t protocolIndex);
// The protocol windows' form 1100 with its bars, then the activity pane over box 1200.
int SetupHourlyPanes(const std::string& fileName, CZwtPane* pane, CFormWind* window, int32_t protocolIndex);

// The hits summary of a protocol window into the four boxes given (file, total, busiest,
// quietest); nothing for a window without a form or a protocol without counters.
void ShowProtocolHitsSummary(CFormWind* window, const std::string& fileName, int32_t protocolIndex,
                             const int16_t boxes[4]);

// The bar of a bar chart of `bars` bars under a point of the picture box (form coordinates), -1
// outside the plot area; the plot area is the one a chart of the box's size has.
int HourFromChartPoint(CBox* picture, int x, int y, int bars);
int HourFromChartX(CBox* picture, int x, int bars);
// The hover read-out of an hourly chart: over picture `boxId` the count of the hour under the
// point; over any other box the text of box 3000 is cleared.
void ShowHourHits(CBox* box, CFormWind* window, int16_t boxId, int x, int y, int32_t protocolIndex);

// The login-details pane of a protocol window in the bounds of box 1100 (table attributes 11):
// "UserID", or "File Name" and "UserID" grouped by file for "All Files", with "Duration" for
// Format 8 logs. Takes the table.
int SetupReportListPane(const TextTable& table, CZwtPane* pane, CFormWind* window, CMemDataSource* source);
// Hides tab `index` of tab group 1010; false when the window has none.
bool HideReportTab(CFormWind* window, int index);

// The box of the form's tree under a form point (not the root): visible and enabled ones, or with
// `enabledOnly` false the enabled ones, hidden or not. Null for none.
CBox* BoxUnderPoint(CForm* form, int x, int y, bool enabledOnly);

// The text of column `column` of data-source row `row` of a pane ("" when none).
std::string CellText(CZwtPane* pane, int32_t row, int32_t column);
// A user id cut for a title, never inside a UTF-8 character.
std::string CutOnCharacter(const std::string& text, size_t maximum);

// The counts of a period (6000 hours, 6001 weekdays from Sunday, 6002 months from January) of a
// protocol's blocks: the run's for "All Files", else the named file's record (null when none).
const int32_t* PeriodCounts(int protocolIndex, int32_t period, int* count);

}  // namespace protocolpanes
