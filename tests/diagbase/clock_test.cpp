// Clock, ticks, deadlines, stopwatches and the tracking aid.
#include "diagnostics/base/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "diagnostics/base/diag_hooks.h"

namespace {

// Runs with the fake clock at a known time and puts the real clock back afterwards.
class FakeClockTest : public ::testing::Test {
protected:
    // One second is 60 ticks, so each test starts at tick 60 and works with round differences.
    void SetUp() override { SetFakeMicroseconds(1000000); }
    void TearDown() override { ClearFakeMicroseconds(); }
};

// The clock takes a plain function without arguments, so the value it returns has to live outside
// the test.
uint64_t gRaw = 0;
uint64_t RawSource() { return gRaw; }

std::vector<std::string> gLines;
int gTracebacks = 0;
int gTrackLimitSetting = 0;
// Answers just the one setting that the tracking test changes. Any other lookup gets its own
// default back, as if nothing were configured.
int FakeSetting(const char* section, const char* key, int def) {
    if (std::string(section) == "QNSetup" && std::string(key) == "TrackLimit") return gTrackLimitSetting;
    return def;
}
void CaptureLine(const char* text) { gLines.emplace_back(text); }
void CountTraceback() { ++gTracebacks; }
// Wall-clock seconds for absolute deadlines. They are separate from the fake microseconds, so a
// test moves each of the two on its own.
uint32_t gNowSeconds = 100000;
uint32_t FakeNow() { return gNowSeconds; }

}  // namespace

// The first reading fixes the clock's start, so each function needs a process of its own to be the
// first reader. The child reports the comparison through its exit code.
TEST(ClockFreshProcess, FirstReadingsAreOneMillionMicrosecondsAndSixtyTicks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a new process: nothing has read the clock yet
    EXPECT_EXIT(
        {
            uint64_t us = GetMicroseconds();
            std::exit(us == 1000000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            uint32_t ticks = TickCount();
            std::exit(ticks == 60 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            uint64_t ms = GetMilliseconds();
            std::exit(ms == 1000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Clock, RawSourceRestartsAtOneMillionAndNeverGoesBackwards) {
    // The starting value is arbitrary: the first reading maps it to 1000000, and later readings
    // count from there.
    gRaw = 5000000000ull;
    SetRawClockSource(RawSource);
    EXPECT_EQ(GetMicroseconds(), 1000000u);
    gRaw += 500;
    EXPECT_EQ(GetMicroseconds(), 1000500u);
    gRaw -= 300;  // the source steps back: the clock holds its last value
    EXPECT_EQ(GetMicroseconds(), 1000500u);
    // The source is now 1000200 above its first value (500 - 300 + 1000000), so the clock shows
    // 2000200. The step back held the reading for a while but did not shift the scale.
    gRaw += 1000000;
    EXPECT_EQ(GetMicroseconds(), 1000000u + 1000200u);
    EXPECT_EQ(TickCount(), 120u);
    EXPECT_EQ(GetSeconds(), 2u);
    // Goes back to the real clock before gRaw is changed elsewhere. Its readings cannot be
    // predicted, so only their order is checked.
    SetRawClockSource(nullptr);
    uint64_t a = GetMicroseconds();
    uint64_t b = GetMicroseconds();
    EXPECT_GE(b, a);
}

TEST_F(FakeClockTest, FakeSourceDrivesTicks) {
    EXPECT_EQ(GetMicroseconds(), 1000000u);
    EXPECT_EQ(TickCount(), 60u);
    AdvanceFakeMicroseconds(500000);
    EXPECT_EQ(TickCount(), 90u);
    EXPECT_TRUE(IsFakeClockActive());
    // This value needs 34 bits. The 32-bit form stops at its maximum, where plain truncation would
    // give 0.
    SetFakeMicroseconds(0x200000000ull);
    EXPECT_EQ(GetMicroseconds32(), 0xFFFFFFFFu);
}

TEST(ClockConversions, Table) {
    EXPECT_EQ(TicksToMicros(int32_t{60}), 1000000);
    // Results are cut to whole numbers: a tick lasts 16666.67 microseconds, so one tick gives
    // 16666, and 16667 is the first whole count that contains a full tick.
    EXPECT_EQ(TicksToMicros(int64_t{1}), 16666);
    EXPECT_EQ(MicrosToTicks(uint32_t{1000000}), 60u);
    EXPECT_EQ(MicrosToTicks(uint64_t{16667}), 1u);
    EXPECT_EQ(MicrosBetween(uint32_t{0xFFFFFFF0u}, uint32_t{0x10u}), 0x20u);  // modulo 2^32
    EXPECT_EQ(MillisBetween(1000, 4999), 3u);
    EXPECT_EQ(TicksBetween(1000000, 2000000), 60u);
    EXPECT_EQ(AddTicks(uint64_t{1000000}, int64_t{60}), 2000000u);
    EXPECT_EQ(Saturate32(0x100000000ull), 0xFFFFFFFFu);
    EXPECT_EQ(Saturate32(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(Saturate32(5), 5u);
}

// A deadline that was never set is expired without any time passing, unlike one set to the present
// moment, which still waits for the clock to pass it.
TEST_F(FakeClockTest, DefaultDeadlineIsExpiredAtOnce) {
    CDeadline d;
    EXPECT_TRUE(d.IsExpired());
    EXPECT_EQ(d.RemainingMicros(), 0u);
    EXPECT_EQ(d.GetUserValue(), 1);
}

TEST_F(FakeClockTest, NeverAndZeroRecords) {
    CDeadline d;
    d.SetNever();
    AdvanceFakeMicroseconds(1000000000ull);
    EXPECT_FALSE(d.IsExpired());
    EXPECT_EQ(d.RemainingMicros(), ~0ull);
    CDeadline z;
    z.SetRaw(0, 0);
    EXPECT_TRUE(z.IsExpired());
    EXPECT_EQ(z.RemainingMicros(), 0u);
}

TEST_F(FakeClockTest, TickDeadlinesClampInConstructorOnly) {
    // 35791394 ticks is the largest count whose product with 60 fits in a signed 32-bit integer,
    // and the constructor cuts 40000000 down to it. SetTicks below keeps the full count.
    CDeadline clamped(40000000, 7);
    EXPECT_EQ(clamped.GetUserValue(), 7);
    EXPECT_EQ(clamped.GetDeadline() - clamped.GetStart(), 35791394ull * 100000 / 6);
    EXPECT_EQ((clamped.GetDeadline() - clamped.GetStart()) / 1000000, 596523u);
    CDeadline unclamped;
    unclamped.SetTicks(40000000);
    EXPECT_EQ(unclamped.GetDeadline() - unclamped.GetStart(), 40000000ull * 100000 / 6);
}

TEST_F(FakeClockTest, ExpiresAfterTheDeadlineNotAtIt) {
    CDeadline d;
    d.SetMillis(10);
    EXPECT_EQ(d.RemainingMicros(), 10000u);
    AdvanceFakeMicroseconds(10000);
    EXPECT_FALSE(d.IsExpired());  // equal to now: not yet
    AdvanceFakeMicroseconds(1);
    EXPECT_TRUE(d.IsExpired());
    d.Restart();  // only the start moves
    EXPECT_TRUE(d.IsExpired());
    EXPECT_EQ(d.ElapsedMicros(), 0u);
    // Elapsed time counts from the Restart above, so this advance alone gives 2500 ms and 2.5 * 60
    // = 150 ticks.
    AdvanceFakeMicroseconds(2500000);
    EXPECT_EQ(d.ElapsedMillis(), 2500u);
    EXPECT_EQ(d.ElapsedTicks(), 150);
    EXPECT_DOUBLE_EQ(d.ElapsedSeconds(), 2.5);
}

TEST_F(FakeClockTest, SaturatedElapsedFormsBeyondSeventyOneMinutes) {
    CDeadline d;
    // Five microseconds more than 32 bits can hold. Microseconds saturate, milliseconds still fit
    // at 4294967, and the wrapping form sees just the 5.
    AdvanceFakeMicroseconds(0x100000000ull + 5);
    EXPECT_EQ(d.ElapsedMicros32(), 0xFFFFFFFFu);
    EXPECT_EQ(d.ElapsedMillis32(), static_cast<uint32_t>((0x100000000ull + 5) / 1000));
    EXPECT_DOUBLE_EQ(d.GetElapsedSeconds(), 5 / 1e6);  // the 32-bit form wraps
}

TEST_F(FakeClockTest, AbsoluteDeadlineIgnoresStartAndDeadline) {
    DiagHooks hooks;
    hooks.nowSeconds = FakeNow;
    DiagHooks saved = SetDiagHooks(hooks);
    CDeadline d;
    // Set first to show that the absolute time takes over even from a deadline that never expires.
    d.SetNever();
    d.SetAt(gNowSeconds + 10);
    EXPECT_FALSE(d.IsExpired());
    EXPECT_EQ(d.RemainingMicros(), 10000000u);
    // Reaching the second exactly is enough here, while a microsecond deadline has to be passed.
    gNowSeconds += 10;
    EXPECT_TRUE(d.IsExpired());
    d.SetAtIn(5);
    EXPECT_FALSE(d.IsExpired());
    SetDiagHooks(saved);
}

TEST_F(FakeClockTest, StopwatchAndScopedTimer) {
    CStopwatch w;
    AdvanceFakeMicroseconds(1500);
    EXPECT_EQ(w.ElapsedMicros(), 1500u);
    EXPECT_EQ(w.ElapsedMillis(), 1);
    DiagHooks hooks;
    hooks.printLine = CaptureLine;
    DiagHooks saved = SetDiagHooks(hooks);
    gLines.clear();
    {
        // The timer prints when its block ends, so the capturing hook must stay installed until
        // after the closing brace.
        CScopedTimer t("load %d", 7);
        AdvanceFakeMicroseconds(250000);
    }
    SetDiagHooks(saved);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "load 7: elapsed time 0.250000 seconds.");
}

TEST_F(FakeClockTest, TrackingReportsOnlyAboveTheLimit) {
    DiagHooks hooks;
    hooks.getSettingInt = FakeSetting;
    hooks.printLine = CaptureLine;
    hooks.printCallerTraceback = CountTraceback;
    DiagHooks saved = SetDiagHooks(hooks);

    // A limit of 0 turns the report off, however long the operation takes.
    gTrackLimitSetting = 0;
    ResetTrackLimitForTest();
    gLines.clear();
    gTracebacks = 0;
    uint32_t start = TrackOperationStart();
    AdvanceFakeMicroseconds(100000);
    TrackOperationEnd(start, "idle");
    EXPECT_TRUE(gLines.empty());

    gTrackLimitSetting = 1000;
    // The limit is remembered after its first use, so a changed setting counts only after this
    // reset.
    ResetTrackLimitForTest();
    start = TrackOperationStart();
    AdvanceFakeMicroseconds(900);
    TrackOperationEnd(start, "quick");
    EXPECT_TRUE(gLines.empty());
    start = TrackOperationStart();
    AdvanceFakeMicroseconds(1500);
    TrackOperationEnd(start, "slow");
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "Tracking limit exceeded for: slow");
    EXPECT_EQ(gLines[1], "Tracking operation took    : 1500 \xC2\xB5s");
    EXPECT_EQ(gTracebacks, 1);

    // Drops the remembered limit of 1000, which would otherwise stay in force for later tests.
    ResetTrackLimitForTest();
    SetDiagHooks(saved);
}
