// The font table: framework font numbers mapped to face names with their character set and
// pitch-and-family byte. Entry 0 is the system font, entry 1 the application font, the others
// the families installed on the machine (numbered from 3).
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"

// One entry: 80 bytes, in this order (two-byte packing keeps the value right after the bytes).
#pragma pack(push, 2)
struct FontEntry {
    unsigned char name[64];  // PString of at most 63 bytes
    int32_t number;
    int32_t altNumber;  // -1 for enumerated system fonts
    uint8_t flag;       // pitch-and-family byte
    uint8_t charSet;
    int32_t value;
    int16_t extra;
};
#pragma pack(pop)
static_assert(sizeof(FontEntry) == 80, "a font entry keeps its 80-byte layout");

class CFontTable : public CObjectBase {
public:
    using ForEachProc = int (*)(FontEntry* entry, int32_t number, int32_t altNumber, uint8_t charSet, int32_t value,
                                void* user);

    CFontTable();
    ~CFontTable() override;

    int LoadSystemFonts();
    virtual int EnumerateSystemFonts();
    void Sort();
    int IndexOf(int kind, int32_t key) const;
    int FindFontByName(ConstStringPtr name) const;
    int32_t GetFontNumber(int kind, ConstStringPtr face) const;
    uint8_t GetCharSet(int kind, int32_t key) const;
    int GetFontInfo(int kind, int32_t key, StringPtr name, uint8_t* flag, uint8_t* charSet) const;
    int32_t MapAlternativeNumber(int32_t altNumber) const;
    int SetFontEntry(ConstStringPtr face, int32_t altNumber, int32_t number, uint8_t charSet, uint8_t flag,
                     int32_t value);
    int AddEntry(ConstStringPtr face, int32_t number, int32_t altNumber, uint8_t charSet);
    int Grow(int count);
    void ForEachFont(ForEachProc proc, void* user);

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const FontEntry* EntryAt(int index) const { return index >= 0 && index < count_ ? &entries_[index] : nullptr; }

private:
    static int EnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM data);
    void FreeEntries();

    FontEntry* entries_ = nullptr;
    int count_ = 0;
    int capacity_ = 75;
    int enumCount_ = 0;
    FontEntry* enumEntries_ = nullptr;
    bool counting_ = false;
    int familyCount_ = 0;
};

// The framework's current font table (null before InitFontState).
CFontTable* GetCurrentFontTable();
void SetCurrentFontTable(CFontTable* table);
// The current table's number for a face (kind 1), -1 when absent.
int32_t GetFontNumber(int kind, ConstStringPtr face);
int32_t GetFontNumber(int kind, const char* face);
