// Built-in character data of the text-encoding layer: case pairs, word-break classes, normalisation
// mappings and the byte-to-Unicode tables of the code pages the framework carries itself.
#pragma once
#include <cstddef>
#include <cstdint>

struct WordBreakRange {
    uint32_t first;
    uint32_t last;
    uint8_t wordClass;
};

struct SingleByteTable {
    uint16_t codePage;
    bool lowHalfIsAscii;      // values cover 0x80-0xFF only; 0x00-0x7F map to themselves
    const uint16_t* values;   // 128 or 256 code points, 0 = unmapped
};

struct DoubleByteLead {
    uint8_t lead;
    uint8_t trailLow;
    uint8_t trailHigh;
    uint32_t offset;  // index of trailLow's value in the table's values
};

struct DoubleByteTable {
    uint16_t codePage;
    const uint16_t* singles;  // 256 code points for one-byte codes, 0 = unmapped (or a lead byte)
    const DoubleByteLead* leads;
    uint16_t leadCount;
    const uint16_t* values;
    const uint16_t (*preferred)[2];  // (code point, code) chosen when several codes give one code point
    uint16_t preferredCount;
};

extern const uint16_t kUpperCasePairs[][2];
extern const size_t kUpperCasePairCount;
extern const uint16_t kLowerCasePairs[][2];
extern const size_t kLowerCasePairCount;
extern const WordBreakRange kWordBreakRanges[];
extern const size_t kWordBreakRangeCount;

extern const uint32_t kCanonicalDecompositions[];
extern const size_t kCanonicalDecompositionsSize;
extern const uint32_t kCompatibilityDecompositions[];
extern const size_t kCompatibilityDecompositionsSize;
extern const uint32_t kCanonicalCompositions[];
extern const size_t kCanonicalCompositionsSize;

extern const SingleByteTable kSingleByteTables[];
extern const size_t kSingleByteTableCount;
extern const DoubleByteTable kDoubleByteTables[];
extern const size_t kDoubleByteTableCount;
