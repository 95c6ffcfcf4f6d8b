// The sound player: what it hands the device for each format, one sound at a time, the done
// message through the frame window, the beep when nothing can play, refused resources, the title
// sound of windows, and the program's own sounds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "files/resources/module_res_file.h"
#include "graphics/sound_player.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/memhandle.h"
#include "support/sound_test_support.h"
#include "windows/application.h"
#include "windows/wind.h"
#include "windows_fixture.h"

using namespace soundtest;

namespace {

using Calls = std::vector<std::string>;

// Fixture for the sound tests. SetUp leaves no device named in the environment and installs the
// test hooks; TearDown stops whatever is still playing. Tests that need the done message to travel
// through a real window call StartApp first.
class SoundPlayer : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        unsetenv("QN_SOUND_DEVICE");
        InstallSoundHooks();
    }
    void TearDown() override {
        // The sound stops while the application and its frame window still exist, and the notify
        // window is cleared before the delete, so the player does not keep the handle of a
        // destroyed window.
        StopSound();
        SetSoundNotifyWindow(nullptr);
        delete app_;
        app_ = nullptr;
        WindowsTest::TearDown();
    }
    // An application with its frame window, which hands the sound messages on.
    void StartApp() {
        app_ = new CApplication();
        ASSERT_EQ(app_->Start(false), 0);
        qnui::PumpMessages();
        ASSERT_NE(gFrameWindowHandle, nullptr);
    }
    // Runs the loop for `ms` of the fake clock, 20 ms at a time.
    void RunLoop(int ms) {
        for (int t = 0; t < ms; t += 20) {
            qnui::AdvanceFakeTime(20);
            qnui::PumpMessages();
        }
    }
    CApplication* app_ = nullptr;
};

TEST_F(SoundPlayer, SampledSoundPlaysItsCountOfBytesFromOffset42AtItsRate) {
    RecordingScope scope;
    const std::string samples = Ramp(1150);
    // Bytes after the counted samples are not played.
    scope.resources.Put(kSnd, 40, SampledSound(samples, 11127 << 16, 1150) + std::string(30, '\x7F'));
    ASSERT_EQ(PlaySoundResource(0, 40, nullptr), 1);
    EXPECT_EQ(scope.recording.calls, (Calls{"open 8/1/11127"}));
    EXPECT_EQ(scope.recording.format, (SoundFormat{8, 1, 11127}));
    EXPECT_EQ(std::string(scope.recording.bytes.begin(), scope.recording.bytes.end()), samples);
}

TEST_F(SoundPlayer, RatesTakeTheHighSixteenBitsUnsigned) {
    struct Case {
        uint32_t field;
        uint32_t rate;
    };
    // The expected rate is field >> 16: 0xAC44 is 44100, and 0x2B11FFFF gives 0x2B11 = 11025, so
    // the low half is dropped and not rounded up. 0x80000000 gives 32768 only as an unsigned
    // number; as a signed one it would come out negative. The last case is the smallest rate above
    // the refused 0.
    for (const Case& c : {Case{0xAC440000u, 44100}, Case{0x80000000u, 32768}, Case{0x2B11FFFFu, 11025},
                          Case{0x00010000u, 1}}) {
        RecordingScope scope;
        scope.resources.Put(kSnd, 41, SampledSound(Ramp(10), c.field, 10));
        ASSERT_EQ(PlaySoundResource(0, 41, nullptr), 1) << std::hex << c.field;
        EXPECT_EQ(scope.recording.format.rate, c.rate) << std::hex << c.field;
    }
}

TEST_F(SoundPlayer, WaveHandsOverItsDataPayloadInItsFormat) {
    struct Case {
        int channels;
        uint32_t rate;
        int bits;
        uint32_t formatSize;
    };
    // The 400 payload bytes are whole frames in each case: 100 of 4 bytes, 400 of 1, and 200 of 2.
    // The rates 8000 and 192000 are the two ends of the accepted range; the refusal test tries
    // 7999 and 192001.
    for (const Case& c : {Case{2, 22050, 16, 16}, Case{1, 8000, 8, 16}, Case{2, 192000, 8, 18}}) {
        RecordingScope scope;
        const std::string payload = Ramp(400);
        std::string wave = Wave(c.channels, c.rate, c.bits, "", c.formatSize);
        if (c.formatSize > 16) {
            // A longer format block: its extra bytes come before "data".
            wave = Wave(c.channels, c.rate, c.bits, payload, c.formatSize);
            // Offset 36 is where the sixteen ordinary format bytes end: 12 bytes of RIFF header, 8
            // of chunk header, then 16. With a format size of 18, two zero bytes go in there and
            // move the payload from offset 44 to 46, so a reader that assumed a fixed 44 would
            // fail the comparison below.
            wave.insert(20 + 16, std::string(c.formatSize - 16, '\0'));
        } else {
            wave = Wave(c.channels, c.rate, c.bits, payload);
        }
        scope.resources.Put(kWave, 42, wave);
        ASSERT_EQ(PlaySoundResource(0, 42, nullptr), 1) << c.rate;
        EXPECT_EQ(scope.recording.format, (SoundFormat{c.bits, c.channels, c.rate}));
        EXPECT_EQ(std::string(scope.recording.bytes.begin(), scope.recording.bytes.end()), payload) << c.rate;
    }
}

TEST_F(SoundPlayer, SampledSoundIsLookedUpBeforeWave) {
    RecordingScope scope;
    scope.resources.Put(kWave, 43, Wave(1, 8000, 8, Ramp(8)));
    // SampledSound with two arguments takes the plain rate, as the 11025 expected below shows; the
    // longer calls in other tests pass the raw field with the rate in its high half.
    scope.resources.Put(kSnd, 43, SampledSound(Ramp(8), 11025));
    ASSERT_EQ(PlaySoundResource(0, 43, nullptr), 1);
    EXPECT_EQ(scope.recording.format.rate, 11025u);
}

TEST_F(SoundPlayer, ASecondSoundStopsTheFirstBeforeItOpens) {
    RecordingScope scope;
    scope.recording.takeLimit = 100;  // the first sound is still playing
    scope.resources.Put(kSnd, 44, SampledSound(Ramp(1000), 11025));
    scope.resources.Put(kSnd, 45, SampledSound(Ramp(1000), 22050));
    ASSERT_EQ(PlaySoundResource(0, 44, nullptr), 1);
    ASSERT_TRUE(IsSoundPlaying());
    ASSERT_EQ(PlaySoundResource(0, 45, nullptr), 1);
    // The first device is stopped and closed before the second opens, so the two are not open at
    // once. The "stop" marks a sound that was cut off; one that ends by itself records just
    // "close".
    EXPECT_EQ(scope.recording.calls, (Calls{"open 8/1/11025", "stop", "close", "open 8/1/22050"}));
    EXPECT_TRUE(IsSoundPlaying());
}

TEST_F(SoundPlayer, PlaysUntilEveryFrameIsHeardThenTheFramesDoneMessageCloses) {
    StartApp();
    RecordingScope scope;
    scope.recording.takeLimit = 300;
    scope.resources.Put(kSnd, 46, SampledSound(Ramp(1000), 11025));
    std::vector<UINT> frameMessages;
    const HWND frame = gFrameWindowHandle;
    qnui::SetMessageSpy([&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (hwnd == frame && message == kSoundDoneMessage) frameMessages.push_back(message);
    });
    ASSERT_EQ(PlaySoundResource(0, 46, nullptr), 1);
    EXPECT_EQ(scope.recording.bytes.size(), 300u);  // what the device took at once
    RunLoop(200);
    EXPECT_EQ(scope.recording.bytes.size(), 1000u);  // the rest came from the timer
    EXPECT_TRUE(IsSoundPlaying());                  // but nothing has been heard yet
    // At eight bits and one channel a frame is one byte, so 999 of the 1000 frames leave a single
    // one unheard, and the sound must still count as playing.
    scope.recording.Play(999);
    RunLoop(100);
    EXPECT_TRUE(IsSoundPlaying());
    EXPECT_TRUE(frameMessages.empty());
    scope.recording.Play(1);
    RunLoop(100);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(frameMessages, (std::vector<UINT>{kSoundDoneMessage}));
    EXPECT_EQ(scope.recording.calls, (Calls{"open 8/1/11025", "close"}));
    // The spy holds references to locals of this test, so it has to be removed before they go out
    // of scope.
    qnui::SetMessageSpy(nullptr);
}

TEST_F(SoundPlayer, ADoneMessageBeforeTheEndChangesNothing) {
    StartApp();
    RecordingScope scope;
    scope.resources.Put(kSnd, 47, SampledSound(Ramp(500), 11025));
    ASSERT_EQ(PlaySoundResource(0, 47, nullptr), 1);
    // Play has not been called, so no frame has been heard. The done message is tried through the
    // frame window and straight into OnSoundMessage; on both routes the player must go by what was
    // heard and not by the message.
    SendMessageW(gFrameWindowHandle, kSoundDoneMessage, 1, 0);
    OnSoundMessage(kSoundDoneMessage, 1, 0);
    SendMessageW(gFrameWindowHandle, 955, 0, 0);  // other completion messages are ignored
    EXPECT_TRUE(IsSoundPlaying());
    EXPECT_EQ(scope.recording.calls, (Calls{"open 8/1/11025"}));
    // Code 2 stops at once.
    OnSoundMessage(2, 0, 0);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(scope.recording.calls, (Calls{"open 8/1/11025", "stop", "close"}));
}

TEST_F(SoundPlayer, TheFrameWindowsDestructionStopsTheSound) {
    StartApp();
    RecordingScope scope;
    scope.resources.Put(kSnd, 48, SampledSound(Ramp(500), 11025));
    ASSERT_EQ(PlaySoundResource(0, 48, nullptr), 1);
    // The loop is not run before the checks, so the stop has to happen during the destruction
    // itself and cannot depend on a queued message.
    DestroyWindow(gFrameWindowHandle);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(scope.recording.calls, (Calls{"open 8/1/11025", "stop", "close"}));
}

TEST_F(SoundPlayer, ACopyIsFreedAndTheResourcesOwnDataIsKept) {
    RecordingScope scope;
    scope.resources.Put(kSnd, 49, SampledSound(Ramp(64), 11025));
    const MemHandle own = scope.resources.GetResource(kSnd, 49);
    // Counted after GetResource, so the handle of the loaded resource is already in the number and
    // the rise by one below is the player's copy.
    const uint32_t handles = GetHandleCount();
    // A first argument of 1 plays a copy, which leaves the resource unlocked; 0 plays the
    // resource's own bytes and keeps them locked until the sound stops.
    ASSERT_EQ(PlaySoundResource(1, 49, nullptr), 1);
    EXPECT_EQ(GetHandleCount(), handles + 1);  // the copy
    EXPECT_FALSE(IsHandleLocked(own));
    StopSound();
    EXPECT_EQ(GetHandleCount(), handles);
    ASSERT_EQ(PlaySoundResource(0, 49, nullptr), 1);
    EXPECT_TRUE(IsHandleLocked(own));  // played in place
    // Replaying the same resource has to give up the first lock and take a new one. If the two did
    // not balance, the handle would stay locked after the single StopSound below.
    ASSERT_EQ(PlaySoundResource(0, 49, nullptr), 1);
    EXPECT_TRUE(IsHandleLocked(own));  // and again, over itself
    StopSound();
    EXPECT_FALSE(IsHandleLocked(own));
    EXPECT_EQ(GetHandleLength(own), 42u + 64u);  // and kept
}

TEST_F(SoundPlayer, NamedSoundsPlayByNameAndNoNameStops) {
    RecordingScope scope;
    scope.resources.Put(kSnd, 50, SampledSound(Ramp(64), 16000), "Bell");
    // Names are a length byte followed by the characters. The literal is split because \x takes in
    // every hex digit that follows: in "\x04Bell" the B and the e would become part of the escape.
    const unsigned char bell[] = "\x04" "Bell";
    const unsigned char other[] = "\x05" "Other";
    EXPECT_EQ(PlayOrStopNamedSound(other), 0);
    ASSERT_EQ(PlayOrStopNamedSound(bell), 1);
    EXPECT_EQ(scope.recording.format.rate, 16000u);
    // Here 0 does not mean failure: a null name stops the sound that is playing and starts none.
    EXPECT_EQ(PlayOrStopNamedSound(nullptr), 0);
    EXPECT_FALSE(IsSoundPlaying());
}

TEST_F(SoundPlayer, WithoutADeviceEverySoundBeeps) {
    // Headless, no device named and no test factory: nothing can play.
    const unsigned before = GetBeepCount();
    EXPECT_EQ(PlaySoundResource(0, 5, nullptr), 0);
    EXPECT_EQ(GetBeepCount(), before);
    PlaySoundOrBeep(5);
    EXPECT_EQ(GetBeepCount(), before + 1);
    PlaySoundOrBeep(1);
    EXPECT_EQ(GetBeepCount(), before + 2);
}

TEST_F(SoundPlayer, AMissingResourceBeepsAndOpensNothing) {
    RecordingScope scope;
    const unsigned before = GetBeepCount();
    // The scope supplies a device, so the beep is due to the missing resource alone; the empty
    // call list shows that no device is opened for it.
    PlaySoundOrBeep(99);
    EXPECT_EQ(GetBeepCount(), before + 1);
    EXPECT_TRUE(scope.recording.calls.empty());
}

TEST_F(SoundPlayer, ADeviceThatWillNotOpenGivesZeroAndTheBeep) {
    RecordingScope scope;
    scope.recording.openError = -16;
    scope.resources.Put(kSnd, 51, SampledSound(Ramp(64), 11025));
    const unsigned before = GetBeepCount();
    PlaySoundOrBeep(51);
    EXPECT_EQ(GetBeepCount(), before + 1);
    EXPECT_FALSE(IsSoundPlaying());
    const std::vector<std::string> log = LogLines();
    bool logged = false;
    for (const std::string& line : log) logged = logged || line.find("would not open (-16)") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(SoundPlayer, BadResourcesAreRefusedWithTheBeep) {
    const uint32_t huge = 0xFFFFFFF0u;
    struct Case {
        const char* what;
        FourCC type;
        std::string bytes;
    };
    std::string sixty = SampledSound(Ramp(18), 11025 << 16, 100000);
    // The sizes of 0xFFFFFFF0 test 32-bit sums: 20 + 0xFFFFFFF0 wraps round to 4, which would seem
    // to lie inside the resource. 0x0000FFFF has a zero high half, hence rate 0. The cut header is
    // 41 of its 42 bytes. The 24-bit case has 15 bytes, five whole frames, so just the sample size
    // is at fault.
    const std::vector<Case> cases = {
        {"100,000 samples in 60 bytes", kSnd, sixty},
        {"rate 0", kSnd, SampledSound(Ramp(18), 0x0000FFFFu, 18)},
        {"encoding 1", kSnd, SampledSound(Ramp(18), 11025 << 16, 18, 1)},
        {"no samples", kSnd, SampledSound("", 11025 << 16, 0)},
        {"cut header", kSnd, SampledSound("", 11025 << 16, 0).substr(0, 41)},
        {"fmt size 0xFFFFFFF0", kWave, Wave(1, 8000, 8, Ramp(16), huge)},
        {"fmt size 8", kWave, Wave(1, 8000, 8, Ramp(16), 8)},
        {"0 channels", kWave, Wave(0, 8000, 8, Ramp(16))},
        {"3 channels", kWave, Wave(3, 8000, 8, Ramp(16))},
        {"rate 0", kWave, Wave(1, 0, 8, Ramp(16))},
        {"rate 7999", kWave, Wave(1, 7999, 8, Ramp(16))},
        {"rate 192001", kWave, Wave(1, 192001, 8, Ramp(16))},
        {"24 bits", kWave, Wave(1, 8000, 24, Ramp(15))},
        {"data beyond the end", kWave, Wave(1, 8000, 8, Ramp(16), 16, 17)},
        {"data size 0xFFFFFFF0", kWave, Wave(1, 8000, 8, Ramp(16), 16, huge)},
        {"no data chunk", kWave, Wave(1, 8000, 8, "").substr(0, 36)},
        {"no RIFF", kWave, "RIFX" + Wave(1, 8000, 8, Ramp(16)).substr(4)},
        {"nothing", kSnd, ""},
    };
    ASSERT_EQ(sixty.size(), 60u);
    for (const Case& c : cases) {
        RecordingScope scope;
        scope.resources.Put(c.type, 52, c.bytes);
        // Taken before both calls: one beep in total shows that PlaySoundResource refused silently
        // and that PlaySoundOrBeep made the sound.
        const unsigned before = GetBeepCount();
        EXPECT_EQ(PlaySoundResource(0, 52, nullptr), 0) << c.what;
        PlaySoundOrBeep(52);
        EXPECT_EQ(GetBeepCount(), before + 1) << c.what;
        EXPECT_TRUE(scope.recording.calls.empty()) << c.what;
    }
}

TEST_F(SoundPlayer, AWindowPlaysTheSoundNamedLikeItsTitleWhenShown) {
    RecordingScope scope;
    scope.resources.Put(kSnd, 53, SampledSound(Ramp(64), 12000), "Chime");
    struct Case {
        const char* title;
        bool plays;
    };
    // "Chimes" begins with the resource's name, so it would play if the comparison went only as
    // far as that name; the empty title must match nothing.
    for (const Case& c : {Case{"Chime", true}, Case{"", false}, Case{"Chimes", false}}) {
        scope.recording.calls.clear();
        auto* window = new CWind();
        RECT r{10, 10, 200, 120};
        ASSERT_EQ(window->Create(0x0100, &r, nullptr, 3001, -1, nullptr, nullptr), 0);
        unsigned char title[256] = {static_cast<unsigned char>(std::strlen(c.title))};
        std::memcpy(title + 1, c.title, title[0]);
        window->SetTitle(title);
        const unsigned before = GetBeepCount();
        window->Show();
        EXPECT_EQ(!scope.recording.calls.empty(), c.plays) << c.title;
        if (c.plays) {
            EXPECT_EQ(scope.recording.calls.front(), "open 8/1/12000");
        }
        EXPECT_EQ(GetBeepCount(), before) << c.title;  // a window without a sound is silent
        StopSound();
        window->Dispose();
    }
}

TEST_F(SoundPlayer, TheProgramsSoundsAreSampledSounds) {
    CModuleResFile* module = GetModuleResFile();
    ASSERT_NE(module, nullptr);
    module->Attach(GetProgramModule());
    CResourceFile* saved = SetResourceLink(kLinkModule, module);
    SoundRecording recording;
    // The factory refers to the local recording, so it is taken out again before the test returns.
    SetSoundDeviceFactory([&] { return std::make_unique<RecordingSoundDevice>(&recording); });
    for (int id : {1, 5, 6}) {
        const MemHandle h = GetResource(kSnd, id);
        ASSERT_NE(h, 0u) << id;
        SoundSamples samples;
        HandleLock lock(h);
        ASSERT_TRUE(ReadSampledSound(lock.as<const uint8_t>(), GetHandleLength(h), &samples)) << id;
        EXPECT_EQ(samples.format, (SoundFormat{8, 1, 11025})) << id;
        // Short: under half a second each.
        EXPECT_GT(samples.length, 1000u) << id;
        EXPECT_LT(samples.length, 11025u / 2) << id;
        recording.calls.clear();
        PlaySoundOrBeep(id);
        EXPECT_EQ(recording.calls, (Calls{"open 8/1/11025"})) << id;
        StopSound();
    }
    SetSoundDeviceFactory(nullptr);
    SetResourceLink(kLinkModule, saved);
}

// The real ALSA path without a loudspeaker: the "null" device named as the user would.
TEST_F(SoundPlayer, OnTheNullDeviceASecondLongSoundPlaysToItsEndWhileTheLoopRuns) {
    // ALSA uses up samples in real time and this loop does not advance the fake clock, so timers
    // need the real one to fall due.
    qnui::UseFakeClock(false);
    setenv("QN_SOUND_DEVICE", "null", 1);
    MemoryResources resources;
    CResourceFile* saved = SetResourceLink(kLinkSpare, &resources);
    // 11025 bytes at 11025 a second last one second; 0x80 is the middle of the unsigned eight-bit
    // range, which is silence.
    resources.Put(kSnd, 54, SampledSound(std::string(11025, '\x80'), 11025));
    ASSERT_EQ(PlaySoundResource(0, 54, nullptr), 1);
    int steps = 0;
    // The bound ends the loop if messages keep coming but the sound does not finish, so the test
    // fails instead of spinning.
    while (IsSoundPlaying() && steps < 100000) {
        ++steps;
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_GT(steps, 1);  // the loop went on while the sound played
    unsetenv("QN_SOUND_DEVICE");
    SetResourceLink(kLinkSpare, saved);
}

}  // namespace
