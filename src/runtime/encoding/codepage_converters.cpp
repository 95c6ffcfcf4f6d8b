// Converter nodes, the converter list, and the Unicode mapping tables with their loaders, including
// the tables the framework builds from its own code-page data.
#include "runtime/encoding/codepage_converters.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/encoding/east_asian_converter.h"
#include "runtime/encoding/normalisation.h"
#include "runtime/encoding/unicode_tables.h"
#include "runtime/resource_hooks.h"

namespace {
// Null means there are no resources to list, so ListIds returns nothing and a load is left with
// the ASCII pair and, when enabled, the built-in tables.
ResourceIdLister gLister = nullptr;
// Read by LoadUnicodeMapTables alone, so a change takes effect at the next load and leaves the
// tables already in memory as they are.
bool gUseBuiltIn = true;

// A lister that reports failure may have filled part of the vector, so the partial list is dropped
// and the caller sees an empty one.
std::vector<int16_t> ListIds(FourCC type) {
    std::vector<int16_t> ids;
    if (gLister != nullptr && !gLister(type, &ids)) ids.clear();
    return ids;
}

// Resource data is big-endian whatever the machine is, and building values byte by byte also
// allows unaligned pointers. Neither helper checks lengths; the callers do that first.
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

// Turns the two indirect modes into the default line end of one side's code page; other modes pass
// through unchanged.
int ResolveMode(int mode, uint16_t source, uint16_t target) {
    if (mode == kLineEndSource) return GetDefaultLineEndMode(source);
    if (mode == kLineEndTarget) return GetDefaultLineEndMode(target);
    return mode;
}
}  // namespace

// Hands back the former lister so that a caller can put it back afterwards.
ResourceIdLister SetEncodingResourceLister(ResourceIdLister lister) {
    ResourceIdLister previous = gLister;
    gLister = lister;
    return previous;
}

void UseBuiltInCodePageTables(bool use) { gUseBuiltIn = use; }
bool BuiltInCodePageTablesUsed() { return gUseBuiltIn; }

// ---------------------------------------------------------------- nodes

uint32_t ConvertLineEnds(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen, int mode,
                         const uint8_t* table) {
    // dstLen is the room on entry and the bytes written on return, while the function result is
    // the bytes consumed. With mode LF, "a\r\nb" and enough room give a result of 4 and a written
    // length of 3.
    uint32_t cap = *dstLen;
    uint32_t i = 0, out = 0;
    while (i < len && out < cap) {
        uint8_t b = src[i];
        if (b != '\r' && b != '\n') {
            // The table applies to ordinary bytes only. CR and LF are recognised in the source and
            // written as such, so a table entry for them has no effect here.
            dst[out++] = table ? table[b] : b;
            ++i;
            continue;
        }
        // CR followed by LF is one break of two bytes. The pair is seen only when both bytes are
        // in this block, so a CR at the very end counts as a break of its own.
        uint32_t used = (b == '\r' && i + 1 < len && src[i + 1] == '\n') ? 2 : 1;
        if (mode == kLineEndCR || mode == kLineEndLF) {
            dst[out++] = mode == kLineEndCR ? '\r' : '\n';
        } else if (mode == kLineEndCRLF) {
            // A CRLF is written whole or not at all. With room for 2 bytes, "a\r\n" writes just
            // the "a" and returns 1, and the next call starts again at the break, since i has not
            // moved past it.
            if (cap - out < 2) break;
            dst[out++] = '\r';
            dst[out++] = '\n';
        }
        i += used;
    }
    *dstLen = out;
    return i;
}

int CCodePageConverter::Init(uint16_t cp) {
    sourceCodePage = targetCodePage = cp;
    return 0;
}

// This base version handles identical code pages only. Where it returns 0 early, *dstLen still
// holds the room the caller passed in, so the result has to be checked before the length is used.
uint32_t CCodePageConverter::Convert(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen, int mode) {
    if (src == nullptr || dst == nullptr || dstLen == nullptr || len == 0 || *dstLen == 0) return 0;
    if (sourceCodePage != targetCodePage) return 0;
    if (mode == kLineEndNone) {
        uint32_t n = std::min(len, *dstLen);
        // memmove rather than memcpy, because the two buffers may overlap.
        if (src != dst) memmove(dst, src, n);
        *dstLen = n;
        return n;
    }
    return ConvertLineEnds(src, len, dst, dstLen, ResolveMode(mode, sourceCodePage, targetCodePage));
}

int CTableCodePageConverter::LoadFromResource(FourCC type, int16_t id) {
    std::vector<uint8_t> bytes;
    if (!HookedResource(type, id, &bytes)) return -1;
    return LoadFromBytes(bytes);
}

// The layout is a 16-bit source code page, a 16-bit target code page and 256 mapped bytes, 260 in
// total; further bytes are ignored. Nothing is changed when the data is too short.
int CTableCodePageConverter::LoadFromBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 260) return -1;
    sourceCodePage = Be16(bytes.data());
    targetCodePage = Be16(bytes.data() + 2);
    memcpy(table, bytes.data() + 4, 256);
    loaded = 1;
    return 0;
}

uint32_t CTableCodePageConverter::Convert(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen,
                                          int mode) {
    if (!loaded) return 0;
    // With equal code pages the 256-byte table is not applied, and the base class just copies or
    // changes line ends.
    if (sourceCodePage == targetCodePage) return CCodePageConverter::Convert(src, len, dst, dstLen, mode);
    if (src == nullptr || dst == nullptr || dstLen == nullptr || len == 0 || *dstLen == 0) return 0;
    if (mode == kLineEndNone) {
        uint32_t n = std::min(len, *dstLen);
        for (uint32_t i = 0; i < n; ++i) dst[i] = table[src[i]];
        *dstLen = n;
        return n;
    }
    return ConvertLineEnds(src, len, dst, dstLen, ResolveMode(mode, sourceCodePage, targetCodePage), table);
}

// ---------------------------------------------------------------- the list

CCodePageList::~CCodePageList() { Dispose(); }

// The list takes ownership of the node, and Clear deletes it. The sorted vector is not updated
// here; Build fills it once all nodes are in.
void CCodePageList::Append(CCodePageConverter* node) {
    node->next = nullptr;
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    ++count;
}

int CCodePageList::Clear() {
    // The next pointer is read before the delete, since the node is gone afterwards.
    for (CCodePageConverter* n = head; n != nullptr;) {
        CCodePageConverter* next = n->next;
        delete n;
        n = next;
    }
    head = tail = nullptr;
    count = 0;
    // sorted holds plain pointers to the nodes just deleted, so it has to be emptied together with
    // the list.
    sorted.clear();
    return 0;
}

// The mapping tables are shared by the whole process, not owned by one list, so disposing of a
// list also ends the tables for everyone else. Clear leaves them alone.
void CCodePageList::Dispose() {
    Clear();
    FreeUnicodeMapTables();
}

int CCodePageList::AddCodePage(uint16_t cp) {
    CCodePageConverter* node = nullptr;
    // Single-byte and Unicode code pages need no knowledge of lead bytes for an identity copy, so
    // the plain node will do. The remaining multi-byte ones get the East Asian converter with the
    // same code page on both sides.
    if (!IsMultiByteCodePage(cp) || IsUnicodeCodePage(cp)) {
        node = new (std::nothrow) CCodePageConverter();
        if (node == nullptr || node->Init(cp) != 0) {
            delete node;
            return -1;
        }
    } else {
        auto* ea = new (std::nothrow) CEastAsianConverter();
        if (ea == nullptr || ea->Init(cp, cp) != 0) {
            delete ea;
            return -1;
        }
        node = ea;
    }
    Append(node);
    return 0;
}

// Places the node right after the first one whose source is this node's target, normally the
// identity node of that target. A second table with the same target goes in front of the first.
// Without a match the node goes to the end.
int CCodePageList::AddTableConverter(FourCC type, int16_t id) {
    auto* node = new (std::nothrow) CTableCodePageConverter();
    if (node == nullptr) return -1;
    if (node->LoadFromResource(type, id) != 0) {
        delete node;
        return -1;
    }
    if (head == nullptr) {
        Append(node);
        return 0;
    }
    for (CCodePageConverter* n = head; n != nullptr; n = n->next) {
        if (n->sourceCodePage == node->targetCodePage) {
            node->next = n->next;
            n->next = node;
            // The new node may now be the last one; a stale tail would make the next Append cut it
            // off the list.
            if (tail == n) tail = node;
            ++count;
            return 0;
        }
    }
    Append(node);
    return 0;
}

int CCodePageList::AddConverterPair(uint16_t source, uint16_t target) {
    auto* node = new (std::nothrow) CEastAsianConverter();
    if (node == nullptr || node->Init(source, target) != 0) {
        delete node;
        return -1;
    }
    Append(node);
    return 0;
}

int CCodePageList::AddSystemCodePages() {
    // The platform's supported code pages; a code page needs a specific font character set to get
    // an identity node (there is no font test here: every character set is available).
    for (uint16_t cp : SystemCodePages()) {
        if (!IsValidCodePage(cp)) continue;
        if (ClassifyCodePage(cp) == 1) continue;
        // The result is ignored on purpose of the loop's shape: a code page whose node cannot be
        // made is left out and the others still get theirs.
        AddCodePage(cp);
    }
    return 0;
}

int CCodePageList::AddFixedPairs() {
    // Each ordered pair within the Japanese, Chinese and Korean groups, except that 20014 occurs
    // as a target and never as a source.
    static const uint16_t kPairs[27][2] = {
        {932, 10001}, {932, 20002}, {932, 20001}, {10001, 932}, {10001, 20002}, {10001, 20001},
        {20001, 932}, {20001, 10001}, {20001, 20002}, {20002, 932}, {20002, 10001}, {20002, 20001},
        {936, 10025}, {936, 20004}, {936, 20014}, {10025, 936}, {10025, 20004}, {10025, 20014},
        {20004, 936}, {20004, 10025}, {20004, 20014}, {949, 10003}, {949, 20003}, {10003, 949},
        {10003, 20003}, {20003, 10003}, {20003, 949}};
    for (const auto& pair : kPairs) {
        int r = AddConverterPair(pair[0], pair[1]);
        // Stops at the first pair that fails; pairs added before it stay in the list. Build does
        // not look at the result.
        if (r != 0) return r;
    }
    return 0;
}

// Orders by family rank of the target, then identity nodes before real conversions, then target
// and source numbers. FindNativeCodePage takes the first match in this order, so within one family
// a code page with an identity node is its own native code page.
int CompareConverters(const CCodePageConverter* a, const CCodePageConverter* b) {
    int ra = CodePageFamilyRank(a->targetCodePage), rb = CodePageFamilyRank(b->targetCodePage);
    if (ra != rb) return ra < rb ? -1 : 1;
    bool ia = a->sourceCodePage == a->targetCodePage, ib = b->sourceCodePage == b->targetCodePage;
    if (ia != ib) return ia ? -1 : 1;
    if (a->targetCodePage != b->targetCodePage) return a->targetCodePage < b->targetCodePage ? -1 : 1;
    if (a->sourceCodePage != b->sourceCodePage) return a->sourceCodePage < b->sourceCodePage ? -1 : 1;
    return 0;
}

int CCodePageList::Build() {
    Clear();
    if (AddSystemCodePages() != 0) return -1;
    // Table nodes come after the identity nodes because AddTableConverter looks for the node of
    // its target to sit behind. A resource that cannot be loaded is skipped.
    for (int16_t id : ListIds(kCharsetTableType)) AddTableConverter(kCharsetTableType, id);
    AddFixedPairs();
    if (count > 0) {
        sorted.clear();
        // The sorted vector is a second view of the same nodes. FindConverter may later reorder
        // the linked list, and this order stays as it is.
        for (CCodePageConverter* n = head; n != nullptr; n = n->next) sorted.push_back(n);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CCodePageConverter* a, const CCodePageConverter* b) {
                             return CompareConverters(a, b) < 0;
                         });
    }
    int r = LoadUnicodeMapTables();
    // With sorted empty, FindNativeCodePage returns its argument. The nodes themselves remain in
    // the list.
    if (r != 0) sorted.clear();
    return r;
}

uint16_t CCodePageList::FindNativeCodePage(uint16_t cp) const {
    for (const CCodePageConverter* n : sorted)
        if (n->sourceCodePage == cp) return n->targetCodePage;
    return cp;
}

// Moves the node it finds to the front, so repeated lookups of the same pair end quickly. It
// therefore changes the list, and a caller must not be walking head and next at the same time.
CCodePageConverter* CCodePageList::FindConverter(uint16_t source, uint16_t target) {
    CCodePageConverter* prev = nullptr;
    for (CCodePageConverter* n = head; n != nullptr; prev = n, n = n->next) {
        if (n->sourceCodePage != source || n->targetCodePage != target) continue;
        if (prev != nullptr) {
            prev->next = n->next;
            // When the last node moves to the front, its predecessor becomes the tail. This must
            // happen before n->next is overwritten and keeps Append working.
            if (tail == n) tail = prev;
            n->next = head;
            head = n;
        }
        return n;
    }
    return nullptr;
}

// ---------------------------------------------------------------- mapping tables

uint32_t JisToShiftJis(uint32_t jis) {
    uint32_t j1 = (jis >> 8) & 0xFF, j2 = jis & 0xFF;
    // Rows from 0x5F up continue at lead 0xE0, jumping over 0xA0-0xDF, which Shift-JIS uses for
    // single-byte katakana. Row 0x5E still gives 0x2F + 0x70 = 0x9F.
    uint32_t s1 = (j1 + 1) / 2 + (j1 < 0x5F ? 0x70 : 0xB0);
    // The extra 1 from 0x60 on skips trail byte 0x7F: 0x5F becomes 0x7E and 0x60 becomes 0x80.
    uint32_t s2 = (j1 & 1) ? (j2 < 0x60 ? j2 + 0x1F : j2 + 0x20) : j2 + 0x7E;
    return (s1 << 8) | s2;
}

// The inverse of JisToShiftJis. It starts from the even row of the lead byte and steps back one
// when the trail is below 0x9F: 0x819F gives 0x2221, 0x8140 gives 0x2121. Lead bytes from 0xF0 up
// give rows above 0x7E, outside the JIS range, so callers must check the result where that
// matters.
uint32_t ShiftJisToJis(uint32_t sjis) {
    uint32_t s1 = (sjis >> 8) & 0xFF, s2 = sjis & 0xFF;
    uint32_t j1 = 2 * (s1 < 0xA0 ? s1 - 0x70 : s1 - 0xB0);
    uint32_t j2;
    if (s2 >= 0x9F) {
        j2 = s2 - 0x7E;
    } else {
        j1 -= 1;
        j2 = s2 < 0x80 ? s2 - 0x1F : s2 - 0x20;
    }
    return ((j1 & 0xFF) << 8) | (j2 & 0xFF);
}

// The base class is a table that cannot be loaded and maps every code to the replacement code; the
// subclasses supply the real behaviour.
bool CUnicodeMapTable::Load(const uint8_t*, size_t) { return false; }
bool CUnicodeMapTable::Prepare() { return true; }
uint32_t CUnicodeMapTable::Map(uint32_t) { return kReplacementCode; }

namespace {

// 0x0000-0x0002: an array of 16-bit values.
class CArrayMapTable : public CUnicodeMapTable {
public:
    bool Load(const uint8_t* data, size_t length) override {
        values_.clear();
        // No data is a valid empty table, not an error. An odd byte at the end is ignored by the
        // loop below.
        if (data == nullptr) return true;
        for (size_t i = 0; i + 1 < length; i += 2) values_.push_back(Be16(data + i));
        return true;
    }
    uint32_t Map(uint32_t code) override {
        uint32_t index;
        // Type 0x0000 stores the upper half alone, so code 233 reads index 105. Type 0x0001 covers
        // codes 0-127 and 0x0002 covers 0-255, both indexed directly. An array shorter than its
        // type allows gives the replacement code for the codes it lacks.
        if (tableType == 0x0000) {
            if (code < 128) return code;
            if (code > 255) return kReplacementCode;
            index = code - 128;
        } else {
            if (code >= (tableType == 0x0001 ? 128u : 256u)) return kReplacementCode;
            index = code;
        }
        return index < values_.size() ? values_[index] : kReplacementCode;
    }

private:
    std::vector<uint16_t> values_;
};

// Codes 0-127 to themselves (the built-in ASCII tables).
class CAsciiMapTable : public CUnicodeMapTable {
public:
    bool Load(const uint8_t*, size_t) override { return true; }
    uint32_t Map(uint32_t code) override { return code < 128 ? code : kReplacementCode; }
};

// Chained types look their secondary table up lazily; a cycle of secondaries stops here.
class CChainedBase : public CUnicodeMapTable {
public:
    bool Prepare() override {
        if (!IsChained()) return true;
        if (secondary != nullptr) return true;
        // Looking up the secondary prepares that table too, which may lead back here. The flag
        // ends this recursion; the outer call still completes and sets its own pointer.
        if (preparing_) return false;
        preparing_ = true;
        CUnicodeMapTable* found =
            IsFromUnicode() ? FindFromUnicodeTable(secondaryCodePage) : FindToUnicodeTable(secondaryCodePage);
        preparing_ = false;
        // A table that names its own code page as secondary would only ask itself again.
        if (found == this) found = nullptr;
        secondary = found;
        return secondary != nullptr;
    }

protected:
    bool IsChained() const {
        uint32_t t = tableType & 0x7FFF;
        return t == 0x0008 || t == 0x0009 || t == 0x000A;
    }
    // Two tables may still point at each other after Prepare. inSecondary_ breaks that loop while
    // mapping: when the chain comes back to a table already waiting for an answer, it returns the
    // replacement code. The flag also means a table must not be used from two threads at once.
    uint32_t Secondary(uint32_t code) {
        if (secondary == nullptr) Prepare();
        if (secondary == nullptr || inSecondary_) return kReplacementCode;
        inSecondary_ = true;
        uint32_t r = secondary->Map(code);
        inSecondary_ = false;
        return r;
    }
    // Reads the secondary code page in front of a chained table's data.
    bool SplitChained(const uint8_t** data, size_t* length) {
        if (!IsChained()) return true;
        if (*data == nullptr || *length < 2) return false;
        secondaryCodePage = Be16(*data);
        *data += 2;
        *length -= 2;
        // The result is ignored because the secondary may not be loaded yet; Secondary tries again
        // when a code needs it.
        Prepare();
        return true;
    }

private:
    bool preparing_ = false;
    bool inSecondary_ = false;
};

// 0x0003, 0x0004, 0x0006 (and the chained 0x0008-0x000A): a first array plus page records.
class CPagedMapTable : public CChainedBase {
public:
    bool Load(const uint8_t* data, size_t length) override {
        first_.clear();
        pageIndex_.clear();
        pages_.clear();
        lowestCode = highestCode = firstPage = lastPage = 0;
        if (!SplitChained(&data, &length)) return false;
        if (data == nullptr || length == 0) return true;
        uint32_t base = Base();
        bool wide = Base() == 0x0006;
        size_t firstCount = base == 0x0003 ? 128 : base == 0x0004 ? 256 : 0;
        // A record is a page number followed by 128 values, all of one width: 2 + 256 bytes, or 4
        // + 512 for type 0x0006.
        size_t recordSize = wide ? 516 : 258;
        // The data must be exactly the first array plus whole records. The length test comes first
        // so that the unsigned subtraction cannot wrap.
        if (length < firstCount * 2 || (length - firstCount * 2) % recordSize != 0) return false;
        if (wide && length == 0) return false;
        for (size_t i = 0; i < firstCount; ++i) first_.push_back(Be16(data + 2 * i));
        const uint8_t* recs = data + firstCount * 2;
        size_t n = (length - firstCount * 2) / recordSize;
        if (wide && n == 0) return false;
        if (n == 0) return true;
        auto word = [&](const uint8_t* p) -> uint32_t { return wide ? Be32(p) : Be16(p); };
        size_t ws = wide ? 4 : 2;
        // The first and last records are taken as the bounds of the whole table, so records have
        // to be in ascending page order.
        firstPage = word(recs);
        lastPage = word(recs + (n - 1) * recordSize);
        lowestCode = firstPage * 128;
        const uint8_t* lastRec = recs + (n - 1) * recordSize;
        uint32_t lastIndex = 0;
        // Finds the last value in use on the last page, so that highestCode is exact. A last page
        // of 258 with its last non-zero value at 5 gives 258 * 128 + 5 = 33029.
        for (uint32_t i = 0; i < 128; ++i)
            if (word(lastRec + ws * (i + 1)) != 0) lastIndex = i;
        highestCode = lastPage * 128 + lastIndex;
        // With such bounds no page index is built. The table still loads, and its first array
        // stays usable while page lookups find nothing.
        if (lastPage < firstPage || lastPage - firstPage > 0x10000) return true;
        // The index has one entry for each page between the bounds, and -1 marks a page without a
        // record, so gaps cost four bytes and not 128 values.
        pageIndex_.assign(lastPage - firstPage + 1, -1);
        uint32_t nextAllowed = firstPage;
        for (size_t r = 0; r < n; ++r) {
            const uint8_t* rec = recs + r * recordSize;
            uint32_t page = word(rec);
            if (page < nextAllowed || page > lastPage) continue;  // out of order: not used
            pageIndex_[page - firstPage] = int32_t(pages_.size() / 128);
            for (uint32_t i = 0; i < 128; ++i) pages_.push_back(word(rec + ws * (i + 1)));
            nextAllowed = page + 1;
        }
        return true;
    }

    uint32_t Map(uint32_t code) override {
        uint32_t base = Base();
        uint32_t r;
        if (base == 0x0006) {
            // Zero stands for "no mapping" in the pages, so code 0 has to be answered before the
            // lookup.
            if (code == 0) return 0;
            r = PageValue(code);
            // Type 0x0006 has no first array, so codes below 128 that the pages do not map stand
            // for themselves.
            if (r == 0) r = code < 128 ? code : kReplacementCode;
        } else if (base == 0x0003 && code < 128) {
            r = code;
        } else if (code < 256) {
            // Below 256 the first array decides alone; page records 0 and 1 are not consulted for
            // types 0x0003 and 0x0004.
            size_t i = base == 0x0003 ? code - 128 : code;
            r = i < first_.size() && first_[i] != 0 ? first_[i] : kReplacementCode;
        } else {
            r = PageValue(code);
            if (r == 0) r = kReplacementCode;
        }
        if (r == kReplacementCode && IsChained()) {
            uint32_t t = tableType & 0x7FFF;
            // Type 0x000A takes Shift-JIS codes, but its secondary is indexed by JIS codes, so
            // 0x8140 is asked for as 0x2121. Lower codes are passed on unchanged.
            if (t == 0x000A && code > 0x8000) return Secondary(ShiftJisToJis(code));
            return Secondary(code);
        }
        return r;
    }

private:
    // Reduces a chained type to the plain layout that its own data has: 0x0008 and 0x000A are laid
    // out like 0x0004, 0x0009 like 0x0006.
    uint32_t Base() const {
        uint32_t t = tableType & 0x7FFF;
        return t == 0x0008 || t == 0x000A ? 0x0004 : t == 0x0009 ? 0x0006 : t;
    }
    // Returns 0 for a code outside the bounds, on an absent page or without a mapping; Map decides
    // what that becomes.
    uint32_t PageValue(uint32_t code) const {
        if (pageIndex_.empty() || code < lowestCode || code > highestCode) return 0;
        uint32_t page = code / 128;
        if (page < firstPage || page - firstPage >= pageIndex_.size()) return 0;
        int32_t at = pageIndex_[page - firstPage];
        return at < 0 ? 0 : pages_[size_t(at) * 128 + code % 128];
    }

    std::vector<uint16_t> first_;
    std::vector<int32_t> pageIndex_;
    std::vector<uint32_t> pages_;
};

// 0x8000-0x8006 (and the chained 0x8008-0x800A): run records of 16 values.
class CRunMapTable : public CChainedBase {
public:
    bool Load(const uint8_t* data, size_t length) override {
        pageIndex_.clear();
        pages_.clear();
        lowestCode = highestCode = 0;
        if (!SplitChained(&data, &length)) return false;
        if (data == nullptr || length == 0) return true;
        uint32_t base = Base();
        // Values are bytes for 0x8000-0x8002, 32-bit for 0x8006 and 16-bit otherwise. With the
        // start field a record is 18, 68 or 34 bytes.
        size_t ws = base == 0x8000 || base == 0x8001 || base == 0x8002 ? 1 : base == 0x8006 ? 4 : 2;
        size_t startSize = base == 0x8006 ? 4 : 2;
        size_t recordSize = startSize + 16 * ws;
        if (length % recordSize != 0) return false;
        size_t n = length / recordSize;
        auto value = [&](const uint8_t* p) -> uint32_t { return ws == 1 ? *p : ws == 2 ? Be16(p) : Be32(p); };
        auto start = [&](const uint8_t* p) -> uint32_t { return startSize == 4 ? Be32(p) : Be16(p); };
        const uint8_t* lastRec = data + (n - 1) * recordSize;
        uint32_t lastIndex = 0;
        for (uint32_t i = 0; i < 16; ++i)
            if (value(lastRec + startSize + ws * i) != 0) lastIndex = i;
        // The start field counts in runs of 16 codes, so it is multiplied by 16. A 32-bit start
        // could overflow there, hence the 64-bit arithmetic up to the range check.
        uint64_t highest = uint64_t(start(lastRec)) * 16 + lastIndex;
        if (highest > 0x7FFFFFFF) return false;
        highestCode = uint32_t(highest);
        if (base == 0x8006) lowestCode = start(data) * 16;
        uint32_t lastPageNo;
        // Limits the page index that is about to be allocated, since its size comes straight from
        // the data.
        if (!PageOf(highestCode, &lastPageNo) || lastPageNo > 0x20000) return false;
        pageIndex_.assign(size_t(lastPageNo) + 1, -1);
        for (size_t r = 0; r < n; ++r) {
            const uint8_t* rec = data + r * recordSize;
            uint64_t firstCode = uint64_t(start(rec)) * 16;
            // The last record fixed highestCode and the index size, so a record that starts beyond
            // it makes the whole table invalid. Records before the last may otherwise come in any
            // order.
            if (firstCode > highestCode) return false;
            if ((base == 0x8000 || base == 0x8003) && firstCode < 128) return false;
            if (base == 0x8006 && firstCode < lowestCode) return false;
            uint32_t page;
            if (!PageOf(uint32_t(firstCode), &page) || page >= pageIndex_.size()) return false;
            // Eight runs share a page of 128 values. The page is created zeroed by its first run,
            // so runs that never come read as unmapped.
            if (pageIndex_[page] < 0) {
                pageIndex_[page] = int32_t(pages_.size() / 128);
                pages_.resize(pages_.size() + 128, 0);
            }
            // Taken after the resize, which may move the storage. A start is a multiple of 16, so
            // the 16 values cannot cross the end of the page.
            uint32_t* dst = &pages_[size_t(pageIndex_[page]) * 128 + (firstCode % 128)];
            for (uint32_t i = 0; i < 16; ++i) dst[i] = value(rec + startSize + ws * i);
        }
        return true;
    }

    uint32_t Map(uint32_t code) override {
        uint32_t base = Base();
        uint32_t r;
        // These two types do not store ASCII at all; Load rejects records for it.
        if ((base == 0x8000 || base == 0x8003) && code < 128) return code;
        if (base != 0x8000 && base != 0x8003 && code == 0) return 0;
        if (code > highestCode || pageIndex_.empty()) {
            r = 0;
        } else {
            r = Stored(code);
        }
        if (r == 0) r = (base == 0x8006 && code < 128) ? code : kReplacementCode;
        uint32_t t = tableType & 0x7FFF;
        if (r == kReplacementCode && IsChained()) r = Secondary(code);
        // The 0x800A data and its secondary give JIS codes, while the caller expects Shift-JIS.
        // Converting here, after the secondary lookup, covers both sources: 0x2121 becomes 0x8140.
        // Single-byte results lie below 0x2000 and pass through.
        if (t == 0x000A && r >= 0x2000 && r <= 0x7FFF) r = JisToShiftJis(r);
        return r;
    }

private:
    uint32_t Base() const {
        uint32_t t = tableType & 0x7FFF;
        return 0x8000 | (t == 0x0008 || t == 0x000A ? 0x0004 : t == 0x0009 ? 0x0006 : t);
    }
    // Numbers the pages so that the index starts at the first code that can be stored. For 0x8000
    // and 0x8003 code 233 is page 0, as 0-127 have none; for 0x8006 pages count from the page of
    // lowestCode. Load and Stored both use it, so they must agree. False means the code has no
    // page.
    bool PageOf(uint32_t code, uint32_t* page) const {
        uint32_t base = Base();
        if (base == 0x8000 || base == 0x8003) {
            if (code < 128) return false;
            *page = code / 128 - 1;
        } else if (base == 0x8006) {
            if (code < lowestCode) return false;
            *page = code / 128 - lowestCode / 128;
        } else {
            *page = code / 128;
        }
        return true;
    }
    uint32_t Stored(uint32_t code) const {
        uint32_t page;
        if (!PageOf(code, &page) || page >= pageIndex_.size()) return 0;
        int32_t at = pageIndex_[page];
        return at < 0 ? 0 : pages_[size_t(at) * 128 + code % 128];
    }

    std::vector<int32_t> pageIndex_;
    std::vector<uint32_t> pages_;
};

struct TableArray {
    std::vector<std::unique_ptr<CUnicodeMapTable>> tables;
    // The most tables the array may hold, set by LoadUnicodeMapTables; the functions that add
    // tables refuse beyond it.
    size_t capacity = 0;
    // Set while a set of tables is loaded. LoadUnicodeMapTableBytes does nothing without it.
    bool exists = false;
};
// Never destroyed: a converter list freed late at exit still clears it safely.
TableArray& gTables = *new TableArray();

// Defaults until the first LoadUnicodeMapTables, which replaces one of the two with the current
// code page.
uint16_t gPreferredMultiByte = 932;
uint16_t gPreferredSingleByte = 1252;
bool gPrefersMultiByte = false;

// The sort order of the array: tables to Unicode first, then those from Unicode, each by code
// page. SortTables and the binary search in FindTable have to use the same order.
bool TableLess(const CUnicodeMapTable* a, bool fromB, uint16_t cpB) {
    bool fromA = a->IsFromUnicode();
    if (fromA != fromB) return !fromA;
    return a->codePage < cpB;
}

// Needs the array in TableLess order. The 0 passed to lower_bound is a placeholder, since the
// wanted key is captured by the lambda. Among equal keys the first one wins. A table is prepared
// when found, so a lazy one is built here. The pointer is valid until the tables are freed or
// loaded again.
CUnicodeMapTable* FindTable(bool fromUnicode, uint16_t cp) {
    auto& t = gTables.tables;
    auto it = std::lower_bound(t.begin(), t.end(), 0, [&](const std::unique_ptr<CUnicodeMapTable>& e, int) {
        return TableLess(e.get(), fromUnicode, cp);
    });
    if (it == t.end() || (*it)->IsFromUnicode() != fromUnicode || (*it)->codePage != cp) return nullptr;
    (*it)->Prepare();
    return it->get();
}

// A linear scan, because it runs while tables are still being added and the array is not yet
// sorted.
bool HasTableInArray(bool fromUnicode, uint16_t cp) {
    for (auto& t : gTables.tables)
        if (t->IsFromUnicode() == fromUnicode && t->codePage == cp) return true;
    return false;
}

// ---- the framework's own tables, built into 'CHUC' form and loaded like resources

// Run records (16-bit start, 16 values) of a Unicode-to-code map.
std::vector<uint8_t> RunRecords(const std::map<uint32_t, uint32_t>& fromUnicode, int valueSize, uint32_t minCode) {
    std::vector<uint8_t> out;
    // Starts at the first code in use, then skips to the next run that has one, so empty runs
    // produce no record. Code 0x20AC goes into the record with start 0x20A as value 12. The
    // ascending order matters, as the loader takes its upper bound from the last record.
    auto it = fromUnicode.lower_bound(minCode);
    while (it != fromUnicode.end()) {
        uint32_t s = it->first / 16;
        Put16(out, s);
        for (uint32_t i = 0; i < 16; ++i) {
            auto f = fromUnicode.find(s * 16 + i);
            uint32_t v = f == fromUnicode.end() ? 0 : f->second;
            if (valueSize == 1) out.push_back(uint8_t(v));
            else Put16(out, v);
        }
        it = fromUnicode.lower_bound((s + 1) * 16);
    }
    return out;
}

// Page records (16-bit page, 128 values) of a code-to-Unicode map for codes 256 and up.
std::vector<uint8_t> PageRecords(const std::map<uint32_t, uint32_t>& toUnicode) {
    std::vector<uint8_t> out;
    // Codes below 256 belong to the first array that ToUnicodeData writes in front of these
    // records.
    auto it = toUnicode.lower_bound(256);
    while (it != toUnicode.end()) {
        uint32_t page = it->first / 128;
        Put16(out, page);
        for (uint32_t i = 0; i < 128; ++i) {
            auto f = toUnicode.find(page * 128 + i);
            Put16(out, f == toUnicode.end() ? 0 : f->second);
        }
        it = toUnicode.lower_bound((page + 1) * 128);
    }
    return out;
}

// The data of a single-byte table's pair: to Unicode (fromUnicode false) or from it.
std::vector<uint8_t> SingleByteData(const SingleByteTable& t, bool fromUnicode) {
    int n = t.lowHalfIsAscii ? 128 : 256;
    int offset = t.lowHalfIsAscii ? 128 : 0;
    std::vector<uint8_t> toData;
    std::map<uint32_t, uint32_t> from;
    for (int i = 0; i < n; ++i) {
        uint32_t u = t.values[i];
        int byte = offset + i;
        // Bytes the code page leaves undefined read as the replacement code.
        if (!fromUnicode) Put16(toData, (u == 0 && byte != 0) ? kReplacementCode : u);
        else if (u != 0 && from.find(u) == from.end()) from[u] = uint32_t(byte);
    }
    // With an ASCII low half the records must start at 128, since CRunMapTable refuses lower ones
    // for type 0x8000. Otherwise 1 is enough, as code 0 maps to 0 without data.
    return fromUnicode ? RunRecords(from, 1, t.lowHalfIsAscii ? 128 : 1) : toData;
}

// A table of the framework's own data, built from it on first use: most runs convert with one or
// two of the forty-odd code pages, and building them all was a fifth of a quiet start-up.
class CLazyMapTable : public CUnicodeMapTable {
public:
    // The table's records, to Unicode or (true) from it.
    using Builder = std::function<std::vector<uint8_t>(bool fromUnicode)>;
    // Type and code page are set at once, so the table can be sorted and searched for before any
    // of its data exists.
    CLazyMapTable(uint32_t type, uint16_t cp, Builder build) : build_(std::move(build)) {
        tableType = type;
        codePage = cp;
    }
    bool Prepare() override {
        Ensure();
        return real_ != nullptr;
    }
    uint32_t Map(uint32_t code) override {
        // FromUnicodeTables hands out tables without preparing them, so a first use may arrive
        // here directly.
        if (!tried_) Ensure();
        return real_ ? real_->Map(code) : kReplacementCode;
    }

private:
    void Ensure() {
        if (tried_) return;
        // Set before building, so a table that fails to build is not tried again for each
        // character; it then gives the replacement code.
        tried_ = true;
        std::vector<uint8_t> data = build_(IsFromUnicode());
        real_.reset(NewUnicodeMapTable(tableType, codePage));
        if (real_ && !real_->Load(data.data(), data.size())) real_.reset();
    }

    Builder build_;
    bool tried_ = false;
    std::unique_ptr<CUnicodeMapTable> real_;
};

// Adds a table built on first use, unless a resource table of its direction and code page is
// there (a resource table takes precedence) or the array is full.
void AddLazyTable(uint32_t type, uint16_t cp, CLazyMapTable::Builder build) {
    if (HasTableInArray((type & 0x8000) != 0, cp) || gTables.tables.size() >= gTables.capacity) return;
    gTables.tables.emplace_back(new (std::nothrow) CLazyMapTable(type, cp, std::move(build)));
    if (!gTables.tables.back()) gTables.tables.pop_back();
}

void AddSingleByteTables(const SingleByteTable& t) {
    // The lambda keeps a reference to the source table, which therefore has to live as long as the
    // entry built from it.
    for (uint32_t type : {t.lowHalfIsAscii ? 0x0000u : 0x0002u, t.lowHalfIsAscii ? 0x8000u : 0x8001u})
        AddLazyTable(type, t.codePage, [&t](bool fromUnicode) { return SingleByteData(t, fromUnicode); });
}

// One double-byte code space: one-byte codes, two-byte codes and preferred codes for duplicates.
struct DoubleByteSpace {
    std::vector<uint16_t> singles = std::vector<uint16_t>(256, 0);
    std::map<uint32_t, uint32_t> to;
    std::map<uint32_t, uint32_t> preferred;
};

// The space of a double-byte table itself (which == its code page), or of the 7-bit form of its
// character set (20002 for 932; 20003/20009 for 949; 20004/20013 for 936).
DoubleByteSpace ComputeSpace(const DoubleByteTable& t, uint16_t which) {
    DoubleByteSpace own;
    own.singles.assign(t.singles, t.singles + 256);
    for (uint16_t l = 0; l < t.leadCount; ++l) {
        const DoubleByteLead& lead = t.leads[l];
        for (uint32_t trail = lead.trailLow; trail <= lead.trailHigh; ++trail) {
            // The values of one lead byte lie in a row starting at its offset, without the trail
            // bytes below trailLow. With lead 0x81 and trailLow 0x40, code 0x8142 is read at
            // offset + 2.
            uint16_t u = t.values[lead.offset + trail - lead.trailLow];
            if (u != 0) own.to[uint32_t(lead.lead) * 256 + trail] = u;
        }
    }
    // The preferred codes belong to the table's own code space, so the 7-bit forms below are built
    // without them.
    if (which == t.codePage) {
        for (uint16_t i = 0; i < t.preferredCount; ++i) own.preferred[t.preferred[i][0]] = t.preferred[i][1];
        return own;
    }
    DoubleByteSpace seven;
    for (int i = 0; i < 128; ++i) seven.singles[size_t(i)] = uint16_t(i);
    if (t.codePage == 932) {
        // The single-byte katakana keep their 8-bit codes next to the 7-bit double-byte ones.
        for (int b = 0xA1; b <= 0xDF; ++b) seven.singles[size_t(b)] = own.singles[size_t(b)];
        for (const auto& [code, u] : own.to) {
            if ((code >> 8) >= 0xF0) continue;  // user-defined and vendor rows have no JIS form
            uint32_t jis = ShiftJisToJis(code);
            uint32_t j1 = jis >> 8, j2 = jis & 0xFF;
            if (j1 >= 0x21 && j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E && seven.to.find(jis) == seven.to.end())
                seven.to[jis] = u;
        }
    } else {
        for (const auto& [code, u] : own.to)
            if ((code >> 8) >= 0xA1 && (code >> 8) <= 0xFE && (code & 0xFF) >= 0xA1 && (code & 0xFF) <= 0xFE)
                seven.to[code - 0x8080] = u;
    }
    return seven;
}

// Matches the layout CPagedMapTable expects for type 0x0004: 256 values, then the page records.
// Zeros for lead bytes and unused codes become the replacement code in Map.
std::vector<uint8_t> ToUnicodeData(const DoubleByteSpace& space) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 256; ++i) Put16(data, space.singles[size_t(i)]);
    std::vector<uint8_t> pages = PageRecords(space.to);
    data.insert(data.end(), pages.begin(), pages.end());
    return data;
}

// Sets which code a character gets when several map to it: a single byte first, then the lowest
// double-byte code, and last the preferred list, which overrides both.
std::vector<uint8_t> FromUnicodeData(const DoubleByteSpace& space) {
    std::map<uint32_t, uint32_t> from;
    // Byte 0 is left out because a stored 0 means "unmapped"; CRunMapTable answers code 0 by
    // itself.
    for (int i = 1; i < 256; ++i) {
        uint16_t u = space.singles[size_t(i)];
        if (u != 0 && from.find(u) == from.end()) from[u] = uint32_t(i);
    }
    for (const auto& [code, u] : space.to)
        if (from.find(u) == from.end()) from[u] = code;
    for (const auto& [u, code] : space.preferred) from[u] = code;
    return RunRecords(from, 2, 1);
}

void AddLazyPair(const DoubleByteTable& t, uint16_t cp) {
    // ComputeSpace only compares this with the table's own code page, so 0 selects the 7-bit form
    // for all the others. 20003 and 20009 therefore get equal contents, as do 20004 and 20013.
    const uint16_t which = cp == t.codePage ? cp : 0;
    for (uint32_t type : {0x0004u, 0x8004u}) {
        AddLazyTable(type, cp, [&t, which](bool fromUnicode) {
            DoubleByteSpace space = ComputeSpace(t, which);
            return fromUnicode ? FromUnicodeData(space) : ToUnicodeData(space);
        });
    }
}

void AddDoubleByteTables(const DoubleByteTable& t) {
    AddLazyPair(t, t.codePage);
    if (t.codePage == 932) AddLazyPair(t, 20002);
    if (t.codePage == 936) {
        AddLazyPair(t, 20004);
        AddLazyPair(t, 20013);
    }
    if (t.codePage == 949) {
        AddLazyPair(t, 20003);
        AddLazyPair(t, 20009);
    }
}

void AddBuiltInTables() {
    for (size_t i = 0; i < kSingleByteTableCount; ++i) AddSingleByteTables(kSingleByteTables[i]);
    for (size_t i = 0; i < kDoubleByteTableCount; ++i) AddDoubleByteTables(kDoubleByteTables[i]);
}

// Must run after the last table is added and before any lookup that relies on the order. Being
// stable, it keeps tables with the same key in the order they were added, and FindTable returns
// the first of them.
void SortTables() {
    std::stable_sort(gTables.tables.begin(), gTables.tables.end(),
                     [](const std::unique_ptr<CUnicodeMapTable>& a, const std::unique_ptr<CUnicodeMapTable>& b) {
                         return TableLess(a.get(), b->IsFromUnicode(), b->codePage);
                     });
}

}  // namespace

const std::vector<uint16_t>& SystemCodePages() {
    // Built on the first call and kept. Sorting brings equal numbers together, which std::unique
    // needs to remove duplicates.
    static const std::vector<uint16_t> pages = [] {
        std::vector<uint16_t> v = {1200, 1201, 12000, 12001, 65000, 65001, 20005, 20001, 20002, 20003, 20004, 20009, 20013};
        for (size_t i = 0; i < kSingleByteTableCount; ++i) v.push_back(kSingleByteTables[i].codePage);
        for (size_t i = 0; i < kDoubleByteTableCount; ++i) v.push_back(kDoubleByteTables[i].codePage);
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    return pages;
}

// Only creates the object; the caller owns it and still has to call Load. Null means an unknown
// type or no memory.
CUnicodeMapTable* NewUnicodeMapTable(uint32_t type, uint16_t cp) {
    CUnicodeMapTable* t = nullptr;
    switch (type) {
        case 0x0000: case 0x0001: case 0x0002: t = new (std::nothrow) CArrayMapTable(); break;
        case 0x0003: case 0x0004: case 0x0006: case 0x0008: case 0x0009: case 0x000A:
            t = new (std::nothrow) CPagedMapTable();
            break;
        case 0x000B: case 0x800B: t = new (std::nothrow) CAsciiMapTable(); break;
        case 0x8000: case 0x8001: case 0x8002: case 0x8003: case 0x8004: case 0x8006: case 0x8008: case 0x8009:
        case 0x800A:
            t = new (std::nothrow) CRunMapTable();
            break;
        default: return nullptr;
    }
    if (t == nullptr) return nullptr;
    t->tableType = type;
    t->codePage = cp;
    return t;
}

bool LoadUnicodeMapTableBytes(const std::vector<uint8_t>& bytes, FourCC type, int16_t id) {
    if (!gTables.exists || gTables.tables.size() >= gTables.capacity) return false;
    if (bytes.size() < 2) return false;
    uint16_t kind = Be16(bytes.data());
    // These kinds are normalisation data, not mapping tables. Only the place of the resource is
    // recorded, and nothing is added to the array.
    if (kind >= 0xF000 && kind <= 0xF003) {
        if (NormTable* nt = NormTableForKind(kind)) nt->SetSource(type, id);
        return true;
    }
    if (bytes.size() < 4) return false;
    // The header is a 16-bit type and a 16-bit code page; the table's own data begins at byte 4. A
    // table that fails to load is freed here and leaves the array unchanged.
    std::unique_ptr<CUnicodeMapTable> t(NewUnicodeMapTable(kind, Be16(bytes.data() + 2)));
    if (!t) return false;
    if (!t->Load(bytes.data() + 4, bytes.size() - 4)) return false;
    gTables.tables.push_back(std::move(t));
    return true;
}

void LoadUnicodeMapTable(FourCC type, int16_t id) {
    std::vector<uint8_t> bytes;
    if (!HookedResource(type, id, &bytes)) return;
    LoadUnicodeMapTableBytes(bytes, type, id);
}

int LoadUnicodeMapTables() {
    uint16_t current = GetCurrentCodePage();
    if (IsMultiByteCodePage(current)) {
        gPreferredMultiByte = current;
        gPrefersMultiByte = true;
    } else {
        gPreferredSingleByte = current;
        gPrefersMultiByte = false;
    }
    // Comes before everything that loads, because it also clears the normalisation tables whose
    // sources the loop below records.
    FreeUnicodeMapTables();
    std::vector<int16_t> ids = ListIds(kUnicodeTableType);
    // Room for the resources, the ASCII pair and the built-in tables. A double-byte table counts
    // three times because 936 and 949 bring two 7-bit forms besides their own code page, and each
    // code page needs two directions.
    gTables.capacity = ids.size() + 2 + (gUseBuiltIn ? 2 * (kSingleByteTableCount + 3 * kDoubleByteTableCount) : 0);
    gTables.tables.reserve(gTables.capacity);
    gTables.exists = true;
    std::unique_ptr<CUnicodeMapTable> asciiTo(NewUnicodeMapTable(0x000B, 20005));
    std::unique_ptr<CUnicodeMapTable> asciiFrom(NewUnicodeMapTable(0x800B, 20005));
    if (!asciiTo || !asciiFrom) return -1;
    // Added first, so the stable sort keeps this pair ahead of any resource table for 20005.
    gTables.tables.push_back(std::move(asciiTo));
    gTables.tables.push_back(std::move(asciiFrom));
    for (int16_t id : ids) LoadUnicodeMapTable(kUnicodeTableType, id);
    // Follows the resources, since AddLazyTable leaves out what is already there.
    if (gUseBuiltIn) AddBuiltInTables();
    SortTables();
    return 0;
}

// 20001 and 20014 have no tables of their own here: they share those of 20002 and 936, whose codes
// they carry in another byte form. A resource table stored under either number is never reached.
// Null means there is no table.
CUnicodeMapTable* FindToUnicodeTable(uint16_t cp) {
    if (cp == 20001) cp = 20002;
    if (cp == 20014) cp = 936;
    return FindTable(false, cp);
}

CUnicodeMapTable* FindFromUnicodeTable(uint16_t cp) {
    if (cp == 20001) cp = 20002;
    if (cp == 20014) cp = 936;
    return FindTable(true, cp);
}

// In ascending code page order once loading is finished. The tables are not prepared, so listing
// them builds nothing.
std::vector<CUnicodeMapTable*> FromUnicodeTables() {
    std::vector<CUnicodeMapTable*> out;
    for (auto& t : gTables.tables)
        if (t->IsFromUnicode()) out.push_back(t.get());
    return out;
}

// Deletes the tables, so pointers obtained earlier from the Find functions or as a secondary must
// not be used afterwards.
void FreeUnicodeMapTables() {
    gTables.tables.clear();
    gTables.capacity = 0;
    gTables.exists = false;
    ClearNormTables();
}

// The results are not looked at, so 0 does not tell whether the tables are ready.
int LoadNormalisationTables() {
    DecompositionTable().IsReady();
    CompositionTable().IsReady();
    SecondDecompositionTable().IsReady();
    SecondCompositionTable().IsReady();
    return 0;
}

uint16_t PreferredMultiByteCodePage() { return gPreferredMultiByte; }
uint16_t PreferredSingleByteCodePage() { return gPreferredSingleByte; }
bool PrefersMultiByteCodePage() { return gPrefersMultiByte; }
