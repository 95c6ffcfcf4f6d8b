// Text matching of table panes: the row filter's containment test and the type-ahead comparison,
// both on at most 255 code units of UTF-16 converted on the stack (invalid bytes stand for
// themselves), case-insensitive by the filter's or buffer's code unit.
#pragma once
#include <cstdint>

constexpr int kMatchUnits = 255;
constexpr int kTypeAheadUnits = 39;

// UTF-8 (at most 255 bytes read) to at most 255 UTF-16 code units; the count.
int Utf8ToUnits(const char* text, int32_t length, uint16_t* units);

// Whether a cell's unit matches a pattern unit: equal, or equal to the pattern unit in upper
// case (or, when it has no upper case, in lower case).
bool UnitMatches(uint16_t pattern, uint16_t cell);

// Whether code units contain the pattern's code units (matched as UnitMatches does).
bool UnitsContain(const uint16_t* cell, int cellCount, const uint16_t* pattern, int patternCount);

// A filter text of ASCII characters only, matched on the cell's bytes: ASCII units stand for
// themselves in UTF-8 and no other unit matches an ASCII one, so the answer is the same as on
// code units, without converting each cell.
struct AsciiFilter {
    bool usable = false;
    int length = 0;
    uint8_t exact[kMatchUnits] = {};
    uint8_t other[kMatchUnits] = {};  // the case the filter's unit also matches
};
void PrepareAsciiFilter(const uint16_t* units, int count, AsciiFilter* filter);
bool AsciiContains(const char* cell, int32_t cellLength, const AsciiFilter& filter);

// Whether the cell's text contains the filter text (UTF-8 both).
bool CellContainsFilter(const char* cell, int32_t cellLength, const char* filter, int32_t filterLength);

// The type-ahead comparison of a cell with the buffer: 2 equal, 1 starts with it, 0 neither.
int TypeAheadMatch(const char* cell, int32_t cellLength, const uint16_t* buffer, int bufferLength);

// The type-ahead buffer (one for all table panes): a new character starts a fresh search after a
// pause longer than the double-click time; at most 39 code units are kept.
class CTypeAheadBuffer {
public:
    // Adds a character typed at `ticks`; fresh starts the buffer anew in any case.
    void Add(uint16_t character, uint32_t ticks, uint32_t pauseTicks, bool fresh);
    void Clear() { length_ = 0; }
    const uint16_t* Units() const { return units_; }
    int Length() const { return length_; }

private:
    uint16_t units_[kTypeAheadUnits] = {};
    int length_ = 0;
    uint32_t lastTicks_ = 0;
};
