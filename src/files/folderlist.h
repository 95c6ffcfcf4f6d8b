// Folder listings, the information record of one file or folder, existence and folder tests,
// the file pointer and opening documents with the desktop's handler.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/base_types.h"

// Attribute bits of a folder entry.
constexpr uint32_t kFileAttrFolder = 1;
constexpr uint32_t kFileAttrReadOnly = 2;
constexpr uint32_t kFileAttrHidden = 4;   // the name begins with '.'
constexpr uint32_t kFileAttrSystem = 8;   // never set here
constexpr uint32_t kFileAttrArchive = 16; // never set here

// Listing flag: folders only.
constexpr uint32_t kListFoldersOnly = 0x1000;

// One folder entry, or the information of one file.
struct FolderEntry {
    uint32_t attributes = 0;
    uint32_t modificationTime = 0;  // seconds since 1 January 1904, local time
    uint32_t creationTime = 0;      // the same form (the modification time when unknown)
    int64_t dataLength = 0;         // the true size, also for files of 4 GB and more
    uint32_t resourceForkLength = 0;
    FourCC fileType = 0;
    FourCC creator = 0;
    char name[256] = {};            // the whole name (a name has at most 255 bytes here)
};

// The state of one folder listing: the listing's handle (-1 when none is open) and its flags.
struct FindHandlePair {
    int32_t handle = -1;
    uint32_t flags = 0;
};

// Starts listing the entries that match `pattern` (a folder path, '/', then a name or a wildcard
// pattern; "*.*" and "*" match everything). Entries come sorted byte-wise by name, without "." and
// "..". 0 with the first entry; 4107 when nothing matches (no listing stays open).
StatusCode FindFirstEntry(const char* pattern, bool useWorker, FindHandlePair* pair,
                          FolderEntry* entry, uint32_t flags);
// The next entry; 4107 at the end and 4125 without an open listing. Any error closes the listing.
StatusCode FindNextEntry(FindHandlePair* pair, FolderEntry* entry, bool useWorker);
// Closes the listing; 4125 when the pair is missing or holds none.
StatusCode FindEnd(FindHandlePair* pair, bool useWorker);

// The entry of exactly one path: 0, 4105 when it does not exist, or another code.
StatusCode GetPathFindData(const char* path, FolderEntry* entry, bool useWorker);
// GetPathFindData plus the type, creator and resource-fork length (always 0 here).
StatusCode GetPathFileInfo(const char* path, FolderEntry* entry, bool useWorker);
StatusCode GetPathFileInfoP(const unsigned char* ppath, FolderEntry* entry, bool useWorker);
// The modification time (seconds since 1904), 0 when the path cannot be found.
uint32_t GetPathModTime(const char* path, bool useWorker);
// 1 when the path exists (file or folder), else 0.
int FileExists(const char* path, bool useWorker);

// Type, creator and resource-fork length of a file. This system keeps no such information, so
// all three are 0 and the result is 0 for any path that fits.
StatusCode GetAFPInfo(const char* path, uint32_t* forkLength, FourCC* type, FourCC* creator);
StatusCode RequestAFPInfo(const char* path, uint32_t* forkLength, FourCC* type, FourCC* creator,
                          bool useWorker);

// 1 when the path names an existing folder (symbolic links followed), else 0.
int IsFolderPath(const char* path);
int IsFolder(const char* path, bool useWorker);
int IsFolderP(const unsigned char* ppath, bool useWorker);
int HasFolderAttribute(const char* path);

// Moves the file pointer of an open descriptor (method 0 start, 1 current, 2 end); the new
// position, or -1 when it failed.
int64_t SeekFile(int fd, int64_t distance, int method, bool useWorker);

// For the resource fork: this system keeps none, so fork 1 cannot be named (4110); fork 0
// leaves the path alone.
StatusCode AppendResourceForkSuffix(std::string* path, int32_t fork);

// Opens a document or folder with the desktop's handler (xdg-open, started without a shell with
// the path as its one argument). Executables, scripts and anything that is not a regular
// document or a folder are refused (4117); a missing path gives 4105. `parameters` are not
// passed on. 0 when the handler was started.
StatusCode ShellOpenFile(const char* path, const char* parameters);
// True when ShellOpenFile would hand the path on (an existing folder, or a regular file that is
// not executable and whose extension is not one of a script or program).
bool IsLaunchableDocument(const char* path);

// Starts the desktop's handler (xdg-open) with `argument` as its one argument, without a shell,
// through the launch hook while one is set; 0 when it was started. Callers check the argument.
StatusCode LaunchDesktopHandler(const std::string& argument);
bool HasLaunchHook();

// Test hook: while set, ShellOpenFile calls it with the argument vector instead of starting a
// process; its result is the result of the launch (0 = started).
using LaunchHook = StatusCode (*)(const std::vector<std::string>& argv, void* context);
void SetLaunchHook(LaunchHook hook, void* context);

// Local seconds since 1 January 1904 for a POSIX time, and back.
uint32_t Seconds1904FromUnix(int64_t unixSeconds);
int64_t UnixFromSeconds1904(uint32_t seconds1904);
