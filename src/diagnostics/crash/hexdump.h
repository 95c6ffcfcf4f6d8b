// Memory as rows of 16 bytes ("    %08llX: " address, hexadecimal columns, character column), read
// through checked reads so that unreadable memory ends the dump with "* INVALID *".
#pragma once
#include <cstddef>
#include <cstdint>

using HexLineProc = void (*)(const char* text);

constexpr uint32_t kHexDumpExact = 1;       // start at the address itself
constexpr uint32_t kHexDumpNoChars = 2;     // no character column
constexpr uint32_t kHexDumpToDebugLog = 4;  // each row through DebugPrint

// Returns the address after the last row.
uintptr_t HexDump(uintptr_t address, size_t length, uint32_t flags, HexLineProc routine);
uintptr_t HexDumpAligned(uintptr_t address, size_t length, HexLineProc routine);
// One row into out (at least 100 bytes); false when the 16 bytes are unreadable (the row then
// holds the "* INVALID *" form).
bool FormatHexRow(char* out, size_t size, uintptr_t rowAddress, uintptr_t first, uintptr_t end, uint32_t flags);
// The extensions that mark crash files: ".dmp", ".rpt", then null.
const char* const* GetCrashFileExtensions();
