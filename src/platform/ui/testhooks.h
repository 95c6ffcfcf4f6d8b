// Test hooks of the window system: a fake clock for ticks, message times and timers; input
// injection through the same path as the display's input; a scripted pointer and key state for
// loops that poll "while the button is down"; the message boxes asked and a dialog answer hook.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/automation.h"
#include "platform/ui/messages.h"

namespace qnui {

// ---- Clock. While the fake clock is on, GetTickCount, message times and timers follow it, and a
// wait with nothing to do moves the fake time on to the next timer instead of sleeping.
void UseFakeClock(bool on, uint64_t startMs = 0);
bool IsFakeClock();
void SetFakeTime(uint64_t ms);
void AdvanceFakeTime(uint64_t ms);
uint64_t NowMs();  // the clock in force
// A wait of the program's own: it sleeps on the real clock; the fake clock, while on, is moved on
// by the wait instead (nothing else would move it while the wait goes on).
void SleepMicros(uint64_t micros);
// Takes time from another clock (milliseconds, never going back), so that the window system and
// the program's own clock agree: the layer above both installs it at start-up. Null returns to
// the window system's own monotonic clock. The fake clock above still wins while it is on.
void SetTimeSourceMs(uint64_t (*source)());

// ---- Input injection (screen coordinates). Buttons: 0 left, 1 right, 2 middle.
void InjectMouseMove(int x, int y);
void InjectMouseButton(int button, bool down, int x, int y);
void InjectClick(int x, int y, int button = 0);  // down and up at one point
// A left click in the middle of a window as the pointer gives it (answers typed for scripts press
// their dialog's OK this way, through the path a user's click takes).
void InjectClickOn(HWND window);
void InjectWheel(int delta, int x, int y);
// vk: a virtual key; ch: the character it types (0 for none).
void InjectKey(int vk, bool down, char32_t ch = 0);
void InjectKeyPress(int vk, char32_t ch = 0);  // down and up
// Sets the modifier state that injected events carry (and GetAsyncKeyState reports).
void SetInjectedModifiers(bool shift, bool control, bool alt);

// ---- Scripted pointer for polling loops. Each step holds for `polls` reads of the pointer or
// button state (GetAsyncKeyState, GetKeyState of a button, GetCursorPos); after the last step the
// script ends and the state stays as the last step left it. Reading advances the fake clock by
// msPerPoll when the fake clock is on.
struct PointerStep {
    int x = 0;
    int y = 0;
    bool left = false;
    bool right = false;
    int polls = 1;
};
void ScriptPointer(const std::vector<PointerStep>& steps, unsigned msPerPoll = 10);
bool PointerScriptActive();
// How many reads of the pointer or button state were made to wait because a loop polled an
// unchanging pointer in quick succession (since the window system started).
uint64_t PointerPollWaits();

// ---- Answers. The message boxes asked, in order (answered by the automation interface's
// answerBox, automation.h).
const std::vector<BoxRequest>& RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

// Dialog answer hook shared by the dialogs added later (file, colour, font): kind names the dialog,
// the hook fills `answer` and gives true for OK.
using DialogAnswerHook = std::function<bool(const std::string& kind, const std::string& request,
                                            std::string* answer)>;
void SetDialogHook(DialogAnswerHook hook);
bool AskDialogHook(const std::string& kind, const std::string& request, std::string* answer,
                   bool* handled);

// ---- Runs every message that is waiting now (posted, input, paint, due timers) without
// waiting for more; gives how many were dispatched. Stops after `max` messages.
int PumpMessages(int max = 100000);

// ---- Message spy: every message delivered to a window procedure (sent or dispatched) is
// reported, for tests that check orders.
using MessageSpy = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void SetMessageSpy(MessageSpy spy);

}  // namespace qnui
