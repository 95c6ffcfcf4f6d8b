// Table columns: properties, titles from a handle or a string list.
#include "fields/zwt_column.h"

#include <cstring>
#include <string>

#include "graphics/drawing/drawing_text.h"
#include "runtime/resource_hooks.h"

namespace {

// Property offsets of a class with virtual functions: fine with the compilers we build with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kColumnTable[] = {
    {"CZwtColumn", propCString, 0, 0, kZwtColumnClassId},
    {"ColWidth", propLong, QN_PROPERTY_OFFSET(CZwtColumn, width_), 1, 5},
    {"DataSourceCol", propLong, QN_PROPERTY_OFFSET(CZwtColumn, dataSourceColumn_), 0, 61},
    {"hTitle", propHandle, QN_PROPERTY_OFFSET(CZwtColumn, title_), 0, 25},
    {"Justification", propShort, QN_PROPERTY_OFFSET(CZwtColumn, justification_), 0, 52},
    {"ColumnFormat", propShort, QN_PROPERTY_OFFSET(CZwtColumn, format_), 0, 66},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

}  // namespace

CZwtColumn::CZwtColumn() = default;

CZwtColumn::CZwtColumn(int32_t dataSourceColumn, int32_t width, const unsigned char* title, int16_t format,
                       int16_t justification, int32_t descendingFirst, int16_t titleImage, int16_t titleList,
                       int16_t titleIndex)
    : width_(width),
      dataSourceColumn_(dataSourceColumn),
      justification_(justification),
      format_(format),
      descendingFirst_(descendingFirst),
      titleImage_(titleImage),
      titleList_(titleList),
      titleIndex_(titleIndex) {
    // title_ is still null here, so a null title allocates nothing and GetTitle falls back to
    // titleList_ and titleIndex_.
    SetTitle(title);
}

CZwtColumn::~CZwtColumn() {
    if (title_) FreeHandle(&title_);
}

const PropertyTableEntry* CZwtColumn::GetPropertyTable() const { return kColumnTable; }

bool CZwtColumn::IsClass(int32_t classId) const {
    return classId == kZwtColumnClassId || CPropertyRoot::IsClass(classId);
}

// The title starts with its length byte and is copied into a handle the column owns. Null removes
// the stored title.
void CZwtColumn::SetTitle(const unsigned char* title) {
    if (!title) {
        if (title_) FreeHandle(&title_);
        return;
    }
    // One byte for the length plus the text: a title of 4 characters takes 5 bytes.
    const uint32_t size = 1u + title[0];
    if (!title_) {
        title_ = AllocHandle(size);
        if (!title_) return;
    } else if (ResizeHandle(title_, size) != 0) {
        return;
    }
    SetHandleBytes(title, title_, size);
}

// The destination needs room for 256 bytes, the length byte and up to 255 characters. It is made
// empty first, so each early return leaves a valid empty title.
void CZwtColumn::GetTitle(unsigned char* destination) const {
    if (!destination) return;
    destination[0] = 0;
    // A stored title wins over the string list even when its text is empty.
    if (title_) {
        // The handle may come from a template: its length byte is trusted only as far as the block.
        uint32_t count = 256;
        unsigned char buffer[256] = {0};
        CopyHandleBytes(title_, buffer, &count);
        if (count == 0) return;
        uint32_t length = buffer[0];
        // A block of 3 bytes whose length byte says 10 yields 2 characters.
        if (length > count - 1) length = count - 1;
        destination[0] = static_cast<unsigned char>(length);
        std::memcpy(destination + 1, buffer + 1, length);
        return;
    }
    if (titleList_ != 0) {
        std::string text;
        if (!HookedListString(titleList_, titleIndex_, &text)) return;
        // The length has to fit in one byte, so longer list strings are cut to 255.
        if (text.size() > 255) text.resize(255);
        destination[0] = static_cast<unsigned char>(text.size());
        std::memcpy(destination + 1, text.data(), text.size());
    }
}

int CZwtColumn::GetTitleWidth() const {
    unsigned char title[256];
    GetTitle(title);
    // The text is measured from its second byte with an explicit length, as it has no terminating
    // zero. An empty title is 0 wide.
    return title[0] ? TextWidth(reinterpret_cast<const char*>(title + 1), title[0]) : 0;
}

CPropertyRoot* MakeZwtColumn() { return new CZwtColumn(); }
