// Sound output devices: ALSA's "null" device through the real ALSA path (formats, writes that never
// wait, frames pending going to 0, refused formats and names), the device choice, and the
// recording sink the other tests rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/sound_device.h"

namespace {

bool Headless() { return true; }
bool WithDisplay() { return false; }

// Hands the whole buffer over and waits (by polling) until the device says it has been heard;
// false when it never got there within the poll limit.
bool PlayThrough(SoundDevice& device, const std::vector<uint8_t>& bytes, size_t frameBytes, int* writes) {
    size_t written = 0;
    *writes = 0;
    for (int poll = 0; poll < 200000; ++poll) {
        if (written < bytes.size()) {
            const long taken = device.Write(bytes.data() + written, (bytes.size() - written) / frameBytes);
            if (taken < 0) return false;
            if (taken > 0) ++*writes;
            written += static_cast<size_t>(taken) * frameBytes;
        } else {
            const long pending = device.FramesPending();
            if (pending < 0) return false;
            if (pending == 0) return true;
        }
    }
    return false;
}

TEST(SoundDevice, TheNullDevicePlaysEachFormatToItsEnd) {
    for (const SoundFormat& format : {SoundFormat{8, 1, 11127}, SoundFormat{16, 2, 22050}, SoundFormat{8, 2, 44100},
                                      SoundFormat{16, 1, 8000}}) {
        auto device = MakeAlsaSoundDevice("null");
        ASSERT_EQ(device->Open(format), 0) << format.rate << ": " << device->ErrorText();
        // A second of sound: more than the device's buffer, so it takes it in several writes.
        std::vector<uint8_t> bytes(format.rate * format.FrameBytes(), format.bitsPerSample == 8 ? 0x80 : 0);
        int writes = 0;
        EXPECT_TRUE(PlayThrough(*device, bytes, format.FrameBytes(), &writes)) << format.rate;
        EXPECT_GT(writes, 1) << format.rate;
        EXPECT_EQ(device->FramesPending(), 0);
        device->Close();
    }
}

TEST(SoundDevice, StoppingAndClosingTwiceIsHarmless) {
    auto device = MakeAlsaSoundDevice("null");
    ASSERT_EQ(device->Open(SoundFormat{8, 1, 11025}), 0) << device->ErrorText();
    std::vector<uint8_t> bytes(4000, 0x80);
    EXPECT_GT(device->Write(bytes.data(), bytes.size()), 0);
    device->Stop();
    device->Close();
    device->Close();
    EXPECT_LT(device->Write(bytes.data(), bytes.size()), 0);  // closed
    EXPECT_EQ(device->FramesPending(), 0);
    // It opens again afterwards.
    EXPECT_EQ(device->Open(SoundFormat{16, 2, 48000}), 0) << device->ErrorText();
}

TEST(SoundDevice, FormatsItCannotPlayAndUnknownDevicesAreRefusedWithATextAndNoOutput) {
    for (const SoundFormat& format : {SoundFormat{24, 1, 11025}, SoundFormat{8, 0, 11025}, SoundFormat{8, 3, 11025},
                                      SoundFormat{8, 1, 0}}) {
        auto device = MakeAlsaSoundDevice("null");
        EXPECT_LT(device->Open(format), 0) << format.bitsPerSample << "/" << format.channels << "/" << format.rate;
        EXPECT_FALSE(device->ErrorText().empty());
    }
    testing::internal::CaptureStderr();
    auto device = MakeAlsaSoundDevice("no_such_sound_device_here");
    EXPECT_LT(device->Open(SoundFormat{8, 1, 11025}), 0);
    EXPECT_FALSE(device->ErrorText().empty());
    // ALSA's own complaint is kept for the caller's log, not printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SoundDevice, TheDeviceIsTheFactorysTheNamedOneOrNoneWhenHeadless) {
    unsetenv("QN_SOUND_DEVICE");
    EXPECT_EQ(MakeSoundDevice(&Headless), nullptr);
    EXPECT_NE(MakeSoundDevice(&WithDisplay), nullptr);
    setenv("QN_SOUND_DEVICE", "null", 1);
    auto named = MakeSoundDevice(&Headless);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Open(SoundFormat{8, 1, 11025}), 0) << named->ErrorText();
    unsetenv("QN_SOUND_DEVICE");
    SetSoundDeviceFactory([] { return std::unique_ptr<SoundDevice>(); });
    EXPECT_EQ(MakeSoundDevice(&WithDisplay), nullptr);
    SoundRecording recording;
    SetSoundDeviceFactory([&] { return std::make_unique<RecordingSoundDevice>(&recording); });
    auto recorder = MakeSoundDevice(&Headless);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->Open(SoundFormat{8, 1, 8000}), 0);
    EXPECT_EQ(recording.calls, std::vector<std::string>{"open 8/1/8000"});
    SetSoundDeviceFactory(nullptr);
}

TEST(SoundDevice, TheRecordingSinkKeepsFramesPendingUntilTheyArePlayed) {
    SoundRecording recording;
    recording.takeLimit = 3;
    RecordingSoundDevice sink(&recording);
    const uint8_t frames[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_LT(sink.Write(frames, 2), 0);  // not open
    ASSERT_EQ(sink.Open(SoundFormat{16, 1, 8000}), 0);
    EXPECT_EQ(sink.Write(frames, 5), 3);  // 3 frames of 2 bytes
    EXPECT_EQ(recording.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sink.FramesPending(), 3);
    recording.Play(2);
    EXPECT_EQ(sink.FramesPending(), 1);
    recording.Play(SIZE_MAX);
    EXPECT_EQ(sink.FramesPending(), 0);
    sink.Stop();
    sink.Close();
    sink.Close();
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"open 16/1/8000", "stop", "close"}));
    recording.openError = -16;
    EXPECT_EQ(sink.Open(SoundFormat{8, 1, 8000}), -16);
    EXPECT_FALSE(sink.ErrorText().empty());
}

}  // namespace
