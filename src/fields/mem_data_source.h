// CMemDataSource: a table data source over tab- or comma-separated text held in one memory handle
// and indexed in place (one row record per line), with a point per row for free layouts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/zwfile.h"
#include "runtime/memhandle.h"
#include "runtime/objects/typed_value.h"

// One row of the text: where its bytes start, and its point (the vertical word is also the row's
// integer value). Until one is set, the points follow from the row's place (RowPointAt).
struct RowRecord {
    int32_t start;
    int32_t h;
    int32_t v;
};

// Field `n` of one row's bytes (stops at CR, LF or after `count` bytes), quotes removed but not
// unescaped; false when the row has no such field.
// The point a row record of that index has before any is set: rows laid out left to right, 15
// apart, a new line of them 30 lower when one would pass 400.
void RowPointAt(int32_t recordIndex, int32_t* h, int32_t* v);

// The collation's fold of plain ASCII bytes, taken from the collation itself: to[b] is the one
// unit byte b gives, ok[b] whether that unit is plain ASCII too.
struct AsciiCollation {
    uint8_t to[128];
    bool ok[128];
};
const AsciiCollation& TheAsciiCollation();
// CompareTextLocale of two cells (-1, 0, 1), without building their collation keys when the bytes
// that decide are plain ASCII.
int CompareCellText(const char* a, int32_t lengthA, const char* b, int32_t lengthB);

bool FindDelimitedField(const uint8_t* bytes, int32_t n, int32_t count, int32_t* start, int32_t* length,
                        uint8_t separator);

class CMemDataSource : public CDataSource {
public:
    CMemDataSource();
    ~CMemDataSource() override;

    // A fresh source counts its header row before it has one: never below 0.
    int32_t GetRowCount() override { return rowCount_ > headerFlag_ ? rowCount_ - headerFlag_ : 0; }
    int32_t GetColumnCount() override { return columnCount_; }
    void SetColumnCount(int32_t count) { columnCount_ = count; }
    void GetColumnName(int32_t column, unsigned char* name, int32_t maximum) override;
    int32_t GetCell(int32_t row, int32_t column, CTypedValue* value) override;
    int32_t SetCell(int32_t row, int32_t column, const CTypedValue* value) override;
    int32_t CompareRows(int32_t rowA, int32_t rowB, int32_t column, int32_t mode) override;
    // Whether a column sorts in the text order that the table's fast ranking reproduces; a
    // subclass whose CompareRows orders a column otherwise answers false for it.
    virtual bool SortsAsText(int32_t) const { return true; }
    // For a column that does not sort as text: the number a cell sorts by, when the column's
    // CompareRows orders two such cells as these numbers and any such cell before an empty or a
    // missing one; false for a cell that has none. When every present, non-empty cell of a column
    // has one, the table ranks the column by them instead of comparing rows.
    virtual bool CellSortNumber(int32_t, const char*, int32_t, int64_t*) const { return false; }

    // Takes the text (the caller's variable is cleared on success). Separator 0: tab, or comma
    // when the text holds more commas than tabs. Texts of 2 GB or more are refused with 6001.
    StatusCode LoadText(MemHandle* text, uint8_t separator);
    // The same from a string, whose memory the source takes without copying (the string is left
    // empty on success, as it was on failure).
    StatusCode LoadText(std::string&& text, uint8_t separator);
    StatusCode LoadFromFile(ZWFile* file, uint8_t separator);

    StatusCode GetRowSpan(int32_t row, RowRecord* record, int32_t* length);
    StatusCode GetRowPoint(int32_t row, int32_t* h, int32_t* v);
    StatusCode SetRowPoint(int32_t row, int32_t h, int32_t v);

    // The bytes of a cell without copying (valid until the text changes); false when missing.
    bool CellBytes(int32_t row, int32_t column, const char** text, int32_t* length);
    uint8_t Separator() const { return separator_; }
    bool HasHeader() const { return headerFlag_ != 0; }
    int32_t TabCount() const { return tabCount_; }
    int32_t CommaCount() const { return commaCount_; }
    uint32_t TextLength() const { return textLength_; }
    // Bytes kept beside the text (the row starts, and the points once one is set).
    uint64_t IndexBytes() const {
        return static_cast<uint64_t>(recordCapacity_) * sizeof(int32_t) + points_.capacity() * sizeof(points_[0]);
    }

private:
    struct Point {
        int32_t h, v;
    };
    void Clear();
    // Indexes the text at bytes_ (textLength_ bytes) and takes the separator: 0 or kNoMemory.
    StatusCode Index(uint8_t separator);
    RowRecord Record(int32_t index) const;
    // The points of every record, made when the first is set.
    Point* Points();
    StatusCode ReplaceBytes(uint32_t offset, uint32_t oldLength, const char* bytes, uint32_t newLength);
    void ShiftRowOffsets(int32_t firstRecord, int32_t difference);

    int32_t rowCount_ = 0;
    int32_t columnCount_ = 0;
    // Where each record (row) starts, and one more: the end of the text.
    MemHandle recordHandle_ = 0;
    std::vector<Point> points_;
    // The text is held either in a handle or in a string taken from the caller.
    MemHandle text_ = 0;
    std::string ownedText_;
    int32_t tabCount_ = 0;
    int32_t commaCount_ = 0;
    uint8_t separator_ = '\t';
    int32_t headerFlag_ = 1;
    // Both handles stay locked while held; they are unlocked only to be resized.
    int32_t* records_ = nullptr;
    int32_t recordCapacity_ = 0;
    uint8_t* bytes_ = nullptr;
    uint32_t textLength_ = 0;
};
