// CPropListStream: writing, walking and decoding property-list records, and rebuilding object trees.
#include "runtime/objects/prop_list_stream.h"

#include <cstring>
#include <memory>
#include <new>

#include "runtime/debuglog.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/prop_list_check.h"
#include "runtime/services/checksum.h"

namespace {

// Encodes property records into a growable memory handle and walks them back into native values or
// whole object trees. WriteProperty appends at used_, and ForEachRecord is the one decoder behind
// ReadObject, CheckValue and the loaders. Loading replaces the contents and then walks as far as
// the first code-page record, so that streamCodePage_ is set before text is decoded. ReadObject
// passes records to HandleRecord, which keeps a stack of objects by depth. A walk leaves its
// stopping place in scanPosition_, and the data it hands to a callback lasts only for that call.
constexpr uint16_t kUnspecifiedCodePage = 20000;
constexpr uint16_t kUtf8 = 65001;

void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Code page 0 or 20000 on either side switches conversion off and the bytes pass unchanged. Two
// equal pages still count as converting.
bool Converts(uint16_t a, uint16_t b) {
    return a != 0 && b != 0 && a != kUnspecifiedCodePage && b != kUnspecifiedCodePage;
}

// Converts text between code pages into dest (capacity bytes); returns the bytes written.
uint32_t ConvertText(const uint8_t* src, uint32_t length, uint16_t from, uint16_t to, uint8_t* dest, uint32_t capacity,
                     int normalisation) {
    if (length == 0 || capacity == 0) return 0;
    uint16_t f = from, t = to;
    // This is the room in dest on the way in and the byte count on the way out. The result is
    // capped below so that callers can index with it.
    uint32_t written = capacity;
    ConvertCodePage(src, length, &f, dest, &written, &t, kLineEndNone, 3, normalisation);
    return written > capacity ? capacity : written;
}

}  // namespace

// Expects native byte order, as ForEachRecord delivers it, and extends the sign: the single byte
// 0xFF gives -1. Any other length, or null data, gives 0, so only ok tells a real zero from a
// failure.
int32_t PropDataToLong(const void* data, int32_t length, bool* ok) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p && length == 1) {
        if (ok) *ok = true;
        return static_cast<int8_t>(p[0]);
    }
    if (p && length == 2) {
        int16_t v;
        std::memcpy(&v, p, 2);
        if (ok) *ok = true;
        return v;
    }
    if (p && length == 4) {
        int32_t v;
        std::memcpy(&v, p, 4);
        if (ok) *ok = true;
        return v;
    }
    DebugPrint("FormLong invalid datalength %lld\n", static_cast<long long>(length));
    if (ok) *ok = false;
    return 0;
}

CPropListStream::CPropListStream() {
    handle_ = AllocHandle(0);
    uint16_t system = GetSystemCodePage();
    // Only 1252 is replaced, by 10000; any other system code page is used as it is. A code-page
    // record met in a later walk overrides this choice.
    streamCodePage_ = system == 1252 ? 10000 : system;
    frameworkCodePage_ = GetCurrentCodePage();
    // Needs handle_ to exist already, since WriteProperty refuses to write without one.
    Reset();
}

CPropListStream::~CPropListStream() {
    if (handle_) FreeHandle(&handle_);
}

// Only used_ is rewound; the handle keeps its size and is filled again from the start. The version
// record takes 5 bytes (length 4, id 253, type, two data bytes), which is the limit IsEmpty tests
// against.
void CPropListStream::Reset() {
    used_ = 0;
    int16_t version = 2;
    WriteProperty(propListVersion, &version, 2, propShort);
}

// The three markers carry no data and take 3 bytes each. A group begin, for example, is 02 FB 00:
// two bytes follow, id 251, type 0.
StatusCode CPropListStream::BeginGroup() { return WriteProperty(propListBegin, nullptr, 0, 0); }
StatusCode CPropListStream::EndGroup() { return WriteProperty(propListEnd, nullptr, 0, 0); }
StatusCode CPropListStream::WriteTerminator() { return WriteProperty(propListTerminator, nullptr, 0, 0); }

// Works in two steps: the value is encoded into payload, then header and payload are appended at
// used_. An error return leaves used_ alone, so the records written before stay intact.
StatusCode CPropListStream::WriteProperty(int32_t id, const void* data, int32_t length, int32_t type) {
    if (!handle_ || id <= 0) return -1;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // Null data or a negative length counts as empty. Numbers and rectangles are then still
    // written at full width as zeros.
    if (length < 0 || (!src && length > 0)) length = 0;
    int32_t recordType = type;
    // Encoded data: numbers and rectangles in a small buffer, text converted into a block.
    uint8_t small[16];
    const uint8_t* payload = src;
    uint32_t payloadLength = static_cast<uint32_t>(length);
    std::unique_ptr<uint8_t[]> converted;
    switch (type) {
        case propShort:
        case 5: {
            int16_t v = 0;
            if (src && length >= 2) std::memcpy(&v, src, 2);
            PutBE16(small, static_cast<uint16_t>(v));
            payload = small;
            payloadLength = 2;
            break;
        }
        case propLong:
        case propLong2:
        case 6: {
            int32_t v = 0;
            if (src && length >= 4) std::memcpy(&v, src, 4);
            else if (src && length == 2) { int16_t s; std::memcpy(&s, src, 2); v = s; }
            // A long that fits 16 bits is stored as a propShort: 1000 takes two data bytes, 40000
            // takes four. Readers must therefore accept a short where a long was written. Type 6
            // keeps its four bytes whatever the value.
            if (type != 6 && v >= -32768 && v <= 32767) {
                recordType = propShort;
                PutBE16(small, static_cast<uint16_t>(v));
                payloadLength = 2;
            } else {
                PutBE32(small, static_cast<uint32_t>(v));
                payloadLength = 4;
            }
            payload = small;
            break;
        }
        case propByte:
            small[0] = src && length > 0 ? src[0] : 0;
            payload = small;
            payloadLength = 1;
            break;
        case propRect: {
            PropRect r{};
            // The 16 native bytes shrink to four 16-bit coordinates in the order top, left,
            // bottom, right. A coordinate outside -32768..32767 keeps only its low 16 bits, so
            // 70000 is read back as 4464.
            if (src && length >= 16) std::memcpy(&r, src, 16);
            PutBE16(small, static_cast<uint16_t>(r.top));
            PutBE16(small + 2, static_cast<uint16_t>(r.left));
            PutBE16(small + 4, static_cast<uint16_t>(r.bottom));
            PutBE16(small + 6, static_cast<uint16_t>(r.right));
            payload = small;
            payloadLength = 8;
            break;
        }
        case propPString:
        case propCString:
        case propTextHandle: {
            const uint8_t* text = src;
            uint32_t textLength = static_cast<uint32_t>(length);
            if (type == propPString) {
                textLength = src && length > 0 ? src[0] : 0;
                // The count byte may not claim more than the caller supplied: with length 4 and a
                // count of 10, three characters are taken.
                if (length > 0 && textLength > static_cast<uint32_t>(length - 1)) textLength = static_cast<uint32_t>(length - 1);
                text = src ? src + 1 : nullptr;
            }
            if (textLength > 0 && Converts(frameworkCodePage_, streamCodePage_)) {
                // The converted text never grows past the original length: the output is cut there.
                converted.reset(new (std::nothrow) uint8_t[textLength + 1]);
                if (!converted) return kErrHandleNoMemory;
                // A counted text leaves the first byte free for its new count, which is known only
                // after the conversion.
                uint8_t* out = converted.get() + (type == propPString ? 1 : 0);
                uint32_t n = ConvertText(text, textLength, frameworkCodePage_, streamCodePage_, out, textLength, 0);
                if (type == propPString) {
                    if (n > 255) n = 255;
                    converted[0] = static_cast<uint8_t>(n);
                    payloadLength = n + 1;
                } else {
                    payloadLength = n;
                }
                payload = converted.get();
            } else if (type == propPString) {
                // An unconverted counted text is rebuilt rather than passed through, so that its
                // count byte agrees with the clipped length. An empty one becomes a single zero
                // byte.
                if (textLength > 255) textLength = 255;
                converted.reset(new (std::nothrow) uint8_t[textLength + 1]);
                if (!converted) return kErrHandleNoMemory;
                converted[0] = static_cast<uint8_t>(textLength);
                if (textLength) std::memcpy(converted.get() + 1, text, textLength);
                payload = converted.get();
                payloadLength = textLength + 1;
            }
            break;
        }
        default:
            // Other types go out byte for byte, in the order the caller holds them.
            break;
    }
    // The length field counts id, type and data but not itself. An id below 256 takes one byte, a
    // larger one a zero and four bytes, so id and type together make 2 or 6.
    const uint64_t lengthValue = uint64_t(payloadLength) + (id >= 256 ? 6 : 2);
    if (lengthValue > 0x7FFFFFF0ull) return kErrHandleNoMemory;
    // A length of 256 or more needs the five-byte form, where a leading zero announces 32 bits.
    // With id 40 and 300 data bytes the length is 302 and the whole record 307 bytes.
    const uint32_t recordSize = static_cast<uint32_t>(lengthValue + (lengthValue >= 256 ? 5 : 1));
    if (uint64_t(used_) + recordSize > 0xFFFFFFF0ull) return kErrHandleNoMemory;
    // One record can be larger than a growth step, hence the loop. capacity_ moves only after a
    // successful resize, so it still matches the handle when a later step fails. After a load of
    // 100 bytes, the first write grows it to 4100.
    while (used_ + recordSize > capacity_) {
        StatusCode st = SetHandleLength(handle_, capacity_ + kPropListGrowth);
        if (st) return st;
        capacity_ += kPropListGrowth;
    }
    // Locked only once the handle has its final size, so that p points into the block that will be
    // kept.
    HandleLock lock(handle_);
    if (!lock) return kErrHandleNoMemory;
    uint8_t* p = lock.as<uint8_t>() + used_;
    if (lengthValue >= 256) {
        *p++ = 0;
        PutBE32(p, static_cast<uint32_t>(lengthValue));
        p += 4;
    } else {
        *p++ = static_cast<uint8_t>(lengthValue);
    }
    if (id >= 256) {
        *p++ = 0;
        PutBE32(p, static_cast<uint32_t>(id));
        p += 4;
    } else {
        *p++ = static_cast<uint8_t>(id);
    }
    *p++ = static_cast<uint8_t>(recordType);
    if (payloadLength) std::memcpy(p, payload, payloadLength);
    used_ += recordSize;
    return 0;
}

// Decodes record after record and passes each to the callback, where an answer of 1 ends the walk.
// A null callback just walks, which CheckValue uses to find the end. Numbers arrive in native
// order and text in the framework's code page. The data may point into the locked stream, a local
// value or the scratch buffer, so a callback must copy what it wants to keep.
StatusCode CPropListStream::ForEachRecord(PropertyProc callback, void* userData) {
    HandleLock lock(handle_);
    if (!lock) return -1;
    const uint8_t* base = lock.as<const uint8_t>();
    // The handle's real size also bounds the walk, so a used_ that is too large cannot lead past
    // the block.
    const uint32_t end = used_ <= GetHandleLength(handle_) ? used_ : GetHandleLength(handle_);
    // A list that opens with 03 FA has a class record of id plus two data bytes, which leaves no
    // room for a type byte. With a type byte the same record would start 04 FA. This first record
    // decides the layout for the whole stream.
    const bool untyped = end >= 2 && base[0] == 0x03 && base[1] == 0xFA;
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[1024]);
    if (!scratch) return kErrHandleNoMemory;
    uint32_t scratchSize = 1024;
    StatusCode status = 0;
    uint32_t pos = 0;
    uint32_t stopAt = end;
    while (pos < end) {
        // Length field.
        uint32_t lengthField = 1, length = base[pos];
        if (length == 0) {
            if (end - pos < 5) { status = kErrPropListDamaged; stopAt = pos; break; }
            length = GetBE32(base + pos + 1);
            lengthField = 5;
        }
        // At least lengthField bytes remain here, so the subtraction cannot wrap. A long-form
        // length of 0 is refused because it leaves no room even for an id.
        if (uint64_t(length) > end - pos - lengthField || length == 0) { status = kErrPropListDamaged; stopAt = pos; break; }
        const uint32_t idAt = pos + lengthField;
        uint32_t idField = 1;
        int32_t id = base[idAt];
        if (id == 0) {
            // A zero id byte announces a 32-bit id, so the record must hold at least those five
            // bytes.
            if (length < 5) { status = kErrPropListDamaged; stopAt = pos; break; }
            id = static_cast<int32_t>(GetBE32(base + idAt + 1));
            idField = 5;
        }
        uint32_t headerLength = idField + (untyped ? 0 : 1);
        // Keeps dataLength from wrapping below zero. A typed record of length 1, for example, has
        // an id but no type byte and counts as damaged.
        if (length < headerLength) { status = kErrPropListDamaged; stopAt = pos; break; }
        const int32_t type = untyped ? 0 : base[idAt + idField];
        const uint8_t* data = base + idAt + headerLength;
        const uint32_t dataLength = length - headerLength;
        const uint32_t dataOffset = idAt + headerLength;
        const uint32_t next = pos + lengthField + length;

        // Decode.
        union {
            int16_t s;
            int32_t l;
            PropRect r;
            uint8_t b;
        } value{};
        // A record without data hands on zeros, not its place in the stream: a property that reads
        // its value as a C string then finds an empty one instead of measuring on past the stream.
        static const uint8_t kNoData[16] = {};
        const void* out = dataLength == 0 ? kNoData : data;
        int32_t outLength = static_cast<int32_t>(dataLength);
        bool numeric = false;
        int32_t number = 0;
        // Untyped records take the -1 branch, so their data goes out as stored and the callback
        // sees type 0.
        switch (untyped ? -1 : type) {
            case propByte:
                if (dataLength >= 1) { number = static_cast<int8_t>(data[0]); numeric = true; outLength = 1; }
                break;
            case propShort:
            case 5:
                // With any other length the raw bytes are passed on with their true length, and
                // the receiver has to check it.
                if (dataLength == 2) {
                    value.s = static_cast<int16_t>(GetBE16(data));
                    out = &value.s;
                    number = value.s;
                    numeric = true;
                }
                break;
            case propLong:
            case propLong2:
            case 6:
                if (dataLength == 4) {
                    value.l = static_cast<int32_t>(GetBE32(data));
                    out = &value.l;
                    number = value.l;
                    numeric = true;
                } else if (dataLength == 2) {
                    value.s = static_cast<int16_t>(GetBE16(data));
                    out = &value.s;
                    number = value.s;
                    numeric = true;
                }
                break;
            case 4:
                if (dataLength >= 2) {
                    value.s = static_cast<int16_t>(GetBE16(data));
                    out = &value.s;
                    outLength = 2;
                }
                break;
            case propRect:
                // Eight stored bytes widen into a 16-byte PropRect, and the reported length
                // follows the wider form.
                if (dataLength == 8) {
                    value.r.top = static_cast<int16_t>(GetBE16(data));
                    value.r.left = static_cast<int16_t>(GetBE16(data + 2));
                    value.r.bottom = static_cast<int16_t>(GetBE16(data + 4));
                    value.r.right = static_cast<int16_t>(GetBE16(data + 6));
                    out = &value.r;
                    outLength = 16;
                }
                break;
            case propPString:
            case propCString:
            case propTextHandle: {
                const uint8_t* text = data;
                uint32_t textLength = dataLength;
                if (type == propPString) {
                    textLength = dataLength ? data[0] : 0;
                    // The count byte is cut to the bytes really present: a count of 9 in a record
                    // with 3 data bytes yields 2 characters.
                    if (textLength > dataLength - (dataLength ? 1 : 0)) textLength = dataLength ? dataLength - 1 : 0;
                    text = data + 1;
                }
                const bool convert = Converts(streamCodePage_, frameworkCodePage_);
                // One source byte can become up to four in UTF-8, and two more bytes cover the
                // count and the terminator. A text of 255 bytes needs 1022 and still fits the
                // first buffer; 256 needs 1026 and makes it grow. The grown buffer serves the
                // later records too.
                uint64_t need = uint64_t(textLength) * (convert && frameworkCodePage_ == kUtf8 &&
                                                                frameworkCodePage_ != streamCodePage_ ? 4 : 1) + 2;
                if (need > scratchSize) {
                    // These breaks leave only the switch; the status test after it ends the walk.
                    if (need > 0x7FFFFFFFull) { status = kErrHandleNoMemory; break; }
                    scratch.reset(new (std::nothrow) uint8_t[need]);
                    if (!scratch) { status = kErrHandleNoMemory; break; }
                    scratchSize = static_cast<uint32_t>(need);
                }
                uint8_t* dst = scratch.get() + (type == propPString ? 1 : 0);
                // Holding back two bytes keeps the terminator inside the buffer even when the text
                // starts at index 1 and fills the room completely.
                uint32_t room = scratchSize - 2;
                uint32_t n;
                if (textLength == 0) {
                    n = 0;
                } else if (convert) {
                    n = ConvertText(text, textLength, streamCodePage_, frameworkCodePage_, dst, room, -1);
                } else {
                    n = textLength;
                    std::memcpy(dst, text, n);
                }
                // Always terminated, so that an empty or unconverted text is never measured past its end.
                dst[n] = 0;
                if (type == propPString) {
                    // A count byte holds at most 255, so text that grew in conversion is cut there
                    // and outLength is at most 256.
                    if (n > 255) n = 255;
                    scratch[0] = static_cast<uint8_t>(n);
                    outLength = static_cast<int32_t>(n + 1);
                } else if (type == propCString && convert && n > 0) {
                    dst[n] = 0;  // converted text gets a terminator, counted in the length
                    outLength = static_cast<int32_t>(n + 1);
                } else {
                    outLength = static_cast<int32_t>(n);
                }
                out = scratch.get();
                break;
            }
            case -1:
                // Untyped records: a code-page record's value is still read, big-endian.
                if (id == propListCodePage && (dataLength == 2 || dataLength == 4)) {
                    // The number serves only the code-page switch below; the callback still
                    // receives the bytes in stream order.
                    number = dataLength == 2 ? static_cast<int16_t>(GetBE16(data)) : static_cast<int32_t>(GetBE32(data));
                    numeric = true;
                }
                break;
            default:
                break;
        }
        if (status) { stopAt = dataOffset; break; }
        // Takes effect for the records that follow; text before it was decoded under the previous
        // page. It runs before the callback, so a walk that stops at this very record has already
        // switched. A page of 0 is ignored.
        if (id == propListCodePage && numeric && number != 0) streamCodePage_ = static_cast<uint16_t>(number);
        // The terminator is not shown to the callback, and bytes behind it are not walked.
        if (id == propListTerminator) { stopAt = dataOffset; break; }
        if (callback && callback(id, out, outLength, type, userData) == 1) { stopAt = dataOffset; break; }
        pos = next;
    }
    // Holds the end after a full walk, the start of a record whose header is damaged, or the data
    // offset of the record that ended the walk. CheckValue relies on that data offset.
    scanPosition_ = stopAt;
    return status;
}

namespace {
int ReadObjectCallback(int32_t id, const void* data, int32_t length, int32_t type, void* userData) {
    auto* context = static_cast<PropListReadContext*>(userData);
    // HandleRecord is virtual, so a derived stream can treat records its own way and still use
    // ReadObject.
    return context->stream->HandleRecord(id, data, length, type, context);
}
}  // namespace

// The entry at depth is the object being filled and the one below it is its owner. From the root
// at depth 0, a begin record moves to depth 1, a class record creates a child there, the following
// records set its properties, and an end record completes it and steps back. Returning 1 ends the
// walk.
int CPropListStream::HandleRecord(int32_t id, const void* data, int32_t length, int32_t type, void* contextPtr) {
    auto* c = static_cast<PropListReadContext*>(contextPtr);
    CPropertyRoot* current = c->stack[c->depth];
    CPropertyRoot* owner = c->depth > 0 ? c->stack[c->depth - 1] : nullptr;
    switch (id) {
        case propListClass: {
            // A further class record at the same depth means that the previous sibling has all its
            // records, so that one is completed first.
            if (current) current->AttachToOwner(owner, 0);
            int32_t classId = PropDataToLong(data, length, nullptr);
            if (c->depth > 0) {
                c->stack[c->depth] = nullptr;
                // Without an owner, because the parent was refused, the entry stays null, and the
                // properties and children below it are skipped.
                if (owner) {
                    CPropertyRoot* object = CreateObjectById(classId);
                    // An unknown class id still gets a plain object, which keeps its properties as
                    // extra ones. It refuses children, so a group below it is dropped.
                    if (!object) object = new CPropertyRoot();
                    if (!object) {
                        c->status = kErrHandleNoMemory;
                        break;
                    }
                    c->stack[c->depth] = object;
                    CPropertyRoot* offered = object;
                    // A non-zero answer means the owner did not take the object, so it is disposed
                    // of here. Clearing the entry makes its remaining records pass without effect.
                    if (owner->AddChildObject(&offered) != 0) {
                        object->Dispose();
                        c->stack[c->depth] = nullptr;
                    }
                }
            }
            break;
        }
        case propListBegin:
            // The 1 says that children follow. The same object is called again with 0 when the
            // next class or end record completes it.
            if (current) current->AttachToOwner(owner, 1);
            // The stack has ten entries, so depth 9 is the last that can be used.
            if (c->depth >= 9) {
                DebugPrint("Warning: propListBegin property stack overflow\n");
            } else {
                ++c->depth;
                c->stack[c->depth] = nullptr;
            }
            break;
        case propListEnd:
            if (current) current->AttachToOwner(owner, 0);
            if (c->depth > 0) {
                --c->depth;
                // Closing the outermost group completes the tree; records after it are not read.
                if (c->depth == 0) return 1;
            }
            break;
        default:
            // The returned status is not used, so one refused property does not end the rebuild.
            // Ids without a case above come here too, among them the version and code-page
            // records.
            if (current) current->SetProperty(id, data, length, type);
            break;
    }
    return c->status != 0 ? 1 : 0;
}

// The caller supplies the root, which takes the properties found outside any group. On an error,
// whatever was built up to that point stays attached. A status from the walk takes precedence over
// one set while creating objects.
StatusCode CPropListStream::ReadObject(CPropertyRoot* root) {
    PropListReadContext context;
    context.stream = this;
    context.stack[0] = root;
    StatusCode st = ForEachRecord(ReadObjectCallback, &context);
    return st ? st : context.status;
}

namespace {
int StopAtCodePage(int32_t id, const void*, int32_t, int32_t, void*) { return id == propListCodePage ? 1 : 0; }
}  // namespace

StatusCode CPropListStream::LoadFromBytes(const void* bytes, uint32_t length) {
    StatusCode st = SetHandleBytes(bytes, handle_, length);
    if (st) {
        used_ = capacity_ = 0;
        return st;
    }
    // Must be set before the walk, which is bounded by used_. The walk's status is not returned,
    // so damage shows only when the records are read. Without a code-page record the earlier page
    // stays in force.
    used_ = capacity_ = length;
    ForEachRecord(StopAtCodePage, nullptr);
    return 0;
}

namespace {
PropStreamFileHooks gFileHooks;
}  // namespace

void SetPropStreamFileHooks(const PropStreamFileHooks& hooks) { gFileHooks = hooks; }

StatusCode CPropListStream::LoadFromFile(ZWFile* file) {
    if (!file || !gFileHooks.readWhole) return -1;
    // Emptied first, so that a failed read leaves no records that could be taken for the file's.
    used_ = 0;
    uint32_t length = 0;
    StatusCode st = gFileHooks.readWhole(file, handle_, &length);
    // Read back before the status is tested, because the hook may have resized the handle even
    // when it failed.
    capacity_ = GetHandleLength(handle_);
    if (st) return st;
    used_ = length <= capacity_ ? length : capacity_;
    ForEachRecord(StopAtCodePage, nullptr);
    return 0;
}

StatusCode CPropListStream::SaveToFile(ZWFile* file) {
    if (!file || !gFileHooks.writeWhole) return -1;
    HandleLock lock(handle_);
    // A stream without bytes may still be written when its handle does not lock; the hook then
    // gets a length of 0.
    if (!lock && used_) return kErrHandleNoMemory;
    return gFileHooks.writeWhole(file, lock.data(), used_);
}

StatusCode CPropListStream::LoadFromHandle(MemHandle source) {
    HandleLock lock(source);
    if (!lock) return -1;
    uint32_t length = GetHandleLength(source);
    StatusCode st = SetHandleBytes(lock.data(), handle_, length);
    if (st) {
        used_ = capacity_ = 0;
        return st;
    }
    used_ = capacity_ = length;
    ForEachRecord(StopAtCodePage, nullptr);
    return st;
}

StatusCode CPropListStream::CopyToHandle(MemHandle target) {
    HandleLock lock(handle_);
    if (!lock) return kErrHandleNoMemory;
    // Only the used bytes go out, not the spare room left by the growth steps.
    return SetHandleBytes(lock.data(), target, used_);
}

// Compares encoded bytes, so the same properties in another order or code page count as different.
// Two empty streams are equal without any lock.
bool CPropListStream::Equals(const CPropListStream& other) const {
    if (used_ != other.used_) return false;
    if (used_ == 0) return true;
    HandleLock a(handle_), b(other.handle_);
    if (!a || !b) return false;
    return std::memcmp(a.data(), b.data(), used_) == 0;
}

namespace {
int StopAtCheck(int32_t id, const void*, int32_t, int32_t, void*) { return id == propListCheck ? 1 : 0; }
}  // namespace

// Computes the CRC from just behind the check record to the end of the walk, so the stored value
// does not enter its own sum. The walks move scanPosition_ and may switch streamCodePage_.
uint16_t CPropListStream::CheckValue() {
    ForEachRecord(StopAtCheck, nullptr);
    // The walk stops at the check record's data, and the 2 steps over its 16-bit value: behind a
    // 5-byte version record the data lies at 8 and the sum starts at 10. If the walk ran to the
    // very end without finding one, it starts at 0.
    uint32_t from = scanPosition_ < used_ ? scanPosition_ + 2 : 0;
    ForEachRecord(nullptr, nullptr);
    uint32_t to = scanPosition_;
    uint16_t crc = 0;
    if (to > from && to <= used_) {
        HandleLock lock(handle_);
        if (lock) crc = Crc16(lock.as<const uint8_t>() + from, to - from, 0);
    }
    // The CRC's two bytes change places and are each combined with a constant. A CRC of 0x1234
    // gives 0x34 ^ 0x5A = 0x6E and 0x12 ^ 0xC3 = 0xD1, so 0x6ED1. An empty range gives 0x5AC3.
    return static_cast<uint16_t>(((uint8_t(crc & 0xFF) ^ kPropListCheckHighXor) << 8) |
                                 (uint8_t(crc >> 8) ^ kPropListCheckLowXor));
}
