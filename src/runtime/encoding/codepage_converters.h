// Converter nodes between two code pages (identity, 'CHST' byte tables, East Asian pairs) kept in
// the converter list, and the Unicode mapping tables ('CHUC' and the framework's own tables) that
// map one character code at a time between a code page and Unicode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/base_types.h"

constexpr FourCC kCharsetTableType = MakeFourCC('C', 'H', 'S', 'T');
constexpr FourCC kUnicodeTableType = MakeFourCC('C', 'H', 'U', 'C');

// The resource chain lists the ids of one resource type in chain order; installed by the chain,
// faked by tests. Without it no 'CHST' or 'CHUC' resource is seen.
using ResourceIdLister = bool (*)(FourCC type, std::vector<int16_t>* ids);
ResourceIdLister SetEncodingResourceLister(ResourceIdLister lister);

// The framework carries its own tables for the legacy code pages and the Unicode normalisation
// data; tests switch them off to see the behaviour with resource tables only. Takes effect at the
// next InitCodePageList (or LoadUnicodeMapTables).
void UseBuiltInCodePageTables(bool use);
// The code pages this platform supports: the Unicode forms and every code page with built-in tables.
const std::vector<uint16_t>& SystemCodePages();
bool BuiltInCodePageTablesUsed();

// Converts line ends (and, with a table, every other byte) from source to destination; returns the
// source bytes consumed and sets *destinationLength to the bytes written.
uint32_t ConvertLineEnds(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                         uint32_t* destinationLength, int mode, const uint8_t* table = nullptr);

class CCodePageConverter {
public:
    CCodePageConverter() = default;
    virtual ~CCodePageConverter() = default;
    int Init(uint16_t codePage);
    virtual uint32_t Convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                             uint32_t* destinationLength, int lineEndMode);

    CCodePageConverter* next = nullptr;
    uint16_t sourceCodePage = 20000;
    uint16_t targetCodePage = 20000;
};

class CTableCodePageConverter : public CCodePageConverter {
public:
    int LoadFromResource(FourCC type, int16_t id);
    int LoadFromBytes(const std::vector<uint8_t>& bytes);
    uint32_t Convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                     uint32_t* destinationLength, int lineEndMode) override;

    uint8_t table[256] = {};
    int32_t loaded = 0;
};

class CCodePageList {
public:
    CCodePageList() = default;
    ~CCodePageList();
    CCodePageList(const CCodePageList&) = delete;
    CCodePageList& operator=(const CCodePageList&) = delete;

    int Build();
    void Dispose();
    int Clear();
    int AddCodePage(uint16_t codePage);
    int AddTableConverter(FourCC type, int16_t id);
    int AddConverterPair(uint16_t source, uint16_t target);
    int AddSystemCodePages();
    int AddFixedPairs();
    uint16_t FindNativeCodePage(uint16_t codePage) const;
    // The node for the exact pair, moved to the front of the list; null when there is none.
    CCodePageConverter* FindConverter(uint16_t source, uint16_t target);

    CCodePageConverter* head = nullptr;
    CCodePageConverter* tail = nullptr;
    std::vector<CCodePageConverter*> sorted;
    int count = 0;

private:
    void Append(CCodePageConverter* node);
};

// Orders converters for FindNativeCodePage: < 0 when a comes first.
int CompareConverters(const CCodePageConverter* a, const CCodePageConverter* b);

class CUnicodeMapTable {
public:
    CUnicodeMapTable() = default;
    virtual ~CUnicodeMapTable() = default;
    virtual bool Load(const uint8_t* data, size_t length);
    virtual bool Prepare();
    virtual uint32_t Map(uint32_t code);

    bool IsFromUnicode() const { return (tableType & 0x8000) != 0; }

    uint16_t codePage = 0;
    uint32_t tableType = 0xFFFF;
    uint32_t lowestCode = 0;
    uint32_t highestCode = 0;
    uint32_t firstPage = 0;
    uint32_t lastPage = 0;
    uint16_t secondaryCodePage = 20000;
    CUnicodeMapTable* secondary = nullptr;
};

CUnicodeMapTable* NewUnicodeMapTable(uint32_t tableType, uint16_t codePage);
int LoadUnicodeMapTables();
// Loads one table from resource bytes (type word, code page word, data); false when skipped.
bool LoadUnicodeMapTableBytes(const std::vector<uint8_t>& bytes, FourCC type = 0, int16_t id = 0);
void LoadUnicodeMapTable(FourCC type, int16_t id);
CUnicodeMapTable* FindToUnicodeTable(uint16_t codePage);
CUnicodeMapTable* FindFromUnicodeTable(uint16_t codePage);
// All from-Unicode tables in array order (for code-page detection).
std::vector<CUnicodeMapTable*> FromUnicodeTables();
void FreeUnicodeMapTables();
int LoadNormalisationTables();

// Preferred code pages of the conversion from Unicode when the destination is unspecified.
uint16_t PreferredMultiByteCodePage();
uint16_t PreferredSingleByteCodePage();
bool PrefersMultiByteCodePage();

// Standard transformations between a JIS X 0208 pair and a Shift-JIS pair (16-bit codes).
uint32_t JisToShiftJis(uint32_t jis);
uint32_t ShiftJisToJis(uint32_t sjis);
