// CPropertyRoot: declared and extra properties, their conversions, and writing them to a stream.
#include "runtime/objects/property_root.h"

#include <cstring>

#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "runtime/objects/prop_list_stream.h"

namespace {

// Keeps an object's properties in two places: fields declared in its class table, and a linked
// list of extra properties for ids the table lacks. Setting, getting and describing a property
// look in the table first and then in the list. In a table, entry 0 describes the class itself and
// an id of 0 ends the list. ReadSource brings incoming data into one form before it is stored or
// compared. WriteProperties saves both places to a stream, whose records come back through
// SetProperty when the tree is rebuilt.
const PropertyTableEntry kRootTable[] = {
    {"CPropertyRoot", propCString, 0, 0, 1},
    {"", 0, 0, 0, 0},
};

// A source value read for SetProperty and IsDefaultValue.
struct SourceValue {
    // Exactly one form is in use after a successful read: number when numeric is set, rectValue
    // when rect is set, and otherwise bytes with byteLength.
    bool numeric = false;
    int32_t number = 0;
    // Points into the caller's data and is not owned, so it must be used before that data goes
    // away.
    const unsigned char* bytes = nullptr;
    int32_t byteLength = 0;
    bool rect = false;
    PropRect rectValue{};
};

// A source shorter than its type (a damaged record read from a stream) is refused, never read past.
bool ReadSource(const void* data, int32_t length, int32_t sourceType, SourceValue* out) {
    // Null data is accepted for the types handled here and reads as zero, an empty text or an
    // empty rectangle. False means an unhandled type or too few bytes.
    const unsigned char* p = static_cast<const unsigned char*>(data);
    switch (sourceType) {
        case propByte: {
            if (p && length < 1) return false;
            out->numeric = true;
            out->number = p ? static_cast<int8_t>(p[0]) : 0;
            return true;
        }
        case propShort: {
            if (p && length < 2) return false;
            int16_t v = 0;
            if (p) std::memcpy(&v, p, sizeof v);
            out->numeric = true;
            out->number = v;
            return true;
        }
        case propLong:
        case propLong2: {
            // A stream delivers a 32-bit record written as 16 bits with length 2.
            if (p && length != 2 && length < 4) return false;
            int32_t v = 0;
            if (p && length == 2) {
                int16_t s;
                std::memcpy(&s, p, sizeof s);
                v = s;
            } else if (p) {
                std::memcpy(&v, p, sizeof v);
            }
            out->numeric = true;
            out->number = v;
            return true;
        }
        case propPString:
            // The count byte is skipped, so bytes and byteLength describe the bare characters as
            // they do for the other texts.
            out->bytes = p ? p + 1 : nullptr;
            out->byteLength = p ? p[0] : 0;
            // A counted text given with its length (a stream's record) never reaches past it.
            if (p && length > 0 && out->byteLength > length - 1) out->byteLength = length - 1;
            return true;
        case propCString:
            out->bytes = p;
            // Without a positive length the text is measured, so it must then be terminated. A
            // given length is taken as it is and may include a terminator.
            out->byteLength = p ? (length > 0 ? length : static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(p)))) : 0;
            return true;
        case propHandle:
        case propTextHandle:
            // The data here is the content itself, not a handle to it.
            out->bytes = p;
            out->byteLength = p && length > 0 ? length : 0;
            return true;
        case propRect:
            if (p && length < static_cast<int32_t>(sizeof(PropRect))) return false;
            out->rect = true;
            if (p) std::memcpy(&out->rectValue, p, sizeof(PropRect));
            return true;
        default:
            return false;
    }
}

// Gives 0 for types without a fixed numeric width, texts and rectangles among them.
int32_t NaturalSize(int32_t type) {
    switch (type) {
        case propByte: return 1;
        case propShort: return 2;
        case propLong: case propLong2: return 4;
        default: return 0;
    }
}

// Keeps only the low bytes that fit the type: 300 stored as a propByte becomes 44. Copying by
// bytes leaves no demand on the alignment of the address.
void StoreNumber(unsigned char* at, int32_t type, int32_t value) {
    switch (type) {
        case propByte: { int8_t v = static_cast<int8_t>(value); std::memcpy(at, &v, 1); break; }
        case propShort: { int16_t v = static_cast<int16_t>(value); std::memcpy(at, &v, 2); break; }
        default: std::memcpy(at, &value, 4); break;
    }
}

// The counterpart of StoreNumber; narrow values are widened with their sign. Every type but
// propByte and propShort reads four bytes, so callers check for a numeric type first.
int32_t LoadNumber(const unsigned char* at, int32_t type) {
    switch (type) {
        case propByte: return static_cast<int8_t>(at[0]);
        case propShort: { int16_t v; std::memcpy(&v, at, 2); return v; }
        default: { int32_t v; std::memcpy(&v, at, 4); return v; }
    }
}

bool IsNumericType(int32_t t) { return t == propByte || t == propShort || t == propLong || t == propLong2; }
bool IsHandleType(int32_t t) { return t == propHandle || t == propTextHandle; }

}  // namespace

CPropertyRoot::~CPropertyRoot() {
    while (extra_) {
        // The link is saved first, because the node that holds it is freed in this round. Only
        // extra properties are released here; handles in declared fields are not touched.
        ExtraProperty* next = extra_->next;
        if (extra_->handle) FreeHandle(&extra_->handle);
        FreeBlock(extra_);
        extra_ = next;
    }
}

const PropertyTableEntry* CPropertyRoot::GetPropertyTable() const { return kRootTable; }

unsigned char* CPropertyRoot::PropertyAddress(const PropertyTableEntry* entry) {
    // Table offsets count from the end of the CPropertyRoot part, not from the start of the
    // object: offset 4 lies four bytes behind it. A table has to match the field layout of its
    // class, since nothing here checks the result.
    return reinterpret_cast<unsigned char*>(this) + sizeof(CPropertyRoot) + entry->offset;
}

const unsigned char* CPropertyRoot::PropertyAddress(const PropertyTableEntry* entry) const {
    return reinterpret_cast<const unsigned char*>(this) + sizeof(CPropertyRoot) + entry->offset;
}

const char* CPropertyRoot::GetClassName() const { return GetPropertyTable()[0].name; }
int32_t CPropertyRoot::GetClassId() const { return GetPropertyTable()[0].id; }

const PropertyTableEntry* CPropertyRoot::FindDeclaredProperty(int32_t id) const {
    const PropertyTableEntry* table = GetPropertyTable();
    // Starts behind the class entry, so the class's own id is not mistaken for a property.
    for (const PropertyTableEntry* e = table + 1; e->id != 0; ++e)
        if (e->id == id) return e;
    return nullptr;
}

ExtraProperty* CPropertyRoot::FindExtraProperty(int32_t id) const {
    for (ExtraProperty* n = extra_; n; n = n->next)
        if (n->id == id) return n;
    return nullptr;
}

// Does not look for an existing node with this id, so callers search first. New nodes go to the
// front: ids set in the order 10, 11, 12 are later written as 12, 11, 10.
ExtraProperty* CPropertyRoot::AddExtraProperty(int32_t id) {
    auto* node = static_cast<ExtraProperty*>(AllocBlock(sizeof(ExtraProperty)));
    if (!node) return nullptr;
    // The block comes without a constructor call, so every field has to be set here.
    node->id = id;
    node->handle = 0;
    node->length = 0;
    node->type = 0;
    node->next = extra_;
    extra_ = node;
    return node;
}

void CPropertyRoot::RemoveExtraProperty(ExtraProperty* node) {
    // Walking the links instead of the nodes lets the head be removed like any other node. A node
    // that is not in the list is left alone.
    for (ExtraProperty** link = &extra_; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            if (node->handle) FreeHandle(&node->handle);
            FreeBlock(node);
            return;
        }
    }
}

// Index 0 is the class entry and properties begin at 1. The table is stepped through rather than
// indexed directly, because its length is known only from the closing entry. With one property,
// index 1 succeeds, 2 meets the end, and 5 also stops at 2.
StatusCode CPropertyRoot::HasPropertyAtIndex(int32_t index) const {
    if (index < 0) return kErrNoSuchProperty;
    const PropertyTableEntry* table = GetPropertyTable();
    for (int32_t i = 0;; ++i) {
        if (i == index) return table[i].id != 0 ? 0 : kErrNoSuchProperty;
        if (i > 0 && table[i].id == 0) return kErrNoSuchProperty;
    }
}

// A declared property is converted to its field's type. An undeclared one is stored as raw bytes
// with its length and type, without any check of that type.
StatusCode CPropertyRoot::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    const PropertyTableEntry* entry = FindDeclaredProperty(id);
    if (!entry) {
        // Setting the same id again reuses its node, so the last value wins and the list keeps one
        // entry for it.
        ExtraProperty* node = FindExtraProperty(id);
        if (!node) node = AddExtraProperty(id);
        if (!node) return kErrPropertyNoMemory;
        uint32_t count = length > 0 ? static_cast<uint32_t>(length) : 0;
        StatusCode status = node->handle ? SetHandleBytes(data, node->handle, count)
                                         : HandleFromBytes(data, &node->handle, count);
        node->length = length;
        // The type matters later: GetProperty returns the bytes only under this same type, apart
        // from a propShort asked for as a propLong.
        node->type = sourceType;
        return status;
    }
    // Type 0 means that the source did not say, as with records of an untyped stream, and the
    // declared type is assumed. Counted texts and handles are read as plain text then, since such
    // data is taken to have no count byte.
    if (sourceType == 0) {
        sourceType = entry->type;
        if (sourceType == propPString || IsHandleType(sourceType)) sourceType = propCString;
    }
    SourceValue src;
    if (!ReadSource(data, length, sourceType, &src)) {
        DebugPrint("CPropertyRoot::SetProperty src datatype not handled\n");
        return kErrPropertyType;
    }
    unsigned char* at = PropertyAddress(entry);
    if (src.rect) {
        // Rectangles convert to nothing else. A number or text aimed at a rectangle field is
        // refused by the default case below.
        if (entry->type != propRect) return kErrPropertyType;
        std::memcpy(at, &src.rectValue, sizeof(PropRect));
        return 0;
    }
    switch (entry->type) {
        case propByte:
        case propShort:
        case propLong:
        case propLong2:
            // A text or byte source stores 0 into a number.
            StoreNumber(at, entry->type, src.numeric ? src.number : 0);
            return 0;
        case propHandle:
        case propTextHandle: {
            if (src.numeric) return kErrPropertyType;
            MemHandle h;
            // The field holds the handle itself, copied out by bytes. It is created at the first
            // set and kept for later ones, so only its content changes.
            std::memcpy(&h, at, sizeof h);
            if (!h) {
                h = AllocHandle(0);
                if (!h) return kErrPropertyNoMemory;
                // Stored before it is filled, so the object still holds the new handle if filling
                // it fails.
                std::memcpy(at, &h, sizeof h);
            }
            return SetHandleBytes(src.bytes, h, static_cast<uint32_t>(src.byteLength));
        }
        case propPString:
            DebugPrint("CPropertyRoot::SetProperty PString dest not yet handled\n");
            return kErrPropertyType;
        case propCString:
            DebugPrint("CPropertyRoot::SetProperty CString dest not yet handled\n");
            return kErrPropertyType;
        default:
            DebugPrint("CPropertyRoot::SetProperty dest dada type not yet handled\n");
            return kErrPropertyType;
    }
}

// The length is the room in destination on entry and the number of bytes delivered on return. A
// length of 0 asks for the size only and copies nothing, except that a short extra property read
// as a long skips that question.
StatusCode CPropertyRoot::GetProperty(int32_t id, void* destination, int32_t* inOutLength, int32_t destinationType) {
    if (!inOutLength) return kErrPropertyType;
    const PropertyTableEntry* entry = FindDeclaredProperty(id);
    if (!entry) {
        ExtraProperty* node = FindExtraProperty(id);
        if (!node) return kErrNoSuchProperty;
        // The stream stores small longs as propShort, so an extra property that was once a long
        // may come back as a short. It is widened here; a destination, if given, needs four bytes
        // whatever length was passed.
        if (node->type == propShort && destinationType == propLong) {
            int16_t v16 = 0;
            uint32_t n = 2;
            StatusCode st = CopyHandleBytes(node->handle, &v16, &n);
            int32_t v = v16;
            if (destination) std::memcpy(destination, &v, 4);
            *inOutLength = 4;
            return st;
        }
        if (node->type != destinationType) return kErrPropertyType;
        if (*inOutLength == 0) {
            *inOutLength = node->length;
            return 0;
        }
        // The smaller of room and stored length is copied: 100 stored bytes with room for 40
        // deliver 40.
        uint32_t n = static_cast<uint32_t>(*inOutLength < node->length ? *inOutLength : node->length);
        if (static_cast<int32_t>(n) < 0) n = 0;
        StatusCode st = node->handle && n ? CopyHandleBytes(node->handle, destination, &n) : 0;
        if (!node->handle) n = 0;
        *inOutLength = static_cast<int32_t>(n);
        return st;
    }
    const unsigned char* at = PropertyAddress(entry);
    int32_t number = 0;
    int32_t size = 0;
    MemHandle h = 0;
    if (IsNumericType(entry->type)) {
        number = LoadNumber(at, entry->type);
        size = NaturalSize(entry->type);
    } else if (IsHandleType(entry->type)) {
        std::memcpy(&h, at, sizeof h);
        // A handle that was never set is an empty value, not an error.
        if (!h) {
            *inOutLength = 0;
            return 0;
        }
        size = static_cast<int32_t>(GetHandleLength(h));
    } else if (entry->type == propPString) {
        DebugPrint("CPropertyRoot::GetProperty PString source not yet handled\n");
        *inOutLength = 0;
        return kErrPropertyType;
    } else if (entry->type == propCString) {
        DebugPrint("CPropertyRoot::GetProperty CString source not yet handled\n");
        *inOutLength = 0;
        return kErrPropertyType;
    } else {
        DebugPrint("CPropertyRoot::GetProperty source data type not yet handled\n");
        return kErrPropertyType;
    }
    // Answered before the requested type is looked at, so the size is that of the stored value. A
    // propShort field reports 2 even to a caller that wants a propLong.
    if (*inOutLength == 0) {
        *inOutLength = size;
        return 0;
    }
    if (IsNumericType(destinationType)) {
        if (h) return kErrPropertyType;  // a handle has no number
        // The width follows the requested type and not the length passed in, so destination must
        // have room for it. A propByte field holding -1, read as a propLong, gives four bytes that
        // still mean -1.
        if (destination) StoreNumber(static_cast<unsigned char*>(destination), destinationType, number);
        *inOutLength = NaturalSize(destinationType);
        return 0;
    }
    if (IsHandleType(destinationType)) {
        if (!h) return kErrPropertyType;  // a number has no bytes
        HandleLock lock(h);
        if (!lock) return kErrHandleInvalid;
        // Longer content is cut without an error, and the returned length tells how much was
        // copied.
        int32_t n = *inOutLength < size ? *inOutLength : size;
        if (n < 0) n = 0;
        if (destination && n) std::memcpy(destination, lock.data(), static_cast<size_t>(n));
        *inOutLength = n;
        return 0;
    }
    if (destinationType == propCString) DebugPrint("CPropertyRoot::GetProperty CString dest not yet handled\n");
    else if (destinationType == propRect) DebugPrint("CPropertyRoot::GetProperty Rect dest not yet handled\n");
    return kErrPropertyType;
}

// Either output may be null. For a declared field the type is set even when the call then fails
// because no size can be given for it.
StatusCode CPropertyRoot::GetPropertyInfo(int32_t id, int32_t* outSize, int32_t* outType) {
    const PropertyTableEntry* entry = FindDeclaredProperty(id);
    if (entry) {
        if (outType) *outType = entry->type;
        if (IsNumericType(entry->type)) {
            if (outSize) *outSize = NaturalSize(entry->type);
            return 0;
        }
        if (IsHandleType(entry->type)) {
            MemHandle h;
            std::memcpy(&h, PropertyAddress(entry), sizeof h);
            if (outSize) *outSize = h ? static_cast<int32_t>(GetHandleLength(h)) : 0;
            return 0;
        }
        DebugPrint("CPropertyRoot::GetPropertyInfo source data type not yet handled\n");
        if (outSize) *outSize = 0;
        return kErrPropertyType;
    }
    ExtraProperty* node = FindExtraProperty(id);
    if (!node) return kErrNoSuchProperty;
    if (outType) *outType = node->type;
    if (outSize) *outSize = node->length;
    return 0;
}

StatusCode CPropertyRoot::AttachToOwner(CPropertyRoot*, int32_t moreFollows) {
    // While a tree is rebuilt, 1 arrives when a group opens below this object and 0 when its
    // records are complete, so only the latter marks it. The base class ignores the owner.
    if (moreFollows == 0) attached_ = 1;
    return 0;
}

// Compares with this class's own id only, not with those of base classes.
bool CPropertyRoot::IsClass(int32_t classId) const { return classId == GetClassId(); }

// Judges the data passed in, not the value the object holds now. Undeclared ids and unreadable
// data count as not default. Unlike in SetProperty, source type 0 is not replaced by the declared
// type.
bool CPropertyRoot::IsDefaultValue(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    const PropertyTableEntry* entry = FindDeclaredProperty(id);
    if (!entry) return false;
    SourceValue src;
    if (!ReadSource(data, length, sourceType, &src)) {
        DebugPrint("CPropertyRoot::SetProperty src datatype not handled\n");
        return false;
    }
    if (src.rect) {
        if (entry->type != propRect) return false;
        // For a rectangle the default is all zeros; the table's default value is not consulted.
        return src.rectValue.left == 0 && src.rectValue.top == 0 && src.rectValue.right == 0 &&
               src.rectValue.bottom == 0;
    }
    switch (entry->type) {
        case propByte: case propShort: case propLong: case propLong2:
            // A text source counts as 0, the same value SetProperty would store for it.
            return (src.numeric ? src.number : 0) == entry->defaultValue;
        case propPString: case propCString: case propHandle: case propTextHandle:
            // For text and handles only empty content is the default. A number has a width of at
            // least 1 and so does not qualify.
            return (src.numeric ? NaturalSize(sourceType) : src.byteLength) == 0;
        default:
            return false;
    }
}

// The base class takes no children. A class that does must return 0 for an accepted object,
// because HandleRecord disposes of a refused one.
StatusCode CPropertyRoot::AddChildObject(CPropertyRoot**) { return kErrRefused; }

StatusCode CPropertyRoot::WriteProperties(CPropListStream* stream) {
    if (!stream) return 0;
    // The class record goes first, since the reader creates the object there and gives it the
    // properties that follow. No group records are written here, nor any children.
    int16_t classId = static_cast<int16_t>(GetClassId());
    stream->WriteProperty(propListClass, &classId, 2, propShort);
    const PropertyTableEntry* table = GetPropertyTable();
    for (const PropertyTableEntry* e = table + 1; e->id != 0; ++e) {
        const unsigned char* at = PropertyAddress(e);
        switch (e->type) {
            case propByte: case propShort: case propLong: case propLong2:
                // Zeros are left out to save space, so a missing record stands for 0.
                if (LoadNumber(at, e->type) != 0) stream->WriteProperty(e->id, at, NaturalSize(e->type), e->type);
                break;
            case propRect:
                // Passed as the 16 native bytes; the stream reduces it to eight.
                stream->WriteProperty(e->id, at, 16, e->type);
                break;
            case propPString:
                // The count byte travels with the characters, hence the 1 added to the length.
                if (at[0] != 0) stream->WriteProperty(e->id, at, at[0] + 1, e->type);
                break;
            case propCString: {
                int32_t n = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(at)));
                if (n) stream->WriteProperty(e->id, at, n, e->type);
                break;
            }
            case propHandle: case propTextHandle: {
                MemHandle h;
                std::memcpy(&h, at, sizeof h);
                uint32_t n = h ? GetHandleLength(h) : 0;
                if (n) {
                    // The content has to stay locked until WriteProperty has encoded it.
                    HandleLock lock(h);
                    if (lock) stream->WriteProperty(e->id, lock.data(), static_cast<int32_t>(n), e->type);
                }
                break;
            }
            case propStringClass:
                DebugPrint("StringClass ");
                break;
            default:
                DebugPrint("UnknownDataType\n");
                break;
        }
    }
    for (ExtraProperty* n = extra_; n; n = n->next) {
        // Extra properties without content are not saved and so are missing after a reload.
        if (!n->handle || n->length <= 0) continue;
        HandleLock lock(n->handle);
        if (!lock) continue;
        uint32_t have = GetHandleLength(n->handle);
        // The recorded length is what the caller once stated, so the handle's real size limits it.
        // The type goes along unchanged, and the stream encodes by it.
        int32_t len = static_cast<int32_t>(have) < n->length ? static_cast<int32_t>(have) : n->length;
        stream->WriteProperty(n->id, lock.data(), len, n->type);
    }
    return 0;
}

// Shorts, longs and handle contents are delivered as values. Any other declared type gets the
// address of its field with length 0, so the callback has to know the layout from the type. The
// result is 0 whether or not the callback ended the walk.
int CPropertyRoot::ForEachProperty(PropertyProc callback, void* userData) {
    if (!callback) return 0;
    const PropertyTableEntry* table = GetPropertyTable();
    bool stopped = false;
    for (const PropertyTableEntry* e = table + 1; e->id != 0 && !stopped; ++e) {
        unsigned char* at = PropertyAddress(e);
        int r;
        if (e->type == propShort) {
            int16_t v;
            // The callback sees a copy, so writing through its pointer does not change the
            // property.
            std::memcpy(&v, at, 2);
            r = callback(e->id, &v, 2, e->type, userData);
        } else if (e->type == propLong) {
            int32_t v;
            std::memcpy(&v, at, 4);
            r = callback(e->id, &v, 4, e->type, userData);
        } else if (IsHandleType(e->type)) {
            MemHandle h;
            std::memcpy(&h, at, sizeof h);
            uint32_t n = h ? GetHandleLength(h) : 0;
            if (n) {
                HandleLock lock(h);
                r = lock ? callback(e->id, lock.data(), static_cast<int32_t>(n), e->type, userData)
                         : callback(e->id, at, 0, e->type, userData);
            } else {
                // An empty handle is still reported, with length 0; the pointer then leads to the
                // field and not to any content.
                r = callback(e->id, at, 0, e->type, userData);
            }
        } else {
            r = callback(e->id, at, 0, e->type, userData);
        }
        if (r == 1) stopped = true;
    }
    for (ExtraProperty* n = extra_; n; n = n->next) {
        if (n->length == 0) continue;
        HandleLock lock(n->handle);
        int r = callback(n->id, lock.data(), lock ? n->length : 0, n->type, userData);
        if (r != 0) break;
    }
    return 0;
}

// The value travels under the source's own type, and SetProperty converts it if the destination
// field has another. An unset source property ends the call before anything here is changed.
StatusCode CPropertyRoot::CopyPropertyBetweenObjects(int32_t sourceId, int32_t destinationId, CPropertyRoot* source) {
    if (!source) return kErrNoSuchProperty;
    int32_t size = 0, type = 0;
    StatusCode st = source->GetPropertyInfo(sourceId, &size, &type);
    if (st) return st;
    unsigned char local[512];
    void* buffer = local;
    void* block = nullptr;
    // Up to 511 bytes use the local buffer; from 512 on a block is allocated and freed again
    // below.
    if (size >= 512) {
        block = AllocBlock(static_cast<size_t>(size));
        if (!block) return kErrCopyNoMemory;
        buffer = block;
    }
    int32_t length = size;
    // Skipped for an empty value, since a length of 0 would be taken as a question for the size.
    // On return, length holds what was really delivered, and that is what gets stored.
    if (length > 0) st = source->GetProperty(sourceId, buffer, &length, type);
    if (!st) st = SetProperty(destinationId, buffer, length, type);
    // Reached after a failed get or set as well, so the block is released on each path.
    if (block) FreeBlock(block);
    return st;
}
