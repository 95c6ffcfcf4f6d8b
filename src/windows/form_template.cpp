// Template kinds, headers, look-up and body building.
#include "windows/form_template.h"

#include <cstring>
#include <new>

#include "files/resources/resource_chain.h"
#include "windows/box_classes.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/record_template.h"
#include "windows/template_stream.h"

// Tells template formats apart by their leading bytes and turns a template into either a header
// for the window or a tree of boxes under a root. The handle and resource entry points lock or
// fetch the memory and pass it to the byte versions, which do the work. Record templates go to the
// record reader, while property-list templates are loaded into a stream and walked with callbacks.
// The flag below is raised around the stream's box building. CHandleStream stands apart from this
// path and serves reads from its own copy of the bytes.
bool gReadingForm = false;

int DetectTemplateKind(const void* bytes, uint32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The length test comes first because the signature compare reads 8 bytes, so even four zero
    // bytes alone count as unknown.
    if (!p || length < 8) return kTemplateUnknown;
    static const uint8_t kSignature[8] = {0, 0, 0, 4, 'S', 'R', 'S', '!'};
    if (std::memcmp(p, kSignature, 8) == 0) return kTemplateRecords;
    if ((p[0] == 3 && p[1] == 0xFA) || (p[0] == 4 && p[1] == 0xFD)) return kTemplatePropList;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) return kTemplateZero;
    return kTemplateUnknown;
}

namespace {

struct HeaderWalk {
    FormTemplateHeader* header;
    bool untyped;
    bool boundsSeen;
};

int WalkHeaderRecord(int32_t id, const void* data, int32_t length, int32_t, void* userData) {
    auto* w = static_cast<HeaderWalk*>(userData);
    FormTemplateHeader* h = w->header;
    auto number = [&] { return static_cast<int16_t>(TemplateRecordNumber(data, length, w->untyped)); };
    switch (id) {
    case 2:
        // The first bounds record of the right length wins. One of another length leaves the flag
        // down, so a later record can still supply the bounds.
        if (w->boundsSeen) break;
        if (!w->untyped && length == 16) {
            std::memcpy(&h->bounds, data, 16);
            w->boundsSeen = true;
        } else if (w->untyped && length == 8) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            auto be = [&](int at) { return static_cast<int16_t>((p[at] << 8) | p[at + 1]); };
            // The bytes hold top, left, bottom, right as signed big-endian words, while RECT
            // starts with left. 00 0A 00 14 00 6E 01 14 gives left 20, top 10, right 276, bottom
            // 110.
            h->bounds = RECT{be(2), be(0), be(6), be(4)};
            w->boundsSeen = true;
        }
        break;
    case 19: h->position19 = number(); break;
    case 24: h->value24 = number(); break;
    // The trip through int16_t loses nothing: 65001 becomes -535 and the cast turns it back into
    // 65001.
    case 38: h->codePage = static_cast<uint16_t>(number()); break;
    case 77: h->frameFlags = static_cast<uint16_t>(number()); break;
    case 88: h->value88 = number(); break;
    case 249: h->value249 = number(); break;
    case 25: {
        // Trailing zero bytes go before the cut to 255, the most the length byte can hold, so 300
        // bytes ending in 60 zeros keep all 240 of text.
        int32_t n = length;
        const char* text = static_cast<const char*>(data);
        while (n > 0 && text[n - 1] == 0) --n;
        if (n > 255) n = 255;
        if (n < 0) n = 0;
        h->title[0] = static_cast<unsigned char>(n);
        if (n) std::memcpy(h->title + 1, text, static_cast<size_t>(n));
        break;
    }
    case 122: h->rulesDeferred = TemplateRecordNumber(data, length, w->untyped) != 0 ? 1 : 0; break;
    case 251: return 1;
    default: break;
    }
    return 0;
}

// When the load failed the caller still gets a header, filled with the defaults, together with the
// failing status.
StatusCode ReadPropListHeader(CHandlePropStream& stream, StatusCode loadStatus, FormTemplateHeader* header) {
    FormTemplateHeader h;
    if (loadStatus == 0) {
        HeaderWalk walk{&h, stream.IsUntyped(), false};
        stream.ForEachRecord(&WalkHeaderRecord, &walk);
    }
    *header = h;
    return loadStatus;
}

int FirstVersion(int32_t id, const void* data, int32_t length, int32_t, void* userData) {
    auto* version = static_cast<int32_t*>(userData);
    if (id == 253) *version = PropDataToLong(data, length);
    return 1;
}

int AdjustOld(CBox* box, void*) {
    box->AdjustOldBounds();
    return 0;
}

}  // namespace

StatusCode ReadFormTemplateHeaderFromBytes(const void* bytes, uint32_t length, FormTemplateHeader* header) {
    if (!header) return -1;
    const int kind = DetectTemplateKind(bytes, length);
    if (kind == kTemplateRecords) return ReadRecordTemplateHeader(bytes, length, header);
    if (kind != kTemplatePropList) return -1;
    CHandlePropStream stream;
    StatusCode st = stream.LoadFromBytes(bytes, length);
    return ReadPropListHeader(stream, st, header);
}

StatusCode ReadFormTemplateHeader(MemHandle handle, FormTemplateHeader* header) {
    // The lock must outlive the parsing, which reads straight from the handle's memory.
    HandleLock lock(handle);
    if (!lock) return -1;
    return ReadFormTemplateHeaderFromBytes(lock.data(), GetHandleLength(handle), header);
}

StatusCode LoadFormTemplate(FourCC type, int32_t id, FormTemplateHeader* header) {
    MemHandle handle = GetResource(type, id);
    if (!handle) return -1;
    StatusCode st = ReadFormTemplateHeader(handle, header);
    ReleaseChainResource(&handle);
    return st;
}

StatusCode BuildBoxTreeFromBytes(CPaneBox* root, const void* bytes, uint32_t length) {
    if (!root) return -1;
    const int kind = DetectTemplateKind(bytes, length);
    if (kind == kTemplateRecords) return BuildBoxTreeFromRecords(root, bytes, length);
    if (kind != kTemplatePropList) return -1;
    InstallBoxClassFactories();  // the registry must make real boxes, whoever starts reading first
    CHandlePropStream stream;
    StatusCode st = stream.LoadFromBytes(bytes, length);
    if (st) return st;
    root->PrepareForReading();
    // Every child that widens the root would otherwise recompute the whole tree's rectangles.
    root->SetInitialised(false);
    // Lowered again whatever status the read gives. The fix-ups and layout below also run after a
    // failed read, and that status is returned at the end.
    gReadingForm = true;
    st = stream.ReadTemplate(root);
    gReadingForm = false;
    root->ApplyReadingFixUps();
    // FirstVersion looks at one record and returns 1, so a template that doesn't open with record
    // 253 keeps version 2 and skips the adjustment. Old bounds are adjusted before Relayout, which
    // then works from the corrected ones.
    int32_t version = 2;
    stream.ForEachRecord(&FirstVersion, &version);
    if (version < 2) root->ForEachChild(-1, 3, &AdjustOld, nullptr);
    root->Relayout(0, 0, 0, 0);
    return st;
}

StatusCode BuildBoxTree(CPaneBox* root, MemHandle handle) {
    HandleLock lock(handle);
    if (!lock) return -1;
    return BuildBoxTreeFromBytes(root, lock.data(), GetHandleLength(handle));
}

// ---------------------------------------------------------------------------------------------
// CHandleStream

CHandleStream::~CHandleStream() { delete[] bytes_; }

StatusCode CHandleStream::SetHandle(MemHandle handle) {
    HandleLock lock(handle);
    if (!lock) return 6001;
    const uint32_t n = GetHandleLength(handle);
    // The new copy is made before the old one is freed, so a failure leaves the stream as it was.
    // One byte is the minimum, even for an empty handle.
    auto* copy = new (std::nothrow) uint8_t[n ? n : 1];
    if (!copy) return 6001;
    if (n) std::memcpy(copy, lock.data(), n);
    delete[] bytes_;
    bytes_ = copy;
    size_ = n;
    position_ = 0;
    return 0;
}

StatusCode CHandleStream::SetBytes(const void* bytes, uint32_t length) {
    auto* copy = new (std::nothrow) uint8_t[length ? length : 1];
    if (!copy) return 6001;
    if (length && bytes) std::memcpy(copy, bytes, length);
    delete[] bytes_;
    bytes_ = copy;
    size_ = bytes ? length : 0;
    position_ = 0;
    return 0;
}

StatusCode CHandleStream::Read(void* buffer, int32_t* count) {
    if (!count) return 0;
    // Seek and Read keep the position between 0 and the size, so the remainder is never negative.
    // With size 10 and position 8, a request for 5 copies 2 and reports 2; at the end it reports
    // 0, still with status 0.
    int64_t n = *count < 0 ? 0 : *count;
    if (n > size_ - position_) n = size_ - position_;
    if (n > 0 && buffer) std::memcpy(buffer, bytes_ + position_, static_cast<size_t>(n));
    position_ += n;
    *count = static_cast<int32_t>(n);
    return 0;
}

StatusCode CHandleStream::Seek(int64_t position, int mode) {
    // The size itself is a valid position. A refused seek leaves the position alone, and a later
    // good seek doesn't clear the recorded error.
    if (mode != 0 || position < 0 || position > size_) {
        error_ = 4100;
        return -1;
    }
    position_ = position;
    return 0;
}
