// Whole-buffer conversions in which Unicode takes part: into and out of a Unicode form, between two
// Unicode forms and between two code pages by way of Unicode, with signatures, line ends and
// normalisation. Each returns the bytes written; the source length comes back as the bytes used.
#pragma once
#include <cstdint>

// Option flags of a conversion.
constexpr uint8_t kConvReadSignature = 1;
constexpr uint8_t kConvInputComplete = 2;
constexpr uint8_t kConvWriteSignature = 4;

// Normalisation modes.
constexpr int kNormDefault = -1;
constexpr int kNormNone = 0;
constexpr int kNormCompose = 1;
constexpr int kNormDecompose = 2;
constexpr int kNormComposeSecond = 3;
constexpr int kNormDecomposeSecond = 4;

// A source length of -1 means a terminated text; a terminator is then written after the output.
int64_t ConvertToUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t sourceCodePage,
                         uint8_t* destination, int64_t destinationSize, uint16_t destinationCodePage,
                         int normalisation, uint8_t flags, int lineEndMode);
int64_t ConvertFromUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t* sourceCodePage,
                           uint8_t* destination, int64_t destinationSize, uint16_t* destinationCodePage,
                           int normalisation, uint8_t flags, int lineEndMode);
int64_t ConvertUnicodeToUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t* sourceCodePage,
                                uint8_t* destination, int64_t destinationSize, uint16_t destinationCodePage,
                                int normalisation, uint8_t flags, int lineEndMode);
int64_t ConvertViaUnicode(const uint8_t* source, int64_t* sourceLength, uint16_t sourceCodePage,
                          uint8_t* destination, int64_t destinationSize, uint16_t destinationCodePage,
                          int lineEndMode);

bool DetectCodePage(const uint8_t* source, int64_t length, uint16_t sourceCodePage, uint16_t* destinationCodePage,
                    int normalisation);
uint32_t MapCharToUnicode(uint32_t code, uint16_t codePage);
uint32_t MapCharFromUnicode(uint32_t code, uint16_t codePage);
bool HasToUnicodeTable(uint16_t codePage);
bool HasFromUnicodeTable(uint16_t codePage);
