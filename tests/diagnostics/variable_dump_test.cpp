// The variable dump: locals of a real frame through DWARF, and the formatting rules over
// synthetic type descriptions.
#include <ucontext.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"
#include "diagnostics/crash/variable_dump.h"
#include "support/unoptimised.h"

// A global of the program that the dump by name finds.
int gDumpByNameGlobal = 42;

namespace {

// Each test that checks the dump clears this first, since Capture only appends.
std::string gDump;
void Capture(const char* text) { gDump += text; }

// One member may be printed and the other may not: the name userPassword contains "password",
// which keeps it out of a dump together with its value.
struct Credentials {
    int id;
    char userPassword[8];
};

// This must stay a frame of its own, because the steps below count frames from here: the first
// gives this function, the second its caller. It returns void, as ASSERT_TRUE requires.
__attribute__((noinline)) void DumpCallerLocals() {
    ucontext_t here;
    getcontext(&here);
    UnwindWalker walker(&here, false);
    StackFrame frame;
    ASSERT_TRUE(walker.Step(&frame));  // this function
    ASSERT_TRUE(walker.Step(&frame));  // its caller
    // The caller's pc is a return address and points behind the call. One less lies inside the
    // call, so the look-up gets the scope the call was made from. FrameBase is read after the
    // second step so that it belongs to the same frame.
    PrintFrameLocals(GetSymbolEngine(), frame.pc - 1, walker.FrameBase(), Capture);
}

// Plain stack slots for every local (no sanitizer frame), so that the locations read as written.
__attribute__((noinline, no_sanitize_address, QN_UNOPTIMISED)) void VariableDumpSubject() {
    int count = 5;
    int* nothing = nullptr;
    char text[3] = "ab";
    Credentials login = {7, "secret"};
    DumpCallerLocals();
    // The addresses are used after the call, so the variables have to live in memory, with their
    // values, while the dump reads them.
    asm volatile("" : : "r"(&count), "r"(&nothing), "r"(text), "r"(&login) : "memory");
}

TEST(VariableDump, LocalsOfARealFrame) {
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "clang's address sanitizer keeps a frame's locals in a frame of its own, not where its debug information places them";
#endif
#endif
    gDump.clear();
    VariableDumpSubject();
    EXPECT_NE(gDump.find("    Local count [int32] = 5 (0x00000005)\n"), std::string::npos) << gDump;
    EXPECT_NE(gDump.find("    Local nothing [pointer] = 0x00000000\n"), std::string::npos) << gDump;
    EXPECT_NE(gDump.find("    Local text [string] = \"ab\"\n"), std::string::npos) << gDump;
    // Members go on lines of their own, two spaces further in than the variable that holds them.
    EXPECT_NE(gDump.find("    Local login [Credentials] \n      id [int32] = 7 (0x00000007)\n"), std::string::npos) << gDump;
    // The excluded member must leave neither its name nor its contents behind.
    EXPECT_EQ(gDump.find("userPassword"), std::string::npos) << gDump;
    EXPECT_EQ(gDump.find("secret"), std::string::npos) << gDump;
}

// The caller's variable of that name, or else a global of it; 1 when found.
__attribute__((noinline)) int DumpCallerVariable(const char* name) {
    ucontext_t here;
    getcontext(&here);
    UnwindWalker walker(&here, false);
    StackFrame frame;
    // The second step runs only if the first worked. A failed walk gives -1, which differs from
    // both answers of the look-up, 1 for found and 0 for not found.
    if (!walker.Step(&frame) || !walker.Step(&frame)) return -1;
    return DumpSymbolByName(GetSymbolEngine(), frame.pc - 1, walker.FrameBase(), name, Capture);
}

__attribute__((noinline, no_sanitize_address, QN_UNOPTIMISED)) void DumpByNameSubject(const char* name, int* found) {
    // The second local is there to show that asking for count does not print its neighbours.
    int count = 5;
    int other = 9;
    *found = DumpCallerVariable(name);
    asm volatile("" : : "r"(&count), "r"(&other) : "memory");
}

TEST(VariableDump, OneVariableByNameFromTheFrameOrTheGlobals) {
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "clang's address sanitizer keeps a frame's locals in a frame of its own, not where its debug information places them";
#endif
#endif
    // The frame is searched before the globals, so count comes out as a local. The expected text
    // for the global stops at the bracket, before the hexadecimal form.
    struct Case {
        const char* name;
        int found;
        const char* dump;
    } const cases[] = {
        {"count", 1, "    Local count [int32] = 5 (0x00000005)\n"},
        {"gDumpByNameGlobal", 1, "gDumpByNameGlobal [int32] = 42 ("},
        {"noSuchVariableAnywhere", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        gDump.clear();
        // Starting from -1, a result that was never written matches neither 0 nor 1.
        int found = -1;
        DumpByNameSubject(c.name, &found);
        EXPECT_EQ(found, c.found) << c.name;
        // Searching for an empty text succeeds in any string and would prove nothing, so the
        // misses are compared with an empty dump below.
        if (*c.dump) {
            EXPECT_NE(gDump.find(c.dump), std::string::npos) << c.name << "\n" << gDump;
        }
        EXPECT_EQ(gDump.find("other"), std::string::npos) << c.name << "\n" << gDump;
        if (!c.found) {
            EXPECT_EQ(gDump, "") << c.name;
        }
    }
}

// Synthetic types, kept alive for the test.
std::deque<DumpType> gTypes;
DumpType* NewType(int tag, int basic, const std::string& name, uint64_t length) {
    // Types point at each other, and a deque leaves existing elements in place when one is added
    // at the end. In a vector, growth would leave those pointers dangling.
    gTypes.emplace_back();
    DumpType* t = &gTypes.back();
    t->tag = tag;
    t->basicType = basic;
    t->name = name;
    t->length = length;
    return t;
}
// A member is a data entry placed at an offset within its parent. Its own length stays 0, the size
// being that of its type.
DumpType* Member(const std::string& name, const DumpType* type, uint64_t offset) {
    DumpType* m = NewType(kTagData, 0, name, 0);
    m->type = type;
    m->offset = offset;
    return m;
}

// The address travels as a number, so the value behind it has to stay alive until the call
// returns. The buffer is cleared first, so the result holds this dump alone.
std::string Dump(const std::string& name, const DumpType* type, const void* address, uint32_t flags = kSymbolLocal) {
    DumpSymbolInfo symbol;
    symbol.name = name;
    symbol.flags = flags;
    symbol.type = type;
    symbol.address = reinterpret_cast<uintptr_t>(address);
    gDump.clear();
    DumpSymbol(symbol, 0, Capture);
    return gDump;
}

TEST(VariableDump, NestingStopsAtTheLimit) {
    DumpType* level[12];
    // The chain is built from the inside out, because each level needs a pointer to the next one,
    // which must already exist.
    for (int i = 11; i >= 0; --i) {
        level[i] = NewType(kTagUdt, 0, "Level" + std::to_string(i), 8);
        if (i < 11) level[i]->children.push_back(Member("inner", level[i + 1], 0));
        else level[i]->children.push_back(Member("value", NewType(kTagBaseType, kBasicInt, "", 4), 0));
    }
    // Every member sits at offset 0, so all levels read the same few bytes and the array need not
    // grow with the depth.
    uint8_t zeros[64] = {};
    std::string text = Dump("deep", level[0], zeros);
    EXPECT_EQ(text.rfind("    Local deep [Level0] \n", 0), 0u) << text;
    // Each level adds two spaces, so Level10 is indented by 4 + 20. It is still named, with the
    // note, but its member Level11 and the value inside that are left out.
    EXPECT_NE(text.find("    " + std::string(20, ' ') + "inner [Level10]  (nesting limit reached)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Level11"), std::string::npos) << text;
    EXPECT_EQ(text.find("value"), std::string::npos) << text;
}

struct FormatCase {
    const char* what;
    const DumpType* type;
    const void* address;
    std::string expected;
};

TEST(VariableDump, ValueFormats) {
    static const int32_t numbers[3] = {1, 2, 3};
    static const uint16_t wide = 0xFFFF;
    static const double half = 1.5;
    // The first byte is a length of 3 and exactly three characters follow, filling the array of 4
    // without a terminator. That shape makes it a length-prefixed string, shown with "\p" in
    // front.
    static const unsigned char counted[4] = {3, 'x', 'y', 'z'};
    DumpType* intType = NewType(kTagBaseType, kBasicInt, "", 4);
    // Three elements of 4 bytes make the length of 12 and the text "array(3x4)". Only the array's
    // address and its first element are printed.
    DumpType* array = NewType(kTagArray, kBasicInt, "", 12);
    array->count = 3;
    array->type = intType;
    DumpType* pstring = NewType(kTagArray, kBasicUInt, "", 4);
    pstring->count = 4;
    pstring->type = NewType(kTagBaseType, kBasicUInt, "", 1);
    DumpType* pointer = NewType(kTagPointer, 0, "", 8);
    pointer->type = intType;
    char arrayAddress[40];
    snprintf(arrayAddress, sizeof arrayAddress, "%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(numbers)));
    const FormatCase cases[] = {
        {"int array", array, numbers, std::string("    Local v [array(3x4)] = 0x") + arrayAddress + " (first few bytes are 00000001)\n"},
        {"uint16", NewType(kTagBaseType, kBasicUInt, "", 2), &wide, "    Local v [uint16] = 65535 (0xFFFF)\n"},
        {"double", NewType(kTagBaseType, kBasicFloat, "", 8), &half, "    Local v [double] = 1.500000\n"},
        {"length-prefixed", pstring, counted, "    Local v [pstring] = \"\\pxyz\"\n"},
        {"unreadable", intType, reinterpret_cast<const void*>(0x10), "    Local v = 00000010 (invalid)\n"},
        {"null address", intType, nullptr, "    Local v = 00000000 (null)\n"},
    };
    // An address that cannot be read is reported as invalid and a null one as null, both without a
    // type. For uint16 the hex form has two digits a byte: 65535 is 0xFFFF.
    for (const FormatCase& c : cases) EXPECT_EQ(Dump("v", c.type, c.address), c.expected) << c.what;

    // A pointer is followed to the value it holds.
    const int32_t* held = &numbers[1];
    // The symbol's address is that of the pointer variable, hence &held. The dump reads the
    // pointer there and then follows it to numbers[1], which is 2.
    std::string followed = Dump("p", pointer, &held);
    EXPECT_NE(followed.find("      <followed> [int32] = 2 (0x00000002)\n"), std::string::npos) << followed;
    // The register flag is decided before the address is looked at; otherwise the null address
    // would give the "(null)" text.
    EXPECT_EQ(Dump("r", intType, nullptr, kSymbolLocal | kSymbolRegister), "    Local r [register]\n");
    // The exclusion ignores case and drops the whole line, not just the value.
    EXPECT_EQ(Dump("adminPASSWORD", intType, numbers), "");
}

TEST(VariableDump, StandardLibraryTypesPrintWithoutMembers) {
    DumpType* inner = NewType(kTagUdt, 0, "std::thing", 4);
    inner->children.push_back(Member("hidden", NewType(kTagBaseType, kBasicInt, "", 4), 0));
    DumpType* outer = NewType(kTagUdt, 0, "Holder", 4);
    outer->children.push_back(Member("part", inner, 0));
    int32_t value = 9;
    // Holder, part and hidden all start at offset 0, so one integer backs all three.
    std::string text = Dump("h", outer, &value);
    EXPECT_NE(text.find("      part [std::thing] \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos) << text;

    int32_t reportsKept = 0, depth = 0;
    int32_t flags = GetCrashOptions(&reportsKept, &depth);
    // Bit 8 makes members of standard library types print; the other flags are kept. The options
    // outlive this test, so the old ones are put back before the text is checked.
    SetCrashOptions(flags | 8, reportsKept, depth);
    text = Dump("h", outer, &value);
    SetCrashOptions(flags, reportsKept, depth);
    EXPECT_NE(text.find("hidden [int32] = 9"), std::string::npos) << text;
}

TEST(VariableDump, ExclusionList) {
    EXPECT_TRUE(IsSymbolExcluded("userPassword"));
    EXPECT_TRUE(IsSymbolExcluded("PASSWORD_HASH"));
    // The rule is the full word "password" anywhere in the name, in either case; the shorter
    // "passwd" does not match.
    EXPECT_FALSE(IsSymbolExcluded("passwd"));
    // The answers are 1 for an excluded name, 2 for a standard library type and 3 for an ordinary
    // name.
    EXPECT_EQ(ClassifySymbolName(0, "std::vector<int>"), 2);
    EXPECT_EQ(ClassifySymbolName(0, "count"), 3);
    EXPECT_EQ(ClassifySymbolName(0, "thePassword"), 1);
}

}  // namespace
