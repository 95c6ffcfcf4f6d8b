// Reading record templates: the record reader, the header record and the field records.
#include "windows/record_template.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "graphics/drawing/font_table.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/services/settings.h"
#include "windows/box.h"
#include "windows/box_classes.h"
#include "windows/pane_box.h"

namespace {

// RecordText converts from this code page. The header passes it on as well, because the title is
// copied unconverted.
constexpr uint16_t kRecordCodePage = 10000;
// Shortest bodies accepted before fixed offsets are read: the header is read up to byte 65 and a
// field up to byte 33.
constexpr uint16_t kHeaderLength = 68;
constexpr uint16_t kFieldLength = 40;

// The result is signed, so FF FE gives -2. Callers that need a length or flag bits cast it back to
// uint16_t.
int16_t BE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
int32_t BE32(const uint8_t* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// The class each old field type stands for; 0 creates nothing.
int32_t ClassOfOldType(int oldType) {
    // Indexed by the old type: type 1 gives class 34, and types 13 and 24 both give 14. The zeros
    // are types without a class.
    static const int16_t kClasses[30] = {17, 34, 32, 0,  33, 16, 27, 28, 23, 24, 25, 26, 18, 14, 21,
                                         29, 30, 0,  0,  0,  35, 0,  12, 13, 14, 15, 20, 31, 22, 19};
    return oldType >= 0 && oldType < 30 ? kClasses[oldType] : 0;
}

// A length-prefixed text of the record (at most `room` bytes from `p`), converted from the
// template's code page into the framework's.
std::string RecordText(const uint8_t* p, int32_t room) {
    // The room includes the length byte, so at most room - 1 text bytes follow: a length of 20
    // with a room of 11 reads 10.
    if (room <= 0) return std::string();
    int32_t n = p[0];
    if (n > room - 1) n = room - 1;
    if (n <= 0) return std::string();
    // Four output bytes for each input byte leave space for characters that grow in the target
    // code page.
    std::string out(static_cast<size_t>(n) * 4 + 4, '\0');
    uint16_t from = kRecordCodePage, to = GetCurrentCodePage();
    uint32_t written = static_cast<uint32_t>(out.size());
    ConvertCodePage(p + 1, static_cast<uint32_t>(n), &from, reinterpret_cast<uint8_t*>(out.data()), &written, &to,
                    kLineEndNone, 3, 0);
    if (written > out.size()) written = static_cast<uint32_t>(out.size());
    out.resize(written);
    return out;
}

// Width and height are scaled on their own, so boxes of equal size stay equal wherever they lie.
// At 96 dpi a box from 1 to 2 points runs from pixel 1 to 2; scaling its right edge directly would
// give 3 and double the width.
RECT ScaleRect(const RECT& points) {
    RECT r;
    r.left = RecordTemplatePixels(points.left, false);
    r.top = RecordTemplatePixels(points.top, true);
    r.right = r.left + RecordTemplatePixels(points.right - points.left, false);
    r.bottom = r.top + RecordTemplatePixels(points.bottom - points.top, true);
    return r;
}

void SetShort(CBox* box, int32_t id, int16_t value) { box->SetProperty(id, &value, 2, propShort); }
void SetLong(CBox* box, int32_t id, int32_t value) { box->SetProperty(id, &value, 4, propLong); }

// The most recent field record, which the value and extra-data records after it belong to. A null
// box means that field was not created, and its records are then dropped.
struct Field {
    CBox* box = nullptr;
    int oldType = -1;
    bool isArray = false;
    int32_t childClass = 0;
    uint32_t attrs = 0;
};

// A value record: into the last field, or into a new child of a box array.
void TakeValue(const Field& field, const uint8_t* value, uint16_t valueLength, int16_t nextType,
               const uint8_t* next, uint16_t nextLength) {
    if (!field.box || valueLength < 8) return;
    CBox* target = field.box;
    // Each value record of an array adds one more child. The child gets the field's attributes
    // without 0x400, the bit that made the field an array, and it is deleted here if the group
    // does not take it.
    if (field.isArray) {
        target = CreateBoxByClassId(field.childClass);
        if (!target) return;
        target->Init(field.attrs & ~0x400u, 0, RECT{0, 0, 0, 0});
        if (!static_cast<CGroup*>(field.box)->AddChild(target, -1, true)) {
            delete target;
            return;
        }
    }
    const int t = field.oldType;
    // The old type decides where the value lies: a short at offset 2 or a long at offset 4. These
    // types are tested before the text, so a text record following them is not used. Other types
    // take the text if there is one, else the long.
    if (t == 1 || t == 2 || t == 4) {
        target->SetValue(BE16(value + 2));
    } else if (t == 7 || t == 14 || t == 15 || t == 16 || t == 26) {
        target->SetValue(BE32(value + 4));
    } else if (nextType == 4 && next) {
        const std::string text = RecordText(next, nextLength);
        target->SetData(text.data(), static_cast<int32_t>(text.size()));
    } else {
        target->SetValue(BE32(value + 4));
    }
}

// Extra data for the last field: a data item keyed by the kind plus 80.
void TakeExtraData(CBox* box, const uint8_t* body, uint16_t length) {
    if (!box || length < 8) return;
    const int kind = BE16(body + 4);
    const int32_t count = length - 8;  // the bytes the record holds after offset 8
    // These kinds are queued as a length byte and at most 255 bytes of converted text, under key
    // 80 or 85. The length is read back through uint8_t because a plain char may be negative above
    // 127.
    if (kind == 0 || kind == 5) {
        const std::string text = RecordText(body + 8, count);
        std::string item(1, static_cast<char>(text.size() > 255 ? 255 : text.size()));
        item.append(text, 0, static_cast<size_t>(static_cast<uint8_t>(item[0])));
        box->QueueData(kind + 80, item.data(), static_cast<int32_t>(item.size()));
        return;
    }
    // The four longs become properties 20 to 23, and a zero leaves its property unset. There is no
    // return here, so the raw bytes are queued under key 83 as well.
    if (kind == 3 && length >= 28) {
        const int32_t multiplier = BE32(body + 20), minimum = BE32(body + 12), maximum = BE32(body + 16),
                      increment = BE32(body + 24);
        if (multiplier) SetLong(box, 20, multiplier);
        if (minimum) SetLong(box, 21, minimum);
        if (maximum) SetLong(box, 22, maximum);
        if (increment) SetLong(box, 23, increment);
    }
    // Kind 4 passes on at most four bytes; the remaining kinds pass on everything after offset 8.
    const int32_t n = kind == 4 ? (count < 4 ? count : 4) : count;
    box->QueueData(kind + 80, body + 8, n);
}

}  // namespace

// There are 72 points to the inch, so 54 points at 96 dpi are 72 pixels. 96 dpi is assumed when
// the screen gives no usable resolution.
int RecordTemplatePixels(int points, bool vertical) {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
    return MulDivInt(points, dpi, 72);
}

// The version stays 0 while the signature is read, so no pad byte is expected after it, and
// becomes 3 for the records that follow. The stream is only borrowed and must outlive the reader.
StatusCode CFormRecordReader::Open(CHandleStream* stream) {
    stream_ = stream;
    version_ = 0;
    if (!stream_ || stream_->Seek(0, 0) != 0) return -1;
    int16_t type = -1;
    uint16_t length = 0;
    if (!ReadRecord(&type, &length) || type != 0) return -1;
    version_ = 3;
    return 0;
}

// A record is a 2-byte type, a 2-byte length and the body. The type and length are written only on
// success, so callers must test the returned pointer first.
const uint8_t* CFormRecordReader::ReadRecord(int16_t* type, uint16_t* length) {
    if (!stream_) return nullptr;
    uint8_t head[4];
    int32_t n = 4;
    if (stream_->Read(head, &n) != 0 || n != 4) return nullptr;
    const uint16_t bodyLength = static_cast<uint16_t>(BE16(head + 2));
    // A body of 5 bytes takes 6 from the stream, while the caller is still told 5. Leaving the pad
    // byte unread would shift every later record by one.
    const int32_t padded = bodyLength + (version_ >= 3 && (bodyLength & 1) ? 1 : 0);
    // The buffer only grows and is shared by all records, which is why a returned body lasts only
    // until the next call.
    if (buffer_.size() < static_cast<size_t>(padded) + 1) {
        try {
            buffer_.resize(static_cast<size_t>(padded < 1000 ? 1000 : padded) + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    n = padded;
    if (stream_->Read(buffer_.data(), &n) != 0 || n != padded) return nullptr;
    *type = BE16(head);
    *length = bodyLength;
    return buffer_.data();
}

StatusCode ReadRecordTemplateHeader(const void* bytes, uint32_t length, FormTemplateHeader* header) {
    if (!header) return -1;
    CHandleStream stream;
    if (stream.SetBytes(bytes, length) != 0) return -1;
    CFormRecordReader reader;
    if (reader.Open(&stream) != 0) return -1;
    int16_t type = 0;
    uint16_t bodyLength = 0;
    const uint8_t* body = reader.ReadRecord(&type, &bodyLength);
    if (!body || type != 1 || bodyLength < kHeaderLength) return -1;

    FormTemplateHeader h;
    // The record stores top, left, bottom, right, while RECT wants left, top, right, bottom.
    RECT points{BE16(body + 54), BE16(body + 52), BE16(body + 58), BE16(body + 56)};
    points.right -= 14;  // the frame's allowance
    points.bottom -= 15;
    RECT px{RecordTemplatePixels(points.left, false), RecordTemplatePixels(points.top, true),
            RecordTemplatePixels(points.right, false), RecordTemplatePixels(points.bottom, true)};
    // Only the size is kept; the position in the template is dropped.
    h.bounds = RECT{0, 0, px.right - px.left, px.bottom - px.top};
    const int p = body[60];
    // Byte 60 counts percent of the height from 1: with a height of 400, a value of 21 gives 80
    // and a value of 1 gives 0.
    h.position19 = static_cast<int16_t>(MulDivInt(px.bottom - px.top, p - 1, 100));
    h.value24 = BE16(body + 64);
    h.value249 = static_cast<int16_t>(body[38] | (body[39] << 8));  // kept low byte first
    const int titleLength = body[2] > 31 ? 31 : body[2];
    h.title[0] = static_cast<unsigned char>(titleLength);
    std::memcpy(h.title + 1, body + 3, static_cast<size_t>(titleLength));
    h.frameFlags = 377;
    h.value88 = 0;
    h.codePage = kRecordCodePage;
    h.rulesDeferred = 0;
    *header = h;
    return 0;
}

// Walks the records in order, keeping the last field as the target for the values and extra data
// after it. Font records must come before the fields that use them. Boxes already added stay in
// the root when the result is -1.
StatusCode BuildBoxTreeFromRecords(CPaneBox* root, const void* bytes, uint32_t length) {
    if (!root) return -1;
    InstallBoxClassFactories();
    CHandleStream stream;
    if (stream.SetBytes(bytes, length) != 0) return -1;
    CFormRecordReader reader;
    if (reader.Open(&stream) != 0) return -1;

    std::map<int16_t, int32_t> fonts;  // the template's font numbers to the running system's
    Field last;
    StatusCode result = 0;
    // Failures leave the loop instead of returning, so that the flag is cleared again below; a
    // return from inside the loop would leave it set.
    gReadingForm = true;
    int16_t type = 0;
    uint16_t bodyLength = 0;
    const uint8_t* body = reader.ReadRecord(&type, &bodyLength);
    while (body && type != -1) {
        int16_t nextType = 0;
        uint16_t nextLength = 0;
        const uint8_t* next = nullptr;
        bool haveNext = false;
        switch (type) {
        case 5:
            if (bodyLength >= 3) {
                const std::string face = RecordText(body + 2, bodyLength - 2);
                const int32_t number = GetFontNumber(1, face.c_str());
                if (number >= 0) fonts[BE16(body)] = number;
            }
            break;
        case 2: {
            // Cleared before the length check, so the values of a field that is too short or
            // cannot be created do not land in the field before it.
            last = Field();
            if (bodyLength < kFieldLength) break;
            const uint16_t low = static_cast<uint16_t>(BE16(body + 16));
            // The low word is at offset 16 and the high word at 32. Bit 0x2000 is dropped, and
            // 0x800 switches off 0x80: low 0x0880 with high 0x0001 gives 0x00010800.
            uint32_t attrs = (uint32_t(static_cast<uint16_t>(BE16(body + 32))) << 16 | low) & ~0x2000u;
            if (low & 0x800) attrs &= ~0x80u;
            const int oldType = body[2];
            RECT rect = ScaleRect(RECT{BE16(body + 6), BE16(body + 4), BE16(body + 10), BE16(body + 8)});
            const int32_t cls = ClassOfOldType(oldType);
            CBox* box = nullptr;
            // An array field becomes a box of class 12. The class from the table goes into its
            // property 4 and is kept for the children that TakeValue creates.
            if (low & 0x400) {
                box = CreateBoxByClassId(12);
                if (box) {
                    SetShort(box, 4, static_cast<int16_t>(cls));
                    box->SetBounds(rect);
                    SetShort(box, 5, 0);
                    SetShort(box, 6, static_cast<int16_t>(rect.bottom - rect.top));
                    last.isArray = true;
                    last.childClass = cls;
                }
            } else if (cls) {
                box = CreateBoxByClassId(cls);
            }
            if (!box) break;
            if (oldType == 20 && (attrs & 0x8000)) rect = RECT{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
            box->Init(attrs, BE16(body), rect);
            // The root owns the box once it is added. On failure it is deleted here, before
            // last.box is set, so no later record reaches a deleted box.
            if (!root->AddChild(box, -1, true)) {
                delete box;
                break;
            }
            const int16_t fontNumber = BE16(body + 20);
            const int16_t fontSize = BE16(body + 22);
            const int16_t resource = BE16(body + 18);
            if (fontNumber) {
                auto it = fonts.find(fontNumber);
                // A font the system did not resolve, or resolved to number 0 or 1, leaves property
                // 15 unset.
                if (it != fonts.end() && it->second > 1) SetShort(box, 15, static_cast<int16_t>(it->second));
            }
            // Sizes 0 and 9 also leave their property unset.
            if (fontSize && fontSize != 9) SetShort(box, 16, fontSize);
            if (resource) SetShort(box, 12, resource);
            last.box = box;
            last.oldType = oldType;
            last.attrs = attrs;
            break;
        }
        case 3: {
            // The body lies in the reader's buffer, which the read on the next line overwrites, so
            // it is copied first.
            std::vector<uint8_t> value(body, body + bodyLength);
            next = reader.ReadRecord(&nextType, &nextLength);
            if (!next) {
                result = -1;
                break;
            }
            TakeValue(last, value.data(), static_cast<uint16_t>(value.size()), nextType, next, nextLength);
            // A text record is used up together with its value. Any other record has already been
            // read from the stream, so it is kept for the next pass or it would be lost.
            if (nextType != 4) haveNext = true;
            break;
        }
        case 6: TakeExtraData(last.box, body, bodyLength); break;
        default: break;  // the header (read before), stray texts and unknown records
        }
        // The break in the value case only left the switch; this one ends the loop.
        if (result) break;
        if (haveNext) {
            type = nextType;
            bodyLength = nextLength;
            body = next;
        } else {
            body = reader.ReadRecord(&type, &bodyLength);
        }
    }
    gReadingForm = false;
    return result;
}
