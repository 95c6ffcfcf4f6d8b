// The scheduled start's due test, lock and run record, and the interactive start's instance socket.
#include "data/scheduled_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "core/start_options.h"
#include "data/task_scheduler.h"
#include "platform/os/folders.h"
#include "platform/os/instance_socket.h"
#include "platform/os/run_lock.h"
#include "runtime/time/dates.h"

// Decides whether a start may go on: a scheduled one by its due date and then a lock, an
// interactive one by a socket in the state folder. The due test is plain arithmetic on day
// numbers, and ClaimScheduledRun writes the run record only once it holds the lock. The lock and
// the listener sit in function statics, so they outlast the calls that set them up.
// PollInstanceCommands gives an empty list while there is no listener.
const char* const kAnotherScheduledRun = "Another scheduled run is still running.";

namespace {

// Days since 1601-01-01 (a Monday), from the framework's calendar.
int64_t DayNumber(int year, int month, int day) {
    uint64_t fileTime = 0;
    SystemFieldsToFileTime(year, month, day, 0, 0, 0, &fileTime);
    return static_cast<int64_t>(fileTime / (86400ull * 10000000ull));
}

// 0 for Sunday.
int WeekdayOf(int64_t dayNumber) { return static_cast<int>((dayNumber + 1) % 7); }

// Leaves *out alone on failure. A position past the end is a plain false, and the callers ask for
// four digits at most, so the int cannot overflow.
bool Digits(const std::string& text, size_t at, size_t count, int* out) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return true;
}

RunLock& TheRunLock() {
    static RunLock lock;
    return lock;
}

std::unique_ptr<InstanceListener>& TheListener() {
    static std::unique_ptr<InstanceListener> listener;
    return listener;
}

}  // namespace

int IsScheduledStartDue(const std::string& due, const DateRecord& today, std::string* error) {
    // T:YYYY-MM-DD:N
    int type = 0, year = 0, month = 0, day = 0, every = 0;
    // The length is tested first because the fixed positions are then indexed directly.
    // "2:2024-05-15:2" is 14 long, which leaves one digit for the weeks; 15 leaves two.
    const bool shaped = due.size() >= 14 && due[1] == ':' && due[6] == '-' && due[9] == '-' && due[12] == ':' &&
                        Digits(due, 0, 1, &type) && Digits(due, 2, 4, &year) && Digits(due, 7, 2, &month) &&
                        Digits(due, 10, 2, &day) && due.size() <= 15 && Digits(due, 13, due.size() - 13, &every);
    // The month must be known to be 1 to 12 before DaysInMonth is asked about it.
    if (!shaped || type > 3 || year < 1601 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year) ||
        every < 1 || every > 52) {
        *error = "--if-due needs TYPE:YYYY-MM-DD:WEEKS, not '" + due + "'";
        return -1;
    }
    const int64_t begin = DayNumber(year, month, day);
    const int64_t now = DayNumber(today.year, today.month, today.day);
    if (now < begin) return 0;
    switch (type) {
        case 0:
            // A crontab line has no year field, so the begin date must match exactly.
            return now == begin ? 1 : 0;
        case 2: {
            // Weeks run from the Sunday of the begin date's week, as cron's day numbers do.
            const int64_t firstSunday = begin - WeekdayOf(begin);
            // With a begin date on a Wednesday, firstSunday is three days earlier. For every = 2,
            // four days after the begin date gives 7 / 7 = 1, an off week, and eleven days after
            // gives 14 / 7 = 2, due.
            return ((now - firstSunday) / 7) % every == 0 ? 1 : 0;
        }
        default:
            return 1;
    }
}

int IsScheduledStartDueToday(const std::string& due, std::string* error) {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    DateRecord today{};
    today.year = static_cast<int16_t>(local.tm_year + 1900);
    today.month = static_cast<int16_t>(local.tm_mon + 1);
    today.day = static_cast<int16_t>(local.tm_mday);
    return IsScheduledStartDue(due, today, error);
}

int ClaimScheduledRun(std::string* error) {
    if (GetStateFolder().empty()) {
        *error = "the state folder cannot be made, so the scheduled run cannot be locked";
        return 1;
    }
    switch (TheRunLock().Acquire(ScheduledLockPath())) {
        case RunLock::Result::kAcquired:
            break;
        case RunLock::Result::kHeldElsewhere:
            *error = kAnotherScheduledRun;
            return 3;
        case RunLock::Result::kFailed:
            *error = "the scheduled-run lock " + ScheduledLockPath() + " cannot be taken";
            return 1;
    }
    // The record is what tells the task's status that it has run.
    const std::string record = ScheduledLastRunPath();
    // Written beside the record and renamed over it, so a failed write leaves the earlier record
    // whole.
    const std::string temporary = record + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        char text[64];
        const time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        const size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S\n", &local);
        const bool written = write(fd, text, n) == static_cast<ssize_t>(n);
        // close comes first in the test so that the descriptor is closed even after a short write.
        if (close(fd) == 0 && written) rename(temporary.c_str(), record.c_str());
        else unlink(temporary.c_str());
    }
    // A record that could not be written does not stop the run; the lock alone decides.
    return 0;
}

bool HandToOtherInstance() {
    if (GetStartOptions().scheduled) return false;
    auto& listener = TheListener();
    listener = std::make_unique<InstanceListener>();
    const std::string path = InstanceSocketPath(GetStateFolder());
    const InstanceListener::Claim claim = listener->ClaimOrHand(path, 371);
    if (claim == InstanceListener::Claim::kHanded) {
        listener.reset();
        return true;
    }
    return false;
}

std::vector<int> PollInstanceCommands() {
    auto& listener = TheListener();
    return listener ? listener->Poll() : std::vector<int>();
}
