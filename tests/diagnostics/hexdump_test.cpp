// Hex dump rows.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/crash/hexdump.h"
#include "diagnostics/crash/safe_format.h"

namespace {

// Dumps small arrays and one unmapped address through HexDump and compares the finished rows as
// text. HexDump hands its rows to a plain function, so CaptureRow collects them in this shared
// list, and a test has to clear it before dumping.
std::vector<std::string> gRows;
void CaptureRow(const char* text) { gRows.emplace_back(text); }

TEST(HexDump, FiveBytesThreePastARowBoundary) {
    // The alignment makes the array start a row. The dump begins at offset 3 but is drawn from the
    // row's start, so 3 + 5 = 8 bytes appear and 0x99 does not.
    alignas(16) uint8_t bytes[32] = {0x41, 0x42, 0x43, 0x7F, 0xA0, 0x20, 0x7E, 0x31, 0x99};
    uintptr_t row = reinterpret_cast<uintptr_t>(bytes);
    gRows.clear();
    uintptr_t after = HexDump(row + 3, 5, 0, CaptureRow);
    EXPECT_EQ(after, row + 16);
    ASSERT_EQ(gRows.size(), 1u);
    char head[32];
    SafeFormat(head, sizeof head, "    %08lX: ", static_cast<unsigned long>(row));
    // Eight missing bytes leave 8 * 3 blanks in the hex part and eight in the character part; 7F
    // and A0 show as dots.
    std::string expected = std::string(head) + "41 42 43 7F A0 20 7E 31 " + std::string(8 * 3, ' ') + "ABC.. ~1" +
                           std::string(8, ' ') + "\n";
    EXPECT_EQ(gRows[0], expected);
}

TEST(HexDump, ExactStartAndNoCharacterColumn) {
    alignas(16) uint8_t bytes[48];
    for (int i = 0; i < 48; ++i) bytes[i] = static_cast<uint8_t>(i);
    gRows.clear();
    // Exact rows start at the given address: 20 bytes from offset 2 make one row of 16 and one of
    // 4, padded by 12 * 3 blanks.
    HexDump(reinterpret_cast<uintptr_t>(bytes) + 2, 20, kHexDumpExact | kHexDumpNoChars, CaptureRow);
    ASSERT_EQ(gRows.size(), 2u);
    EXPECT_NE(gRows[0].find(": 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 \n"), std::string::npos) << gRows[0];
    EXPECT_NE(gRows[1].find(": 12 13 14 15 " + std::string(12 * 3, ' ') + "\n"), std::string::npos) << gRows[1];
}

TEST(HexDump, UnreadableMemoryEndsTheDump) {
    gRows.clear();
    // An address in the lowest page, which a process normally has not mapped; one marked row
    // replaces the four that 64 bytes would take.
    HexDump(0x20, 64, 0, CaptureRow);
    ASSERT_EQ(gRows.size(), 1u);
    EXPECT_EQ(gRows[0], "    00000020: * INVALID *\n");
}

TEST(HexDump, CrashFileExtensions) {
    const char* const* list = GetCrashFileExtensions();
    EXPECT_STREQ(list[0], ".dmp");
    EXPECT_STREQ(list[1], ".rpt");
    EXPECT_EQ(list[2], nullptr);
}

}  // namespace
