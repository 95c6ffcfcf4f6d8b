// The crash dump container, byte by byte: a 32-byte header ("MDMP", version 0xA793, stream count,
// directory offset, checksum, time, dump type), a directory of 12-byte entries (type, size,
// offset) and the streams. Integers are little-endian. Dumps are outside data: every count,
// offset and size is checked against the bytes there are before anything is read.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int16_t kMiniDumpMalformed = 4118;
constexpr uint32_t kMiniDumpVersion = 0xA793;
constexpr size_t kMiniDumpHeaderSize = 32;
constexpr size_t kMiniDumpEntrySize = 12;
constexpr uint32_t kMiniDumpMaxStreams = 256;

// Stream types of this program.
constexpr uint32_t kStreamCrashInfo = 0x10000;   // CrashInfoStream
constexpr uint32_t kStreamCallback = 0x10001;    // bytes from the dump callback
constexpr uint32_t kStreamException = 0x10002;   // signal, code, addresses, thread
constexpr uint32_t kStreamRegisters = 0x10003;   // general registers of the faulting thread
constexpr uint32_t kStreamModules = 0x10004;     // loaded modules
constexpr uint32_t kStreamStack = 0x10005;       // the faulting thread's stack from its stack pointer

// CrashInfoStream: version, zero word, zero quad, then length-prefixed texts in 256-byte slots.
constexpr size_t kCrashInfoSize = 1298;
constexpr size_t kCrashInfoFaultAddress = 16;
constexpr size_t kCrashInfoSymbol = 272;
constexpr size_t kCrashInfoException = 528;
constexpr size_t kCrashInfoSystem = 784;
constexpr size_t kCrashInfoProcessors = 1040;
constexpr size_t kCrashInfoBaseName = 1042;

// Exception stream: signal, signal code, fault address, instruction address, thread id,
// exception code, exception flags.
constexpr size_t kExceptionStreamSize = 36;
// Module entry: base, size, build-id length and 31 bytes, path slot of 256 (length-prefixed).
constexpr size_t kModuleEntrySize = 304;

struct MiniDumpHeader {
    uint32_t version = 0;
    uint32_t streamCount = 0;
    uint32_t directoryOffset = 0;
    uint32_t checksum = 0;
    uint32_t timeStamp = 0;
    uint64_t dumpType = 0;
};

struct MiniDumpStreamRef {
    uint32_t type = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// Whole-image view: the header and the directory (at most 256 entries).
struct MiniDumpView {
    MiniDumpHeader header;
    uint32_t count = 0;
    MiniDumpStreamRef streams[kMiniDumpMaxStreams];
};

struct CrashInfoFields {
    uint32_t version = 0;
    uint32_t reserved = 0;
    char faultAddress[256] = {};
    char symbol[256] = {};
    char exception[256] = {};
    char system[256] = {};
    uint16_t processors = 0;
    char baseName[256] = {};
};

struct ExceptionStreamFields {
    uint32_t signal = 0;
    int32_t signalCode = 0;
    uint64_t faultAddress = 0;
    uint64_t instructionAddress = 0;
    uint32_t threadId = 0;
    uint32_t exceptionCode = 0;
    uint32_t exceptionFlags = 0;
};

uint16_t ReadLE16(const uint8_t* p);
uint32_t ReadLE32(const uint8_t* p);
uint64_t ReadLE64(const uint8_t* p);
void WriteLE16(uint8_t* p, uint16_t v);
void WriteLE32(uint8_t* p, uint32_t v);
void WriteLE64(uint8_t* p, uint64_t v);

// The header from its 32 bytes; 4118 when the signature or version is wrong, there are more than
// 256 streams, or the directory does not lie inside a file of fileSize bytes.
int16_t ParseMiniDumpHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, MiniDumpHeader* out);
// The directory's entries (count from the header); 4118 when an entry's stream lies outside the
// file. `out` holds at least header.streamCount entries.
int16_t ParseMiniDumpDirectory(const uint8_t* bytes, size_t size, const MiniDumpHeader& header, uint64_t fileSize,
                               MiniDumpStreamRef* out);
// Both over a whole image in memory.
int16_t ParseMiniDump(const uint8_t* data, size_t size, MiniDumpView* out);

// Stream contents. Each checks its own size: 4118 when the stream is too short for its fields.
int16_t DecodeCrashInfo(const uint8_t* bytes, size_t size, CrashInfoFields* out);
int16_t DecodeExceptionStream(const uint8_t* bytes, size_t size, ExceptionStreamFields* out);
// Count of module entries, 4118 (as -1) when the count does not fit the stream.
int32_t CountModuleEntries(const uint8_t* bytes, size_t size);

// Copies a length-prefixed text of a 256-byte slot into a terminated string.
void CopySlotText(const uint8_t* slot, char* out /*256*/);
// Stores a terminated string (at most 255 bytes) into a 256-byte slot.
void StoreSlotText(uint8_t* slot, const char* text);
