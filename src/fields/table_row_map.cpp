// Sorting and grouping a table's rows by precomputed collation ranks and group keys.
#include "fields/table_row_map.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <string>

#include "runtime/pstring.h"
#include "runtime/services/checksum.h"

namespace {

// Cells longer than this many code units fall back to the full comparison on a tie.
constexpr int kKeyUnits = 255;

enum CellClass : uint8_t { kText = 0, kEmpty = 1, kMissing = 2 };

int32_t Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The folded code units written back as UTF-8: byte order then equals the order of the units
// (shorter first on a common start), so keys compare with memcmp.
void AppendUnitsAsUtf8(const std::vector<uint32_t>& units, std::string* out) {
    for (uint32_t c : units) {
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (c >> 12)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

}  // namespace

std::vector<int32_t> CTableRowMap::RankColumn(CMemDataSource* source, int32_t column) {
    std::vector<int32_t> rank;
    if (!source || column < 0) return rank;
    const int32_t n = source->GetRowCount();
    std::vector<uint8_t> cls(static_cast<size_t>(n));
    std::vector<uint8_t> cut(static_cast<size_t>(n));
    std::vector<uint32_t> offset(static_cast<size_t>(n) + 1);
    std::vector<uint64_t> prefix(static_cast<size_t>(n));
    std::string keys;
    keys.reserve(static_cast<size_t>(n) * 16);
    std::vector<uint32_t> units;
    for (int32_t r = 0; r < n; ++r) {
        const size_t ir = static_cast<size_t>(r);
        offset[ir] = static_cast<uint32_t>(keys.size());
        const char* text = nullptr;
        int32_t length = 0;
        if (!source->CellBytes(r, column, &text, &length)) {
            cls[ir] = kMissing;
            continue;
        }
        if (length == 0) {
            cls[ir] = kEmpty;
            continue;
        }
        units.clear();
        if (AppendCollationKey(text, length, kKeyUnits + 1, &units) > kKeyUnits) {
            units.pop_back();
            cut[ir] = 1;
        }
        const size_t at = keys.size();
        AppendUnitsAsUtf8(units, &keys);
        uint64_t p = 0;
        for (size_t k = 0; k < 8; ++k)
            p = (p << 8) | (at + k < keys.size() ? static_cast<uint8_t>(keys[at + k]) : 0u);
        prefix[ir] = p;
        if (keys.size() >= 0xF0000000u) return {};  // keys beyond 32-bit offsets: not ranked
    }
    offset[static_cast<size_t>(n)] = static_cast<uint32_t>(keys.size());

    // The same three-way result as the source's comparison of the two cells.
    auto compare = [&](int32_t a, int32_t b) -> int {
        const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
        if (cls[ia] != cls[ib]) return cls[ia] < cls[ib] ? -1 : 1;
        if (cls[ia] != kText) return 0;
        if (prefix[ia] != prefix[ib]) return prefix[ia] < prefix[ib] ? -1 : 1;
        const uint32_t la = offset[ia + 1] - offset[ia], lb = offset[ib + 1] - offset[ib];
        const int c = std::memcmp(keys.data() + offset[ia], keys.data() + offset[ib], std::min(la, lb));
        if (c != 0) return c < 0 ? -1 : 1;
        if (la != lb && !(cut[ia] || cut[ib])) return la < lb ? -1 : 1;
        if (!cut[ia] && !cut[ib]) return 0;
        return source->CompareRows(a, b, column, 0);
    };
    // Sorted as contiguous (class and prefix, row) items: most comparisons end on the prefix.
    struct Item {
        uint64_t prefix;
        int32_t row;
        uint8_t cls;
    };
    std::vector<Item> items(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r)
        items[static_cast<size_t>(r)] = {prefix[static_cast<size_t>(r)], r, cls[static_cast<size_t>(r)]};
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.cls != b.cls) return a.cls < b.cls;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int c = a.cls == kText ? compare(a.row, b.row) : 0;
        return c != 0 ? c < 0 : a.row < b.row;
    });
    rank.assign(static_cast<size_t>(n), 0);
    int32_t current = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && compare(items[static_cast<size_t>(i - 1)].row, items[static_cast<size_t>(i)].row) != 0) ++current;
        rank[static_cast<size_t>(items[static_cast<size_t>(i)].row)] = current;
    }
    return rank;
}

CMemDataSource* CTableRowMap::MemSource() const { return dynamic_cast<CMemDataSource*>(GetLinkedObject()); }

void CTableRowMap::Prepare(Ranked* ranked, int32_t column, int32_t rows) {
    ranked->rank = RankColumn(MemSource(), column);
    ranked->column = ranked->rank.empty() && rows > 0 ? -1 : column;
}

const std::vector<int32_t>* CTableRowMap::RanksFor(const Ranked& ranked, int32_t column) const {
    if (!ready_ || ranked.column != column || column < 0) return nullptr;
    return &ranked.rank;
}

bool CTableRowMap::Resort(uint32_t sortColumn, int32_t groupColumn, bool showMembers, int32_t secondaryColumn) {
    lastInRuns_ = false;
    // Grouped in row order, the keys are made only when the rows turn out not to stand in runs.
    const bool runsPossible = groupColumn >= 0 && sortColumn == kSortByRowId && MemSource();
    if (runsPossible) pending_ = Pending{true, sortColumn, groupColumn, secondaryColumn};
    else PrepareKeys(sortColumn, groupColumn, secondaryColumn);
    const bool ok = CRowMap::Resort(sortColumn, groupColumn, showMembers, secondaryColumn);
    if (pending_.active) {
        // The map stopped before asking (nothing to group): the keys are made as before.
        pending_.active = false;
        PrepareKeys(sortColumn, groupColumn, secondaryColumn);
    }
    return ok;
}

bool CTableRowMap::FindGroupRuns(int32_t n, std::vector<int32_t>* rows, std::vector<int32_t>* starts) {
    if (!pending_.active) return false;
    pending_.active = false;
    CMemDataSource* source = MemSource();
    const int32_t g = pending_.groupColumn & 0x7FFFFFFF;
    bool inRuns = source != nullptr && n <= source->GetRowCount();
    if (inRuns) {
        rows->clear();
        starts->clear();
        rows->reserve(static_cast<size_t>(n));
        // The values that began a run: one seen again later is a group split in two.
        std::unordered_set<std::string_view> seen;
        std::string_view current;
        for (int32_t r = 0; r < n && inRuns; ++r) {
            if (!IncludeRow(r)) continue;
            const char* text = nullptr;
            int32_t length = 0;
            if (!source->CellBytes(r, g, &text, &length)) {
                inRuns = false;  // missing cells share one group wherever they are
                break;
            }
            const std::string_view value(text, static_cast<size_t>(length));
            if (rows->empty() || value != current) {
                // A value seen before, or one the cell comparison calls equal to the run before
                // (case, accents): the full grouping decides.
                if (!seen.insert(value).second ||
                    (!rows->empty() && source->CompareRows(rows->back(), r, g, 1) == 0))
                    inRuns = false;
                current = value;
                starts->push_back(static_cast<int32_t>(rows->size()));
            }
            rows->push_back(r);
        }
    }
    if (inRuns) {
        // Later comparisons read the cells themselves: no ranks stand for this text.
        ready_ = false;
        sort_.column = secondary_.column = group_.column = groupKeysColumn_ = -1;
        lastInRuns_ = true;
        return true;
    }
    rows->clear();
    starts->clear();
    PrepareKeys(pending_.sortColumn, pending_.groupColumn, pending_.secondaryColumn);
    return false;
}

bool CTableRowMap::SortRanked(uint32_t sortColumn, int32_t secondaryColumn) {
    PrepareKeys(sortColumn, -1, secondaryColumn);
    return SortRows(sortColumn, secondaryColumn);
}

void CTableRowMap::PrepareKeys(uint32_t sortColumn, int32_t groupColumn, int32_t secondaryColumn) {
    CMemDataSource* source = MemSource();
    ready_ = false;
    if (source) {
        const int32_t n = source->GetRowCount();
        // The text may have changed since the last Resort: every key is computed afresh.
        sort_.column = secondary_.column = group_.column = groupKeysColumn_ = -1;
        rows_ = n;
        const uint32_t s = sortColumn & 0x7FFFFFFFu;
        if (s != kSortByRowId) Prepare(&sort_, static_cast<int32_t>(s), n);
        secondaryColumn_ = secondaryColumn;
        if (secondaryColumn > 0 && secondaryColumn != 0x7FFFFFFF)
            Prepare(&secondary_, secondaryColumn & 0x7FFFFFFF, n);
        if (groupColumn >= 0) {
            const int32_t g = groupColumn & 0x7FFFFFFF;
            Prepare(&group_, g, n);
            {
                groupKeys_.assign(static_cast<size_t>(n), 0);
                for (int32_t r = 0; r < n; ++r) {
                    const char* text = nullptr;
                    int32_t length = 0;
                    if (source->CellBytes(r, g, &text, &length))
                        groupKeys_[static_cast<size_t>(r)] = static_cast<int64_t>(
                            static_cast<uint64_t>(Crc32(text, static_cast<uint32_t>(length))));
                }
                groupKeysColumn_ = g;
            }
        }
        ready_ = true;
    }
}

int32_t CTableRowMap::CompareRows(int32_t a, int32_t b) {
    const uint32_t s = SortColumn() & 0x7FFFFFFFu;
    if (s == kSortByRowId || !GetLinkedObject()) return CRowMap::CompareRows(a, b);
    const std::vector<int32_t>* primary = RanksFor(sort_, static_cast<int32_t>(s));
    if (!primary || a < 0 || b < 0 || a >= rows_ || b >= rows_) return CRowMap::CompareRows(a, b);
    int32_t r = Sign(int64_t((*primary)[size_t(a)]) - (*primary)[size_t(b)]);
    if (r == 0 && secondaryColumn_ > 0 && secondaryColumn_ != 0x7FFFFFFF) {
        const std::vector<int32_t>* second = RanksFor(secondary_, secondaryColumn_ & 0x7FFFFFFF);
        if (!second) return CRowMap::CompareRows(a, b);
        r = Sign(int64_t((*second)[size_t(a)]) - (*second)[size_t(b)]);
    }
    if (r == 0) r = a < b ? -1 : (a > b ? 1 : 0);
    return (SortColumn() & kSortDescending) ? -r : r;
}

int32_t CTableRowMap::CompareGroupKeys(int32_t a, int32_t b) {
    const int32_t g = GroupColumn();
    const std::vector<int32_t>* ranks = g >= 0 ? RanksFor(group_, g & 0x7FFFFFFF) : nullptr;
    if (!ranks || a < 0 || b < 0 || a >= rows_ || b >= rows_) return CRowMap::CompareGroupKeys(a, b);
    return Sign(int64_t((*ranks)[size_t(a)]) - (*ranks)[size_t(b)]);
}

// Groups take the order of their first members: the sort column, then the secondary column,
// then the row number, reversed as a whole when descending.
int32_t CTableRowMap::CompareGroups(int32_t a, int32_t b) {
    if (!GetLinkedObject() || GroupColumn() < 0) return a < b ? -1 : (a > b ? 1 : 0);
    return CompareRows(a, b);
}

int64_t CTableRowMap::GroupKey(int32_t row) {
    const int32_t g = GroupColumn();
    if (ready_ && g >= 0 && groupKeysColumn_ == (g & 0x7FFFFFFF) && row >= 0 && row < rows_)
        return groupKeys_[static_cast<size_t>(row)];
    return CRowMap::GroupKey(row);
}
