// The framework's time base: a monotonic microsecond clock that starts at 1,000,000 and never
// goes backwards, 1/60-second ticks, kernel-time caches, deadlines, stopwatches and the tracking aid.
#pragma once
#include <cstdint>

// Microseconds since the first reading of the process plus 1,000,000 (never 0, never backwards).
uint64_t GetMicroseconds();
uint32_t GetMicroseconds32();  // saturated: all ones when the value does not fit in 32 bits
uint64_t GetMilliseconds();    // GetMicroseconds() / 1000
uint64_t GetSeconds();         // GetMicroseconds() / 1,000,000
// 1/60-second ticks: GetMicroseconds() * 60 / 1,000,000 (the first reading gives 60).
uint32_t TickCount();
uint64_t TickCount64();

// 32-bit form of a 64-bit quantity: all ones when it does not fit, else its low word.
inline uint32_t Saturate32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Conversions (64-bit arithmetic before narrowing).
int32_t TicksToMicros(int32_t ticks);
int64_t TicksToMicros(int64_t ticks);
uint32_t MicrosToTicks(uint32_t micros);
uint64_t MicrosToTicks(uint64_t micros);
uint32_t MicrosBetween(uint32_t earlier, uint32_t later);
uint64_t MicrosBetween(uint64_t earlier, uint64_t later);
uint64_t MillisBetween(uint64_t earlier, uint64_t later);
uint64_t TicksBetween(uint64_t earlier, uint64_t later);
uint32_t AddTicks(uint32_t micros, int32_t ticks);
uint64_t AddTicks(uint64_t micros, int64_t ticks);

// Kernel time: a cached reading that the task kernel refreshes once per pass. No kernel runs
// here, so every read refreshes it.
uint64_t KernelClockRefresh();  // returns the ticks of the fresh reading
uint64_t KernelMicroseconds(bool refresh = true);
uint32_t KernelMicroseconds32(bool refresh = true);
uint32_t KernelMilliseconds(bool refresh = true);
uint64_t KernelTicks(bool refresh = true);
uint64_t DeadlineInMicros(uint64_t micros);
uint32_t DeadlineInMicros32(uint32_t micros);
uint64_t DeadlineInTicks(int64_t ticks);
uint64_t DeadlineInMillis(int64_t millis);
uint64_t DeadlineInSeconds(int64_t seconds);

// A deadline or stopwatch over the microsecond clock, or an absolute calendar time.
class CDeadline {
public:
    static constexpr uint32_t kMaxTicks = 35791394;  // about 596,523 seconds

    CDeadline();                                 // start now, deadline 0: expired at once
    CDeadline(int64_t ticks, int32_t userValue); // ticks clamped to kMaxTicks
    void SetTicks(int64_t ticks);
    void SetMillis(int64_t millis);
    void SetSeconds(int64_t seconds);
    void SetNever();
    void SetAt(uint32_t secondsSince1904);
    void SetAtIn(uint32_t seconds);
    void SetUserValue(int32_t value) { userValue_ = value; }
    int32_t GetUserValue() const { return userValue_; }
    void Restart();                              // start = now; the deadline stays

    bool IsExpired() const;
    uint64_t RemainingMicros() const;            // all ones for "never"
    uint64_t ElapsedMicros() const;
    uint32_t ElapsedMicros32() const { return Saturate32(ElapsedMicros()); }
    uint64_t ElapsedMillis() const;
    uint32_t ElapsedMillis32() const { return Saturate32(ElapsedMillis()); }
    int64_t ElapsedTicks() const;
    uint32_t ElapsedTicks32() const;
    double ElapsedSeconds() const;
    double GetElapsedSeconds() const;            // the 32-bit microsecond form / 1e6

    uint64_t GetStart() const { return start_; }
    uint64_t GetDeadline() const { return deadline_; }
    // For records that the owner fills itself (a zeroed record is expired at once).
    void SetRaw(uint64_t start, uint64_t deadline) { start_ = start; deadline_ = deadline; }

private:
    uint64_t start_ = 0;
    uint64_t deadline_ = 0;
    uint32_t absoluteTime_ = 0;
    int32_t userValue_ = 1;
    uint32_t absolute_ = 0;
};

class CStopwatch {
public:
    CStopwatch() { Start(); }
    void Start();
    uint64_t ElapsedMicros() const;
    int32_t ElapsedMillis() const;
    int32_t ElapsedTicks() const;
    double ElapsedSeconds() const;
private:
    uint64_t start_ = 0;
};

// Writes "<name>: elapsed time N seconds." to the debug log when it goes out of scope.
class CScopedTimer {
public:
    explicit CScopedTimer(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual ~CScopedTimer();
    CScopedTimer(const CScopedTimer&) = delete;
    CScopedTimer& operator=(const CScopedTimer&) = delete;
    const char* Name() const { return name_; }
private:
    CStopwatch watch_;
    char name_[256] = {};
};

// Tracking aid: reports operations that took longer than `TrackLimit` microseconds ([QNSetup]).
uint32_t TrackOperationStart();
void TrackOperationEnd(uint32_t start, const char* name);
void ResetTrackLimitForTest();  // forget the limit read, so the next start reads it again

// Test hooks. A fake source replaces the system clock: while it is set, GetMicroseconds answers
// exactly the fake value (the window system's tests drive time through it). Clearing it returns
// to the real clock, which still never goes backwards.
void SetFakeMicroseconds(uint64_t micros);
void AdvanceFakeMicroseconds(uint64_t delta);
void ClearFakeMicroseconds();
bool IsFakeClockActive();
// Replaces the raw clock reading (microseconds from any fixed origin) that the real clock passes
// through its base and never-backwards rule; null restores the system clock. Either way the clock
// starts again: its next reading is 1,000,000.
void SetRawClockSource(uint64_t (*source)());
