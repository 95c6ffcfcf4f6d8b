// Path text conversion and the thin wrappers over the system's file and shell calls. Paths are
// UTF-8 on both sides here, so the wrappers pass them straight through; the UTF-16 conversions
// remain for callers that hold UTF-16 text (window-system controls, dropped-file lists).
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr int kPathToWide = 0;    // UTF-8 -> UTF-16 (little-endian units)
constexpr int kPathFromWide = 1;  // UTF-16 -> UTF-8
constexpr size_t kWidePathUnits = 552;

// Converts `sourceBytes` bytes in the given direction into `destination` (at most `capacity`
// bytes; text that does not fit is cut at a character boundary). Null source or destination
// gives 0; otherwise the bytes written.
size_t ConvertPathText(const void* source, size_t sourceBytes, void* destination, size_t capacity,
                       int direction);
// Converts a C string with its terminator; a null text zero-fills the buffer and gives 0.
size_t PathToWide(const char* text, char16_t* wide, size_t capacityBytes);
// Converts a terminated UTF-16 text into `buffer` (cut to length - 1 bytes and terminated) and
// returns the byte length of the whole converted text, whether or not it fitted.
size_t PathFromWide(const char16_t* wide, char* buffer, size_t length);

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
