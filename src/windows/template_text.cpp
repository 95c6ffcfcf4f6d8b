// Template text: compiling the line form into property-list records and dumping records as lines.
#include "windows/template_text.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/class_catalogue.h"
#include "runtime/objects/property_root.h"

namespace {

// Dumping and compiling both begin with this code page and switch only through FollowCodePage, so
// a text line is read back with the same page it was written with.
constexpr uint16_t kStartCodePage = 10000;

// Header records named in the text when the current class does not declare the id.
const CatalogueRow kHeaderRows[] = {
    {"title", propTextHandle, 25},   {"position", propShort, 19}, {"value24", propShort, 24},
    {"check", propShort, 249},       {"codepage", propShort, 38}, {"flags", propShort, 77},
    {"value88", propShort, 88},      {"rulesdeferred", propShort, 122},
};

// Colour words are printed in hex with all eight digits.
bool IsColourWord(const char* name) {
    // Each of these names is also in PrintsInHex's list. RenderValue looks at the colour flag only
    // when it prints hex, so a name added here alone would change nothing.
    static const char* const kNames[] = {"ForeClr", "BackClr", "EndGradient", "BackgroundTextClr"};
    for (const char* n : kNames)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// Attribute and colour words are printed in hex.
bool PrintsInHex(const char* name) {
    static const char* const kNames[] = {"Attrs", "Attrs2", "ForeClr", "BackClr", "EndGradient",
                                         "BackgroundTextClr", "ChoiceAttrs", "PaneBoxResType", "flags"};
    for (const char* n : kNames)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// A row the class declares comes before a header row with the same id; class 0 means no class is
// known yet. With declaredOnly the header rows are left out, which is how the dump tells a
// declared property from a mere header record.
const CatalogueRow* FindRow(int32_t classId, int32_t id, bool declaredOnly) {
    if (classId > 0)
        if (const CatalogueRow* row = CatalogueFindRow(classId, id)) return row;
    if (declaredOnly) return nullptr;
    for (const CatalogueRow& row : kHeaderRows)
        if (row.id == id) return &row;
    return nullptr;
}

// The lookup order matches FindRow: the current class first, then the header rows. A property name
// therefore compiles differently depending on which class line is in force at its level.
const CatalogueRow* FindRowByName(int32_t classId, const std::string& name) {
    if (classId > 0)
        if (const CatalogueRow* row = CatalogueFindRowByName(classId, name.c_str())) return row;
    for (const CatalogueRow& row : kHeaderRows)
        if (name == row.name) return &row;
    return nullptr;
}

// Text under these three code pages is passed through byte for byte. For 65001 that is because the
// line form is itself UTF-8, so there is nothing to convert.
bool ConvertsText(uint16_t codePage) { return codePage != 0 && codePage != 20000 && codePage != 65001; }

// Converts text between code pages; false when the conversion does not give the text back.
bool ConvertExactly(const std::string& in, uint16_t from, uint16_t to, std::string* out) {
    if (in.empty()) {
        out->clear();
        return true;
    }
    // The first buffer allows four output bytes for each input byte and a little over. The way
    // back may start from a full first buffer, so its own buffer is four times larger again.
    const uint32_t capacity = static_cast<uint32_t>(in.size()) * 4 + 8;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);
    std::unique_ptr<uint8_t[]> back(new uint8_t[capacity * 4]);
    // The converter takes the code pages by address, so it gets copies. The return trip then
    // starts from the caller's own from and to, whatever the first call did to f and t.
    uint16_t f = from, t = to;
    uint32_t written = capacity;
    ConvertCodePage(reinterpret_cast<const uint8_t*>(in.data()), static_cast<uint32_t>(in.size()), &f, buffer.get(),
                    &written, &t, kLineEndNone, 3, 0);
    // A count above the capacity means the buffer does not hold the whole result, so it must be
    // refused before the return trip reads that many bytes.
    if (written > capacity) return false;
    uint16_t f2 = to, t2 = from;
    uint32_t backWritten = capacity * 4;
    ConvertCodePage(buffer.get(), written, &f2, back.get(), &backWritten, &t2, kLineEndNone, 3, 0);
    // A character the target page lacks would come back as something else or at another length.
    // Comparing size and bytes turns such a silent substitution into a failure, and out is left
    // untouched.
    if (backWritten != in.size() || std::memcmp(back.get(), in.data(), in.size()) != 0) return false;
    out->assign(reinterpret_cast<const char*>(buffer.get()), written);
    return true;
}

void PutBE16(std::vector<uint8_t>* v, uint16_t x) {
    v->push_back(static_cast<uint8_t>(x >> 8));
    v->push_back(static_cast<uint8_t>(x));
}
void PutBE32(std::vector<uint8_t>* v, uint32_t x) {
    PutBE16(v, static_cast<uint16_t>(x >> 16));
    PutBE16(v, static_cast<uint16_t>(x));
}
// Each byte is widened to unsigned 32 bits before the shift; a byte of 0x80 or more shifted by 24
// as a plain int would run into the sign bit.
uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// The result is signed: FF FE gives -2, not 65534. Callers that want the unsigned value have to
// cast or mask it.
int16_t TextBE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// A typed record as the stream writer lays it out.
std::vector<uint8_t> EncodeRecord(int32_t id, int type, const uint8_t* data, size_t n) {
    std::vector<uint8_t> out;
    // The length counts the id, the type byte and the data, but not the length field itself. With
    // a short id, 253 data bytes give 255 and a one-byte length; 254 give 256, which no longer
    // fits, so a 0 and four big-endian bytes follow instead.
    const uint64_t lengthValue = n + (id >= 256 ? 6 : 2);
    if (lengthValue >= 256) {
        out.push_back(0);
        PutBE32(&out, static_cast<uint32_t>(lengthValue));
    } else {
        out.push_back(static_cast<uint8_t>(lengthValue));
    }
    // Ids use the same scheme as lengths: 0 marks a four-byte id. Id 250 is the single byte FA, id
    // 256 is 00 00 00 01 00, and those four extra bytes are why the length above adds 6 and not 2.
    if (id >= 256) {
        out.push_back(0);
        PutBE32(&out, static_cast<uint32_t>(id));
    } else {
        out.push_back(static_cast<uint8_t>(id));
    }
    out.push_back(static_cast<uint8_t>(type));
    out.insert(out.end(), data, data + n);
    return out;
}

// A code-page record changes the code page as the stream reader sees it: only when its data is a
// number of its type and not 0.
void FollowCodePage(int32_t id, int type, const uint8_t* p, size_t n, uint16_t* codePage) {
    if (id != 38) return;
    int32_t v = 0;
    // The accepted type and size pairs decide which page later text uses, so dump and compile must
    // share this one function. Numbers are read signed and cast back to 16 bits: code page 65001
    // is stored as FD E9, read as -535, and becomes 65001 again in the cast.
    if (type == propByte && n >= 1) v = static_cast<int8_t>(p[0]);
    else if ((type == propShort || type == 5) && n == 2) v = TextBE16(p);
    else if ((type == propLong || type == propLong2 || type == 6) && n == 4) v = static_cast<int32_t>(GetBE32(p));
    else if ((type == propLong || type == propLong2 || type == 6) && n == 2) v = TextBE16(p);
    if (v != 0) *codePage = static_cast<uint16_t>(v);
}

std::string Hex(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Dumping

std::string QuoteBytes(const uint8_t* p, size_t n, bool decoded) {
    // The result must survive Tokenise and EncodeText, so quotes and backslashes are escaped and a
    // line break never appears raw, as it would end the line. When the bytes are not decoded text,
    // 0x80 and above become \xHH, which EncodeText stores unconverted.
    std::string s = "\"";
    char buf[8];
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '"': s += "\\\""; break;
        case '\t': s += "\\t"; break;
        case '\r': s += "\\r"; break;
        case '\n': s += "\\n"; break;
        default:
            if (c < 0x20 || c == 0x7F || (!decoded && c >= 0x80)) {
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                s += buf;
            } else {
                s += static_cast<char>(c);
            }
        }
    }
    return s + "\"";
}

std::string RenderText(const uint8_t* p, size_t n, uint16_t codePage) {
    const std::string raw(reinterpret_cast<const char*>(p), n);
    // Without a conversion only 65001 text may show its high bytes as they are, since they already
    // are UTF-8. For the other pages each high byte is escaped.
    if (!ConvertsText(codePage)) {
        bool ascii = true;
        for (uint8_t c : raw) ascii = ascii && c < 0x80;
        if (codePage == 65001 || ascii) return QuoteBytes(p, n, codePage == 65001);
        return QuoteBytes(p, n, false);
    }
    std::string utf8;
    if (ConvertExactly(raw, codePage, 65001, &utf8)) {
        // Printable text goes out decoded; the reverse conversion must give the stored bytes.
        std::string check;
        // This is the direction EncodeText converts in when the line is compiled. If it does not
        // reproduce the stored bytes, the escaped form below is used, which needs no conversion
        // for high bytes.
        if (ConvertExactly(utf8, 65001, codePage, &check) && check == raw)
            return QuoteBytes(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), true);
    }
    return QuoteBytes(p, n, false);
}

// The value of a record of a type, or "" when its data is not that type's natural size. A 16-bit
// record that stands for a 32-bit property (`wide`) is shown in hex as the 32-bit value it gives.
std::string RenderValue(int type, const uint8_t* p, size_t n, bool hex, uint16_t codePage, bool colour, bool wide) {
    char buf[64];
    auto number = [&](int64_t v, int bits) {
        if (hex) {
            // The mask drops the sign extension above the record's width. The value -2 prints as
            // 0xFFFE with 16 bits and as 0xFFFFFFFE with 32; without the mask it would show
            // sixteen digits and ParseInteger would refuse it.
            const uint64_t mask = bits == 64 ? ~0ull : ((1ull << bits) - 1);
            std::snprintf(buf, sizeof buf, colour && bits == 32 ? "0x%08llX" : "0x%llX",
                          static_cast<unsigned long long>(static_cast<uint64_t>(v) & mask));
        } else {
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        }
        return std::string(buf);
    };
    switch (type) {
    case propByte:
        if (n == 1) return number(static_cast<int8_t>(p[0]), 8);
        break;
    case propShort:
    case 5:
        if (n == 2) return number(TextBE16(p), wide ? 32 : 16);
        break;
    case propLong:
    case propLong2:
    case 6:
        if (n == 4) return number(static_cast<int32_t>(GetBE32(p)), 32);
        break;
    case propRect:
        if (n == 8) {
            // The record stores top, left, bottom, right, but the line shows left, top, right,
            // bottom. EncodeValue swaps them back, so the two orders must change together.
            std::snprintf(buf, sizeof buf, "%d %d %d %d", TextBE16(p + 2), TextBE16(p), TextBE16(p + 6),
                          TextBE16(p + 4));
            return buf;
        }
        break;
    case propTextHandle:
    case propCString:
        return RenderText(p, n, codePage);
    case propPString:
        // The count byte must cover exactly the bytes that follow. If it does not, the record
        // falls through to hex, because compiling a quoted text would write a corrected count and
        // change the record.
        if (n >= 1 && p[0] == n - 1) return RenderText(p + 1, n - 1, codePage);
        break;
    default:
        break;
    }
    return "x\"" + Hex(p, n) + "\"";
}

// Whether the writer, given the row's type and this value, would have written exactly this record.
bool IsNaturalFor(const CatalogueRow& row, int type, const uint8_t* p, size_t n) {
    switch (row.type) {
    case propByte: return type == propByte && n == 1;
    case propShort: return type == propShort && n == 2;
    case propLong:
    case propLong2:
        // A 32-bit property whose value fits in 16 bits is written as a propShort record, as
        // EncodeNatural does, so the two-byte form is the ordinary one here.
        if (type == propShort && n == 2) return true;
        if (type == row.type && n == 4) {
            // A propLong that spends four bytes on a small value is not what the writer makes. The
            // value 5 in four bytes therefore gets a typed line that keeps its width, while 70000
            // in four bytes is natural.
            const int32_t v = static_cast<int32_t>(GetBE32(p));
            return v < -32768 || v > 32767 || row.type == propLong2;
        }
        return false;
    case propRect: return type == propRect && n == 8;
    case propTextHandle:
    case propCString: return type == row.type;
    case propHandle: return type == propHandle;
    case propPString: return type == propPString && n >= 1 && p[0] == n - 1;
    default: return false;
    }
}

// The data pointer leads into the scanned bytes and nothing is copied, so a Record is good only as
// long as that buffer. Its size includes the length field, so start plus size is where the next
// record begins.
struct Record {
    size_t start;
    size_t size;  // whole record
    int32_t id;
    int type;
    const uint8_t* data;
    size_t dataLength;
};

// Reads the record at pos with the reader's checks; false when it does not lie inside the bytes.
bool ScanRecord(const uint8_t* b, size_t end, size_t pos, bool untyped, Record* r) {
    // The caller must pass pos below end, as the first byte is read at once. Typed 04 FA, a type
    // byte and 00 07 gives length 4, two header bytes, two data bytes and a whole size of 5;
    // untyped 03 FA 00 07 has a one-byte header, two data bytes and size 4.
    size_t lengthField = 1;
    uint64_t length = b[pos];
    if (length == 0) {
        if (end - pos < 5) return false;
        length = GetBE32(b + pos + 1);
        lengthField = 5;
    }
    // The room left is found by subtraction, so a huge length cannot wrap round. The subtraction
    // itself cannot go below zero: one byte is known to be there, and the long form has just been
    // checked for five.
    if (length == 0 || length > end - pos - lengthField) return false;
    const size_t idAt = pos + lengthField;
    size_t idField = 1;
    int32_t id = b[idAt];
    if (id == 0) {
        if (length < 5) return false;
        id = static_cast<int32_t>(GetBE32(b + idAt + 1));
        idField = 5;
    }
    const size_t header = idField + (untyped ? 0 : 1);
    // A four-byte id uses up five bytes, so a typed record of length 5 would have no type byte.
    // Refusing it here keeps the read of the type inside the record and the data length below from
    // wrapping.
    if (length < header) return false;
    r->start = pos;
    r->size = lengthField + static_cast<size_t>(length);
    r->id = id;
    r->type = untyped ? 0 : b[idAt + idField];
    r->data = b + idAt + header;
    r->dataLength = static_cast<size_t>(length) - header;
    return true;
}

// The number is the last resort for a class with no name. The class line accepts a number as well
// as either kind of name, so the output can always be compiled.
std::string ClassName(int32_t classId) {
    if (const CatalogueClass* c = FindCatalogueClass(classId)) return c->name;
    if (const char* name = RegisteredClassName(classId)) return name;
    return std::to_string(classId);
}

}  // namespace

// Empty input is not compiled. Tabs and line breaks are let through as text because a text
// template may begin with them.
bool LooksLikeCompiledTemplate(const uint8_t* bytes, size_t length) {
    if (length < 2) return length == 1 && bytes[0] < 0x20 && bytes[0] != '\n' && bytes[0] != '\r' && bytes[0] != '\t';
    // These are the openings of a first record with a short length: 04 FD is length 4 with id 253,
    // the version record with its type byte; 03 FA is length 3 with id 250, a class record without
    // one.
    if ((bytes[0] == 4 && bytes[1] == 0xFD) || (bytes[0] == 3 && bytes[1] == 0xFA)) return true;
    // Text templates are printable; anything starting with a control byte is taken as compiled.
    return bytes[0] < 0x20 && bytes[0] != '\n' && bytes[0] != '\r' && bytes[0] != '\t' && bytes[0] != ' ';
}

bool DumpTemplateText(const uint8_t* b, size_t end, std::string* text, size_t* damagedAt) {
    // Text is converted during the dump, so the code page list has to exist before the first
    // record is rendered.
    if (!HasCodePageList()) InitCodePageList();
    const bool untyped = end >= 2 && b[0] == 0x03 && b[1] == 0xFA;
    uint16_t codePage = kStartCodePage;
    int32_t level = 0;
    int32_t classAt[64] = {};
    bool objectAt[64] = {};
    bool ended = false;
    size_t pos = 0;
    // An unmatched group end takes the level below zero, so it is clamped here; otherwise the cast
    // to size_t would ask for an enormous string.
    auto indent = [&] { return std::string(static_cast<size_t>(2 * (level < 0 ? 0 : level)), ' '); };
    // Records of an object sit two further in than its class line.
    auto inner = [&] {
        const bool inObject = level >= 0 && level < 64 && objectAt[level];
        return indent() + (inObject ? "  " : "");
    };
    while (pos < end) {
        Record r;
        if (!ScanRecord(b, end, pos, untyped, &r)) {
            if (ended) {
                // Bytes after the terminator are never read; they are kept as they are.
                *text += "raw " + Hex(b + pos, end - pos) + "\n";
                return true;
            }
            // The position has not moved yet, so it is the start of the bad record. The lines
            // already appended to text stay there; the caller gets the readable part along with
            // the failure.
            if (damagedAt) *damagedAt = pos;
            return false;
        }
        pos += r.size;
        // Each record is encoded again and compared with the original. A one-byte value stored
        // with the five-byte length form would come back shorter, so it goes out as raw. A raw
        // record changes neither level, class nor code page, and the compiler treats raw lines the
        // same way.
        const std::vector<uint8_t> natural = untyped ? std::vector<uint8_t>() : EncodeRecord(r.id, r.type, r.data, r.dataLength);
        if (untyped || natural.size() != r.size || std::memcmp(natural.data(), b + r.start, r.size) != 0) {
            *text += inner() + "raw " + Hex(b + r.start, r.size) + "\n";
            continue;
        }
        // Levels outside the 64 slots count as having no class. The compiler uses the same bound,
        // so names resolve alike on both sides even in very deep or unbalanced groups.
        const int32_t currentClass = level >= 0 && level < 64 ? classAt[level] : 0;
        const bool marker = r.type == 0 && r.dataLength == 0;
        const bool short16 = r.type == propShort && r.dataLength == 2;
        // Only a class record with exactly two data bytes gets the short line. One of any other
        // shape falls through to the general form below, which keeps its type and its bytes.
        if (r.id == 250 && short16) {
            const int16_t classId = TextBE16(r.data);
            *text += indent() + "class " + ClassName(classId) + "\n";
            if (level >= 0 && level < 64) {
                classAt[level] = classId;
                objectAt[level] = true;
            }
            continue;
        }
        if (r.id == 251 && marker) {
            *text += indent() + "{\n";
            ++level;
            if (level >= 0 && level < 64) {
                // The slot may still hold the class of an earlier group at this depth. Without the
                // reset, the properties of a new group would be looked up in its sibling's class
                // until a class line came.
                classAt[level] = 0;
                objectAt[level] = false;
            }
            continue;
        }
        if (r.id == 252 && marker) {
            // The level drops before the line is written so that the brace lines up with its
            // opening one. The outer slot was never cleared, so properties after the group belong
            // to the outer class again.
            --level;
            *text += indent() + "}\n";
            continue;
        }
        if (r.id == 255 && marker) {
            *text += indent() + "end\n";
            ended = true;
            continue;
        }
        if (r.id == 253 && short16) {
            *text += indent() + "version " + std::to_string(TextBE16(r.data)) + "\n";
            continue;
        }
        // A font number directly followed by its face name is joined into one font line, unless
        // the class declares id 18 as a property of its own.
        if (r.id == 18 && short16 && !FindRow(currentClass, 18, true)) {
            Record face;
            if (pos < end && ScanRecord(b, end, pos, false, &face) && face.id == 17 && face.type == propTextHandle) {
                // The face record must also be in the writer's own form, since the font line has
                // nowhere to keep another one. If it is not, the number gets an ordinary line and
                // the face is handled in the next pass.
                const std::vector<uint8_t> faceNatural = EncodeRecord(17, face.type, face.data, face.dataLength);
                if (faceNatural.size() == face.size && std::memcmp(faceNatural.data(), b + face.start, face.size) == 0) {
                    *text += inner() + "font " + std::to_string(TextBE16(r.data)) + " " +
                             RenderText(face.data, face.dataLength, codePage) + "\n";
                    // The face record has been read ahead of the loop, so it is stepped over here;
                    // otherwise it would be dumped a second time.
                    pos += face.size;
                    continue;
                }
            }
        }
        const CatalogueRow* declared = FindRow(currentClass, r.id, true);
        const CatalogueRow* header = declared ? nullptr : FindRow(0, r.id, false);
        const CatalogueRow* row = declared ? declared : header;
        const bool hex = row && PrintsInHex(row->name);
        const bool naturalLine = row && IsNaturalFor(*row, r.type, r.data, r.dataLength);
        // Only the natural line of a 32-bit property compiles through the 32-bit value; a typed line
        // takes the record's own 16 bits.
        const bool wide = naturalLine && (row->type == propLong || row->type == propLong2);
        const std::string value =
            RenderValue(r.type, r.data, r.dataLength, hex, codePage, row && IsColourWord(row->name), wide);
        // There are three forms, from least to most explicit: a name alone when the type follows
        // from the row, name:TYPE when the class declares the id but the record is unusual, and
        // @ID:TYPE otherwise. A hex value always takes one of the typed forms.
        std::string line;
        if (naturalLine && value.rfind("x\"", 0) != 0)
            line = std::string(row->name) + " " + value;
        else if (declared)
            line = std::string(declared->name) + ":" + std::to_string(r.type) + " " + value;
        else
            line = "@" + std::to_string(r.id) + ":" + std::to_string(r.type) + (marker ? std::string() : " " + value);
        // A declared marker has no data and would otherwise show an empty hex literal, so its line
        // is cut down to the name and type 0.
        if (declared && marker) line = std::string(declared->name) + ":0";
        *text += inner() + line + "\n";
        // The page changes only after the record's own line is written, so it affects the records
        // that follow. The compiler makes the same call after emitting the record.
        FollowCodePage(r.id, r.type, r.data, r.dataLength, &codePage);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compiling

namespace {

// A literal keeps its escapes undecoded here. Decoding waits for EncodeText, which needs the code
// page in force at that line and must tell a typed character from an \xHH byte.
struct Token {
    enum Kind { kWord, kText, kHex } kind;
    std::string text;  // word, or the literal's raw contents
};

bool Tokenise(const std::string& line, std::vector<Token>* out, std::string* error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # begins a comment only where a token could start; inside a word or a quoted text it
        // is an ordinary character.
        if (c == '#') break;
        Token t{Token::kWord, ""};
        size_t start = i;
        // An x counts as the start of a hex literal only when the quote follows at once; any other
        // x begins a word.
        if (c == '"' || (c == 'x' && i + 1 < line.size() && line[i + 1] == '"')) {
            t.kind = c == '"' ? Token::kText : Token::kHex;
            start = i + (c == '"' ? 1 : 2);
            size_t j = start;
            while (j < line.size() && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size()) {
                *error = "unterminated text";
                return false;
            }
            t.text = line.substr(start, j - start);
            i = j + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            t.text = line.substr(start, i - start);
        }
        out->push_back(std::move(t));
    }
    return true;
}

bool ParseInteger(const std::string& s, int64_t min, int64_t max, int64_t* out) {
    if (s.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
    }
    int base = 10;
    // The prefix needs at least one digit after it, so a bare 0x is taken as decimal and refused
    // at the x. The sign comes before the prefix: -0x10 is -16.
    if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        int d;
        const char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // The limit is checked after every digit, so v is below 2^32 before each multiplication
        // and a number of any length cannot overflow 64 bits.
        if (v > 0xFFFFFFFFll) return false;
    }
    if (negative) v = -v;
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

bool ParseHexBytes(const std::string& s, std::vector<uint8_t>* out) {
    if (s.size() % 2) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        int64_t v;
        // Putting 0x in front leaves no place for a sign, so a pair such as -1 is refused and not
        // read as a negative number.
        if (!ParseInteger("0x" + s.substr(i, 2), 0, 255, &v)) return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// A text literal in the stream's code page: literal characters are converted, \xHH is a stored byte.
bool EncodeText(const std::string& literal, uint16_t codePage, std::string* out, std::string* error) {
    out->clear();
    std::string pending;
    // Plain characters gather in pending and are converted as one run, so a character of several
    // UTF-8 bytes is never split. In ab\x80c the run ab is converted, the byte 80 is added as it
    // is, and c forms a second run.
    auto flush = [&]() {
        if (pending.empty()) return true;
        std::string converted;
        if (!ConvertsText(codePage)) {
            converted = pending;
        } else if (!ConvertExactly(pending, 65001, codePage, &converted)) {
            *error = "text holds a character that code page " + std::to_string(codePage) + " cannot hold";
            return false;
        }
        *out += converted;
        pending.clear();
        return true;
    };
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\') {
            pending += literal[i];
            continue;
        }
        if (++i >= literal.size()) {
            *error = "backslash at the end of a text";
            return false;
        }
        switch (literal[i]) {
        case '\\': pending += '\\'; break;
        case '"': pending += '"'; break;
        case 't': pending += '\t'; break;
        case 'r': pending += '\r'; break;
        case 'n': pending += '\n'; break;
        case 'x': {
            int64_t v;
            if (i + 2 >= literal.size() || !ParseInteger("0x" + literal.substr(i + 1, 2), 0, 255, &v)) {
                *error = "bad \\x escape";
                return false;
            }
            // The waiting run must go out first, or the stored byte would land ahead of the text
            // that comes before it.
            if (!flush()) return false;
            *out += static_cast<char>(v);
            i += 2;
            break;
        }
        default:
            *error = std::string("unknown escape \\") + literal[i];
            return false;
        }
    }
    return flush();
}

// The data of a value of an explicit record type.
bool EncodeValue(int type, const std::vector<Token>& values, uint16_t codePage, std::vector<uint8_t>* data,
                 std::string* error) {
    data->clear();
    // Hex bytes are accepted for every type, even the marker type 0, and their length is not
    // checked against the type. This is how a record with an odd size for its type is carried
    // through the text form.
    if (values.size() == 1 && values[0].kind == Token::kHex) {
        if (!ParseHexBytes(values[0].text, data)) {
            *error = "bad hex bytes";
            return false;
        }
        return true;
    }
    // The ranges passed in cover both the signed and the unsigned reading of a width. For a 16-bit
    // record -1 and 0xFFFF are both allowed and give the same bytes FF FF.
    auto one = [&](int64_t min, int64_t max, int64_t* v) {
        if (values.size() != 1 || values[0].kind != Token::kWord || !ParseInteger(values[0].text, min, max, v)) {
            *error = "expected a number from " + std::to_string(min) + " to " + std::to_string(max);
            return false;
        }
        return true;
    };
    int64_t v = 0;
    switch (type) {
    case 0:
        if (!values.empty()) {
            *error = "a marker record takes no value";
            return false;
        }
        return true;
    case propByte:
        if (!one(-128, 255, &v)) return false;
        data->push_back(static_cast<uint8_t>(v));
        return true;
    case propShort:
    case 5:
        if (!one(-32768, 65535, &v)) return false;
        PutBE16(data, static_cast<uint16_t>(v));
        return true;
    case propLong:
    case propLong2:
    case 6:
        if (!one(-2147483648ll, 0xFFFFFFFFll, &v)) return false;
        PutBE32(data, static_cast<uint32_t>(v));
        return true;
    case propRect: {
        int64_t r[4];
        if (values.size() != 4) {
            *error = "a rectangle takes left top right bottom";
            return false;
        }
        for (int k = 0; k < 4; ++k)
            if (values[k].kind != Token::kWord || !ParseInteger(values[k].text, -32768, 32767, &r[k])) {
                *error = "rectangle edges run from -32768 to 32767";
                return false;
            }
        PutBE16(data, static_cast<uint16_t>(r[1]));
        PutBE16(data, static_cast<uint16_t>(r[0]));
        PutBE16(data, static_cast<uint16_t>(r[3]));
        PutBE16(data, static_cast<uint16_t>(r[2]));
        return true;
    }
    case propTextHandle:
    case propCString:
    case propPString: {
        if (values.size() != 1 || values[0].kind != Token::kText) {
            *error = "expected a text in quotes";
            return false;
        }
        std::string bytes;
        if (!EncodeText(values[0].text, codePage, &bytes, error)) return false;
        if (type == propPString) {
            // The limit applies to the bytes after conversion, not to the characters typed,
            // because the count that goes in front is a single byte.
            if (bytes.size() > 255) {
                *error = "a counted text holds at most 255 bytes";
                return false;
            }
            data->push_back(static_cast<uint8_t>(bytes.size()));
        }
        data->insert(data->end(), bytes.begin(), bytes.end());
        return true;
    }
    default:
        *error = "records of type " + std::to_string(type) + " take x\"HEX\" data";
        return false;
    }
}

// The record the writer makes for a declared row and a value.
bool EncodeNatural(const CatalogueRow& row, const std::vector<Token>& values, uint16_t codePage, int* type,
                   std::vector<uint8_t>* data, std::string* error) {
    *type = row.type;
    if ((row.type == propLong || row.type == propLong2) && values.size() == 1 && values[0].kind == Token::kWord) {
        int64_t v;
        if (!ParseInteger(values[0].text, -2147483648ll, 0xFFFFFFFFll, &v)) {
            *error = "expected a 32-bit number";
            return false;
        }
        // The cast reads the upper half of the unsigned range as negative. 0xFFFFFFFE becomes -2
        // and is written as a propShort FF FE, while 0xFFFE stays 65534, does not fit in 16 signed
        // bits, and is written in four bytes.
        const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(v));
        data->clear();
        if (value >= -32768 && value <= 32767) {
            *type = propShort;
            PutBE16(data, static_cast<uint16_t>(value));
        } else {
            PutBE32(data, static_cast<uint32_t>(value));
        }
        return true;
    }
    // Text in quotes or a plain number has no defined layout for a handle, so only literal bytes
    // are taken.
    if (row.type == propHandle && !(values.size() == 1 && values[0].kind == Token::kHex)) {
        *error = "a data handle takes x\"HEX\" bytes";
        return false;
    }
    return EncodeValue(row.type, values, codePage, data, error);
}

// A type of -1 means that none was given and the row's own type applies; it must stay distinct
// from 0, which asks for a marker. An empty type, as in a word ending with the colon, is an error.
bool ParseTypedName(const std::string& word, std::string* name, int* type) {
    const size_t colon = word.find(':');
    *type = -1;
    *name = word;
    if (colon == std::string::npos) return true;
    int64_t t;
    if (!ParseInteger(word.substr(colon + 1), 0, 255, &t)) return false;
    *type = static_cast<int>(t);
    *name = word.substr(0, colon);
    return true;
}

}  // namespace

// On failure the error holds the file name, the line number counted from 1 and the reason, and out
// keeps the records made before that line. The resource type and id are set only when
// hasResourceId is true.
bool CompileTemplateText(const std::string& text, const std::string& fileName, CompiledTemplate* out,
                         std::string* error) {
    if (!HasCodePageList()) InitCodePageList();
    out->bytes.clear();
    out->hasResourceId = false;
    uint16_t codePage = kStartCodePage;
    int32_t level = 0;
    int32_t classAt[64] = {};
    size_t lineStart = 0;
    int lineNo = 0;
    std::string message;
    auto fail = [&](const std::string& m) {
        *error = fileName + ":" + std::to_string(lineNo) + ": " + m;
        return false;
    };
    // The bound includes the end of the text, so an empty text or one ending in a line break gets
    // one last empty line, and the breaks inside the loop end it there.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNo;
        std::vector<Token> tokens;
        if (!Tokenise(line, &tokens, &message)) return fail(message);
        if (tokens.empty()) {
            if (lineEnd == text.size()) break;
            continue;
        }
        if (tokens[0].kind != Token::kWord) return fail("a line starts with a word");
        const std::string& word = tokens[0].text;
        const std::vector<Token> values(tokens.begin() + 1, tokens.end());
        auto emit = [&](int32_t id, int type, const std::vector<uint8_t>& data) {
            std::vector<uint8_t> r = EncodeRecord(id, type, data.data(), data.size());
            out->bytes.insert(out->bytes.end(), r.begin(), r.end());
        };
        const int32_t currentClass = level >= 0 && level < 64 ? classAt[level] : 0;
        if (word == "template") {
            int64_t id;
            // This line yields no record, only the resource type and id. The kind of TYPE is not
            // checked, just its four characters, so it may be quoted when it contains a space.
            if (values.size() != 2 || values[0].text.size() != 4 || !ParseInteger(values[1].text, -32768, 32767, &id))
                return fail("expected: template TYPE ID");
            const std::string& t = values[0].text;
            out->type = MakeFourCC(t[0], t[1], t[2], t[3]);
            out->id = static_cast<int16_t>(id);
            out->hasResourceId = true;
        } else if (word == "version") {
            int64_t v;
            if (values.size() != 1 || !ParseInteger(values[0].text, -32768, 32767, &v)) return fail("expected: version N");
            std::vector<uint8_t> d;
            PutBE16(&d, static_cast<uint16_t>(v));
            emit(253, propShort, d);
        } else if (word == "class") {
            if (values.size() != 1) return fail("expected: class NAME");
            int64_t id = -1;
            // Catalogue names are tried first, then a number, then the registered names from 0
            // upwards, where the first match wins. A failed number leaves id at -1, which keeps
            // the search going.
            if (const CatalogueClass* c = FindCatalogueClassByName(values[0].text.c_str())) {
                id = c->id;
            } else if (!ParseInteger(values[0].text, -32768, 32767, &id)) {
                id = -1;
                for (int32_t k = 0; k <= kMaxClassId && id < 0; ++k)
                    if (const char* name = RegisteredClassName(k); name && values[0].text == name) id = k;
                if (id < 0) return fail("unknown class " + values[0].text);
            }
            std::vector<uint8_t> d;
            PutBE16(&d, static_cast<uint16_t>(id));
            emit(250, propShort, d);
            // The class is remembered for this level only, and property names on the following
            // lines are looked up in it. A class line must therefore come before the properties it
            // declares.
            if (level >= 0 && level < 64) classAt[level] = static_cast<int32_t>(id);
        } else if (word == "{") {
            if (!values.empty()) return fail("'{' stands alone");
            emit(251, 0, {});
            ++level;
            if (level >= 0 && level < 64) classAt[level] = 0;
        } else if (word == "}") {
            if (!values.empty()) return fail("'}' stands alone");
            emit(252, 0, {});
            --level;
        } else if (word == "end") {
            if (!values.empty()) return fail("'end' stands alone");
            emit(255, 0, {});
        } else if (word == "font") {
            int64_t n;
            if (values.size() != 2 || !ParseInteger(values[0].text, -32768, 32767, &n) || values[1].kind != Token::kText)
                return fail("expected: font N \"Face\"");
            std::vector<uint8_t> d;
            PutBE16(&d, static_cast<uint16_t>(n));
            // The number record goes out before the face record, the order in which the dump
            // recognises the pair.
            emit(18, propShort, d);
            std::string face;
            if (!EncodeText(values[1].text, codePage, &face, &message)) return fail(message);
            emit(17, propTextHandle, std::vector<uint8_t>(face.begin(), face.end()));
        } else if (word == "raw") {
            std::vector<uint8_t> bytes;
            // The digits stand as a bare word, without x and quotes. The bytes are added as they
            // are: a group start or a code page hidden in them does not change the level or page
            // used for later lines.
            if (values.size() != 1 || values[0].kind != Token::kWord || !ParseHexBytes(values[0].text, &bytes))
                return fail("expected: raw HEX");
            out->bytes.insert(out->bytes.end(), bytes.begin(), bytes.end());
        } else {
            std::string name;
            int type;
            if (!ParseTypedName(word, &name, &type)) return fail("bad record type in " + word);
            int32_t id;
            const CatalogueRow* row = nullptr;
            if (!name.empty() && name[0] == '@') {
                int64_t v;
                // An id given by number has no row to supply a type, so the type is required. Id 0
                // is refused because a zero id byte marks the four-byte form in the stream.
                if (!ParseInteger(name.substr(1), 1, 0x7FFFFFFF, &v) || type < 0) return fail("expected: @ID:TYPE VALUE");
                id = static_cast<int32_t>(v);
            } else {
                row = FindRowByName(currentClass, name);
                if (!row) return fail("no property " + name + " here");
                id = row->id;
            }
            std::vector<uint8_t> data;
            int recordType = type;
            // The row cannot be null here: an @ line without a type was refused above, and a name
            // without a row has already failed.
            if (type < 0) {
                if (!EncodeNatural(*row, values, codePage, &recordType, &data, &message)) return fail(message);
            } else if (!EncodeValue(type, values, codePage, &data, &message)) {
                return fail(message);
            }
            emit(id, recordType, data);
            // The record type actually written is passed on, not the row's, because EncodeNatural
            // may have narrowed a 32-bit value to a propShort.
            FollowCodePage(id, recordType, data.data(), data.size(), &codePage);
        }
        if (lineEnd == text.size()) break;
    }
    return true;
}
