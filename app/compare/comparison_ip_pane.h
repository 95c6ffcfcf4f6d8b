// The comparison lists' table pane: a table pane that, in the address list and once the user
// allowed reverse look-ups, writes the host name of the clicked row's address into its row.
#pragma once
#include <cstdint>

#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"

// The lists' data source: in the count columns two cells that are both whole numbers compare as
// numbers, so that the count lists put 12 before 3; other cells compare as text.
class CComparisonListSource : public CMemDataSource {
public:
    int32_t CompareRows(int32_t rowA, int32_t rowB, int32_t column, int32_t mode) override;
    bool SortsAsText(int32_t column) const override { return !IsCountColumn(column); }
    bool CellSortNumber(int32_t column, const char* text, int32_t length, int64_t* value) const override;
    // The count lists' counts are columns 1 and 3.
    void SetCountColumns(bool on) { countColumns_ = on; }
    bool IsCountColumn(int32_t column) const { return countColumns_ && (column == 1 || column == 3); }

private:
    bool countColumns_ = false;
};

// Whether the address list may look addresses up: set when the address list opens while the IP
// Address Activity window's reverse look-up switch is on, cleared when a comparison report
// window is disposed of.
bool AddressLookupFlag();
void SetAddressLookupFlag(bool on);
// Clears the flag; its previous value.
bool ClearAddressLookupFlag();

class CComparisonIpTablePane : public CZwtPane {
public:
    explicit CComparisonIpTablePane(CMemDataSource* source = nullptr);

    // The table commands always; command 14 ("Show HostName") and its menu item only while the
    // look-up is allowed and the window is the address list.
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    // A double click opens nothing here.
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;

    // Command 14: the host name of the clicked row's first-column address into its host-name
    // column; a row without an address is left alone. 1.
    int ResolveClickedRow();
    // Whether command 14 does anything now.
    bool LookupAllowed();

    CMemDataSource* Source() const { return source_; }
    void SetHostColumn(int32_t column) { hostColumn_ = column; }
    int32_t HostColumn() const { return hostColumn_; }
    int32_t ClickedRow() const { return clickedRow_; }
    int32_t ClickedSourceRow() const { return clickedSourceRow_; }

private:
    CMemDataSource* source_ = nullptr;
    int32_t hostColumn_ = 2;
    int32_t clickedRow_ = -1;
    int32_t clickedSourceRow_ = -1;
};
