// Per-code-page character readers and writers: one character off a byte cursor as a code, one code
// onto an output cursor, with the small shift states of UTF-7 and the ISO-2022 forms.
#pragma once
#include <cstdint>

// The one replacement value of every conversion (ASCII SUB).
constexpr uint32_t kReplacementCode = 26;

// Shift state of a reader for 65000 and 20002-20004 (all zero when created).
struct CharReaderState {
    int8_t mode = 0;
    uint8_t* outputMark = nullptr;        // output position when the current shift began
    const uint8_t* inputMark = nullptr;   // input position of the escape or '+' that began it
    uint8_t finalOrPhase = 0;             // ISO-2022 final character, or the UTF-7 bit phase
};

// Shift state of a writer for the same code pages.
struct CharWriterState {
    int8_t mode = 0;
    uint8_t* commitMark = nullptr;  // everything before it is complete output
    uint8_t finalOrOffset = 0;      // ISO-2022 final character, or the UTF-7 bit offset
};

// Reads one character at *cursor (never past end). Clears *ok when the input ends before a whole
// character; then nothing is consumed and the result is 0.
using CharReader = uint32_t (*)(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t* outputMark,
                                CharReaderState* state);
// Writes one code at *cursor (never past end). Clears *ok and writes nothing when it does not fit.
using CharWriter = void (*)(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState* state);

CharReader GetCharReader(uint16_t codePage);
CharWriter GetCharWriter(uint16_t codePage);

CharReaderState* NewCharReaderState(uint8_t* outputStart, uint16_t codePage);
CharWriterState* NewCharWriterState(uint8_t* outputStart, uint16_t codePage);
// Gives back an unfinished shift (unless keepShift) and frees the state.
void EndCharReader(uint8_t** outputCursor, uint8_t* outputEnd, const uint8_t** inputCursor, bool keepShift,
                   uint16_t codePage, CharReaderState** state);
// Closes an open shift and frees the state.
void EndCharWriter(uint8_t** outputCursor, uint8_t* outputEnd, uint16_t codePage, CharWriterState** state);

int ReadTextSignature(const uint8_t** cursor, int64_t* length, uint16_t* codePage);
int WriteTextSignature(uint8_t** cursor, int64_t room, uint16_t codePage);

uint32_t ReadSingleByteChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadDoubleByteChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadMacDoubleByteChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadShiftJisChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadEucChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadIso2022Char(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadUtf16LEChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadUtf16BEChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadUtf32LEChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadUtf32BEChar(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadUtf8Char(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);
uint32_t ReadUtf7Char(const uint8_t**, const uint8_t*, bool*, uint8_t*, CharReaderState*);

void WriteSingleByteChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteDoubleByteChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteShiftJisBig5Char(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteEucChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteIso2022Char(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteUtf16LEChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteUtf16BEChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteUtf32LEChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteUtf32BEChar(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteUtf8Char(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);
void WriteUtf7Char(uint32_t, uint8_t**, uint8_t*, bool*, CharWriterState*);

// Single characters without state.
void EncodeUtf8Char(uint32_t code, uint8_t* buffer4, int* length);
void EncodeUtf16LEChar(uint32_t code, uint8_t* buffer4, int* length);
void EncodeUtf16BEChar(uint32_t code, uint8_t* buffer4, int* length);
uint32_t DecodeUtf8Char(const uint8_t* buffer4, int* length = nullptr);
uint32_t DecodeUtf16LEChar(const uint8_t* buffer4);
uint32_t DecodeUtf16BEChar(const uint8_t* buffer4);
