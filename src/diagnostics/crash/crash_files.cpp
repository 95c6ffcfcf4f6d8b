// Crash file locations and names, cached at start-up.
#include "diagnostics/crash/crash_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

#include "diagnostics/base/sysinfo.h"
#include "diagnostics/crash/hexdump.h"
#include "diagnostics/crash/safe_format.h"
#include "platform/os/folders.h"

namespace {
// Gathers the folder, program names and system facts a crash report needs while the process is
// still healthy, and keeps them in static buffers that the getters simply hand out.
// PrepareCrashFiles has to run first; until then the getters give empty texts and defaults.
// BuildCrashPath joins the cached folder with a file name, OpenCrashFile creates the file, and
// IsCrashFileOf recognises such files in a folder listing by base name and suffix.
char gFolder[1024];
char gProgramPath[1024];
char gProgramBase[256];
char gCrashName[256];
char gSystemText[256];
uint16_t gProcessors = 1;
long gUtcOffset = 0;
bool gFolderForTest = false;

bool EndsWithNoCase(const char* text, size_t length, const char* suffix) {
    size_t n = strlen(suffix);
    if (n > length) return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower(static_cast<unsigned char>(text[length - n + i])) != tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}
}  // namespace

void PrepareCrashFiles() {
    if (!gFolderForTest) SafeCopy(gFolder, sizeof gFolder, GetStateFolder().c_str());
    ssize_t n = readlink("/proc/self/exe", gProgramPath, sizeof gProgramPath - 1);
    // A failed readlink gives -1, which becomes index 0 and so an empty path; the size passed
    // above leaves one byte for this terminator.
    gProgramPath[n > 0 ? n : 0] = '\0';
    const char* slash = strrchr(gProgramPath, '/');
    SafeCopy(gProgramBase, sizeof gProgramBase, slash ? slash + 1 : gProgramPath);
    if (char* dot = strrchr(gProgramBase, '.')) {
        // Only the last extension goes: "tool.v2.bin" becomes "tool.v2", while ".tool" keeps its
        // leading dot, since cutting there would leave an empty name.
        if (dot != gProgramBase) *dot = '\0';
    }
    CSystemInfo info;
    info.GetOSName(gSystemText, sizeof gSystemText, nullptr, 0);
    uint32_t processors = info.GetProcessorCount();
    gProcessors = static_cast<uint16_t>(processors > 0xFFFF ? 0xFFFF : processors);
    time_t now = time(nullptr);
    struct tm local{};
    localtime_r(&now, &local);
    // Kept because localtime_r is not async-signal-safe; a daylight saving change after start-up
    // is not followed.
    gUtcOffset = local.tm_gmtoff;
}

void SetCrashFolderForTest(const char* folder) {
    gFolderForTest = folder != nullptr;
    // Null empties the folder as well, so BuildCrashPath fails until PrepareCrashFiles fills it
    // again.
    SafeCopy(gFolder, sizeof gFolder, folder ? folder : "");
}

const char* CrashFolder() { return gFolder; }
const char* ProgramPath() { return gProgramPath; }
const char* ProgramBaseName() { return gProgramBase; }
const char* CrashBaseName() { return gCrashName[0] ? gCrashName : gProgramBase; }

void SetCrashFileName(const char* name) {
    size_t n = SafeCopy(gCrashName, sizeof gCrashName, name ? name : "");
    for (size_t i = 0; i < n; ++i) gCrashName[i] = static_cast<char>(tolower(static_cast<unsigned char>(gCrashName[i])));
}

const char* GetCrashFileName() { return gCrashName[0] ? gCrashName : nullptr; }

bool BuildCrashPath(char* out, size_t size, const char* name, const char* suffix) {
    if (!gFolder[0]) return false;
    size_t n = SafeFormat(out, size, "%s/%s%s", gFolder, name, suffix ? suffix : "");
    // A text that reaches the last byte counts as cut off: with size 1200, 1198 characters pass
    // and 1199 are refused.
    return n + 1 < size;
}

const char* CrashSystemText() { return gSystemText; }
uint16_t CrashProcessorCount() { return gProcessors; }
long CrashUtcOffset() { return gUtcOffset; }

int OpenCrashFile(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool IsCrashFileOf(const char* base, const CrashFileEntry& entry, const char* const* extraSuffixes, bool* isDump) {
    if (isDump) *isDump = false;
    if (!base || !*base || (entry.flags & 1) || !entry.name) return false;
    size_t baseLength = strlen(base);
    size_t length = strlen(entry.name);
    if (length < baseLength) return false;
    for (size_t i = 0; i < baseLength; ++i)
        if (tolower(static_cast<unsigned char>(entry.name[i])) != tolower(static_cast<unsigned char>(base[i])))
            return false;
    // With base "a.rpt" and entry "a.rpt" the rest is 0, so the four characters of ".rpt" do not
    // match.
    size_t rest = length - baseLength;  // a suffix must not reach into the base name
    const char* const* extensions = GetCrashFileExtensions();
    for (int i = 0; extensions[i]; ++i) {
        if (strlen(extensions[i]) <= rest && EndsWithNoCase(entry.name, length, extensions[i])) {
            // The dump extension must stay first in the list, because index 0 alone sets isDump;
            // extra suffixes leave it false.
            if (isDump) *isDump = i == 0;
            return true;
        }
    }
    for (int i = 0; extraSuffixes && extraSuffixes[i]; ++i)
        if (strlen(extraSuffixes[i]) <= rest && EndsWithNoCase(entry.name, length, extraSuffixes[i])) return true;
    return false;
}

bool IsCrashFileEntry(const CrashFileEntry& entry, const char* const* extraSuffixes, bool* isDump) {
    if (isDump) *isDump = false;
    const char* base = GetCrashFileName();
    // Unlike CrashBaseName, this does not fall back to the program's name: with no name set,
    // nothing matches.
    if (!base) return false;
    return IsCrashFileOf(base, entry, extraSuffixes, isDump);
}
