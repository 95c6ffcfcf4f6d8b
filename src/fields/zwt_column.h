// CZwtColumn: one column of a table pane: the data-source column it shows, its width, title,
// justification and cell format, and whether a first title click sorts descending.
#pragma once
#include <cstdint>

#include "runtime/memhandle.h"
#include "runtime/objects/property_root.h"

constexpr int32_t kZwtColumnClassId = 55;
constexpr int32_t kGroupDataSourceColumn = -3;

// How a column's cells are drawn.
enum ZwtColumnFormat : int16_t {
    kColumnText = 0,
    kColumnImage = 1,
    kColumnPicture = 4,
    kColumnDate = 16,
    kColumnTwoState = 32,
    // Text cells that may hold a log's own digit forms, shown as the user's locale writes dates
    // and times: a date "YYYYMMDD" as the short date, a time of day "HHMMSS" with its seconds.
    // Any other text shows as it is, and the rows sort on the text they hold.
    kColumnDateDigits = 128,
    kColumnTimeDigits = 256,
};

class CZwtColumn : public CPropertyRoot {
public:
    CZwtColumn();
    CZwtColumn(int32_t dataSourceColumn, int32_t width, const unsigned char* title, int16_t format,
               int16_t justification, int32_t descendingFirst, int16_t titleImage, int16_t titleList,
               int16_t titleIndex);
    ~CZwtColumn() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;

    // Null frees the title; otherwise the title handle holds the length byte and the bytes.
    void SetTitle(const unsigned char* title);
    // Into 256 bytes: the title handle's text, else the title list's string, else empty.
    void GetTitle(unsigned char* destination) const;
    // Pixel width of the title in the current font.
    int GetTitleWidth() const;
    // Whether format 0, 2, 8, 64 or a digit-form date or time: cells drawn as text.
    bool IsTextFormat() const {
        return format_ == 0 || format_ == 2 || format_ == 8 || format_ == 64 || format_ == kColumnDateDigits ||
               format_ == kColumnTimeDigits;
    }

    int32_t width_ = 1;
    int32_t dataSourceColumn_ = 0;
    MemHandle title_ = 0;
    int16_t justification_ = 0;
    int16_t format_ = 0;
    int32_t descendingFirst_ = 0;
    int16_t titleImage_ = 0;
    int16_t titleList_ = 0;
    int16_t titleIndex_ = 0;
};

CPropertyRoot* MakeZwtColumn();
