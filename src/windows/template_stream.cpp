// CHandlePropStream: font mapping, safe nesting and untyped records while reading templates; the
// related-property and bit-field helpers.
#include "windows/template_stream.h"

#include <cstring>

#include "graphics/drawing/font_table.h"
#include "runtime/debuglog.h"
#include "runtime/objects/class_catalogue.h"
#include "windows/group.h"

namespace {

// Reads a template's property records into a tree of objects and adapts them to the running
// system. ReadTemplate walks the records and the callback hands each one to HandleRecord, which
// maps fonts, refuses foreign classes, skips lists nested too deeply and converts untyped
// big-endian values; the rest goes to CPropListStream. Font records work through shared state, so
// order counts: the number in record 18 must precede its face in record 17, and both must precede
// a record 15 that uses them. The helpers at the end find a box's related property and read or
// write packed bits.
TemplateFontLookup gFontLookup = nullptr;

// The running system's number and character set of a face, from the framework's font table.
int16_t SystemFontNumber(const char* face, int32_t length, uint8_t* charset) {
    *charset = 0;
    CFontTable* table = GetCurrentFontTable();
    if (!table || length <= 0) return -1;
    unsigned char name[256];
    const int32_t n = length > 255 ? 255 : length;
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, face, static_cast<size_t>(n));
    const int32_t number = table->GetFontNumber(1, name);
    // A number that does not fit 16 bits counts as an unknown face; the character set then stays
    // 0.
    if (number < 0 || number > 32767) return -1;
    *charset = table->GetCharSet(1, number);
    return static_cast<int16_t>(number);
}

int ReadTemplateCallback(int32_t id, const void* data, int32_t length, int32_t type, void* userData) {
    auto* context = static_cast<PropListReadContext*>(userData);
    return context->stream->HandleRecord(id, data, length, type, context);
}

// High byte first, with sign: the bytes FF FE give -2.
int16_t GetBE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// A registered class that is no form element (windows, panes, columns) never enters a box tree.
bool IsForeignClass(int32_t classId) {
    // Foreign means registered by name but absent from the class catalogue. Class 1 is exempt, and
    // an id that is not registered at all is not foreign either.
    return classId != 1 && RegisteredClassName(classId) != nullptr && !FindCatalogueClass(classId);
}

}  // namespace

void SetTemplateFontLookup(TemplateFontLookup lookup) { gFontLookup = lookup; }

int32_t TemplateRecordNumber(const void* data, int32_t length, bool untyped, bool* ok) {
    if (!untyped) return PropDataToLong(data, length, ok);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Only lengths of 1, 2 and 4 are numbers; anything else returns 0 with ok false, which lets a
    // caller tell it from a real 0.
    if (ok) *ok = p && (length == 1 || length == 2 || length == 4);
    if (!p) return 0;
    if (length == 1) return static_cast<int8_t>(p[0]);
    if (length == 2) return GetBE16(p);
    // Widened to unsigned before shifting, so a top byte of 0x80 or more does not shift into the
    // sign of an int.
    if (length == 4) return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    return 0;
}

bool CHandlePropStream::IsUntyped() const {
    if (Used() < 2) return false;
    HandleLock lock(Handle());
    const uint8_t* p = lock.as<const uint8_t>();
    return p && p[0] == 0x03 && p[1] == 0xFA;
}

int CHandlePropStream::HandleRecord(int32_t id, const void* data, int32_t length, int32_t type, void* contextPtr) {
    auto* c = static_cast<PropListReadContext*>(contextPtr);
    const bool untyped = type == 0 && IsUntyped();
    // Lists inside the skipped one are counted too: a nested begin raises 1 to 2, its end brings
    // it back to 1, and the end of the refused list gives 0. That last end is swallowed as well,
    // since its begin never reached the base class.
    if (skipDepth_ > 0) {
        if (id == propListBegin) ++skipDepth_;
        else if (id == propListEnd) --skipDepth_;
        return 0;
    }
    CPropertyRoot* current = c->stack[c->depth];
    switch (id) {
    case 18:
        pendingFont_ = static_cast<int16_t>(TemplateRecordNumber(data, length, untyped));
        return 0;
    case 17: {
        const char* face = static_cast<const char*>(data);
        int32_t n = length;
        while (n > 0 && face[n - 1] == 0) --n;  // converted text may carry its terminator
        uint8_t charset = 0;
        int16_t system = gFontLookup ? gFontLookup(face, n, &charset) : SystemFontNumber(face, n, &charset);
        if (system < 0) charset = 0;
        const std::string name(face, static_cast<size_t>(n > 0 ? n : 0));
        // A face that appears again overwrites its entry, so its latest template number is the one
        // that maps.
        for (TemplateFontEntry& e : fontMap_)
            if (e.face == name) {
                e = TemplateFontEntry{name, pendingFont_, system, charset};
                return 0;
            }
        fontMap_.push_back(TemplateFontEntry{name, pendingFont_, system, charset});
        return 0;
    }
    case 15: {
        int16_t v = static_cast<int16_t>(TemplateRecordNumber(data, length, untyped));
        // Numbers up to 1 pass unchanged, as does every number while the map is empty. With an
        // entry from 20 to 5, a 20 becomes 5, and an unlisted 21 becomes -1.
        if (v > 1 && !fontMap_.empty()) {
            int16_t mapped = -1;
            for (const TemplateFontEntry& e : fontMap_)
                if (e.templateNumber == v) {
                    mapped = e.systemNumber;
                    break;
                }
            v = mapped;
        }
        if (current) current->SetProperty(15, &v, 2, propShort);
        return 0;
    }
    case propListBegin:
        // At depth 9 a further list is not opened; its records are dropped up to the matching end
        // and reading goes on.
        if (c->depth >= 9) {
            if (current) current->AttachToOwner(c->stack[c->depth - 1], 1);
            DebugPrint("Warning: propListBegin property stack overflow\n");
            skipDepth_ = 1;
            return 0;
        }
        break;
    case propListClass:
        // Only nested objects are checked; at depth 0 the object is the root the caller supplied.
        if (c->depth > 0) {
            const int32_t classId = TemplateRecordNumber(data, length, untyped);
            if (IsForeignClass(classId) || untyped) {
                // Refused before it exists: an id without a class gives a plain object that no group takes.
                int16_t substitute = IsForeignClass(classId) ? 0 : static_cast<int16_t>(classId);
                return CPropListStream::HandleRecord(id, &substitute, 2, propShort, contextPtr);
            }
        }
        break;
    default:
        if (untyped && current && id != propListEnd && id != propListTerminator) {
            // Untyped numbers and rectangles are big-endian; the declared row says what they are.
            const PropertyTableEntry* entry = current->FindDeclaredProperty(id);
            if (entry && entry->type == propRect && length == 8) {
                const uint8_t* p = static_cast<const uint8_t*>(data);
                // The pairs change places: stored values 10, 20, 30, 40 become 20, 10, 40, 30.
                PropRect r{GetBE16(p + 2), GetBE16(p), GetBE16(p + 6), GetBE16(p + 4)};
                current->SetProperty(id, &r, 16, propRect);
                return 0;
            }
            bool ok = false;
            int32_t v = TemplateRecordNumber(data, length, true, &ok);
            // Only declared properties of a numeric type are converted; undeclared ones, texts,
            // handles and odd lengths go on to the base class unchanged.
            if (entry && entry->type != propRect && entry->type != propHandle && entry->type != propTextHandle &&
                entry->type != propPString && entry->type != propCString && ok) {
                current->SetProperty(id, &v, 4, propLong);
                return 0;
            }
        }
        break;
    }
    return CPropListStream::HandleRecord(id, data, length, type, contextPtr);
}

StatusCode CHandlePropStream::ReadTemplate(CPropertyRoot* root) {
    PropListReadContext context;
    context.stream = this;
    context.stack[0] = root;
    // Only the skip count starts afresh; the font map stays from earlier reads on the same stream.
    skipDepth_ = 0;
    StatusCode st = ForEachRecord(&ReadTemplateCallback, &context);
    // Objects still open when the records end are attached from the innermost outwards, so each
    // joins its owner before that owner is attached.
    for (int32_t d = context.depth; d > 0; --d)
        if (context.stack[d]) context.stack[d]->AttachToOwner(context.stack[d - 1], 0);
    return st ? st : context.status;
}

void GetRelatedProperty(CBox* box, int32_t* id, int32_t* index, int32_t* width, int32_t* shift) {
    if (index) *index = 0;
    int32_t value = 0, length = 4;
    // Property 81 packs three values: 0x00640803 gives id 100, width 8 and shift 3, with index 0.
    if (box && box->GetProperty(81, &value, &length, propLong) == 0) {
        if (id) *id = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
        if (width) *width = (value >> 8) & 0xFF;
        if (shift) *shift = value & 0xFF;
        return;
    }
    // Without that property, width and shift are -1, and the id comes from the box's address, else
    // from the box itself, or is -1 without a box.
    if (width) *width = -1;
    if (shift) *shift = -1;
    int16_t addressId = -1;
    int32_t addressIndex = 0;
    if (box && GetBoxAddress(box, &addressId, &addressIndex)) {
        if (id) *id = addressId;
        if (index) *index = addressIndex;
    } else {
        if (id) *id = box ? box->ID() : -1;
    }
}

uint32_t GetBitField(uint32_t value, uint32_t shift, uint32_t width) {
    // Keeps both shifts below 32, where they are defined; a width of 32 thus becomes 0 and yields
    // 0. For example, value 0xB4 with shift 4 and width 4 gives 0xB.
    shift %= 32;
    width %= 32;
    return (value >> shift) & ((1u << width) - 1);
}

uint32_t SetBitField(uint32_t oldValue, uint32_t fieldValue, uint32_t shift, uint32_t width) {
    shift %= 32;
    width %= 32;
    // The mask also cuts off bits of the new value that exceed the width, so neighbouring fields
    // survive: putting 5 into 0xB4 at shift 4, width 4 gives 0x54.
    const uint32_t mask = ((1u << width) - 1) << shift;
    return (oldValue & ~mask) | ((fieldValue << shift) & mask);
}
