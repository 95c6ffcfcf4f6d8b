// Path texts of the file layer: joining, splitting and cleaning paths and names, and the
// program, Documents, shell and temporary folders. Paths are UTF-8 and use '/'; there are no
// drive letters, and the root "/" is the one volume.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/base_types.h"

// Names and paths are kept whole in memory; these are the system's own limits.
constexpr size_t kMaxNameBytes = 255;   // one path component
constexpr size_t kMaxPathBytes = 4095;  // a whole path

constexpr char kPathSeparator = '/';

// Shell folder ids understood by GetShellFolderPath.
constexpr int kCsidlPersonal = 5;          // Documents
constexpr int kCsidlAppData = 0x1A;        // roaming application data: $XDG_CONFIG_HOME
constexpr int kCsidlLocalAppData = 0x1C;   // local application data: $XDG_DATA_HOME
constexpr int kCsidlCommonAppData = 0x23;  // common application data: /var/lib

// Appends `name` as a component of `path` in place: a '/' is put between them unless the path
// ends in one, and one leading '/' of the name is dropped; an empty path becomes the name.
// False (the path keeps the separator) when the result would exceed kMaxPathBytes.
bool AppendPathName(std::string* path, const char* name);
// Kept for callers that join drive roots; a path needs no completion here, so nothing changes.
void CompleteDriveRoot(std::string* path);
// Removes one trailing '/' from a path longer than one byte ("/" stays the root).
void StripTrailingSeparator(std::string* path);
// The root of the path's volume: "/" for any absolute path; a relative path is unchanged.
void TruncateToDriveRoot(std::string* path);
// Cuts the path before its last '/': "/dir/prog" -> "/dir", "/prog" -> "/", "prog" -> "".
void StripLastComponent(std::string* path);
// Splits a path into folder (trailing '/' removed) and name; without a '/' the folder is empty
// and the name is the whole path. Either output may be null. Names are kept whole.
void SplitFilePath(const char* path, std::string* folder, std::string* name);
void SplitPath(const char* path, std::string* folder, std::string* name);
// Builds folder/name.extension: folder defaults to the program's folder, name to the program's
// name without its extension; an empty extension cuts the name at its last '.', another one
// replaces the text after the last '.' (one leading '.' of the extension skipped).
// False when the result is too long.
bool BuildFilePath(std::string* out, const char* folder, const char* name, const char* extension);

// Removes in place the characters a name cannot hold (see IsValidNameChar; with `pathAllowed`
// '/' is kept); stops at kMaxNameBytes, or kMaxPathBytes with `pathAllowed`. UTF-8 sequences are
// kept whole.
void MakeValidFileName(std::string* text, bool pathAllowed);
void MakeValidFileName(char* text, bool pathAllowed);
// 0 for the characters of ":/\<>|\"*?" and NUL, else 1.
int IsValidNameChar(unsigned char c);
// Removes the characters of "<>:\"\\/|?*" and the control characters 1 to 31, in place.
void RemoveBadNameChars(char* text);
void RemoveBadNameCharsP(unsigned char* ptext);
// The last occurrence of a single-byte character, or null.
const char* FindLastCharMb(const char* text, char c);
// 1 when `path` equals `folder` or lies inside it (byte-exact comparison, one trailing '/' of
// each ignored), else 0.
int PathStartsWith(const char* folder, const char* path);
// Component `index` of a path: 0 gives "/" for an absolute path (else ""), 1 the first name after
// it, and so on. 4125 for a negative index, 4107 when there are not that many components.
StatusCode GetPathComponent(const char* path, int index, std::string* out);

// The program's folder and file name (/proc/self/exe).
bool GetProgramFolder(std::string* out);
bool GetProgramName(std::string* out, bool stripExtension);
// The folder of a shell folder id (kCsidl...); false and an empty text when there is none.
bool GetShellFolderPath(int csidl, std::string* out);
// Documents ($XDG_DOCUMENTS_DIR, else ~/Documents); the program's folder when there is none.
bool GetDocumentsFolder(std::string* out);
// The temporary folder ($TMPDIR, else /tmp), without a trailing '/'.
bool GetTempFolder(std::string* out);
