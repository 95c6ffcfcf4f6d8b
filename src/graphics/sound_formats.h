// Readers of the two sound resource formats: sampled sounds ('snd ', big-endian header, 8-bit
// unsigned mono samples from offset 42) and RIFF WAVE (PCM, "data" right after "fmt "). Both
// check every size against the bytes they are given.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/sound_device.h"

// Where a sound's samples lie in its resource and how they are laid out.
struct SoundSamples {
    SoundFormat format;
    size_t offset = 0;  // of the first sample byte
    size_t length = 0;  // sample bytes, a whole number of frames
};

// Offset of the samples of a sampled sound.
constexpr size_t kSampledSoundHeaderSize = 42;

// A sampled sound: format 1, one data format, data format 5, the buffer command 0x8051 first and
// encoding 0; a sample count within the bytes after the header and a rate whose integer part (the
// high 16 bits, unsigned) is not 0. False when the bytes are not such a sound.
bool ReadSampledSound(const uint8_t* data, size_t size, SoundSamples* out);
// RIFF WAVE: "RIFF", "WAVE" and "fmt " (at least 16 bytes, within the data) at their places, PCM
// with 8-bit unsigned or 16-bit samples, 1 or 2 channels, 8,000 to 192,000 frames a second, and a
// "data" chunk right after the format chunk whose payload lies within the data.
bool ReadWaveSound(const uint8_t* data, size_t size, SoundSamples* out);
// A sampled sound first, then WAVE.
bool ReadSoundResource(const uint8_t* data, size_t size, SoundSamples* out);
