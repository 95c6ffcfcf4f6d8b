// The program's folders on this system: settings, state (logs, crash reports), documents,
// the program's own folder and the temporary folder. Paths have no trailing '/'.
#pragma once
#include <string>
#include <sys/types.h>

// $XDG_CONFIG_HOME/Quillane, else ~/.config/Quillane. Not created here.
std::string GetSettingsFolder();
// Creates the settings folder (and its parents, mode 0700) when missing; false when it cannot.
bool EnsureSettingsFolder();

// $XDG_STATE_HOME/Quillane, else ~/.local/state/Quillane; created with mode 0700 when missing.
// Empty when the folder cannot be created.
std::string GetStateFolder();

// $XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (with $HOME
// expanded), else ~/Documents. Not created here.
std::string GetDocumentsFolder();

// The folder of the running program (/proc/self/exe); the current folder when that cannot be read.
std::string GetProgramFolder();

// $TMPDIR when it names a folder, else /tmp.
std::string GetTemporaryFolder();

// $HOME, else the password database's home of the user, else "/".
std::string GetHomeFolder();

// `path` when it names a folder, else the nearest folder above it that exists (a folder named in a
// field may not be made yet); "/" at the last. Empty for an empty or relative path.
std::string NearestExistingFolder(const std::string& path);

// Makes `path` and any missing parents with the given mode; true when it exists as a folder after.
bool MakeFolderPath(const std::string& path, mode_t mode);

// folder + "/" + name (no doubled '/').
std::string JoinPath(const std::string& folder, const std::string& name);
