// INI settings files ("profiles"): sections of key=value lines, read and written by path.
// Matching of section and key names ignores ASCII case; the first occurrence wins. A file is read
// and parsed once and kept until it changes on disk (identity, size or modification time) or is
// written through these functions.
#pragma once
#include <cstdint>
#include <string>

// Reads an integer: optional blanks, an optional sign and decimal digits. A missing file, section
// or key gives `defaultValue`; a present value that does not start with a number gives 0.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// Copies the value of `key` (blanks trimmed, one pair of enclosing quotes removed) into `dest`,
// cut to size - 1 characters and terminated; returns the number of characters stored.
// A missing value gives `defaultValue` (null counts as empty; trailing blanks removed).
// A null `key` lists the keys of the section, a null `section` lists the section names: each
// name is terminated, the list ends with a second zero; when the list does not fit, it is cut
// and the result is size - 2. Nothing is written when `dest` is null or `size` is 0.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* dest, uint32_t size, const char* path);

// Sets `key` in `section` to `value`, adding the section or key when missing and keeping every
// other line of the file as it was. A null `value` removes the key, a null `key` removes the
// whole section. The file (and nothing else) is created when missing; the update is written to a
// temporary file in the same folder, synced and renamed over the old one (through a symbolic link,
// over the file it names). False on failure, and for a key that could never be read back (one
// starting with '[', ';' or '#', or holding '=' or a line break).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

// What became of the last attempt to read a settings file. A refused file is one that is not a
// regular file (a FIFO, a device, a dangling link ...) or is larger than 16 MB; it reads as
// missing, and the writer leaves it alone.
enum class ProfileFileState { kMissing, kReadable, kRefused, kUnreadable };
// Reads (or takes from the kept copy) the file and says how that went; `why` names the reason
// for a refused or unreadable file.
ProfileFileState InspectProfileFile(const char* path, std::string* why);

// Called each time a settings file is read from disk (tests count the reads). Returns the
// previous hook.
using ProfileReadHook = void (*)(const char* path);
ProfileReadHook SetProfileReadHook(ProfileReadHook hook);
