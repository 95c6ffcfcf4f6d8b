// Small types shared by every layer: status codes and four-character codes.
#pragma once
#include <cstdint>

// Operations report failure by a 16-bit status code, 0 for success; nothing is thrown.
using StatusCode = int16_t;
constexpr StatusCode kNoErr = 0;

// A four-character code: the first character is the most significant byte ('Verh' is 0x56657268).
using FourCC = uint32_t;
constexpr FourCC MakeFourCC(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(d));
}
constexpr FourCC MakeFourCC(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }
