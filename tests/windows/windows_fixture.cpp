// Shared set-up of the windows layer's tests.
#include "support/automation_support.h"
#include "windows_fixture.h"

#include "diagnostics/base/clock.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/recent_messages.h"
#include "runtime/resource_hooks.h"
#include "windows/timer_task.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

namespace qnwtest {

// The function-local static is built on the first call, so tests and FakeListString share one map.
// Entries last until the next SetUp clears them; TearDown leaves them in place.
std::map<std::pair<int, int>, std::string>& FakeStrings() {
    static std::map<std::pair<int, int>, std::string> strings;
    return strings;
}

namespace {
// A list item no test has defined gives false and leaves *out untouched.
bool FakeListString(int16_t listId, int index, std::string* out) {
    auto it = FakeStrings().find({listId, index});
    if (it == FakeStrings().end()) return false;
    *out = it->second;
    return true;
}
// Derives the raw clock from the fake one, so both move together: a NowMs of 1000 gives 1000000.
uint64_t WindowClockMicros() { return qnui::NowMs() * 1000; }
}  // namespace

void WindowsTest::SetUp() {
    // Shutting down before the init drops any window system still up from earlier code in the same
    // process.
    ShutdownWindowSystem();
    InitWindowSystem(1280, 1024, true);
    qnui::UseFakeClock(true, 1000);
    SetRawClockSource(&WindowClockMicros);
    qntest::AnswerBoxes(nullptr);
    qnui::ClearRecordedMessageBoxes();
    FakeStrings().clear();
    ResourceHooks hooks;
    hooks.getListString = &FakeListString;
    SetResourceHooks(hooks);
    ResetEventQueue();
    SetEventQueueGrowthFailsForTest(false);
    gCurrentHandler = nullptr;
    gMenuBar = nullptr;
    gMenusUpdated = false;
    gControlDown = gShiftDown = false;
    LoadWindowPlacementsFromBytes(nullptr, 0);
    ClearRecentMessages();
    SetRecentMessageRecording(true);
}

void WindowsTest::TearDown() {
    FreeEventQueue();
    gCurrentHandler = nullptr;
    gMenuBar = nullptr;
    qntest::AnswerBoxes(nullptr);
    qnui::SetMessageSpy(nullptr);
    // Default-built hooks take FakeListString out again, so it doesn't outlive the test.
    SetResourceHooks(ResourceHooks{});
    ShutdownWindowSystem();
    gWindowTable.Clear();
    SetRawClockSource(nullptr);
    SetRecentMessageRecording(false);
}

std::vector<std::string> WindowsTest::LogLines() {
    std::vector<std::string> lines;
    uint32_t first = GetFirstKeptLineNumber();
    for (uint32_t n = first; n < first + GetKeptLineCount(); ++n)
        if (const char* line = GetRecentLine(n)) lines.emplace_back(line);
    return lines;
}

}  // namespace qnwtest
