// The sound player: plays one 'snd ' or 'WAVE' resource at a time without ever making the message
// loop wait (what the device takes now is written at once, the rest from a 20 ms timer), tells the
// frame window with message 957 once every frame has been heard, and falls back to the beep.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/sound_formats.h"
#include "platform/os/sound_device.h"
#include "platform/win_types.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"

// The done message posted to the notification window once a sound has been heard to its end.
constexpr UINT kSoundDoneMessage = 957;

class SoundPlayer {
public:
    SoundPlayer() = default;
    // Stops the sound at exit.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    int Play(bool copy, int32_t id, ConstStringPtr name);
    void Stop();
    void Close();
    bool IsPlaying() const { return device_ != nullptr && !done_; }
    void OnMessage(UINT code, WPARAM wParam, LPARAM lParam);
    // Hands the device what it takes now; once everything has been heard, tells the window.
    void Feed();

private:
    void Release();
    void Finished();

    std::unique_ptr<SoundDevice> device_;
    MemHandle data_ = 0;     // the sound data, locked while it plays
    bool keep_ = false;      // the data belongs to the resource chain and is not freed
    const uint8_t* samples_ = nullptr;
    size_t length_ = 0;      // sample bytes
    size_t written_ = 0;     // sample bytes the device has taken
    size_t frameBytes_ = 1;
    bool done_ = false;      // every frame heard; waiting for the done message
    uintptr_t timer_ = 0;
};

// The program's one player.
SoundPlayer& GetSoundPlayer();

// Plays the sound resource `id`; when it cannot, the beep.
void PlaySoundOrBeep(int32_t id);
// Plays the resource named `name` (a length-prefixed text) or, without a name, numbered `id`: of
// type 'snd ' first, then 'WAVE'. With `copy` the data is copied and the copy freed when the sound
// ends; otherwise the resource's own data is played and kept. A sound playing stops first.
// 1 when playing started; 0 when there is no device, no such resource, data that is not a sound
// this player reads, or a device error (written to the debug log).
int PlaySoundResource(int copy, int32_t id, ConstStringPtr name);
// With a name, PlaySoundResource (0, 0, name); without one, StopSound.
int PlayOrStopNamedSound(ConstStringPtr name);
// The same for a UTF-8 name (at most 255 bytes are used); an empty name plays nothing.
int PlayNamedSound(const char* name);
void StopSound();
bool IsSoundPlaying();
void CloseSound();
// 957 closes the player once the sound has been heard to its end (an earlier 957 changes
// nothing); 2 stops it; other codes do nothing.
void OnSoundMessage(UINT code, WPARAM wParam, LPARAM lParam);
// What the frame window hands on: its WM_DESTROY (stops the sound) and the multimedia completion
// messages 955 to 960 and 967 to 969 (957 as above). Gives 0.
LRESULT SoundWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Tests: the window told when a sound is done instead of the frame window (null: the frame).
// Without either, the player closes by itself once the sound is done.
void SetSoundNotifyWindow(HWND window);

// Joins the player to the windows layer (the frame's messages, the windows' title sounds) and
// installs the link opener of the application's commands 605 and 606.
void InstallSoundHooks();
