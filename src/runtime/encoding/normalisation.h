// Unicode normalisation tables ('CHUC' kinds 0xF000-0xF003, or the framework's own data from the
// Unicode Character Database), Hangul arithmetic, and the decompose/compose steps over a small
// buffer of code points with the two drivers that feed them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/os/base_types.h"
#include "runtime/encoding/char_readers.h"

class NormTable {
public:
    explicit NormTable(uint16_t kind) : kind_(kind) {}
    // Remembers the resource that holds this table and empties the table.
    void SetSource(FourCC type, int16_t id);
    // Loads on first use; false when there is no usable source.
    bool IsReady();
    void Clear();
    // Parses resource bytes (kind word first); used by IsReady and by tests.
    bool LoadFromBytes(const uint8_t* data, size_t length);

    uint16_t Kind() const { return kind_; }
    int LongestKey(uint32_t first) const;
    bool IsContinuation(uint32_t code) const;
    // The replacement of a one-code-point key, or null.
    const std::vector<uint32_t>* Single(uint32_t code) const;
    // Keys of length k that begin with `first`, ascending; each key then its replacement.
    struct Entry {
        std::vector<uint32_t> key;
        std::vector<uint32_t> replacement;
    };
    const std::vector<Entry>* Keys(int k, uint32_t first) const;

private:
    bool Parse(const uint8_t* data, size_t length);

    uint16_t kind_;
    FourCC sourceType_ = 0;
    int16_t sourceId_ = 0;
    bool sourceSet_ = false;
    int state_ = 0;  // 0 not tried, 1 loaded, -1 failed
    int maxKey_ = 0;
    std::unordered_map<uint32_t, std::vector<uint32_t>> single_;
    std::vector<std::unordered_map<uint32_t, std::vector<Entry>>> byLength_;
    // Sparse tables over pages of 256 code points: the longest key starting with a code point, and
    // whether a code point occurs after the first position of some key.
    std::vector<std::unique_ptr<uint8_t[]>> longest_;
    std::vector<std::unique_ptr<uint64_t[]>> continuation_;
};

NormTable& DecompositionTable();
NormTable& CompositionTable();
NormTable& SecondDecompositionTable();
NormTable& SecondCompositionTable();
// The table for a kind 0xF000-0xF003, or null.
NormTable* NormTableForKind(uint32_t kind);
void ClearNormTables();

constexpr int kNormBufferSize = 20;

struct NormBuffer {
    uint32_t codes[kNormBufferSize] = {};
    const uint8_t* positions[kNormBufferSize] = {};
    int front = 0;     // codes in front
    int held = 0;      // codes held back at the end of the array (filled from the last slot down)
    int room = 10;     // largest replacement a step may produce
};

// Step results: 1 done, 0 no mapping, -1 more input needed, -2 more room needed (room updated).
using NormStep = int (*)(NormTable* table, uint32_t* buffer, int* count, int* room, bool final);
int DecomposeStep(NormTable* table, uint32_t* buffer, int* count, int* room, bool final);
int ComposeStep(NormTable* table, uint32_t* buffer, int* count, int* room, bool final);

bool WriteDecomposed(NormStep step, NormTable* table, uint32_t code, uint8_t** output, uint8_t* outputEnd,
                     CharWriter writer, bool* ok, CharWriterState* writerState);
void NormalizeStep(NormStep step, NormTable* table, NormBuffer* buffer, const uint8_t** input,
                   const uint8_t* inputEnd, CharReader reader, bool* ok, uint8_t* outputMark,
                   CharReaderState* readerState, bool endOfData);
// After the front codes were written: bring the held-back codes forward.
void AdvanceNormBuffer(NormBuffer* buffer);
