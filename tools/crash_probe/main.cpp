// qn_crash_probe: starts the framework with the real crash hooks, then faults in a chosen way, so
// that tests can look at the report, the dump and the debug log it leaves in the state folder.
//   qn_crash_probe null-read | null-write | divide | abort | stack-overflow | thread | nested |
//                  guarded | double-free | fault-during-save FILE
//   qn_crash_probe --read-dump FILE
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/base/minidump_format.h"
#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/crash_hooks.h"
#include "diagnostics/crash/debug_library.h"
#include "diagnostics/crash/minidump.h"
#include "files/resources/rez_fmt.h"
#include "files/runtime_file_hooks.h"
#include "files/zwfile.h"
#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "runtime/memhandle.h"
#include "runtime/startup.h"

// Keeping each fault in a function of its own, under an unmangled name, lets it be found by that
// name. Leaving the sanitizers out of these functions lets the bad access itself happen instead of
// a sanitizer check stopping it first.
#define PROBE_FAULT extern "C" __attribute__((noinline, no_sanitize("address", "undefined")))

// Text that must never reach a dump: one copy in the data segment, one in a heap block.
char gProbeDataMark[] = "QN-PROBE-DATA-MARK";
const char kProbeHeapMarkText[] = "QN-PROBE-HEAP-MARK";
char* volatile gProbeHeapMark = nullptr;
// The pointer itself is volatile, so the compiler has to load it at run time and can't use its
// being null to drop or change the access.
int* volatile gProbeNull = nullptr;
// Volatile for the same reason: the division can't be worked out at compile time.
volatile int gProbeZero = 0;

namespace {
std::string gCommand;
std::string gFile;
// main returns this once FrameworkWinMain comes back. ProbeMain's own return value doesn't reach
// it, so a command with a result must store it here.
int gExitCode = 0;
}  // namespace

PROBE_FAULT int ProbeReadThroughNull() { return *gProbeNull; }
PROBE_FAULT void ProbeWriteThroughNull() { *gProbeNull = 7; }
PROBE_FAULT int ProbeDivideByZero() { return 100 / gProbeZero; }
// Same body as ProbeReadThroughNull under a second name, which tells a fault on a started thread
// from one on the main path.
PROBE_FAULT int ProbeThreadReadThroughNull() { return *gProbeNull; }

// Each level takes at least 4096 bytes of stack, so an 8 MiB stack lasts fewer than 2048 calls,
// long before depth could overflow. The volatile writes at both ends keep the array in the frame.
PROBE_FAULT int ProbeRecurse(int depth) {
    volatile char pad[4096];
    if (depth < 0) return 0;  // never: the stack runs out first
    pad[0] = static_cast<char>(depth);
    pad[4095] = pad[0];
    // The addition after the call keeps this frame in use, so the recursion can't be turned into a
    // loop that needs no stack.
    return ProbeRecurse(depth + 1) + pad[4095];
}

namespace {

void NestedExtensionHook(int, TraceOutputProc) { ProbeReadThroughNull(); }

// The read faults before there is a value to return, so the number the guarded command prints
// comes from GuardedCall.
intptr_t GuardedBody(void*) { return ProbeReadThroughNull(); }

void FaultingThread() {
    // Has to come before the fault, so that this thread is already set up when it happens.
    InstallCrashHandlerForThread();
    ProbeThreadReadThroughNull();
}

constexpr FourCC kTestType = MakeFourCC('T', 'E', 'S', 'T');

// Makes one thread fault while another is rewriting a resource file. The calling thread saves a
// large resource over and over, and the second thread waits for the first save to start. Returns 1
// if the file can't be opened.
int FaultDuringSave() {
    ZWFile* file = ZWFile::New();
    if (!file) return 1;
    file->SetPathC(gFile.c_str());
    CRezFmt* rez = new CRezFmt();
    StatusCode err = rez->Open(&file, false);
    // Open gets the address of the pointer and can clear it; a file object still held here is
    // disposed of on success and failure alike.
    if (file) file->Dispose();
    if (err) {
        fprintf(stderr, "qn_crash_probe: cannot open %s (%d)\n", gFile.c_str(), err);
        rez->Dispose();
        return 1;
    }
    // 32 MiB (33554432 bytes) makes each save long enough for the fault to land inside one.
    std::vector<uint8_t> big(32u << 20, 0x5A);
    std::atomic<bool> saving{false};
    std::thread faulter([&saving] {
        InstallCrashHandlerForThread();
        while (!saving.load()) usleep(1000);
        // The 20 ms count from the flag, which is set just before UpdateFile, and give the save
        // time to get under way.
        usleep(20000);
        ProbeThreadReadThroughNull();
    });
    for (int round = 0; round < 1000; ++round) {
        MemHandle h = 0;
        if (HandleFromBytes(big.data(), &h, static_cast<uint32_t>(big.size())) != 0) break;
        // The old resource goes first, as each round adds its copy under the same type and id.
        rez->RemoveResource(kTestType, 2);
        rez->AddResource(h, kTestType, 2, nullptr);
        saving.store(true);
        rez->UpdateFile();
    }
    faulter.join();
    rez->Dispose();
    return 0;
}

// The second FreeBlock is the fault being provoked; the return is reached only if that call comes
// back.
int DoubleFree() {
    void* block = AllocBlock(64);
    FreeBlock(block);
    FreeBlock(block);
    return 0;
}

int ProbeMain() {
    DebugPrint("probe: before the fault\n");
    // The symbol engine is made at start-up, its debugging session only when symbols are asked for.
    DebugPrint(IsDebugLibrarySessionMade() ? "probe: symbols loaded before the fault\n"
                                           : "probe: no symbols loaded before the fault\n");
    // Allocated before the command runs, so the block is live when the fault comes. sizeof counts
    // the terminator: 19 bytes for 18 characters.
    gProbeHeapMark = static_cast<char*>(malloc(sizeof kProbeHeapMarkText));
    memcpy(gProbeHeapMark, kProbeHeapMarkText, sizeof kProbeHeapMarkText);
    if (gCommand == "null-read") ProbeReadThroughNull();
    else if (gCommand == "null-write") ProbeWriteThroughNull();
    else if (gCommand == "divide") ProbeDivideByZero();
    else if (gCommand == "abort") abort();
    else if (gCommand == "stack-overflow") ProbeRecurse(0);
    else if (gCommand == "thread") {
        std::thread t(FaultingThread);
        t.join();
    } else if (gCommand == "nested") {
        // The hook must be in place before the first fault, since the second one is raised from
        // inside it.
        SetReportExtensionHooks(NestedExtensionHook, nullptr);
        ProbeReadThroughNull();
    } else if (gCommand == "guarded") {
        intptr_t result = GuardedCall(GuardedBody, nullptr, nullptr, nullptr, 1);
        printf("probe: guarded call gave %lld\n", static_cast<long long>(result));
    } else if (gCommand == "double-free") {
        gExitCode = DoubleFree();
    } else if (gCommand == "fault-during-save") {
        gExitCode = FaultDuringSave();
    }
    // Reached only by commands that come back, such as guarded when GuardedCall returns.
    free(gProbeHeapMark);
    return 0;
}

void PrintSlot(const char* name, const char* value) { printf("%s: %s\n", name, value); }

// Prints the decoded crash record as one "name: value" line per field. A non-zero read status ends
// it with 1 before anything is decoded.
int ReadDump(const char* path) {
    uint8_t record[kCrashInfoSize];
    int16_t status = ReadMiniDumpUserStreams(path, record, nullptr, 0);
    if (status != 0) {
        fprintf(stderr, "qn_crash_probe: %s is not a readable crash dump (status %d)\n", path, status);
        return 1;
    }
    CrashInfoFields fields;
    DecodeCrashInfo(record, sizeof record, &fields);
    printf("version: %u\n", fields.version);
    printf("reserved: %u\n", fields.reserved);
    PrintSlot("fault address", fields.faultAddress);
    PrintSlot("symbol", fields.symbol);
    PrintSlot("exception", fields.exception);
    PrintSlot("system", fields.system);
    printf("processors: %u\n", fields.processors);
    PrintSlot("crash file name", fields.baseName);
    return 0;
}

int Usage() {
    fprintf(stderr,
            "usage: qn_crash_probe null-read|null-write|divide|abort|stack-overflow|thread|nested|guarded|double-free\n"
            "       qn_crash_probe fault-during-save FILE\n"
            "       qn_crash_probe --read-dump FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before any hook is installed, so reading a dump doesn't start the framework.
    if (argc == 3 && strcmp(argv[1], "--read-dump") == 0) return ReadDump(argv[2]);
    if (argc < 2) return Usage();
    gCommand = argv[1];
    static const char* const kCommands[] = {"null-read", "null-write", "divide", "abort", "stack-overflow", "thread",
                                            "nested", "guarded", "double-free", "fault-during-save"};
    bool known = false;
    for (const char* c : kCommands) known = known || gCommand == c;
    // FILE is required by fault-during-save and refused elsewhere: "divide FILE" compares false
    // with true and gets the usage text. "divide A B" passes that comparison, as both sides are
    // false, and is caught by argc > 3.
    if (!known || (gCommand == "fault-during-save") != (argc == 3) || argc > 3) return Usage();
    if (argc == 3) gFile = argv[2];
    (void)gProbeDataMark[0];
    SetStartupArguments(argc, argv);
    // Crash hooks, file hooks and the application main are all set before FrameworkWinMain.
    // ProbeMain takes no arguments, so gCommand and gFile must be filled by then too.
    InstallCrashHandlerHooks();
    InstallRuntimeFileHooks();
    SetApplicationMain(ProbeMain);
    FrameworkWinMain(nullptr, nullptr, "", 1);
    return gExitCode;
}
