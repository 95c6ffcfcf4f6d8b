// Reading, checking and writing the bytes of a resource container.
#include "files/resources/rez_container.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

void DefaultTraceSink(int level, const std::string& text);
RezTraceSink gTraceSink = DefaultTraceSink;

}  // namespace

// The default sink forwards to the framework trace hook once it is wired in by the chain; until
// then lines at the default trace level (3 and below) go to the debug log writer installed here.
namespace rezdetail {
void (*gDefaultTraceWriter)(int level, const std::string& text) = nullptr;
}

namespace {
void DefaultTraceSink(int level, const std::string& text) {
    if (rezdetail::gDefaultTraceWriter) rezdetail::gDefaultTraceWriter(level, text);
}
}  // namespace

RezTraceSink SetRezTraceSink(RezTraceSink sink) {
    RezTraceSink previous = gTraceSink;
    gTraceSink = sink ? sink : DefaultTraceSink;
    return previous;
}

void RezTrace(int level, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gTraceSink(level, buffer);
}

StatusCode RezMemorySource::ReadAt(int64_t pos, void* buffer, size_t len, size_t* got) {
    *got = 0;
    if (pos < 0) return kRezErrSeek;
    if (static_cast<uint64_t>(pos) >= size_) return kNoErr;
    size_t n = std::min(len, size_ - static_cast<size_t>(pos));
    if (n) std::memcpy(buffer, data_ + pos, n);
    *got = n;
    return kNoErr;
}

size_t RezMap::RefCount() const {
    size_t n = 0;
    for (const auto& t : types) n += t.refs.size();
    return n;
}

RezTypeEntry* RezMap::FindType(FourCC type) {
    for (auto& t : types)
        if (t.type == type) return &t;
    return nullptr;
}

const RezTypeEntry* RezMap::FindType(FourCC type) const {
    for (const auto& t : types)
        if (t.type == type) return &t;
    return nullptr;
}

RezRef* RezMap::Find(FourCC type, int16_t id) {
    RezTypeEntry* t = FindType(type);
    if (!t) return nullptr;
    for (auto& r : t->refs)
        if (r.id == id) return &r;
    return nullptr;
}

static bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

RezRef* RezMap::FindNamed(FourCC type, const std::string& name) {
    RezTypeEntry* t = FindType(type);
    if (!t) return nullptr;
    for (auto& r : t->refs)
        if (r.hasName && EqualNoCase(r.name, name)) return &r;
    return nullptr;
}

size_t RezMap::EntriesSize() const {
    return types.size() * kRezTypeEntrySize + RefCount() * kRezRefEntrySize;
}

size_t RezMap::NamesSize() const {
    size_t n = 0;
    for (const auto& t : types)
        for (const auto& r : t.refs)
            if (r.hasName) n += r.name.size() + 1;
    return n;
}

static StatusCode ReadExact(RezByteSource& src, int64_t pos, void* buf, size_t len, size_t* got) {
    size_t total = 0;
    while (total < len) {
        size_t n = 0;
        StatusCode err = src.ReadAt(pos + static_cast<int64_t>(total),
                                    static_cast<uint8_t*>(buf) + total, len - total, &n);
        if (err) {
            *got = total;
            return err;
        }
        if (n == 0) break;
        total += n;
    }
    *got = total;
    return kNoErr;
}

// Refusals beyond the format's own reading rules and consistency checks. Each stops a hostile file
// from making the reader (or a later rewrite) do unbounded work or read outside the container; none
// refuses a container laid out as the writer lays it out (data offset 256, data area then map, each
// type's references contiguous from 2 + 8T, names inside the name list, data packed without gaps):
//   - a data offset below 16 (inside the header)                                         4702
//   - a data area that runs into the map (data offset + data length > map offset)        4702
//   - a type whose reference-list offset is not 2 + 8T + 12k, or whose entries run past
//     the reference entries                                                              4111
//   - a name whose text (not only its length byte) runs past the name list               4111
//   - a name list longer than 256 bytes per reference (not read at all)                  4111
//   - a reference whose data (its length field and bytes) lies outside the data area     4702
//   - two references whose data share bytes                                              4702
StatusCode ReadRezMap(RezByteSource& source, RezMap* map) {
    const int64_t size = source.Size();
    uint8_t header[kRezHeaderSize];
    size_t got = 0;
    StatusCode err = ReadExact(source, 0, header, sizeof header, &got);
    if (err) return err;
    if (got < sizeof header) return kRezErrEOF;

    const int32_t dataOffset = static_cast<int32_t>(RezGet32(header));
    const int32_t mapOffset = static_cast<int32_t>(RezGet32(header + 4));
    const int32_t dataLength = static_cast<int32_t>(RezGet32(header + 8));
    const int32_t mapLength = static_cast<int32_t>(RezGet32(header + 12));
    for (int32_t v : {dataOffset, mapOffset, dataLength, mapLength})
        if (v < 0 || v > size) return kRezDamaged;
    // The data area lies between the header and the map.
    if (dataOffset < kRezHeaderSize || int64_t(dataOffset) + dataLength > mapOffset) return kRezDamaged;

    uint8_t mapHeader[kRezMapHeaderSize];
    err = ReadExact(source, mapOffset, mapHeader, sizeof mapHeader, &got);
    if (err) return err;
    if (got < sizeof mapHeader) return kRezDamaged;

    const int typeListOffset = RezGet16(mapHeader + 24);
    const int nameListOffset = RezGet16(mapHeader + 26);
    const int typesMinusOne = static_cast<int16_t>(RezGet16(mapHeader + 28));
    if (typesMinusOne < -1 || typeListOffset > nameListOffset) return kRezDamaged;
    const int typeCount = typesMinusOne + 1;
    const int diff = nameListOffset - typeListOffset - 2 - 8 * typeCount;
    if (diff < 0 || int64_t(mapOffset) + nameListOffset > size || 8 * typeCount + 2 > nameListOffset)
        return kRezDamaged;
    const int refCount = diff / kRezRefEntrySize;

    std::vector<uint8_t> entries(static_cast<size_t>(nameListOffset - typeListOffset - 2));
    err = ReadExact(source, int64_t(mapOffset) + typeListOffset + 2, entries.data(), entries.size(), &got);
    if (err) return err;
    if (got < entries.size()) return kRezErrEOF;

    // The name list runs to the end of the container. A valid one holds at most 256 bytes per
    // reference, so a longer one is reported without being read.
    const int64_t namesLength = size - mapOffset - nameListOffset;
    const bool namesPlausible = namesLength <= int64_t(refCount) * 256;
    std::vector<uint8_t> names;
    if (namesPlausible) {
        names.resize(static_cast<size_t>(namesLength));
        err = ReadExact(source, int64_t(mapOffset) + nameListOffset, names.data(), names.size(), &got);
        if (err) return err;
        if (got < names.size()) return kRezErrEOF;
    }

    // The consistency check: every check runs, the last failure decides.
    int failed = 0;
    if (dataOffset < 0 || mapOffset < 0 || dataLength < 0 || mapLength < 0) {
        RezTrace(2, "CRezFmt: Resource header bad");
        failed = 1;
    }
    if (typesMinusOne < -1 || typeListOffset > nameListOffset) {
        RezTrace(2, "CRezFmt: Resource header map bad");
        failed = 2;
    }
    if (entries.size() != size_t(refCount) * kRezRefEntrySize + size_t(typeCount) * kRezTypeEntrySize) {
        RezTrace(2, "CRezFmt: Type/Ref list wrong size");
        failed = 3;
    }
    struct TypeRange { FourCC type; int first; int count; };
    std::vector<TypeRange> ranges;
    const int refBase = 8 * typeCount + 2;
    for (int t = 0; t < typeCount; ++t) {
        const uint8_t* e = entries.data() + t * kRezTypeEntrySize;
        const int countMinusOne = static_cast<int16_t>(RezGet16(e + 4));
        const int listOffset = RezGet16(e + 6);
        const int rel = listOffset - refBase;
        // The list must start on an entry boundary and hold all of the type's entries.
        if (listOffset < refBase || listOffset > int(entries.size()) - 10 || countMinusOne < 0 ||
            rel % kRezRefEntrySize != 0 || rel / kRezRefEntrySize + countMinusOne + 1 > refCount) {
            RezTrace(2, "CRezFmt: Typelist corrupt");
            failed = 4;
            continue;
        }
        ranges.push_back({RezGet32(e), rel / kRezRefEntrySize, countMinusOne + 1});
    }
    const uint8_t* refs = entries.data() + size_t(typeCount) * kRezTypeEntrySize;
    int64_t namedTotal = 0;
    bool namesOk = true;
    for (int r = 0; r < refCount; ++r) {
        const int nameOffset = static_cast<int16_t>(RezGet16(refs + r * kRezRefEntrySize + 2));
        if (nameOffset == -1) continue;
        // The whole name (length byte and text) must lie inside the name list.
        bool bad = nameOffset < 0 || !namesPlausible || nameOffset >= int64_t(names.size()) ||
                   nameOffset + 1 + names[nameOffset] > int64_t(names.size());
        if (bad) {
            RezTrace(2, "CRezFmt: Bad name offset");
            failed = 5;
            namesOk = false;
            continue;
        }
        namedTotal += names[nameOffset] + 1;
    }
    if (!namesPlausible || (namesOk && namedTotal != namesLength)) {
        RezTrace(2, "CRezFmt: Name/Ref size mismatch");
        failed = 6;
    }
    if (failed) return kRezErrOpenRejected;

    // Each reference with data must point inside the data area (at least its length field).
    RezMap result;
    result.dataOffset = dataOffset;
    result.mapOffset = mapOffset;
    result.dataLength = dataLength;
    result.mapLength = mapLength;
    std::memcpy(result.reserved, mapHeader + 16, 8);
    // Each list is made at its full length at once: a program's own container holds well over a
    // thousand references, read at every start.
    result.types.reserve(ranges.size());
    for (const auto& range : ranges) {
        RezTypeEntry type;
        type.type = range.type;
        type.refs.reserve(static_cast<size_t>(range.count));
        for (int i = 0; i < range.count; ++i) {
            const uint8_t* e = refs + (range.first + i) * kRezRefEntrySize;
            RezRef ref;
            ref.id = static_cast<int16_t>(RezGet16(e));
            const int nameOffset = static_cast<int16_t>(RezGet16(e + 2));
            const uint32_t word = RezGet32(e + 4);
            ref.attributes = uint8_t(word >> 24) & ~(kRezAttrChanged | kRezAttrRemovePending);
            ref.dataOffset = word & 0xFFFFFF;
            if (ref.dataOffset != kRezNoDataOffset && int64_t(ref.dataOffset) + 4 > dataLength)
                return kRezDamaged;
            if (nameOffset != -1) {
                ref.hasName = true;
                ref.name.assign(reinterpret_cast<const char*>(names.data()) + nameOffset + 1,
                                names[nameOffset]);
                ref.nameOrder = static_cast<uint32_t>(nameOffset);
            }
            type.refs.push_back(std::move(ref));
        }
        // A type listed twice is merged into its first entry.
        if (RezTypeEntry* existing = result.FindType(type.type)) {
            for (auto& r : type.refs) existing->refs.push_back(std::move(r));
        } else {
            result.types.push_back(std::move(type));
        }
    }
    // Every resource's data must lie inside the data area, and no two may share bytes: a file
    // whose references all point at one large resource would otherwise multiply its size when
    // it is read or rewritten.
    std::vector<uint32_t> starts;
    starts.reserve(static_cast<size_t>(refCount));
    for (const auto& t : result.types)
        for (const auto& r : t.refs)
            if (r.dataOffset != kRezNoDataOffset) starts.push_back(r.dataOffset);
    // A container as the writer lays it out lists its data in order already (the program's own,
    // read at every start, holds well over a thousand references).
    if (!std::is_sorted(starts.begin(), starts.end())) std::sort(starts.begin(), starts.end());
    int64_t previousEnd = 0;
    for (uint32_t start : starts) {
        if (start < previousEnd) return kRezDamaged;
        uint8_t lengthBytes[4];
        err = ReadExact(source, int64_t(dataOffset) + start, lengthBytes, 4, &got);
        if (err) return err;
        if (got < 4) return kRezDamaged;
        const int32_t len = static_cast<int32_t>(RezGet32(lengthBytes));
        if (len < 0 || int64_t(start) + 4 + len > dataLength) return kRezDamaged;
        previousEnd = int64_t(start) + 4 + len;
    }
    result.nextNameOrder = static_cast<uint32_t>(names.size());
    if (dataOffset > kRezHeaderSize) {
        result.reservedArea.resize(static_cast<size_t>(dataOffset - kRezHeaderSize));
        err = ReadExact(source, kRezHeaderSize, result.reservedArea.data(), result.reservedArea.size(), &got);
        if (err) return err;
        if (got < result.reservedArea.size()) return kRezErrEOF;
        if (std::all_of(result.reservedArea.begin(), result.reservedArea.end(), [](uint8_t b) { return b == 0; }))
            result.reservedArea.clear();
    }
    *map = std::move(result);
    return kNoErr;
}

int CheckRezMap(const RezMap& map) {
    int failed = 0;
    if (map.dataOffset < kRezHeaderSize || map.mapOffset < 0 || map.dataLength < 0 || map.mapLength < 0) {
        RezTrace(2, "CRezFmt: Resource header bad");
        failed = 1;
    }
    if (map.types.size() > 32768) {
        RezTrace(2, "CRezFmt: Resource header map bad");
        failed = 2;
    }
    // The offsets of the map are 16-bit: header, type and reference entries must stay below 64 KB.
    if (kRezMapHeaderSize + map.EntriesSize() > 0xFFFF) {
        RezTrace(2, "CRezFmt: Type/Ref list wrong size");
        failed = 3;
    }
    for (const auto& t : map.types) {
        if (t.refs.empty() || t.refs.size() > 32768) {
            RezTrace(2, "CRezFmt: Typelist corrupt");
            failed = 4;
        }
        for (const auto& r : t.refs) {
            if (r.hasName && r.name.size() > 255) {
                RezTrace(2, "CRezFmt: Bad name offset");
                failed = 5;
            }
        }
    }
    if (map.NamesSize() >= 32768) {
        RezTrace(2, "CRezFmt: Name/Ref size mismatch");
        failed = 6;
    }
    return failed;
}

StatusCode LocateRezData(RezByteSource& source, const RezMap& map, const RezRef& ref,
                         int64_t* position, int32_t* length) {
    if (ref.dataOffset == kRezNoDataOffset || int64_t(ref.dataOffset) + 4 > map.dataLength)
        return kRezDamaged;
    uint8_t lengthBytes[4];
    size_t got = 0;
    const int64_t at = int64_t(map.dataOffset) + ref.dataOffset;
    StatusCode err = ReadExact(source, at, lengthBytes, 4, &got);
    if (err) return err;
    if (got < 4) return kRezDamaged;
    const int32_t len = static_cast<int32_t>(RezGet32(lengthBytes));
    // The data must end inside the data area: a negative length or one reaching into the map is
    // damage, never an allocation.
    if (len < 0 || int64_t(ref.dataOffset) + 4 + len > map.dataLength) return kRezDamaged;
    *position = at + 4;
    *length = len;
    return kNoErr;
}

StatusCode ReadRezData(RezByteSource& source, const RezMap& map, const RezRef& ref,
                       std::vector<uint8_t>* out) {
    int64_t position = 0;
    int32_t length = 0;
    StatusCode err = LocateRezData(source, map, ref, &position, &length);
    if (err) return err;
    try {
        out->resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return kRezNoMemory;
    }
    size_t got = 0;
    err = ReadExact(source, position, out->data(), out->size(), &got);
    if (err) return err;
    if (got < out->size()) return kRezErrEOF;
    return kNoErr;
}

StatusCode BuildRezImage(const RezMap& map, RezByteSource* source, const RezDataProvider& provide,
                         std::vector<uint8_t>* out, std::vector<uint32_t>* newOffsets) {
    std::vector<const RezRef*> all;
    for (const auto& t : map.types)
        for (const auto& r : t.refs) all.push_back(&r);
    std::vector<uint32_t> offsets(all.size(), kRezNoDataOffset);
    std::vector<bool> placed(all.size(), false);

    std::vector<uint8_t> data;
    // The data part is usually about as long as the one read: one allocation instead of a
    // doubling series of fresh blocks on every save.
    data.reserve(static_cast<size_t>(std::max<int32_t>(map.dataLength, 0)));
    auto append = [&](size_t index, const uint8_t* bytes, size_t len) {
        offsets[index] = static_cast<uint32_t>(data.size());
        uint8_t lengthBytes[4];
        RezPut32(lengthBytes, static_cast<uint32_t>(len));
        data.insert(data.end(), lengthBytes, lengthBytes + 4);
        data.insert(data.end(), bytes, bytes + len);
        placed[index] = true;
    };

    try {
        // First pass: resources in the file in order of their offsets. Unchanged ones and changed
        // ones that did not grow keep their order; grown ones wait for the second pass.
        std::vector<size_t> sorted;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->dataOffset != kRezNoDataOffset) sorted.push_back(i);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](size_t a, size_t b) { return all[a]->dataOffset < all[b]->dataOffset; });
        std::vector<uint8_t> bytes;
        for (size_t i : sorted) {
            const RezRef& ref = *all[i];
            if (!source) return kRezDamaged;
            int64_t position = 0;
            int32_t stored = 0;
            StatusCode err = LocateRezData(*source, map, ref, &position, &stored);
            if (err) return err;
            RezTrace(5, "CRezFmt: %5d: O=%6u l=%6d", ref.id, ref.dataOffset, stored);
            if (ref.changed) {
                bytes.clear();
                if (!provide || !provide(ref, &bytes)) return kRezNoMemory;
                if (bytes.size() > size_t(stored)) continue;
                RezTrace(5, "CRezFmt: Replace %zu bytes at %zu", bytes.size(), data.size());
                append(i, bytes.data(), bytes.size());
            } else {
                bytes.resize(static_cast<size_t>(stored));
                size_t got = 0;
                err = ReadExact(*source, position, bytes.data(), bytes.size(), &got);
                if (err) return err;
                if (got < bytes.size()) return kRezDamaged;
                append(i, bytes.data(), bytes.size());
            }
        }
        // Second pass: new and grown resources in reference order, while offsets fit in 24 bits.
        bool tooLarge = false;
        for (size_t i = 0; i < all.size(); ++i) {
            const RezRef& ref = *all[i];
            if (placed[i] || !ref.changed) continue;
            RezTrace(5, "CRezFmt: %5d: ", ref.id);
            if (data.size() >= kRezNoDataOffset) {
                RezTrace(5, "CRezFmt: Expanded resource too large");
                tooLarge = true;
                continue;
            }
            bytes.clear();
            if (!provide || !provide(ref, &bytes)) return kRezNoMemory;
            if (bytes.size() > size_t(std::numeric_limits<int32_t>::max()) - 0x1000000 - 4) {
                tooLarge = true;
                continue;
            }
            RezTrace(5, "CRezFmt: Write %zu bytes @%zu", bytes.size(), data.size());
            append(i, bytes.data(), bytes.size());
        }
        if (tooLarge) return kRezTooLarge;
        // Resources without data in the file and without new data keep no data.
        for (size_t i = 0; i < all.size(); ++i)
            if (!placed[i]) offsets[i] = kRezNoDataOffset;

        // Names in the order of the name list.
        std::vector<size_t> named;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->hasName) named.push_back(i);
        std::stable_sort(named.begin(), named.end(),
                         [&](size_t a, size_t b) { return all[a]->nameOrder < all[b]->nameOrder; });
        std::vector<int> nameOffsets(all.size(), -1);
        std::vector<uint8_t> names;
        for (size_t i : named) {
            const std::string& n = all[i]->name;
            const size_t len = std::min<size_t>(n.size(), 255);
            nameOffsets[i] = static_cast<int>(names.size());
            names.push_back(static_cast<uint8_t>(len));
            names.insert(names.end(), n.begin(), n.begin() + static_cast<long>(len));
        }

        const size_t typeCount = map.types.size();
        const size_t entriesSize = typeCount * kRezTypeEntrySize + all.size() * kRezRefEntrySize;
        if (kRezMapHeaderSize + entriesSize > 0xFFFF || names.size() >= 32768) return kRezInconsistent;

        const int32_t dataOffset = map.dataOffset;
        const int32_t dataLength = static_cast<int32_t>(data.size());
        const int32_t mapOffset = dataOffset + dataLength;
        const int32_t mapLength = static_cast<int32_t>(kRezMapHeaderSize + entriesSize + names.size());

        // An empty buffer the caller keeps lends its room: memory already touched.
        std::vector<uint8_t> image;
        if (out->empty()) image.swap(*out);
        image.assign(size_t(mapOffset) + size_t(mapLength), 0);
        uint8_t* p = image.data();
        RezPut32(p, uint32_t(dataOffset));
        RezPut32(p + 4, uint32_t(mapOffset));
        RezPut32(p + 8, uint32_t(dataLength));
        RezPut32(p + 12, uint32_t(mapLength));
        if (!map.reservedArea.empty())
            std::memcpy(p + kRezHeaderSize, map.reservedArea.data(),
                        std::min<size_t>(map.reservedArea.size(), size_t(dataOffset - kRezHeaderSize)));
        if (!data.empty()) std::memcpy(p + dataOffset, data.data(), data.size());

        uint8_t* m = p + mapOffset;
        std::memcpy(m, p, kRezHeaderSize);
        std::memcpy(m + 16, map.reserved, 8);
        RezPut16(m + 24, 28);
        RezPut16(m + 26, static_cast<uint16_t>(kRezMapHeaderSize + entriesSize));
        RezPut16(m + 28, static_cast<uint16_t>(int(typeCount) - 1));
        uint8_t* te = m + kRezMapHeaderSize;
        uint8_t* re = te + typeCount * kRezTypeEntrySize;
        size_t refIndex = 0;
        for (size_t t = 0; t < typeCount; ++t) {
            const RezTypeEntry& type = map.types[t];
            RezPut32(te + t * 8, type.type);
            RezPut16(te + t * 8 + 4, static_cast<uint16_t>(int(type.refs.size()) - 1));
            RezPut16(te + t * 8 + 6, static_cast<uint16_t>(2 + 8 * typeCount + 12 * refIndex));
            for (size_t k = 0; k < type.refs.size(); ++k, ++refIndex) {
                const RezRef& ref = type.refs[k];
                uint8_t* e = re + refIndex * kRezRefEntrySize;
                RezPut16(e, static_cast<uint16_t>(ref.id));
                RezPut16(e + 2, static_cast<uint16_t>(nameOffsets[refIndex]));
                // Changed and removal-pending bits are never stored; the handle slot is always 0.
                uint8_t attributes = ref.attributes & ~(kRezAttrChanged | kRezAttrRemovePending);
                RezPut32(e + 4, (uint32_t(attributes) << 24) | (offsets[refIndex] & 0xFFFFFF));
                RezPut32(e + 8, 0);
            }
        }
        if (!names.empty()) std::memcpy(re + all.size() * kRezRefEntrySize, names.data(), names.size());
        RezTrace(4, "CRezFmt: Update ResMap: Map=%lld@%lld Data=%lld@%lld", static_cast<long long>(mapLength),
                 static_cast<long long>(mapOffset), static_cast<long long>(dataLength),
                 static_cast<long long>(dataOffset));
        *out = std::move(image);
        if (newOffsets) *newOffsets = std::move(offsets);
    } catch (const std::bad_alloc&) {
        return kRezNoMemory;
    } catch (const std::length_error&) {
        return kRezNoMemory;
    }
    return kNoErr;
}

void CommitRezImage(RezMap* map, const std::vector<uint8_t>& image, const std::vector<uint32_t>& newOffsets) {
    map->dataOffset = static_cast<int32_t>(RezGet32(image.data()));
    map->mapOffset = static_cast<int32_t>(RezGet32(image.data() + 4));
    map->dataLength = static_cast<int32_t>(RezGet32(image.data() + 8));
    map->mapLength = static_cast<int32_t>(RezGet32(image.data() + 12));
    size_t i = 0;
    std::vector<RezRef*> named;
    for (auto& t : map->types)
        for (auto& r : t.refs) {
            if (i < newOffsets.size()) r.dataOffset = newOffsets[i];
            ++i;
            r.changed = false;
            if (r.hasName) named.push_back(&r);
        }
    // Name order is renumbered in the order just written.
    std::stable_sort(named.begin(), named.end(), [](RezRef* a, RezRef* b) { return a->nameOrder < b->nameOrder; });
    uint32_t order = 0;
    for (RezRef* r : named) {
        r->nameOrder = order;
        order += static_cast<uint32_t>(std::min<size_t>(r->name.size(), 255) + 1);
    }
    map->nextNameOrder = order;
}

std::vector<uint8_t> EmptyRezImage() {
    RezMap map;
    std::vector<uint8_t> out;
    BuildRezImage(map, nullptr, nullptr, &out, nullptr);
    return out;
}

std::string FourCCText(FourCC type) {
    std::string s(4, ' ');
    s[0] = char(type >> 24);
    s[1] = char(type >> 16);
    s[2] = char(type >> 8);
    s[3] = char(type);
    return s;
}

bool ParseFourCC(const std::string& text, FourCC* type) {
    if (text.size() != 4) return false;
    *type = MakeFourCC(text[0], text[1], text[2], text[3]);
    return true;
}
