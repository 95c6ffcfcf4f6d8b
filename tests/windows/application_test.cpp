// The application: start-up, the message loop and its idle steps, the frame window, timer tasks
// and the hover help.
#include "diagnostics/base/clock.h"
#include "platform/ui/input.h"
#include "platform/ui/testhooks.h"
#include "runtime/resource_hooks.h"
#include "windows/menu_state.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Drives a whole frame application under a fake clock and records what reaches its virtual
// methods. CountingApp notes idle steps, periodic calls, commands and status texts and then passes
// them on to the base class, so the normal behaviour still runs. The fixture owns the application
// through its app pointer, and start-up must come before a test touches the frame or the current
// handler. Fake time moves when a test advances it or when the message loop waits, and timer tasks
// count it in ticks of a sixtieth of a second. Tests that make a local handler current put the
// application back before that handler is destroyed.
class CountingApp : public CFrameApplication {
public:
    int Idle() override {
        ++idles;
        return CFrameApplication::Idle();
    }
    int Periodic() override {
        ++periodics;
        return CFrameApplication::Periodic();
    }
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return CFrameApplication::DoCommand(command);
    }
    // A count above zero claims work without posting a message; at zero the base class decides
    // alone.
    bool HasPendingWork() override { return pending > 0 || CFrameApplication::HasPendingWork(); }
    void ShowStatusText(int part, ConstStringPtr text) override {
        // The text is a Pascal string: byte 0 is the length and the characters start at byte 1.
        statusTexts.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
        CFrameApplication::ShowStatusText(part, text);
    }
    std::vector<std::string> statusTexts;
    int idles = 0;
    int periodics = 0;
    int pending = 0;
    std::vector<int32_t> commands;
};

// Made the current handler by a test to count the idle calls sent to it. It does not forward them.
struct IdleCounter : RecordingHandler {
    int Idle() override {
        ++idles;
        return 0;
    }
    int idles = 0;
};

class ApplicationTest : public WindowsTest {
protected:
    // The application goes first, while the base fixture's set-up is still in place. A test that
    // deletes it earlier has to null the pointer, because it is deleted again here.
    void TearDown() override {
        delete app;
        app = nullptr;
        WindowsTest::TearDown();
    }
    void StartApp() {
        app = new CountingApp();
        ASSERT_EQ(app->Start(false), 0);
        // Handles what start-up left in the queue, so that tests counting messages or idle steps
        // begin from a settled state.
        qnui::PumpMessages();
    }
    CountingApp* app = nullptr;
};

}  // namespace

TEST_F(ApplicationTest, StartMakesTheFrameTheClientAndTheHoverHelp) {
    StartApp();
    ASSERT_NE(app->GetFrameWindow(), nullptr);
    EXPECT_EQ(gFrameWindowHandle, app->GetFrameWindow()->GetHWND());
    EXPECT_NE(gMdiClient, nullptr);
    EXPECT_NE(gHoverHelp, nullptr);
    EXPECT_EQ(gSplash, nullptr);  // no picture 999 in these resources
    EXPECT_EQ(gApplication, app);
    // the focused window is current; its chain ends at the application
    CCommandHandler* h = gCurrentHandler;
    while (h && h->GetNextHandler()) h = h->GetNextHandler();
    EXPECT_EQ(h, app);
    EXPECT_TRUE(IsWindowVisible(gFrameWindowHandle));
    EXPECT_TRUE(IsWindowAlive(app->GetFrameWindow()));
}

TEST_F(ApplicationTest, TwoHundredQuietMillisecondsGiveTenTimerMessagesAndTwoIdleStepsEach) {
    StartApp();
    int timers = 0;
    HWND frame = gFrameWindowHandle;
    // The spy refers to locals of this test, so it has to be taken out before the function
    // returns.
    qnui::SetMessageSpy([&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (hwnd == frame && message == WM_TIMER) ++timers;
    });
    uint64_t start = qnui::NowMs();
    int idlesBefore = app->idles;
    while (qnui::NowMs() < start + 200) app->RunMessageLoopStep();
    qnui::SetMessageSpy(nullptr);
    // The frame's timer fires every 20 ms, so 200 ms give 200 / 20 = 10 messages. Two idle steps
    // for each message make the 20 below.
    EXPECT_EQ(timers, 10);
    EXPECT_EQ(app->idles - idlesBefore, 20);
}

TEST_F(ApplicationTest, TimerTasksAndTheCurrentHandlersIdleRunEveryEleventhIdleStep) {
    StartApp();
    IdleCounter handler;
    handler.SetNextHandler(app);
    gCurrentHandler = &handler;
    // Construction alone puts a timer task on the schedule, so no call to schedule it follows.
    struct CountingTask : CTimerTask {
        int runs = 0;
        int32_t Run() override {
            ++runs;
            return 0;  // again one tick later
        }
    } task;
    // a fresh application: the first idle step runs both, then every 11th
    for (int i = 0; i < 23; ++i) {
        // 20 ms is longer than one tick, so the task is due again by the next step. What holds it
        // back is then the count of idle steps and not its own delay.
        qnui::AdvanceFakeTime(20);
        app->Idle();
    }
    // Steps 1, 12 and 23 reach the handler and the task, which makes three; 22 steps would give
    // only two.
    EXPECT_EQ(handler.idles, 3);
    EXPECT_EQ(task.runs, 3);
    // The handler is a local, so the global must stop pointing at it before it is destroyed.
    gCurrentHandler = app;
}

TEST_F(ApplicationTest, PeriodicRunsWhenMoreThanThirtyTicksHavePassed) {
    StartApp();
    // Lets a periodic call still due from start-up happen now, before the count is taken.
    app->Idle();
    int before = app->periodics;
    qnui::AdvanceFakeTime(500);  // 30 ticks: not more than 30
    app->Idle();
    EXPECT_EQ(app->periodics, before);
    // 517 ms in all are 31 ticks, the first whole number above 30.
    qnui::AdvanceFakeTime(17);
    app->Idle();
    EXPECT_EQ(app->periodics, before + 1);
}

TEST_F(ApplicationTest, FrameCloseDispatchesCommandOneAndTheLoopEnds) {
    StartApp();
    RecordingHandler handler;
    // The recorder notes command 1 and lets it go on to the application, which ends the loop. In
    // the next test it keeps the command and the program goes on running.
    handler.passOn = true;
    handler.SetNextHandler(app);
    gCurrentHandler = &handler;
    PostMessageW(gFrameWindowHandle, WM_CLOSE, 0, 0);
    // Returns only once the posted close has become command 1 and reached the application. If that
    // path broke, this call would not come back.
    app->Run();
    EXPECT_FALSE(app->IsRunning());
    ASSERT_FALSE(handler.commands.empty());
    EXPECT_EQ(handler.commands.front(), 1);
    EXPECT_TRUE(IsWindow(gFrameWindowHandle));  // closing asks; it does not destroy
    gCurrentHandler = app;
}

TEST_F(ApplicationTest, AHandlerTakingCommandOneKeepsTheProgramRunning) {
    StartApp();
    RecordingHandler handler;  // takes every command
    handler.SetNextHandler(app);
    gCurrentHandler = &handler;
    // Sent and not posted: the close is handled before the call returns, so the command can be
    // checked at once.
    SendMessageW(gFrameWindowHandle, WM_CLOSE, 0, 0);
    EXPECT_EQ(handler.commands, std::vector<int32_t>{1});
    // Gives the loop a message to take, so that the step need not wait for the timer.
    PostMessageW(gFrameWindowHandle, WM_USER + 5, 0, 0);
    app->RunMessageLoopStep();
    EXPECT_TRUE(app->IsRunning());
    gCurrentHandler = app;
}

TEST_F(ApplicationTest, PendingWorkMakesTheLoopPeekInsteadOfWaiting) {
    StartApp();
    app->pending = 1;
    uint64_t start = qnui::NowMs();
    int before = app->idles;
    for (int i = 0; i < 5; ++i) app->RunMessageLoopStep();
    // One idle step for each pass with work pending, against two for each timer message in the
    // quiet loop.
    EXPECT_EQ(app->idles - before, 5);
    EXPECT_EQ(qnui::NowMs(), start);  // nothing waited for the timer
    app->pending = 0;
    app->RunMessageLoopStep();  // waits: the fake clock moves on to the frame's timer
    EXPECT_GE(qnui::NowMs(), start + 20);
}

TEST_F(ApplicationTest, QueuedCommandsAreDrainedFromIdle) {
    StartApp();
    // With the application itself current, no other handler comes before it to take the queued
    // commands.
    gCurrentHandler = app;
    PostCommand(267, 0);
    PostCommand(9876, 0);
    // One idle step empties the whole queue and keeps the order of posting, 267 before 9876.
    app->Idle();
    EXPECT_EQ(app->commands, (std::vector<int32_t>{267, 9876}));
}

TEST_F(ApplicationTest, MessageHooksRedirectTheFirstMatchingMessage) {
    StartApp();
    auto* target = new RecordingWin();
    ASSERT_EQ(target->Create(nullptr, 3, 0x0500, nullptr, nullptr, false), 0);
    // The filter picks the messages to redirect. The key goes to the target although it was posted
    // to the frame.
    app->AddMessageHook(gFrameWindowHandle, target->GetHWND(),
                        [](UINT message, WPARAM, LPARAM) { return message == WM_KEYDOWN; });
    app->AddMessageHook(gFrameWindowHandle, target->GetHWND(), nullptr);  // same pair: ignored
    PostMessageW(gFrameWindowHandle, WM_KEYDOWN, VK_TAB, 0);
    app->RunMessageLoopStep();
    ASSERT_EQ(target->keys.size(), 1u);
    EXPECT_EQ(target->keys[0].second, VK_TAB);
    // The hook names the target's window, so it is removed before the target is disposed of. Left
    // in place, it would send messages to a window that is gone.
    app->RemoveMessageHook(gFrameWindowHandle, target->GetHWND());
    target->Dispose();
}

TEST_F(ApplicationTest, MdiChildOpensInsideTheClient) {
    StartApp();
    auto* child = new CWind();
    RECT empty{0, 0, 0, 0};
    ASSERT_EQ(child->Create(0x0020 | 0x0100 | 0x0001 | 0x0040, &empty, nullptr, 3001, -1, nullptr, nullptr), 0);
    EXPECT_TRUE(child->IsMdiChild());
    // The MDI client lies between the frame and its children, so this tells an MDI child from a
    // plain child of the frame.
    EXPECT_EQ(GetParent(child->GetHWND()), gMdiClient);
    EXPECT_TRUE(IsWindowAlive(child));
    child->Dispose();
}

TEST_F(ApplicationTest, FrameWithoutPlacementFillsTheWorkAreaLessTen) {
    StartApp();
    CWind* frame = app->GetFrameWindow();
    RECT area{};
    GetScreenWorkArea(&area);
    EXPECT_EQ(frame->ChosenRect().left, area.left + 10);
    // The top leaves two caption heights besides the margin of 10. With a caption of 20 and a work
    // area starting at 0 that is 2 * 20 + 10 = 50.
    EXPECT_EQ(frame->ChosenRect().top, area.top + 2 * GetSystemMetrics(SM_CYCAPTION) + 10);
    EXPECT_EQ(frame->ChosenRect().right, area.right - 10);
    EXPECT_EQ(frame->ChosenRect().bottom, area.bottom - 10);
}

// ---------------------------------------------------------------------------------------------
// Timer tasks

namespace {
// Where the order tasks note their runs; null means that nothing is noted. A test points it at a
// local vector and sets it back to null before that vector goes away.
std::vector<int>* gOrder = nullptr;
// Takes itself off the schedule when constructed, since a fresh task is due at once and the tests
// set the due times themselves. A result of 600 ticks is ten seconds, longer than these tests
// advance the clock, so a task runs once in each.
struct OrderTask : CTimerTask {
    explicit OrderTask(int n) : id(n) { Unschedule(); }
    int32_t Run() override {
        if (gOrder) gOrder->push_back(id);
        if (deleteSelf) {
            // The id is already noted, and nothing after this point reads a member.
            delete this;
            return 0;
        }
        return 600;
    }
    int id;
    bool deleteSelf = false;
};
class TimerTaskTest : public WindowsTest {};
}  // namespace

TEST_F(TimerTaskTest, TasksDueAtTheSameTickRunInTheOrderTheyWereScheduled) {
    std::vector<int> order;
    gOrder = &order;
    OrderTask a(1), b(2), c(3);
    // Scheduled first but due last, at 10 ticks against 5. The expected 1, 2, 3 therefore shows
    // that the due time decides first, and the order of scheduling only between a and b, which
    // tie.
    c.ScheduleIn(10);
    a.ScheduleIn(5);
    b.ScheduleIn(5);
    RunDueTasks();
    // No time has passed since the tasks were scheduled, so this pass finds nothing due.
    EXPECT_TRUE(order.empty());
    qnui::AdvanceFakeTime(200);  // 12 ticks
    RunDueTasks();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    gOrder = nullptr;
}

TEST_F(TimerTaskTest, ATaskThatDeletesItselfEndsThePass) {
    std::vector<int> order;
    gOrder = &order;
    // On the heap because the task deletes itself when it runs; the pointer must not be used after
    // the first pass.
    auto* first = new OrderTask(1);
    first->deleteSelf = true;
    OrderTask second(2);
    first->ScheduleIn(1);
    second.ScheduleIn(1);
    qnui::AdvanceFakeTime(100);
    RunDueTasks();
    EXPECT_EQ(order, std::vector<int>{1});
    // No time is added: the second task was due at the same tick as the first and only needed
    // another pass.
    RunDueTasks();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    gOrder = nullptr;
}

TEST_F(TimerTaskTest, AFreshTaskIsDueAtOnceAndAZeroResultRunsItOneTickLater) {
    struct Zero : CTimerTask {
        int runs = 0;
        int32_t Run() override {
            ++runs;
            return 0;
        }
    } task;
    // Nothing has been called on the task yet, so its constructor must have scheduled it.
    EXPECT_TRUE(CTimerTask::IsScheduled(&task));
    RunDueTasks();
    EXPECT_EQ(task.runs, 1);
    // Still the same tick. A zero result must not run the task again at once, or a pass could go
    // on without end.
    RunDueTasks();
    EXPECT_EQ(task.runs, 1);
    // Just over one tick, which lasts about 16.7 ms.
    qnui::AdvanceFakeTime(17);
    RunDueTasks();
    EXPECT_EQ(task.runs, 2);
}

// ---------------------------------------------------------------------------------------------
// Hover help and data items

TEST_F(ApplicationTest, DelayedHoverHelpShowsAfterItsWaitAndHidesWhenThePointerLeaves) {
    StartApp();
    auto* owner = new RecordingWin();
    RECT r{300, 300, 500, 400};
    ASSERT_EQ(owner->Create(&r, 4, 0x0100, nullptr, nullptr, false), 0);
    ShowWindow(owner->GetHWND(), SW_SHOW);
    owner->Activate();
    RECT screen{};
    owner->GetClientScreenRect(&screen);
    SetCursorPos(screen.left + 15, screen.top + 15);
    // In the owner's client coordinates, while the pointer is set in screen coordinates. The
    // pointer at 15, 15 lies inside this rectangle; at 150, 80, further down, it lies outside.
    RECT trigger{10, 10, 50, 30};
    ShowHoverHelp(owner, &trigger, "Help text", 9, screen.left + 15, screen.top + 15, true, nullptr);
    // As the checks here pair them, state 2 is the wait before the help shows, 3 is showing and 0
    // is hidden.
    EXPECT_EQ(gHoverHelp->State(), 2);
    EXPECT_FALSE(IsHoverHelpShowing());
    // Four steps of 250 ms make one second. The test asks only that the wait is over by then, not
    // for its exact length.
    for (int i = 0; i < 4; ++i) {
        qnui::AdvanceFakeTime(250);
        gHoverHelp->Tick();
    }
    EXPECT_TRUE(IsHoverHelpShowing());
    EXPECT_EQ(gHoverHelp->State(), 3);
    SetCursorPos(screen.left + 150, screen.top + 80);
    gHoverHelp->Tick();
    EXPECT_FALSE(IsHoverHelpShowing());
    EXPECT_EQ(gHoverHelp->State(), 0);
    owner->Dispose();
}

TEST_F(ApplicationTest, SplashNeedsItsPictureAndCommand133ClosesIt) {
    StartApp();
    auto* missing = new CSplashWind();
    // A failed open leaves the object with the caller, who still has to dispose of it.
    EXPECT_EQ(missing->Open(), -1);
    missing->Dispose();
    // Static, so that the hook can reach it without a capture.
    static const std::vector<uint8_t> kPicture = {0, 0, 0, 0, 0, 0, 0, 100, 0, 200, 0x11, 0x01};
    // Starts from the hooks in place and replaces only the resource look-up, so the others go on
    // working.
    ResourceHooks hooks = GetResourceHooks();
    hooks.getResource = [](FourCC type, int16_t id, std::vector<uint8_t>* out) {
        if (type != MakeFourCC('P', 'I', 'C', 'T') || id != 999) return false;
        *out = kPicture;
        return true;
    };
    SetResourceHooks(hooks);
    auto* splash = new CSplashWind();
    ASSERT_EQ(splash->Open(), 0);
    EXPECT_EQ(gSplash, splash);
    RECT client{};
    GetClientRect(splash->GetHWND(), &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    // about two seconds later it asks to be closed
    for (int i = 0; i < 130; ++i) {
        qnui::AdvanceFakeTime(17);
        RunDueTasks();
    }
    // 130 steps of 17 ms are 2210 ms, enough for the second run but not for a third.
    EXPECT_EQ(splash->Runs(), 2);
    // The task's run only asks for the closing; the idle step carries it out. The splash pointer
    // must not be used after this.
    app->Idle();
    EXPECT_EQ(gSplash, nullptr);
}

TEST(HandleDataItemTest, DeliversItsDataOnlyInItsKind) {
    MemHandle data = 0;
    ASSERT_EQ(HandleFromBytes("abc", &data, 3), 0);
    auto* item = new CHandleDataItem(&data, 10);
    // The item has taken the handle over and zeroed the caller's copy, so the bytes have one owner
    // and the test does not free them.
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(item->GetItemCount(), 1);
    EXPECT_EQ(item->HasKind(10), 1);
    EXPECT_EQ(item->HasKind(24), 0);
    EXPECT_EQ(item->HasData(0), 1);
    EXPECT_EQ(item->HasData(1), 0);
    // The errors tell the causes apart: 6005 for an index past the single item, 6004 for a kind it
    // does not hold, and 6001, further down, for an item without data.
    EXPECT_EQ(item->GetData(1, 0, 10), 6005);
    EXPECT_EQ(item->GetData(0, 0, 24), 6004);
    // Without an output handle the call still succeeds, so it can be used to ask whether the data
    // is there.
    EXPECT_EQ(item->GetData(0, 0, 10), 0);
    MemHandle out = AllocHandle(1);
    ASSERT_EQ(item->GetData(0, out, 10), 0);
    // The handle was allocated with 1 byte and now has 3: the call resizes the caller's handle,
    // which stays the caller's to free.
    EXPECT_EQ(GetHandleLength(out), 3u);
    FreeHandle(&out);
    DragItemInfo info;
    EXPECT_EQ(item->GetItemInfo(0, nullptr, &info), 0);
    EXPECT_EQ(info.dataType, 10);
    EXPECT_EQ(item->GetItemInfo(1, nullptr, &info), 6005);
    EXPECT_EQ(item->GetItemInfo(0, "x", &info), 6004);
    item->Dispose();
    MemHandle none = 0;
    CHandleDataItem empty(&none, 10);
    EXPECT_EQ(empty.GetData(0, 0, 10), 6001);
    // With no data, even the kind the item was made with is denied.
    EXPECT_EQ(empty.HasKind(10), 0);
}

// ---------------------------------------------------------------------------------------------
// The settings document

#include "files/resources/resource_file.h"
#include "support/test_support.h"

TEST_F(ApplicationTest, SettingsDocumentIsCreatedAndKeepsBarStatesAndPlacements) {
    qntest::PrivateHome home;
    // Names the settings file, as the check for QN Test.qnd shows, so it has to be set before the
    // application starts.
    FakeStrings()[{161, 2}] = "QN Test";
    app = new CountingApp();
    // Starts with true, unlike the fixture's own helper, so that the settings document is opened.
    ASSERT_EQ(app->Start(true), 0);
    ASSERT_NE(gSettingsDocument, nullptr);
    EXPECT_TRUE(qntest::FileExists(home.configDir() + "/QN Test.qnd"));

    uint8_t barRecord[24] = {0x8F, 0x02, 0, 0, 0, 1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(app->SaveBarState(barRecord));
    // Only the leading bytes are filled in. They are enough to find the saved record, and the load
    // supplies the rest. The record below with a different first byte was not saved, so its load
    // fails.
    uint8_t back[24] = {0x8F, 0x02, 0, 0};
    ASSERT_TRUE(app->LoadBarState(back));
    EXPECT_EQ(memcmp(barRecord, back, 24), 0);
    uint8_t other[24] = {0x90, 0x02, 0, 0};
    EXPECT_FALSE(app->LoadBarState(other));

    // a placement for the frame, as a stored resource
    const uint8_t entry[18] = {0x7D, 0x00, 0, 0, 0x00, 0x64, 0x00, 0x32, 0x01, 0x90, 0x02, 0x58, 0, 0, 0, 0, 0, 0};
    MemHandle handle = 0;
    ASSERT_EQ(HandleFromBytes(entry, &handle, sizeof entry), 0);
    ASSERT_EQ(gSettingsDocument->AddResource(handle, MakeFourCC('W', 'p', 'l', 'a'), 129, nullptr), 0);
    // Writes the document out, so that the second application can read the placement from the
    // file.
    ASSERT_EQ(gSettingsDocument->UpdateFile(), 0);
    // With the first application gone, the second has to get the bar state and the placement from
    // the stored settings. The pointer is nulled so that a failure before the next one is made
    // cannot cause a second delete.
    delete app;
    app = nullptr;

    app = new CountingApp();
    ASSERT_EQ(app->Start(true), 0);
    const RECT& chosen = app->GetFrameWindow()->ChosenRect();
    EXPECT_EQ(chosen.left, 50);
    EXPECT_EQ(chosen.top, 100);
    EXPECT_EQ(chosen.right, 600);
    EXPECT_EQ(chosen.bottom, 400);
    uint8_t again[24] = {0x8F, 0x02, 0, 0};
    EXPECT_TRUE(app->LoadBarState(again));
}

TEST_F(ApplicationTest, BarListGivesUniqueIdsAndRefreshesFromTheCommandTable) {
    StartApp();
    struct Bar : BarSlot {
        void RefreshButtons(CMenuBar* state) override {
            ++refreshes;
            // A missing command table counts as not enabled.
            enabled1 = state && state->IsItemEnabled(1);
        }
        int refreshes = 0;
        bool enabled1 = false;
    };
    auto* a = new Bar();
    // The id has to be in the slot before it is added, because the list finds bars by it.
    a->barId = app->GetNextBarId();
    ASSERT_EQ(app->AddBar(a), 1);
    auto* b = new Bar();
    b->barId = app->GetNextBarId();
    ASSERT_EQ(app->AddBar(b), 1);
    EXPECT_NE(a->barId, b->barId);
    EXPECT_EQ(app->FindBar(b->barId), b);
    EXPECT_EQ(app->AddBar(nullptr), 0);
    gCurrentHandler = app;
    app->RefreshBars();
    EXPECT_EQ(a->refreshes, 1);
    EXPECT_TRUE(a->enabled1);  // the application enables command 1
    // Copied out first, since the slot is not read again once its bar is removed.
    int32_t removedId = a->barId;
    app->RemoveBar(removedId);
    EXPECT_EQ(app->FindBar(removedId), nullptr);
    int32_t next = app->GetNextBarId();
    auto* c = new Bar();
    c->barId = next;
    app->AddBar(c);
    EXPECT_EQ(app->GetNextBarId(), next + 1);  // removing never lowers it
}

TEST_F(ApplicationTest, LinkCommandsHandTheEventTextToTheOpener) {
    StartApp();
    // Static because the opener below has no capture to reach a local with. It is cleared because
    // a static keeps its text when the test is repeated in one process.
    static std::string opened;
    opened.clear();
    SetUrlOpener([](const char* url) -> StatusCode {
        opened = url;
        return 0;
    });
    gCurrentHandler = app;
    // Only the address is posted, as an integer, and it is read later in the idle step, so the
    // text must still exist then.
    static const char kLink[] = "https://example.org/report";
    PostCommand(605, reinterpret_cast<intptr_t>(kLink));
    app->Idle();
    EXPECT_EQ(opened, kLink);
    // The opener was set for the whole program, so it is taken out again before the next test.
    SetUrlOpener(nullptr);
}

#include "runtime/status_text.h"
#include "windows/windows_setup.h"

TEST_F(ApplicationTest, RuntimeStatusReportsReachTheStatusLine) {
    StartApp();
    // Links the runtime's status reports to the window layer; the report on the next line then
    // arrives at the application as a Pascal string.
    InstallWindowLayerHooks();
    ReportStatus(0, 0, 0, "%d files read", 3);
    ASSERT_EQ(app->statusTexts.size(), 1u);
    EXPECT_EQ(app->statusTexts[0], "3 files read");
}
