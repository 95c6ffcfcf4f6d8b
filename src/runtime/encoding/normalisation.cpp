// Normalisation tables (decomposition and composition mappings read from 'CHUC' resources or built
// from the framework's own Unicode data), Hangul arithmetic, and the decompose/compose steps.
#include "runtime/encoding/normalisation.h"

#include <algorithm>
#include <map>

#include "runtime/encoding/codepage_converters.h"
#include "runtime/encoding/unicode_tables.h"
#include "runtime/resource_hooks.h"

namespace {
// Loads four mapping tables and applies them to text held as code points. A table fills itself on
// the first successful IsReady call, from the resource given to SetSource or from built-in data
// written in the same byte format, so that Parse handles both. The step functions judge a short
// sequence and answer 1 for settled, 0 for no match, -1 for more input needed and -2 for too
// little room. NormalizeStep feeds them from a reader and holds back codes that do not fit;
// AdvanceNormBuffer then brings those forward for the next call.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// Writes the most significant byte first, the order Be32 reads.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

// The jamo ranges hold 19 leading, 21 vowel and 27 trailing codes. With "no trailing" as a 28th
// case they give 19 * 21 * 28 = 11172 syllables, exactly 0xAC00 to 0xD7A3.
bool IsLeadingJamo(uint32_t c) { return c >= 0x1100 && c <= 0x1112; }
bool IsVowelJamo(uint32_t c) { return c >= 0x1161 && c <= 0x1175; }
bool IsTrailingJamo(uint32_t c) { return c >= 0x11A8 && c <= 0x11C2; }
bool IsSyllable(uint32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Equal to the size of the buffer in WriteDecomposed, so a built-in replacement fits there.
constexpr int kMaxBuiltInReplacement = 10;

using CodeMap = std::map<std::vector<uint32_t>, std::vector<uint32_t>>;

// The canonical compositions of the framework's data: decomposed key -> composite.
CodeMap CanonicalCompositionMap() {
    CodeMap compose;
    // Each record is a key length k, then k codes, then the composite, hence the stride of 2 + k.
    // A record that runs past the end stops the loop.
    for (size_t i = 0; i < kCanonicalCompositionsSize;) {
        uint32_t k = kCanonicalCompositions[i];
        if (i + 2 + k > kCanonicalCompositionsSize) break;
        std::vector<uint32_t> key(kCanonicalCompositions + i + 1, kCanonicalCompositions + i + 1 + k);
        compose[key] = {kCanonicalCompositions[i + 1 + k]};
        i += 2 + k;
    }
    return compose;
}

// Composes a decomposed sequence by replacing, from the left, the longest run of codes that is a
// composition key; a composite may combine again with what follows it.
std::vector<uint32_t> ComposeGreedily(const CodeMap& compose, size_t longestKey, std::vector<uint32_t> codes) {
    // After a replacement the position does not advance, so the composite is tried again with what
    // follows it. This ends because each replacement turns two or more codes into one.
    for (size_t at = 0; at < codes.size();) {
        bool replaced = false;
        for (size_t k = std::min(longestKey, codes.size() - at); k >= 2 && !replaced; --k) {
            auto it = compose.find(std::vector<uint32_t>(codes.begin() + long(at), codes.begin() + long(at + k)));
            if (it == compose.end()) continue;
            codes.erase(codes.begin() + long(at), codes.begin() + long(at + k));
            codes.insert(codes.begin() + long(at), it->second.begin(), it->second.end());
            replaced = true;
        }
        if (!replaced) ++at;
    }
    return codes;
}

// The second composition table: compatibility characters become their compatibility decomposition
// composed again canonically ("fi" ligature -> f i, long s with dot -> s with dot), and decomposed
// sequences compose as in the composition table, to the compatibility form of the composite.
// Compatibility sequences are never composed into compatibility characters: "fi" stays "fi".
void SecondCompositionEntries(std::map<int, CodeMap>* byLength) {
    const CodeMap compose = CanonicalCompositionMap();
    size_t longestKey = 2;
    for (const auto& [key, composite] : compose) longestKey = std::max(longestKey, key.size());
    // References into a std::map stay valid while other keys are inserted, so this one survives
    // the additions made to byLength below.
    CodeMap& singles = (*byLength)[1];
    for (size_t i = 0; i + 2 <= kCompatibilityDecompositionsSize;) {
        uint32_t code = kCompatibilityDecompositions[i], n = kCompatibilityDecompositions[i + 1];
        if (i + 2 + n > kCompatibilityDecompositionsSize) break;
        std::vector<uint32_t> composed = ComposeGreedily(
            compose, longestKey,
            std::vector<uint32_t>(kCompatibilityDecompositions + i + 2, kCompatibilityDecompositions + i + 2 + n));
        // Leaves out replacements that are empty, too long or the character itself.
        if (!composed.empty() && composed.size() <= size_t(kMaxBuiltInReplacement) &&
            composed != std::vector<uint32_t>{code})
            singles[{code}] = composed;
        i += 2 + n;
    }
    // Runs after singles is complete, because each composite that has a compatibility form there
    // is swapped for that form.
    for (const auto& [key, composite] : compose) {
        auto single = singles.find(composite);
        (*byLength)[int(key.size())][key] = single == singles.end() ? composite : single->second;
    }
}

// Builds the resource form of one of the framework's own tables.
std::vector<uint8_t> BuiltInResource(uint16_t kind) {
    // key -> replacement, grouped by key length
    std::map<int, CodeMap> byLength;
    if (kind == 0xF000 || kind == 0xF002) {
        const uint32_t* data = kind == 0xF000 ? kCanonicalDecompositions : kCompatibilityDecompositions;
        size_t size = kind == 0xF000 ? kCanonicalDecompositionsSize : kCompatibilityDecompositionsSize;
        for (size_t i = 0; i + 2 <= size;) {
            uint32_t code = data[i], n = data[i + 1];
            if (i + 2 + n > size) break;
            // Longer replacements are left out, so their characters have no entry and pass through
            // unchanged.
            if (n >= 1 && n <= kMaxBuiltInReplacement)
                byLength[1][{code}] = std::vector<uint32_t>(data + i + 2, data + i + 2 + n);
            i += 2 + n;
        }
    } else if (kind == 0xF001) {
        for (auto& [key, composite] : CanonicalCompositionMap()) byLength[int(key.size())][key] = composite;
    } else if (kind == 0xF003) {
        SecondCompositionEntries(&byLength);
    } else {
        return {};
    }
    // Starts at 2 because Parse rejects a table whose longest key is shorter.
    int maxKey = 2;
    for (const auto& [k, entries] : byLength) maxKey = std::max(maxKey, k);
    std::vector<uint8_t> out = {uint8_t(kind >> 8), uint8_t(kind), uint8_t(maxKey)};
    for (const auto& [k, entries] : byLength) {
        std::vector<uint8_t> body;
        uint32_t low = 0xFFFFFFFF, high = 0;
        // The map iterates its keys in ascending order, and MatchSequence relies on that order to
        // stop early.
        for (const auto& [key, repl] : entries) {
            body.push_back(uint8_t(repl.size()));
            for (uint32_t c : key) Put32(body, c);
            for (uint32_t c : repl) Put32(body, c);
            low = std::min(low, key[0]);
            high = std::max(high, key[0]);
        }
        // The 13 bytes are the section header: length, key length, and the lowest and highest
        // first code (4 + 1 + 4 + 4). The length counts the header too, so one two-code key with
        // one replacement code gives 13 + (1 + 8 + 4) = 26.
        Put32(out, uint32_t(13 + body.size()));
        out.push_back(uint8_t(k));
        Put32(out, low);
        Put32(out, high);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// The tables live for the whole process and are never destroyed, so that a converter list freed
// late at exit still finds them.
NormTable& Table(int index) {
    // The first call creates all four tables, still empty; the data is loaded by IsReady. index
    // must be 0 to 3.
    static NormTable* tables[4] = {new NormTable(0xF000), new NormTable(0xF001), new NormTable(0xF002),
                                   new NormTable(0xF003)};
    return *tables[index];
}
}  // namespace

NormTable& DecompositionTable() { return Table(0); }
NormTable& CompositionTable() { return Table(1); }
NormTable& SecondDecompositionTable() { return Table(2); }
NormTable& SecondCompositionTable() { return Table(3); }

NormTable* NormTableForKind(uint32_t kind) {
    switch (kind) {
        case 0xF000: return &Table(0);
        case 0xF001: return &Table(1);
        case 0xF002: return &Table(2);
        case 0xF003: return &Table(3);
        default: return nullptr;
    }
}

// Also forgets the sources that were set, so the next IsReady turns to the built-in data.
void ClearNormTables() {
    Table(0).Clear();
    Table(1).Clear();
    Table(2).Clear();
    Table(3).Clear();
}

void NormTable::SetSource(FourCC type, int16_t id) {
    // Has to come first, since Clear also wipes the source fields. Loading waits until IsReady.
    Clear();
    sourceType_ = type;
    sourceId_ = id;
    sourceSet_ = true;
}

void NormTable::Clear() {
    single_.clear();
    byLength_.clear();
    longest_.clear();
    continuation_.clear();
    maxKey_ = 0;
    // 0 means not loaded yet, 1 loaded, -1 failed.
    state_ = 0;
    sourceSet_ = false;
    sourceType_ = 0;
    sourceId_ = 0;
}

bool NormTable::IsReady() {
    // Success and failure are both remembered, so a failed source is not tried again until Clear
    // or SetSource resets the state.
    if (state_ != 0) return state_ == 1;
    if (sourceSet_ && sourceType_ != 0) {
        std::vector<uint8_t> bytes;
        if (!HookedResource(sourceType_, sourceId_, &bytes) || bytes.size() < 3) {
            state_ = -1;
            return false;
        }
        return LoadFromBytes(bytes.data(), bytes.size());
    }
    // Leaves state_ at 0, so a later call tries again if built-in tables have come into use by
    // then.
    if (!BuiltInCodePageTablesUsed()) return false;
    std::vector<uint8_t> bytes = BuiltInResource(kind_);
    if (bytes.empty()) {
        state_ = -1;
        return false;
    }
    return LoadFromBytes(bytes.data(), bytes.size());
}

bool NormTable::LoadFromBytes(const uint8_t* data, size_t length) {
    single_.clear();
    byLength_.clear();
    longest_.clear();
    continuation_.clear();
    // Skips the two-byte kind without checking it; parsing starts at the longest key length.
    bool ok = data != nullptr && length >= 3 && Parse(data + 2, length - 2);
    if (!ok) {
        // A malformed table is treated as absent.
        single_.clear();
        byLength_.clear();
        longest_.clear();
        continuation_.clear();
    }
    state_ = ok ? 1 : -1;
    return ok;
}

bool NormTable::Parse(const uint8_t* data, size_t length) {
    if (length < 1) return false;
    int n = data[0];
    if (n < 2) return false;
    maxKey_ = n;
    byLength_.assign(size_t(n) + 1, {});
    const uint8_t* p = data + 1;
    size_t remaining = length - 1;
    int previousK = 1;
    while (remaining > size_t(18 + 4 * previousK)) {
        uint32_t sectionLength = Be32(p);
        // 18 + 4k is the 13-byte header plus the smallest entry with one replacement code, taking
        // k from the section before. A length outside these bounds ends the parse but keeps the
        // sections read so far, whereas the return false cases below discard the whole table.
        if (sectionLength > remaining || sectionLength < uint32_t(18 + 4 * previousK)) break;
        int k = p[4];
        if (k == 0 || k > n) return false;
        size_t at = 13;
        // at never passes sectionLength, thanks to the entry check below, so the unsigned
        // subtraction cannot wrap.
        while (sectionLength - at >= size_t(4 * k + 5)) {
            int v = p[at];
            size_t entrySize = 1 + 4 * size_t(k) + 4 * size_t(v);
            if (at + entrySize > sectionLength) return false;
            std::vector<uint32_t> key(static_cast<size_t>(k)), repl(static_cast<size_t>(v));
            for (int i = 0; i < k; ++i) key[size_t(i)] = Be32(p + at + 1 + 4 * i);
            for (int i = 0; i < v; ++i) repl[size_t(i)] = Be32(p + at + 1 + 4 * k + 4 * i);
            if (k == 1) {
                // A second entry for the same single code makes the whole table invalid.
                if (!single_.emplace(key[0], std::move(repl)).second) return false;
            } else {
                // Entries are grouped by first code and stay in the order of the data, so a
                // resource must list them in ascending order for MatchSequence to find them all.
                byLength_[size_t(k)][key[0]].push_back(Entry{key, std::move(repl)});
                for (int i = 1; i < k; ++i) {
                    uint32_t c = key[size_t(i)];
                    if (c > 0x10FFFF) return false;
                    // 0x1100 pages of 256 codes cover everything up to 0x10FFFF. A page is
                    // allocated when a code in it first occurs.
                    if (continuation_.empty()) continuation_.resize(0x1100);
                    auto& page = continuation_[c >> 8];
                    if (!page) page.reset(new uint64_t[4]());
                    // Four 64-bit words make up a page: 0x0301 sets bit 1 of word 0 in page 3.
                    page[(c & 0xFF) >> 6] |= uint64_t(1) << (c & 63);
                }
            }
            // Must precede the indexing below, which would otherwise run past the last page.
            if (key[0] > 0x10FFFF) return false;
            if (longest_.empty()) longest_.resize(0x1100);
            auto& page = longest_[key[0] >> 8];
            if (!page) page.reset(new uint8_t[256]());
            uint8_t& longest = page[key[0] & 0xFF];
            longest = uint8_t(std::max<int>(longest, k));
            at += entrySize;
        }
        p += sectionLength;
        remaining -= sectionLength;
        previousK = k;
    }
    return true;
}

// Gives 0 when no key starts with this code, which lets the steps settle most codes without
// searching the keys.
int NormTable::LongestKey(uint32_t first) const {
    if ((first >> 8) >= longest_.size() || !longest_[first >> 8]) return 0;
    return longest_[first >> 8][first & 0xFF];
}

// Tells whether the code occurs in second or later place of some multi-code key. It does not say
// which key, so a full match is still needed.
bool NormTable::IsContinuation(uint32_t code) const {
    if ((code >> 8) >= continuation_.size() || !continuation_[code >> 8]) return false;
    return (continuation_[code >> 8][(code & 0xFF) >> 6] >> (code & 63)) & 1;
}

// The pointer leads into the table and is valid until the table is cleared or loaded again.
const std::vector<uint32_t>* NormTable::Single(uint32_t code) const {
    auto it = single_.find(code);
    return it == single_.end() ? nullptr : &it->second;
}

// One-code keys are not kept here, so k below 2 gives null; Single serves them.
const std::vector<NormTable::Entry>* NormTable::Keys(int k, uint32_t first) const {
    if (k < 2 || size_t(k) >= byLength_.size()) return nullptr;
    auto it = byLength_[size_t(k)].find(first);
    return it == byLength_[size_t(k)].end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- steps

namespace {
int LookUpSingle(NormTable* table, uint32_t* buffer, int* count, int* room) {
    // A code without an entry, or a missing table, counts as settled: the code stands for itself.
    const std::vector<uint32_t>* repl = table ? table->Single(buffer[0]) : nullptr;
    if (repl == nullptr) {
        *count = 1;
        return 1;
    }
    int v = int(repl->size());
    // Reports the size needed through room and leaves the buffer untouched.
    if (v > *room) {
        *room = v;
        return -2;
    }
    std::copy(repl->begin(), repl->end(), buffer);
    *count = v;
    return 1;
}

int MatchSequence(NormTable* table, uint32_t* buffer, int* count, int* room, bool final) {
    if (table == nullptr || buffer[0] == '\r' || buffer[0] == '\n') return 0;
    int longest = table->LongestKey(buffer[0]);
    if (*count > longest) return 0;
    if (!final) {
        // While more input may come, a longer key that begins with the codes held so far takes
        // precedence, so the answer is to wait. A final call skips this and settles for an exact
        // match.
        for (int k = longest; k > *count; --k) {
            const auto* keys = table->Keys(k, buffer[0]);
            if (keys == nullptr) continue;
            for (const auto& e : *keys)
                if (std::equal(buffer, buffer + *count, e.key.begin())) return -1;
        }
    }
    const auto* keys = table->Keys(*count, buffer[0]);
    if (keys == nullptr) return 0;
    for (const auto& e : *keys) {
        // Starts at 1 because each key in this group already shares the first code.
        int i = 1;
        while (i < *count && e.key[size_t(i)] == buffer[i]) ++i;
        if (i == *count) {
            int v = int(e.replacement.size());
            if (v > *room) {
                *room = v;
                return -2;
            }
            std::copy(e.replacement.begin(), e.replacement.end(), buffer);
            *count = v;
            return 1;
        }
        // Relies on ascending keys: looking for 0301 after the first code, meeting 0302 means that
        // it cannot follow later.
        if (e.key[size_t(i)] > buffer[i]) return 0;
    }
    return 0;
}
}  // namespace

int DecomposeStep(NormTable* table, uint32_t* buffer, int* count, int* room, bool final) {
    if (*count <= 0) return final ? 0 : -1;
    if (*count > 1) {
        // A last code that continues no key rules out a match, so the key search is skipped.
        if (table && table->IsContinuation(buffer[*count - 1])) return MatchSequence(table, buffer, count, room, final);
        return 0;
    }
    uint32_t c = buffer[0];
    if (IsSyllable(c)) {
        // Syllables are split by arithmetic, without the table. For 0xD55C, s is 10588 and t is 4;
        // 10588 / 588 = 18 gives 0x1112, the remainder 4 / 28 = 0 gives 0x1161, and t gives
        // 0x11AB. 588 is 21 vowels times 28 trailing cases.
        uint32_t s = c - 0xAC00, t = s % 28;
        int need = t != 0 ? 3 : 2;
        if (*room < need) {
            *room = need;
            return -2;
        }
        buffer[0] = 0x1100 + s / 588;
        buffer[1] = 0x1161 + (s % 588) / 28;
        if (t != 0) buffer[2] = 0x11A7 + t;
        *count = need;
        return 1;
    }
    // Waits for another code even when the longest key is a single code. If the next code does not
    // fit, NormalizeStep holds it back and calls again with final set.
    if (!final && table && table->LongestKey(c) != 0) return -1;
    return LookUpSingle(table, buffer, count, room);
}

int ComposeStep(NormTable* table, uint32_t* buffer, int* count, int* room, bool final) {
    if (*count <= 0) return final ? 0 : -1;
    if (*count == 1) {
        // One code has to wait if something may still join it: it starts a key, is a leading jamo,
        // or is a syllable without a trailing consonant (index divisible by 28).
        if (!final && ((table && table->LongestKey(buffer[0]) != 0) || IsLeadingJamo(buffer[0]) ||
                       (IsSyllable(buffer[0]) && (buffer[0] - 0xAC00) % 28 == 0)))
            return -1;
        return LookUpSingle(table, buffer, count, room);
    }
    uint32_t last = buffer[*count - 1];
    bool hangulTail = IsTrailingJamo(last) || IsVowelJamo(last);
    // Rejects at once a last code that can neither extend a syllable nor continue a key.
    if (!hangulTail && !(table && table->IsContinuation(last))) return 0;
    if (*count == 2) {
        uint32_t a = buffer[0], b = buffer[1];
        if (IsTrailingJamo(b)) {
            if (IsSyllable(a) && (a - 0xAC00) % 28 == 0) {
                // Adds the trailing index to a syllable that has none: 0xAC00 and 0x11A8 give
                // 0xAC01.
                buffer[0] = a + b - 0x11A7;
                *count = 1;
                return 1;
            }
            return 0;
        }
        if (IsVowelJamo(b)) {
            if (!IsLeadingJamo(a)) return 0;
            // A trailing consonant may still follow, so the pair is composed just when the call is
            // final.
            if (!final) return -1;
            buffer[0] = 0xAC00 + ((a - 0x1100) * 21 + (b - 0x1161)) * 28;
            *count = 1;
            return 1;
        }
        if (IsLeadingJamo(a)) return 0;
        return MatchSequence(table, buffer, count, room, final);
    }
    if (*count == 3) {
        uint32_t l = buffer[0], v = buffer[1], t = buffer[2];
        if (IsLeadingJamo(l)) {
            if (IsVowelJamo(v) && IsTrailingJamo(t)) {
                // For 0x1112, 0x1161, 0x11AB this is 0xAC00 + (18 * 21 + 0) * 28 + 4 = 0xD55C, the
                // reverse of DecomposeStep.
                buffer[0] = 0xAC00 + ((l - 0x1100) * 21 + (v - 0x1161)) * 28 + (t - 0x11A7);
                *count = 1;
                return 1;
            }
            // NormalizeStep then holds the third code back and retries the first two as final,
            // which composes a leading and vowel pair.
            return 0;
        }
        if (IsSyllable(l)) return 0;
        return MatchSequence(table, buffer, count, room, final);
    }
    if (IsLeadingJamo(buffer[0])) return 0;
    return MatchSequence(table, buffer, count, room, final);
}

// Writes the replacement of one code completely or not at all, so the caller can retry with more
// space.
bool WriteDecomposed(NormStep step, NormTable* table, uint32_t code, uint8_t** output, uint8_t* outputEnd,
                     CharWriter writer, bool* ok, CharWriterState* ws) {
    uint8_t* start = *output;
    CharWriterState saved{};
    if (ws) saved = *ws;
    // Line ends go straight to the writer and bypass the table.
    if (code == '\r' || code == '\n') {
        writer(code, output, outputEnd, ok, ws);
        return *ok;
    }
    uint32_t buffer[10] = {code};
    int count = 1, room = 10;
    // The call is final, as no further code will come. Any answer but 1 writes the replacement
    // character instead.
    if (step(table, buffer, &count, &room, true) != 1) {
        buffer[0] = kReplacementCode;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        writer(buffer[i], output, outputEnd, ok, ws);
        if (!*ok) {
            *output = start;
            // The writer's state goes back together with the output pointer; otherwise a retry
            // would continue from a half-written sequence.
            if (ws) *ws = saved;
            return false;
        }
    }
    return true;
}

void NormalizeStep(NormStep step, NormTable* table, NormBuffer* nb, const uint8_t** input, const uint8_t* inputEnd,
                   CharReader reader, bool* ok, uint8_t* outputMark, CharReaderState* rs, bool endOfData) {
    // Codes brought forward by AdvanceNormBuffer are judged before anything new is read.
    bool needRead = nb->front == 0;
    bool exhausted = false;
    for (;;) {
        if (needRead && !exhausted) {
            // Front codes grow from the start of the buffer and held codes from its end, so their
            // sum must stay within its size.
            if (*input < inputEnd && nb->front + nb->held < kNormBufferSize) {
                const uint8_t* pos = *input;
                bool rok = true;
                uint32_t c = reader(input, inputEnd, &rok, outputMark, rs);
                // A failed read puts the input back and counts as having run out, leaving the
                // decision to the codes already buffered.
                if (!rok) {
                    *input = pos;
                    exhausted = true;
                } else {
                    nb->codes[nb->front] = c;
                    // Keeps where each code began in the input; this position moves along whenever
                    // the code is held back or brought forward.
                    nb->positions[nb->front] = pos;
                    ++nb->front;
                }
            } else {
                exhausted = true;
            }
            if (exhausted && nb->front == 0) {
                *ok = false;
                return;
            }
        }
        bool noInput = exhausted || *input >= inputEnd;
        // A full buffer decides with what it holds.
        bool final = (endOfData && noInput) || nb->front + nb->held >= kNormBufferSize;
        int result = step(table, nb->codes, &nb->front, &nb->room, final);
        while (result == 0 && nb->front > 1) {
            // Hold the last code back and try the shorter sequence.
            int slot = kNormBufferSize - 1 - nb->held;
            // Filling the tail from its end downwards keeps the text order: holding back c and
            // then b leaves b, c in the last two slots.
            nb->codes[slot] = nb->codes[nb->front - 1];
            nb->positions[slot] = nb->positions[nb->front - 1];
            ++nb->held;
            --nb->front;
            // Longer sequences have already failed, so the retry is final and neither step
            // function here answers -1 to it.
            result = step(table, nb->codes, &nb->front, &nb->room, true);
        }
        // After the loop above, 0 remains possible with one code or none in front, and that is
        // accepted as it stands.
        if (result == 1 || result == 0) {
            *ok = true;
            return;
        }
        if (result == -2) {
            *ok = true;
            nb->room = 10;
            return;
        }
        // More input needed.
        if (!noInput) {
            needRead = true;
            continue;
        }
        if (!endOfData) {
            // Give the buffered codes back: the caller presents them again with more input.
            *ok = false;
            return;
        }
        *ok = true;
        return;
    }
}

// Call it once the settled codes at the front have been taken, because the held codes overwrite
// them.
void AdvanceNormBuffer(NormBuffer* nb) {
    int held = nb->held;
    for (int i = 0; i < held; ++i) {
        // Copying upwards is right even if the ranges overlap, since the source index is never
        // below the target index.
        nb->codes[i] = nb->codes[kNormBufferSize - held + i];
        nb->positions[i] = nb->positions[kNormBufferSize - held + i];
    }
    nb->front = held;
    nb->held = 0;
}
