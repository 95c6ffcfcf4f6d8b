// Table-driven cyclic redundancy checks: 16-bit (polynomial 0x1021, result byte-swapped), CRC-32
// (zlib/PNG) with and without preset and inversion, and a CRC of selectable width 16-64.
#pragma once
#include <cstdint>

uint16_t Crc16(const void* data, uint32_t length, uint16_t initial);
uint32_t Crc32(const void* data, uint32_t length);
uint32_t Crc32Alt(const void* data, uint32_t length);  // the same as Crc32
uint32_t Crc32Raw(const void* data, uint32_t length);
// Widths below 16 (and above 64) are taken as 64.
uint64_t CrcWide(const void* data, uint32_t length, int width);
uint64_t CrcWideAlt(const void* data, uint32_t length, int width);  // the same as CrcWide
// Builds the table of one width when not built yet (under the checksum lock).
void BuildCrcWideTable(int width);
bool IsCrcWideTableBuilt(int width);
