// The sound player on ALSA's "null" device (the real ALSA path, no loudspeaker): how long
// PlaySoundResource takes to start a 2-second sound, and the longest single step of the message
// loop while that sound plays (the feeding timer included). Both are printed against their limit
// of 2 ms. Run without a display: QN_HEADLESS=1 qn_bench --benchmark_filter=Sound
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/sound_test_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"

namespace {

constexpr double kLimitMs = 2.0;
constexpr int32_t kSoundId = 7001;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Two seconds of a 22,050 Hz sampled sound in a resource file of its own, played on "null".
class NullDeviceSound {
public:
    NullDeviceSound() {
        InitWindowSystem(0, 0, true);
        setenv("QN_SOUND_DEVICE", "null", 1);
        std::string samples(2 * 22050, '\0');
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(128 + ((i / 25) % 2 ? 40 : -40));
        resources_.Put(soundtest::kSnd, kSoundId, soundtest::SampledSound(samples, 22050));
        saved_ = SetResourceLink(kLinkSpare, &resources_);
    }
    ~NullDeviceSound() {
        StopSound();
        SetResourceLink(kLinkSpare, saved_);
        unsetenv("QN_SOUND_DEVICE");
    }

private:
    soundtest::MemoryResources resources_;
    CResourceFile* saved_ = nullptr;
};

void Report(benchmark::State& state, const char* name, double worstMs) {
    state.counters[name] = worstMs;
    state.counters["limit_ms"] = kLimitMs;
    state.counters["within"] = worstMs <= kLimitMs ? 1 : 0;
}

// Every start is timed: the 99th percentile is the figure held against the limit (the longest, also
// printed, catches the machine's own pauses).
void BM_SoundStart(benchmark::State& state) {
    NullDeviceSound sound;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int started = PlaySoundResource(0, kSoundId, nullptr);
        times.push_back(MsSince(start));
        if (!started) {
            state.SkipWithError("the null device did not play");
            break;
        }
        state.PauseTiming();
        StopSound();
        state.ResumeTiming();
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_start_ms"] = times[times.size() / 2];
    state.counters["longest_start_ms"] = times.back();
    Report(state, "p99_start_ms", times[times.size() * 99 / 100]);
}
BENCHMARK(BM_SoundStart)->Unit(benchmark::kMicrosecond);

// One iteration plays the whole sound, message by message as the loop would.
void BM_LoopStepWhileSoundPlays(benchmark::State& state) {
    NullDeviceSound sound;
    double worst = 0;
    long steps = 0;
    for (auto _ : state) {
        if (!PlaySoundResource(0, kSoundId, nullptr)) {
            state.SkipWithError("the null device did not play");
            break;
        }
        while (IsSoundPlaying()) {
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
            const auto start = std::chrono::steady_clock::now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            worst = std::max(worst, MsSince(start));
            ++steps;
        }
    }
    state.counters["steps"] = static_cast<double>(steps);
    Report(state, "longest_step_ms", worst);
}
BENCHMARK(BM_LoopStepWhileSoundPlays)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
