// Form templates: recognising a template's kind, reading the header a window needs before its
// form exists, finding templates in the resources, and building a box tree from a template body.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "platform/win_types.h"
#include "runtime/memhandle.h"

class CPaneBox;

constexpr FourCC kFormTemplateType = MakeFourCC('Q', 'N', 'f', 't');
constexpr FourCC kToolbarTemplateType = MakeFourCC('Q', 'N', 't', 'b');

// 2 record template, 3 property-list template, 4 four zero bytes, 255 anything else.
enum TemplateKind : int { kTemplateRecords = 2, kTemplatePropList = 3, kTemplateZero = 4, kTemplateUnknown = 255 };
int DetectTemplateKind(const void* bytes, uint32_t length);

struct FormTemplateHeader {
    int16_t value24 = 0;
    int16_t value249 = 0;
    int16_t position19 = -1;
    RECT bounds = {0, 0, 0, 0};
    uint16_t frameFlags = 377;
    unsigned char title[256] = {};  // length byte and text
    int16_t value88 = 0;
    uint16_t codePage = 10000;
    uint16_t rulesDeferred = 0;
};

// 0, -1 (neither a property-list nor a record template, or the handle cannot be locked), the
// stream's status for a property-list template or the record reader's for a record template.
StatusCode ReadFormTemplateHeader(MemHandle handle, FormTemplateHeader* header);
StatusCode ReadFormTemplateHeaderFromBytes(const void* bytes, uint32_t length, FormTemplateHeader* header);
// Finds the template through the resource chain; -1 when there is none.
StatusCode LoadFormTemplate(FourCC type, int32_t id, FormTemplateHeader* header);

// True while a form reads its template.
extern bool gReadingForm;

// Builds the body of a property-list template into the root (a pane box the caller owns): the
// root's records are set on it, each deeper class record adds a box to its group. The root gets
// its reading fix-ups afterwards, a template below version 2 its old-layout adjustment, and the
// root lays out its children. A record template builds its fields into the root. -1 for a
// template of neither kind.
StatusCode BuildBoxTreeFromBytes(CPaneBox* root, const void* bytes, uint32_t length);
StatusCode BuildBoxTree(CPaneBox* root, MemHandle handle);

// A read-only stream over a copy of a handle's bytes.
class CHandleStream {
public:
    CHandleStream() = default;
    ~CHandleStream();
    CHandleStream(const CHandleStream&) = delete;
    CHandleStream& operator=(const CHandleStream&) = delete;

    StatusCode SetHandle(MemHandle handle);  // 6001 when it cannot be locked
    StatusCode SetBytes(const void* bytes, uint32_t length);  // 6001 when no copy can be made
    StatusCode Read(void* buffer, int32_t* count);
    StatusCode Write(const void*, int32_t*) { return 4102; }
    // Mode 0 only, positions 0 to the size; else 4100 is recorded and -1 returned.
    StatusCode Seek(int64_t position, int mode);
    int64_t Size() const { return size_; }
    int64_t Position() const { return position_; }
    StatusCode LastError() const { return error_; }

private:
    uint8_t* bytes_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
    StatusCode error_ = 0;
};
