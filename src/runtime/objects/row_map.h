// CRowMap: the row index of list and table panes. Fixed-size rows (a header and user data) live in
// one movable handle; the map sorts them by a data-source column and rebuilds them grouped.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/memhandle.h"
#include "runtime/objects/typed_value.h"

struct RowHeader {
    int32_t rowId;       // data-source row; -1 in a fresh header
    uint8_t selected;    // non-zero when selected (the value given is kept)
    int8_t level;        // 0 top level and group rows, 1 group members
    uint8_t groupState;  // 0 plain or group of one, 1 collapsed group, 2 expanded group
    uint8_t unused;
    int32_t mark;
    int32_t word;
    int32_t point[2];    // -32000 while unset
};
static_assert(sizeof(RowHeader) == 24);

constexpr uint32_t kSortByRowId = 0x7FFFFFFFu;
constexpr uint32_t kSortDescending = 0x80000000u;
constexpr int32_t kPointUnset = -32000;

class CRowMap {
public:
    using RowProc = void (*)(int32_t index, RowHeader* row, void* userData);

    CRowMap();
    virtual ~CRowMap();
    CRowMap(const CRowMap&) = delete;
    CRowMap& operator=(const CRowMap&) = delete;

    virtual void RowDeleting(int32_t) {}
    virtual bool IncludeRow(int32_t) { return true; }
    virtual int32_t CompareRows(int32_t rowA, int32_t rowB);
    virtual int32_t CompareGroupKeys(int32_t rowA, int32_t rowB);
    virtual int32_t CompareGroups(int32_t firstA, int32_t firstB);
    virtual int64_t GroupKey(int32_t row);
    virtual bool Resort(uint32_t sortColumn, int32_t groupColumn, bool showMembers, int32_t secondaryColumn);
    // Grouping by row order: when every group's rows already stand together, the rows taken (in
    // order) and where each group's run starts in them. False (the default) when the map cannot
    // tell, or the groups are not in runs: the rows are then grouped by key and sorted.
    virtual bool FindGroupRuns(int32_t, std::vector<int32_t>*, std::vector<int32_t>*) { return false; }
    // Fast paths a map with precomputed keys offers. OrderRows writes into order the positions
    // 0..count-1 of rowIds arranged as CompareRows sorts them; GroupIds gives each data-source row
    // (0..rows-1) a group number, equal exactly where GroupKey and CompareGroupKeys put two rows in
    // one group, numbers below *groupCount. Neither is offered (false, nullptr) by the plain map:
    // it sorts and groups by comparisons.
    virtual bool OrderRows(const int32_t* /*rowIds*/, int32_t /*count*/, int32_t* /*order*/) { return false; }
    virtual const int32_t* GroupIds(int32_t /*rows*/, int32_t* /*groupCount*/) { return nullptr; }

    CDataSource* GetLinkedObject() const { return source_; }
    void SetLinkedObject(CDataSource* source) { source_ = source; }

    int32_t GetRowCount() const { return count_; }
    bool SetRowCount(int32_t n);
    bool Reserve(int32_t minimumRows, int32_t growthStep);
    bool InsertRow(int32_t index, int32_t rowId, const void* data);
    bool DeleteRow(int32_t index);
    bool MoveRowToFront(int32_t index);
    int32_t GetRowId(int32_t index);
    int32_t FindRowById(int32_t rowId);
    int32_t GetMaxRowId();
    bool AccessRow(int32_t index, RowHeader* header, bool write, void* data);
    uint8_t RowLevel(int32_t index, uint8_t value, bool set);
    uint8_t RowGroupState(int32_t index, uint8_t value, bool set);
    uint8_t RowSelected(int32_t index, uint8_t value, bool set);
    int32_t RowMark(int32_t index, int32_t value, bool set);
    void ClearMarks();
    bool RowPoint(int32_t index, int32_t* pair, bool set);
    bool RowData(int32_t index, void* buffer, bool write);
    void* GetRowDataPointer(int32_t index);
    int32_t FindRowByData(int32_t start, const void* bytes);
    int32_t GetSelectedCount() const { return selectedCount_; }
    int32_t GetMarkedCount() const { return markedCount_; }
    bool NextSelectedRow(int32_t* position, bool fromStart);
    int32_t GetParentRow(int32_t index);
    int32_t CountDescendants(int32_t index);
    void CountDescendantFlags(int32_t index, int32_t column, uint32_t mask, int32_t* descendants, int32_t* flagged);
    int32_t ForEachRow(RowProc callback, void* userData, bool backward);
    int32_t GetRowDataSize() const { return dataSize_; }
    bool SetRowDataSize(int32_t size);
    int32_t GetLargestGroupSize() const { return largestGroup_; }
    bool SortRows(uint32_t sortColumn, int32_t secondaryColumn);

    bool LockRowMap();
    void UnLockRowMap();
    bool LockRowMapSize();
    void UnlockRowMapSize(bool trim);

    uint32_t SortColumn() const { return sortColumn_; }
    int32_t GroupColumn() const { return groupColumn_; }
    uint32_t CapacityRows() const;
    MemHandle Handle() const { return handle_; }

    // Used by the sort and hash callbacks.
    int32_t CompareRowsForSort(int32_t a, int32_t b) { return CompareRows(a, b); }

private:
    StatusCode SetCapacity(int32_t rows);
    uint8_t* Row(int32_t index) const { return rows_ + static_cast<size_t>(index) * static_cast<size_t>(rowSize_); }
    RowHeader* Header(int32_t index) const { return reinterpret_cast<RowHeader*>(Row(index)); }
    static void FreshHeader(RowHeader* h, int32_t rowId);
    bool InRange(int32_t index) const { return index >= 0 && index < count_; }
    uint8_t ByteField(int32_t index, int which, uint8_t value, bool set);
    // The grouped index from runs of rows (FindGroupRuns), in one pass.
    template <typename Restore>
    bool BuildFromRuns(const std::vector<int32_t>& rows, const std::vector<int32_t>& starts, bool showMembers,
                       Restore restore);

    CDataSource* source_ = nullptr;
    uint32_t sortColumn_ = kSortByRowId;
    int32_t secondaryColumn_ = 0x7FFFFFFF;
    int32_t groupColumn_ = -1;
    void* groups_ = nullptr;
    int32_t groupCount_ = 0;
    int32_t largestGroup_ = 0;
    MemHandle handle_ = 0;
    uint8_t* rows_ = nullptr;
    int32_t count_ = 0;
    int32_t growth_ = 1000;
    int32_t sizeLocks_ = 0;
    int32_t rowSize_ = static_cast<int32_t>(sizeof(RowHeader));
    int32_t dataSize_ = 0;
    int32_t searchStart_ = 0;
    int32_t selectedCount_ = 0;
    int32_t markedCount_ = 0;
    bool resorting_ = false;
};
