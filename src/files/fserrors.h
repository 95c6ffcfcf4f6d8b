// File-system status codes (4101-4128) and the one place where operating-system error numbers
// become them, with the FSERR/FSTB logging and the damage banner.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"

// Status codes of every file and folder operation (0 = success).
constexpr StatusCode kFsIoError = 4101;          // device input/output error
constexpr StatusCode kFsDiskFull = 4102;         // disk full, write fault, short write
constexpr StatusCode kFsTooLong = 4103;          // name, path or data too long for its buffer
constexpr StatusCode kFsNotOpen = 4104;          // file not open
constexpr StatusCode kFsNotFound = 4105;         // file, folder or item not found
constexpr StatusCode kFsExists = 4106;           // already exists
constexpr StatusCode kFsEndOfFile = 4107;        // end of file, or no more entries
constexpr StatusCode kFsNoMemory = 4108;         // out of memory
constexpr StatusCode kFsCancelled = 4109;        // cancelled by the user
constexpr StatusCode kFsUnsupported = 4110;      // operation not supported
constexpr StatusCode kFsOpenFailed = 4111;       // open failed
constexpr StatusCode kFsCannotCreate = 4112;     // cannot create
constexpr StatusCode kFsUnexpected = 4113;       // unexpected error
constexpr StatusCode kFsFileIsOpen = 4115;       // not allowed while the file is open
constexpr StatusCode kFsNotSameVolume = 4116;    // not on the same volume
constexpr StatusCode kFsAccessDenied = 4117;     // access denied, sharing or lock conflict, busy
constexpr StatusCode kFsBadArgument = 4118;      // bad argument, or a short transfer
constexpr StatusCode kFsVolumeUnavailable = 4119;
constexpr StatusCode kFsNoFolder = 4120;         // folder missing or not a folder, or no name
constexpr StatusCode kFsTooManyFiles = 4121;     // too many open files, out of system resources
constexpr StatusCode kFsWriteProtected = 4123;
constexpr StatusCode kFsInvalid = 4125;          // invalid parameter, handle or request
constexpr StatusCode kFsNetwork = 4126;
constexpr StatusCode kFsBadFormat = 4127;
constexpr StatusCode kFsSeekError = 4128;

constexpr bool IsFileSystemCode(int64_t v) { return v >= 4101 && v <= 4128; }

// Maps a system error number (the classic numbering the code table is written in; see
// SystemErrorFromErrno) or an existing file-system code to a file-system code; 0 gives 0.
// Writes the FSERR-controlled log lines ("Unexpected file system error code: ...").
StatusCode MapFileSystemError(uint32_t error);

// Writes the two log lines for `error` and, when `traceback` is non-zero, the caller's traceback.
void LogFileSystemError(uint32_t error, int traceback);

// Converts a POSIX errno value to the system error number of the code table (ENOENT -> 2,
// EACCES -> 5, EEXIST -> 80 ...); unknown values get a number outside the table, so they map
// to 4113 and are logged.
uint32_t SystemErrorFromErrno(int err);

// MapFileSystemError(SystemErrorFromErrno(err)).
StatusCode MapErrno(int err);

// Forgets the cached FSERR and FSTB values, so that the next mapping reads them again (tests).
void ResetFileSystemErrorSettings();
