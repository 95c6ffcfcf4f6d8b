// Sound output: one interface over a PCM output device that never makes its caller wait, the ALSA
// device behind it, and a recording sink that tests use instead of a loudspeaker.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The sample layout a sound is played with: 8-bit unsigned or 16-bit signed little-endian
// samples, interleaved by channel.
struct SoundFormat {
    int bitsPerSample = 8;  // 8 or 16
    int channels = 1;       // 1 or 2
    uint32_t rate = 0;      // frames per second
    size_t FrameBytes() const { return static_cast<size_t>(bitsPerSample / 8) * static_cast<size_t>(channels); }
    bool operator==(const SoundFormat&) const = default;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the device for the format; 0, or a negative error number (ErrorText says more).
    virtual int Open(const SoundFormat& format) = 0;
    // Hands over up to `frames` frames; gives how many the device took now (0 when it is full), or
    // a negative error number. Never waits.
    virtual long Write(const uint8_t* data, size_t frames) = 0;
    // Frames handed over that have not been heard yet; a negative error number when the device
    // cannot say.
    virtual long FramesPending() = 0;
    // Drops whatever is still waiting to be played.
    virtual void Stop() = 0;
    virtual void Close() = 0;
    // The device's text for its last error ("" when none).
    virtual std::string ErrorText() const = 0;
};

// The ALSA PCM device of that name ("default", "null", "hw:0" ...), opened non-blocking.
std::unique_ptr<SoundDevice> MakeAlsaSoundDevice(const std::string& name);

// The device the program plays through: the test factory while one is set; otherwise the ALSA
// device named by QN_SOUND_DEVICE, or "default" unless the window system is headless (a headless
// run has nobody to listen; `isHeadless` is asked only then). Null when there is no device to play
// through.
std::unique_ptr<SoundDevice> MakeSoundDevice(bool (*isHeadless)());
using SoundDeviceFactory = std::function<std::unique_ptr<SoundDevice>()>;
// Tests: every device comes from the factory while it is set (it may give null: no device).
void SetSoundDeviceFactory(SoundDeviceFactory factory);

// What a recording sink was asked to do, shared by every sink made over it.
struct SoundRecording {
    // One line per call, in order: "open 8/1/11127", "stop", "close" (writes are not listed).
    std::vector<std::string> calls;
    SoundFormat format;        // of the last open
    std::vector<uint8_t> bytes;  // every byte written since the last open
    size_t framesPlayed = 0;   // how far the "listener" has got (see Play)
    size_t takeLimit = 0;      // most frames a write takes (0: all it is given)
    int openError = 0;         // a negative value makes Open fail with it
    int opens = 0;
    // Lets the listener hear `frames` more frames (all written frames with SIZE_MAX).
    void Play(size_t frames);
    size_t FramesWritten() const;
};

// A sink that records what it is given and plays nothing; frames stay pending until the recording
// says they were played.
class RecordingSoundDevice : public SoundDevice {
public:
    explicit RecordingSoundDevice(SoundRecording* recording) : recording_(recording) {}
    int Open(const SoundFormat& format) override;
    long Write(const uint8_t* data, size_t frames) override;
    long FramesPending() override;
    void Stop() override;
    void Close() override;
    std::string ErrorText() const override;

private:
    SoundRecording* recording_;
    bool open_ = false;
};
