// The two bytes folded into a property list's check value. A check value is valid only under the
// constants that made it, so they are fixed here once and never changed.
#pragma once
#include <cstdint>

constexpr uint8_t kPropListCheckHighXor = 0x5A;  // combined with the CRC's low byte -> high byte
constexpr uint8_t kPropListCheckLowXor = 0xC3;   // combined with the CRC's high byte -> low byte
