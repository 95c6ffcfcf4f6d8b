// File operation requests: every system call of the file layer that touches the disk is
// packaged as one request, run through the I/O request layer (at once on the calling thread,
// since no worker pool runs), timed and counted per operation.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"

enum FileOpCode : int32_t {
    kFileOpNone = 0,
    kFileOpCreate = 1,      // A path: create a new empty file (fails when it exists)
    kFileOpOpen = 2,        // A path, X open flags (O_RDONLY/O_WRONLY/O_RDWR ...): fd
    kFileOpSeek = 3,        // fd, X distance, Y method (0 start, 1 current, 2 end): X = position
    kFileOpRead = 4,        // fd, A buffer, count, X offset: count = bytes read
    kFileOpWrite = 5,       // fd, A buffer, count, X offset: count = bytes written
    kFileOpFlush = 6,       // fd
    kFileOpClose = 7,       // fd (the request's fd is not changed)
    kFileOpSetEOF = 8,      // fd, X length
    kFileOpFolderList = 9,
    kFileOpFindFirst = 10,  // A pattern, B FolderEntry, X listing flags: findHandle
    kFileOpFindNext = 11,   // A pointer to the handle (int32_t), B FolderEntry
    kFileOpFindClose = 12,  // X handle
    kFileOpGetAFPInfo = 13, // A path, B fork length, C type, D creator
    kFileOpVolInfo = 14,    // X volume id, Y flags, A DriveInfo
    kFileOpMkDir = 15,      // A path
    kFileOpRmDir = 16,      // A path
    kFileOpSetInfo = 17,    // fd, X access time, Y modification time (seconds since 1904; 0 = keep)
    kFileOpDelete = 18,     // A path
    kFileOpIsDir = 19,      // A path: result 1 when a folder, else 0
    kFileOpStat = 20,
    kFileOpMoveFile = 21,
    kFileOpCopyFile = 22,
    kFileOpFlushVol = 23,
};

// The arguments and results of one file operation.
struct FileOpRequest {
    int32_t op = kFileOpNone;
    int fd = -1;
    int64_t count = 0;
    uint32_t statusFlags = 0;
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    void* d = nullptr;
    int64_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t findHandle = -1;
};

// Runs the request through the I/O request layer with RunFileOperation and returns its result:
// 0, a system error number (see SystemErrorFromErrno) or a file-system code; callers map it with
// MapFileSystemError. Codes that are not executed give 4110.
uint32_t RunFileRequest(FileOpRequest* request, bool useWorker);
// Times and counts the operation, then executes it.
uint32_t RunFileOperation(FileOpRequest* request);
uint32_t ExecuteFileOperation(FileOpRequest* request);

int IsFileOperationSupported(int32_t code);
const char* FileOperationName(int32_t code);

// Per-operation statistics: runs, latest, total and longest duration in seconds.
struct FileOpStatistics {
    double count = 0;
    double latest = 0;
    double total = 0;
    double longest = 0;
};
FileOpStatistics GetFileOperationStatistics(int32_t code);
void PrintWorkerStatistics(int reset);
void ResetWorkerStatistics();
void StartFileWorkers(int allow, int enable);
void StopFileWorkers();
