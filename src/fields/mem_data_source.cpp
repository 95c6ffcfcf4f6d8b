// The memory data source: indexing tab- or comma-separated text in place and serving its cells.
#include "fields/mem_data_source.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/fserrors.h"
#include "runtime/pstring.h"

namespace {

// Keeps delimited text as one block, either a locked handle or an owned string, and finds rows and
// cells in it by offset. Loading clears the source and makes one pass that records where each line
// starts, plus a closing entry, so a row's span is the difference of two neighbours. Cells are not
// indexed: reads, comparisons and writes scan the row's bytes for the wanted field. Writing a cell
// splices the block and then shifts the later row starts, which must follow before the next read.
// A leading $ makes the first line a header, so a caller's row is the record index less
// headerFlag_.
constexpr StatusCode kNoMemory = 6001;
constexpr uint32_t kTextLimit = 0x80000000u;  // row starts are 32-bit

// Where the scan stands in a field: outside quotes, within them, just after a quote that may be
// the closing one, or past a closed field.
enum QuoteState { kOutside, kInside, kQuoteSeen, kClosed };

}  // namespace

// Gives the offset and length of field n, counted from 0, within one row of count bytes; a line
// end stops the search. The enclosing quotes are left out: for "a,b",c field 0 is start 1 and
// length 3. Bytes inside stay as they are in the text, so doubled quotes remain doubled. False
// means bad arguments or no such field, and start and length are then untouched.
bool FindDelimitedField(const uint8_t* bytes, int32_t n, int32_t count, int32_t* start, int32_t* length,
                        uint8_t separator) {
    if (!bytes || n < 0 || count < 0) return false;
    // Most rows hold no quotes: their fields are found by looking for separators alone. A quote
    // before the wanted field ends sends the row through the full scan below.
    if (separator != '"' && separator != '\r' && separator != '\n') {
        int32_t field = 0, fieldStart = 0, i = 0;
        bool quoted = false;
        for (; i < count; ++i) {
            const uint8_t b = bytes[i];
            if (b == separator) {
                if (field == n) break;
                ++field;
                fieldStart = i + 1;
            } else if (b == '\r' || b == '\n') {
                break;
            } else if (b == '"') {
                quoted = true;
                break;
            }
        }
        if (!quoted) {
            // Running out of separators early means the row has no field n. An empty field does
            // count: in a,,b field 1 gives start 2 and length 0.
            if (field != n) return false;
            *start = fieldStart;
            *length = i - fieldStart;
            return true;
        }
    }
    QuoteState state = kOutside;
    int32_t field = 0;
    int32_t first = -1;
    int32_t counted = 0;
    int32_t i = 0;
    for (; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\r' || b == '\n') break;
        bool counts = false, ends = false;
        switch (state) {
            case kOutside:
                if (b == '"') state = kInside;
                else if (b == separator) ends = true;
                else counts = true;
                break;
            case kInside:
                // The quote is counted although it may be the closing one, as only the next byte
                // tells; the count is corrected after the loop.
                if (b == '"') state = kQuoteSeen;
                counts = true;
                break;
            case kQuoteSeen:
                if (b == separator) {
                    state = kClosed;
                    ends = true;
                } else {
                    // Any other byte after the quote shows that the field goes on, while a further
                    // quote leaves the question open.
                    if (b != '"') state = kInside;
                    counts = true;
                }
                break;
            case kClosed:
                break;
        }
        if (ends) {
            if (field == n) break;
            ++field;
            state = kOutside;
            continue;
        }
        if (counts && field == n) {
            if (first < 0) first = i;
            ++counted;
        }
    }
    if (field != n) return false;
    // Takes the closing quote off again. In "a,b" the bytes a , b and the last quote were counted,
    // 4 in all, which leaves 3.
    if ((state == kQuoteSeen || state == kClosed) && counted > 0) --counted;
    if (first < 0) {
        // An opening quote with nothing after it is refused. Any other field without bytes is an
        // empty one at the place where the scan stopped.
        if (state == kInside) return false;
        first = i;
        counted = 0;
    }
    *start = first;
    *length = counted;
    return true;
}

// Builds the fold table on the first call and shares it afterwards. It lets CompareCellText
// compare plain bytes without making collation keys.
const AsciiCollation& TheAsciiCollation() {
    static const AsciiCollation fold = [] {
        AsciiCollation f{};
        std::vector<uint32_t> units;
        for (int b = 0; b < 128; ++b) {
            units.clear();
            const char c = static_cast<char>(b);
            const int got = AppendCollationKey(&c, 1, 2, &units);
            // A byte qualifies only when the collation turns it into exactly one unit below 0x80;
            // the others, such as those it skips, must go through the full comparison.
            f.ok[b] = got == 1 && units.size() == 1 && units[0] < 0x80;
            f.to[b] = f.ok[b] ? static_cast<uint8_t>(units[0]) : 0;
        }
        return f;
    }();
    return fold;
}

// Returns -1, 0 or 1. The quick path decides only on bytes whose folds are known to stand alone;
// at the first other byte it gives up.
int CompareCellText(const char* a, int32_t lengthA, const char* b, int32_t lengthB) {
    // A plain ASCII byte is one character whatever follows it, so while both texts hold such bytes
    // their units are the bytes' folds, and the first that differ decide.
    const AsciiCollation& fold = TheAsciiCollation();
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    const int32_t common = std::min(lengthA, lengthB);
    int32_t i = 0;
    for (; i < common; ++i) {
        const unsigned char cx = x[i], cy = y[i];
        if (cx >= 0x80 || cy >= 0x80 || !fold.ok[cx] || !fold.ok[cy]) break;
        if (cx == cy) continue;
        const uint8_t fx = fold.to[cx], fy = fold.to[cy];
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    if (i == common) {
        // One text starts the other: a plain ASCII rest makes it longer; any other rest (marks the
        // collation skips) is left to the full comparison.
        const unsigned char* rest = lengthA > common ? x : y;
        const int32_t end = std::max(lengthA, lengthB);
        int32_t k = common;
        while (k < end && rest[k] < 0x80 && fold.ok[rest[k]]) ++k;
        // For ab against abc the common part is 2 long and the rest is plain, so the shorter text
        // sorts first and the result is -1. With equal lengths there is no rest and the result is
        // 0.
        if (k == end) return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
    }
    // Both texts are compared from their beginning, not from where the quick path stopped, and the
    // result is brought down to its sign.
    const int c = CompareTextLocale(a, lengthA, b, lengthB);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

CMemDataSource::CMemDataSource() = default;

CMemDataSource::~CMemDataSource() { Clear(); }

// Releases the text, the row starts and the points. The separator, column count and header flag
// keep their values; LoadText and Index set them anew.
void CMemDataSource::Clear() {
    // The text and the row starts stay locked while the source reads them through its pointers:
    // the locks end before the blocks go, as nothing holds those pointers any more.
    if (text_) {
        if (bytes_) UnlockHandle(text_);
        FreeHandle(&text_);
    }
    if (recordHandle_) {
        if (records_) UnlockHandle(recordHandle_);
        FreeHandle(&recordHandle_);
    }
    // Swapping with an empty temporary gives the memory back, which clear() alone need not do.
    std::string().swap(ownedText_);
    std::vector<Point>().swap(points_);
    bytes_ = nullptr;
    records_ = nullptr;
    recordCapacity_ = 0;
    textLength_ = 0;
    rowCount_ = 0;
    tabCount_ = commaCount_ = 0;
}

// The default place of a record that has no stored point, worked out from its index alone; a
// negative index gets the place of record 0.
void RowPointAt(int32_t recordIndex, int32_t* h, int32_t* v) {
    // The first line starts at 30 and holds 25 points (30 … 390); every later one starts at 10
    // and holds 27 (10 … 400).
    if (recordIndex < 25) {
        *h = 30 + 15 * (recordIndex > 0 ? recordIndex : 0);
        *v = 40;
        return;
    }
    // Record 25 opens the second line at (10, 70), and record 52, with j = 27, the third at (10,
    // 100).
    const int32_t j = recordIndex - 25;
    *h = 10 + 15 * (j % 27);
    *v = 70 + 30 * (j / 27);
}

// Does not check the index: callers first make sure that it is a record's. An empty points_ means
// that no point has been set since loading, so the default place holds.
RowRecord CMemDataSource::Record(int32_t index) const {
    RowRecord record{records_[index], 0, 0};
    if (!points_.empty()) {
        record.h = points_[static_cast<size_t>(index)].h;
        record.v = points_[static_cast<size_t>(index)].v;
    } else {
        RowPointAt(index, &record.h, &record.v);
    }
    return record;
}

// Creates the point table on the first change of a point, filled with the default places so that
// the other rows stay where they were. It has as many entries as there are row starts. The pointer
// holds until Clear drops the table.
CMemDataSource::Point* CMemDataSource::Points() {
    if (points_.empty()) {
        points_.resize(static_cast<size_t>(rowCount_) + 1);
        for (int32_t i = 0; i <= rowCount_; ++i) RowPointAt(i, &points_[static_cast<size_t>(i)].h, &points_[static_cast<size_t>(i)].v);
    }
    return points_.data();
}

namespace {

// The set bits of a 16-bit mask, few as a rule: without a population-count instruction in the
// build, a loop over them is cheaper than the library's call.
[[maybe_unused]] inline int32_t BitCount(unsigned mask) {
    int32_t n = 0;
    // Each turn clears the lowest set bit: 1010 becomes 1000, then 0, which makes 2.
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

// The row starts, written once into their final memory: room for rows of 16 bytes on average is
// asked for at once and grown (without copying, the block being remapped) only when a text has
// shorter rows. Pages never written cost nothing.
class StartWriter {
public:
    // Frees the block when indexing stops early; after Release handle_ is 0 and the block belongs
    // to the caller.
    ~StartWriter() {
        if (handle_) FreeHandle(&handle_);
    }
    bool Reserve(uint64_t count) { return Resize(count); }
    bool Push(uint32_t start) {
        // Doubling keeps the number of resizes small for texts with many short lines.
        if (count_ == capacity_ && !Resize(capacity_ * 2 + 16)) return false;
        data_[count_++] = static_cast<int32_t>(start);
        return true;
    }
    uint32_t Count() const { return count_; }
    // Gives up the block, locked, cut to what was written.
    MemHandle Release(int32_t** data) {
        // Keeps at least one entry. When the cut fails, Resize has locked the larger block again,
        // so it can still be handed out. The data pointer is null if the lock failed, while the
        // handle still has to be freed by the caller.
        Resize(count_ > 0 ? count_ : 1);
        *data = data_;
        const MemHandle h = handle_;
        handle_ = 0;
        data_ = nullptr;
        return h;
    }

private:
    // Sets the room in entries and leaves the block locked with data_ pointing at it. On a failed
    // resize the old block is locked again and capacity_ stays as it was.
    bool Resize(uint64_t count) {
        // The product is taken in 64 bits, so it cannot wrap before this test keeps it within a
        // 32-bit block size.
        if (count * sizeof(int32_t) > 0xFFFFFFF0u) return false;
        const uint32_t bytes = static_cast<uint32_t>(count * sizeof(int32_t));
        if (!handle_) {
            handle_ = AllocHandle(bytes);
        } else {
            // The block may move when resized, so the lock and the pointer are given up first and
            // taken again afterwards.
            UnlockHandle(handle_);
            data_ = nullptr;
            if (ResizeHandle(handle_, bytes) != 0) {
                data_ = static_cast<int32_t*>(LockHandle(handle_));
                return false;
            }
        }
        data_ = handle_ ? static_cast<int32_t*>(LockHandle(handle_)) : nullptr;
        if (!data_) return false;
        capacity_ = static_cast<uint32_t>(count);
        return true;
    }

    MemHandle handle_ = 0;
    int32_t* data_ = nullptr;
    uint32_t count_ = 0, capacity_ = 0;
};

}  // namespace

// Goes over the text once, noting line starts and counting tabs and commas, in total and for the
// widest line. Needs bytes_ and textLength_ set. The row table and its counts are stored only at
// the end, so a failure leaves no half-built index. For $a, tab, b, line feed, c, tab, d the
// starts are 1, 5 and 8, with 2 rows and 2 columns.
StatusCode CMemDataSource::Index(uint8_t separator) {
    const uint8_t* bytes = bytes_;
    const uint32_t length = textLength_;
    headerFlag_ = length > 0 && bytes[0] == '$' ? 1 : 0;
    StartWriter starts;
    // The first row starts behind the $ when there is one, so the mark never becomes part of the
    // first header cell.
    if (!starts.Reserve(length / 16 + 2) || !starts.Push(static_cast<uint32_t>(headerFlag_))) return kNoMemory;
    int32_t rows = 0, tabs = 0, commas = 0, lineTabs = 0, lineCommas = 0, maxTabs = 0, maxCommas = 0;
    uint32_t lineStart = 0;
    uint32_t i = 0;
    while (i < length) {
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the next line end: only the separators are counted there.
        if (length - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const unsigned tabMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
            const unsigned commaMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
            const unsigned endMask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
            // Subtracting 1 from the lowest set bit leaves the bits below it. With line ends at
            // bytes 5 and 8, endMask is 0x120, the lowest bit 0x20 and the mask 0x1F, so only
            // bytes 0 to 4 are counted.
            const unsigned before = endMask ? (endMask & (0u - endMask)) - 1 : 0xFFFFu;
            const int32_t t = BitCount(tabMask & before), c = BitCount(commaMask & before);
            tabs += t;
            lineTabs += t;
            commas += c;
            lineCommas += c;
            if (!endMask) {
                // No line end among these sixteen bytes, and their separators are already counted.
                i += 16;
                continue;
            }
            i += static_cast<uint32_t>(__builtin_ctz(endMask));  // at the line end, taken below
        }
#endif
        const uint8_t b = bytes[i++];
        // Passes over ordinary bytes with one test: tab, line feed and carriage return are not
        // above '\r', and the comma is the one separator that is.
        if (b > '\r' && b != ',') continue;
        if (b == '\t') {
            ++tabs;
            ++lineTabs;
        } else if (b == ',') {
            ++commas;
            ++lineCommas;
        } else if (b == '\r' || b == '\n') {
            // A carriage return and line feed together are one line end. Looking ahead in the text
            // itself also works where a sixteen-byte step ends between them.
            if (b == '\r' && i < length && bytes[i] == '\n') ++i;
            ++rows;
            maxTabs = std::max(maxTabs, lineTabs);
            maxCommas = std::max(maxCommas, lineCommas);
            lineTabs = lineCommas = 0;
            lineStart = i;
            if (!starts.Push(lineStart)) return kNoMemory;
        }
    }
    // The last line may have no line end, so its separators have not been compared yet.
    maxTabs = std::max(maxTabs, lineTabs);
    maxCommas = std::max(maxCommas, lineCommas);
    // Closes the table with the text's length. After a final line end that entry is already there:
    // a, line feed, b gives starts 0, 2, 3 and the same text with a line feed added gives 0, 2, 4,
    // both with 2 rows. Either way there are rowCount_ + 1 entries, on which every row span
    // depends.
    if (lineStart < length) {
        if (!starts.Push(length)) return kNoMemory;
        ++rows;
    }

    const uint32_t recordCount = starts.Count();
    int32_t* locked = nullptr;
    const MemHandle recordHandle = starts.Release(&locked);
    if (!locked) {
        // The writer has given the block up, so it is freed here.
        if (recordHandle) {
            MemHandle h = recordHandle;
            FreeHandle(&h);
        }
        return kNoMemory;
    }
    // Without a given separator the more frequent one wins; a tie, or a text with neither, goes to
    // the tab.
    if (separator == 0) separator = commas > tabs ? ',' : '\t';
    separator_ = separator;
    // For any other separator nothing was counted, and columnCount_ stays as LoadText left it.
    if (separator == '\t') columnCount_ = maxTabs + 1;
    else if (separator == ',') columnCount_ = maxCommas + 1;
    recordHandle_ = recordHandle;
    records_ = locked;
    recordCapacity_ = static_cast<int32_t>(recordCount);
    rowCount_ = rows;
    tabCount_ = tabs;
    commaCount_ = commas;
    return 0;
}

// Takes over the handle only on success, when the caller's variable becomes 0 and the block stays
// locked for as long as the source reads it. On failure the handle is unlocked again and still the
// caller's. The column count is reset only for separators that Index can count.
StatusCode CMemDataSource::LoadText(MemHandle* text, uint8_t separator) {
    Clear();
    columnCount_ = separator == 0 || separator == '\t' || separator == ',' ? 0 : columnCount_;
    if (!text || !*text) return kNoMemory;
    const uint32_t length = GetHandleLength(*text);
    if (length >= kTextLimit) return kNoMemory;
    uint8_t* bytes = static_cast<uint8_t*>(LockHandle(*text));
    if (!bytes) return kNoMemory;
    bytes_ = bytes;
    textLength_ = length;
    if (Index(separator) != 0) {
        UnlockHandle(*text);
        bytes_ = nullptr;
        textLength_ = 0;
        return kNoMemory;
    }
    text_ = *text;
    *text = 0;
    return 0;
}

// The same for a string, which is moved in without copying its characters to a second block. When
// indexing fails the text is handed back to the caller.
StatusCode CMemDataSource::LoadText(std::string&& text, uint8_t separator) {
    Clear();
    columnCount_ = separator == 0 || separator == '\t' || separator == ',' ? 0 : columnCount_;
    if (text.size() >= kTextLimit) return kNoMemory;
    // Taken first: a short string's bytes move with it.
    ownedText_ = std::move(text);
    text.clear();
    bytes_ = reinterpret_cast<uint8_t*>(ownedText_.data());
    textLength_ = static_cast<uint32_t>(ownedText_.size());
    if (Index(separator) != 0) {
        text = std::move(ownedText_);
        ownedText_.clear();
        bytes_ = nullptr;
        textLength_ = 0;
        return kNoMemory;
    }
    return 0;
}

StatusCode CMemDataSource::LoadFromFile(ZWFile* file, uint8_t separator) {
    // Loading replaces the rows: a refused or failed load leaves the source empty.
    Clear();
    if (!file) return kNoMemory;
    const int64_t length = file->GetLength();
    if (length < 0) return static_cast<StatusCode>(file->GetLengthResult());
    if (static_cast<uint64_t>(length) >= kTextLimit) return kNoMemory;
    OwnedHandle text(AllocHandle(static_cast<uint32_t>(length)));
    if (!text.get() && length > 0) return kNoMemory;
    if (!text.get()) text = OwnedHandle(AllocHandle(0));
    StatusCode status = file->Open(fsRead, 0);
    if (status != 0) return status;
    {
        // The block is locked only while the file is read into it; the lock ends with this scope,
        // before LoadText takes its own.
        HandleLock lock(text.get());
        int64_t count = length;
        if (!lock && length > 0) status = kNoMemory;
        else if (length > 0) status = file->Read(lock.data(), &count);
        // A read that delivers fewer bytes than the file's length is a failure, so no partly
        // filled text is indexed.
        if (status == 0 && count != length) status = kFsBadArgument;
    }
    // The file is closed after a failed read too, and the first error is the one reported.
    const StatusCode closed = file->Close();
    if (status == 0) status = closed;
    if (status != 0) return status;
    MemHandle h = text.release();
    status = LoadText(&h, separator);
    // LoadText sets h to 0 when it takes the block, so a handle still here was refused and has to
    // be freed.
    if (h) FreeHandle(&h);
    return status;
}

// Gives a row's record and its length in bytes; either pointer may be null. Row -1 is the header
// where there is one. Returns -3 for a row outside the table.
StatusCode CMemDataSource::GetRowSpan(int32_t row, RowRecord* record, int32_t* length) {
    if (row >= GetRowCount() || static_cast<int64_t>(row) + headerFlag_ < 0) return -3;
    if (row + headerFlag_ >= rowCount_) return -3;  // a fresh source has no header row yet
    if (!records_) return kNoMemory;
    const int32_t index = row + headerFlag_;
    if (record) *record = Record(index);
    // The length includes the line end, at which FindDelimitedField stops. The closing entry makes
    // index + 1 valid for the last row too.
    if (length) *length = records_[index + 1] - records_[index];
    return 0;
}

// The pointer given leads into the source's own text: it is not null-terminated and holds only
// until the text is changed or cleared. False means no such row or column.
bool CMemDataSource::CellBytes(int32_t row, int32_t column, const char** text, int32_t* length) {
    // As GetRowSpan, without the row's point: this is what sorting and grouping call per row.
    const int64_t index = static_cast<int64_t>(row) + headerFlag_;
    if (row >= GetRowCount() || index < 0 || index >= rowCount_ || !records_ || !bytes_) return false;
    const int32_t rowStart = records_[index];
    const int32_t span = records_[index + 1] - rowStart;
    if (span < 0) return false;
    int32_t start = 0, count = 0;
    if (!FindDelimitedField(bytes_ + rowStart, column, span, &start, &count, separator_)) return false;
    *text = reinterpret_cast<const char*>(bytes_ + rowStart + start);
    *length = count;
    return true;
}

// The kind that value already has selects what is read: empty or text gets the cell's text, signed
// gets the row's v coordinate, whatever the column. Returns -3 for a row outside, and -1 for a
// missing column, a null value or another kind.
int32_t CMemDataSource::GetCell(int32_t row, int32_t column, CTypedValue* value) {
    RowRecord record;
    int32_t span = 0;
    const StatusCode s = GetRowSpan(row, &record, &span);
    if (s != 0) return s;
    if (!value) return -1;
    const int32_t kind = value->Kind();
    if (kind < 0) return -1;
    if (kind == kValueEmpty || kind == kValueText) {
        if (!bytes_) return kNoMemory;
        int32_t start = 0, count = 0;
        if (!FindDelimitedField(bytes_ + record.start, column, span, &start, &count, separator_)) return -1;
        value->SetTextPointer(reinterpret_cast<const char*>(bytes_ + record.start + start), count);
        return 0;
    }
    if (kind == kValueSigned) {
        value->SetInt(record.v);
        return 0;
    }
    return -1;
}

int32_t CMemDataSource::CompareRows(int32_t rowA, int32_t rowB, int32_t column, int32_t) {
    const char *ta = nullptr, *tb = nullptr;
    int32_t la = 0, lb = 0;
    const bool haveA = CellBytes(rowA, column, &ta, &la);
    const bool haveB = CellBytes(rowB, column, &tb, &lb);
    // A row without the column sorts after one that has it; two such rows are equal.
    if (!haveA || !haveB) return haveA == haveB ? 0 : (haveA ? -1 : 1);
    // Empty cells come after those with text, so the order is text, empty, missing.
    if (la == 0 || lb == 0) return la == lb ? 0 : (la == 0 ? 1 : -1);
    return CompareCellText(ta, la, tb, lb);
}

// Writes a length byte followed by the characters, so name needs room for maximum + 1 bytes and
// the length can be at most 255. The name comes from the header row, or is a single character made
// from the column number.
void CMemDataSource::GetColumnName(int32_t column, unsigned char* name, int32_t maximum) {
    if (!name || maximum <= 0) return;
    if (maximum > 255) maximum = 255;
    if (headerFlag_) {
        const char* text = nullptr;
        int32_t length = 0;
        // Row -1 is the header; a column it lacks gets an empty name.
        if (!CellBytes(-1, column, &text, &length)) length = 0;
        if (length > maximum) length = maximum;
        name[0] = static_cast<unsigned char>(length);
        if (length) std::memcpy(name + 1, text, static_cast<size_t>(length));
        return;
    }
    if (column < 0) {
        name[0] = 0;
        return;
    }
    // One character, code 65 + column, written as UTF-8.
    const uint32_t code = 65u + static_cast<uint32_t>(column);
    unsigned char buffer[4];
    int n = 0;
    if (code < 0x80) {
        buffer[n++] = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        buffer[n++] = static_cast<unsigned char>(0xC0 | (code >> 6));
        buffer[n++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        buffer[n++] = static_cast<unsigned char>(0xE0 | (code >> 12));
        buffer[n++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        buffer[n++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        name[0] = 0;
        return;
    }
    // A character that does not fit whole is dropped, not cut.
    if (n > maximum) n = 0;
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, buffer, static_cast<size_t>(n));
}

// Replaces oldLength bytes at offset, which must lie within the text. It changes only the text,
// its length and bytes_; the caller has to move the row starts.
StatusCode CMemDataSource::ReplaceBytes(uint32_t offset, uint32_t oldLength, const char* bytes, uint32_t newLength) {
    const uint64_t total = static_cast<uint64_t>(textLength_) - oldLength + newLength;
    if (total >= kTextLimit) return kNoMemory;
    if (!text_) {
        // The text taken as a string.
        try {
            ownedText_.replace(offset, oldLength, bytes ? bytes : "", newLength);
        } catch (const std::bad_alloc&) {
            return kNoMemory;
        }
        // The string may have moved to other memory, so the pointer is fetched again.
        bytes_ = reinterpret_cast<uint8_t*>(ownedText_.data());
        textLength_ = static_cast<uint32_t>(total);
        return 0;
    }
    const uint32_t tail = textLength_ - offset - oldLength;
    // Growing comes before the tail moves, since there is no room for it yet; shrinking comes
    // after, or the end of the tail would be lost.
    if (newLength > oldLength) {
        // Grow first; a failed grow leaves the text as it was.
        UnlockHandle(text_);
        bytes_ = nullptr;
        const StatusCode s = ResizeHandle(text_, static_cast<uint32_t>(total));
        bytes_ = static_cast<uint8_t*>(LockHandle(text_));
        if (s != 0 || !bytes_) return kNoMemory;
    }
    // The ranges may overlap, hence memmove. When 2 bytes at offset 0 of a 5-byte text become 3,
    // the tail of 3 bytes moves from 2 to 3 and then the new bytes go in.
    std::memmove(bytes_ + offset + newLength, bytes_ + offset + oldLength, tail);
    if (newLength) std::memcpy(bytes_ + offset, bytes, newLength);
    if (newLength < oldLength) {
        UnlockHandle(text_);
        ResizeHandle(text_, static_cast<uint32_t>(total));  // a failed shrink only wastes the tail
        bytes_ = static_cast<uint8_t*>(LockHandle(text_));
        if (!bytes_) return kNoMemory;
    }
    textLength_ = static_cast<uint32_t>(total);
    return 0;
}

// Runs through rowCount_ inclusive, so that the closing entry follows the text's new length.
void CMemDataSource::ShiftRowOffsets(int32_t firstRecord, int32_t difference) {
    for (int32_t i = firstRecord; i <= rowCount_; ++i) records_[i] += difference;
}

// A text value replaces the cell's bytes in place, between the quotes if it has them; a signed
// value sets the row's v coordinate, whatever the column. Other kinds and a null value give -2.
int32_t CMemDataSource::SetCell(int32_t row, int32_t column, const CTypedValue* value) {
    if (!value) return -2;
    if (value->Kind() == kValueText) {
        RowRecord record;
        int32_t span = 0;
        const StatusCode s = GetRowSpan(row, &record, &span);
        if (s != 0) return s;
        if (!bytes_) return kNoMemory;
        int32_t start = 0, count = 0;
        if (!FindDelimitedField(bytes_ + record.start, column, span, &start, &count, separator_)) return -1;
        int32_t newLength = 0;
        const char* text = value->GetTextPointer(&newLength);
        if (newLength < 0 || (!text && newLength > 0)) return -1;
        const StatusCode r = ReplaceBytes(static_cast<uint32_t>(record.start + start), static_cast<uint32_t>(count),
                                          text, static_cast<uint32_t>(newLength));
        if (r != 0) return r;
        // The row's own start stays, as the change lies behind it. With starts 0, 4, 7, putting 4
        // bytes in place of 1 in row 0 gives 0, 7, 10.
        ShiftRowOffsets(row + headerFlag_ + 1, newLength - count);
        return 0;
    }
    if (value->Kind() == kValueSigned) {
        // Unlike the text branch, this one does not accept -1, so the header's point cannot be
        // set.
        if (row < 0 || row >= GetRowCount()) return -3;
        if (!records_) return kNoMemory;
        Points()[row + headerFlag_].v = value->IntValue();
        return 0;
    }
    return -2;
}

// Either pointer may be null, and the header's point can be read with row -1 where there is a
// header.
StatusCode CMemDataSource::GetRowPoint(int32_t row, int32_t* h, int32_t* v) {
    RowRecord record;
    const StatusCode s = GetRowSpan(row, &record, nullptr);
    if (s != 0) return s;
    if (h) *h = record.h;
    if (v) *v = record.v;
    return 0;
}

StatusCode CMemDataSource::SetRowPoint(int32_t row, int32_t h, int32_t v) {
    if (row < 0 || row >= GetRowCount()) return -3;
    if (!records_) return kNoMemory;
    // The first change creates the table for all records, after which Record reads the points from
    // there.
    Point* points = Points();
    points[row + headerFlag_].h = h;
    points[row + headerFlag_].v = v;
    return 0;
}
