// The font table: loading the system and application fonts and the installed families, sorting,
// and the look-ups by number, alternative number and name.
#include "graphics/drawing/font_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/resources/resource_chain.h"
#include "platform/ui/window.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/memblock.h"

namespace {

// Builds and searches a table that maps font numbers to face names. LoadSystemFonts puts the
// system and application faces in the first slots, then EnumerateSystemFonts walks the installed
// families twice through EnumProc, once to count them and once to store them. The passes share
// counting_, familyCount_ and enumCount_, and count_ takes the final total only after the second.
// Look-ups scan the entries in table order, by number, alternative number or name. The free
// functions ask the table that gCurrentTable points to, and give -1 when there is none.
CFontTable* gCurrentTable = nullptr;

void SetName(FontEntry* e, const unsigned char* bytes, int length) {
    // Byte 0 of a PString holds the length, so 63 bytes of text fill the 64-byte field and longer
    // names are cut.
    int n = std::clamp(length, 0, 63);
    e->name[0] = uint8_t(n);
    if (n > 0) std::memcpy(e->name + 1, bytes, size_t(n));
}

// UTF-16 to UTF-8 of at most `max` bytes, never cutting a character.
std::string WideToUtf8Max(const WCHAR* w, size_t max) {
    std::string out;
    for (size_t i = 0; w[i]; ++i) {
        uint32_t c = w[i];
        // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. Reading w[i + 1] stays inside the text because w[i] is not the terminator. An
        // unpaired surrogate falls through to the three-byte form.
        if (c >= 0xD800 && c < 0xDC00 && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        }
        char buf[4];
        int n;
        if (c < 0x80) {
            buf[0] = char(c);
            n = 1;
        } else if (c < 0x800) {
            buf[0] = char(0xC0 | (c >> 6));
            buf[1] = char(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            buf[0] = char(0xE0 | (c >> 12));
            buf[1] = char(0x80 | ((c >> 6) & 0x3F));
            buf[2] = char(0x80 | (c & 0x3F));
            n = 3;
        } else {
            buf[0] = char(0xF0 | (c >> 18));
            buf[1] = char(0x80 | ((c >> 12) & 0x3F));
            buf[2] = char(0x80 | ((c >> 6) & 0x3F));
            buf[3] = char(0x80 | (c & 0x3F));
            n = 4;
        }
        // Stops at the first character that does not fit, even if a later, shorter one would.
        if (out.size() + size_t(n) > max) break;
        out.append(buf, size_t(n));
    }
    return out;
}

// Widens byte by byte, which is right only for bytes below 0x80.
std::u16string AsciiToWide(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s) w.push_back(char16_t(c));
    return w;
}

// Cuts a PString before its last space (with the space); false when it has none.
bool CutAtLastSpace(unsigned char* p) {
    // "Arial Bold" (length 10) becomes "Arial" (length 5) by changing the length byte alone. A
    // leading space leaves an empty string and still gives true.
    for (int i = p[0]; i >= 1; --i)
        if (p[i] == ' ') {
            p[0] = uint8_t(i - 1);
            return true;
        }
    return false;
}

}  // namespace

CFontTable* GetCurrentFontTable() { return gCurrentTable; }
void SetCurrentFontTable(CFontTable* table) { gCurrentTable = table; }

// An answer of -1 has several causes: no current table, no such face, or, for a kind other than 1,
// an entry whose alternative number is itself -1.
int32_t GetFontNumber(int kind, ConstStringPtr face) {
    return gCurrentTable ? gCurrentTable->GetFontNumber(kind, face) : -1;
}
int32_t GetFontNumber(int kind, const char* face) {
    Str255 p{};
    StringToPStr(face ? face : "", p);
    return GetFontNumber(kind, p);
}

CFontTable::CFontTable() {
    count_ = 0;
    capacity_ = 75;
}

CFontTable::~CFontTable() {
    // The global pointer does not own the table, so a dying table must withdraw itself or later
    // look-ups would read freed memory.
    if (gCurrentTable == this) gCurrentTable = nullptr;
    FreeEntries();
}

// capacity_ stays as it was, so the next AddEntry or LoadSystemFonts allocates a block of that
// size again.
void CFontTable::FreeEntries() {
    FreeBlock(entries_);
    entries_ = nullptr;
    count_ = 0;
}

// Adds `count` slots to the capacity (25 when the count is not positive) and moves the entries to
// a new block. The old block is freed only once the new one exists, so a failure leaves the table
// unchanged. Success invalidates pointers to entries.
int CFontTable::Grow(int count) {
    if (count <= 0) count = 25;
    if (count > 100000) return 0;
    int newCapacity = capacity_ + count;
    auto* block = static_cast<FontEntry*>(AllocBlock(size_t(newCapacity) * sizeof(FontEntry)));
    if (!block) return 0;
    std::memset(block, 0, size_t(newCapacity) * sizeof(FontEntry));
    if (entries_ && count_ > 0) std::memcpy(block, entries_, size_t(count_) * sizeof(FontEntry));
    FreeBlock(entries_);
    entries_ = block;
    capacity_ = newCapacity;
    return 1;
}

int CFontTable::AddEntry(ConstStringPtr face, int32_t number, int32_t altNumber, uint8_t charSet) {
    if (!entries_) {
        // the first entry makes the block at the table's capacity
        auto* block = static_cast<FontEntry*>(AllocBlock(size_t(capacity_) * sizeof(FontEntry)));
        if (!block) return 0;
        std::memset(block, 0, size_t(capacity_) * sizeof(FontEntry));
        entries_ = block;
    }
    // With entries 0 to 74 in use at capacity 75, the next one first grows the table to 100 slots.
    if (count_ >= capacity_ && !Grow(25)) return 0;
    FontEntry* e = &entries_[count_];
    // Clears flag, value and extra too, which AddEntry has no parameters for.
    std::memset(e, 0, sizeof *e);
    SetName(e, face ? face + 1 : nullptr, PStrLength(face));
    e->number = number;
    e->altNumber = altNumber;
    e->charSet = charSet;
    ++count_;
    return 1;
}

int CFontTable::LoadSystemFonts() {
    // Storing starts again at slot 0, so a second load overwrites the earlier entries.
    enumCount_ = 0;
    std::string systemFace, appFace;
    if (!GetListText(606, 2, &systemFace) || systemFace.empty()) systemFace = "MS Sans Serif";
    if (!GetListText(607, 2, &appFace) || appFace.empty()) appFace = "Arial";
    uint8_t charSet = uint8_t(ClassifyCodePage(GetCurrentCodePage()) & 0xFF);
    std::u16string faces[2] = {AsciiToWide(systemFace), AsciiToWide(appFace)};
    HFONT fonts[2];
    for (int i = 0; i < 2; ++i)
        fonts[i] = CreateFontW(0, 0, 0, 0, FW_DONTCARE, 0, 0, 0, charSet, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH, faces[i].c_str());
    if (!entries_) {
        entries_ = static_cast<FontEntry*>(AllocBlock(size_t(capacity_) * sizeof(FontEntry)));
        if (!entries_) {
            for (HFONT f : fonts) DeleteObject(f);
            return 0;
        }
        std::memset(entries_, 0, size_t(capacity_) * sizeof(FontEntry));
    }
    // Both fonts are needed: if either could not be created, neither gets an entry here.
    if (fonts[0] && fonts[1]) {
        HDC dc = GetDC(nullptr);
        for (int i = 0; i < 2 && dc; ++i) {
            HGDIOBJ old = SelectObject(dc, fonts[i]);
            WCHAR face[256] = {};
            // Windows may substitute another font for the one asked for, so the entry takes the
            // name of the face really selected. EnumProc compares the installed families with that
            // name.
            GetTextFaceW(dc, 255, face);
            // A font must be out of the device context before DeleteObject can free it.
            SelectObject(dc, old);
            std::string name = WideToUtf8Max(face, 63);
            FontEntry* e = &entries_[enumCount_];
            std::memset(e, 0, sizeof *e);
            SetName(e, reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
            // The number equals the alternative number here, so these two fonts are found under 0
            // and 1 by either kind.
            e->number = i;
            e->altNumber = i;
            e->charSet = charSet;
            ++enumCount_;
        }
        if (dc) ReleaseDC(nullptr, dc);
    }
    for (HFONT f : fonts) DeleteObject(f);
    count_ = enumCount_;
    int result = EnumerateSystemFonts();
    // EnumerateSystemFonts is virtual and may fail with the entries kept; only a freed block ends
    // the load here. Otherwise the entries stored so far stay and the failure is still returned.
    if (!result && !entries_) {
        count_ = 0;
        return 0;
    }
    count_ = enumCount_;
    return result;
}

// Called by Windows for each family; returning 1 asks for the next one, so skipped families do not
// end the walk. `data` carries the table, as a static callback has no `this`.
int CFontTable::EnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    auto* self = reinterpret_cast<CFontTable*>(data);
    if (self->counting_) {
        ++self->familyCount_;
        return 1;
    }
    std::string name = WideToUtf8Max(font->lfFaceName, 255);
    Str255 face{};
    StringToPStr(name, face);
    // Skips a family already held as system or application font, so it keeps its low number and is
    // not listed twice.
    for (int i = 0; i < self->enumCount_ && i < 2; ++i)
        if (PStrCompareNoCase(self->enumEntries_[i].name, face) == 0) return 1;
    if (self->enumCount_ >= self->capacity_) return 1;  // the count said fewer families
    FontEntry* e = &self->enumEntries_[self->enumCount_];
    std::memset(e, 0, sizeof *e);
    SetName(e, face + 1, face[0]);
    ++self->enumCount_;
    e->number = self->enumCount_;  // so the first enumerated face is number 3 and 2 is never given
    e->altNumber = -1;
    e->flag = font->lfPitchAndFamily;
    e->charSet = font->lfCharSet;
    return 1;
}

int CFontTable::EnumerateSystemFonts() {
    HDC dc = GetDC(nullptr);
    counting_ = true;
    familyCount_ = 0;
    EnumFontFamiliesW(dc, nullptr, &EnumProc, reinterpret_cast<LPARAM>(this));
    counting_ = false;
    // The count includes families that EnumProc will skip, so it is an upper bound. With 2
    // entries, 100 families and capacity 75, Grow(100) makes 175 slots.
    if (enumCount_ + familyCount_ > capacity_) {
        // Grow copies only count_ entries, so the count must cover those already stored.
        count_ = enumCount_;
        if (!Grow(familyCount_)) {
            if (dc) ReleaseDC(nullptr, dc);
            FreeEntries();
            enumCount_ = 0;
            return 0;
        }
    }
    // Taken after the growth, which may have moved the block.
    enumEntries_ = entries_;
    EnumFontFamiliesW(dc, nullptr, &EnumProc, reinterpret_cast<LPARAM>(this));
    if (dc) ReleaseDC(nullptr, dc);
    return 1;
}

// Moves the first two entries as well, so after sorting a font must be found by its number and not
// by a fixed index. Equal names keep their order.
void CFontTable::Sort() {
    if (!entries_ || count_ < 2) return;
    std::stable_sort(entries_, entries_ + count_,
                     [](const FontEntry& a, const FontEntry& b) { return PStrCompareNoCase(a.name, b.name) < 0; });
}

// Kind 1 compares the number, every other kind the alternative number. Enumerated fonts share the
// alternative number -1, so that key finds just the first of them.
int CFontTable::IndexOf(int kind, int32_t key) const {
    for (int i = 0; i < count_; ++i)
        if ((kind == 1 ? entries_[i].number : entries_[i].altNumber) == key) return i;
    return -1;
}

// Tries the whole name, then drops its last word again and again: "Arial Narrow Bold", "Arial
// Narrow", "Arial". Only if all fail are the entries' own names shortened, so "Arial" can find
// "Arial Black". Case is ignored and the first match in table order wins.
int CFontTable::FindFontByName(ConstStringPtr name) const {
    if (!name || !entries_) return -1;
    Str255 copy{};
    PStrCopy(copy, name);
    for (;;) {
        for (int i = 0; i < count_; ++i)
            if (PStrCompareNoCase(entries_[i].name, copy) == 0) return i;
        if (!CutAtLastSpace(copy)) break;
    }
    for (int i = 0; i < count_; ++i) {
        Str255 entry{};
        PStrCopy(entry, entries_[i].name);
        while (CutAtLastSpace(entry))
            if (PStrCompareNoCase(entry, name) == 0) return i;
    }
    return -1;
}

int32_t CFontTable::GetFontNumber(int kind, ConstStringPtr face) const {
    int i = FindFontByName(face);
    if (i < 0) return -1;
    return kind == 1 ? entries_[i].number : entries_[i].altNumber;
}

// A missing font gives 0, which is also the value of ANSI_CHARSET, so the result cannot show that
// the font is absent.
uint8_t CFontTable::GetCharSet(int kind, int32_t key) const {
    int i = IndexOf(kind, key);
    return i < 0 ? 0 : entries_[i].charSet;
}

int CFontTable::GetFontInfo(int kind, int32_t key, StringPtr name, uint8_t* flag, uint8_t* charSet) const {
    int i = IndexOf(kind, key);
    if (i < 0) return 0;
    // Each output may be null; the name buffer needs room for 64 bytes. When the font is missing
    // the outputs stay untouched.
    if (name) PStrCopy(name, entries_[i].name);
    if (flag) *flag = entries_[i].flag;
    if (charSet) *charSet = entries_[i].charSet;
    return 1;
}

int32_t CFontTable::MapAlternativeNumber(int32_t altNumber) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].altNumber == altNumber) return entries_[i].number;
    return -1;
}

int CFontTable::SetFontEntry(ConstStringPtr face, int32_t altNumber, int32_t number, uint8_t charSet, uint8_t flag,
                             int32_t value) {
    // Uses the shortening search of FindFontByName. An entry found is updated in place and keeps
    // its name.
    int i = FindFontByName(face);
    if (i >= 0) {
        FontEntry* e = &entries_[i];
        e->altNumber = altNumber;
        e->number = number;
        e->charSet = charSet;
        e->value = value;
        e->flag = flag;
        e->extra = 0;
        return 1;
    }
    return AddEntry(face, number, altNumber, charSet);
}

void CFontTable::ForEachFont(ForEachProc proc, void* user) {
    if (!proc) return;
    for (int i = 0; i < count_; ++i) {
        FontEntry* e = &entries_[i];
        // The callback gets the live entry and may change it; a result of 1 ends the walk, other
        // values go on. The pointer is fetched anew in each round because growth moves the
        // entries.
        if (proc(e, e->number, e->altNumber, e->charSet, e->value, user) == 1) break;
    }
}
