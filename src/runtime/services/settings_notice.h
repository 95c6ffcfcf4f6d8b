// Telling the user when start-up could not use a store of their settings: a file refused or set
// aside is named on stderr and in the debug log at once, and status text 6006 is shown once per
// run, naming the first such file, so that a reset of their preferences never goes unseen.
#pragma once
#include <string>

// A settings or resource file that start-up would not read or write (a FIFO, a device, a dangling
// link, an oversized file ...): one line on stderr and in the debug log; counts as a reset.
void NoteRefusedSettingsFile(const std::string& path, const std::string& why);
// A store of preferences that was set aside, could not be made or could not be opened; the
// caller has logged the details. Only the first file of a run is named by the notice.
void NotePreferencesReset(const std::string& path);
// Looks at the settings file once at start-up and notes it when it is refused or unreadable.
void CheckSettingsFileAtStartup();
// Shows status text 6006 with the first noted file through the alert hook (stderr when nothing
// shows alerts); does nothing when nothing was noted or it was shown already this run.
void ShowPreferencesResetNotice();
// True when a reset was noted this run (for tests and start-up).
bool PreferencesResetNoted();
void ResetPreferencesNoticeForTest();
