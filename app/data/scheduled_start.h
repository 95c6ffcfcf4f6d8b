// What a start does before the analyser runs: a scheduled start ends at once when its task is not
// due today, holds the scheduled-run lock for its whole life and records that it ran; an
// interactive start stays the only one (a second start hands command 371 to the first and ends).
#pragma once
#include <string>
#include <vector>

struct DateRecord;

// The --if-due value "T:YYYY-MM-DD:N" (type, begin date, weeks interval) against the day `today`:
// 1 due, 0 not due (before the begin date, a once task of another year, an off week of every N
// weeks), -1 malformed (with the reason).
int IsScheduledStartDue(const std::string& due, const DateRecord& today, std::string* error);
// The same against the local date now.
int IsScheduledStartDueToday(const std::string& due, std::string* error);

// Takes the scheduled-run lock for the rest of the process and records the run's start in
// <state folder>/scheduled-last-run: 0, 3 when another scheduled run holds the lock, 1 when the
// lock cannot be had (with the reason).
int ClaimScheduledRun(std::string* error);
extern const char* const kAnotherScheduledRun;

// The single-instance test of an interactive start: true when another instance took command 371
// (this start ends). A scheduled start never gives way and never listens. The first instance
// listens until the process ends.
bool HandToOtherInstance();
// The commands other starts sent since the last call (the message loop posts them).
std::vector<int> PollInstanceCommands();
