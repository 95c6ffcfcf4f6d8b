// The search for this program's crash files (its reports and dumps) in a folder, the crash folder
// unless another is given: the entries that begin with the crash base name and end in ".dmp" or
// ".rpt" (any case) or an extra suffix, in byte-wise name order.
#pragma once
#include <string>

#include "files/folderlist.h"

struct CrashFileSearch {
    std::string folder;  // empty: the crash folder
    FindHandlePair pair;
    FolderEntry entry;   // the entry found last
};

// The first crash file of the folder into search->entry: 0, or the listing's status (4107 when
// there is none); *isDump (when given) tells whether it is a dump. A listing still open from an
// earlier search is closed first.
StatusCode FindFirstCrashFile(CrashFileSearch* search, const char* const* extraSuffixes, bool* isDump);
// The next one: 0, or the listing's status (4107 at the end, 4125 without a search).
StatusCode FindNextCrashFile(CrashFileSearch* search, const char* const* extraSuffixes, bool* isDump);
// Ends the search's listing.
void EndCrashFileSearch(CrashFileSearch* search);
// The first dump among the crash files into search->entry; the search is ended. 0, or 4105 when
// there is none.
StatusCode FindCrashDump(CrashFileSearch* search);
// Whether the folder (empty: the crash folder) holds a crash file; its path into *path.
bool HasCrashFile(const std::string& folder, std::string* path);
