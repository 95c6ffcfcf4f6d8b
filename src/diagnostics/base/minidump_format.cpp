// Reading and checking the crash dump container over bytes; no file access here.
#include "diagnostics/base/minidump_format.h"

#include <cstring>

// Turns little-endian dump bytes into structs and back, building each integer byte by byte so
// neither host byte order nor alignment matters. ParseMiniDump runs the header parser first and
// then the directory parser over the same image, since the second needs the offset and count
// accepted by the first. The Decode functions then read one stream's bytes at fixed offsets. The
// integer and slot helpers check no bounds, so a caller must first prove that the bytes are there.
uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t ReadLE64(const uint8_t* p) { return ReadLE32(p) | (static_cast<uint64_t>(ReadLE32(p + 4)) << 32); }
void WriteLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void WriteLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void WriteLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int16_t ParseMiniDumpHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, MiniDumpHeader* out) {
    if (!bytes || !out || size < kMiniDumpHeaderSize || fileSize < kMiniDumpHeaderSize) return kMiniDumpMalformed;
    if (memcmp(bytes, "MDMP", 4) != 0) return kMiniDumpMalformed;
    // Fields gather in a local, so *out stays untouched when a check below fails.
    MiniDumpHeader h;
    // Just the low 16 bits take part in the version check: 0x0001A793 is accepted and stored as
    // 0xA793.
    h.version = ReadLE32(bytes + 4) & 0xFFFF;
    h.streamCount = ReadLE32(bytes + 8);
    h.directoryOffset = ReadLE32(bytes + 12);
    h.checksum = ReadLE32(bytes + 16);
    h.timeStamp = ReadLE32(bytes + 20);
    h.dumpType = ReadLE64(bytes + 24);
    if (h.version != kMiniDumpVersion) return kMiniDumpMalformed;
    if (h.streamCount > kMiniDumpMaxStreams) return kMiniDumpMalformed;
    // The sum is made in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 with 2 entries
    // ends at 0x100000008, not at 8.
    uint64_t end = static_cast<uint64_t>(h.directoryOffset) + static_cast<uint64_t>(h.streamCount) * kMiniDumpEntrySize;
    if (h.streamCount != 0 && (h.directoryOffset < kMiniDumpHeaderSize || end > fileSize)) return kMiniDumpMalformed;
    *out = h;
    return 0;
}

int16_t ParseMiniDumpDirectory(const uint8_t* bytes, size_t size, const MiniDumpHeader& header, uint64_t fileSize,
                               MiniDumpStreamRef* out) {
    if (header.streamCount > kMiniDumpMaxStreams) return kMiniDumpMalformed;
    if (static_cast<uint64_t>(header.streamCount) * kMiniDumpEntrySize > size) return kMiniDumpMalformed;
    for (uint32_t i = 0; i < header.streamCount; ++i) {
        const uint8_t* e = bytes + i * kMiniDumpEntrySize;
        MiniDumpStreamRef ref;
        ref.type = ReadLE32(e);
        ref.size = ReadLE32(e + 4);
        ref.offset = ReadLE32(e + 8);
        // A stream may end exactly at the end of the file. An empty one needs only an offset
        // within the file, as the header check below skips it.
        if (static_cast<uint64_t>(ref.offset) + ref.size > fileSize) return kMiniDumpMalformed;
        if (ref.size != 0 && ref.offset < kMiniDumpHeaderSize) return kMiniDumpMalformed;
        // Entries are stored as they pass, so a failure at entry 3 leaves entries 0 to 2 written.
        // The status decides whether they may be used.
        out[i] = ref;
    }
    return 0;
}

int16_t ParseMiniDump(const uint8_t* data, size_t size, MiniDumpView* out) {
    if (!out) return kMiniDumpMalformed;
    // The count stays 0 until both passes succeed, so a failed parse shows no streams even when
    // the array is partly filled.
    out->count = 0;
    int16_t status = ParseMiniDumpHeader(data, size, size, &out->header);
    if (status != 0) return status;
    const MiniDumpHeader& h = out->header;
    status = ParseMiniDumpDirectory(data + h.directoryOffset, size - h.directoryOffset, h, size, out->streams);
    if (status != 0) return status;
    out->count = h.streamCount;
    return 0;
}

void CopySlotText(const uint8_t* slot, char* out) {
    // The length is one byte, at most 255, so the terminator lands at index 255 at the latest and
    // fits the 256-byte output.
    size_t n = slot[0];
    memcpy(out, slot + 1, n);
    out[n] = '\0';
    // A text stops at an embedded terminator, as it would have been written.
}

void StoreSlotText(uint8_t* slot, const char* text) {
    // A null text is stored as length 0, and a 300-byte text is cut to 255 bytes.
    size_t n = text ? strnlen(text, 255) : 0;
    slot[0] = static_cast<uint8_t>(n);
    // Slot bytes after the text keep their old content; a caller that wants them zero must clear
    // the slot first.
    if (n) memcpy(slot + 1, text, n);
}

int16_t DecodeCrashInfo(const uint8_t* bytes, size_t size, CrashInfoFields* out) {
    // This one check covers every field below, because the last slot ends at 1042 + 256 = 1298.
    if (!bytes || !out || size < kCrashInfoSize) return kMiniDumpMalformed;
    out->version = ReadLE32(bytes);
    out->reserved = ReadLE32(bytes + 4);
    CopySlotText(bytes + kCrashInfoFaultAddress, out->faultAddress);
    CopySlotText(bytes + kCrashInfoSymbol, out->symbol);
    CopySlotText(bytes + kCrashInfoException, out->exception);
    CopySlotText(bytes + kCrashInfoSystem, out->system);
    out->processors = ReadLE16(bytes + kCrashInfoProcessors);
    CopySlotText(bytes + kCrashInfoBaseName, out->baseName);
    return 0;
}

int16_t DecodeExceptionStream(const uint8_t* bytes, size_t size, ExceptionStreamFields* out) {
    if (!bytes || !out || size < kExceptionStreamSize) return kMiniDumpMalformed;
    out->signal = ReadLE32(bytes);
    out->signalCode = static_cast<int32_t>(ReadLE32(bytes + 4));
    out->faultAddress = ReadLE64(bytes + 8);
    out->instructionAddress = ReadLE64(bytes + 16);
    out->threadId = ReadLE32(bytes + 24);
    out->exceptionCode = ReadLE32(bytes + 28);
    out->exceptionFlags = ReadLE32(bytes + 32);
    return 0;
}

int32_t CountModuleEntries(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 4) return -1;
    uint64_t count = ReadLE32(bytes);
    // With 4 + 608 bytes a count of 2 fits exactly, while 3 needs 912 bytes and gives -1. Spare
    // bytes after the last entry are accepted.
    if (count * kModuleEntrySize > size - 4) return -1;
    return static_cast<int32_t>(count);
}
