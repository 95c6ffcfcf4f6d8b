// The sound player and its entry points: resource look-up, the device fed from a timer, the done
// message through the frame window, and the beep when nothing can play.
#include "graphics/sound_player.h"

#include <algorithm>
#include <cstring>

#include "files/resources/resource_chain.h"
#include "graphics/url_open.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "windows/application.h"
#include "windows/wind.h"

namespace {

constexpr FourCC kTypeSampledSound = MakeFourCC('s', 'n', 'd', ' ');
constexpr FourCC kTypeWave = MakeFourCC('W', 'A', 'V', 'E');
// How often the device is fed while a sound plays; its buffer holds ten times as much.
constexpr UINT kFeedIntervalMs = 20;

// No device is opened at start; the one playing at exit is stopped by the destructor.
SoundPlayer gSoundPlayer;
// Receives the done message in place of the frame window; null means the frame window gets it.
HWND gNotifyWindow = nullptr;

bool WindowSystemIsHeadless() { return GetBackendKind() == BackendKind::Headless; }

void FeedTimer(HWND, UINT, uintptr_t, DWORD) { gSoundPlayer.Feed(); }

void TitleSound(const char* title) { PlayNamedSound(title); }

}  // namespace

SoundPlayer& GetSoundPlayer() { return gSoundPlayer; }

SoundPlayer::~SoundPlayer() {
    // The process is ending: the device is closed, the data and the timer go with the process.
    if (device_) {
        device_->Stop();
        device_->Close();
    }
}

// Finds the resource, locks it, checks its format, and then replaces the playing sound. A resource
// that is missing or unreadable normally leaves the current sound playing, because Stop comes
// after those checks. Once the device has been asked to open, the former sound is already gone,
// even if opening fails.
int SoundPlayer::Play(bool copy, int32_t id, ConstStringPtr name) {
    std::unique_ptr<SoundDevice> device = MakeSoundDevice(&WindowSystemIsHeadless);
    if (!device) return 0;
    MemHandle handle = 0;
    for (FourCC type : {kTypeSampledSound, kTypeWave}) {
        // A name takes precedence over the id. Sampled sounds are looked up first, so a WAVE of
        // the same name or id is used when no sampled sound is found.
        handle = name ? GetNamedResource(type, name) : GetResource(type, id);
        if (handle) break;
    }
    if (!handle) return 0;
    // The same resource again while it plays: it starts over, under one lock.
    if (handle == data_) Stop();
    bool keep = true;
    if (copy) {
        handle = CloneHandle(handle);
        if (!handle) return 0;
        // A clone belongs to the player and is freed with the sound. Otherwise the handle is the
        // resource's own and is just unlocked.
        keep = false;
    }
    auto release = [&] {
        UnlockHandle(handle);
        if (!keep) FreeHandle(&handle);
    };
    const auto* bytes = static_cast<const uint8_t*>(LockHandle(handle));
    SoundSamples samples;
    if (!bytes || !ReadSoundResource(bytes, GetHandleLength(handle), &samples)) {
        release();
        return 0;
    }
    Stop();
    const int status = device->Open(samples.format);
    if (status != 0) {
        DebugPrint("The sound device would not open (%d)\n", status);
        DebugPrint("%.79s\n", device->ErrorText().c_str());
        release();
        return 0;
    }
    // The handle stays locked from here until Release, because samples_ points into its bytes
    // while the device is being fed.
    device_ = std::move(device);
    data_ = handle;
    keep_ = keep;
    samples_ = bytes + samples.offset;
    length_ = samples.length;
    written_ = 0;
    frameBytes_ = samples.format.FrameBytes();
    done_ = false;
    // The first feed comes at once instead of one interval later. It may already end the sound, so
    // device_ and done_ are looked at again before a timer is set; Finished could not stop a timer
    // started after it.
    Feed();
    if (!device_) return 0;  // the device failed on the first write
    if (!done_) timer_ = SetTimer(nullptr, 0, kFeedIntervalMs, &FeedTimer);
    return 1;
}

// Runs once from Play and then on the timer. First it hands over samples until the device has
// accepted them all, then it waits until no frames are pending. The sound ends when the device has
// played the samples, not when it has accepted them.
void SoundPlayer::Feed() {
    if (!device_ || done_) return;
    if (written_ < length_) {
        const long taken = device_->Write(samples_ + written_, (length_ - written_) / frameBytes_);
        if (taken < 0) {
            DebugPrint("The sound device failed while playing (%lld): %.79s\n", static_cast<long long>(taken), device_->ErrorText().c_str());
            Close();
            return;
        }
        // Write counts in frames, written_ in bytes: 100 frames taken at 4 bytes each add 400. The
        // device may take fewer than offered, and the rest waits for the next tick.
        written_ += static_cast<size_t>(taken) * frameBytes_;
        if (written_ < length_) return;
    }
    const long pending = device_->FramesPending();
    if (pending < 0) {
        DebugPrint("The sound device failed while playing (%lld): %.79s\n", static_cast<long long>(pending), device_->ErrorText().c_str());
        Close();
        return;
    }
    if (pending == 0) Finished();
}

// Playing is over but the device stays open until the posted message comes back to OnMessage,
// which closes it. Setting done_ first makes a late Feed return at once.
void SoundPlayer::Finished() {
    done_ = true;
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    HWND window = gNotifyWindow ? gNotifyWindow : gFrameWindowHandle;
    if (window && IsWindow(window) && PostMessageW(window, kSoundDoneMessage, 1, 0)) return;
    // Nobody to tell: the player closes by itself.
    Close();
}

void SoundPlayer::Stop() {
    if (device_) device_->Stop();
    Close();
}

// Works in any state, also with nothing playing. The timer goes first, then the device, and the
// sample data last, so that the device is closed before the bytes it was fed from are unlocked or
// freed.
void SoundPlayer::Close() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    if (device_) {
        device_->Close();
        device_.reset();
    }
    Release();
}

void SoundPlayer::Release() {
    if (data_) {
        UnlockHandle(data_);
        if (!keep_) FreeHandle(&data_);
    }
    data_ = 0;
    keep_ = false;
    samples_ = nullptr;
    length_ = written_ = 0;
    // One rather than zero, since Feed divides by it.
    frameBytes_ = 1;
    done_ = false;
}

void SoundPlayer::OnMessage(UINT code, WPARAM, LPARAM) {
    if (code == kSoundDoneMessage) {
        // The message is posted, so another sound may have started before it arrives. That sound
        // has done_ false and is not cut off.
        if (device_ && done_) Close();
    } else if (code == WM_DESTROY) {
        Stop();
    }
}

// ---- entry points

void PlaySoundOrBeep(int32_t id) {
    if (!PlaySoundResource(0, id, nullptr)) MessageBeep(MB_OK);
}

int PlaySoundResource(int copy, int32_t id, ConstStringPtr name) { return gSoundPlayer.Play(copy != 0, id, name); }

// A null name means stop. The answer is then 0, the same as for a sound that could not start.
int PlayOrStopNamedSound(ConstStringPtr name) {
    if (name) return PlaySoundResource(0, 0, name);
    StopSound();
    return 0;
}

int PlayNamedSound(const char* name) {
    if (!name || !*name) return 0;
    // Resource names carry their length in the first byte and have no terminator: "abc" becomes 3,
    // 'a', 'b', 'c'. Longer names are cut to 255 bytes, which fills the buffer exactly.
    unsigned char pname[256];
    const size_t length = std::min<size_t>(std::strlen(name), 255);
    pname[0] = static_cast<unsigned char>(length);
    std::memcpy(pname + 1, name, length);
    return PlaySoundResource(0, 0, pname);
}

void StopSound() { gSoundPlayer.Stop(); }
bool IsSoundPlaying() { return gSoundPlayer.IsPlaying(); }
void CloseSound() { gSoundPlayer.Close(); }
void OnSoundMessage(UINT code, WPARAM wParam, LPARAM lParam) { gSoundPlayer.OnMessage(code, wParam, lParam); }

LRESULT SoundWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Other messages are ignored, and the answer is 0 in every case.
    if (message == WM_DESTROY || message == kSoundDoneMessage) OnSoundMessage(message, wParam, lParam);
    return 0;
}

void SetSoundNotifyWindow(HWND window) { gNotifyWindow = window; }

// Connects the player to the window code: the message procedure brings back the done message and
// the window's destruction, and the title procedure plays sounds by name. The URL opener is set
// here as well.
void InstallSoundHooks() {
    SetSoundMessageProc(&SoundWindowMessage);
    SetTitleSoundProc(&TitleSound);
    SetUrlOpener(&ZWOpenURL);
}
