// The crash layer's costs outside a crash: what the symbol engine adds to start-up (a libdw
// session over this process's modules and the first look-up in the program), a warm address
// text, a caller traceback capture, and the handlers' installation.
#include <benchmark/benchmark.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdint>

#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"

namespace {

extern "C" __attribute__((noinline)) int CrashBenchTarget(int v) { return v * 7 + 3; }

char* gDebugInfoPath = nullptr;
const Dwfl_Callbacks kCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &gDebugInfoPath};

// The engine as the start-up makes it, once: session, symbol index, allocator ranges, warm look-up.
// Registered first, so that it runs before anything else has made the engine.
void BM_SymbolEngineMadeAtStartup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GetSymbolEngine());
}
BENCHMARK(BM_SymbolEngineMadeAtStartup)->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine's start-up work, on a fresh session each time.
void BM_SymbolEngineStartup(benchmark::State& state) {
    uintptr_t address = reinterpret_cast<uintptr_t>(&CrashBenchTarget);
    for (auto _ : state) {
        Dwfl* session = dwfl_begin(&kCallbacks);
        dwfl_report_begin(session);
        dwfl_linux_proc_report(session, getpid());
        dwfl_report_end(session, nullptr, nullptr);
        Dwfl_Module* mod = dwfl_addrmodule(session, address);
        GElf_Off offset = 0;
        GElf_Sym sym;
        benchmark::DoNotOptimize(dwfl_module_addrinfo(mod, address, &offset, &sym, nullptr, nullptr, nullptr));
        benchmark::DoNotOptimize(dwfl_module_getsrc(mod, address));
        // The engine also indexes the program's function symbols once.
        int count = dwfl_module_getsymtab(mod);
        size_t functions = 0;
        for (int i = 1; i < count; ++i) {
            GElf_Sym s;
            GElf_Addr a = 0;
            if (dwfl_module_getsym_info(mod, i, &s, &a, nullptr, nullptr, nullptr) && GELF_ST_TYPE(s.st_info) == STT_FUNC) ++functions;
        }
        benchmark::DoNotOptimize(functions);
        dwfl_end(session);
    }
}
BENCHMARK(BM_SymbolEngineStartup)->Unit(benchmark::kMillisecond);

void BM_FormatAddressWarm(benchmark::State& state) {
    ZWSym* engine = GetSymbolEngine();
    uintptr_t address = reinterpret_cast<uintptr_t>(&CrashBenchTarget) + 4;
    engine->FormatAddress(address, true);
    for (auto _ : state) benchmark::DoNotOptimize(engine->FormatAddress(address, true));
}
BENCHMARK(BM_FormatAddressWarm)->Unit(benchmark::kMicrosecond);

void BM_CaptureCallerTraceback(benchmark::State& state) {
    void* addresses[kTracebackLimit];
    for (auto _ : state) benchmark::DoNotOptimize(CaptureReturnAddresses(0, addresses, kTracebackLimit));
}
BENCHMARK(BM_CaptureCallerTraceback)->Unit(benchmark::kMicrosecond);

void BM_InstallCrashHandler(benchmark::State& state) {
    for (auto _ : state) InstallCrashHandler();
}
BENCHMARK(BM_InstallCrashHandler)->Unit(benchmark::kMillisecond);

}  // namespace
