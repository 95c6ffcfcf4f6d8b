// Fuzzes the readers of sound resources (sampled sounds and RIFF WAVE), which come from resource
// files a user can replace: whatever they accept must lie wholly inside the bytes, in whole frames
// of a format the device takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/sound_formats.h"

namespace {
void CheckAccepted(const SoundSamples& s, size_t size) {
    const size_t frame = s.format.FrameBytes();
    if (s.format.rate == 0 || frame == 0 || s.length == 0 || s.length % frame != 0) std::abort();
    if (s.offset > size || s.length > size - s.offset) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that any read beyond it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    SoundSamples samples;
    if (ReadSampledSound(p, size, &samples)) CheckAccepted(samples, size);
    if (ReadWaveSound(p, size, &samples)) CheckAccepted(samples, size);
    if (ReadSoundResource(p, size, &samples)) {
        CheckAccepted(samples, size);
        // Every sample byte is readable.
        unsigned sum = 0;
        for (size_t i = 0; i < samples.length; ++i) sum += p[samples.offset + i];
        if (sum == 0xFFFFFFFFu) std::abort();
    }
    return 0;
}
