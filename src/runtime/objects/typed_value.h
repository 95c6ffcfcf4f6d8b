// CTypedValue, the cell value passed between table data sources and table panes, and the default
// bodies of the data-source base class that the row map sorts and groups with.
#pragma once
#include <cstdint>

#include "runtime/objectbase.h"

enum TypedValueKind : int32_t {
    kValueEmpty = 0,
    kValueText = 1,
    kValueSigned = 2,
    kValueUnsigned = 3,  // date-time values (seconds since 1904)
    kValueDouble = 4,
    kValueReference = 5,
};

class CTypedValue {
public:
    CTypedValue() { Init(); }
    void Init();

    // The kind asked for before the value is filled in; setters convert into it.
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t Kind() const { return kind_; }
    int32_t Length() const { return length_; }
    int32_t IntValue() const { return intValue_; }
    uint32_t UIntValue() const { return static_cast<uint32_t>(intValue_); }
    double DoubleValue() const { return doubleValue_; }

    void SetPString(const unsigned char* pString);
    void SetTextPointer(const char* text, int32_t length);
    void SetReference(const void* pointer, int32_t length);
    void SetInt(int32_t value);
    void SetDateTime(uint32_t seconds);
    void SetDouble(double value);
    void SetListString(int16_t listId, int16_t index);

    const char* GetTextPointer(int32_t* length = nullptr) const;
    // The bytes of reference data (kind 5): null for any other kind.
    const void* GetReference(int32_t* length = nullptr) const;
    bool GetPString(unsigned char* destination, int max) const;
    bool GetCString(char* buffer, int max) const;
    bool GetBytes(void* buffer, int32_t* inOutLength) const;

private:
    bool IsTextKind() const { return kind_ != kValueEmpty && kind_ != kValueSigned && kind_ != kValueUnsigned && kind_ != kValueDouble; }
    void SetInlineText(const char* text, int32_t length);

    int32_t kind_;
    int32_t reserved1_;
    int32_t length_;
    int32_t reserved2_;
    const void* pointer_;
    int32_t intValue_;
    double doubleValue_;
    char text_[256];
};

// The table data source: rows and columns of cells. The table layer's sources derive from it.
// Cell statuses: 0 done, -1 column missing or kind not served, -2 kind not settable, -3 row
// outside the source, 6001 out of memory.
class CDataSource : public CObjectBase {
public:
    virtual int32_t GetRowCount() { return 0; }
    virtual int32_t GetColumnCount() { return 0; }
    // The column's name into a length-prefixed string cut to `maximum` bytes; the base leaves it.
    virtual void GetColumnName(int32_t, unsigned char*, int32_t) {}
    // Fills `value` (whose kind says what is wanted, 0 for the cell's own).
    virtual int32_t GetCell(int32_t, int32_t, CTypedValue*) { return -1; }
    virtual int32_t SetCell(int32_t, int32_t, const CTypedValue*) { return -1; }
    virtual int32_t CompareRows(int32_t rowA, int32_t rowB, int32_t column, int32_t mode);
    virtual int64_t GetCellKey(int32_t row, int32_t column);
    virtual int32_t ReservedOperationA(int32_t, int32_t) { return -1; }
    virtual int32_t ReservedOperationB(int32_t, int32_t) { return -1; }
};
