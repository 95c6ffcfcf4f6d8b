// The ALSA output device (non-blocking writes, playback starting with the first frame) and the
// recording sink of the tests.
#include "platform/os/sound_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The function-local static is built on the first call, so a factory can be set even while other
// statics are still being initialised. It stays an empty std::function, which tests false, until
// SetSoundDeviceFactory fills it.
SoundDeviceFactory& Factory() {
    static SoundDeviceFactory factory;
    return factory;
}

// ALSA reports its troubles on stderr by itself; they are kept instead, for the caller's log.
thread_local std::string gAlsaMessage;
// The parameter list is the one ALSA's error handler type demands. The text is cut to 255
// characters, and a newer message replaces the older one, so Fail quotes just the last one of its
// own thread.
void KeepAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    (void)file;
    (void)line;
    (void)function;
    (void)err;
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    gAlsaMessage = text;
}

void QuietAlsa() {
    // The handler is a process-wide ALSA setting, so it is installed once however many devices are
    // opened and from whichever thread.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&KeepAlsaMessage); });
}

// A null pcm_ means closed, and the methods that touch the stream test it first. Each failing path
// of Open puts it back to null, so a failed device can be opened again or destroyed.
class AlsaSoundDevice : public SoundDevice {
public:
    explicit AlsaSoundDevice(std::string name) : name_(std::move(name)) {}
    ~AlsaSoundDevice() override { Close(); }

    int Open(const SoundFormat& format) override {
        // Opening again replaces the handle; without this the previous one would leak.
        Close();
        QuietAlsa();
        // A message left from an earlier attempt must not be attached to an error of this one.
        gAlsaMessage.clear();
        // The format is checked before the device is touched, so a bad one leaves nothing to undo.
        if ((format.bitsPerSample != 8 && format.bitsPerSample != 16) || (format.channels != 1 && format.channels != 2) ||
            format.rate == 0)
            return Fail(-EINVAL);
        int e = snd_pcm_open(&pcm_, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (e < 0) {
            pcm_ = nullptr;
            return Fail(e);
        }
        const snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // A fifth of a second of buffer: enough to ride over a busy moment of the message loop.
        e = snd_pcm_set_params(pcm_, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                               format.rate, 1, 200000);
        // This has to follow snd_pcm_set_params, which writes a start threshold of its own and
        // would overwrite this one.
        if (e >= 0) e = StartWithFirstFrame();
        if (e < 0) {
            // The device is already open here, so a refused format has to give the handle back.
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
            return Fail(e);
        }
        return 0;
    }

    long Write(const uint8_t* data, size_t frames) override {
        if (!pcm_) return -EBADF;
        if (frames == 0) return 0;
        // Room is counted in frames. A negative value is an error state of the stream, such as
        // -EPIPE after the buffer ran empty.
        snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
        if (room < 0) {
            // Recovery prepares the stream again after an underrun or a suspend, and the 1 keeps
            // it silent. The room is asked for anew because the old value was an error number.
            if (snd_pcm_recover(pcm_, static_cast<int>(room), 1) < 0) return Fail(static_cast<int>(room));
            room = snd_pcm_avail_update(pcm_);
            if (room < 0) return Fail(static_cast<int>(room));
        }
        // Asking for no more than fits keeps the write short. With 1000 frames offered and room
        // for 300, 300 are taken and the caller offers the other 700 later.
        const size_t take = std::min(frames, static_cast<size_t>(room));
        if (take == 0) return 0;
        snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, take);
        // A full buffer is no failure: the caller sees 0 and tries again.
        if (written == -EAGAIN) return 0;
        if (written < 0) {
            if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return Fail(static_cast<int>(written));
            // The stream works again but took nothing, so 0 makes the caller offer the same frames
            // once more.
            return 0;
        }
        return written;
    }

    long FramesPending() override {
        if (!pcm_) return 0;
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        // Run dry: everything handed over has been played.
        if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SETUP) return 0;
        snd_pcm_sframes_t delay = 0;
        const int e = snd_pcm_delay(pcm_, &delay);
        // The buffer can also run empty between the state query above and this call, which means
        // the same: nothing is pending.
        if (e == -EPIPE) return 0;
        if (e < 0) return Fail(e);
        // A negative delay is reported as 0, since callers would read a negative result as an
        // error number.
        return delay < 0 ? 0 : delay;
    }

    void Stop() override {
        if (pcm_) snd_pcm_drop(pcm_);
    }

    void Close() override {
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    std::string ErrorText() const override { return error_; }

private:
    // Playback starts as soon as there is a frame to play, so that a sound shorter than the buffer
    // is heard without waiting for a fill that never comes.
    int StartWithFirstFrame() {
        // The current parameters are read first and written back with the threshold alone changed,
        // so the other settings of snd_pcm_set_params stay.
        snd_pcm_sw_params_t* sw = nullptr;
        int e = snd_pcm_sw_params_malloc(&sw);
        if (e < 0) return e;
        e = snd_pcm_sw_params_current(pcm_, sw);
        if (e >= 0) e = snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1);
        if (e >= 0) e = snd_pcm_sw_params(pcm_, sw);
        snd_pcm_sw_params_free(sw);
        return e;
    }

    // Gives its argument back, so that a caller can record the text and return the error in one
    // statement.
    int Fail(int e) {
        error_ = snd_strerror(e);
        if (!gAlsaMessage.empty()) error_ += " (" + gAlsaMessage + ")";
        return e;
    }

    std::string name_;
    snd_pcm_t* pcm_ = nullptr;
    std::string error_;
};

}  // namespace

std::unique_ptr<SoundDevice> MakeAlsaSoundDevice(const std::string& name) {
    return std::make_unique<AlsaSoundDevice>(name.empty() ? std::string("default") : name);
}

std::unique_ptr<SoundDevice> MakeSoundDevice(bool (*isHeadless)()) {
    // A set factory decides alone: if it gives null, neither the environment nor the default
    // device is tried.
    if (Factory()) return Factory()();
    const char* named = std::getenv("QN_SOUND_DEVICE");
    if (named && *named) return MakeAlsaSoundDevice(named);
    // A null isHeadless counts as headless, so the default device is used only when the caller can
    // say there is a display.
    if (!isHeadless || isHeadless()) return nullptr;
    return MakeAlsaSoundDevice("default");
}

void SetSoundDeviceFactory(SoundDeviceFactory factory) { Factory() = std::move(factory); }

// ---- the recording sink

void SoundRecording::Play(size_t frames) {
    // Comparing with what is left, rather than adding first, keeps SIZE_MAX from overflowing. With
    // 100 frames written and 30 played, Play(50) gives 80 and Play(SIZE_MAX) gives 100.
    const size_t written = FramesWritten();
    framesPlayed = frames >= written - framesPlayed ? written : framesPlayed + frames;
}

size_t SoundRecording::FramesWritten() const {
    // Guards the division: a format of fewer than 8 bits or no channels has a frame size of 0.
    const size_t frameBytes = format.FrameBytes();
    return frameBytes ? bytes.size() / frameBytes : 0;
}

int RecordingSoundDevice::Open(const SoundFormat& format) {
    char line[64];
    std::snprintf(line, sizeof line, "open %d/%d/%u", format.bitsPerSample, format.channels, format.rate);
    // Noted and counted before the refusal below, so a test sees failed attempts too.
    recording_->calls.push_back(line);
    ++recording_->opens;
    if (recording_->openError < 0) return recording_->openError;
    recording_->format = format;
    recording_->bytes.clear();
    recording_->framesPlayed = 0;
    open_ = true;
    return 0;
}

long RecordingSoundDevice::Write(const uint8_t* data, size_t frames) {
    if (!open_) return -EBADF;
    // A limit lets a test act out a device that is nearly full: with a limit of 64, a write of 100
    // frames takes 64.
    if (recording_->takeLimit) frames = std::min(frames, recording_->takeLimit);
    recording_->bytes.insert(recording_->bytes.end(), data, data + frames * recording_->format.FrameBytes());
    return static_cast<long>(frames);
}

long RecordingSoundDevice::FramesPending() {
    if (!open_) return 0;
    return static_cast<long>(recording_->FramesWritten() - recording_->framesPlayed);
}

void RecordingSoundDevice::Stop() {
    if (!open_) return;
    recording_->calls.push_back("stop");
    // Dropped frames count as played, so FramesPending falls to 0 while the bytes stay for the
    // test to look at.
    recording_->framesPlayed = recording_->FramesWritten();
}

void RecordingSoundDevice::Close() {
    // A second Close, or one without an Open, leaves no line in the calls.
    if (!open_) return;
    recording_->calls.push_back("close");
    open_ = false;
}

std::string RecordingSoundDevice::ErrorText() const { return recording_->openError < 0 ? "refused by the test" : ""; }
