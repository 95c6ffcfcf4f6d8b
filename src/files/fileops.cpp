// File operation requests: each system call of the file layer runs as one request through the
// I/O request layer, timed and counted per operation. Results are system error numbers (from
// errno) or file-system codes, mapped by the callers.
#include "files/fileops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/iorequest.h"
#include "diagnostics/base/sysinfo.h"
#include "files/drives.h"
#include "files/fs_internal.h"
#include "files/fserrors.h"
#include "files/fslog.h"
#include "files/zwfile.h"

namespace {

// Indexed directly by operation code, 0 to 23, so a new code needs a larger table and a wider
// range check in RunFileOperation and GetFileOperationStatistics. Times are kept in seconds and
// become milliseconds only when printed.
FileOpStatistics gStats[24];

// The position in this table is the operation code, so the order must follow FileOpCode. Entry 0
// only holds the place: FileOperationName answers "<Other>" for code 0.
const char* const kOpNames[24] = {
    "None",     "Create",   "Open",       "Seek",   "Read",    "Write",   "Flush",     "Close",
    "SetEOF",   "FolderList", "FindFirst", "FindNext", "FindClose", "GetAFPInfo", "VolInfo", "MkDir",
    "RmDir",    "SetInfo",  "Delete",     "IsDir",  "Stat",    "MoveFile", "CopyFile", "FlushVol",
};

// Call this straight after the failing system call, since a later library call may overwrite
// errno.
uint32_t LastError() { return SystemErrorFromErrno(errno); }

// Zero means "keep": UTIME_OMIT makes futimens leave that timestamp as it is. Other values are cut
// to 32 bits before conversion.
timespec TimeFrom1904(int64_t seconds) {
    timespec t{};
    if (seconds == 0) {
        t.tv_nsec = UTIME_OMIT;
    } else {
        t.tv_sec = UnixFromSeconds1904(static_cast<uint32_t>(seconds));
    }
    return t;
}

// The request's count is the wanted size on entry and the bytes moved on return. Short transfers
// are continued: with count 10 at offset 100, a first pread of 4 bytes is followed by one for 6
// bytes at 104. If that finds the end of the file, count is 4 and the result 0. The descriptor's
// own position is neither used nor moved.
uint32_t Transfer(FileOpRequest* r, bool write) {
    int64_t wanted = r->count;
    int64_t done = 0;
    r->count = 0;
    if (wanted < 0 || r->x < 0) return 87;
    while (done < wanted) {
        ssize_t n;
        if (write) {
            n = pwrite(r->fd, static_cast<const char*>(r->a) + done, static_cast<size_t>(wanted - done),
                       static_cast<off_t>(r->x + done));
        } else {
            n = pread(r->fd, static_cast<char*>(r->a) + done, static_cast<size_t>(wanted - done),
                      static_cast<off_t>(r->x + done));
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            uint32_t e = LastError();
            r->count = done;
            // An error after some progress is reported as success with a smaller count, so callers
            // must compare count with what they asked for.
            return done > 0 ? 0 : e;
        }
        // Zero bytes means the end of the file on a read; without this exit the loop would never
        // finish.
        if (n == 0) break;
        done += n;
    }
    r->count = done;
    return 0;
}

// Rebuilds the request that RunFileRequest packed, so both must agree on every slot, for example
// intArgs[2] for findHandle. Results written through the pointers a to d need no copying back.
int32_t IoRoutine(IORequest* io) {
    FileOpRequest r;
    r.op = io->opCode;
    r.fd = io->fileHandle;
    r.count = io->byteCount;
    r.statusFlags = io->flags;
    r.a = io->ptrArgs[0];
    r.b = io->ptrArgs[1];
    r.c = io->ptrArgs[2];
    r.d = io->ptrArgs[3];
    r.x = io->offset;
    r.y = io->intArgs[0];
    r.z = io->intArgs[1];
    r.findHandle = io->intArgs[2];
    uint32_t result = RunFileOperation(&r);
    io->fileHandle = r.fd;
    io->byteCount = r.count;
    io->offset = r.x;
    io->intArgs[2] = r.findHandle;
    // Only bit 4 belongs to the file request; the other bits stay as the I/O layer left them.
    io->flags = (io->flags & ~4u) | (r.statusFlags & 4u);
    return static_cast<int32_t>(result);
}

}  // namespace

uint32_t RunFileRequest(FileOpRequest* request, bool useWorker) {
    IORequest io;
    InitIORequest(&io, 2, 0);
    io.opCode = request->op;
    io.fileHandle = request->fd;
    io.byteCount = request->count;
    // Added with OR so that flags set by InitIORequest survive.
    io.flags |= request->statusFlags & 4u;
    io.ptrArgs[0] = request->a;
    io.ptrArgs[1] = request->b;
    io.ptrArgs[2] = request->c;
    io.ptrArgs[3] = request->d;
    io.offset = request->x;
    io.intArgs[0] = request->y;
    io.intArgs[1] = request->z;
    io.intArgs[2] = request->findHandle;
    int32_t result = RunIORequest(&io, IoRoutine, useWorker ? 1 : 0, 1);
    request->fd = io.fileHandle;
    request->count = io.byteCount;
    request->x = io.offset;
    request->findHandle = io.intArgs[2];
    request->statusFlags = (request->statusFlags & ~4u) | (io.flags & 4u);
    return static_cast<uint32_t>(result);
}

// Failed and unsupported operations are timed and counted too. A code outside 0 to 23 is still
// passed on, but must not index the table.
uint32_t RunFileOperation(FileOpRequest* request) {
    bool counted = request->op >= 0 && request->op <= 23;
    CStopwatch watch;
    uint32_t result = ExecuteFileOperation(request);
    if (counted) {
        double elapsed = watch.ElapsedSeconds();
        FileOpStatistics& s = gStats[request->op];
        s.count += 1;
        s.latest = elapsed;
        s.total += elapsed;
        if (elapsed > s.longest) s.longest = elapsed;
    }
    return result;
}

uint32_t ExecuteFileOperation(FileOpRequest* r) {
    switch (r->op) {
    case kFileOpCreate: {
        int fd = open(static_cast<const char*>(r->a), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return LastError();
        close(fd);
        r->fd = -1;
        return 0;
    }
    case kFileOpOpen: {
        // O_NONBLOCK keeps a FIFO from holding the open until a writer comes; it changes nothing
        // for a regular file and is cleared again.
        int fd = open(static_cast<const char*>(r->a), static_cast<int>(r->x) | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            r->fd = -1;
            return LastError();
        }
        // Checking the open descriptor, not the path, ensures that the object tested is the one
        // later read or written.
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // Folders, FIFOs, devices and sockets are not files that can be opened for transfers:
            // reading or writing them could block, never end, or write to a device.
            close(fd);
            r->fd = -1;
            return 5;
        }
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        r->fd = fd;
        return 0;
    }
    case kFileOpSeek: {
        off_t pos = lseek(r->fd, static_cast<off_t>(r->x), r->y);
        if (pos < 0) {
            uint32_t e = LastError();
            r->x = 0;
            return e;
        }
        r->x = pos;
        return 0;
    }
    case kFileOpRead:
        return Transfer(r, false);
    case kFileOpWrite:
        return Transfer(r, true);
    case kFileOpFlush:
        return fsync(r->fd) == 0 ? 0 : LastError();
    case kFileOpClose:
        // The number in the request stays unchanged, so the caller must stop using it after this.
        return close(r->fd) == 0 ? 0 : LastError();
    case kFileOpSetEOF:
        return ftruncate(r->fd, static_cast<off_t>(r->x)) == 0 ? 0 : LastError();
    case kFileOpFindFirst: {
        int32_t handle = -1;
        uint32_t e = ListingOpen(static_cast<const char*>(r->a), static_cast<uint32_t>(r->x), &handle,
                                 static_cast<FolderEntry*>(r->b));
        r->findHandle = handle;
        return e;
    }
    // Here the handle comes through pointer a, not from findHandle, where FindFirst leaves it.
    case kFileOpFindNext: {
        int32_t* handle = static_cast<int32_t*>(r->a);
        if (!handle || *handle == -1) return kFsInvalid;
        return ListingNext(*handle, static_cast<FolderEntry*>(r->b));
    }
    case kFileOpFindClose:
        return ListingClose(static_cast<int32_t>(r->x));
    case kFileOpGetAFPInfo:
        return static_cast<uint32_t>(GetAFPInfo(static_cast<const char*>(r->a), static_cast<uint32_t*>(r->b),
                                                static_cast<FourCC*>(r->c), static_cast<FourCC*>(r->d)));
    case kFileOpVolInfo:
        return static_cast<uint32_t>(ZWGetDriveInfoDirect(static_cast<int16_t>(r->x), static_cast<uint32_t>(r->y),
                                                          static_cast<DriveInfo*>(r->a)));
    case kFileOpMkDir:
        return mkdir(static_cast<const char*>(r->a), 0777) == 0 ? 0 : LastError();
    case kFileOpRmDir:
        return rmdir(static_cast<const char*>(r->a)) == 0 ? 0 : LastError();
    case kFileOpSetInfo: {
        // The order is access, then modification, as futimens expects. The cast undoes the sign of
        // the 32-bit field: 3000000000 seconds is held in y as -1294967296 and becomes 3000000000
        // again.
        timespec times[2] = {TimeFrom1904(r->x), TimeFrom1904(static_cast<uint32_t>(r->y))};
        return futimens(r->fd, times) == 0 ? 0 : LastError();
    }
    case kFileOpDelete: {
        const char* path = static_cast<const char*>(r->a);
        struct stat st;
        // unlink would remove a folder's entry on some systems; a folder is not a file here.
        if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 5;
        // lstat does not follow links, so a symbolic link to a folder gets here and only the link
        // is removed. If lstat failed, unlink reports the error.
        return unlink(path) == 0 ? 0 : LastError();
    }
    case kFileOpIsDir:
        // The result is an answer here, not an error number: 1 must not go through error mapping.
        return static_cast<uint32_t>(IsFolderPath(static_cast<const char*>(r->a)));
    default:
        return kFsUnsupported;
    }
}

int IsFileOperationSupported(int32_t code) {
    // Must match the cases of ExecuteFileOperation: 9 and 20 to 23 have names but end in
    // kFsUnsupported.
    return ((code >= 1 && code <= 8) || (code >= 10 && code <= 19)) ? 1 : 0;
}

const char* FileOperationName(int32_t code) {
    if (code >= 1 && code <= 23) return kOpNames[code];
    return "<Other>";
}

FileOpStatistics GetFileOperationStatistics(int32_t code) {
    if (code < 0 || code > 23) return {};
    return gStats[code];
}

void ResetWorkerStatistics() {
    for (FileOpStatistics& s : gStats) s = {};
}

void PrintWorkerStatistics(int reset) {
    CSystemInfo info;
    // 24 combines bits 8 and 16, and the comparison demands both.
    if (info.HasFlags(24) != 24) {
        FileLogLine("This server has no worker threads.");
    } else {
        FileLogLine("WORKER STATISTICS:");
        FileLogLine("   Operation:     Count  Latest  Longest  Average (ms)");
        for (int32_t code = 1; code <= 23; ++code) {
            if (!IsFileOperationSupported(code)) continue;
            const FileOpStatistics& s = gStats[code];
            // Four runs totalling 0.01 seconds give 2.5 ms; an operation that never ran shows 0
            // instead of dividing by zero.
            double average = s.count > 0 ? s.total * 1000.0 / s.count : 0.0;
            FileLogLine("  %10.10s: %8llu %8.3f %8.3f %8.3f", FileOperationName(code),
                        static_cast<unsigned long long>(s.count), s.latest * 1000.0, s.longest * 1000.0, average);
        }
    }
    // Applies even when only the "no worker threads" line was written.
    if (reset) ResetWorkerStatistics();
}

// Only the first call has an effect, even if it creates no pools; later calls are ignored whatever
// their arguments. New files default to workers only when pool creation succeeded.
void StartFileWorkers(int allow, int enable) {
    static bool started = false;
    if (started) return;
    started = true;
    CSystemInfo info;
    bool pools = false;
    if (info.HasFlags(24) == 24 && allow && enable) pools = CreateIOWorkerPools(nullptr) != 0;
    ZWFile::SetDefaultUseWorker(pools);
}

void StopFileWorkers() { StopIOWorkerPools(); }
