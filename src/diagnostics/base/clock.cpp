// The microsecond clock (from 1,000,000 at the first reading, never backwards), ticks, kernel
// time, deadlines, stopwatches and the tracking aid.
#include "diagnostics/base/clock.h"

#include <time.h>

#include <atomic>
#include <cstdarg>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/tasks.h"

namespace {

// Null selects the system clock. Otherwise this function supplies each raw reading.
std::atomic<uint64_t (*)()> gRawSource{nullptr};
// Highest raw reading accepted so far, shared by all threads. A lower reading is answered with
// this value instead.
std::atomic<uint64_t> gLastReading{0};
std::atomic<uint64_t> gBase{0};
std::atomic<int> gFirstCall{1};  // 1 not read yet, 2 being fixed, 0 running
std::atomic<bool> gFakeActive{false};
std::atomic<uint64_t> gFakeMicros{0};

// Microseconds since the system started (suspend included), like the system's interrupt time.
uint64_t SystemRawMicros() {
    struct timespec ts{};
    // Boot time counts suspend. The monotonic clock, which on Linux does not, is only the
    // fallback.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000ull;
}

// A raw reading passed through the never-backwards rule.
uint64_t ReadInterruptMicros() {
    uint64_t (*source)() = gRawSource.load(std::memory_order_acquire);
    uint64_t reading = source ? source() : SystemRawMicros();
    uint64_t last = gLastReading.load(std::memory_order_acquire);
    // A failed exchange reloads last, so the test runs again against whatever another thread
    // stored. With last at 500, a reading of 480 leaves the loop and 500 is returned.
    while (static_cast<int64_t>(reading) >= static_cast<int64_t>(last)) {
        if (gLastReading.compare_exchange_weak(last, reading, std::memory_order_acq_rel)) return reading;
    }
    return last;
}

// Cached time, zero until first read. KernelClockRefresh sets it together with the tick count, so
// the two always come from one reading.
uint64_t gKernelMicros = 0;
uint64_t gKernelTicks = 0;

int32_t gTrackLimit = 0;
bool gTrackLimitRead = false;

}  // namespace

uint64_t GetMicroseconds() {
    // The fake time is returned exactly as set, without the base, the floor of 1 or the
    // never-backwards rule.
    if (gFakeActive.load(std::memory_order_acquire)) return gFakeMicros.load(std::memory_order_acquire);
    uint64_t reading = ReadInterruptMicros();
    int state = gFirstCall.load(std::memory_order_acquire);
    if (state != 0) {
        int expected = 1;
        // Only the thread that moves the state from 1 to 2 fixes the base; the others spin until
        // it is 0. The base is stored before that 0, so a thread that sees 0 also sees the base. A
        // first raw reading of 5,000,000 gives a base of 4,000,000 and a result of 1,000,000.
        if (gFirstCall.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) {
            gBase.store(reading - 1000000ull, std::memory_order_release);
            gFirstCall.store(0, std::memory_order_release);
        } else {
            while (gFirstCall.load(std::memory_order_acquire) != 0) {
            }
        }
    }
    uint64_t value = reading - gBase.load(std::memory_order_acquire);
    // Zero is kept free because the kernel cache and CDeadline use it to mean not set.
    return value == 0 ? 1 : value;
}

uint32_t GetMicroseconds32() { return Saturate32(GetMicroseconds()); }
uint64_t GetMilliseconds() { return GetMicroseconds() / 1000ull; }
uint64_t GetSeconds() { return GetMicroseconds() / 1000000ull; }
// Sixty ticks a second. Multiplying before dividing keeps the fraction: 50,000 microseconds give 3
// ticks.
uint64_t TickCount64() { return GetMicroseconds() * 60ull / 1000000ull; }
uint32_t TickCount() { return static_cast<uint32_t>(TickCount64()); }

// The product is formed in 64 bits, but the result must fit 32, which holds up to 128,849 ticks,
// about 35 minutes.
int32_t TicksToMicros(int32_t ticks) { return static_cast<int32_t>(static_cast<int64_t>(ticks) * 1000000 / 60); }
int64_t TicksToMicros(int64_t ticks) { return ticks * 1000000 / 60; }
uint32_t MicrosToTicks(uint32_t micros) { return static_cast<uint32_t>(static_cast<uint64_t>(micros) * 60ull / 1000000ull); }
uint64_t MicrosToTicks(uint64_t micros) { return micros * 60ull / 1000000ull; }
// Unsigned subtraction stays right across one wrap: from 0xFFFFFFF0 to 0x10 is 32.
uint32_t MicrosBetween(uint32_t earlier, uint32_t later) { return later - earlier; }
uint64_t MicrosBetween(uint64_t earlier, uint64_t later) { return later - earlier; }
uint64_t MillisBetween(uint64_t earlier, uint64_t later) { return (later - earlier) / 1000ull; }
uint64_t TicksBetween(uint64_t earlier, uint64_t later) { return MicrosToTicks(later - earlier); }
uint32_t AddTicks(uint32_t micros, int32_t ticks) { return micros + static_cast<uint32_t>(TicksToMicros(ticks)); }
uint64_t AddTicks(uint64_t micros, int64_t ticks) { return micros + static_cast<uint64_t>(TicksToMicros(ticks)); }

uint64_t KernelClockRefresh() {
    gKernelMicros = GetMicroseconds();
    gKernelTicks = MicrosToTicks(gKernelMicros);
    return gKernelTicks;
}

// The cached time is returned only while ZWTaskRunning() holds and no refresh is asked for, so
// repeated calls within a task can see the same time.
uint64_t KernelMicroseconds(bool refresh) {
    if (gKernelMicros == 0 || refresh || !ZWTaskRunning()) KernelClockRefresh();
    return gKernelMicros;
}
uint32_t KernelMicroseconds32(bool refresh) { return static_cast<uint32_t>(KernelMicroseconds(refresh)); }
uint32_t KernelMilliseconds(bool refresh) { return static_cast<uint32_t>(KernelMicroseconds(refresh)) / 1000u; }
uint64_t KernelTicks(bool refresh) {
    if (gKernelMicros == 0 || refresh || !ZWTaskRunning()) KernelClockRefresh();
    return gKernelTicks;
}

uint64_t DeadlineInMicros(uint64_t micros) { return KernelMicroseconds(true) + micros; }
uint32_t DeadlineInMicros32(uint32_t micros) { return KernelMicroseconds32(true) + micros; }
// 100000 / 6 is 1000000 / 60 reduced: 60 ticks add 1,000,000. Like its siblings, this also
// refreshes the cached kernel time.
uint64_t DeadlineInTicks(int64_t ticks) { return KernelMicroseconds(true) + static_cast<uint64_t>(ticks * 100000 / 6); }
uint64_t DeadlineInMillis(int64_t millis) { return KernelMicroseconds(true) + static_cast<uint64_t>(millis * 1000); }
uint64_t DeadlineInSeconds(int64_t seconds) { return KernelMicroseconds(true) + static_cast<uint64_t>(seconds * 1000000); }

CDeadline::CDeadline() : start_(GetMicroseconds()) {}

CDeadline::CDeadline(int64_t ticks, int32_t userValue) : userValue_(userValue) {
    // Caps long waits only. Negative ticks pass through and give a deadline already past.
    if (ticks > static_cast<int64_t>(kMaxTicks)) ticks = kMaxTicks;
    start_ = GetMicroseconds();
    deadline_ = DeadlineInTicks(ticks);
}

void CDeadline::SetTicks(int64_t ticks) {
    start_ = GetMicroseconds();
    deadline_ = DeadlineInTicks(ticks);
    // The absolute mode must be cleared, since IsExpired and RemainingMicros test it first and
    // would ignore the new deadline.
    absoluteTime_ = 0;
    absolute_ = 0;
}

void CDeadline::SetMillis(int64_t millis) {
    start_ = GetMicroseconds();
    deadline_ = DeadlineInMillis(millis);
    absoluteTime_ = 0;
    absolute_ = 0;
}

void CDeadline::SetSeconds(int64_t seconds) {
    start_ = GetMicroseconds();
    deadline_ = DeadlineInSeconds(seconds);
    absoluteTime_ = 0;
    absolute_ = 0;
}

void CDeadline::SetNever() {
    start_ = GetMicroseconds();
    // All ones marks a deadline that never expires; IsExpired and RemainingMicros check for it
    // before any arithmetic.
    deadline_ = ~0ull;
    absoluteTime_ = 0;
    absolute_ = 0;
}

// Switches to wall-clock seconds. The start is left alone, so elapsed times still count from the
// earlier one.
void CDeadline::SetAt(uint32_t secondsSince1904) {
    absoluteTime_ = secondsSince1904;
    absolute_ = 1;
}

void CDeadline::SetAtIn(uint32_t seconds) {
    absoluteTime_ = DiagNowSeconds() + seconds;
    absolute_ = 1;
}

// Moves only the start of the elapsed time; the deadline stays where it was.
void CDeadline::Restart() { start_ = GetMicroseconds(); }

bool CDeadline::IsExpired() const {
    if (absolute_) return DiagNowSeconds() >= absoluteTime_;
    if (deadline_ == ~0ull) return false;
    // Both zero means no deadline was set, which counts as expired.
    if (start_ == 0 && deadline_ == 0) return true;
    // The signed difference is negative only once the deadline has passed. At the exact
    // microsecond this is still false, although RemainingMicros already gives 0.
    return static_cast<int64_t>(deadline_ - GetMicroseconds()) < 0;
}

uint64_t CDeadline::RemainingMicros() const {
    if (absolute_) {
        uint32_t now = DiagNowSeconds();
        return now < absoluteTime_ ? static_cast<uint64_t>(absoluteTime_ - now) * 1000000ull : 0;
    }
    if (deadline_ == ~0ull) return ~0ull;
    if (start_ == 0 && deadline_ == 0) return 0;
    int64_t left = static_cast<int64_t>(deadline_ - GetMicroseconds());
    return left < 0 ? 0 : static_cast<uint64_t>(left);
}

uint64_t CDeadline::ElapsedMicros() const { return GetMicroseconds() - start_; }
uint64_t CDeadline::ElapsedMillis() const { return ElapsedMicros() / 1000ull; }
int64_t CDeadline::ElapsedTicks() const { return static_cast<int64_t>(ElapsedMicros()) * 6 / 100000; }
uint32_t CDeadline::ElapsedTicks32() const {
    int64_t t = ElapsedTicks();
    // A clock that went back, as the fake one can, gives a negative count, reported as all ones.
    return t < 0 ? 0xFFFFFFFFu : Saturate32(static_cast<uint64_t>(t));
}
double CDeadline::ElapsedSeconds() const { return static_cast<double>(ElapsedMicros()) / 1000000.0; }
double CDeadline::GetElapsedSeconds() const {
    // Keeps the low 32 bits, so this starts again from 0 after about 4,295 seconds, unlike
    // ElapsedSeconds.
    return static_cast<double>(static_cast<uint32_t>(ElapsedMicros())) / 1000000.0;
}

void CStopwatch::Start() { start_ = GetMicroseconds(); }
uint64_t CStopwatch::ElapsedMicros() const { return GetMicroseconds() - start_; }
int32_t CStopwatch::ElapsedMillis() const { return static_cast<int32_t>(static_cast<int64_t>(ElapsedMicros()) / 1000); }
int32_t CStopwatch::ElapsedTicks() const {
    int64_t low = static_cast<int32_t>(static_cast<uint32_t>(ElapsedMicros()));
    return static_cast<int32_t>(low * 6 / 100000);
}
double CStopwatch::ElapsedSeconds() const { return static_cast<double>(ElapsedMicros()) / 1000000.0; }

CScopedTimer::CScopedTimer(const char* format, ...) {
    watch_.Start();
    va_list args;
    va_start(args, format);
    // The name is formatted now because the arguments are gone by the time the destructor prints
    // it.
    DiagFormatV(name_, sizeof name_, format ? format : "", args);
    va_end(args);
    watch_.Start();  // the formatting is not timed
}

CScopedTimer::~CScopedTimer() { DiagPrintLine("%s: elapsed time %0.6f seconds.", name_, watch_.ElapsedSeconds()); }

// Reads the limit setting on the first call only. Until then the limit is 0 and TrackOperationEnd
// prints nothing.
uint32_t TrackOperationStart() {
    if (!gTrackLimitRead) {
        gTrackLimitRead = true;
        gTrackLimit = DiagSettingInt("QNSetup", "TrackLimit", gTrackLimit < 0 ? -1 : gTrackLimit);
    }
    return KernelMicroseconds32(true);
}

void TrackOperationEnd(uint32_t start, const char* name) {
    if (gTrackLimit <= 0) return;
    int32_t taken = static_cast<int32_t>(KernelMicroseconds32(true) - start);
    // The limit is in microseconds and itself allowed: with 5000, a time of 5000 is silent and
    // 5001 is reported.
    if (taken <= gTrackLimit) return;
    DiagPrintLine("Tracking limit exceeded for: %s", name ? name : "");
    DiagPrintLine("Tracking operation took    : %d \xC2\xB5s", taken);
    DiagPrintCallerTraceback();
}

void ResetTrackLimitForTest() {
    gTrackLimitRead = false;
    gTrackLimit = 0;
}

void SetFakeMicroseconds(uint64_t micros) {
    // The value goes in before the flag, so a reader that sees the fake clock active also sees its
    // time.
    gFakeMicros.store(micros, std::memory_order_release);
    gFakeActive.store(true, std::memory_order_release);
}

void AdvanceFakeMicroseconds(uint64_t delta) { gFakeMicros.fetch_add(delta, std::memory_order_acq_rel); }

void ClearFakeMicroseconds() { gFakeActive.store(false, std::memory_order_release); }

bool IsFakeClockActive() { return gFakeActive.load(std::memory_order_acquire); }

void SetRawClockSource(uint64_t (*source)()) {
    // A new source has its own origin: the clock starts again at 1,000,000 with it.
    gRawSource.store(source, std::memory_order_release);
    // Without this, a source that starts lower would be held at the old source's last reading.
    gLastReading.store(0, std::memory_order_release);
    // Makes the next real reading fix a new base. A source starting at 500 wraps the base below
    // zero, and the unsigned subtraction still yields 1,000,000.
    gFirstCall.store(1, std::memory_order_release);
}
