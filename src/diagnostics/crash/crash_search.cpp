// The search for this program's crash files in a folder.
#include "diagnostics/crash/crash_search.h"

#include "diagnostics/crash/crash_files.h"

namespace {

// The entry passes when it is a crash file of this program (a folder never is).
bool Passes(const FolderEntry& entry, const char* const* extraSuffixes, bool* isDump) {
    CrashFileEntry e;
    // Bit 1 marks a folder, which lets the name test reject a folder called like a crash file.
    e.flags = (entry.attributes & kFileAttrFolder) ? 1 : 0;
    e.name = entry.name;
    return IsCrashFileOf(CrashBaseName(), e, extraSuffixes, isDump);
}

// From the entry in hand on, the first that passes; the listing's status otherwise.
StatusCode SkipToCrashFile(CrashFileSearch* search, StatusCode status, const char* const* extraSuffixes,
                           bool* isDump) {
    // A failed listing status skips the loop and goes back to the caller unchanged.
    while (status == 0) {
        if (Passes(search->entry, extraSuffixes, isDump)) return 0;
        status = FindNextEntry(&search->pair, &search->entry, false);
    }
    // No entry passed, so a value left by a rejected one must not reach the caller.
    if (isDump) *isDump = false;
    return status;
}

}  // namespace

StatusCode FindFirstCrashFile(CrashFileSearch* search, const char* const* extraSuffixes, bool* isDump) {
    if (!search) return 4125;
    // The pair is about to be overwritten; a listing still open in it would lose its handle.
    EndCrashFileSearch(search);
    const std::string folder = search->folder.empty() ? std::string(CrashFolder()) : search->folder;
    const std::string pattern = folder + "/*";
    const StatusCode status = FindFirstEntry(pattern.c_str(), false, &search->pair, &search->entry, 0);
    return SkipToCrashFile(search, status, extraSuffixes, isDump);
}

StatusCode FindNextCrashFile(CrashFileSearch* search, const char* const* extraSuffixes, bool* isDump) {
    if (!search) return 4125;
    // Steps on before testing, otherwise the entry returned last would be found again.
    const StatusCode status = FindNextEntry(&search->pair, &search->entry, false);
    return SkipToCrashFile(search, status, extraSuffixes, isDump);
}

void EndCrashFileSearch(CrashFileSearch* search) {
    if (search && search->pair.handle >= 0) FindEnd(&search->pair, false);
}

StatusCode FindCrashDump(CrashFileSearch* search) {
    if (!search) return 4105;
    bool isDump = false;
    // Reports are passed over: with a report, then a dump, the first call gives isDump false and
    // the second true, which ends the loop.
    StatusCode status = FindFirstCrashFile(search, nullptr, &isDump);
    while (status == 0 && !isDump) status = FindNextCrashFile(search, nullptr, &isDump);
    EndCrashFileSearch(search);
    // Every listing failure becomes 4105, so callers cannot tell an empty folder from an
    // unreadable one.
    return status == 0 ? 0 : 4105;
}

bool HasCrashFile(const std::string& folder, std::string* path) {
    CrashFileSearch search;
    search.folder = folder;
    const StatusCode status = FindFirstCrashFile(&search, nullptr, nullptr);
    // Closed before the result is tested, so both outcomes release the listing; the entry's name
    // is still read below.
    EndCrashFileSearch(&search);
    if (status != 0) return false;
    const std::string found = (folder.empty() ? std::string(CrashFolder()) : folder) + "/" + search.entry.name;
    // Set before the existence check, so *path can be filled although the result is false.
    if (path) *path = found;
    return FileExists(found.c_str(), false) == 1;
}
