// The dated copies a save keeps of the analysis it replaces ("<stem>-YYYYMMDD-HHMMSS.qnl", then
// "-1", "-2"... for the same second), and how many of them are kept.
#pragma once
#include <string>
#include <vector>

// Dated copies kept per saved analysis unless the settings file says otherwise
// ([QNSetup] KeepDatedSaves=N; a negative N keeps them all).
constexpr int kDatedSavesKept = 30;
int DatedSavesToKeep();

// The dated copies of the saved analysis `target` in its folder, newest first (by the time in
// their names, then by their number): regular files only, never `target` itself.
std::vector<std::string> DatedSavesOf(const std::string& target);

// Removes all but the newest `keep` dated copies of `target` (none when `keep` is negative), but
// never `spare` (the copy just kept of the file the save replaced), which counts among those kept;
// the paths removed. A daily task that saves would otherwise keep 365 copies a year.
std::vector<std::string> PruneDatedSaves(const std::string& target, int keep, const std::string& spare = {});
