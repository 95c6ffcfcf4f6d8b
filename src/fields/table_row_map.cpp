// Sorting and grouping a table's rows by precomputed collation ranks and group keys.
#include "fields/table_row_map.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <string>

#include "platform/os/utf16_text.h"
#include "runtime/pstring.h"
#include "runtime/services/checksum.h"

namespace {

// Cells longer than this many code units fall back to the full comparison on a tie.
constexpr int kKeyUnits = 255;

enum CellClass : uint8_t { kText = 0, kEmpty = 1, kMissing = 2 };

int32_t Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A stable counting sort of the positions in `in` by key(position), keys in [0, range).
template <typename Key>
bool CountingPass(const std::vector<int32_t>& in, int32_t range, Key key, std::vector<int32_t>* out) {
    if (range < 0) return false;
    std::vector<int32_t> start(static_cast<size_t>(range) + 1, 0);
    for (int32_t p : in) {
        const int32_t k = key(p);
        if (k < 0 || k >= range) return false;
        ++start[static_cast<size_t>(k) + 1];
    }
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    out->resize(in.size());
    for (int32_t p : in) (*out)[static_cast<size_t>(start[static_cast<size_t>(key(p))]++)] = p;
    return true;
}

std::vector<int32_t> Iota(int32_t n) {
    std::vector<int32_t> v(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
    return v;
}

uint64_t HashKey(const char* bytes, uint32_t length) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(length) * 0xC2B2AE3D27D4EB4Full);
    uint32_t k = 0;
    for (; k + 8 <= length; k += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + k, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    uint64_t w = 0;
    for (uint32_t j = 0; k + j < length; ++j) w |= uint64_t(static_cast<uint8_t>(bytes[k + j])) << (8 * j);
    h ^= w;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// Orders `items` by their 16 prefix bytes, most significant first, in stable counting passes
// over the bytes that differ among them, then hands each run of equal prefixes to `tie`. False
// (nothing moved) when they are too few, or their prefixes vary in too many bytes, for the passes
// to beat a comparison sort.
template <typename Item, typename Tie>
bool OrderByPrefixes(std::vector<Item>* items, std::vector<Item>* moved, Tie tie) {
    constexpr size_t kFewest = 1024;
    constexpr int kMostPasses = 8;
    const size_t n = items->size();
    if (n < kFewest) return false;
    uint64_t any[2] = {0, 0}, all[2] = {~uint64_t{0}, ~uint64_t{0}};
    for (const Item& item : *items) {
        for (int w = 0; w < 2; ++w) {
            any[w] |= item.prefix[w];
            all[w] &= item.prefix[w];
        }
    }
    // Byte positions from the least significant: word 1's low byte first, word 0's high byte last.
    int shifts[16], words[16], passes = 0;
    for (int w = 1; w >= 0; --w)
        for (int shift = 0; shift < 64; shift += 8)
            if (((any[w] ^ all[w]) >> shift) & 0xFF) {
                if (passes == kMostPasses) return false;
                shifts[passes] = shift;
                words[passes++] = w;
            }
    moved->resize(n);
    Item* from = items->data();
    Item* to = moved->data();
    for (int pass = 0; pass < passes; ++pass) {
        const int w = words[pass], shift = shifts[pass];
        size_t start[257] = {};
        for (size_t i = 0; i < n; ++i) ++start[((from[i].prefix[w] >> shift) & 0xFF) + 1];
        for (size_t b = 1; b < 257; ++b) start[b] += start[b - 1];
        for (size_t i = 0; i < n; ++i) to[start[(from[i].prefix[w] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items->data()) std::copy(from, from + n, items->data());
    Item* base = items->data();
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && base[j].prefix[0] == base[i].prefix[0] && base[j].prefix[1] == base[i].prefix[1]) ++j;
        if (j - i > 1) tie(base + i, base + j);
        i = j;
    }
    return true;
}

}  // namespace

std::vector<int32_t> CTableRowMap::RankColumn(CMemDataSource* source, int32_t column) {
    RankScratch scratch;
    std::vector<int32_t> rank;
    if (!RankColumnInto(source, column, &scratch, &rank)) rank.clear();
    return rank;
}

bool CTableRowMap::RankColumnInto(CMemDataSource* source, int32_t column, RankScratch* scratch,
                                  std::vector<int32_t>* rankOut) {
    rankOut->clear();
    if (!source || column < 0) return false;
    if (!source->SortsAsText(column)) {
        if (RankNumbers(source, column, rankOut)) return true;
        rankOut->clear();
        return false;
    }
    const int32_t n = source->GetRowCount();
    if (n <= 0) return true;
    const AsciiCollation& fold = TheAsciiCollation();

    // Each distinct key once: rows with the same key bytes share an entry (cut keys never do, as
    // their full cells may still differ), so the sort sees each value once however often it occurs.
    // The scratch keeps its memory from one sort to the next: fresh pages cost more than the work.
    std::vector<RankScratch::Entry>& entries = scratch->entries;
    std::vector<uint8_t>& cls = scratch->cls;
    std::vector<int32_t>& entryOf = scratch->entryOf;
    std::string& keys = scratch->keys;
    std::vector<uint32_t>& units = scratch->units;
    using Entry = RankScratch::Entry;
    entries.clear();
    keys.clear();
    cls.assign(static_cast<size_t>(n), kText);
    entryOf.assign(static_cast<size_t>(n), -1);
    // Open addressing, at most half full: a slot holds the key's hash in its high half and its
    // entry number plus one in its low half (0: free).
    // Sized for the rows up to a bound: a column of distinct cells would otherwise grow the
    // table many times over, each time placing every slot again.
    std::vector<uint64_t>& slots = scratch->slots;
    size_t slotCount = 1024;
    while (slotCount < (size_t{1} << 16) && slotCount < 2 * static_cast<size_t>(n)) slotCount *= 2;
    slots.assign(slotCount, 0);
    bool anyEmpty = false;
    for (int32_t r = 0; r < n; ++r) {
        const size_t ir = static_cast<size_t>(r);
        const char* text = nullptr;
        int32_t length = 0;
        if (!source->CellBytes(r, column, &text, &length)) {
            cls[ir] = kMissing;
            continue;
        }
        if (length <= 0) {
            cls[ir] = kEmpty;
            anyEmpty = true;
            continue;
        }
        const size_t at = keys.size();
        bool cut = false;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
        int32_t plain = 0;
        while (plain < length && plain <= kKeyUnits && bytes[plain] < 0x80 && fold.ok[bytes[plain]]) ++plain;
        if (plain == length || plain > kKeyUnits) {  // plain ASCII: one unit a byte
            const int32_t take = plain > kKeyUnits ? kKeyUnits : plain;
            cut = plain > kKeyUnits;
            keys.resize(at + static_cast<size_t>(take));
            char* out = keys.data() + at;
            for (int32_t k = 0; k < take; ++k) out[k] = static_cast<char>(fold.to[bytes[k]]);
        } else {
            units.clear();
            if (AppendCollationKey(text, length, kKeyUnits + 1, &units) > kKeyUnits) {
                units.pop_back();
                cut = true;
            }
            // The folded units as UTF-8: byte order then equals the order of the units (shorter
            // first on a common start), so keys compare with memcmp.
            for (uint32_t unit : units) qnos::AppendUtf8(&keys, unit);
        }
        if (keys.size() >= 0xF0000000u || entries.size() >= 0x7FFFFFF0u) return false;  // beyond 32-bit offsets
        const uint32_t keyLength = static_cast<uint32_t>(keys.size() - at);
        if (cut) {
            entryOf[ir] = static_cast<int32_t>(entries.size());
            entries.push_back({static_cast<uint32_t>(at), keyLength, r, 1});
            continue;
        }
        const uint64_t h = HashKey(keys.data() + at, keyLength) & 0xFFFFFFFF00000000ull;
        size_t mask = slots.size() - 1, i = static_cast<size_t>(h >> 32) & mask;
        int32_t found = -1;
        for (; slots[i] != 0; i = (i + 1) & mask) {
            if ((slots[i] & 0xFFFFFFFF00000000ull) != h) continue;
            const int32_t e = static_cast<int32_t>(slots[i] & 0xFFFFFFFFu) - 1;
            const Entry& en = entries[static_cast<size_t>(e)];
            if (en.length == keyLength && std::memcmp(keys.data() + en.offset, keys.data() + at, keyLength) == 0) {
                found = e;
                break;
            }
        }
        if (found >= 0) {
            keys.resize(at);
            entryOf[ir] = found;
            continue;
        }
        entryOf[ir] = static_cast<int32_t>(entries.size());
        slots[i] = h | (uint64_t(entries.size()) + 1);
        entries.push_back({static_cast<uint32_t>(at), keyLength, r, 0});
        if (entries.size() * 2 > slots.size()) {
            std::vector<uint64_t>& grown = scratch->grown;
            grown.assign(slots.size() * 2, 0);
            mask = grown.size() - 1;
            for (uint64_t slot : slots) {
                if (slot == 0) continue;
                size_t j = static_cast<size_t>(slot >> 32) & mask;
                while (grown[j] != 0) j = (j + 1) & mask;
                grown[j] = slot;
            }
            slots.swap(grown);
        }
    }

    // The same three-way result as the source's comparison of the two cells.
    auto compare = [&](const Entry& a, const Entry& b) -> int {
        const int c = std::memcmp(keys.data() + a.offset, keys.data() + b.offset, std::min(a.length, b.length));
        if (c != 0) return c < 0 ? -1 : 1;
        if (a.length != b.length && !(a.cut || b.cut)) return a.length < b.length ? -1 : 1;
        if (!a.cut && !b.cut) return 0;
        return source->CompareRows(a.row, b.row, column, 0);
    };
    // Sorted as contiguous (prefix, entry) items: most comparisons end on the first 16 key bytes,
    // zero-padded, which order as the bytes do when a tie then goes to the full comparison.
    using Item = RankScratch::Item;
    std::vector<Item>& items = scratch->items;
    items.resize(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
        uint64_t p[2] = {0, 0};
        const Entry& en = entries[e];
        for (uint32_t k = 0; k < 16 && k < en.length; ++k)
            p[k / 8] |= uint64_t(static_cast<uint8_t>(keys[en.offset + k])) << (56 - 8 * (k % 8));
        items[e] = {{p[0], p[1]}, static_cast<int32_t>(e)};
    }
    const auto before = [&](const Item& a, const Item& b) {
        if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
        if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
        const int c = compare(entries[static_cast<size_t>(a.entry)], entries[static_cast<size_t>(b.entry)]);
        return c != 0 ? c < 0 : entries[static_cast<size_t>(a.entry)].row < entries[static_cast<size_t>(b.entry)].row;
    };
    // Tables are often built in the order of this column already: one pass tells, and the order is
    // the same either way (no two items are equal under this comparison). Otherwise many items
    // whose prefixes vary in a few bytes go by their prefixes in counting passes, then each run
    // of equal prefixes by the full comparison: the one order `before` gives.
    if (!std::is_sorted(items.begin(), items.end(), before) &&
        !OrderByPrefixes(&items, &scratch->moved, [&](Item* first, Item* last) { std::sort(first, last, before); }))
        std::sort(items.begin(), items.end(), before);
    std::vector<int32_t>& entryRank = scratch->entryRank;
    entryRank.assign(entries.size(), 0);
    int32_t current = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && compare(entries[static_cast<size_t>(items[i - 1].entry)], entries[static_cast<size_t>(items[i].entry)]) != 0)
            ++current;
        entryRank[static_cast<size_t>(items[i].entry)] = current;
    }
    // Text first, then empty cells, then missing ones.
    const int32_t emptyRank = items.empty() ? 0 : current + 1;
    const int32_t missingRank = emptyRank + (anyEmpty ? 1 : 0);
    std::vector<int32_t>& rank = *rankOut;
    rank.resize(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) {
        const size_t ir = static_cast<size_t>(r);
        rank[ir] = cls[ir] == kText ? entryRank[static_cast<size_t>(entryOf[ir])] : (cls[ir] == kEmpty ? emptyRank : missingRank);
    }
    return true;
}

bool CTableRowMap::RankNumbers(CMemDataSource* source, int32_t column, std::vector<int32_t>* rankOut) {
    const int32_t n = source->GetRowCount();
    // Rows with numbers, by number then row; empty cells rank after every number, missing ones last.
    std::vector<std::pair<int64_t, int32_t>> numbered;
    numbered.reserve(static_cast<size_t>(n > 0 ? n : 0));
    std::vector<int32_t>& rank = *rankOut;
    rank.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
    constexpr int32_t kEmptyMark = -1, kMissingMark = -2;
    bool anyEmpty = false;
    for (int32_t r = 0; r < n; ++r) {
        const char* text = nullptr;
        int32_t length = 0;
        int64_t value = 0;
        if (!source->CellBytes(r, column, &text, &length)) {
            rank[static_cast<size_t>(r)] = kMissingMark;
        } else if (length <= 0) {
            rank[static_cast<size_t>(r)] = kEmptyMark;
            anyEmpty = true;
        } else if (source->CellSortNumber(column, text, length, &value)) {
            numbered.emplace_back(value, r);
        } else {
            return false;  // a cell compared as text: the rows are compared one pair at a time
        }
    }
    std::sort(numbered.begin(), numbered.end());
    int32_t current = 0;
    for (size_t i = 0; i < numbered.size(); ++i) {
        if (i > 0 && numbered[i].first != numbered[i - 1].first) ++current;
        rank[static_cast<size_t>(numbered[i].second)] = current;
    }
    const int32_t emptyRank = numbered.empty() ? 0 : current + 1;
    const int32_t missingRank = emptyRank + (anyEmpty ? 1 : 0);
    for (int32_t& k : rank) {
        if (k == kEmptyMark) k = emptyRank;
        else if (k == kMissingMark) k = missingRank;
    }
    return true;
}

CMemDataSource* CTableRowMap::MemSource() const { return dynamic_cast<CMemDataSource*>(GetLinkedObject()); }

void CTableRowMap::Prepare(Ranked* ranked, int32_t column, int32_t rows) {
    const bool rankedOk = RankColumnInto(MemSource(), column, &scratch_, &ranked->rank);
    ranked->column = rankedOk && ranked->rank.size() == static_cast<size_t>(rows > 0 ? rows : 0) ? column : -1;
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
                groupIds_.clear();
                groupIdCount_ = 0;
                groupKeys_.assign(static_cast<size_t>(n), 0);
                for (int32_t r = 0; r < n; ++r) {
                    const char* text = nullptr;
                    int32_t length = 0;
                    if (source->CellBytes(r, g, &text, &length))
                        groupKeys_[static_cast<size_t>(r)] = static_cast<int64_t>(
                            static_cast<uint64_t>(Crc32(text, static_cast<uint32_t>(length))));
                }
                groupKeysColumn_ = g;
                if (group_.column == g) NumberGroups(n);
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

// Rows of one rank whose cells differ in bytes (case, accents) have different keys and stay in
// groups of their own, as the keyed grouping keeps them.
void CTableRowMap::NumberGroups(int32_t n) {
    const std::vector<int32_t>& rank = group_.rank;
    if (rank.size() != static_cast<size_t>(n)) return;
    std::vector<int32_t> byRank;
    if (!CountingPass(Iota(n), n, [&](int32_t row) { return rank[static_cast<size_t>(row)]; }, &byRank)) return;
    groupIds_.assign(static_cast<size_t>(n), -1);
    int32_t next = 0;
    std::vector<std::pair<int64_t, int32_t>> seen;  // the keys of the current rank and their numbers
    for (int32_t k = 0; k < n;) {
        const int32_t runRank = rank[static_cast<size_t>(byRank[static_cast<size_t>(k)])];
        seen.clear();
        for (; k < n && rank[static_cast<size_t>(byRank[static_cast<size_t>(k)])] == runRank; ++k) {
            const int32_t row = byRank[static_cast<size_t>(k)];
            const int64_t key = groupKeys_[static_cast<size_t>(row)];
            int32_t id = -1;
            for (const auto& s : seen)
                if (s.first == key) id = s.second;
            if (id < 0) {
                if (seen.size() >= 64) {  // many spellings of one rank: numbered by a sort of the run instead
                    groupIds_.clear();
                    return;
                }
                id = next++;
                seen.emplace_back(key, id);
            }
            groupIds_[static_cast<size_t>(row)] = id;
        }
    }
    groupIdCount_ = next;
}

const int32_t* CTableRowMap::GroupIds(int32_t rows, int32_t* groupCount) {
    const int32_t g = GroupColumn();
    if (!ready_ || g < 0 || groupKeysColumn_ != (g & 0x7FFFFFFF) || group_.column != groupKeysColumn_ ||
        rows != rows_ || groupIds_.size() != static_cast<size_t>(rows))
        return nullptr;
    if (groupCount) *groupCount = groupIdCount_;
    return groupIds_.data();
}

bool CTableRowMap::OrderRows(const int32_t* rowIds, int32_t count, int32_t* order) {
    if (!ready_ || !GetLinkedObject() || !rowIds || !order || count < 0) return false;
    for (int32_t i = 0; i < count; ++i)
        if (rowIds[i] < 0 || rowIds[i] >= rows_) return false;
    const uint32_t s = SortColumn() & 0x7FFFFFFFu;
    const std::vector<int32_t>* primary = nullptr;
    const std::vector<int32_t>* second = nullptr;
    if (s != kSortByRowId) {
        primary = RanksFor(sort_, static_cast<int32_t>(s));
        if (!primary) return false;
        if (secondaryColumn_ > 0 && secondaryColumn_ != 0x7FFFFFFF) {
            second = RanksFor(secondary_, secondaryColumn_ & 0x7FFFFFFF);
            if (!second) return false;
        }
    }
    // Least significant key first, each pass stable: row number, secondary rank, primary rank.
    std::vector<int32_t> positions = Iota(count), by;
    if (!std::is_sorted(rowIds, rowIds + count)) {
        if (!CountingPass(positions, rows_, [&](int32_t p) { return rowIds[p]; }, &by)) return false;
        positions.swap(by);
    }
    for (const std::vector<int32_t>* ranks : {second, primary}) {
        if (!ranks) continue;
        if (ranks->size() != static_cast<size_t>(rows_)) return false;
        if (!CountingPass(positions, rows_, [&](int32_t p) { return (*ranks)[static_cast<size_t>(rowIds[p])]; }, &by))
            return false;
        positions.swap(by);
    }
    if (SortColumn() & kSortDescending) std::reverse(positions.begin(), positions.end());
    std::copy(positions.begin(), positions.end(), order);
    return true;
}

int64_t CTableRowMap::GroupKey(int32_t row) {
    const int32_t g = GroupColumn();
    if (ready_ && g >= 0 && groupKeysColumn_ == (g & 0x7FFFFFFF) && row >= 0 && row < rows_)
        return groupKeys_[static_cast<size_t>(row)];
    return CRowMap::GroupKey(row);
}
