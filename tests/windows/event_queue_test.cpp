// The event queue, the dispatcher and the command chain's defaults.
#include <new>

#include "platform/ui/input.h"
#include "windows/menu_state.h"
#include "windows/window_utils.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// The queue tests make a ring with InitEventQueue, point gCurrentHandler at a recording handler on
// the stack, post commands and drain. Delivery happens in the drain, so what the handler recorded
// can be compared with what was posted.
class EventQueueTest : public WindowsTest {};

std::vector<int32_t> Sequence(int from, int count) {
    std::vector<int32_t> v;
    for (int i = 0; i < count; ++i) v.push_back(from + i);
    return v;
}

}  // namespace

// A ring of 64 takes 63 commands: 1000 to 1062 leave the capacity alone, and 1063 doubles it to
// 128 with 64 queued.
TEST_F(EventQueueTest, SixtyFourthPostGrowsTheRingAndKeepsTheOrder) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler handler;
    gCurrentHandler = &handler;
    for (int i = 0; i < 63; ++i) PostCommand(1000 + i, 0);
    EXPECT_EQ(EventQueueCapacity(), 64);
    EXPECT_EQ(EventQueueCount(), 63);
    PostCommand(1063, 0);
    EXPECT_EQ(EventQueueCapacity(), 128);
    EXPECT_EQ(EventQueueCount(), 64);
    DrainEventQueue();
    EXPECT_EQ(handler.commands, Sequence(1000, 64));
    EXPECT_TRUE(IsEventQueueEmpty());
}

TEST_F(EventQueueTest, GrowthAfterWrappingKeepsTheOrder) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler handler;
    gCurrentHandler = &handler;
    // Forty posted and drained commands move the start of the ring to slot 40, so the next ones
    // run past slot 63 and on from slot 0. Growth then meets a queue in two pieces, where a plain
    // copy of the slots would mix up the order.
    for (int i = 0; i < 40; ++i) PostCommand(1, 0);
    DrainEventQueue();  // the positions now stand in the middle of the ring
    handler.commands.clear();
    for (int i = 0; i < 100; ++i) PostCommand(2000 + i, 0);
    EXPECT_EQ(EventQueueCapacity(), 128);
    DrainEventQueue();
    EXPECT_EQ(handler.commands, Sequence(2000, 100));
}

TEST_F(EventQueueTest, FailedGrowthKeepsTheQueuedCommands) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler handler;
    gCurrentHandler = &handler;
    SetEventQueueGrowthFailsForTest(true);
    // With growth refused, 3000 to 3062 fill the ring and the last seven posts, 3063 to 3069, are
    // dropped. What was already queued is not overwritten.
    for (int i = 0; i < 70; ++i) PostCommand(3000 + i, 0);
    EXPECT_EQ(EventQueueCapacity(), 64);
    EXPECT_EQ(EventQueueCount(), 63);
    DrainEventQueue();
    EXPECT_EQ(handler.commands, Sequence(3000, 63));
}

TEST_F(EventQueueTest, DisabledMenuCommandIsDroppedUnlessPostedWithATarget) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler handler;
    gCurrentHandler = &handler;
    CMenuBar menu;
    menu.AddItem(500, "Disabled", 1);
    menu.AddItem(501, "Enabled", 1);
    gMenuBar = &menu;
    // the handler's UpdateMenus enables nothing: 500 stays disabled; 502 has no item at all
    EXPECT_EQ(DispatchCommand(500), 0);
    EXPECT_TRUE(handler.commands.empty());
    EXPECT_EQ(DispatchCommand(502), 1);
    EXPECT_EQ(handler.commands, std::vector<int32_t>{502});

    RecordingWin* win = new RecordingWin();
    ASSERT_EQ(win->Create(nullptr, 7, 0x0100, nullptr, &handler, false), 0);
    // A post with a target skips the menu's check: 500, refused a moment ago, reaches the window.
    PostEvent(win, 500, 0);
    DrainEventQueue();
    EXPECT_EQ(win->commands, std::vector<int32_t>{500});
    win->Dispose();
}

TEST_F(EventQueueTest, CommandForAClosedWindowReachesTheCurrentHandler) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler handler;
    gCurrentHandler = &handler;
    RecordingWin* win = new RecordingWin();
    ASSERT_EQ(win->Create(nullptr, 7, 0x0100, nullptr, &handler, false), 0);
    // The queued event outlives its target. Close comes before the drain, so delivery finds no
    // window for 700 and falls back to gCurrentHandler.
    PostEvent(win, 700, 0);
    win->Close();
    DrainEventQueue();
    EXPECT_EQ(handler.commands, std::vector<int32_t>{700});
}

TEST_F(EventQueueTest, NewObjectAtTheAddressOfADeadTargetIsNotTakenForIt) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler current;
    gCurrentHandler = &current;
    // Raw storage lets a second handler stand at exactly the first one's address, which the heap
    // would not promise. Comparing pointers can't tell the two apart, so a reference has to carry
    // more than the address. Placement new also means calling the destructors by hand.
    alignas(RecordingHandler) unsigned char storage[sizeof(RecordingHandler)];
    auto* first = ::new (storage) RecordingHandler();
    HandlerRef ref = MakeHandlerRef(first);
    PostEvent(first, 801, 0);
    first->~RecordingHandler();
    auto* second = ::new (storage) RecordingHandler();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
    EXPECT_EQ(ResolveHandlerRef(MakeHandlerRef(second)), second);
    DrainEventQueue();
    EXPECT_TRUE(second->commands.empty());
    EXPECT_EQ(current.commands, std::vector<int32_t>{801});
    second->~RecordingHandler();
}

TEST_F(EventQueueTest, ModifierBitsInvertTheKeyStateAndAreStripped) {
    ASSERT_EQ(InitEventQueue(), 0);
    RecordingHandler handler;
    gCurrentHandler = &handler;
    // The top bit inverts Control and the next one Shift, and the handler sees plain 1234 and
    // 1235. Control is down for the first command and up again for the second, while Shift is
    // expected to be still down after the drain. The value 77 is seen at delivery, and gEventValue
    // is 0 afterwards.
    PostCommand(static_cast<int32_t>(0x80000000u | 1234u), 77);
    PostCommand(0x40000000 | 1235, 0);
    DrainEventQueue();
    ASSERT_EQ(handler.commands, (std::vector<int32_t>{1234, 1235}));
    EXPECT_TRUE(handler.controlAtDelivery[0]);
    EXPECT_FALSE(handler.controlAtDelivery[1]);
    EXPECT_EQ(handler.valueAtDelivery[0], 77);
    EXPECT_TRUE(gShiftDown);
    EXPECT_EQ(gEventValue, 0);
}

TEST_F(EventQueueTest, CommandsPostedDuringADrainAreDeliveredInTheSameDrain) {
    ASSERT_EQ(InitEventQueue(), 0);
    // Posts before it records, so delivering at once instead of queueing would record 5 first and
    // 1 last. Command 5 posts nothing, which ends the chain.
    struct Reposting : RecordingHandler {
        int DoCommand(int32_t command) override {
            if (command < 5) PostCommand(command + 1, 0);
            return RecordingHandler::DoCommand(command);
        }
    } handler;
    gCurrentHandler = &handler;
    PostCommand(1, 0);
    DrainEventQueue();
    EXPECT_EQ(handler.commands, Sequence(1, 5));
}

namespace {
// Overrides ApplyTextStyle and nothing else, so the DoCommand under test is the default one of
// CCommandHandler.
struct StyleProbe : CCommandHandler {
    int applied = 0;
    int mode = 0;
    TextStyle style;
    void ApplyTextStyle(int m, const TextStyle& s) override {
        ++applied;
        mode = m;
        style = s;
    }
};
}  // namespace

TEST_F(EventQueueTest, DefaultCommandsBuildTextStyles) {
    RecordingHandler top;
    StyleProbe probe;
    probe.SetNextHandler(&top);
    struct Case {
        int32_t command;
        int applied;
        int mode;
        int size;
    };
    // At both tested ends, 5001 and 5998, the size is the command minus 5000. Commands 54 and 55
    // carry a step of -1 or 1 under another mode. A row with applied 0 must turn up in top
    // instead.
    const Case cases[] = {
        {5000, 0, 0, 0},   // not a size command: up the chain
        {5001, 1, 4, 1},   // size 1
        {5998, 1, 4, 998},
        {4999, 0, 0, 0},   // up the chain
        {54, 1, 16, -1},
        {55, 1, 16, 1},
        {32, 1, 34, 0},
    };
    for (const Case& c : cases) {
        probe.applied = 0;
        top.commands.clear();
        EXPECT_EQ(probe.DoCommand(c.command), 1) << c.command;
        EXPECT_EQ(probe.applied, c.applied) << c.command;
        if (c.applied) {
            EXPECT_EQ(probe.mode, c.mode) << c.command;
            EXPECT_EQ(probe.style.size, c.size) << c.command;
        } else {
            EXPECT_EQ(top.commands, std::vector<int32_t>{c.command});
        }
    }
    CMenuBar menu;
    // For 470 the size comes from the menu item's own text, not from the command number.
    menu.AddItem(470, "72", 3);
    gMenuBar = &menu;
    probe.applied = 0;
    probe.DoCommand(470);
    EXPECT_EQ(probe.style.size, 72);
    EXPECT_EQ(probe.mode, 4);
}

TEST_F(EventQueueTest, PageDownWithControlScrollsOnePageRight) {
    struct Keys : RecordingHandler {} handler;
    gControlDown = true;
    handler.DoKey(0, VK_NEXT);
    // Control must be released first, or Home would be read together with it.
    gControlDown = false;
    handler.DoKey(0, VK_HOME);
    EXPECT_EQ(handler.commands, (std::vector<int32_t>{95, 88}));
}

TEST_F(EventQueueTest, DestroyingTheCurrentHandlerMakesItsNextOneCurrent) {
    RecordingHandler app;
    auto* inner = new RecordingHandler();
    inner->SetNextHandler(&app);
    gCurrentHandler = inner;
    // Without the handover gCurrentHandler would point at a destroyed object.
    inner->Dispose();
    EXPECT_EQ(gCurrentHandler, &app);
}

TEST_F(EventQueueTest, CommandLocallyDoesNotTravelUp) {
    RecordingHandler top;
    RecordingHandler inner;
    inner.passOn = true;
    inner.SetNextHandler(&top);
    EXPECT_EQ(inner.DoCommandLocally(9999), 0);
    EXPECT_TRUE(top.commands.empty());
    // The link must be intact afterwards: cutting it for the local call without putting it back
    // would fail here.
    EXPECT_EQ(inner.GetNextHandler(), &top);
}
