// Hex dump rows and the crash-file extensions.
#include "diagnostics/crash/hexdump.h"

#include <cstring>

#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/safe_memory.h"
#include "runtime/debuglog.h"

namespace {
// Prints memory in rows of 16 bytes to the debug log or to a caller's routine. HexDump picks the
// first row and has FormatHexRow read and lay out each one in this shared buffer. The next row
// overwrites it, so a routine must copy any text it keeps.
char gRow[128];
const char* const kExtensions[] = {".dmp", ".rpt", nullptr};
}  // namespace

bool FormatHexRow(char* out, size_t size, uintptr_t rowAddress, uintptr_t first, uintptr_t end, uint32_t flags) {
    size_t n = SafeFormat(out, size, "    %08llX: ", static_cast<unsigned long long>(rowAddress));
    uint8_t bytes[16];
    // The row is read in one go, so a failed read replaces all 16 columns.
    if (!SafeRead(rowAddress, bytes, sizeof bytes)) {
        SafeFormat(out + n, size - n, "* INVALID *\n");
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        uintptr_t at = rowAddress + static_cast<uintptr_t>(i);
        // Columns outside the range become three blanks, which keeps the character column aligned.
        if (at >= first && at < end) n += SafeFormat(out + n, size - n, "%02X ", bytes[i]);
        else n += SafeFormat(out + n, size - n, "   ");
    }
    if (!(flags & kHexDumpNoChars)) {
        // Two bytes stay free for the newline and the terminator.
        for (int i = 0; i < 16 && n + 2 < size; ++i) {
            uintptr_t at = rowAddress + static_cast<uintptr_t>(i);
            // Only printable ASCII: bytes above 126 would make the log invalid UTF-8.
            out[n++] = at >= first && at < end ? (bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.') : ' ';
        }
    }
    SafeFormat(out + n, size - n, "\n");
    return true;
}

uintptr_t HexDump(uintptr_t address, size_t length, uint32_t flags, HexLineProc routine) {
    uintptr_t first = address;
    // Taken before rounding: address 0x1004 with length 8 ends at 0x100C, so the row at 0x1000
    // shows 12 bytes.
    uintptr_t end = address + length;
    uintptr_t row = address;
    if (!(flags & kHexDumpExact)) row = address & ~static_cast<uintptr_t>(15);
    // The rows cover the bytes asked for; bytes before the address on the first row are shown too.
    first = row;
    while (row < end) {
        bool ok = FormatHexRow(gRow, sizeof gRow, row, first, end, flags);
        if (flags & kHexDumpToDebugLog) DebugPrint("%s", gRow);
        else if (routine) routine(gRow);
        else {
            size_t n = strlen(gRow);
            if (n && gRow[n - 1] == '\n') gRow[n - 1] = '\0';
            DebugPrintLine("%s", gRow);
        }
        // Advancing before the check puts the returned address past an invalid row too.
        row += 16;
        if (!ok) break;
    }
    return row;
}

uintptr_t HexDumpAligned(uintptr_t address, size_t length, HexLineProc routine) {
    return HexDump(address, length, 0, routine);
}

const char* const* GetCrashFileExtensions() { return kExtensions; }
