// The conversions in which Unicode takes part: a character loop over a reader, a mapping table and a
// writer, with line ends, signatures and normalisation, plus code-page detection.
#include "runtime/encoding/unicode_converters.h"

#include <cstring>
#include <vector>

#include "runtime/encoding/char_readers.h"
#include "runtime/encoding/codepage_converters.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/encoding/normalisation.h"
#include "runtime/encoding/text_encoding.h"

namespace {

struct Loop {
    const uint8_t* in;
    const uint8_t* inEnd;
    uint8_t* out;
    uint8_t* outEnd;
    CharReader reader;
    CharWriter writer;
    uint16_t srcCp;
    uint16_t dstCp;
    CUnicodeMapTable* map;  // null: codes pass unchanged
    int lineEnd;            // 2, 3, 4 or 5
    bool complete;
};

// Writes one line end in the loop's mode; false (output unchanged) when it does not fit.
bool WriteLineEnd(Loop& l, uint32_t code, CharWriterState* ws) {
    uint8_t* start = l.out;
    CharWriterState saved{};
    if (ws) saved = *ws;
    bool ok = true;
    auto put = [&](uint32_t c) {
        uint32_t m = l.map ? l.map->Map(c) : c;
        l.writer(m, &l.out, l.outEnd, &ok, ws);
    };
    if (l.lineEnd == kLineEndNone) put(code);
    else if (l.lineEnd == kLineEndCR) put('\r');
    else if (l.lineEnd == kLineEndLF) put('\n');
    else {
        put('\r');
        if (ok) put('\n');
    }
    if (!ok) {
        l.out = start;
        if (ws) *ws = saved;
    }
    return ok;
}

// Looks past a CR: 1 an LF follows (cursor moved past it), 0 something else or the end of complete
// input, -1 the input ends here and more may follow.
int LookPastCR(Loop& l, const uint8_t** cursor, CharReaderState* rs) {
    const uint8_t* la = *cursor;
    bool ok = true;
    CharReaderState copy{};
    if (rs) copy = *rs;
    uint32_t next = l.reader(&la, l.inEnd, &ok, l.out, rs ? &copy : nullptr);
    if (!ok) return l.complete ? 0 : -1;
    if (next == '\n') {
        *cursor = la;
        if (rs) *rs = copy;
        return 1;
    }
    return 0;
}

// The plain character loop; `decompose` routes each mapped code through a decomposition table.
int64_t RunPlain(Loop& l, const uint8_t** used, NormTable* decompose) {
    CharReaderState* rs = NewCharReaderState(l.out, l.srcCp);
    CharWriterState* ws = NewCharWriterState(l.out, l.dstCp);
    const uint8_t* usedEnd = l.in;
    bool ok = true;
    while (ok && l.in < l.inEnd && l.out < l.outEnd) {
        const uint8_t* p = l.in;
        uint32_t code = l.reader(&l.in, l.inEnd, &ok, l.out, rs);
        if (!ok) break;
        if (l.lineEnd != kLineEndNone && (code == '\r' || code == '\n')) {
            if (code == '\r') {
                int r = LookPastCR(l, &l.in, rs);
                if (r < 0) {
                    l.in = p;
                    ok = false;
                    break;
                }
            }
            if (!WriteLineEnd(l, code, ws)) {
                l.in = p;
                ok = false;
                break;
            }
            usedEnd = l.in;
            continue;
        }
        uint32_t mapped = l.map ? l.map->Map(code) : code;
        if (decompose != nullptr) {
            if (!WriteDecomposed(DecomposeStep, decompose, mapped, &l.out, l.outEnd, l.writer, &ok, ws)) {
                l.in = p;
                break;
            }
        } else {
            l.writer(mapped, &l.out, l.outEnd, &ok, ws);
            if (!ok) {
                l.in = p;
                break;
            }
        }
        usedEnd = l.in;
    }
    usedEnd = l.in;
    // Complete input keeps what was read inside an unclosed shift; otherwise it is given back.
    EndCharReader(&l.out, l.outEnd, &usedEnd, l.complete, l.srcCp, &rs);
    EndCharWriter(&l.out, l.outEnd, l.dstCp, &ws);
    *used = usedEnd;
    return 0;
}

// The loop through NormalizeStep (composition, or decomposition between Unicode forms).
void RunNormalised(Loop& l, const uint8_t** used, NormStep step, NormTable* table, bool handleLineEnds) {
    CharReaderState* rs = NewCharReaderState(l.out, l.srcCp);
    CharWriterState* ws = NewCharWriterState(l.out, l.dstCp);
    NormBuffer nb;
    const uint8_t* usedEnd = l.in;
    while (l.out < l.outEnd) {
        bool flag = true;
        NormalizeStep(step, table, &nb, &l.in, l.inEnd, l.reader, &flag, l.out, rs, l.complete);
        if (!flag || nb.front == 0) break;
        uint8_t* commit = l.out;
        CharWriterState saved{};
        if (ws) saved = *ws;
        bool ok = true;
        if (handleLineEnds && l.lineEnd != kLineEndNone && nb.front == 1 &&
            (nb.codes[0] == '\r' || nb.codes[0] == '\n')) {
            if (nb.codes[0] == '\r') {
                if (nb.held > 0) {
                    if (nb.codes[kNormBufferSize - nb.held] == '\n') --nb.held;  // the LF goes with the CR
                } else if (LookPastCR(l, &l.in, rs) < 0) {
                    break;
                }
            }
            ok = WriteLineEnd(l, nb.codes[0], ws);
        } else {
            for (int i = 0; i < nb.front && ok; ++i) {
                uint32_t m = l.map ? l.map->Map(nb.codes[i]) : nb.codes[i];
                l.writer(m, &l.out, l.outEnd, &ok, ws);
            }
        }
        if (!ok) {
            l.out = commit;
            if (ws) *ws = saved;
            break;
        }
        AdvanceNormBuffer(&nb);
    }
    usedEnd = nb.front > 0 ? nb.positions[0] : l.in;
    EndCharReader(&l.out, l.outEnd, &usedEnd, l.complete, l.srcCp, &rs);
    EndCharWriter(&l.out, l.outEnd, l.dstCp, &ws);
    *used = usedEnd;
}

struct Request {
    const uint8_t* source;
    int64_t length;
    uint8_t* destination;
    int64_t size;
    int64_t term = 0;
    uint8_t flags;
};

// Reserves the terminator and measures a terminated source; false when the request is rejected.
bool PrepareLength(Request& r, uint16_t srcCp, uint16_t dstCp) {
    if (r.length == -1) {
        r.term = UnitSizeCp(dstCp);
        if (r.size < r.term) return false;
        r.size -= r.term;
        r.length = StrLenCp(r.source, srcCp);
        r.flags |= kConvInputComplete;
    }
    return r.length >= 0;
}

int64_t Finish(const Request& r, uint8_t* out) {
    if (r.term > 0) memset(out, 0, size_t(r.term));
    return (out - r.destination) + r.term;
}

int ResolveLineEnd(int mode) { return mode == 6 ? kLineEndNone : mode; }

}  // namespace

bool HasToUnicodeTable(uint16_t cp) { return FindToUnicodeTable(cp) != nullptr; }
bool HasFromUnicodeTable(uint16_t cp) { return FindFromUnicodeTable(cp) != nullptr; }

uint32_t MapCharToUnicode(uint32_t code, uint16_t cp) {
    if (IsUnicodeCodePage(cp)) return code;
    CUnicodeMapTable* t = FindToUnicodeTable(cp);
    return t ? t->Map(code) : kReplacementCode;
}

uint32_t MapCharFromUnicode(uint32_t code, uint16_t cp) {
    if (IsUnicodeCodePage(cp)) return code;
    CUnicodeMapTable* t = FindFromUnicodeTable(cp);
    return t ? t->Map(code) : kReplacementCode;
}

int64_t ConvertToUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t srcCp, uint8_t* destination,
                         int64_t destinationSize, uint16_t dstCp, int normalisation, uint8_t flags, int lineEnd) {
    if (sourceLength == nullptr) return 0;
    if (source == nullptr || destination == nullptr || destinationSize <= 0 || IsUnicodeCodePage(srcCp) ||
        !IsUnicodeCodePage(dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    if (normalisation == kNormDefault) normalisation = kNormNone;
    lineEnd = ResolveLineEnd(lineEnd);
    if (lineEnd == kLineEndSource) lineEnd = GetDefaultLineEndMode(srcCp);
    else if (lineEnd == kLineEndTarget) lineEnd = kLineEndCRLF;
    Request r{source, *sourceLength, destination, destinationSize, 0, flags};
    if (!PrepareLength(r, srcCp, dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    uint8_t* out = destination;
    *sourceLength = 0;
    if (r.flags & kConvWriteSignature) {
        if (WriteTextSignature(&out, r.size, dstCp) == 0 &&
            (dstCp == 1200 || dstCp == 1201 || dstCp == 12000 || dstCp == 12001 || dstCp == 65001))
            return Finish(r, out);
    }
    CUnicodeMapTable* table = FindToUnicodeTable(srcCp);
    if (table == nullptr || r.length == 0) return Finish(r, out);
    NormTable* decompose = nullptr;
    if (normalisation == kNormDecompose || normalisation == kNormDecomposeSecond) {
        NormTable* t = normalisation == kNormDecomposeSecond ? &SecondDecompositionTable() : &DecompositionTable();
        if (t->IsReady()) decompose = t;
    }
    Loop l{source, source + r.length, out, destination + r.size, GetCharReader(srcCp), GetCharWriter(dstCp),
           srcCp, dstCp, table, lineEnd, (r.flags & kConvInputComplete) != 0};
    const uint8_t* used = source;
    RunPlain(l, &used, decompose);
    *sourceLength = used - source;
    return Finish(r, l.out);
}

bool DetectCodePage(const uint8_t* source, int64_t length, uint16_t srcCp, uint16_t* dstCp, int normalisation) {
    std::vector<CUnicodeMapTable*> candidates = FromUnicodeTables();
    if (candidates.empty() || source == nullptr || dstCp == nullptr) return false;
    if (length < 0) length = StrLenCp(source, srcCp);
    std::vector<uint32_t> codes;
    CharReader reader = GetCharReader(srcCp);
    CharReaderState* rs = NewCharReaderState(nullptr, srcCp);
    const uint8_t* in = source;
    const uint8_t* end = source + length;
    if (normalisation == kNormCompose && CompositionTable().IsReady()) {
        NormBuffer nb;
        for (;;) {
            bool flag = true;
            NormalizeStep(ComposeStep, &CompositionTable(), &nb, &in, end, reader, &flag, nullptr, rs, true);
            if (!flag || nb.front == 0) break;
            for (int i = 0; i < nb.front; ++i) codes.push_back(nb.codes[i]);
            AdvanceNormBuffer(&nb);
        }
    } else {
        bool ok = true;
        while (in < end) {
            uint32_t c = reader(&in, end, &ok, nullptr, rs);
            if (!ok) break;
            codes.push_back(c);
        }
    }
    EndCharReader(nullptr, nullptr, nullptr, true, srcCp, &rs);
    std::vector<long> misses(candidates.size(), 0);
    for (uint32_t c : codes) {
        if (c <= 0x7F) continue;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i]->Map(c) == kReplacementCode) ++misses[i];
    }
    uint16_t s = PreferredSingleByteCodePage(), m = PreferredMultiByteCodePage();
    bool pm = PrefersMultiByteCodePage();
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i) {
        uint16_t later = candidates[i]->codePage, cur = candidates[best]->codePage;
        bool wins;
        if (misses[i] != misses[best]) {
            wins = misses[i] < misses[best];
        } else if (later == s) {
            wins = !(cur == m && pm);
        } else if (later == m) {
            wins = !(cur == s && !pm);
        } else if (cur == s || cur == m) {
            wins = false;
        } else if (IsMultiByteCodePage(later) && IsMultiByteCodePage(cur)) {
            wins = true;
        } else {
            wins = CodePageFamilyRank(later) < CodePageFamilyRank(cur) || later == 10000 || later == 1252;
        }
        if (wins) best = i;
    }
    *dstCp = candidates[best]->codePage;
    return true;
}

int64_t ConvertFromUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t* srcCp, uint8_t* destination,
                           int64_t destinationSize, uint16_t* dstCp, int normalisation, uint8_t flags, int lineEnd) {
    if (sourceLength == nullptr) return 0;
    if (source == nullptr || destination == nullptr || srcCp == nullptr || dstCp == nullptr ||
        destinationSize <= 0 || !IsUnicodeCodePage(*srcCp) || IsUnicodeCodePage(*dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    if (normalisation == kNormDefault) normalisation = kNormCompose;
    lineEnd = ResolveLineEnd(lineEnd);
    Request r{source, *sourceLength, destination, destinationSize, 0, flags};
    // The terminator is that of the destination (a single byte for every non-Unicode code page).
    if (!PrepareLength(r, *srcCp, 20005)) {
        *sourceLength = 0;
        return 0;
    }
    const uint8_t* src = source;
    int64_t signature = 0;
    if (r.flags & kConvReadSignature) signature = ReadTextSignature(&src, &r.length, srcCp);
    if (*dstCp == 0 || *dstCp == 20000) {
        if (!DetectCodePage(src, r.length, *srcCp, dstCp, normalisation))
            *dstCp = PrefersMultiByteCodePage() ? PreferredMultiByteCodePage() : PreferredSingleByteCodePage();
    }
    if (lineEnd == kLineEndSource) lineEnd = kLineEndCRLF;
    else if (lineEnd == kLineEndTarget) lineEnd = GetDefaultLineEndMode(*dstCp);
    *sourceLength = 0;
    CUnicodeMapTable* table = FindFromUnicodeTable(*dstCp);
    if (table == nullptr || IsUnicodeCodePage(*dstCp)) return Finish(r, destination);
    *sourceLength = signature;
    if (r.length == 0) return Finish(r, destination);
    Loop l{src, src + r.length, destination, destination + r.size, GetCharReader(*srcCp), GetCharWriter(*dstCp),
           *srcCp, *dstCp, table, lineEnd, (r.flags & kConvInputComplete) != 0};
    const uint8_t* used = src;
    if (normalisation != kNormNone && CompositionTable().IsReady())
        RunNormalised(l, &used, ComposeStep, &CompositionTable(), true);
    else
        RunPlain(l, &used, nullptr);
    *sourceLength = used - source;
    return Finish(r, l.out);
}

int64_t ConvertUnicodeToUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t* srcCp, uint8_t* destination,
                                int64_t destinationSize, uint16_t dstCp, int normalisation, uint8_t flags,
                                int lineEnd) {
    if (sourceLength == nullptr) return 0;
    if (source == nullptr || destination == nullptr || srcCp == nullptr || destinationSize <= 0 ||
        !IsUnicodeCodePage(*srcCp) || !IsUnicodeCodePage(dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    if (normalisation == kNormDefault) normalisation = kNormNone;
    lineEnd = ResolveLineEnd(lineEnd);
    if (lineEnd == kLineEndSource || lineEnd == kLineEndTarget) lineEnd = kLineEndCRLF;
    Request r{source, *sourceLength, destination, destinationSize, 0, flags};
    if (!PrepareLength(r, *srcCp, dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    const uint8_t* src = source;
    int64_t signature = 0;
    if (r.flags & kConvReadSignature) signature = ReadTextSignature(&src, &r.length, srcCp);
    uint8_t* out = destination;
    *sourceLength = 0;
    if (r.flags & kConvWriteSignature) {
        if (WriteTextSignature(&out, r.size, dstCp) == 0 &&
            (dstCp == 1200 || dstCp == 1201 || dstCp == 12000 || dstCp == 12001 || dstCp == 65001))
            return Finish(r, out);
    }
    *sourceLength = signature;
    if (r.length == 0) return Finish(r, out);
    Loop l{src, src + r.length, out, destination + r.size, GetCharReader(*srcCp), GetCharWriter(dstCp), *srcCp,
           dstCp, nullptr, lineEnd, (r.flags & kConvInputComplete) != 0};
    NormTable* table = nullptr;
    NormStep step = nullptr;
    if (normalisation == kNormCompose || normalisation == kNormComposeSecond) {
        step = ComposeStep;
        if (normalisation == kNormComposeSecond && SecondCompositionTable().IsReady()) table = &SecondCompositionTable();
        else if (CompositionTable().IsReady()) table = &CompositionTable();
    } else if (normalisation == kNormDecompose || normalisation == kNormDecomposeSecond) {
        step = DecomposeStep;
        if (normalisation == kNormDecomposeSecond && SecondDecompositionTable().IsReady())
            table = &SecondDecompositionTable();
        else if (DecompositionTable().IsReady()) table = &DecompositionTable();
    }
    const uint8_t* used = src;
    if (table != nullptr) {
        l.lineEnd = kLineEndNone;
        RunNormalised(l, &used, step, table, false);
    } else {
        RunPlain(l, &used, nullptr);
    }
    *sourceLength = used - source;
    return Finish(r, l.out);
}

int64_t ConvertViaUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t srcCp, uint8_t* destination,
                          int64_t destinationSize, uint16_t dstCp, int) {
    if (sourceLength == nullptr) return 0;
    if (source == nullptr || destination == nullptr || destinationSize <= 0 || IsUnicodeCodePage(srcCp) ||
        IsUnicodeCodePage(dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    Request r{source, *sourceLength, destination, destinationSize, 0, 0};
    if (!PrepareLength(r, srcCp, dstCp)) {
        *sourceLength = 0;
        return 0;
    }
    *sourceLength = 0;
    CUnicodeMapTable* to = FindToUnicodeTable(srcCp);
    CUnicodeMapTable* from = FindFromUnicodeTable(dstCp);
    if (to == nullptr || from == nullptr || r.length == 0) return Finish(r, destination);
    CharReader reader = GetCharReader(srcCp);
    CharWriter writer = GetCharWriter(dstCp);
    const uint8_t* in = source;
    const uint8_t* end = source + r.length;
    uint8_t* out = destination;
    uint8_t* outEnd = destination + r.size;
    CharReaderState* rs = NewCharReaderState(out, srcCp);
    CharWriterState* ws = NewCharWriterState(out, dstCp);
    bool ok = true;
    while (ok && in < end && out < outEnd) {
        const uint8_t* p = in;
        uint32_t code = reader(&in, end, &ok, out, rs);
        if (!ok) break;
        writer(from->Map(to->Map(code)), &out, outEnd, &ok, ws);
        if (!ok) in = p;
    }
    const uint8_t* used = in;
    EndCharReader(&out, outEnd, &used, (r.flags & kConvInputComplete) != 0, srcCp, &rs);
    EndCharWriter(&out, outEnd, dstCp, &ws);
    *sourceLength = used - source;
    return Finish(r, out);
}
