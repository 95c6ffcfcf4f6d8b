// The report window registry (kept by serial) and the parked windows that command 8000 deletes.
#include <gtest/gtest.h>

#include "viewer/report_registry.h"
#include "windows/command_handler.h"
#include "windows/form_wind.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Gives each test a started application that has already handled command 133, plus a list of the
// windows it made. Each window is remembered as address and serial together, so the teardown and
// Alive can still ask about one that a test has already disposed.
class ReportRegistry : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        app = new CFrameApplication();
        ASSERT_EQ(app->Start(false), 0);
        app->DoCommand(133);
    }
    void TearDown() override {
        // The order counts: parked windows go first, then what still resolves from the list, then
        // the registry is emptied. The drain handles a closing event that is still queued while
        // the application exists.
        DeleteParkedReportWindows();
        for (const HandlerRef& ref : made)
            if (CCommandHandler* h = ResolveHandlerRef(ref)) h->Dispose();
        CloseAllReportWindows();
        DrainEventQueue();
        delete app;
        WindowsTest::TearDown();
    }
    // A window without a template: it exists, unshown.
    CFormWind* NewWindow() {
        auto* w = new CFormWind();
        w->Open(1);
        made.push_back(MakeHandlerRef(w));
        return w;
    }
    // The pointer may be dangling here, so it serves as an address and the serial has to be read
    // while the window is still alive.
    bool Alive(CFormWind* w, uint64_t serial) { return ResolveHandlerRef(HandlerRef{w, serial}) != nullptr; }
    CFrameApplication* app = nullptr;
    std::vector<HandlerRef> made;
};

TEST_F(ReportRegistry, CloseAllClosesEveryRegisteredWindowAtTheNextIdleStep) {
    CFormWind* a = NewWindow();
    CFormWind* b = NewWindow();
    const uint64_t sa = a->Serial(), sb = b->Serial();
    RegisterReportWindow(a);
    RegisterReportWindow(b);
    RegisterReportWindow(a);  // a second registration changes nothing
    EXPECT_EQ(RegisteredReportWindowCount(), 2u);
    CloseAllReportWindows();
    EXPECT_EQ(RegisteredReportWindowCount(), 0u);
    // Closing is deferred: the registry is empty at once, but both windows live until the queue is
    // drained.
    EXPECT_TRUE(Alive(a, sa));
    EXPECT_TRUE(Alive(b, sb));
    // One event covers both windows.
    EXPECT_EQ(EventQueueCount(), 1);
    DrainEventQueue();
    EXPECT_FALSE(Alive(a, sa));
    EXPECT_FALSE(Alive(b, sb));
}

TEST_F(ReportRegistry, CloseAllWithNothingRegisteredPostsNothing) {
    NewWindow();
    CloseAllReportWindows();
    EXPECT_EQ(EventQueueCount(), 0);
}

TEST_F(ReportRegistry, AClosingLostWithTheWindowSystemDoesNotStopTheNextOne) {
    // The window system ends with the closing event still queued: its windows go with it.
    CFormWind* a = NewWindow();
    RegisterReportWindow(a);
    CloseAllReportWindows();
    ASSERT_EQ(EventQueueCount(), 1);
    ResetEventQueue();
    // The queue reset threw the closing event away, so this window has to be disposed by hand.
    a->Dispose();
    // The next session's windows still close when asked.
    CFormWind* b = NewWindow();
    const uint64_t sb = b->Serial();
    RegisterReportWindow(b);
    CloseAllReportWindows();
    // A count of 1 shows that the second request posts its own event, although the first one was
    // never handled.
    EXPECT_EQ(EventQueueCount(), 1);
    DrainEventQueue();
    EXPECT_FALSE(Alive(b, sb));
}

TEST_F(ReportRegistry, UnregisterRemovesOnlyThatWindow) {
    CFormWind* a = NewWindow();
    CFormWind* b = NewWindow();
    RegisterReportWindow(a);
    RegisterReportWindow(b);
    UnregisterReportWindow(a);
    // Removing a window that is no longer registered changes nothing.
    UnregisterReportWindow(a);
    EXPECT_FALSE(IsReportWindowRegistered(a));
    EXPECT_TRUE(IsReportWindowRegistered(b));
    // Null is ignored in both directions, so the count stays at 1, which is b.
    UnregisterReportWindow(nullptr);
    RegisterReportWindow(nullptr);
    EXPECT_EQ(RegisteredReportWindowCount(), 1u);
}

TEST_F(ReportRegistry, AWindowClosedBeforeTheEventClosesNoOtherWindow) {
    CFormWind* a = NewWindow();
    CFormWind* other = NewWindow();
    const uint64_t so = other->Serial();
    RegisterReportWindow(a);
    CloseAllReportWindows();
    a->Dispose();
    // The current handler is another window: the close must not reach it.
    gCurrentHandler = other;
    DrainEventQueue();
    // Cleared before the teardown disposes the window it points to.
    gCurrentHandler = nullptr;
    EXPECT_TRUE(Alive(other, so));
}

TEST_F(ReportRegistry, AWindowClosedWithoutUnregisteringIsNotClosedAgain) {
    // A window made later may take the dead one's address: only the serial tells them apart.
    CFormWind* a = NewWindow();
    RegisterReportWindow(a);
    a->Dispose();
    CloseAllReportWindows();
    // The registration outlived its window, and with no live window left to close no event is
    // posted.
    EXPECT_EQ(EventQueueCount(), 0);
}

TEST_F(ReportRegistry, EveryParkedWindowIsDeletedByOneCommand) {
    CFormWind* a = NewWindow();
    CFormWind* b = NewWindow();
    CFormWind* c = NewWindow();
    const uint64_t sa = a->Serial(), sb = b->Serial(), sc = c->Serial();
    ParkReportWindow(a);
    ParkReportWindow(b);
    // Parking b twice keeps one entry, so the count is 2 and not 3, and the delete below reports
    // 2.
    ParkReportWindow(b);
    EXPECT_EQ(ParkedReportWindowCount(), 2u);
    EXPECT_EQ(DeleteParkedReportWindows(), 2);
    EXPECT_FALSE(Alive(a, sa));
    EXPECT_FALSE(Alive(b, sb));
    EXPECT_TRUE(Alive(c, sc));
    // The first call emptied the list, so a repeated command finds nothing.
    EXPECT_EQ(DeleteParkedReportWindows(), 0);
}

TEST_F(ReportRegistry, AParkedWindowClosedMeanwhileIsSkipped) {
    CFormWind* a = NewWindow();
    CFormWind* b = NewWindow();
    const uint64_t sb = b->Serial();
    ParkReportWindow(a);
    ParkReportWindow(b);
    a->Dispose();
    // The result counts windows really deleted: two were parked, one was already gone, which
    // leaves 1.
    EXPECT_EQ(DeleteParkedReportWindows(), 1);
    EXPECT_FALSE(Alive(b, sb));
}

}  // namespace
