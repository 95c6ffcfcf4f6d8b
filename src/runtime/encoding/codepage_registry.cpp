// The conversion entry point with its wrappers, the converter list's life, and the knowledge tables
// of code pages (families, font character sets, charset, short and locale names, interchange code
// pages, byte-order marks and ISO-2022 escapes).
#include "runtime/encoding/codepage_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

#include "runtime/encoding/codepage_converters.h"
#include "runtime/encoding/text_encoding.h"
#include "runtime/encoding/unicode_converters.h"
#include "runtime/resource_hooks.h"

namespace {
// Freed by FreeCodePageList; a list still alive at exit is left to the system.
CCodePageList* gList = nullptr;
// Stays 1252 until InitCodePageList reads a resource that names another page. FreeCodePageList
// does not reset it, so the value outlives the list.
uint16_t gSystemCodePage = 1252;
// Start of the buffer holds output that ConvertCodePageInPlace could not yet write back. The
// storage is static, so two such calls must not overlap.
uint8_t gStaging[256];
// 255 bytes is the longest text a one-byte length prefix can count.
uint8_t gPStringStaging[255];

bool InRange(uint16_t cp, uint16_t lo, uint16_t hi) { return cp >= lo && cp <= hi; }
}  // namespace

// ---------------------------------------------------------------- conversion

uint32_t ConvertCodePage(const uint8_t* source, uint32_t sourceLength, uint16_t* sourceCp, uint8_t* destination,
                         uint32_t* destinationLength, uint16_t* targetCp, int mode, uint8_t options,
                         int normalisation) {
    // *destinationLength carries the capacity in and the bytes written out. With a null pointer
    // among these three the call returns 0 and leaves it as it was.
    if (destinationLength == nullptr || sourceCp == nullptr || targetCp == nullptr) return 0;
    // Kept because the converters below overwrite *destinationLength, while the plain copy at the
    // end still needs the original room.
    uint32_t capacity = *destinationLength;
    uint32_t consumed = 0;
    bool converted = false;
    // With no converter list nothing is converted, and control drops to the plain copy below.
    if (gList && source != nullptr && destination != nullptr) {
        bool srcU = IsUnicodeCodePage(*sourceCp), dstU = IsUnicodeCodePage(*targetCp);
        if (srcU || dstU) {
            // -1 stands for a terminated source here. On return the same variable holds the source
            // bytes consumed.
            int64_t len = sourceLength == kTerminatedSource ? -1 : int64_t(sourceLength);
            int64_t written;
            if (srcU && dstU)
                written = ConvertUnicodeToUnicode(source, &len, sourceCp, destination, capacity, *targetCp,
                                                  normalisation, options, mode);
            else if (dstU)
                written = ConvertToUnicode(source, &len, *sourceCp, destination, capacity, *targetCp, normalisation,
                                           options, mode);
            else
                written = ConvertFromUnicode(source, &len, sourceCp, destination, capacity, targetCp, normalisation,
                                             options, mode);
            consumed = uint32_t(len);
            // Nothing consumed and nothing written means the converter did no work, so the bytes
            // go to the plain copy instead of being reported as converted.
            if (consumed != 0 || written != 0) {
                *destinationLength = uint32_t(written);
                return consumed;
            }
            if (sourceLength == kTerminatedSource) sourceLength = uint32_t(StrLenCp(source, *sourceCp));
            goto unconverted;
        }
        uint32_t srcLen = sourceLength == kTerminatedSource ? uint32_t(StrLenCp(source, *sourceCp)) : sourceLength;
        // A node for the exact pair wins over the identity and Unicode routes. The lookup also
        // reorders the list, so even a conversion changes shared state.
        if (CCodePageConverter* node = gList->FindConverter(*sourceCp, *targetCp)) {
            consumed = node->Convert(source, srcLen, destination, destinationLength, mode);
            converted = true;
        } else if (*sourceCp == *targetCp) {
            // Equal code pages without a node of their own still pass through a converter, so that
            // the line-end mode is handed on; a temporary node is enough.
            CCodePageConverter identity;
            identity.Init(*sourceCp);
            consumed = identity.Convert(source, srcLen, destination, destinationLength, mode);
            converted = true;
        } else if (*sourceCp != 0 && *sourceCp != 20000 && *targetCp != 0 && *targetCp != 20000 &&
                   IsMultiByteCodePage(*sourceCp) == IsMultiByteCodePage(*targetCp)) {
            // Last route, with Unicode as the middle step, taken only when both pages are
            // single-byte or both multi-byte. With no node in the list, 1252 to 1251 comes here,
            // while 1252 to 932 falls through to the plain copy.
            int64_t len = srcLen;
            int64_t written = ConvertViaUnicode(source, &len, *sourceCp, destination, capacity, *targetCp, mode);
            if (written > 0) {
                *destinationLength = uint32_t(written);
                consumed = uint32_t(len);
                converted = true;
            }
        }
        // A converter that consumed nothing, as with an empty source, does not end the call; the
        // copy below then sets the final length.
        if (converted && consumed != 0) return consumed;
        sourceLength = srcLen;
    }
unconverted:
    // Bytes are copied unchanged only when no line-end change was asked for. With another mode the
    // call reports 0 consumed and 0 written rather than returning text with the wrong line ends.
    if (mode == kLineEndNone && source != nullptr && destination != nullptr) {
        // The length can still be the terminated marker when the block above was skipped for lack
        // of a list.
        if (sourceLength == kTerminatedSource) sourceLength = uint32_t(StrLenCp(source, *sourceCp));
        uint32_t n = std::min(sourceLength, capacity);
        // Source and destination may overlap, hence memmove; an identical pointer needs no copy at
        // all.
        if (source != destination) memmove(destination, source, n);
        *destinationLength = n;
        return n;
    }
    *destinationLength = 0;
    return 0;
}

// Returns the bytes written without the terminator, whose room is set aside first: capacity 10
// with a two-byte terminator leaves 8 for text. If even the terminator does not fit, nothing is
// written and the result is 0.
uint32_t ConvertCodePageString(const uint8_t* source, uint16_t sourceCp, uint8_t* destination, uint32_t capacity,
                               uint16_t targetCp, int mode) {
    if (source == nullptr || destination == nullptr) return 0;
    uint32_t term = uint32_t(UnitSizeCp(targetCp));
    if (capacity < term) return 0;
    uint32_t length = uint32_t(StrLenCp(source, sourceCp));
    uint32_t written = capacity - term;
    // ConvertCodePage takes the code pages by pointer and may change them, so it gets copies; the
    // terminator still follows the caller's target page.
    uint16_t s = sourceCp, t = targetCp;
    // When the capacity is exactly the terminator's size, the conversion is skipped and the result
    // is an empty string.
    if (written > 0) ConvertCodePage(source, length, &s, destination, &written, &t, mode, 2, 0);
    WriteTerminatorCp(destination + written, targetCp);
    return written;
}

// Converts a length-prefixed string where it stands. The capacity includes the length byte, and
// the result is the number of source bytes consumed, not the new length, which ends up in text[0].
uint32_t ConvertPStringCodePage(uint8_t* text, uint32_t capacity, uint16_t sourceCp, uint16_t targetCp) {
    if (text == nullptr || capacity == 0) return 0;
    uint16_t s = sourceCp, t = targetCp;
    uint32_t consumed;
    if (IsMultiByteCodePage(sourceCp) || IsMultiByteCodePage(targetCp)) {
        // A multi-byte result can grow past the input still to be read, so it is built in the
        // staging buffer and copied back. The bound is the room after the length byte, at most
        // 255.
        uint32_t written = std::min<uint32_t>(capacity - 1, 255);
        consumed = ConvertCodePage(text + 1, text[0], &s, gPStringStaging, &written, &t, kLineEndNone, 3, 0);
        memcpy(text + 1, gPStringStaging, written);
        text[0] = uint8_t(written);
    } else {
        uint32_t written = std::min<uint32_t>(capacity - 1, 255);
        // Between single-byte pages the output does not outrun the input, so source and
        // destination can be the same bytes.
        consumed = ConvertCodePage(text + 1, text[0], &s, text + 1, &written, &t, kLineEndNone, 3, -1);
        text[0] = uint8_t(written);
    }
    return consumed;
}

// Rewrites a terminated string in its own buffer and returns the source bytes consumed. A negative
// capacity limits the output to the length of the source text.
uint32_t ConvertCodePageInPlace(uint8_t* buffer, int32_t capacity, uint16_t sourceCp, uint16_t targetCp) {
    if (buffer == nullptr) return 0;
    uint16_t s = sourceCp, t = targetCp;
    if (!IsMultiByteCodePage(sourceCp) && !IsMultiByteCodePage(targetCp)) {
        uint32_t len = uint32_t(strlen(reinterpret_cast<char*>(buffer)));
        // One byte becomes one byte on this path, so the old text length is the bound and the
        // capacity is not consulted.
        uint32_t written = len;
        uint32_t consumed = ConvertCodePage(buffer, len, &s, buffer, &written, &t, kLineEndNone, 3, 0);
        buffer[written] = 0;
        return consumed;
    }
    int64_t remaining = StrLenCp(buffer, sourceCp);
    int64_t term = UnitSizeCp(targetCp);
    // Room for text once the terminator is set aside: capacity 100 with a two-byte terminator
    // gives 98.
    int64_t limit = capacity < 0 ? remaining : (capacity < term ? 0 : capacity - term);
    int64_t chunk = std::min<int64_t>(limit, 256);
    // Finished output lies in the buffer before written, and unread source starts at consumed.
    // Until the spill begins, written must not pass consumed, or source not yet converted would be
    // overwritten. Output that has to wait counts as pending, at the start of gStaging.
    int64_t consumed = 0, written = 0, pending = 0;
    std::vector<uint8_t> spill;
    bool spilling = false;
    // Waiting bytes count against the limit too. The loop also ends when the source is used up or
    // no room is left for another chunk.
    while (remaining > 0 && written + pending + int64_t(spill.size()) < limit && chunk > 0) {
        uint32_t n = uint32_t(chunk);
        // New output lands behind the pending bytes. The chunk size is the free rest of the
        // staging buffer, so the two together stay within its 256 bytes.
        uint32_t c = ConvertCodePage(buffer + consumed, uint32_t(remaining), &s, gStaging + pending, &n, &t,
                                     kLineEndNone, 2, 0);
        // Without progress the loop would not end; what was converted so far is still written out
        // below.
        if (c == 0) break;
        consumed += c;
        remaining -= c;
        if (spilling) {
            // Once spilling has begun, later output goes behind the spill to keep the order, and
            // the buffer is left alone until the source has been read.
            spill.insert(spill.end(), gStaging + pending, gStaging + pending + n);
        } else if (pending + n < consumed - written) {
            // All waiting output fits in the gap left by consumed source. With consumed 300,
            // written 100, pending 20 and n 150, 170 bytes go into a gap of 200.
            memmove(buffer + written, gStaging, size_t(pending + n));
            written += pending + n;
            pending = 0;
        } else {
            pending += n;
            // Only the gap may be filled. If the first round turns 128 source bytes into 256, 128
            // of them go back and 128 stay pending. The next round has 128 bytes of staging left,
            // reads 64, writes 64 back and leaves 192 pending, which starts the spill.
            int64_t budget = std::min<int64_t>(c, consumed - written);
            int64_t srcLen = pending;
            int64_t copied = CopyWholeCharsCp(buffer + written, &budget, gStaging, &srcLen, targetCp);
            written += copied;
            // The remainder moves to the front so that the next round can append to it; the ranges
            // may overlap.
            memmove(gStaging, gStaging + copied, size_t(pending - copied));
            pending -= copied;
            // More than 170 pending bytes would leave at most 85 for the next chunk, and the
            // backlog would go on growing.
            if (pending > 170) {
                // The output runs ahead of the freed input: keep it aside until the end.
                spill.assign(gStaging, gStaging + pending);
                pending = 0;
                spilling = true;
            }
        }
        // Trimmed so that written, pending and spilled bytes together do not pass the limit; a
        // chunk of 0 ends the loop.
        chunk = 256 - pending;
        if (written + pending + int64_t(spill.size()) + chunk > limit)
            chunk = limit - written - pending - int64_t(spill.size());
    }
    // The source is no longer needed, so the waiting output can now overwrite it. It is copied by
    // whole characters, so the limit does not cut one in half.
    const uint8_t* rest = spilling ? spill.data() : gStaging;
    int64_t restLen = spilling ? int64_t(spill.size()) : pending;
    int64_t budget = limit - written;
    if (budget > 0 && restLen > 0) written += CopyWholeCharsCp(buffer + written, &budget, rest, &restLen, targetCp);
    WriteTerminatorCp(buffer + written, targetCp);
    return uint32_t(consumed);
}

// ---------------------------------------------------------------- the list

void InitCodePageList() {
    // Any earlier list is dropped first, so calling this again rebuilds everything from the
    // current resources and tables.
    FreeCodePageList();
    gList = new (std::nothrow) CCodePageList();
    if (gList == nullptr) return;
    if (gList->Build() == 0) {
        std::vector<uint8_t> bytes;
        // The resource with id 1 takes precedence over id 0.
        if (HookedResource(MakeFourCC('Z', 'W', 'c', 's'), 1, &bytes) ||
            HookedResource(MakeFourCC('Z', 'W', 'c', 's'), 0, &bytes)) {
            if (bytes.size() >= 2) {
                // The page number is stored high byte first: 0x04 0xE3 gives 1251.
                uint16_t cp = uint16_t(bytes[0] << 8 | bytes[1]);
                // 20000 leaves the system page as it is. The native page is looked up in the list,
                // so this has to follow a successful Build.
                if (cp != 20000) gSystemCodePage = GetNativeCodePage(cp);
            }
        }
    } else {
        // A half-built list is not kept. HasCodePageList then reports false and ConvertCodePage
        // can only copy.
        FreeCodePageList();
    }
}

void FreeCodePageList() {
    if (gList == nullptr) return;
    gList->Dispose();
    delete gList;
    gList = nullptr;
}

bool HasCodePageList() { return gList != nullptr; }

// Without a list the code page counts as its own native page.
uint16_t GetNativeCodePage(uint16_t cp) { return gList ? gList->FindNativeCodePage(cp) : cp; }

// ---------------------------------------------------------------- code pages

uint16_t GetCurrentCodePage() { return 65001; }
uint16_t GetSystemCodePage() { return gSystemCodePage; }
// There is no registry: the ANSI code page of this platform is fixed.
uint16_t GetRegistryAnsiCodePage() { return 1252; }
uint16_t GetAnsiCodePage() { return 1252; }
uint16_t GetAnsiCodePage2() { return 1252; }

bool IsValidCodePage(uint16_t cp) {
    const auto& pages = SystemCodePages();
    // The binary search relies on SystemCodePages being in ascending order.
    return std::binary_search(pages.begin(), pages.end(), cp);
}

uint16_t ValidCodePageOr1252(uint16_t cp) { return IsValidCodePage(cp) ? cp : 1252; }
// Supported pages from 20000 up also give 0, so 65001 and 28592 do not pass here.
uint16_t ValidCodePageOrZero(uint16_t cp) { return cp < 20000 && IsValidCodePage(cp) ? cp : 0; }

bool IsUnicodeCodePage(uint16_t cp) {
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65000 || cp == 65001;
}

// The Unicode forms count as multi-byte, which keeps them off the in-place, byte-for-byte paths
// above.
bool IsMultiByteCodePage(uint16_t cp) {
    switch (cp) {
        case 932: case 936: case 949: case 950: case 1361: case 10001: case 10002: case 10003: case 10025:
        case 20001: case 20002: case 20003: case 20004: case 20014:
            return true;
        default:
            return IsUnicodeCodePage(cp);
    }
}

int GetDefaultLineEndMode(uint16_t cp) {
    // 12000 and 12001 fall inside the numeric range but are Unicode forms, so they get CRLF.
    return (cp >= 10000 && cp <= 20000 && !IsUnicodeCodePage(cp)) ? kLineEndCR : kLineEndCRLF;
}

int CodePageFamilyRank(uint16_t cp) {
    if (cp == 932 || cp == 936 || cp == 950 || InRange(cp, 1250, 1257) || cp == 1361) return 0;
    if (IsUnicodeCodePage(cp)) return 1;
    if (InRange(cp, 10000, 10007) || cp == 10021 || cp == 10025 || cp == 10029 || cp == 10079 || cp == 10081)
        return 2;
    if (cp == 437 || InRange(cp, 708, 711) || cp == 720 || cp == 737 || cp == 775 || cp == 819 ||
        InRange(cp, 850, 852) || cp == 855 || cp == 857 || InRange(cp, 860, 866) || cp == 869 || cp == 874 ||
        cp == 949)
        return 4;
    // Rank for whatever the tests above do not name, such as 28592.
    return 3;
}

// Several code pages share one character set, so CharSetToCodePage does not undo this for all of
// them: 437 gives 0, which maps back to 1252. Unlisted pages give 1.
uint8_t ClassifyCodePage(uint16_t cp) {
    switch (cp) {
        case 437: case 819: case 850: case 852: case 863: case 1252: return 0;
        case 932: return 128;
        case 949: return 129;
        case 1361: return 130;
        case 936: return 134;
        case 950: return 136;
        case 737: case 851: case 869: case 1253: return 161;
        case 857: case 1254: return 162;
        case 862: case 1255: return 177;
        case 864: case 1256: return 178;
        case 775: case 1257: return 186;
        case 855: case 1251: return 204;
        case 874: return 222;
        case 1250: return 238;
        // The Macintosh pages keep their distance from 10000, counted from 77: 10029 gives 106 and
        // 10007 gives 84. CharSetToCodePage reverses the same sum, so both lists must change
        // together.
        case 10021: case 10025: case 10029: case 10079: case 10081: return uint8_t(77 + cp - 10000);
        default:
            if (InRange(cp, 10000, 10007)) return uint8_t(77 + cp - 10000);
            return 1;
    }
}

uint16_t CharSetToCodePage(uint8_t cs) {
    switch (cs) {
        case 0: return 1252;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 98: case 102: case 106: case 156: case 158: return uint16_t(10000 + cs - 77);
        default:
            if (cs >= 77 && cs <= 84) return uint16_t(10000 + cs - 77);
            // 20000 is the answer for no known page, and it includes character set 1, the default
            // of ClassifyCodePage.
            return 20000;
    }
}

uint16_t MacScriptToCodePage(int script) {
    long cp = 10000L + script;
    // Script 25 gives 10025. A sum that does not fit a 16-bit code page falls back to 10000.
    return (cp < 0 || cp > 0xFFFF) ? 10000 : uint16_t(cp);
}

// The four Windows pages give the same script as their Macintosh counterparts, so 936 and 10025
// both give 25. Pages outside these and 10000 to 19999 give 0.
int CodePageToMacScript(uint16_t cp) {
    if (cp == 932) return 1;
    if (cp == 936) return 25;
    if (cp == 950) return 2;
    if (cp == 1361) return 3;
    if (InRange(cp, 10000, 19999)) return cp - 10000;
    return 0;
}

int GetSystemScriptCode() { return -1; }
void CodePageHook(uint16_t) {}

// ---------------------------------------------------------------- names

namespace {
struct CharsetRow {
    const char* name;
    uint16_t codePage;
};

// First row of a code page gives its name; a name gives the code page of its first row.
const CharsetRow kCharsets[] = {
    {"US-ASCII", 20005}, {"ISO-8859-1", 1252}, {"UTF-8", 65001}, {"UTF-16", 1201}, {"UTF-16BE", 1201},
    {"UTF-16LE", 1200}, {"ISO-8859-2", 28592}, {"ISO-8859-3", 28593}, {"ISO-8859-4", 28594},
    {"ISO-8859-5", 28595}, {"ISO-8859-6", 28596}, {"ISO-8859-7", 28597}, {"ISO-8859-8", 28598},
    {"ISO-8859-9", 1254}, {"ISO-8859-10", 28600}, {"ISO-8859-11", 28601}, {"ISO-8859-12", 28602},
    {"ISO-8859-13", 28603}, {"ISO-8859-14", 28604}, {"ISO-8859-15", 28605}, {"ISO-8859-16", 28606},
    {"SHIFT_JIS", 932}, {"ISO-2022-JP", 20002}, {"EUC-KR", 20009}, {"ISO-2022-KR", 20003},
    {"ISO-2022-CN", 20004}, {"ISO-2022-CN-EXT", 20012}, {"EUC-GB", 20013}, {"GB2312", 936}, {"GB2312", 10025},
    {"GBK", 20014}, {"BIG5", 950}, {"BIG5", 10002}, {"ISO-2022-JP-1", 20007}, {"ISO-2022-JP-2", 20008},
    {"UTF-7", 65000}, {"UTF-2", 65001}, {"UTF-1", 65000}, {"UNICODE-1-1-UTF-7", 65000}, {"UCS-2LE", 1200},
    {"UCS-2BE", 1201}, {"UCS-2", 1201}, {"UTF-32", 12001}, {"UCS-4", 12001}, {"UTF-32BE", 12001},
    {"UCS-4BE", 12001}, {"UTF-32LE", 12000}, {"UCS-4LE", 12000}, {"Windows-1252", 1252}, {"CP1252", 1252},
    {"X-CP1252", 1252}, {"Windows-1250", 1250}, {"X-CP1250", 1250}, {"CP1250", 1250}, {"Windows-1251", 1251},
    {"CP1251", 1251}, {"X-CP1251", 1251}, {"Windows-1253", 1253}, {"CP1253", 1253}, {"X-CP1253", 1253},
    {"Windows-1254", 1254}, {"CP1254", 1254}, {"X-CP1254", 1254}, {"Windows-1255", 1255}, {"CP-1255", 1255},
    {"X-CP1255", 1255}, {"Windows-1256", 1256}, {"CP1256", 1256}, {"X-CP1256", 1256}, {"Windows-1257", 1257},
    {"CP-1257", 1257}, {"X-CP1257", 1257}, {"Windows-1258", 1258}, {"CP-1258", 1258}, {"X-CP1258", 1258},
    {"KOI-8", 878}, {"KOI8-R", 878}, {"KOI8-U", 878}, {"IBM878", 878}, {"CP878", 878}, {"X-CP878", 878},
    {"IBM855", 855}, {"IBM866", 866}, {"IBM864", 864}, {"ASMO-708", 708}, {"ASMO-449", 709}, {"IBM737", 737},
    {"IBM851", 851}, {"IBM869", 869}, {"IBM862", 862}, {"x-HebIBM", 862}, {"IBM857", 857}, {"IBM874", 874},
    {"IBM775", 775}, {"x-mac-ce", 10029}, {"IBM852", 852}, {"x-mac-romanian", 10029}, {"x-mac-cyrillic", 10007},
    {"x-mac-arabic", 10004}, {"x-mac-greek", 10006}, {"x-mac-hebrew", 10005}, {"x-mac-turkish", 10081},
    {"x-mac-thai", 10021}, {"SHIFT_JIS", 10001}, {"ISO-8859-1", 28591}, {"ISO-8859-6-i", 28596},
    {"ISO-8859-6-e", 28596}, {"ISO-8859-8-i", 28598}, {"ISO-8859-8-e", 28598}, {"EUC-JP", 20001},
    {"X-EUC-JP", 20001}, {"X-SJIS", 932}, {"X-SJIS", 10001}, {"ksc5601", 949}, {"ksc5601", 10003},
    {"ISO-2022-GB", 20004}, {"HZ-GB-2312", 20006},
    // The interchange code page of Turkish text needs a label too.
    {"ISO-8859-9", 28599},
};
// Adding or removing a row means changing this count. Place matters as well: a row put ahead of
// another with the same name or page takes over that lookup.
static_assert(sizeof(kCharsets) / sizeof(kCharsets[0]) == 118, "117 charset rows and the Turkish label");
}  // namespace

// Table order decides among several names: 1252 gives ISO-8859-1, since that row stands before
// Windows-1252. Null means the page has no label.
const char* CodePageToCharsetName(uint16_t cp) {
    for (const auto& row : kCharsets)
        if (row.codePage == cp) return row.name;
    return nullptr;
}

// Ignores case and does not always reverse the lookup above: 28599 is labelled ISO-8859-9, but
// that name leads to 1254, its first row. A null or unknown name gives 20000.
uint16_t CharsetNameToCodePage(const char* name) {
    if (name == nullptr) return 20000;
    for (const auto& row : kCharsets)
        if (strcasecmp(row.name, name) == 0) return row.codePage;
    return 20000;
}

// Related pages collapse into one name, and unlisted ones get CP1252, so the result is not null.
const char* ShortCharsetName(uint16_t cp) {
    switch (cp) {
        case 932: case 10001: return "Shift-JIS";
        case 936: case 10025: return "GB2312";
        case 20014: return "GBK";
        case 949: case 1361: return "eucKR";
        case 950: case 10002: return "Big5";
        case 1250: return "CP1250";
        case 855: case 1251: return "CP1251";
        case 737: case 851: case 869: case 1253: return "CP1253";
        case 857: case 1254: return "CP1254";
        case 862: case 1255: return "CP1255";
        case 864: case 1256: return "CP1256";
        case 775: case 1257: return "CP1257";
        case 874: return "TIS-620";
        case 10000: return "Apple Roman";
        default: return "CP1252";
    }
}

// Case matters here, unlike in CharsetNameToCodePage. Each name leads to a single page, so 949
// becomes eucKR and comes back as 1361.
uint16_t ShortCharsetNameToCodePage(const char* name) {
    static const CharsetRow kShort[] = {
        {"Shift-JIS", 932}, {"GB2312", 936}, {"GBK", 20014}, {"eucKR", 1361}, {"Big5", 950}, {"CP1250", 1250},
        {"CP1251", 1251}, {"CP1253", 1253}, {"CP1254", 1254}, {"CP1255", 1255}, {"CP1256", 1256},
        {"CP1257", 1257}, {"TIS-620", 874}, {"Apple Roman", 10000}, {"CP1252", 1252}};
    if (name == nullptr) return 20000;
    for (const auto& row : kShort)
        if (strcmp(row.name, name) == 0) return row.codePage;
    return 20000;
}

void LocaleNameForCodePage(uint16_t cp, char* output, int size) {
    if (output == nullptr || size <= 0) return;
    // The Windows pages need no language: 1252 gives ".1252".
    if (InRange(cp, 1250, 1258)) {
        snprintf(output, size_t(size), ".%u", unsigned(cp));
        return;
    }
    const char* lang = "english";
    switch (cp) {
        case 878: case 28595: lang = "russian"; break;
        case 932: case 10001: case 20001: case 20002: case 20007: case 20008: lang = "japanese"; break;
        case 936: case 10025: case 20004: case 20012: case 20013: case 20014: lang = "chinese"; break;
        case 950: case 10002: lang = "taiwan"; break;
        case 28597: lang = "greek"; break;
        case 28598: lang = "hebrew"; break;
        case 28594: lang = "lithuanian"; break;
        case 20003: case 20009: lang = "korean"; break;
        case 28592: lang = "hungarian"; break;
        default: break;
    }
    // The charset name follows the language. Names starting with ISO-8 lose their first hyphen, so
    // 28595 gives russian.ISO8859-5, while 20002 keeps japanese.ISO-2022-JP. A page without a
    // label, such as 437, gives the language alone.
    const char* name = CodePageToCharsetName(cp);
    if (name == nullptr)
        snprintf(output, size_t(size), "%s", lang);
    else if (strncasecmp(name, "ISO-8", 5) == 0)
        snprintf(output, size_t(size), "%s.ISO%s", lang, name + 4);
    else
        snprintf(output, size_t(size), "%s.%s", lang, name);
}

const char* DefaultFontForCodePage(uint16_t cp, const char* language) {
    if (cp == 932 || cp == 10001 || cp == 20001 || cp == 20002) return "Osaka";
    // Only the first two letters count, so a tag such as ja-JP matches in either case.
    if (language != nullptr && strncasecmp(language, "ja", 2) == 0) return "Osaka";
    return nullptr;
}

// Gives the page used for interchange, folding related pages together: 949, 1361, 10003 and 20003
// all become 20009. The 16-bit and 32-bit Unicode forms become 65001, while 65000 and other
// unlisted pages stay as they are.
uint16_t InternetCodePage(uint16_t cp) {
    switch (cp) {
        case 0: case 10000: case 20000: case 28591: return 1252;
        case 855: case 866: case 10007: case 28595: return 1251;
        case 775: case 28594: case 28603: return 1257;
        case 932: case 10001: case 20001: return 20002;
        case 936: case 10025: return 20004;
        case 949: case 1361: case 10003: case 20003: return 20009;
        case 720: case 864: case 1256: case 10004: return 28596;
        case 737: case 851: case 869: case 1253: case 10006: return 28597;
        case 862: case 10005: return 28598;
        case 857: case 1254: case 10081: return 28599;
        case 1258: return 28606;
        case 1200: case 1201: case 12000: case 12001: return 65001;
        case 10002: return 950;
        default:
            if (InRange(cp, 708, 711)) return 28596;
            return cp;
    }
}

// Goes roughly the other way from InternetCodePage. 932 survives the round trip through 20002, but
// 1361 goes to 20009 and comes back as 949.
uint16_t WindowsCodePageOf(uint16_t cp) {
    if (IsUnicodeCodePage(cp)) return 65001;
    switch (cp) {
        case 878: case 28595: return 1251;
        case 20001: case 20002: case 20007: case 20008: return 932;
        case 20003: case 20009: return 949;
        case 20004: case 20006: case 20012: case 20013: return 936;
        case 28591: case 28605: return 1252;
        case 28592: return 1250;
        case 28594: case 28603: return 1257;
        case 28596: return 1256;
        case 28597: return 1253;
        case 28598: return 1255;
        case 28599: return 1254;
        case 28606: return 1258;
        default: return cp;
    }
}

// ---------------------------------------------------------------- recognition

int DetectByteOrderMark(const uint8_t* b, int64_t length, uint16_t* cp, bool guess) {
    // Returns the number of mark bytes to skip, 0 when there is no mark, or -1 for null or fewer
    // than two bytes. *cp changes only when a mark is found or a guess is made.
    if (b == nullptr || length < 2) return -1;
    if (length >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return *cp = 12001, 4;
    // Must come before the two-byte tests, because FF FE 00 00 also begins with the UTF-16
    // little-endian mark.
    if (length >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return *cp = 12000, 4;
    if (b[0] == 0xFE && b[1] == 0xFF) return *cp = 1201, 2;
    if (b[0] == 0xFF && b[1] == 0xFE) return *cp = 1200, 2;
    // Besides the usual UTF-8 mark this accepts EF BF BE, the UTF-8 form of the byte-swapped mark
    // U+FFFE.
    if (length >= 3 && b[0] == 0xEF && ((b[1] == 0xBB && b[2] == 0xBF) || (b[1] == 0xBF && b[2] == 0xBE)))
        return *cp = 65001, 3;
    if (!guess) return 0;
    // Guesses from where the zero bytes fall: 00 00 00 41 gives 12001, 41 00 00 00 gives 12000, 41
    // 00 gives 1200 and 00 41 gives 1201. The four-byte patterns go first because they also fit
    // the two-byte ones. The result stays 0, as there is no mark to skip.
    if (length >= 4 && b[0] == 0 && b[1] == 0) {
        *cp = 12001;
    } else if (length >= 4 && b[0] != 0 && b[2] == 0 && b[3] == 0) {
        *cp = 12000;
    } else if (b[0] != 0 && b[1] == 0) {
        *cp = 1200;
    } else if (b[0] == 0) {
        *cp = 1201;
    } else if (b[0] & 0x80) {
        // Length of the UTF-8 sequence announced by the first byte; 0 for a byte that cannot start
        // one.
        int need = b[0] >= 0xF0 && b[0] <= 0xF7 ? 4 : b[0] >= 0xE0 && b[0] <= 0xEF ? 3 : b[0] >= 0xC0 && b[0] <= 0xDF ? 2 : 0;
        bool valid = need > 0;
        // Only the bytes present are checked, so a sequence cut off by the end of the text still
        // passes.
        for (int i = 1; valid && i < need && i < length; ++i)
            if ((b[i] & 0xC0) != 0x80) valid = false;
        // Plausible UTF-8 leaves the caller's *cp in place. E4 F6 announces three bytes, but F6 is
        // no continuation byte, so the guess becomes 1201.
        if (!valid) *cp = 1201;
    }
    return 0;
}

uint16_t DetectIso2022CodePageN(const char* text, int64_t length, uint16_t fallback) {
    if (text == nullptr) return 0;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    // First pass: the first recognised escape sequence decides, and unknown ones are skipped. A
    // sequence cut short by the end of the text gives 0 at once, without trying the second pass.
    for (int64_t i = 0; i < length; ++i) {
        if (t[i] != 0x1B) continue;
        if (i + 2 >= length) return 0;
        uint8_t a = t[i + 1], b = t[i + 2];
        if (a == '$' && b == 'A') return 20004;
        if (a == '$' && b == 'B') return 20002;
        if (a == '$' && b == '(') {
            if (i + 3 >= length) return 0;
            if (t[i + 3] == 'C') return 20003;
        }
        if (a == '(' && (b == 'B' || b == 'I' || b == 'J')) return 20002;
        if (a == '(' && b == 'T') return 20004;
    }
    // The second pass can only answer with the fallback, so a fallback of 0 makes it pointless.
    if (fallback == 0) return 0;
    for (int64_t i = 0; i < length; ++i) {
        uint8_t b = t[i];
        // Looks for a byte pair shaped like Shift-JIS, a lead byte followed by a fitting trail
        // byte: 0x83 0x41 returns the fallback. A lead byte at the very end gives 0.
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
            if (i + 1 >= length) return 0;
            uint8_t c = t[i + 1];
            if ((c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC)) return fallback;
        }
    }
    return 0;
}

uint16_t DetectIso2022CodePage(const char* text, uint16_t fallback) {
    if (text == nullptr) return 0;
    // The text ends at its first zero byte; use the counted form for data that may contain zeros.
    return DetectIso2022CodePageN(text, int64_t(strlen(text)), fallback);
}
