// The dump writer (safe in a signal handler: static buffers, open/write/rename) and the reader.
#include "diagnostics/crash/minidump.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

// Writes a crash dump as a header, a stream directory and the stream contents, and reads two of
// those streams back. WriteMiniDump collects each stream in static buffers, lays out the directory
// from their sizes, then writes to a temporary file that is renamed on success. One lock covers
// the whole write because the buffers and paths are shared. The callback, dump type and stack
// ceiling are set beforehand and merely read while dumping. ReadMiniDumpUserStreams checks header
// and directory before it copies any contents.
extern char** environ;

#include "diagnostics/crash/crash_files.h"
#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/safe_memory.h"
#include "diagnostics/crash/spin_lock.h"
#include "diagnostics/crash/symbol_engine.h"
#include "files/fserrors.h"

namespace {

constexpr int kMaxDumpModules = 64;
// One slot each for crash information, callback, exception, registers, modules and stack. The
// stream array and the directory space are sized by this, so a new stream needs a higher value.
constexpr int kStreamSlots = 6;

uint8_t gCrashInfo[kCrashInfoSize];
uint8_t gException[kExceptionStreamSize];
uint8_t gRegisters[NGREG * 8];
uint8_t gModules[4 + kMaxDumpModules * kModuleEntrySize];
// The first 8 bytes hold the stack pointer, the rest the copied stack.
uint8_t gStack[8 + kDumpStackLimit];
char gPath[1200];
char gTempPath[1300];
MiniDumpCallback gCallback = nullptr;
void* gCallbackContext = nullptr;
uint32_t gDumpType = 17;
// Zero means not noted yet; stack dumps are then bounded by the mapping's end and the size limit
// alone.
uintptr_t gStackCeiling = 0;

uintptr_t StackCeiling() { return gStackCeiling; }
RecursiveSpinLock gWriterLock;

// The GNU build id from the ELF notes of a module loaded at base (read through checked reads).
size_t ReadBuildId(uintptr_t base, uint8_t* out, size_t size) {
    Elf64_Ehdr header;
    if (!SafeRead(base, &header, sizeof header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return 0;
    // The entry size must match the struct for the array read below, and 64 is the capacity of
    // phdrs.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 64) return 0;
    uintptr_t bias = 0;
    Elf64_Phdr phdrs[64];
    if (!SafeRead(base + header.e_phoff, phdrs, header.e_phnum * sizeof(Elf64_Phdr))) return 0;
    for (int i = 0; i < header.e_phnum; ++i)
        if (phdrs[i].p_type == PT_LOAD && phdrs[i].p_offset == 0) {
            // The segment at file offset 0 is the one mapped at base. A p_vaddr of 0 gives a bias
            // equal to base; a program linked at 0x400000 and loaded there gives 0.
            bias = base - phdrs[i].p_vaddr;
            break;
        }
    for (int i = 0; i < header.e_phnum; ++i) {
        // Larger note segments are skipped because they would not fit the buffer.
        if (phdrs[i].p_type != PT_NOTE || phdrs[i].p_filesz > 4096) continue;
        uint8_t notes[4096];
        size_t length = phdrs[i].p_filesz;
        if (!SafeRead(bias + phdrs[i].p_vaddr, notes, length)) continue;
        size_t at = 0;
        while (at + sizeof(Elf64_Nhdr) <= length) {
            Elf64_Nhdr note;
            memcpy(&note, notes + at, sizeof note);
            // Name and descriptor are padded to 4 bytes in the notes: a size of 5 takes 8, a size
            // of 20 stays 20.
            size_t nameSize = (note.n_namesz + 3) & ~3u;
            size_t descSize = (note.n_descsz + 3) & ~3u;
            size_t desc = at + sizeof note + nameSize;
            // Stops at a note whose descriptor would run past the bytes read, which also ends the
            // walk on damaged sizes.
            if (desc + note.n_descsz > length) break;
            // The name size of 4 counts the terminator of "GNU".
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && memcmp(notes + at + sizeof note, "GNU", 4) == 0) {
                size_t n = note.n_descsz < size ? note.n_descsz : size;
                memcpy(out, notes + desc, n);
                return n;
            }
            at = desc + descSize;
        }
    }
    return 0;
}

// One entry per file mapped with execute rights: lowest start as base, span to the highest end.
uint32_t BuildModuleStream() {
    // Clearing keeps paths and build ids of an earlier dump out of shorter new entries.
    memset(gModules, 0, sizeof gModules);
    RefreshMappings();
    uint32_t count = 0;
    uintptr_t lastBase = 0;
    const char* lastPath = "";
    MappingInfo m;
    for (int i = 0; MappingAt(i, &m); ++i) {
        // Drops anonymous memory and pseudo entries such as [heap] or [vdso], which have no file
        // path.
        if (m.path[0] != '/') continue;
        if (count > 0 && strcmp(m.path, lastPath) == 0) {
            // The size is measured again from the base: a base of 0x1000 and a mapping ending at
            // 0x5000 give 0x4000.
            WriteLE64(gModules + 4 + (count - 1) * kModuleEntrySize + 8, m.end - lastBase);
            continue;
        }
        // Tested after the merge above, so a full table can still extend its last module.
        if (count >= kMaxDumpModules) break;
        uint8_t* e = gModules + 4 + count * kModuleEntrySize;
        lastBase = m.start;
        lastPath = m.path;
        WriteLE64(e, m.start);
        WriteLE64(e + 8, m.end - m.start);
        // Byte 16 holds the id's length and the next 31 its bytes, up to the path at 48. A length
        // of 0 means no id was found.
        e[16] = static_cast<uint8_t>(ReadBuildId(m.start, e + 17, 31));
        StoreSlotText(e + 48, m.path);
        ++count;
    }
    WriteLE32(gModules, count);
    return 4 + count * kModuleEntrySize;
}

uint32_t BuildStackStream(const ucontext_t* context) {
    uint64_t sp = ContextStackPointer(context);
    MappingInfo m;
    size_t length = 0;
    if (sp && FindMapping(sp, &m)) {
        length = m.end - sp;
        // The top of the main thread's stack holds the environment and arguments: never dumped.
        uintptr_t ceiling = StackCeiling();
        // The ceiling applies just when it lies in the same mapping above the stack pointer; the
        // stack of another thread is unaffected by it.
        if (ceiling > sp && ceiling < m.end) length = ceiling - sp;
        if (length > kDumpStackLimit) length = kDumpStackLimit;
        // If the stack cannot be read, the stream shrinks to the 8 bytes of the stack pointer.
        if (!SafeRead(sp, gStack + 8, length)) length = 0;
    }
    WriteLE64(gStack, sp);
    return static_cast<uint32_t>(8 + length);
}

}  // namespace

void BuildCrashInfoStream(uint64_t faultAddress, uint8_t* destination, const ExceptionPointers* pointers) {
    memset(destination, 0, kCrashInfoSize);
    // ReadMiniDumpUserStreams accepts the record only with this leading 1 and a zero second word.
    WriteLE32(destination, 1);
    if (const char* name = GetCrashFileName()) StoreSlotText(destination + kCrashInfoBaseName, name);
    WriteLE16(destination + kCrashInfoProcessors, CrashProcessorCount());
    char text[256];
    FormatExceptionText(text, sizeof text, pointers);
    StoreSlotText(destination + kCrashInfoException, text);
    StoreSlotText(destination + kCrashInfoSystem, CrashSystemText());
    // SafeFormat's %p adds no prefix, so it is written here: 0x401000 becomes "0x00401000".
    SafeFormat(text, sizeof text, "0x%p", reinterpret_cast<void*>(faultAddress));
    StoreSlotText(destination + kCrashInfoFaultAddress, text);
    ZWSym* engine = PeekSymbolEngine();
    SymbolRecord record;
    uint64_t offset = 0;
    if (engine && engine->DescribeAddress(faultAddress, &record, &offset, nullptr)) {
        SafeFormat(text, sizeof text, "%s+%x [%d]", record.name, static_cast<unsigned>(offset), static_cast<int>(record.line));
        StoreSlotText(destination + kCrashInfoSymbol, text);
    }
}

// The callback runs inside WriteMiniDump, possibly in a signal handler. The buffer it hands out is
// not copied, so it must stay valid until that dump is written.
void SetMiniDumpCallback(MiniDumpCallback callback, void* context) {
    gCallback = callback;
    gCallbackContext = context;
}

void GetMiniDumpCallback(MiniDumpCallback* callback, void** context) {
    if (callback) *callback = gCallback;
    if (context) *context = gCallbackContext;
}

void SetMiniDumpType(uint32_t type) { gDumpType = type & 17u; }

void NoteStackCeiling() {
    // The environment's pointer array sits just above the arguments at the stack's top.
    if (!gStackCeiling) gStackCeiling = reinterpret_cast<uintptr_t>(environ);
}

bool WriteMiniDump(const ExceptionPointers* pointers, const char* fileName) {
    SpinLockHolder hold(gWriterLock);
    bool built = fileName && fileName[0] ? BuildCrashPath(gPath, sizeof gPath, fileName, nullptr)
                                         : BuildCrashPath(gPath, sizeof gPath, CrashBaseName(), ".DMP");
    if (!built) return false;
    char line[1300];
    size_t n = SafeFormat(line, sizeof line, "Minidump to file: %s\n", gPath);
    // Descriptor 2 is standard error; the message appears even if opening the file then fails.
    WriteAllToDescriptor(2, line, n);
    SafeFormat(gTempPath, sizeof gTempPath, "%s.tmp", gPath);
    int fd = OpenCrashFile(gTempPath);
    if (fd < 0) return false;

    const ExceptionRecord* record = pointers ? pointers->record : nullptr;
    const ucontext_t* context = pointers ? pointers->context : nullptr;
    BuildCrashInfoStream(record ? record->address : 0, gCrashInfo, pointers);

    struct Stream {
        uint32_t type;
        const uint8_t* data;
        uint32_t size;
    } streams[kStreamSlots];
    int count = 0;
    streams[count++] = {kStreamCrashInfo, gCrashInfo, static_cast<uint32_t>(kCrashInfoSize)};
    if (gCallback) {
        void* buffer = nullptr;
        uint32_t size = 0;
        gCallback(&buffer, &size, gCallbackContext);
        // A callback that supplies nothing adds no stream, so the directory has five entries
        // instead of six.
        if (buffer && size > 0) streams[count++] = {kStreamCallback, static_cast<const uint8_t*>(buffer), size};
    }
    memset(gException, 0, sizeof gException);
    if (record) {
        WriteLE32(gException, static_cast<uint32_t>(record->signal));
        WriteLE32(gException + 4, static_cast<uint32_t>(record->signalCode));
        // The accessed address exists only when both access violation parameters were set;
        // otherwise 0 is stored.
        WriteLE64(gException + 8, record->parameterCount >= 2 ? record->parameters[1] : 0);
        WriteLE64(gException + 16, record->address);
        WriteLE32(gException + 28, record->code);
        WriteLE32(gException + 32, record->flags);
    }
    // Stored outside the block above, so the thread is known even without a record.
    WriteLE32(gException + 24, static_cast<uint32_t>(CurrentThreadId()));
    streams[count++] = {kStreamException, gException, static_cast<uint32_t>(kExceptionStreamSize)};
    memset(gRegisters, 0, sizeof gRegisters);
    if (context)
        for (int i = 0; i < NGREG; ++i) WriteLE64(gRegisters + 8 * i, static_cast<uint64_t>(context->uc_mcontext.gregs[i]));
    streams[count++] = {kStreamRegisters, gRegisters, static_cast<uint32_t>(sizeof gRegisters)};
    // The call fills gModules and returns the bytes used, so the directory lists the real size
    // rather than the full buffer.
    streams[count++] = {kStreamModules, gModules, BuildModuleStream()};
    streams[count++] = {kStreamStack, gStack, BuildStackStream(context)};

    uint8_t head[kMiniDumpHeaderSize + kStreamSlots * kMiniDumpEntrySize] = {};
    memcpy(head, "MDMP", 4);
    WriteLE32(head + 4, kMiniDumpVersion);
    WriteLE32(head + 8, static_cast<uint32_t>(count));
    WriteLE32(head + 12, static_cast<uint32_t>(kMiniDumpHeaderSize));
    WriteLE32(head + 20, static_cast<uint32_t>(time(nullptr)));
    WriteLE64(head + 24, gDumpType);
    // Contents start right after the entries in use, not after all the slots.
    uint32_t offset = static_cast<uint32_t>(kMiniDumpHeaderSize + count * kMiniDumpEntrySize);
    for (int i = 0; i < count; ++i) {
        uint8_t* e = head + kMiniDumpHeaderSize + i * kMiniDumpEntrySize;
        WriteLE32(e, streams[i].type);
        WriteLE32(e + 4, streams[i].size);
        WriteLE32(e + 8, offset);
        // Offsets assume the contents follow one another in array order, as the write loop below
        // does. If the 1298-byte crash record starts at 200, the next stream starts at 1498.
        offset += streams[i].size;
    }
    bool ok = WriteAllToDescriptor(fd, reinterpret_cast<const char*>(head), kMiniDumpHeaderSize + count * kMiniDumpEntrySize);
    for (int i = 0; ok && i < count; ++i)
        ok = WriteAllToDescriptor(fd, reinterpret_cast<const char*>(streams[i].data), streams[i].size);
    // close comes first in the expression so the descriptor is released even after a failed write,
    // and its own error also counts.
    ok = close(fd) == 0 && ok;
    // rename replaces an older dump of the same name in one step; any failure removes the
    // temporary file.
    if (!ok || rename(gTempPath, gPath) != 0) {
        unlink(gTempPath);
        return false;
    }
    return true;
}

// The record keeps code and signal at 0, so the dump has an empty exception text, and its address
// lies inside this function.
bool WriteNamedMiniDump(const char* fileName) {
    ucontext_t context;
    if (getcontext(&context) != 0) return false;
    ExceptionRecord record;
    record.address = ContextInstructionPointer(&context);
    ExceptionPointers pointers{&record, &context};
    return WriteMiniDump(&pointers, fileName);
}

int16_t ReadMiniDumpUserStreams(const char* path, uint8_t* record, uint8_t* buffer, size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kFsNotFound;
    struct stat st{};
    int16_t status = 0;
    uint8_t header[kMiniDumpHeaderSize];
    MiniDumpHeader h;
    static MiniDumpStreamRef refs[kMiniDumpMaxStreams];
    uint8_t directory[kMiniDumpMaxStreams * kMiniDumpEntrySize];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) status = kMiniDumpMalformed;
    else if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) status = kMiniDumpMalformed;
    else status = ParseMiniDumpHeader(header, sizeof header, static_cast<uint64_t>(st.st_size), &h);
    if (status == 0) {
        size_t length = h.streamCount * kMiniDumpEntrySize;
        // A directory without entries skips the read and goes straight to the parser.
        if (length && pread(fd, directory, length, h.directoryOffset) != static_cast<ssize_t>(length))
            status = kMiniDumpMalformed;
        else status = ParseMiniDumpDirectory(directory, length, h, static_cast<uint64_t>(st.st_size), refs);
    }
    // Outputs are touched only when a matching stream turns up; otherwise they keep what the
    // caller passed in.
    for (uint32_t i = 0; status == 0 && i < h.streamCount; ++i) {
        const MiniDumpStreamRef& r = refs[i];
        if (r.type == kStreamCrashInfo && record) {
            memset(record, 0, kCrashInfoSize);
            size_t n = r.size < kCrashInfoSize ? r.size : kCrashInfoSize;
            if (pread(fd, record, n, r.offset) != static_cast<ssize_t>(n)) status = kMiniDumpMalformed;
            // An unsupported version clears the record but leaves the status at 0, unlike a failed
            // read.
            if (status != 0 || ReadLE32(record) != 1 || ReadLE32(record + 4) != 0) memset(record, 0, kCrashInfoSize);
        } else if (r.type == kStreamCallback && buffer && size) {
            // Never more than the stream holds: the rest of the caller's buffer stays clear.
            memset(buffer, 0, size);
            // A 20-byte stream read into 64 bytes leaves 44 zero bytes.
            size_t n = r.size < size ? r.size : size;
            if (pread(fd, buffer, n, r.offset) != static_cast<ssize_t>(n)) status = kMiniDumpMalformed;
        }
    }
    close(fd);
    return status;
}
