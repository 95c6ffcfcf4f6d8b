// Where crash files go and what they are called, fixed before any fault: the state folder
// (0700), the program's path and base name, and the system texts of the dumps, all in static
// buffers so that the crash path builds its paths without allocating.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads and caches the folder, names and system texts; called at start-up.
void PrepareCrashFiles();
// For tests: use this folder instead of the state folder.
void SetCrashFolderForTest(const char* folder);
const char* CrashFolder();
const char* ProgramPath();
// The program's file name without extension ("qn_crash_probe").
const char* ProgramBaseName();
// The crash file base name (lower-case) set by SetCrashFileName, else the program's base name.
const char* CrashBaseName();
void SetCrashFileName(const char* name);
// The stored crash file name, or null when none is set.
const char* GetCrashFileName();
// folder + "/" + name + suffix into out; false when it does not fit.
bool BuildCrashPath(char* out, size_t size, const char* name, const char* suffix);
// Cached texts and figures of the system.
const char* CrashSystemText();
uint16_t CrashProcessorCount();
// Seconds east of UTC at start-up, for the report's local time.
long CrashUtcOffset();
// Opens a crash file for writing: created anew, 0600, never through a symbolic link.
int OpenCrashFile(const char* path);

// An entry of a folder listing: flag value 1 marks entries to skip.
struct CrashFileEntry {
    uint32_t flags = 0;
    const char* name = "";
};
// Whether the entry is a crash file of the set crash file name: it begins with the name and ends
// in ".dmp" or ".rpt" (any case) or one of the extra suffixes (null-terminated list).
bool IsCrashFileEntry(const CrashFileEntry& entry, const char* const* extraSuffixes, bool* isDump);
// The same test against a given base name (any case); false for an empty one.
bool IsCrashFileOf(const char* base, const CrashFileEntry& entry, const char* const* extraSuffixes, bool* isDump);
