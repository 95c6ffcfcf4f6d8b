// The template property stream: the property-list stream every template is read through. It maps
// the template's font numbers to the running system's, reads bodies into a given root with the
// depth limit made safe, and holds the related-property helpers of property-editing forms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/objects/prop_list_stream.h"

class CBox;

// Font numbers of faces come from the framework's font table (-1 for a face that is not installed,
// or before the table exists); tests put their own answer in its place (null restores the table).
using TemplateFontLookup = int16_t (*)(const char* face, int32_t length, uint8_t* charset);
void SetTemplateFontLookup(TemplateFontLookup lookup);

struct TemplateFontEntry {
    std::string face;
    int16_t templateNumber;
    int16_t systemNumber;
    uint8_t charset;
};

class CHandlePropStream : public CPropListStream {
public:
    CHandlePropStream() = default;

    int HandleRecord(int32_t id, const void* data, int32_t length, int32_t type, void* context) override;

    // Reads the stream into the root (its records are the outermost level's). Deeper than the
    // reader's stack a whole group is skipped with one warning; objects still open when the stream
    // ends are finished as if their groups had ended.
    StatusCode ReadTemplate(CPropertyRoot* root);
    // Whether the records carry no type byte (the stream begins 03 FA).
    bool IsUntyped() const;
    const std::vector<TemplateFontEntry>& FontMap() const { return fontMap_; }

private:
    std::vector<TemplateFontEntry> fontMap_;
    int16_t pendingFont_ = 0;
    int32_t skipDepth_ = 0;
};

// The value of a numeric record as the stream delivers it (untyped records are big-endian bytes).
int32_t TemplateRecordNumber(const void* data, int32_t length, bool untyped, bool* ok = nullptr);

// Bits 31..16 of a field's UserLong name the edited property, 15..8 the width and 7..0 the shift of
// a bit field; without a UserLong the box's address names it (width and shift -1).
void GetRelatedProperty(CBox* box, int32_t* id, int32_t* index, int32_t* width, int32_t* shift);
uint32_t GetBitField(uint32_t value, uint32_t shift, uint32_t width);
uint32_t SetBitField(uint32_t oldValue, uint32_t fieldValue, uint32_t shift, uint32_t width);
