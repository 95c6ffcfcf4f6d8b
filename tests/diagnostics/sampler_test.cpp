// The sampling profiler: the entry buffer, the printed tree and the samples file, and samples of
// the main thread taken from the sampler's thread.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/base/threads.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"
#include "diagnostics/sampler.h"

namespace {

extern "C" __attribute__((noinline)) int SamplerHotSite(int v) { return v * 3 + 1; }
extern "C" __attribute__((noinline)) int SamplerColdSite(int v) { return v * 5 + 2; }

std::vector<std::string> gPrinted;
void Capture(const char* line) { gPrinted.emplace_back(line); }

// Whether the main thread spins on. Read and written with the compiler's own atomic operations,
// which are never calls: with std::atomic's, an unoptimised build calls a helper in the loop, and a
// capture that stops the thread in the helper's last instructions (its frame already left) walks
// on from the spinning function's caller, so the spinning function is missing from the traceback.
bool gSpin = true;
void SetSpin(bool on) { __atomic_store_n(&gSpin, on, __ATOMIC_SEQ_CST); }
std::atomic<bool> gSpinning{false};
__attribute__((noinline)) void SpinInMainThread() {
    gSpinning = true;
    while (__atomic_load_n(&gSpin, __ATOMIC_SEQ_CST)) asm volatile("" ::: "memory");
    gSpinning = false;
}

}  // namespace

namespace {

// The loader's look-up of loaded objects, counted when the main thread asks it while it spins in
// SpinInMainThread (which asks nothing itself): only a sample's signal handler can then ask it.
// The first test here, so that no sample before it has filled the unwinder's caches.
using PhdrWalk = int (*)(int (*)(dl_phdr_info*, size_t, void*), void*);
PhdrWalk gRealPhdrWalk = nullptr;
std::atomic<long> gMainTid{0};
std::atomic<bool> gCountLookups{false};
std::atomic<int> gMainThreadLookups{0};

}  // namespace

extern "C" int dl_iterate_phdr(int (*callback)(dl_phdr_info*, size_t, void*), void* data) {
    if (gCountLookups.load() && syscall(SYS_gettid) == gMainTid.load()) ++gMainThreadLookups;
    if (!gRealPhdrWalk) gRealPhdrWalk = reinterpret_cast<PhdrWalk>(dlsym(RTLD_NEXT, "dl_iterate_phdr"));
    return gRealPhdrWalk(callback, data);
}

namespace {

TEST(Sampler, ASampleNeverAsksTheLoaderForItsObjects) {
    gRealPhdrWalk = reinterpret_cast<PhdrWalk>(dlsym(RTLD_NEXT, "dl_iterate_phdr"));
    ASSERT_NE(gRealPhdrWalk, nullptr);
    RecordMainThread();
    gMainTid = syscall(SYS_gettid);
    gMainThreadLookups = 0;
    SetSpin(true);
    int answered = 0;
    std::thread sampler([&] {
        while (!gSpinning) std::this_thread::yield();
        gCountLookups = true;
        TaskTraceback record;
        for (int i = 0; i < 200; ++i) answered += CaptureThreadTraceback(&record) > 0;
        gCountLookups = false;
        SetSpin(false);
    });
    SpinInMainThread();
    sampler.join();
    ForgetMainThreadForTest();
    EXPECT_GT(answered, 0);
    EXPECT_EQ(gMainThreadLookups.load(), 0);
}

}  // namespace

TEST(Sampler, ABufferOf280BytesHoldsTenEntriesAndTheEleventhCallSiteFillsIt) {
    ASSERT_TRUE(InitSampler(280));
    EXPECT_EQ(GetSamplerFigures().capacity, 10u);
    for (uintptr_t site = 1; site <= 10; ++site) SamplerRecord(&site, 1);
    EXPECT_EQ(GetSamplerFigures().entriesUsed, 10u);
    EXPECT_FALSE(GetSamplerFigures().bufferFull);
    uintptr_t again = 3;
    SamplerRecord(&again, 1);  // a known site only counts
    EXPECT_FALSE(GetSamplerFigures().bufferFull);
    uintptr_t eleventh = 11;
    SamplerRecord(&eleventh, 1);
    EXPECT_TRUE(GetSamplerFigures().bufferFull);
    EXPECT_EQ(GetSamplerFigures().totalSamples, 11u);
    EXPECT_EQ(GetSamplerFigures().bytesUsed, 280u);
    FreeSamplerForTest();
}

TEST(Sampler, AnEntryOf99HitsIsLeftOutOfTheTreeButSaved) {
    ASSERT_TRUE(InitSampler(28 * 100));
    uintptr_t hot = reinterpret_cast<uintptr_t>(&SamplerHotSite) + 4;
    uintptr_t cold = reinterpret_cast<uintptr_t>(&SamplerColdSite) + 4;
    for (int i = 0; i < 100; ++i) SamplerRecord(&hot, 1);
    for (int i = 0; i < 99; ++i) SamplerRecord(&cold, 1);
    gPrinted.clear();
    PrintSampleTree(Capture);
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].rfind("  (100) ", 0), 0u) << gPrinted[0];
    EXPECT_NE(gPrinted[0].find("SamplerHotSite"), std::string::npos);
    std::string path = ::testing::TempDir() + "samples.qns";
    ASSERT_EQ(SaveSamples(path.c_str()), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string saved = text.str();
    EXPECT_EQ(saved.rfind("QNsd 2 199 2\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("0 99 "), std::string::npos);
    EXPECT_NE(saved.find("SamplerColdSite"), std::string::npos);
    EXPECT_NE(saved.find("0 100 "), std::string::npos);
    remove(path.c_str());
    FreeSamplerForTest();
}

TEST(Sampler, TheSamplerThreadRecordsTheMainThreadsStack) {
    RecordMainThread();
    ASSERT_TRUE(InitSampler(28 * 4000));
    SetSpin(true);
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SetSpin(false);
    });
    StartSampler();
    EXPECT_TRUE(IsSampling());
    SpinInMainThread();
    StopSampler();
    stopper.join();
    EXPECT_FALSE(IsSampling());
    EXPECT_GT(GetSamplerFigures().totalSamples, 0u);
    EXPECT_GT(GetSamplerFigures().entriesUsed, 1u);
    FreeSamplerForTest();
    ForgetMainThreadForTest();
}

TEST(Sampler, CaptureFromAnotherThreadWalksTheMainThread) {
    RecordMainThread();
    SetSpin(true);
    TaskTraceback record;
    int count = 0;
    std::thread sampler([&] {
        while (!gSpinning) std::this_thread::yield();
        // A capture gives up when the main thread does not answer within its wait, as it may not
        // on a machine loaded by a parallel test run: asked again, it answers once it is scheduled.
        for (int attempt = 0; attempt < 20 && count <= 1; ++attempt) count = CaptureThreadTraceback(&record);
        SetSpin(false);
    });
    SpinInMainThread();
    sampler.join();
    ForgetMainThreadForTest();
    ASSERT_GT(count, 1);
    EXPECT_LE(count, 32);
    // The spinning function is the innermost frame or, when the atomic's helpers are not inlined
    // (a build without optimisation), one of the next.
    auto spin = reinterpret_cast<uintptr_t>(&SpinInMainThread);
    bool found = false;
    for (int i = 0; i < count && i < 4; ++i) found = found || (record.addresses[i] >= spin && record.addresses[i] < spin + 256);
    EXPECT_TRUE(found) << GetSymbolEngine()->FormatAddress(record.addresses[0], true);
}

namespace {

// A library the tests do not link, so that each load maps it and each unload unmaps it, under the
// loader's lock.
constexpr const char* kLoadedLibrary = "libzstd.so.1";

TEST(Sampler, SamplesOfAThreadThatLoadsAndUnloadsALibraryAllEnd) {
    void* probe = dlopen(kLoadedLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    dlclose(probe);
    RecordMainThread();
    std::atomic<bool> sampling{true};
    std::atomic<uint64_t> loads{0};
    int answered = 0;
    std::thread sampler([&] {
        uint64_t seen = loads.load();
        auto progress = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i) {
            TaskTraceback record;
            if (CaptureThreadTraceback(&record) > 0) ++answered;
            if (loads.load() != seen) {
                seen = loads.load();
                progress = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - progress > std::chrono::seconds(30)) {
                // The main thread hangs inside a sample: nothing else can end this test.
                fprintf(stderr, "The sampled thread stopped loading for 30 s: it hangs in a sample.\n");
                std::_Exit(3);
            }
        }
        sampling = false;
    });
    while (sampling.load()) {
        void* library = dlopen(kLoadedLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library) dlclose(library);
        loads.fetch_add(1);
    }
    sampler.join();
    ForgetMainThreadForTest();
    EXPECT_GT(loads.load(), 0u);
    EXPECT_GT(answered, 0);
}

}  // namespace
