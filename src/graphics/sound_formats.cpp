// Readers of sampled-sound and RIFF WAVE resources; nothing is read outside the given bytes.
#include "graphics/sound_formats.h"

#include <cstring>

namespace {

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t BE32(const uint8_t* p) {
    // The bytes are widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t kLowestWaveRate = 8000;
constexpr uint32_t kHighestWaveRate = 192000;

}  // namespace

// `out` may be null when just the check is wanted, and it is left untouched when the answer is
// false.
bool ReadSampledSound(const uint8_t* data, size_t size, SoundSamples* out) {
    if (!data || size < kSampledSoundHeaderSize) return false;
    if (BE16(data) != 1 || BE16(data + 2) != 1 || BE16(data + 4) != 5 || BE16(data + 12) != 0x8051) return false;
    if (data[40] != 0) return false;  // encoding: only plain samples
    const uint32_t count = BE32(data + 24);
    // The rate is 16.16 fixed point; its integer part is taken unsigned, so that rates from
    // 32,768 Hz up play at their rate.
    const uint32_t rate = BE32(data + 28) >> 16;
    // The size check at the top keeps the subtraction from wrapping. With 1,042 bytes a count of
    // up to 1,000 passes. Samples are one byte and mono, so the count is also the length in bytes.
    if (count == 0 || count > size - kSampledSoundHeaderSize || rate == 0) return false;
    if (out) {
        out->format = SoundFormat{8, 1, rate};
        out->offset = kSampledSoundHeaderSize;
        out->length = count;
    }
    return true;
}

bool ReadWaveSound(const uint8_t* data, size_t size, SoundSamples* out) {
    // Twenty bytes reach to the end of the format chunk's size field, the last one read before the
    // next check.
    if (!data || size < 20) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0 ||
        std::memcmp(data + 12, "fmt ", 4) != 0)
        return false;
    // Sizes are held in 64 bits so that the sums below cannot wrap: a size of 0xFFFFFFFF plus 20
    // stays large and fails the comparison, where 32 bits would give 19.
    const uint64_t formatSize = LE32(data + 16);
    if (formatSize < 16 || 20 + formatSize > size) return false;
    const uint8_t* format = data + 20;
    const uint16_t tag = LE16(format);
    const uint16_t channels = LE16(format + 2);
    const uint32_t rate = LE32(format + 4);
    const uint16_t bits = LE16(format + 14);
    if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    if (rate < kLowestWaveRate || rate > kHighestWaveRate) return false;
    // The chunk after the format starts here: a 16-byte format puts "data" at 36 and the samples
    // at 44, an 18-byte one at 38 and 46.
    const uint64_t chunk = 20 + formatSize;
    if (chunk + 8 > size || std::memcmp(data + chunk, "data", 4) != 0) return false;
    const uint64_t payload = LE32(data + chunk + 4);
    if (chunk + 8 + payload > size) return false;
    SoundSamples samples;
    samples.format = SoundFormat{bits, channels, rate};
    const size_t frameBytes = samples.format.FrameBytes();
    samples.offset = static_cast<size_t>(chunk + 8);
    // A partial frame at the end is cut off: with 4-byte frames a payload of 1,003 bytes gives
    // 1,000. A payload shorter than one frame gives 0 and is refused.
    samples.length = static_cast<size_t>(payload) / frameBytes * frameBytes;
    if (samples.length == 0) return false;
    if (out) *out = samples;
    return true;
}

bool ReadSoundResource(const uint8_t* data, size_t size, SoundSamples* out) {
    // The order cannot confuse the two formats: a sampled sound starts with the word 1, a WAVE
    // with "RI", which reads as 0x5249.
    return ReadSampledSound(data, size, out) || ReadWaveSound(data, size, out);
}
