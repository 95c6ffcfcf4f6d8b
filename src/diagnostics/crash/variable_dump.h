// The variable dump: parameters, locals and globals with their types and values, for the detailed
// traceback and the globals section of crash reports. Types come from DWARF (libdw) as DumpType
// descriptions; values are read only through checked reads, so damaged memory prints "(invalid)".
// Names that contain an excluded fragment ("password") are never dumped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/crash/traceback.h"

class ZWSym;

// Type tags and basic types as the dump has always numbered them.
enum DumpTag : int {
    kTagNone = 0, kTagFunction = 5, kTagData = 7, kTagUdt = 11, kTagEnum = 12, kTagFunctionType = 13,
    kTagPointer = 14, kTagArray = 15, kTagBaseType = 16, kTagBaseClass = 18, kTagVTable = 25
};
enum DumpBasicType : int { kBasicNone = 0, kBasicChar = 2, kBasicInt = 6, kBasicUInt = 7, kBasicFloat = 8 };
constexpr uint32_t kSymbolRegister = 0x08, kSymbolRegisterRelative = 0x10, kSymbolParameter = 0x40, kSymbolLocal = 0x80;

struct DumpType {
    int tag = kTagNone;
    int basicType = kBasicNone;
    std::string name;          // empty when the type has none (basic types, pointers, arrays)
    uint64_t length = 0;       // bytes
    uint64_t count = 0;        // array elements
    uint64_t offset = 0;       // members and base classes: offset in the enclosing value
    bool bitField = false;
    int bitPosition = 0;       // bit fields: first bit, length in bits is `length`
    const DumpType* type = nullptr;  // member's type, pointer target, array element
    std::vector<const DumpType*> children;
};

struct DumpSymbolInfo {
    std::string name;
    uint32_t flags = 0;         // kSymbolParameter, kSymbolLocal, kSymbolRegisterRelative, kSymbolRegister
    int tag = kTagData;
    const DumpType* type = nullptr;
    uint64_t address = 0;       // absolute, or relative to the frame base with kSymbolRegisterRelative
};

// 1 skip entirely, 2 print without expanding, 3 print and expand. Kind 0 data, 1 type.
int ClassifySymbolName(int kind, const char* name);
bool IsSymbolExcluded(const char* name);
int AddSymbolExclusion(const char* fragment);
using SymbolFilterHook = int (*)(int kind, const char* name);
void SetSymbolFilterHook(SymbolFilterHook hook);

// Prints one symbol ("    " + line + "\n" per line) through the output routine.
void DumpSymbol(const DumpSymbolInfo& symbol, uint64_t frameBase, TraceOutputProc output);
// Parameters and locals in scope at pc of the frame whose canonical frame address is frameBase.
void PrintFrameLocals(ZWSym* engine, uint64_t pc, uint64_t frameBase, TraceOutputProc output);
// Variables of the program's own module with fixed addresses.
void PrintGlobals(ZWSym* engine, TraceOutputProc output);
// One variable by name as the dump prints it: a parameter or local in scope at pc of the frame
// (frameBase its canonical frame address; pc 0 looks at no frame), else a global of the program.
// 1 when found, 0 when not.
int DumpSymbolByName(ZWSym* engine, uint64_t pc, uint64_t frameBase, const char* name, TraceOutputProc output);
