// The notice of settings and preference stores that start-up refused, set aside or could not make.
#include "runtime/services/settings_notice.h"

#include <cstdio>
#include <mutex>

#include "platform/os/profile.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "runtime/status_text.h"

namespace {

// Collects settings problems met during start-up and turns them into one alert.
// CheckSettingsFileAtStartup inspects the file and hands a bad one to NoteRefusedSettingsFile,
// which logs it and records it through NotePreferencesReset. ShowPreferencesResetNotice reads that
// record later, so the noting calls must come before it. The path and both flags are shared under
// gNoticeLock.
constexpr int kPreferencesNotOpened = 6006;

std::mutex gNoticeLock;
std::string gFirstPath;
bool gNoted = false;
bool gShown = false;

}  // namespace

void NotePreferencesReset(const std::string& path) {
    std::lock_guard<std::mutex> lock(gNoticeLock);
    // Later resets leave the stored path alone, so the alert names the first.
    if (!gNoted) gFirstPath = path;
    gNoted = true;
}

void NoteRefusedSettingsFile(const std::string& path, const std::string& why) {
    std::string line = path + " is " + (why.empty() ? std::string("not usable") : why) +
                       ": left alone, start-up goes on without it";
    std::fprintf(stderr, "%s\n", line.c_str());
    DebugPrintLine("%s", line.c_str());
    NotePreferencesReset(path);
}

void CheckSettingsFileAtStartup() {
    const std::string path = GetSettingsFilePath();
    std::string why;
    switch (InspectProfileFile(path.c_str(), &why)) {
    case ProfileFileState::kMissing:
    case ProfileFileState::kReadable: return;
    case ProfileFileState::kRefused:
    case ProfileFileState::kUnreadable: NoteRefusedSettingsFile(path, why); return;
    }
}

void ShowPreferencesResetNotice() {
    std::string path;
    {
        // The lock ends with this block, before the alert opens; the mutex is not recursive, so
        // noting a reset from beneath the alert would otherwise deadlock.
        std::lock_guard<std::mutex> lock(gNoticeLock);
        if (!gNoted || gShown) return;
        // Set before the alert is up, so a second call returns at once.
        gShown = true;
        path = gFirstPath;
    }
    Str255 message;
    BuildStatusMessage(true, kPreferencesNotOpened, 0, path.c_str(), message);
    ShowAlertP(message, nullptr, kAlertOk);
}

bool PreferencesResetNoted() {
    std::lock_guard<std::mutex> lock(gNoticeLock);
    return gNoted;
}

void ResetPreferencesNoticeForTest() {
    std::lock_guard<std::mutex> lock(gNoticeLock);
    gFirstPath.clear();
    gNoted = gShown = false;
}
