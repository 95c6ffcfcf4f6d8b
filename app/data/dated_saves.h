// The dated copies a save keeps of the analysis it replaces ("<stem>-YYYYMMDD-HHMMSS.qnl", then
// "-1", "-2"... for the same second): their names, made and read here alone, and how many of them
// are kept.
#pragma once
#include <ctime>
#include <string>
#include <vector>

// Dated copies kept per saved analysis unless the settings file says otherwise
// ([QNSetup] KeepDatedSaves=N; a negative N keeps them all). A value that is no whole number in
// decimal (empty, "abc", "0x5", "1e3", one past the largest) is read as this default.
constexpr int kDatedSavesKept = 30;
int DatedSavesToKeep();

// The highest number after the stamp of copies made within one second.
constexpr int kMostDatedNumber = 99999;

// The dated name of the saved analysis `target` for the time `when` (local) and `number` (0 for
// none): "<folder>/<stem>-YYYYMMDD-HHMMSS[-number].qnl".
std::string DatedSaveName(const std::string& target, time_t when, int number);
// The name an earlier saved analysis is kept under: DatedSaveName of its modification time, the
// first number whose name is free.
std::string ArchiveNameFor(const std::string& path);

// The dated copies of the saved analysis `target` in its folder that this program made, newest
// first (by the time in their names, then by their number): regular files whose name is a dated
// name of `target` and which are saved analyses saved under `target`'s name. Never `target`
// itself, a link, a folder, a note, nor another analysis whose name has that shape.
std::vector<std::string> DatedSavesOf(const std::string& target);

// Removes all but the newest `keep` dated copies of `target` (none when `keep` is negative), but
// never `spare` (the copy just kept of the file the save replaced), which counts among those kept;
// the paths removed. A daily task that saves would otherwise keep 365 copies a year.
std::vector<std::string> PruneDatedSaves(const std::string& target, int keep, const std::string& spare = {});
