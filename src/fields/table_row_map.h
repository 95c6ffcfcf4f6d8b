// CTableRowMap: the row index of table panes over a memory data source. Sorting and grouping
// compute each row's collation rank and group key once per Resort; rows are then ordered and
// grouped by counting on those numbers, in exactly the order the cell comparisons would give.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/mem_data_source.h"
#include "runtime/objects/row_map.h"

class CTableRowMap : public CRowMap {
public:
    bool Resort(uint32_t sortColumn, int32_t groupColumn, bool showMembers, int32_t secondaryColumn) override;
    // Rows whose group cells (byte for byte, as the group keys are) stand together: one pass over
    // the column. Otherwise the keys for the full grouping are made here.
    bool FindGroupRuns(int32_t n, std::vector<int32_t>* rows, std::vector<int32_t>* starts) override;
    // Whether the last grouping found its groups in runs.
    bool LastGroupingInRuns() const { return lastInRuns_; }
    // Sorts the rows in the index (no rebuild from the source) on ranks computed once.
    bool SortRanked(uint32_t sortColumn, int32_t secondaryColumn);
    int32_t CompareRows(int32_t rowA, int32_t rowB) override;
    int32_t CompareGroupKeys(int32_t rowA, int32_t rowB) override;
    int32_t CompareGroups(int32_t firstA, int32_t firstB) override;
    int64_t GroupKey(int32_t row) override;
    bool OrderRows(const int32_t* rowIds, int32_t count, int32_t* order) override;
    const int32_t* GroupIds(int32_t rows, int32_t* groupCount) override;

    // The ranks of one column: rows whose cells compare equal share a rank (missing cells last,
    // then empty ones). Empty when the column cannot be ranked.
    static std::vector<int32_t> RankColumn(CMemDataSource* source, int32_t column);

private:
    // Memory a ranking reuses from one call to the next.
    struct RankScratch {
        struct Entry {
            uint32_t offset, length;
            int32_t row;  // a row holding the key, for the full comparison of cut keys
            uint8_t cut;
        };
        struct Item {
            uint64_t prefix[2];
            int32_t entry;
        };
        std::string keys;
        std::vector<uint32_t> units;
        std::vector<uint64_t> slots, grown;
        std::vector<uint8_t> cls;
        std::vector<int32_t> entryOf, entryRank;
        std::vector<Entry> entries;
        std::vector<Item> items, moved;
    };
    static bool RankColumnInto(CMemDataSource* source, int32_t column, RankScratch* scratch, std::vector<int32_t>* rank);
    // The ranks of a column whose every present, non-empty cell has a sort number; false otherwise.
    static bool RankNumbers(CMemDataSource* source, int32_t column, std::vector<int32_t>* rank);

    struct Ranked {
        int32_t column = -1;
        std::vector<int32_t> rank;
    };
    CMemDataSource* MemSource() const;
    const std::vector<int32_t>* RanksFor(const Ranked& ranked, int32_t column) const;
    void Prepare(Ranked* ranked, int32_t column, int32_t rows);
    void NumberGroups(int32_t rows);
    void PrepareKeys(uint32_t sortColumn, int32_t groupColumn, int32_t secondaryColumn);

    Ranked sort_, secondary_, group_;
    RankScratch scratch_;
    std::vector<int64_t> groupKeys_;
    std::vector<int32_t> groupIds_;  // by row: one number per (rank, key) pair of the group column
    int32_t groupIdCount_ = 0;
    int32_t groupKeysColumn_ = -1;
    int32_t secondaryColumn_ = 0x7FFFFFFF;
    int32_t rows_ = 0;
    bool ready_ = false;
    // The last Resort's arguments, for FindGroupRuns to make the keys when the rows are not in runs.
    struct Pending {
        bool active = false;
        uint32_t sortColumn = 0;
        int32_t groupColumn = -1;
        int32_t secondaryColumn = 0;
    } pending_;
    bool lastInRuns_ = false;
};
