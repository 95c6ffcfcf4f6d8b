// Typed cell values and the data source's default comparisons.
#include "runtime/objects/typed_value.h"

#include <cstring>
#include <string>

#include "runtime/formatter.h"
#include "runtime/pstring.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/checksum.h"
#include "runtime/services/settings.h"

// Holds one table cell as text, integer, double or reference, and gives data sources a default row
// order and grouping key. Init leaves the kind empty, and the first numeric setter then picks one;
// if a kind was requested beforehand, the numeric setters convert into it instead. Text sits
// either in the object's own buffer or behind a borrowed pointer, and the getters read both
// through the same pointer and length. CompareRows and GetCellKey pass GetCell a value of empty
// kind, which asks for the cell's own kind.
void CTypedValue::Init() {
    kind_ = kValueEmpty;
    reserved1_ = 0;
    length_ = 256;
    reserved2_ = 0;
    pointer_ = nullptr;
    intValue_ = 0;
    doubleValue_ = 0;
    text_[0] = 0;
}

void CTypedValue::SetInlineText(const char* text, int32_t length) {
    if (length < 0) length = 0;
    if (length > 255) length = 255;
    // The move tolerates a source that already lies in text_. No terminator is added, so readers
    // must go by length_.
    if (length) std::memmove(text_, text, static_cast<size_t>(length));
    kind_ = kValueText;
    pointer_ = text_;
    length_ = length;
}

void CTypedValue::SetPString(const unsigned char* p) {
    if (!p) {
        SetInlineText("", 0);
        return;
    }
    SetInlineText(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Borrows the bytes without copying them, so they must stay valid as long as this value is read.
// The 255-byte limit of SetInlineText does not apply here.
void CTypedValue::SetTextPointer(const char* text, int32_t length) {
    kind_ = kValueText;
    pointer_ = text;
    length_ = length < 0 ? 0 : length;
}

void CTypedValue::SetReference(const void* pointer, int32_t length) {
    kind_ = kValueReference;
    pointer_ = pointer;
    length_ = length < 0 ? 0 : length;
}

void CTypedValue::SetInt(int32_t value) {
    if (kind_ == kValueEmpty) kind_ = kValueSigned;
    if (kind_ == kValueSigned || kind_ == kValueUnsigned) {
        intValue_ = value;
    } else if (kind_ == kValueDouble) {
        doubleValue_ = value;
    } else {
        // Text and reference kinds both end up as inline decimal text: -42 becomes a length byte
        // of 3 and the characters "-42".
        unsigned char p[256];
        IntToPStr(value, p);
        SetPString(p);
    }
}

void CTypedValue::SetDateTime(uint32_t seconds) {
    if (kind_ == kValueEmpty) kind_ = kValueUnsigned;
    if (kind_ == kValueSigned || kind_ == kValueUnsigned) {
        // The 32 bits are kept as they are and UIntValue gives the full count back: 3000000000
        // reads as -1294967296 through IntValue. The double branch holds 3000000000 directly.
        intValue_ = static_cast<int32_t>(seconds);
    } else if (kind_ == kValueDouble) {
        doubleValue_ = static_cast<double>(seconds);
    } else {
        unsigned char date[256], time[256];
        DateToPStr(seconds, 0, date);
        TimeToPStr(seconds, 0, time);
        std::string text(reinterpret_cast<const char*>(date + 1), date[0]);
        text += ' ';
        text.append(reinterpret_cast<const char*>(time + 1), time[0]);
        SetInlineText(text.data(), static_cast<int32_t>(text.size()));
    }
}

void CTypedValue::SetDouble(double value) {
    if (kind_ == kValueEmpty) kind_ = kValueDouble;
    if (kind_ == kValueDouble) {
        doubleValue_ = value;
    } else if (kind_ == kValueSigned || kind_ == kValueUnsigned) {
        // Truncated toward zero; values outside 32 bits are held at the nearest end.
        if (value != value) intValue_ = 0;
        else if (value >= 2147483647.0) intValue_ = 2147483647;
        else if (value <= -2147483648.0) intValue_ = static_cast<int32_t>(-2147483647 - 1);
        else intValue_ = static_cast<int32_t>(value);
    } else {
        char buf[kFormatMaxChars + 1];
        // Three decimals are always written, so 2.5 becomes "2.500".
        int n = FormatTextNArgs(buf, 255, "%5.3f", value);
        SetInlineText(buf, n);
    }
}

void CTypedValue::SetListString(int16_t listId, int16_t index) {
    // Packs the list id into the high 16 bits and the index into the low 16: list 3, index 5 gives
    // 196613. The casts through uint16_t keep a negative index from spreading its sign into the
    // list id.
    const int32_t number = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(listId)) << 16 |
                                                static_cast<uint16_t>(index));
    if (kind_ == kValueEmpty) kind_ = kValueSigned;
    if (kind_ == kValueSigned || kind_ == kValueUnsigned) {
        intValue_ = number;
    } else if (kind_ == kValueDouble) {
        doubleValue_ = number;
    } else {
        std::string text;
        HookedListString(listId, index, &text);
        SetInlineText(text.data(), static_cast<int32_t>(text.size()));
    }
}

const char* CTypedValue::GetTextPointer(int32_t* length) const {
    if (kind_ != kValueText) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = length_;
    return static_cast<const char*>(pointer_);
}

const void* CTypedValue::GetReference(int32_t* length) const {
    if (kind_ != kValueReference) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = length_;
    return pointer_;
}

bool CTypedValue::GetPString(unsigned char* destination, int max) const {
    if (kind_ != kValueText || !destination) return false;
    // max counts characters without the length byte, so the destination needs max + 1 bytes.
    BytesToPStrMax(destination, pointer_, length_, max > 255 ? 255 : max);
    return true;
}

bool CTypedValue::GetCString(char* buffer, int max) const {
    if (kind_ != kValueText || !buffer || max < 0) return false;
    // max leaves out the terminator, so the buffer needs max + 1 bytes: a 10-byte text with max 4
    // copies four bytes and puts the zero at buffer[4].
    int n = length_ < max ? length_ : max;
    if (n > 0) std::memcpy(buffer, pointer_, static_cast<size_t>(n));
    buffer[n > 0 ? n : 0] = 0;
    return true;
}

// The length goes in as the buffer's capacity and comes back as the bytes copied, with no
// terminator. On failure it is left untouched.
bool CTypedValue::GetBytes(void* buffer, int32_t* inOutLength) const {
    if (kind_ != kValueText || !buffer || !inOutLength) return false;
    int32_t n = length_ < *inOutLength ? length_ : *inOutLength;
    if (n < 0) n = 0;
    if (n) std::memcpy(buffer, pointer_, static_cast<size_t>(n));
    *inOutLength = n;
    return true;
}

int32_t CDataSource::CompareRows(int32_t rowA, int32_t rowB, int32_t column, int32_t) {
    CTypedValue a, b;
    const bool haveA = GetCell(rowA, column, &a) == 0;
    const bool haveB = GetCell(rowB, column, &b) == 0;
    // A row whose cell cannot be read sorts after one that can; two unreadable cells tie.
    if (!haveA || !haveB) return haveA == haveB ? 0 : (haveA ? -1 : 1);
    const bool textA = a.Kind() == kValueText, textB = b.Kind() == kValueText;
    if (textA) {
        int32_t la = 0, lb = 0;
        const char* ta = a.GetTextPointer(&la);
        const char* tb = textB ? b.GetTextPointer(&lb) : nullptr;
        if (!textB) return 1;  // numbers come before texts
        // An empty text sorts after any other text, so blank cells gather behind the filled ones.
        if (la == 0 || lb == 0) return la == lb ? 0 : (la == 0 ? 1 : -1);
        int c = CompareTextLocale(ta, la, tb, lb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (textB) return -1;
    if (a.Kind() == kValueDouble || b.Kind() == kValueDouble) {
        double x = a.Kind() == kValueDouble ? a.DoubleValue() : a.IntValue();
        double y = b.Kind() == kValueDouble ? b.DoubleValue() : b.IntValue();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.IntValue() < b.IntValue() ? -1 : (a.IntValue() > b.IntValue() ? 1 : 0);
}

int64_t CDataSource::GetCellKey(int32_t row, int32_t column) {
    CTypedValue v;
    if (GetCell(row, column, &v) != 0) return 0;
    switch (v.Kind()) {
        case kValueSigned:
        case kValueUnsigned:
            return v.IntValue();
        case kValueDouble: {
            double d = v.DoubleValue();
            if (d != d) return 0;
            // The limits lie just inside the int64_t range, about 9.22e18, so the cast below
            // cannot overflow. That cast drops the fraction: 2.25 and 2.75 share key 2.
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return static_cast<int64_t>(d);
        }
        default: {
            int32_t length = 0;
            const char* text = v.GetTextPointer(&length);
            if (!text && v.Kind() == kValueReference) return 0;
            // The checksum covers the raw bytes, so "a" and "A" get different keys although
            // CompareRows ranks them equal. Different texts can share a checksum, so an equal key
            // alone does not prove equal text.
            return static_cast<int64_t>(static_cast<uint64_t>(Crc32(text, static_cast<uint32_t>(length))));
        }
    }
}
