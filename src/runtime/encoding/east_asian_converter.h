// Converter node for pairs of East Asian multi-byte code pages: ISO-2022, EUC and Shift-JIS forms
// converted byte by byte, without going through Unicode.
#pragma once
#include <cstdint>

#include "runtime/encoding/codepage_converters.h"

class CEastAsianConverter : public CCodePageConverter {
public:
    CEastAsianConverter() = default;
    int Init(uint16_t source, uint16_t target);
    uint32_t Convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                     uint32_t* destinationLength, int lineEndMode) override;

    uint32_t Iso2022ToEuc(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                          uint32_t* destinationLength, int lineEndMode);
    uint32_t EucToIso2022(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                          uint32_t* destinationLength, int lineEndMode);
    uint32_t SjisToIso2022(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                           uint32_t* destinationLength, int lineEndMode);
    uint32_t Iso2022ToSjis(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                           uint32_t* destinationLength, int lineEndMode);
    uint32_t SjisToSjis(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                        uint32_t* destinationLength, int lineEndMode);

private:
    // Runs a step with explicit code pages (the two-stage pairs go through ISO-2022-JP).
    uint32_t Step(int step, uint16_t source, uint16_t target, const uint8_t* src, uint32_t srcLen, uint8_t* dst,
                  uint32_t* dstLen, int mode);
};
