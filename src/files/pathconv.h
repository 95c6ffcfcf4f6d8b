// The thin wrappers over the system's file and shell calls. Paths are UTF-8 on both sides here, so
// the wrappers pass them straight through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Wrappers (paths are UTF-8; results as the system call gives them, errno set on failure).
int CreateFileMb(const char* path, int openFlags, mode_t mode);  // descriptor or -1
bool DeleteFileMb(const char* path);
bool RemoveDirectoryMb(const char* path);
bool CreateDirectoryMb(const char* path, mode_t mode);
// Moves without replacing an existing target; a file is copied across file systems.
bool MoveFileMb(const char* from, const char* to);
// The program's path; 0 when it cannot be read, else its length (cut to size - 1).
size_t GetModuleFileNameMb(char* buffer, size_t size);
// The temporary folder with a trailing '/'; its length, or 0.
size_t GetTempPathMb(size_t size, char* buffer);
// File attributes (kFileAttr... bits) or 0xFFFFFFFF when the path does not exist.
uint32_t GetFileAttributesMb(const char* path);
// There are no short names: the path itself (cut to size - 1); 0 when it does not exist.
size_t GetShortPathNameMb(const char* path, char* buffer, size_t size);
// The drive kind of the file system holding `root` (see drives.h).
int32_t GetDriveTypeMb(const char* root);
// Opens a document or folder with the desktop's handler (see ShellOpenFile); like the shell's
// answer, a value above 32 means success, otherwise a small error number.
intptr_t ShellExecuteMb(const char* operation, const char* file, const char* parameters,
                        const char* folder);
