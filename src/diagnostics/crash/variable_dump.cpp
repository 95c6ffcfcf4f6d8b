// Formatting typed values for the variable dump, and the DWARF adapter that describes the
// variables of a frame and of the program.
#include "diagnostics/crash/variable_dump.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/debug_library.h"
#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/safe_memory.h"
#include "diagnostics/crash/symbol_engine.h"

namespace {

constexpr int kMaxExclusions = 16;
// Bounds both the members recorded for a type and the children printed for one.
constexpr size_t kMaxChildren = 1024;
char gExclusions[kMaxExclusions][64] = {"password"};
// Must equal the number of entries filled in above, since new fragments go in at this index.
int gExclusionCount = 1;
SymbolFilterHook gFilterHook = nullptr;

// One output line built piece by piece in a fixed buffer, so formatting a value needs no heap
// memory for its text. An empty line has a meaning of its own: FormatTypedValue takes it as the
// start of a new line and indents it.
struct Line {
    char text[512] = {};
    size_t pos = 0;
    bool Empty() const { return pos == 0; }
    void Clear() {
        pos = 0;
        text[0] = '\0';
    }
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        if (pos < sizeof text) pos += SafeFormatV(text + pos, sizeof text - pos, format, args);
        va_end(args);
        // Keeps pos inside the array even if the formatter reports more than fitted. Later
        // additions then have just the last byte left, and the line stays cut off.
        if (pos >= sizeof text) pos = sizeof text - 1;
    }
};

// Leaves the line's text in place; a caller that goes on using the line must clear it, or the next
// value would be appended to the old one.
void Emit(Line& line, TraceOutputProc output, bool limitReached = false) {
    output("    ");
    output(line.text);
    output(limitReached ? " (nesting limit reached)\n" : "\n");
}

// Tries the fragment at each position of the text. Characters go to tolower as unsigned char,
// because negative values are undefined there. An empty fragment matches any text that is not
// empty.
bool ContainsNoCase(const char* text, const char* fragment) {
    size_t n = strlen(fragment);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && tolower(static_cast<unsigned char>(p[i])) == tolower(static_cast<unsigned char>(fragment[i]))) ++i;
        if (i == n) return true;
    }
    return false;
}

// kSkipped means the type has no printable value and nothing was emitted, though a name may
// already be in the line for the caller to print. kDone means the line has been dealt with.
const int kSkipped = 1, kDone = 0;

// Text of up to n bytes, printable ASCII only: values of a faulted program may hold anything.
void AddQuotedText(Line& line, const uint8_t* bytes, size_t n) {
    line.Add("\"");
    for (size_t i = 0; i < n && bytes[i]; ++i) line.Add("%c", bytes[i] >= 32 && bytes[i] <= 126 ? bytes[i] : '.');
    line.Add("\"");
}

// The basic type selects the layout: kBasicUInt is text behind a length byte, anything else is
// text that ends at a zero byte or at the size limit.
void FormatStringValue(Line& line, int basicType, uint64_t length, uint64_t count, uint64_t address, bool labels) {
    uint8_t bytes[256];
    if (basicType == kBasicUInt) {
        // The length byte, never reaching past the array that holds the text.
        uint64_t n = 0;
        uint8_t first = 0;
        if (SafeRead(address, &first, 1)) n = first;
        // One byte of the array is the length itself. In an array of 32 a length byte of 200 is
        // cut to 31, so the read covers 32 bytes at most. The largest length, 255, needs 256
        // bytes, which is exactly the buffer.
        if (count > 0 && n > count - 1) n = count - 1;
        if (n != 0 && SafeRead(address, bytes, n + 1)) {
            line.Add("%s= \"\\p", labels ? "[pstring] " : "");
            for (uint64_t i = 1; i <= n && i < sizeof bytes; ++i)
                line.Add("%c", bytes[i] >= 32 && bytes[i] <= 126 ? bytes[i] : '.');
            line.Add("\"");
        } else {
            line.Add("%s= %p (invalid)", labels ? "[pstring] " : "", reinterpret_cast<void*>(address));
        }
        return;
    }
    uint64_t n = basicType == kBasicInt ? length : count;
    // An unknown or longer size becomes 255, which fits the buffer.
    if (n == 0 || n > 255) n = 255;
    if (!SafeRead(address, bytes, n)) {
        line.Add("%s= %p (invalid)", labels ? "[string] " : "", reinterpret_cast<void*>(address));
        return;
    }
    line.Add("%s= ", labels ? "[string] " : "");
    AddQuotedText(line, bytes, n);
}

// The length is in bytes, except for a bit field, where it is in bits. Some failed reads add
// nothing to the line, and FormatTypedValue then prints no value for them.
void FormatBasicValue(Line& line, int tag, int basicType, uint64_t length, uint64_t count, uint64_t address,
                      bool labels, bool bitField, int bitPosition) {
    const char* none = "";
    bool pointerOrArray = tag == kTagPointer || tag == kTagArray;
    if (tag != kTagArray && count != 0 && length == count) {
        FormatStringValue(line, basicType, 1, count, address, labels);
        return;
    }
    uint64_t probe = 0;
    if (pointerOrArray && !SafeRead(address, &probe, sizeof probe)) {
        line.Add("%s= 0x%p (invalid)", labels ? "[pointer] " : none, reinterpret_cast<void*>(address));
        return;
    }
    if (bitField) {
        uint64_t value = 0;
        uint8_t bytes[16] = {};
        // Whole bytes that cover the field: 6 bits from bit position 5 give (5 + 6 + 7) / 8 = 2
        // bytes.
        size_t span = static_cast<size_t>((bitPosition + length + 7) / 8);
        if (span > sizeof bytes || !SafeRead(address, bytes, span)) return;
        // Collects the field bit by bit, counting from the lowest bit of the first byte. For 6
        // bits at position 5, bits 5 to 7 of byte 0 become value bits 0 to 2, and bits 0 to 2 of
        // byte 1 become value bits 3 to 5.
        for (uint64_t i = 0; i < length && i < 64; ++i) {
            uint64_t bit = static_cast<uint64_t>(bitPosition) + i;
            if (bytes[bit / 8] & (1u << (bit % 8))) value |= 1ull << i;
        }
        line.Add("[bitfield%lld]= %lld (0x%08llX)", static_cast<long long>(length), static_cast<long long>(value),
                 static_cast<unsigned long long>(value));
        return;
    }
    uint8_t raw[8] = {};
    // Reads no more than the value's own size, so a small value at the very end of a mapping can
    // still be shown.
    size_t readLength = length < sizeof raw ? static_cast<size_t>(length) : sizeof raw;
    if (readLength && !SafeRead(address, raw, readLength)) return;
    switch (length) {
    case 1:
        if (pointerOrArray && (basicType == kBasicChar || basicType == kBasicInt || basicType == kBasicUInt)) {
            FormatStringValue(line, basicType, length, count, address, labels);
        } else {
            line.Add("%s= %lld (0x%.2X)", labels ? "[byte] " : none, static_cast<long long>(static_cast<int8_t>(raw[0])), raw[0]);
        }
        break;
    case 2: {
        uint16_t v;
        memcpy(&v, raw, 2);
        // The same bits are shown in decimal and hex: 0xFFFE prints as 65534 when unsigned and as
        // -2 when signed.
        if (basicType == kBasicUInt) line.Add("%s= %llu (0x%.4X)", labels ? "[uint16] " : none, static_cast<unsigned long long>(v), v);
        else line.Add("%s= %lld (0x%.4X)", labels ? "[int16] " : none, static_cast<long long>(static_cast<int16_t>(v)), v);
        break;
    }
    case 4: {
        uint32_t v;
        memcpy(&v, raw, 4);
        // The order matters: float is tested first, then pointers and arrays, then unsigned. What
        // remains prints as signed, which includes enums, since DescribeType gives them kBasicInt.
        if (basicType == kBasicFloat) {
            float f;
            memcpy(&f, raw, 4);
            line.Add("%s= %f", labels ? "[float] " : none, static_cast<double>(f));
        } else if (pointerOrArray) {
            line.Add("%s= 0x%p", labels ? "[pointer] " : none, reinterpret_cast<void*>(static_cast<uintptr_t>(v)));
        } else if (basicType == kBasicUInt) {
            line.Add("%s= %llu (0x%08llX)", labels ? "[uint32] " : none, static_cast<unsigned long long>(v), static_cast<unsigned long long>(v));
        } else {
            line.Add("%s= %lld (0x%08llX)", labels ? "[int32] " : none, static_cast<long long>(static_cast<int32_t>(v)),
                     static_cast<unsigned long long>(v));
        }
        break;
    }
    case 8: {
        uint64_t v;
        memcpy(&v, raw, 8);
        // A value that is neither double nor pointer is shown in hex alone.
        if (basicType == kBasicFloat) {
            double d;
            memcpy(&d, raw, 8);
            line.Add("%s= %f", labels ? "[double] " : none, d);
        } else if (tag == kTagPointer) {
            // Pointers are 8 bytes here.
            line.Add("%s= 0x%p", labels ? "[pointer] " : none, reinterpret_cast<void*>(static_cast<uintptr_t>(v)));
        } else {
            line.Add("%s= 0x%016llX", labels ? "[uint64] " : none, static_cast<unsigned long long>(v));
        }
        break;
    }
    // With no size nothing is added. Unless an array label was put in before, FormatTypedValue
    // sees an unchanged line and prints nothing.
    case 0:
        break;
    // Other sizes, such as 3 or 12 bytes, have no single number to show, so the address and the
    // first four bytes stand in. Those bytes stay 0 if they cannot be read.
    default: {
        uint32_t first = 0;
        SafeRead(address, &first, 4);
        line.Add("= 0x%08llX (first few bytes are %p)", static_cast<unsigned long long>(address),
                 reinterpret_cast<void*>(static_cast<uintptr_t>(first)));
        break;
    }
    }
}

void FormatValue(Line& line, int tag, int basicType, uint64_t length, uint64_t count, uint64_t address, bool labels,
                 bool bitField, int bitPosition) {
    char label[64] = "";
    if (tag == kTagArray) {
        // An int[10] has count 10 and length 40 and is labelled [array(10x4)]: elements times
        // bytes per element.
        if (count && length) SafeFormat(label, sizeof label, "[array(%llux%llu)] ", static_cast<unsigned long long>(count),
                                         static_cast<unsigned long long>(length / count));
        else SafeFormat(label, sizeof label, "[array(%llu)] ", static_cast<unsigned long long>(count));
    }
    // The range to test is 8 bytes for a pointer, the covering bytes for a bit field, and the
    // length otherwise. It is held between 1 and 4096, so a value of unknown size is still tested
    // at its address, and a huge one by its first 4096 bytes.
    uint64_t check = tag == kTagPointer ? 8 : bitField ? (static_cast<uint64_t>(bitPosition) + length + 7) / 8 : length;
    if (check < 1) check = 1;
    if (check > 4096) check = 4096;
    if (IsReadableRange(address, check)) {
        if (labels) line.Add("%s", label);
        FormatBasicValue(line, tag, basicType, length, count, address, labels, bitField, bitPosition);
    } else {
        line.Add(address ? "%s= %p (invalid)" : "%s= %p (null)", labels ? label : "", reinterpret_cast<void*>(address));
    }
}

int FormatTypedValue(Line& line, const DumpType* type, int depth, int followed, uint64_t address, TraceOutputProc output);

// Each child starts with an empty line and so gets its own indentation. A child that comes back as
// kSkipped with text in the line, such as a member whose type has no printable form, is shown by
// name alone.
void DumpChildren(Line& line, const DumpType* type, int depth, uint64_t address, TraceOutputProc output) {
    size_t n = type->children.size() < kMaxChildren ? type->children.size() : kMaxChildren;
    for (size_t i = 0; i < n; ++i) {
        line.Clear();
        if (FormatTypedValue(line, type->children[i], depth, 0, address, output) == kSkipped && !line.Empty())
            Emit(line, output);
    }
    line.Clear();
}

// Writes one value and recurses into what it contains. An empty line means a new, indented line; a
// line with text means that a variable's or member's name is already there and the value follows
// it. The address is that of the enclosing object, and the entry's own offset is added here. An
// int member x with value 5 gives "x [int32] = 5 (0x00000005)".
int FormatTypedValue(Line& line, const DumpType* type, int depth, int followed, uint64_t address, TraceOutputProc output) {
    if (!type) return kDone;
    int tag = type->tag;
    if (tag == kTagNone || tag == kTagFunction || tag == kTagFunctionType || tag == kTagVTable) return kSkipped;
    bool fresh = line.Empty();
    if (fresh)
        for (int i = 0; i < depth; ++i) line.Add("  ");
    bool named = false;
    if (!type->name.empty()) {
        // Tells the filter what sort of name it sees: 0 for a data name, 1 for a type name. For
        // other tags, a name that opens a new line counts as a type name.
        int kind = tag == kTagData ? 0 : (tag == kTagUdt || tag == kTagEnum || tag == kTagBaseClass) ? 1 : fresh ? 1 : 0;
        int classification = ClassifySymbolName(kind, type->name.c_str());
        if (tag == kTagBaseClass) line.Add("base class ");
        if (tag == kTagUdt || tag == kTagEnum) {
            if (fresh) line.Add("<unnamed> ");
            line.Add("[%s] ", type->name.c_str());
        } else {
            line.Add("%s ", type->name.c_str());
        }
        // Class 1 drops the line, name included, so neither the name nor the value reaches the
        // output.
        if (classification == 1) {
            line.Clear();
            return kDone;
        }
        // Class 2 prints the name without its contents.
        if (classification == 2) {
            Emit(line, output);
            line.Clear();
            return kDone;
        }
        // A name printed at this level turns off the type label in front of the value. A member's
        // type is formatted by its own call, so an unnamed basic type still gets its label.
        named = true;
        fresh = false;
    }
    if (fresh) line.Add(followed > 0 ? "<followed> " : "<unnamed> ");
    // Offsets add up along the recursion: an object at 0x1000 with a base class at 16 and a member
    // at 8 inside it reads the member at 0x1018.
    address += type->offset;
    // Members and base classes have no value of their own, so their type continues the same line
    // at the same depth. Bit fields stay here, because their width and position are stored on the
    // member and not on its type.
    if ((tag == kTagData && !type->bitField) || tag == kTagBaseClass)
        return type->type ? FormatTypedValue(line, type->type, depth, followed, address, output) : kDone;
    if (tag == kTagPointer) {
        // The pointer's own value is printed first and on its own line, so it is shown even when
        // its target cannot be followed.
        FormatValue(line, tag, type->basicType, 8, 0, address, !named, false, 0);
        Emit(line, output);
        line.Clear();
        uint64_t held = 0;
        // Only data is followed: code, untyped and function-typed targets end here.
        const DumpType* target = type->type;
        if (!target || target->tag == kTagNone || target->tag == kTagFunctionType || target->tag == kTagFunction) return kDone;
        // A null or stale pointer ends here, because its target is not readable.
        if (!SafeRead(address, &held, sizeof held) || !IsReadableRange(held, 4)) return kDone;
        // Following a pointer costs one level of depth. This is what ends circular data, such as a
        // list whose last node points back to the first.
        if (depth >= GetSymbolNesting()) return kDone;
        FormatTypedValue(line, target, depth + 1, followed + 1, held, output);
        line.Clear();
        return kDone;
    }
    // The type's own line comes before its children. At the nesting limit that line is still
    // printed, with a note that the contents were left out.
    if (!type->children.empty() && tag != kTagEnum) {
        bool below = depth < GetSymbolNesting();
        Emit(line, output, !below);
        line.Clear();
        if (below) DumpChildren(line, type, depth + 1, address, output);
        return kDone;
    }
    // An array of one-byte elements, such as char[16] with length 16 and count 16, is shown as
    // text in the layout that its element type selects.
    if (tag == kTagArray && type->count && type->length / type->count == 1) {
        FormatStringValue(line, type->type ? type->type->basicType : kBasicChar, type->length, type->count, address, true);
        Emit(line, output);
        line.Clear();
        return kDone;
    }
    size_t before = line.pos;
    FormatValue(line, tag, type->basicType, type->length, type->count, address, !named, type->bitField, type->bitPosition);
    // An unchanged line means no value could be read or its size is unknown, so no bare name is
    // printed.
    if (line.pos != before) {
        Emit(line, output);
        line.Clear();
    }
    return kDone;
}

// ---- DWARF adapter ----

std::deque<DumpType> gTypes;
// Maps the offset of a debug entry to its description. The pointers lead into gTypes, a deque,
// because growing it at the end does not move existing elements. Both containers have to be
// cleared together.
std::unordered_map<uint64_t, DumpType*> gTypeCache;

// dwarf_attr_integrate also looks in the entry's abstract origin or specification, so variables of
// inlined functions find their type too. False when there is no type, as for the target of a void
// pointer.
bool TypeOf(Dwarf_Die* die, Dwarf_Die* out) {
    Dwarf_Attribute attr;
    return dwarf_attr_integrate(die, DW_AT_type, &attr) && dwarf_formref_die(&attr, out);
}

// A missing attribute and one that is not a constant both give 0, so the caller cannot tell them
// from a real zero.
uint64_t Unsigned(Dwarf_Die* die, int name) {
    Dwarf_Attribute attr;
    Dwarf_Word value = 0;
    if (dwarf_attr_integrate(die, name, &attr) && dwarf_formudata(&attr, &value) == 0) return value;
    return 0;
}

const DumpType* DescribeType(Dwarf_Die* die);

// Multiplies the dimensions: int[3][4] has the upper bounds 2 and 3, which give 3 and then 3 * 4 =
// 12 elements. An array without bounds gives 0.
uint64_t ArrayCount(Dwarf_Die* die) {
    uint64_t total = 0;
    Dwarf_Die child;
    if (dwarf_child(die, &child) != 0) return 0;
    do {
        // In a do-while loop, continue jumps to the condition, so the step to the next sibling
        // still takes place.
        if (dwarf_tag(&child) != DW_TAG_subrange_type) continue;
        Dwarf_Word n = 0;
        Dwarf_Attribute attr;
        Dwarf_Word bound = 0;
        if (dwarf_attr_integrate(&child, DW_AT_count, &attr) && dwarf_formudata(&attr, &bound) == 0) n = bound;
        else if (dwarf_attr_integrate(&child, DW_AT_upper_bound, &attr) && dwarf_formudata(&attr, &bound) == 0) n = bound + 1;
        total = total ? total * n : n;
    } while (dwarf_siblingof(&child, &child) == 0);
    return total;
}

void AddMembers(Dwarf_Die* die, DumpType* type) {
    Dwarf_Die child;
    if (dwarf_child(die, &child) != 0) return;
    do {
        int tag = dwarf_tag(&child);
        if (tag != DW_TAG_member && tag != DW_TAG_inheritance) continue;
        if (dwarf_hasattr(&child, DW_AT_external) || dwarf_hasattr(&child, DW_AT_declaration)) continue;  // static members
        if (type->children.size() >= kMaxChildren) break;
        gTypes.emplace_back();
        // DescribeType below may append many more entries to gTypes. The reference stays valid
        // because a deque keeps its elements in place when it grows at the end.
        DumpType& member = gTypes.back();
        member.tag = tag == DW_TAG_member ? kTagData : kTagBaseClass;
        Dwarf_Die memberType;
        if (TypeOf(&child, &memberType)) member.type = DescribeType(&memberType);
        if (const char* name = dwarf_diename(&child)) member.name = name;
        else if (member.tag == kTagBaseClass && member.type) member.name = member.type->name;
        member.offset = Unsigned(&child, DW_AT_data_member_location);
        if (dwarf_hasattr(&child, DW_AT_bit_size)) {
            member.bitField = true;
            member.length = Unsigned(&child, DW_AT_bit_size);
            // This offset is counted in bits from the start of the structure and is split into a
            // byte offset and a position within that byte: 37 becomes byte 4, bit 5. The length
            // set above is in bits.
            uint64_t bitOffset = Unsigned(&child, DW_AT_data_bit_offset);
            member.offset = bitOffset / 8;
            member.bitPosition = static_cast<int>(bitOffset % 8);
            member.basicType = member.type ? member.type->basicType : kBasicInt;
        }
        type->children.push_back(&member);
    } while (dwarf_siblingof(&child, &child) == 0);
}

// Describes each debug entry once and takes it from the cache afterwards. Typedefs and qualifiers
// get no description of their own; they resolve to the type behind them, or to null if there is
// none.
const DumpType* DescribeType(Dwarf_Die* die) {
    uint64_t key = dwarf_dieoffset(die);
    auto found = gTypeCache.find(key);
    if (found != gTypeCache.end()) return found->second;
    int tag = dwarf_tag(die);
    Dwarf_Die target;
    switch (tag) {
    case DW_TAG_typedef:
    case DW_TAG_const_type:
    case DW_TAG_volatile_type:
    case DW_TAG_restrict_type:
    case DW_TAG_atomic_type: {
        gTypeCache[key] = nullptr;  // a cycle through qualifiers ends here
        const DumpType* resolved = TypeOf(die, &target) ? DescribeType(&target) : nullptr;
        gTypeCache[key] = const_cast<DumpType*>(resolved);
        return resolved;
    }
    default:
        break;
    }
    gTypes.emplace_back();
    DumpType* type = &gTypes.back();
    // Entered before the members and targets are described. A node type that contains a pointer to
    // itself then finds this entry; otherwise the recursion would not end.
    gTypeCache[key] = type;
    type->length = Unsigned(die, DW_AT_byte_size);
    switch (tag) {
    case DW_TAG_base_type: {
        type->tag = kTagBaseType;
        uint64_t encoding = Unsigned(die, DW_AT_encoding);
        const char* name = dwarf_diename(die);
        // Plain char is told apart by its name, because signed char has the same encoding. The
        // difference decides how arrays print: char as ordinary text, unsigned bytes as text
        // behind a length byte. Encodings not listed here, such as bool, count as unsigned.
        type->basicType = encoding == DW_ATE_float                                            ? kBasicFloat
                          : encoding == DW_ATE_signed_char && name && strcmp(name, "char") == 0 ? kBasicChar
                          : encoding == DW_ATE_signed || encoding == DW_ATE_signed_char         ? kBasicInt
                                                                                                : kBasicUInt;
        break;
    }
    case DW_TAG_pointer_type:
    case DW_TAG_reference_type:
    case DW_TAG_rvalue_reference_type:
        type->tag = kTagPointer;
        // References are treated as pointers, and the size is fixed at 8 whatever the debug entry
        // gives. A void pointer keeps a null target, so its value is printed but not followed.
        type->length = 8;
        if (TypeOf(die, &target)) type->type = DescribeType(&target);
        break;
    case DW_TAG_structure_type:
    case DW_TAG_class_type:
    case DW_TAG_union_type:
        type->tag = kTagUdt;
        if (const char* name = dwarf_diename(die)) type->name = name;
        AddMembers(die, type);
        break;
    case DW_TAG_enumeration_type:
        type->tag = kTagEnum;
        // Makes a four-byte enum print as a signed number; the names of its enumerators are not
        // looked up.
        type->basicType = kBasicInt;
        if (const char* name = dwarf_diename(die)) type->name = name;
        break;
    case DW_TAG_array_type:
        type->tag = kTagArray;
        if (TypeOf(die, &target)) type->type = DescribeType(&target);
        type->count = ArrayCount(die);
        // Computed from the elements, so the element type must be described first: 12 ints of 4
        // bytes give 48. With an unknown element type or count the length is 0.
        type->length = type->type ? type->count * type->type->length : 0;
        type->basicType = type->type ? type->type->basicType : kBasicNone;
        break;
    case DW_TAG_subroutine_type:
        type->tag = kTagFunctionType;
        break;
    default:
        type->tag = kTagNone;
        break;
    }
    return type;
}

// The frame base of the function must be the canonical frame address for fbreg locations to be
// read from our frame base.
bool FrameBaseIsCfa(Dwarf_Die* function) {
    Dwarf_Attribute attr;
    Dwarf_Op* ops = nullptr;
    size_t n = 0;
    if (!dwarf_attr_integrate(function, DW_AT_frame_base, &attr) || dwarf_getlocation(&attr, &ops, &n) != 0) return false;
    // With any other frame base, DescribeVariable does not use frame-relative offsets and marks
    // those variables as being in a register.
    return n == 1 && ops[0].atom == DW_OP_call_frame_cfa;
}

// Takes pc as the debug information counts it, without the load bias, and adds the bias to the
// fixed addresses it returns. False means there is nothing to show: no name, a mere declaration or
// no location.
bool DescribeVariable(Dwarf_Die* die, Dwarf_Addr pc, Dwarf_Addr bias, bool cfaBase, uint32_t flags, DumpSymbolInfo* out) {
    const char* name = dwarf_diename(die);
    if (!name || dwarf_hasattr(die, DW_AT_declaration)) return false;
    out->name = name;
    out->flags = flags;
    Dwarf_Die typeDie;
    out->type = TypeOf(die, &typeDie) ? DescribeType(&typeDie) : nullptr;
    Dwarf_Attribute attr;
    Dwarf_Op* ops = nullptr;
    size_t n = 0;
    if (!dwarf_attr_integrate(die, DW_AT_location, &attr)) return false;  // optimised away: nothing to show
    // Accepts a location that is one single operation at this pc. Longer expressions fall through
    // to the register case.
    if (dwarf_getlocation_addr(&attr, pc, &ops, &n, 1) == 1 && n == 1) {
        if (ops[0].atom == DW_OP_fbreg && cfaBase) {
            out->flags |= kSymbolRegisterRelative;
            // The offset is signed and often negative, but is stored as unsigned. DumpSymbol's
            // addition wraps back to the right place: a frame base of 0x7FFE1000 and an offset of
            // -24 give 0x7FFE0FE8.
            out->address = static_cast<uint64_t>(static_cast<int64_t>(ops[0].number));
            return true;
        }
        if (ops[0].atom == DW_OP_addr) {
            out->address = ops[0].number + bias;
            return true;
        }
    }
    // Stands for each location that is not a plain memory address, not just for real registers.
    // DumpSymbol prints "[register]" for it and does not use the address.
    out->flags |= kSymbolRegister;
    return true;
}

}  // namespace

// Returns 1 to hide a symbol, 2 to show its name alone and 3 to show it in full. The hook is asked
// first, so a result other than 0 overrides the exclusion list; 0 leaves the decision to the rules
// below.
int ClassifySymbolName(int kind, const char* name) {
    if (!name) return 3;
    if (gFilterHook) {
        if (int result = gFilterHook(kind, name)) return result;
    }
    if (IsSymbolExcluded(name)) return 1;
    // This flag turns off the shortening of std:: names. It is tested after the exclusions, which
    // apply either way.
    if (GetCrashOptionsRecord().flags & 8) return 3;
    return strncmp(name, "std::", 5) == 0 ? 2 : 3;
}

// A fragment matches anywhere in the name and in either case, so "password" also hides
// UserPassword.
bool IsSymbolExcluded(const char* name) {
    for (int i = 0; i < gExclusionCount; ++i)
        if (ContainsNoCase(name, gExclusions[i])) return true;
    return false;
}

// Returns 0 for a null fragment or a full table. The entry filled in at start takes one of the 16
// slots, which leaves room for 15 more.
int AddSymbolExclusion(const char* fragment) {
    if (!fragment || gExclusionCount >= kMaxExclusions) return 0;
    SafeCopy(gExclusions[gExclusionCount++], sizeof gExclusions[0], fragment);
    return 1;
}

// A null hook brings back the built-in rules alone.
void SetSymbolFilterHook(SymbolFilterHook hook) { gFilterHook = hook; }

void DumpSymbol(const DumpSymbolInfo& symbol, uint64_t frameBase, TraceOutputProc output) {
    if (!output) output = DefaultTraceOutput;
    // The variable's name is tested here because FormatTypedValue receives just its type and would
    // not see it.
    if (symbol.tag == kTagFunction || ClassifySymbolName(0, symbol.name.c_str()) == 1) return;
    Line line;
    if (symbol.flags & kSymbolParameter) line.Add("Parameter ");
    else if (symbol.flags & kSymbolLocal) line.Add("Local ");
    else if (symbol.flags) line.Add("Flags 0x%08llX", static_cast<unsigned long long>(symbol.flags));
    line.Add("%s ", symbol.name.c_str());
    uint64_t address = symbol.address;
    // For these symbols the address field is an offset from the frame base. For globals it is
    // already the final address.
    if (symbol.flags & kSymbolRegisterRelative) address = frameBase + symbol.address;
    else if (symbol.flags & kSymbolRegister) {
        line.Add("[register]");
        Emit(line, output);
        return;
    }
    size_t start = line.pos;
    // Goes on only when the type was skipped after it had added text to the line. A type skipped
    // outright adds nothing, and then not even the variable's name is printed.
    if (FormatTypedValue(line, symbol.type, 0, 0, address, output) != kSkipped || line.pos == start) return;
    const DumpType* t = symbol.type;
    if (!t || t->tag == kTagNone) return;
    FormatValue(line, t->tag, t->basicType, t->length, t->tag == kTagArray ? t->count : 0, address,
                t->basicType != 0 || t->tag == kTagArray, false, 0);
    Emit(line, output);
}

namespace {

// The frame's parameters and locals in scope at pc (only the one named `only`, when given),
// printed; how many were printed.
int DumpFrameLocals(ZWSym* engine, uint64_t pc, uint64_t frameBase, TraceOutputProc output, const char* only) {
    if (!engine || !engine->IsReady()) return 0;
    if (!output) output = DefaultTraceOutput;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    int printed = 0;
    Dwfl* session = DebugLibrarySession();
    Dwfl_Module* mod = session ? dwfl_addrmodule(session, pc) : nullptr;
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = mod ? dwfl_module_addrdie(mod, pc, &bias) : nullptr;
    if (!cu) return 0;
    // Limits the memory that descriptions take over many frames. It is done before this call
    // describes any variable; later, it would leave pointers to destroyed descriptions in use.
    if (gTypes.size() > 20000) {
        gTypes.clear();
        gTypeCache.clear();
    }
    Dwarf_Die* scopes = nullptr;
    int n = dwarf_getscopes(cu, pc - bias, &scopes);
    int functionIndex = -1;
    // The scopes are listed from the innermost outwards, so the first function found is the
    // closest one. Inside inlined code that is the inlined function, and the variables of the
    // function around it are not listed.
    for (int i = 0; i < n; ++i) {
        int tag = dwarf_tag(&scopes[i]);
        if (tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine) {
            functionIndex = i;
            break;
        }
    }
    if (functionIndex >= 0) {
        bool cfaBase = FrameBaseIsCfa(&scopes[functionIndex]);
        // Parameters first, then locals from the outermost block inwards.
        for (int i = functionIndex; i >= 0; --i) {
            Dwarf_Die child;
            if (dwarf_child(&scopes[i], &child) != 0) continue;
            do {
                int tag = dwarf_tag(&child);
                // Nested blocks are not entered from here. Those that contain pc are in the scope
                // list themselves, and the others are out of scope.
                if (tag != DW_TAG_formal_parameter && tag != DW_TAG_variable) continue;
                DumpSymbolInfo symbol;
                uint32_t flags = tag == DW_TAG_formal_parameter ? kSymbolParameter : kSymbolLocal;
                if (DescribeVariable(&child, pc - bias, bias, cfaBase, flags, &symbol) &&
                    (!only || symbol.name == only)) {
                    DumpSymbol(symbol, frameBase, output);
                    // Counts each variable that was described and matched, including one whose
                    // name DumpSymbol then hides.
                    ++printed;
                }
            } while (dwarf_siblingof(&child, &child) == 0);
        }
    }
    // dwarf_getscopes allocates the array and leaves it to the caller. If it found nothing the
    // pointer is still null, which free accepts.
    free(scopes);
    return printed;
}

// The program's globals (only the one named `only`, when given), printed; how many were printed.
int DumpGlobals(ZWSym* engine, TraceOutputProc output, const char* only) {
    if (!engine || !engine->IsReady()) return 0;
    if (!output) output = DefaultTraceOutput;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    int printed = 0;
    Dwfl* session = DebugLibrarySession();
    // Picks the module loaded at the program's base, so the globals of shared libraries are not
    // listed.
    Dwfl_Module* mod = session ? dwfl_addrmodule(session, engine->ProgramBase()) : nullptr;
    if (!mod) return 0;
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = nullptr;
    while ((cu = dwfl_module_nextcu(mod, cu, &bias)) != nullptr) {
        Dwarf_Die child;
        if (dwarf_child(cu, &child) != 0) continue;
        do {
            // Looks at the direct children of each compilation unit. Variables nested in another
            // entry, such as a namespace, are not visited.
            if (dwarf_tag(&child) != DW_TAG_variable) continue;
            DumpSymbolInfo symbol;
            // There is no frame here, so pc is 0 and frame-relative locations are refused.
            // Variables without a fixed address come back marked as register and are left out.
            if (DescribeVariable(&child, 0, bias, false, 0, &symbol) && !(symbol.flags & kSymbolRegister) &&
                (!only || symbol.name == only)) {
                DumpSymbol(symbol, 0, output);
                ++printed;
                // One variable asked for: the first of its name is the one.
                if (only) return printed;
            }
        } while (dwarf_siblingof(&child, &child) == 0);
    }
    return printed;
}

}  // namespace

void PrintFrameLocals(ZWSym* engine, uint64_t pc, uint64_t frameBase, TraceOutputProc output) {
    DumpFrameLocals(engine, pc, frameBase, output, nullptr);
}

void PrintGlobals(ZWSym* engine, TraceOutputProc output) { DumpGlobals(engine, output, nullptr); }

int DumpSymbolByName(ZWSym* engine, uint64_t pc, uint64_t frameBase, const char* name, TraceOutputProc output) {
    if (!name || !*name) return 0;
    // Locals and parameters come before globals, as in the language, where an inner name hides an
    // outer one. A pc of 0 means there is no frame to search, and just the globals are tried.
    if (pc && DumpFrameLocals(engine, pc, frameBase, output, name) > 0) return 1;
    return DumpGlobals(engine, output, name) > 0 ? 1 : 0;
}
