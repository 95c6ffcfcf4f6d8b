// The row map: row storage in one handle, row state with exact selection and mark counts, sorting,
// and the grouped rebuild through the general hash table.
#include "runtime/objects/row_map.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "runtime/debuglog.h"
#include "runtime/services/address_utils.h"
#include "runtime/services/hashtable.h"
#include "runtime/textops/int64_sort.h"

namespace {

// Reported when the rows cannot be locked, or when a size lock forbids growth that a request
// needs. RowMark also returns it in place of a mark.
constexpr StatusCode kErrRows = 4803;

// One group while Resort runs: 40 bytes, members inline (up to 5) or on the heap.
struct GroupRecord {
    // Leads the record because GroupHash reads the first eight bytes of a stored record as its
    // key.
    int64_t key;
    int32_t count;
    int32_t capacity;  // 0 while the members fit in the record
    // The member that heads the group and stands for it in comparisons. It follows the sort order
    // while members are inline; for heap members it is settled only after they are sorted.
    int32_t first;
    int32_t inlineMembers[5];
    // The heap pointer shares the first bytes of inlineMembers, so it is meaningful only while
    // capacity is nonzero. It is copied with memcpy because the array starts at offset 20, which
    // is not aligned for an 8-byte pointer.
    int32_t* Heap() const {
        int32_t* p;
        std::memcpy(&p, inlineMembers, sizeof p);
        return p;
    }
    // Overwrites the first inline members, so they must be copied to the heap block before this
    // call.
    void SetHeap(int32_t* p) { std::memcpy(inlineMembers, &p, sizeof p); }
    int32_t* Members() { return capacity ? Heap() : inlineMembers; }
};
static_assert(sizeof(GroupRecord) == 40);

// Hashes a group either from a 4-byte row number, during a lookup, or from the key at the front of
// a record. Both paths must arrive at the same 64-bit key, or a row would not find the group it
// belongs to.
uint64_t GroupHash(const void* key, uint32_t length, void* context, int operation) {
    auto* map = static_cast<CRowMap*>(context);
    int64_t k;
    if (operation == kHashLookup && length == 4) {
        int32_t row;
        std::memcpy(&row, key, 4);
        k = map->GroupKey(row);
    } else {
        std::memcpy(&k, key, sizeof k);
    }
    return HashBytes64(&k, sizeof k, 0);
}

// Decides whether a looked-up row belongs to a stored group by comparing it with the group's first
// row. Distinct groups may therefore share a hash key without being merged. Outside such a lookup,
// a record matches only by its own address.
bool GroupCompare(const void* key, uint32_t keyLength, const void* record, uint32_t, void* context, int operation) {
    if (operation == kHashLookup && keyLength == 4) {
        int32_t row;
        std::memcpy(&row, key, 4);
        GroupRecord g;
        std::memcpy(&g, record, sizeof g);
        return row == g.first || static_cast<CRowMap*>(context)->CompareGroupKeys(row, g.first) == 0;
    }
    return key == record;
}

// Sort callback for whole rows. It reads the first four bytes of each element as the row id, so
// rowId has to stay the leading field of RowHeader.
int CompareRowIdsOfRows(const void* a, const void* b, void* context) {
    int32_t ra, rb;
    std::memcpy(&ra, a, 4);
    std::memcpy(&rb, b, 4);
    return static_cast<CRowMap*>(context)->CompareRowsForSort(ra, rb);
}

struct GroupSortContext {
    CRowMap* map;
};
// Orders groups by their first rows, so each record's first must be final before the groups are
// sorted.
int CompareGroupRecords(const void* a, const void* b, void* context) {
    const auto* ga = static_cast<const GroupRecord*>(a);
    const auto* gb = static_cast<const GroupRecord*>(b);
    return static_cast<GroupSortContext*>(context)->map->CompareGroups(ga->first, gb->first);
}

}  // namespace

CRowMap::CRowMap() = default;

// A size lock still held is only traced; the storage is released regardless. The lock is given
// back before the handle is freed.
CRowMap::~CRowMap() {
    if (sizeLocks_ > 0 && TraceHook)
        TraceHook(1, "CRowMap: sanity error, disposed with size lock in place (%d)", sizeLocks_);
    if (rows_) UnlockHandle(handle_);
    rows_ = nullptr;
    if (handle_) FreeHandle(&handle_);
}

// Produces an unselected, unmarked, level 0 header. It does not touch selectedCount_ or
// markedCount_, so a caller that overwrites a flagged row has to settle the counts itself.
void CRowMap::FreshHeader(RowHeader* h, int32_t rowId) {
    std::memset(h, 0, sizeof *h);
    h->rowId = rowId;
    h->point[0] = h->point[1] = kPointUnset;
}

// Non-null rows_ means the map already holds its lock, so repeated calls take only one lock and a
// single UnLockRowMap releases it. It fails while no handle has been allocated.
bool CRowMap::LockRowMap() {
    if (rows_) return true;
    if (!handle_) return false;
    rows_ = static_cast<uint8_t*>(LockHandle(handle_));
    return rows_ != nullptr;
}

// Pointers obtained from Row, Header or GetRowDataPointer must not be used after this. The trace
// reports a handle that remains locked even though the map has given up its own lock.
void CRowMap::UnLockRowMap() {
    if (rows_) UnlockHandle(handle_);
    rows_ = nullptr;
    if (handle_ && IsHandleLocked(handle_) && TraceHook && GetTraceLevel() >= 4)
        TraceHook(4, "CRowMap: sanity error, handle still locked after UnLockRowMap call");
}

// The size lock is counted even when locking the rows fails, so every call needs a matching
// UnlockRowMapSize whatever it returned.
bool CRowMap::LockRowMapSize() {
    ++sizeLocks_;
    return LockRowMap();
}

void CRowMap::UnlockRowMapSize(bool trim) {
    if (sizeLocks_ <= 0) return;
    // The counter has to reach zero before the trim, because SetCapacity does not resize while a
    // size lock is held.
    if (--sizeLocks_ == 0 && trim) SetCapacity(count_);
}

uint32_t CRowMap::CapacityRows() const {
    return handle_ && rowSize_ > 0 ? GetHandleLength(handle_) / static_cast<uint32_t>(rowSize_) : 0;
}

// Makes room for n rows, plus growth_ spare ones when it has to resize. A resize may move the
// storage, so row pointers taken earlier must be fetched again afterwards.
StatusCode CRowMap::SetCapacity(int32_t n) {
    if (n < 0) n = 0;
    const uint64_t capacity = CapacityRows();
    // Capacity inside this band is left alone, so small changes in row count do not resize each
    // time. With n = 100 and growth_ = 10, anything from 100 to 329 rows stays; outside that range
    // the handle is resized to 110 rows.
    if (handle_ && capacity >= uint64_t(n) && capacity < 3 * (uint64_t(n) + uint64_t(growth_))) return 0;
    // Under a size lock, too little room is an error, while too much room is simply kept.
    if (sizeLocks_ > 0) return capacity < uint64_t(n) ? kErrRows : 0;
    // Computed in 64 bits so that the product cannot wrap before it is checked against the
    // 0x7FFFFFFF byte limit.
    const uint64_t bytes = (uint64_t(n) + uint64_t(growth_)) * uint64_t(rowSize_);
    if (bytes > 0x7FFFFFFFull) return kErrHandleNoMemory;
    if (rows_) {
        UnlockHandle(handle_);
        rows_ = nullptr;
    }
    if (!handle_) {
        handle_ = AllocHandle(0);
        if (!handle_) return -1;
    }
    StatusCode st = SetHandleLength(handle_, static_cast<uint32_t>(bytes));
    // The rows are locked again even if the resize failed, and the resize status is still what the
    // caller receives.
    if (!LockRowMap()) return kErrRows;
    return st;
}

// Existing rows keep their contents. Added rows get their own index as row id, an unset point and
// zeroed data. A count of 0 succeeds without a lock, since there are no rows to reach.
bool CRowMap::SetRowCount(int32_t n) {
    if (n < 0) return false;
    if (SetCapacity(n) != 0) return false;
    if (!LockRowMap()) return n == 0;
    for (int32_t i = count_; i < n; ++i) {
        FreshHeader(Header(i), i);
        if (dataSize_) std::memset(Row(i) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
    }
    count_ = n;
    return true;
}

bool CRowMap::Reserve(int32_t minimumRows, int32_t growthStep) {
    if (minimumRows < 0) minimumRows = 0;
    if (growthStep < 0) growthStep = 0;
    if (minimumRows < count_) minimumRows = count_;
    // Set before SetCapacity, which uses it both for the size it allocates and for deciding
    // whether the present size will do.
    growth_ = growthStep;
    return SetCapacity(minimumRows) == 0;
}

// Accepts index from 0 to count_, where count_ appends. The new row starts unselected and
// unmarked, so the totals need no change. Null data gives zeroed user data.
bool CRowMap::InsertRow(int32_t index, int32_t rowId, const void* data) {
    // The test against the largest 32-bit value keeps count_ + 1 from overflowing.
    if (index < 0 || index > count_ || count_ == 0x7FFFFFFF) return false;
    if (SetCapacity(count_ + 1) != 0 || !LockRowMap()) return false;
    if (index < count_)
        std::memmove(Row(index + 1), Row(index), static_cast<size_t>(count_ - index) * static_cast<size_t>(rowSize_));
    FreshHeader(Header(index), rowId);
    if (dataSize_) {
        if (data) std::memcpy(Row(index) + sizeof(RowHeader), data, static_cast<size_t>(dataSize_));
        else std::memset(Row(index) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
    }
    ++count_;
    return true;
}

bool CRowMap::DeleteRow(int32_t index) {
    // Runs before the index is checked, so it can receive an index outside the map.
    RowDeleting(index);
    if (!InRange(index) || !LockRowMap()) return false;
    RowHeader* h = Header(index);
    // The totals are corrected while the header is still there; the move below overwrites it.
    if (h->selected) --selectedCount_;
    if (h->mark) --markedCount_;
    if (index < count_ - 1)
        std::memmove(Row(index), Row(index + 1), static_cast<size_t>(count_ - index - 1) * static_cast<size_t>(rowSize_));
    --count_;
    // The row is already gone here, so false from this line means that adjusting the capacity
    // failed, not that the row was kept.
    return SetCapacity(count_) == 0;
}

// Rotates the rows up to index by one place and leaves the later ones where they are: A B C D with
// index 2 becomes C A B D. Flags travel with their rows, so the totals do not change.
bool CRowMap::MoveRowToFront(int32_t index) {
    if (!InRange(index) || !LockRowMap()) return false;
    if (index == 0) return true;
    std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[static_cast<size_t>(rowSize_)]);
    if (!saved) return false;
    std::memcpy(saved.get(), Row(index), static_cast<size_t>(rowSize_));
    std::memmove(Row(1), Row(0), static_cast<size_t>(index) * static_cast<size_t>(rowSize_));
    std::memcpy(Row(0), saved.get(), static_cast<size_t>(rowSize_));
    return true;
}

int32_t CRowMap::GetRowId(int32_t index) {
    // Remembered as the starting point for FindRowById. An index out of range is harmless there,
    // because the search then starts at 0.
    searchStart_ = index;
    if (!InRange(index) || !LockRowMap()) return -1;
    return Header(index)->rowId;
}

// Searches from the last index given to GetRowId to the end, then wraps to the front. With 10 rows
// and a start of 7 it tries 7, 8, 9, then 0 to 6. If an id occurs twice, the first one met in that
// order is returned.
int32_t CRowMap::FindRowById(int32_t rowId) {
    if (count_ == 0 || !LockRowMap()) return -1;
    const int32_t start = InRange(searchStart_) ? searchStart_ : 0;
    for (int32_t i = start; i < count_; ++i)
        if (Header(i)->rowId == rowId) return i;
    for (int32_t i = 0; i < start; ++i)
        if (Header(i)->rowId == rowId) return i;
    return -1;
}

// The first row seeds the result, so a map holding only negative ids still gives its true largest
// one. An empty map gives -1.
int32_t CRowMap::GetMaxRowId() {
    if (count_ == 0 || !LockRowMap()) return -1;
    int32_t best = -1;
    for (int32_t i = 0; i < count_; ++i)
        if (i == 0 || Header(i)->rowId > best) best = Header(i)->rowId;
    return best;
}

// Reads or replaces a whole row; a null header or data pointer leaves that half out. Writing a
// header replaces the row id as well as the flags.
bool CRowMap::AccessRow(int32_t index, RowHeader* header, bool write, void* data) {
    if (!InRange(index) || !LockRowMap()) return false;
    RowHeader* h = Header(index);
    if (!write) {
        if (header) *header = *h;
        if (data && dataSize_) std::memcpy(data, Row(index) + sizeof(RowHeader), static_cast<size_t>(dataSize_));
        return true;
    }
    if (header) {
        // Only a change between zero and nonzero moves a total, and it must be worked out before
        // the old header is overwritten.
        selectedCount_ += (header->selected != 0) - (h->selected != 0);
        markedCount_ += (header->mark != 0) - (h->mark != 0);
        *h = *header;
    }
    // The user data comes from the data argument.
    if (data && dataSize_) std::memcpy(Row(index) + sizeof(RowHeader), data, static_cast<size_t>(dataSize_));
    return true;
}

// Shared access to three one-byte header fields: 0 is level, 1 is groupState, 2 is selected. It
// returns the value held before any change, and 0 when the row cannot be reached.
uint8_t CRowMap::ByteField(int32_t index, int which, uint8_t value, bool set) {
    if (!InRange(index) || !LockRowMap()) return 0;
    RowHeader* h = Header(index);
    uint8_t* field = which == 0 ? reinterpret_cast<uint8_t*>(&h->level)
                                : (which == 1 ? &h->groupState : &h->selected);
    uint8_t previous = *field;
    if (set) {
        // Counts rows, not values: 0 to 1 adds one, 1 to 2 adds nothing, and 2 to 0 takes one
        // away.
        if (which == 2) selectedCount_ += (value != 0) - (previous != 0);
        *field = value;
    }
    return previous;
}

uint8_t CRowMap::RowLevel(int32_t index, uint8_t value, bool set) { return ByteField(index, 0, value, set); }
uint8_t CRowMap::RowGroupState(int32_t index, uint8_t value, bool set) { return ByteField(index, 1, value, set); }
uint8_t CRowMap::RowSelected(int32_t index, uint8_t value, bool set) { return ByteField(index, 2, value, set); }

// Returns the earlier mark, 0 for an index out of range, or kErrRows when the rows cannot be
// locked. markedCount_ changes only when the mark moves between zero and nonzero.
int32_t CRowMap::RowMark(int32_t index, int32_t value, bool set) {
    if (!InRange(index)) return 0;
    if (!LockRowMap()) return kErrRows;
    RowHeader* h = Header(index);
    int32_t previous = h->mark;
    if (set) {
        markedCount_ += (value != 0) - (previous != 0);
        h->mark = value;
    }
    return previous;
}

void CRowMap::ClearMarks() {
    if (LockRowMap())
        for (int32_t i = 0; i < count_; ++i) Header(i)->mark = 0;
    markedCount_ = 0;
}

bool CRowMap::RowPoint(int32_t index, int32_t* pair, bool set) {
    if (!pair || !InRange(index) || !LockRowMap()) return false;
    RowHeader* h = Header(index);
    if (set) {
        h->point[0] = pair[0];
        h->point[1] = pair[1];
    } else {
        pair[0] = h->point[0];
        pair[1] = h->point[1];
    }
    return true;
}

// Writing from a null buffer clears the row's data, while reading into a null buffer does nothing
// and still succeeds. With no user data configured, a valid row succeeds trivially.
bool CRowMap::RowData(int32_t index, void* buffer, bool write) {
    if (!InRange(index) || !LockRowMap()) return false;
    if (!dataSize_) return true;
    uint8_t* d = Row(index) + sizeof(RowHeader);
    if (write) {
        if (buffer) std::memcpy(d, buffer, static_cast<size_t>(dataSize_));
        else std::memset(d, 0, static_cast<size_t>(dataSize_));
    } else if (buffer) {
        std::memcpy(buffer, d, static_cast<size_t>(dataSize_));
    }
    return true;
}

// The pointer leads into the locked storage. It is good only until the rows are unlocked, resized
// or moved, which an insert, delete or sort can do.
void* CRowMap::GetRowDataPointer(int32_t index) {
    if (!InRange(index) || !LockRowMap()) return nullptr;
    return Row(index) + sizeof(RowHeader);
}

// Compares all dataSize_ bytes, so bytes must supply at least that many. When dataSize_ is 0, the
// first row at or after start matches.
int32_t CRowMap::FindRowByData(int32_t start, const void* bytes) {
    if (!bytes || !LockRowMap()) return -1;
    for (int32_t i = start < 0 ? 0 : start; i < count_; ++i)
        if (std::memcmp(Row(i) + sizeof(RowHeader), bytes, static_cast<size_t>(dataSize_)) == 0) return i;
    return -1;
}

// Steps through the selection using *position as the cursor: the search begins one past it, so -1
// also begins at row 0. When nothing more is found, *position keeps its value.
bool CRowMap::NextSelectedRow(int32_t* position, bool fromStart) {
    if (!position || selectedCount_ <= 0 || !LockRowMap()) return false;
    for (int32_t i = fromStart ? 0 : *position + 1; i < count_; ++i) {
        if (i < 0) continue;
        if (Header(i)->selected) {
            *position = i;
            return true;
        }
    }
    return false;
}

// The parent is the nearest earlier row exactly one level up. Rows at level 0 have none and give
// -1.
int32_t CRowMap::GetParentRow(int32_t index) {
    if (!InRange(index) || !LockRowMap()) return -1;
    const int level = Header(index)->level;
    if (level <= 0) return -1;
    for (int32_t i = index - 1; i >= 0; --i)
        if (Header(i)->level == level - 1) return i;
    return -1;
}

// Descendants are the unbroken run of deeper rows right after this one. For levels 0 1 2 1 0, row
// 0 has three and row 1 has one.
int32_t CRowMap::CountDescendants(int32_t index) {
    if (!InRange(index) || !LockRowMap()) return -1;
    const int level = Header(index)->level;
    int32_t n = 0;
    for (int32_t i = index + 1; i < count_ && Header(i)->level > level; ++i) ++n;
    return n;
}

// Counts descendants as CountDescendants does, and also those whose cell in the given column has
// every bit of mask set. Without a data source, flagged stays 0. Either output pointer may be
// null.
void CRowMap::CountDescendantFlags(int32_t index, int32_t column, uint32_t mask, int32_t* descendants, int32_t* flagged) {
    int32_t n = 0, f = 0;
    // The last row cannot have descendants, so the index may go no further than count_ - 2.
    if (index >= 0 && index <= count_ - 2 && LockRowMap()) {
        const int level = Header(index)->level;
        for (int32_t i = index + 1; i < count_ && Header(i)->level > level; ++i) {
            ++n;
            if (source_) {
                CTypedValue v;
                v.SetKind(kValueSigned);
                if (source_->GetCell(Header(i)->rowId, column, &v) == 0) {
                    uint32_t x = static_cast<uint32_t>(v.IntValue());
                    // Reverses the byte order, so 0x11223344 becomes 0x44332211; mask must be
                    // written for the reversed value.
                    x = (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
                    if ((x & mask) == mask) ++f;
                }
            }
        }
    }
    if (descendants) *descendants = n;
    if (flagged) *flagged = f;
}

// Visits rows forwards or backwards and returns how many it visited. The callback may edit the
// header in place, but it must not unlock, resize or reorder the rows, because the same pointer is
// read again once it returns.
int32_t CRowMap::ForEachRow(RowProc callback, void* userData, bool backward) {
    if (!callback || !LockRowMap()) return 0;
    int32_t visited = 0;
    for (int32_t k = 0; k < count_; ++k) {
        const int32_t i = backward ? count_ - 1 - k : k;
        RowHeader* h = Header(i);
        // Noted before the call so that the totals can follow whatever the callback does to the
        // flags.
        const bool wasSelected = h->selected != 0, wasMarked = h->mark != 0;
        callback(i, h, userData);
        selectedCount_ += (h->selected != 0) - wasSelected;
        markedCount_ += (h->mark != 0) - wasMarked;
        ++visited;
    }
    return visited;
}

// Changes the user data size of each row while keeping what fits: growth adds zeroed bytes at the
// end of each row, shrinking cuts the tail off. With no rows, only the sizes change.
bool CRowMap::SetRowDataSize(int32_t size) {
    if (size < 0) return false;
    const int32_t newRowSize = static_cast<int32_t>(sizeof(RowHeader)) + size;
    if (count_ > 0 && newRowSize > rowSize_) {
        // Growing needs a larger handle, which a size lock forbids; shrinking happens inside the
        // existing storage and is still allowed.
        if (sizeLocks_ > 0) return false;
        const uint64_t bytes = uint64_t(count_) * uint64_t(newRowSize);
        if (bytes > 0x7FFFFFFFull) return false;
        if (rows_) {
            UnlockHandle(handle_);
            rows_ = nullptr;
        }
        if (SetHandleLength(handle_, static_cast<uint32_t>(bytes)) != 0) {
            // rowSize_ has not been changed yet, so the map goes on with the old layout.
            LockRowMap();
            return false;
        }
        if (!LockRowMap()) return false;
        // Works from the last row back so that no row lands on one still to be moved. Growing from
        // 40 to 48 bytes, row 2 goes from offset 80 to 96 before row 1 goes from 40 to 48.
        for (int32_t i = count_ - 1; i >= 1; --i)
            std::memmove(rows_ + size_t(i) * size_t(newRowSize), rows_ + size_t(i) * size_t(rowSize_), size_t(rowSize_));
        // Has to wait until the moves are finished, since the new tail of one row lies where the
        // next row used to begin.
        for (int32_t i = 0; i < count_; ++i)
            std::memset(rows_ + size_t(i) * size_t(newRowSize) + size_t(rowSize_), 0, size_t(newRowSize - rowSize_));
    } else if (count_ > 0 && newRowSize < rowSize_) {
        if (!LockRowMap()) return false;
        // Packing goes from the front, because each row moves towards the start over space already
        // dealt with.
        for (int32_t i = 1; i < count_; ++i)
            std::memmove(rows_ + size_t(i) * size_t(newRowSize), rows_ + size_t(i) * size_t(rowSize_), size_t(newRowSize));
    }
    rowSize_ = newRowSize;
    dataSize_ = size;
    return true;
}

// Compares two data-source row numbers by sort column, then secondary column, then row number, so
// different rows never tie once the row number decides. Without a source, plain ascending row
// number is used and the descending flag is ignored.
int32_t CRowMap::CompareRows(int32_t a, int32_t b) {
    if (!source_) return a < b ? -1 : (a > b ? 1 : 0);
    int32_t r;
    const uint32_t column = sortColumn_ & 0x7FFFFFFFu;
    if (column == kSortByRowId) {
        r = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        r = source_->CompareRows(a, b, static_cast<int32_t>(column), 0);
        // The secondary column counts only when it is above 0 and not 0x7FFFFFFF.
        if (r == 0 && secondaryColumn_ > 0 && secondaryColumn_ != 0x7FFFFFFF)
            r = source_->CompareRows(a, b, secondaryColumn_, 0);
        if (r == 0) r = a < b ? -1 : (a > b ? 1 : 0);
    }
    // The reversal covers the tie-break too: if rows 3 and 7 have equal cells, 7 comes before 3 in
    // a descending sort.
    return (sortColumn_ & kSortDescending) ? -r : r;
}

// Zero means that both rows belong to the same group. Without a source or a group column, each row
// number is a group of its own.
int32_t CRowMap::CompareGroupKeys(int32_t a, int32_t b) {
    if (source_ && groupColumn_ >= 0) return source_->CompareRows(a, b, groupColumn_ & 0x7FFFFFFF, 1);
    return a - b;
}

// Orders two groups through one row of each. Unlike CompareRows it does not consult the secondary
// column; equal groups fall back to row number, and descending reverses that as well.
int32_t CRowMap::CompareGroups(int32_t a, int32_t b) {
    if (!source_ || groupColumn_ < 0) return a < b ? -1 : (a > b ? 1 : 0);
    int32_t r;
    const uint32_t column = sortColumn_ & 0x7FFFFFFFu;
    if (column == kSortByRowId) {
        r = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        r = source_->CompareRows(a, b, static_cast<int32_t>(column), 2);
        if (r == 0) r = a < b ? -1 : (a > b ? 1 : 0);
    }
    return (sortColumn_ & kSortDescending) ? -r : r;
}

// Rows that CompareGroupKeys calls equal need equal keys here, otherwise the hash lookup would
// split their group. Equal keys for different groups do no harm, since GroupCompare checks again.
int64_t CRowMap::GroupKey(int32_t row) {
    if (source_ && groupColumn_ >= 0) return source_->GetCellKey(row, groupColumn_ & 0x7FFFFFFF);
    return row;
}

// Reorders the existing rows with their flags and data, and drops any grouping state. It first
// tries an order from OrderRows and a single copy; if either the order or the buffer is
// unavailable, it sorts in place.
bool CRowMap::SortRows(uint32_t sortColumn, int32_t secondaryColumn) {
    sortColumn_ = sortColumn;
    secondaryColumn_ = secondaryColumn;
    groupColumn_ = -1;
    groupCount_ = 0;
    if (count_ == 0) return true;
    if (!LockRowMap()) return false;
    if (count_ > 1) {
        // Keys computed once order the rows in a few linear passes; the rows then move once.
        std::vector<int32_t> ids(static_cast<size_t>(count_)), order(static_cast<size_t>(count_));
        for (int32_t i = 0; i < count_; ++i) ids[static_cast<size_t>(i)] = Header(i)->rowId;
        // order[k] is the present index of the row that belongs at position k.
        if (OrderRows(ids.data(), count_, order.data())) {
            const size_t rowBytes = static_cast<size_t>(rowSize_);
            std::unique_ptr<uint8_t[]> moved(new (std::nothrow) uint8_t[static_cast<size_t>(count_) * rowBytes]);
            // The rows are collected in a second buffer because copying them straight into place
            // would overwrite rows still needed.
            if (moved) {
                for (int32_t k = 0; k < count_; ++k)
                    std::memcpy(moved.get() + static_cast<size_t>(k) * rowBytes, Row(order[static_cast<size_t>(k)]),
                                rowBytes);
                std::memcpy(rows_, moved.get(), static_cast<size_t>(count_) * rowBytes);
                return true;
            }
        }
    }
    QuickSortWithContext(rows_, static_cast<size_t>(count_), static_cast<size_t>(rowSize_), CompareRowIdsOfRows, this);
    return true;
}

// Writes out groups that are already in final order. starts[g] is the position in rows where group
// g begins, and the group runs to the next start. With rows 4 5 9 and starts 0 2, showing members
// gives 4, then 5 at level 1, then 9; hiding them gives 4 and 9. The caller must zero both totals
// first, because restore adds to them.
template <typename Restore>
bool CRowMap::BuildFromRuns(const std::vector<int32_t>& rows, const std::vector<int32_t>& starts, bool showMembers,
                            Restore restore) {
    const int32_t total = static_cast<int32_t>(rows.size());
    const int32_t groupCount = static_cast<int32_t>(starts.size());
    const int32_t rowsWanted = showMembers ? total : groupCount;
    if (!SetRowCount(rowsWanted) || (rowsWanted > 0 && !LockRowMap())) return false;
    int32_t at = 0;
    for (int32_t g = 0; g < groupCount; ++g) {
        const int32_t begin = starts[static_cast<size_t>(g)];
        const int32_t end = g + 1 < groupCount ? starts[static_cast<size_t>(g) + 1] : total;
        const int32_t count = end - begin;
        if (count > largestGroup_) largestGroup_ = count;
        for (int32_t k = begin; k < end; ++k) {
            if (k > begin && !showMembers) break;
            const int32_t rowId = rows[static_cast<size_t>(k)];
            RowHeader* h = Header(at);
            FreshHeader(h, rowId);
            // groupState is 0 for a group of one, 1 when the other members are hidden, and 2 when
            // they follow as level 1 rows.
            if (k == begin) h->groupState = count == 1 ? 0 : (showMembers ? 2 : 1);
            else h->level = 1;
            restore(h, rowId);
            if (dataSize_) std::memset(Row(at) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
            ++at;
        }
    }
    count_ = at;
    groups_ = nullptr;
    groupCount_ = 0;
    return true;
}

// Rebuilds the map from the data source. It saves flags by source row, works out the included rows
// and their order, then writes fresh headers and puts the flags back. Grouping takes the first
// route available: adjacent runs, ready-made group ids, or the hash table. User data is cleared in
// the rebuilt rows.
bool CRowMap::Resort(uint32_t sortColumn, int32_t groupColumn, bool showMembers, int32_t secondaryColumn) {
    // resorting_ refuses a nested call, for instance from a source callback during the rebuild.
    if (!source_ || resorting_) return false;
    resorting_ = true;
    // Clears resorting_ on every way out, including the early returns.
    struct Done {
        bool* flag;
        ~Done() { *flag = false; }
    } done{&resorting_};
    const int32_t n = source_->GetRowCount() > 0 ? source_->GetRowCount() : 0;
    sortColumn_ = sortColumn;
    groupColumn_ = groupColumn;
    secondaryColumn_ = secondaryColumn;
    largestGroup_ = 0;
    const bool grouping = groupColumn >= 0;

    // Saved selection and marks, by data-source row.
    std::vector<uint8_t> savedSelection;
    std::vector<int32_t> savedMarks;
    // Must happen before anything resizes or rewrites the rows. The scan stops as soon as all
    // counted selections and marks have been seen.
    if ((selectedCount_ > 0 || markedCount_ > 0) && LockRowMap()) {
        int32_t seenSelected = 0, seenMarked = 0;
        for (int32_t i = 0; i < count_ && (seenSelected < selectedCount_ || seenMarked < markedCount_); ++i) {
            RowHeader* h = Header(i);
            // The saved arrays have n entries indexed by source row, so an id outside that range
            // has no place in them.
            if (h->rowId < 0 || h->rowId >= n) continue;
            if (h->selected) {
                if (savedSelection.empty()) savedSelection.assign(static_cast<size_t>(n), 0);
                savedSelection[static_cast<size_t>(h->rowId)] = h->selected;
                ++seenSelected;
            }
            if (h->mark) {
                if (savedMarks.empty()) savedMarks.assign(static_cast<size_t>(n), 0);
                savedMarks[static_cast<size_t>(h->rowId)] = h->mark;
                ++seenMarked;
            }
        }
    }
    // Puts saved flags back into a fresh header and counts them, so both totals must be zero
    // before the first call. An empty array means there was nothing of that kind to save.
    auto restore = [&](RowHeader* h, int32_t row) {
        if (!savedSelection.empty()) h->selected = savedSelection[static_cast<size_t>(row)];
        if (!savedMarks.empty()) h->mark = savedMarks[static_cast<size_t>(row)];
        if (h->selected) ++selectedCount_;
        if (h->mark) ++markedCount_;
    };

    // Sorted by row number, groups whose rows stand together come out in the order they stand:
    // each run is a group headed by its first row, with no hashing and no sort.
    if (grouping && (sortColumn & kSortDescending) == 0 && (sortColumn & 0x7FFFFFFFu) == kSortByRowId) {
        std::vector<int32_t> runRows, runStarts;
        if (FindGroupRuns(n, &runRows, &runStarts)) {
            selectedCount_ = markedCount_ = 0;
            return BuildFromRuns(runRows, runStarts, showMembers, restore);
        }
    }

    // The included rows, in source order, and where the map can give it, their sorted order.
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r)
        if (IncludeRow(r)) ids.push_back(r);
    const int32_t includedCount = static_cast<int32_t>(ids.size());
    std::vector<int32_t> order;
    int32_t groupIdCount = 0;
    // Without group ids, grouping falls through to the hash table below and no order is worked out
    // here.
    const int32_t* groupIds = grouping ? GroupIds(n, &groupIdCount) : nullptr;
    if (!grouping || groupIds) {
        order.resize(ids.size());
        // An emptied order signals that no sorted order was available; the code further down tests
        // for it and falls back.
        if (includedCount > 1 && !OrderRows(ids.data(), includedCount, order.data())) order.clear();
        else if (includedCount == 1) order[0] = 0;
    }
    // order holds positions in ids, not row numbers: with ids 2 5 8 and order 2 0 1, the rows come
    // out as 8 2 5.
    auto sortedRow = [&](int32_t k) { return order.empty() ? ids[size_t(k)] : ids[size_t(order[size_t(k)])]; };

    if (!grouping) {
        if (!SetRowCount(includedCount) || (includedCount > 0 && !LockRowMap())) return false;
        selectedCount_ = markedCount_ = 0;
        for (int32_t k = 0; k < includedCount; ++k) {
            const int32_t r = sortedRow(k);
            RowHeader* h = Header(k);
            FreshHeader(h, r);
            restore(h, r);
            if (dataSize_) std::memset(Row(k) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
        }
        count_ = includedCount;
        SetCapacity(count_);
        // The rows were written in sorted order, so only the grouping state that SortRows would
        // have reset remains to be cleared.
        if (!order.empty() || includedCount <= 1) {
            groupColumn_ = -1;
            groupCount_ = 0;
            return true;
        }
        // The rows stand in source order here and still need sorting; their restored flags move
        // with them.
        return SortRows(sortColumn, secondaryColumn);
    }

    selectedCount_ = markedCount_ = 0;
    if (groupIds && (!order.empty() || includedCount <= 1)) {
        // Walking the rows in sorted order, each group opens at its first member, so the groups
        // come in the order of their first members and each group's members in sorted order.
        std::vector<int32_t> slotOf(static_cast<size_t>(groupIdCount > 0 ? groupIdCount : 0), -1);
        std::vector<int32_t> firstOf, countOf;
        for (int32_t k = 0; k < includedCount; ++k) {
            const int32_t r = sortedRow(k), g = groupIds[r];
            if (g < 0 || g >= groupIdCount) return false;
            int32_t& slot = slotOf[static_cast<size_t>(g)];
            if (slot < 0) {
                slot = static_cast<int32_t>(firstOf.size());
                firstOf.push_back(r);
                countOf.push_back(0);
            }
            ++countOf[static_cast<size_t>(slot)];
        }
        const size_t groupsMade = firstOf.size();
        // Running totals with one extra entry to close the last group: counts 2 1 3 give starts 0
        // 2 3 6.
        std::vector<int32_t> startOf(groupsMade + 1, 0);
        for (size_t g = 0; g < groupsMade; ++g) {
            startOf[g + 1] = startOf[g] + countOf[g];
            if (countOf[g] > largestGroup_) largestGroup_ = countOf[g];
        }
        std::vector<int32_t> members(static_cast<size_t>(includedCount));
        {
            // A write cursor for each group. Since rows are dealt out in sorted order, each
            // group's block stays sorted and begins with firstOf[g].
            std::vector<int32_t> next(startOf.begin(), startOf.end() - 1);
            for (int32_t k = 0; k < includedCount; ++k) {
                const int32_t r = sortedRow(k);
                members[static_cast<size_t>(next[static_cast<size_t>(slotOf[static_cast<size_t>(groupIds[r])])]++)] = r;
            }
        }
        const int32_t rowsWanted = showMembers ? includedCount : static_cast<int32_t>(groupsMade);
        if (!SetRowCount(rowsWanted) || (rowsWanted > 0 && !LockRowMap())) return false;
        int32_t at = 0;
        for (size_t g = 0; g < groupsMade; ++g) {
            RowHeader* h = Header(at);
            FreshHeader(h, firstOf[g]);
            h->groupState = countOf[g] == 1 ? 0 : (showMembers ? 2 : 1);
            restore(h, firstOf[g]);
            if (dataSize_) std::memset(Row(at) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
            ++at;
            if (!showMembers) continue;
            // Starts one past the group's first member, which has already been written as the
            // heading row.
            for (int32_t k = startOf[g] + 1; k < startOf[g + 1]; ++k) {
                const int32_t r = members[static_cast<size_t>(k)];
                RowHeader* m = Header(at);
                FreshHeader(m, r);
                m->level = 1;
                restore(m, r);
                if (dataSize_) std::memset(Row(at) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
                ++at;
            }
        }
        count_ = at;
        groups_ = nullptr;
        groupCount_ = 0;
        return true;
    }
    bool ok = true;
    std::vector<GroupRecord> groups;
    {
        // The hash route: one record is kept per group while the source rows are scanned, and this
        // map is passed as context so that the callbacks can compare rows.
        CHashTable table(sizeof(GroupRecord), static_cast<uint64_t>(n / 4 > 0 ? n / 4 : 1), 100, GroupHash,
                         GroupCompare, this);
        int32_t included = 0;
        for (int32_t r = 0; r < n && ok; ++r) {
            if (!IncludeRow(r)) continue;
            ++included;
            const void* ref = nullptr;
            uint32_t len = sizeof(GroupRecord);
            // The 4-byte length tells the callbacks that the key is a row number rather than a
            // record.
            if (!table.LookupRef(&r, 4, &ref, &len)) {
                GroupRecord g{};
                g.key = GroupKey(r);
                g.count = 1;
                g.first = r;
                g.inlineMembers[0] = r;
                if (!table.Insert(&g, sizeof g)) ok = false;
                continue;
            }
            // The stored record is updated in place. Its key must stay unchanged, since that
            // determined where it was filed.
            GroupRecord* g = static_cast<GroupRecord*>(const_cast<void*>(ref));
            if (g->count < 5) {
                int32_t at = g->count;
                // Up to five members are kept sorted by insertion: sorting by row number, adding 5
                // to 3 8 finds position 1 and gives 3 5 8.
                for (int32_t k = 0; k < g->count; ++k) {
                    if (CompareRows(g->inlineMembers[k], r) > 0) {
                        at = k;
                        break;
                    }
                }
                std::memmove(&g->inlineMembers[at + 1], &g->inlineMembers[at], sizeof(int32_t) * size_t(g->count - at));
                g->inlineMembers[at] = r;
                // A row that sorts ahead of the others becomes the new head of the group.
                if (at == 0) g->first = r;
                ++g->count;
            } else {
                // The sixth member moves the group to a heap block with room for 10. The five
                // inline members are copied out first, because SetHeap writes over them.
                if (g->capacity == 0) {
                    auto* heap = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 10));
                    if (!heap) { ok = false; break; }
                    std::memcpy(heap, g->inlineMembers, sizeof(int32_t) * 5);
                    g->SetHeap(heap);
                    g->capacity = 10;
                }
                if (g->count >= g->capacity) {
                    // Grows by a tenth but by at least 5, so 10 becomes 15 and 100 becomes 110.
                    // The sum is done in 64 bits and capped to keep it within the 32-bit capacity.
                    int64_t grown = int64_t(g->capacity) * 11 / 10;
                    if (grown < g->capacity + 5) grown = g->capacity + 5;
                    if (grown > 0x3FFFFFFF) { ok = false; break; }
                    auto* heap = static_cast<int32_t*>(std::realloc(g->Heap(), sizeof(int32_t) * size_t(grown)));
                    if (!heap) { ok = false; break; }
                    g->SetHeap(heap);
                    g->capacity = static_cast<int32_t>(grown);
                }
                // Heap members are simply appended and sorted once after the scan. Until then
                // first is still a genuine member, which is enough for matching further rows.
                g->Heap()[g->count++] = r;
            }
        }
        CHashIterator it;
        it.Attach(&table);
        const void* data = nullptr;
        uint32_t length = 0;
        while (it.NextRef(&data, &length)) {
            GroupRecord g;
            // The copy carries the heap pointer with it, so the blocks are used and freed through
            // the groups vector after the table is emptied.
            std::memcpy(&g, data, sizeof g);
            groups.push_back(g);
        }
        it.Detach();
        table.RemoveAll();
        (void)included;
    }
    int32_t included = 0;
    for (GroupRecord& g : groups) {
        if (g.capacity) {
            QuickSortWithContext(g.Heap(), static_cast<size_t>(g.count), sizeof(int32_t),
                                 [](const void* a, const void* b, void* c) {
                                     int32_t x, y;
                                     std::memcpy(&x, a, 4);
                                     std::memcpy(&y, b, 4);
                                     return static_cast<CRowMap*>(c)->CompareRowsForSort(x, y);
                                 },
                                 this);
            // Heap groups learn their real head only here, and the sort of the groups below
            // depends on it.
            g.first = g.Heap()[0];
        }
        if (g.count > largestGroup_) largestGroup_ = g.count;
        included += g.count;
    }
    GroupSortContext sortContext{this};
    if (groups.size() > 1)
        QuickSortWithContext(groups.data(), groups.size(), sizeof(GroupRecord), CompareGroupRecords, &sortContext);
    const int32_t rowsWanted = showMembers ? included : static_cast<int32_t>(groups.size());
    // Failure is recorded instead of returned, so that the loop at the end still frees the heap
    // blocks.
    if (ok && (!SetRowCount(rowsWanted) || (rowsWanted > 0 && !LockRowMap()))) ok = false;
    if (ok) {
        int32_t at = 0;
        for (GroupRecord& g : groups) {
            RowHeader* h = Header(at);
            FreshHeader(h, g.first);
            h->groupState = g.count == 1 ? 0 : (showMembers ? 2 : 1);
            restore(h, g.first);
            if (dataSize_) std::memset(Row(at) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
            ++at;
            if (!showMembers) continue;
            const int32_t* members = g.Members();
            for (int32_t k = 0; k < g.count; ++k) {
                // The head already has its own row, so it is passed over among the members.
                if (members[k] == g.first) continue;
                RowHeader* m = Header(at);
                FreshHeader(m, members[k]);
                m->level = 1;
                restore(m, members[k]);
                if (dataSize_) std::memset(Row(at) + sizeof(RowHeader), 0, static_cast<size_t>(dataSize_));
                ++at;
            }
        }
        count_ = at;
    }
    // Runs after success and failure alike; only groups that outgrew the inline array own a block.
    for (GroupRecord& g : groups)
        if (g.capacity) std::free(g.Heap());
    groups_ = nullptr;
    groupCount_ = 0;
    return ok;
}
