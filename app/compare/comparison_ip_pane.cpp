// The comparison lists' table pane and the reverse look-up of the address list's rows.
#include "compare/comparison_ip_pane.h"

#include <charconv>
#include <string>

#include "data/data_set.h"
#include "data/report_controller.h"
#include "fields/mem_data_source.h"
#include "runtime/objects/typed_value.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/host_resolver.h"
#include "viewer/ip_activity_window.h"
#include "windows/form_wind.h"
#include "windows/menu_state.h"

namespace {

// One flag serves the whole program, not one per pane, so setting or clearing it changes command
// 14 for every open address list at once.
bool gAddressLookup = false;

// The wait cursor for the length of a look-up, the arrow again on every way out.
struct WaitCursor {
    WaitCursor() { SetCursorById(kCursorWait); }
    ~WaitCursor() { SetCursorById(kCursorArrow); }
    // A copy's destructor would bring the arrow back while the look-up is still running.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A cell that is a whole number (an optional minus and at most 18 digits).
bool WholeNumber(const char* text, int32_t length, int64_t* value) {
    // The limit counts characters, so 19 digits without a minus pass here too; from_chars then
    // rejects a value that does not fit 64 bits.
    if (!text || length <= 0 || length > 19) return false;
    const auto [end, error] = std::from_chars(text, text + length, *value);
    // Parsing stops at the first non-digit: "12a" yields 12 but ends one character early, so the
    // cell counts as text.
    return error == std::errc() && end == text + length;
}

}  // namespace

int32_t CComparisonListSource::CompareRows(int32_t rowA, int32_t rowB, int32_t column, int32_t mode) {
    const char *a = nullptr, *b = nullptr;
    int32_t la = 0, lb = 0;
    int64_t na = 0, nb = 0;
    // Compared rather than subtracted, since a 64-bit difference could be cut wrongly to the
    // 32-bit result. If either cell is no whole number, the base class compares both.
    if (IsCountColumn(column) && CellBytes(rowA, column, &a, &la) && CellBytes(rowB, column, &b, &lb) && WholeNumber(a, la, &na) &&
        WholeNumber(b, lb, &nb))
        return na < nb ? -1 : na > nb ? 1 : 0;
    return CMemDataSource::CompareRows(rowA, rowB, column, mode);
}

// Uses the same test as CompareRows, so both agree on which cells are numbers. On false, *value
// may still hold a parsed prefix.
bool CComparisonListSource::CellSortNumber(int32_t column, const char* text, int32_t length, int64_t* value) const {
    return IsCountColumn(column) && WholeNumber(text, length, value);
}

bool AddressLookupFlag() { return gAddressLookup; }
void SetAddressLookupFlag(bool on) { gAddressLookup = on; }
bool ClearAddressLookupFlag() {
    const bool was = gAddressLookup;
    gAddressLookup = false;
    return was;
}

CComparisonIpTablePane::CComparisonIpTablePane(CMemDataSource* source) : source_(source) {
    displayListAttrs_ = static_cast<int16_t>(displayListAttrs_ | 2);
    rowTitleWidth_ = 20;
}

// The window is recognised by its title: "Data Comparison - IPActivity" contains "IPA", "Data
// Comparison - OUActivity" does not. Renaming that list's row would therefore switch look-ups off.
bool CComparisonIpTablePane::LookupAllowed() {
    if (!gAddressLookup) return false;
    CView* window = GetWindow();
    if (!window) return false;
    Str255 title{};
    window->GetTitle(title);
    return PStrToString(title).find("IPA") != std::string::npos;
}

int CComparisonIpTablePane::DoCommand(int32_t command) {
    // Command 14 ends here even when look-ups are not allowed; the base class does not get it.
    if (command == 14) {
        if (LookupAllowed()) ResolveClickedRow();
        return 1;
    }
    CZwtPane::DoCommand(command);
    return 1;
}

void CComparisonIpTablePane::UpdateMenus() {
    CZwtPane::UpdateMenus();
    if (gMenuBar && LookupAllowed()) {
        gMenuBar->EnableItem(0);
        gMenuBar->EnableItem(14);
    }
}

void CComparisonIpTablePane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                                       int32_t sourceColumn) {
    CZwtPane::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
    // Kept for a later command 14. Sorting can make the two differ: the source row finds the
    // cells, the shown row is the one to redraw.
    clickedRow_ = row;
    clickedSourceRow_ = sourceRow;
    AnalysisDataSet ds = LiveDataSet();
    CReportController::StoreNotifyArgs(ds, h, v, 0, row, column, sourceRow, sourceColumn);
}

int32_t CComparisonIpTablePane::DblClick(int, int, int32_t, int32_t, int32_t, int32_t) { return 1; }

int CComparisonIpTablePane::ResolveClickedRow() {
    WaitCursor wait;
    const std::string address = IpActivityCell(source_, clickedSourceRow_, 0);
    // A right-only address has an empty first column: such a row is left alone.
    if (address.empty()) return 1;
    // The failure text goes to the status bar of the window this pane belongs to.
    const std::string host = ResolveHostName(address, dynamic_cast<CFormWind*>(GetWindow()));
    // Without a host name the cell keeps its content. Otherwise the name goes to column 2, or 3
    // when the country stands before it.
    if (!host.empty()) {
        CTypedValue value;
        value.SetTextPointer(host.c_str(), static_cast<int32_t>(host.size()));
        source_->SetCell(clickedSourceRow_, hostColumn_, &value);
        InvalidateRow(clickedRow_, false);
    }
    return 1;
}
