// The scheduled task's status read on a thread of its own while the main window is made: the
// window does not wait for it, an idle step puts it into the settings once it has come, and a run
// past its reading, a load and the Settings window wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/task_status_query.h"
#include "data/task_scheduler.h"
#include "engine_fixture.h"

namespace {

using namespace std::chrono_literals;

// The hook's reading waits until the test lets it answer (5 s at the most, so that a fault fails
// the test instead of hanging it).
std::atomic<bool> gRelease{false};
std::atomic<bool> gAnswered{false};
std::atomic<uint32_t> gStatus{kTaskReady};
std::thread::id gReaderThread;

uint32_t GatedStatus(CVozevevaApp&) {
    gReaderThread = std::this_thread::get_id();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!gRelease.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    gAnswered.store(true);
    return gStatus.load();
}

void AwaitAnswer() {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!gAnswered.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
}

class TaskStatusQuery : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gRelease = false;
        gAnswered = false;
        gStatus = kTaskReady;
        gReaderThread = {};
        EngineHooks hooks;
        hooks.getScheduledTaskStatus = &GatedStatus;
        SetEngineHooks(hooks);
        GetPreferences().SetInt(pref::TaskScheduler, 7);
        GetPreferences().SetByte(pref::TaskExists, 7);
    }
    void TearDown() override {
        gRelease = true;
        EngineTest::TearDown();
    }
    // Lets the reading answer after a while, from another thread: what waits for it then returns.
    std::thread ReleaseLater() {
        return std::thread([] {
            std::this_thread::sleep_for(30ms);
            gRelease = true;
        });
    }
};

TEST(TaskStatusQueryAlone, AnswersOnItsOwnThreadAndTakeWaitsForIt) {
    std::atomic<bool> go{false};
    std::thread::id reader;
    CTaskStatusQuery query([&] {
        reader = std::this_thread::get_id();
        while (!go.load()) std::this_thread::sleep_for(1ms);
        return kTaskDisabled;
    });
    EXPECT_FALSE(query.Answered());
    std::thread later([&] {
        std::this_thread::sleep_for(20ms);
        go = true;
    });
    EXPECT_EQ(query.Take(), kTaskDisabled);
    EXPECT_TRUE(query.Answered());
    EXPECT_NE(reader, std::this_thread::get_id());
    later.join();
}

TEST_F(TaskStatusQuery, TheMainWindowIsMadeWithoutWaitingAndAnIdleStepAppliesTheAnswer) {
    app_.DoCommand(2);
    EXPECT_FALSE(gAnswered.load()) << "the window's making waited for the status";
    app_.RunStep();
    EXPECT_EQ(GetPreferences().GetInt(pref::TaskScheduler), 7) << "an idle step waited for the status";
    gRelease = true;
    AwaitAnswer();
    EXPECT_NE(gReaderThread, std::this_thread::get_id());
    // The answer is put to use by the next step after it came.
    for (int i = 0; i < 1000 && GetPreferences().GetInt(pref::TaskScheduler) == 7; ++i) {
        std::this_thread::sleep_for(1ms);
        app_.RunStep();
    }
    EXPECT_EQ(GetPreferences().GetInt(pref::TaskScheduler), 1);
    EXPECT_EQ(GetPreferences().GetByte(pref::TaskExists), 7);
}

TEST_F(TaskStatusQuery, TheAnswerSetsWhatTheReadingOnThisThreadSet) {
    struct Case {
        uint32_t status;
        int32_t taskScheduler;
        uint8_t taskExists, startedByTask;
        bool runPosted;
    };
    const Case cases[] = {
        {kTaskReady, 1, 7, 0, false},   {kTaskHasNotRun, 1, 7, 0, false}, {kTaskDisabled, 0, 7, 0, false},
        {kTaskRunning, 1, 7, 1, true}, {1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        GetPreferences().SetInt(pref::TaskScheduler, 7);
        GetPreferences().SetByte(pref::TaskExists, 7);
        GetPreferences().SetByte(pref::StartedByTask, 0);
        gStatus = c.status;
        gRelease = true;
        // The Settings window shows what the status set: opening it waits for the answer.
        app_.DoCommand(2);
        app_.DoCommand(16);
        EXPECT_EQ(GetPreferences().GetInt(pref::TaskScheduler), c.taskScheduler);
        EXPECT_EQ(GetPreferences().GetByte(pref::TaskExists), c.taskExists);
        EXPECT_EQ(GetPreferences().GetByte(pref::StartedByTask), c.startedByTask);
        EXPECT_EQ(app_.HasRunWork(), c.runPosted) << "a running task starts a run";
        while (app_.HasRunWork()) app_.RunStep();
    }
}

TEST_F(TaskStatusQuery, ARunPastItsReadingWaitsForTheAnswer) {
    app_.DoCommand(2);
    // A saved analysis holds the settings the status changes: its save waits for the status.
    app_.SetState(kStateSaving);
    std::thread later = ReleaseLater();
    app_.RunStep();
    EXPECT_TRUE(gAnswered.load());
    EXPECT_EQ(GetPreferences().GetInt(pref::TaskScheduler), 1);
    later.join();
}

TEST_F(TaskStatusQuery, TheSettingsWindowWaitsForTheAnswer) {
    app_.DoCommand(2);
    std::thread later = ReleaseLater();
    app_.DoCommand(16);
    EXPECT_TRUE(gAnswered.load());
    EXPECT_EQ(GetPreferences().GetInt(pref::TaskScheduler), 1);
    later.join();
}

}  // namespace
