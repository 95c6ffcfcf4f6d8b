// The symbol engine over the test program's own DWARF data and the C library.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/crash/debug_library.h"
#include "diagnostics/crash/symbol_engine.h"
#include "support/unoptimised.h"

namespace {

// The tests below need an offset of 12 bytes to fall inside this function, so it is neither
// inlined nor optimised down to a few instructions. C linkage gives it a plain linked name, which
// is also the name the look-ups report.
extern "C" __attribute__((noinline, QN_UNOPTIMISED)) int SymbolEngineSubject(int v) {
    int doubled = v * 2;
    return doubled + 1;
}

// The print hook is a plain function pointer and can carry no state, so the captured lines go to a
// global. A test that reads them has to clear it first.
std::vector<std::string> gLines;
void CaptureLine(const char* text) { gLines.emplace_back(text); }

TEST(SymbolEngine, OwnCodeHasNameFileAndLineWithoutModulePrefix) {
    ZWSym* engine = GetSymbolEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->IsReady());
    uintptr_t address = reinterpret_cast<uintptr_t>(&SymbolEngineSubject);
    // The flag picks the base of the offset: address + 4 with true gives "+00000004", and address
    // + 12 with false below gives "+12". Matching at position 0 also proves that no module name
    // stands before the symbol.
    std::string text = engine->FormatAddress(address + 4, true);
    EXPECT_EQ(text.rfind("SymbolEngineSubject+00000004 (", 0), 0u) << text;
    EXPECT_NE(text.find("symbol_engine_test.cpp, line "), std::string::npos) << text;
    std::string decimal = engine->FormatAddress(address + 12, false);
    EXPECT_EQ(decimal.rfind("SymbolEngineSubject+12 (", 0), 0u) << decimal;

    SymbolRecord record;
    uint64_t offset = 0;
    // The first byte of the function is its own symbol address, so the offset is 0. The record
    // still carries a source line for it.
    ASSERT_EQ(engine->GetSymbolAndLine(address, &record, &offset), 1);
    EXPECT_STREQ(record.name, "SymbolEngineSubject");
    EXPECT_EQ(record.address, address);
    EXPECT_EQ(offset, 0u);
    EXPECT_GT(record.line, 0u);
}

TEST(SymbolEngine, LibraryCodeHasUpperCasedModulePrefix) {
    ZWSym* engine = GetSymbolEngine();
    uintptr_t address = reinterpret_cast<uintptr_t>(&getpid);
    std::string text = engine->FormatAddress(address, true);
    // The formatted text upper-cases the module name, while GetModuleInfo below gives it in the
    // case of the file name, "libc.so.6".
    EXPECT_EQ(text.rfind("LIBC.SO.6!", 0), 0u) << text;
    ModuleInfoRecord info;
    ASSERT_EQ(engine->GetModuleInfo(address, &info), 1);
    EXPECT_STREQ(info.moduleName, "libc.so.6");
    EXPECT_NE(info.base, engine->ProgramBase());
    // The same record is filled again, now for the test program. Its base then equals ProgramBase,
    // which the library's base must not.
    ASSERT_EQ(engine->GetModuleInfo(reinterpret_cast<uintptr_t>(&SymbolEngineSubject), &info), 1);
    EXPECT_EQ(info.base, engine->ProgramBase());
    EXPECT_TRUE(engine->IsModuleLoaded(info.base));
}

TEST(SymbolEngine, UnknownAddressesPrintRaw) {
    ZWSym* engine = GetSymbolEngine();
    // Low addresses are shown as a distance from NULL and then as eight hex digits: 0x2C is 44,
    // hence "NULL+44 (0000002C)".
    EXPECT_STREQ(engine->FormatAddress(0, true), "NULL (00000000)");
    EXPECT_STREQ(engine->FormatAddress(0x2C, false), "NULL+44 (0000002C)");
    SymbolRecord record;
    // The offset pointer may be null when the caller does not want the offset.
    EXPECT_EQ(engine->GetSymbolAndLine(0x10, &record, nullptr), 0);
}

TEST(SymbolEngine, VersionLineNamesLibdwAndItsVersion) {
    DiagHooks hooks = GetDiagHooks();
    // Only printLine is replaced in the copy, so the other hooks keep working during the check.
    // The saved set goes back before the first expectation, so a failed ASSERT cannot leave the
    // capture installed.
    DiagHooks capture = hooks;
    capture.printLine = CaptureLine;
    SetDiagHooks(capture);
    gLines.clear();
    int result = CheckDebugLibraryVersion(true);
    SetDiagHooks(hooks);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], std::string("Using: ") + DebugLibraryPath() + " Version " + DebugLibraryVersion());
    EXPECT_NE(gLines[0].find("libdw"), std::string::npos);
}

TEST(SymbolEngine, NothingReachesLibdwAfterTheExitTimeUnload) {
    uintptr_t address = reinterpret_cast<uintptr_t>(&SymbolEngineSubject);
    // The unload happens in the child process of the death test, so the engine of this process
    // stays usable for later tests. The child fetches the engine before unloading, which shows
    // that a pointer obtained earlier may still be called and then finds nothing. The result
    // leaves through _exit, which runs no exit handlers.
    EXPECT_EXIT(
        {
            ZWSym* engine = GetSymbolEngine();
            UnloadDebugLibraryAtExit();
            SymbolRecord record;
            bool none = engine->GetSymbolAndLine(address, &record, nullptr) == 0 && DebugLibrarySession() == nullptr &&
                        std::string(engine->FormatAddress(address, true)).find("SymbolEngineSubject") == std::string::npos;
            _exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// While a report is written, a libdw lock kept by another thread gives raw texts after a second,
// and at once for the rest of that report.
int LookUpsWhileAnotherThreadHoldsTheLock() {
    uintptr_t address = reinterpret_cast<uintptr_t>(&SymbolEngineSubject);
    ZWSym* engine = GetSymbolEngine();
    // Two flags order the threads: held says the lock is taken, release lets the holder give it
    // back. Without the wait on held, the first look-up could win the lock and print a name.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        DebugLibraryLock().Enter();
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DebugLibraryLock().Leave();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The raised count marks a report as being written, which is what limits the wait for the
    // lock. It is lowered again before the final look-up, which therefore runs outside a report.
    LockedIncrement(&CrashInExceptionCount());
    auto start = std::chrono::steady_clock::now();
    std::string first = engine->FormatAddress(address, true);
    std::string second = engine->FormatAddress(address, true);
    auto spent = std::chrono::steady_clock::now() - start;
    LockedDecrement(&CrashInExceptionCount());
    release = true;
    // The lock must be free before the next look-up, and a thread that is still joinable would end
    // the process when destroyed.
    holder.join();
    std::string after = engine->FormatAddress(address, true);
    bool raw = first.find("SymbolEngineSubject") == std::string::npos && first == second;
    // The bound covers both look-ups together: about one second for the first and almost nothing
    // for the second, with room left for a slow machine.
    bool quick = spent < std::chrono::milliseconds(3000);
    bool named = after.find("SymbolEngineSubject") != std::string::npos;
    return raw && quick && named ? 0 : 1;
}

TEST(SymbolEngine, ReportsDoNotWaitLongForABusyLibrary) {
    // A child process keeps the raised count, the extra thread and the state of the report away
    // from the other tests. The function's 0 or 1 becomes the exit code.
    EXPECT_EXIT(_exit(LookUpsWhileAnotherThreadHoldsTheLock()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST(SymbolEngine, SymbolsByNameAsLinkedOrAsATracebackShowsThem) {
    ZWSym* engine = GetSymbolEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->IsReady());
    struct Case {
        const char* name;
        uintptr_t address;  // 0: found anywhere
        int found;
    } const cases[] = {
        {"SymbolEngineSubject", reinterpret_cast<uintptr_t>(&SymbolEngineSubject), 1},
        {"GetSymbolEngine", reinterpret_cast<uintptr_t>(&GetSymbolEngine), 1},   // demangled
        {"_Z15GetSymbolEnginev", reinterpret_cast<uintptr_t>(&GetSymbolEngine), 1},  // as linked
        {"getpid", 0, 1},                                                          // the C library's
        {"noSuchSymbolAnywhere", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps the previous find from being taken for this one's
        // result.
        SymbolRecord record;
        // GetSymbolEngine is found under two spellings. In "_Z15GetSymbolEnginev" the 15 is the
        // length of the name and the v stands for an empty parameter list; both spellings must
        // give the same address.
        EXPECT_EQ(engine->LookupSymbolByName(c.name, &record), c.found) << c.name;
        if (c.found && c.address) {
            EXPECT_EQ(record.address, c.address) << c.name;
            EXPECT_GT(record.size, 0u) << c.name;
        }
        if (!c.found) {
            // A miss, the empty name included, leaves address 0 in the record, so a caller can
            // tell it from a find by the record as well.
            EXPECT_EQ(record.address, 0u) << c.name;
        }
    }
}

}  // namespace
