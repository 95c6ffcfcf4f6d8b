// Stand-in for the application main until the application object exists: it finishes the
// framework's set-up that needs the resources, says plainly what the program does not do yet,
// notes in the debug log that it ran, with the debug level the start-up read, and returns.
#include <cstdio>

#include "platform/os/folders.h"
#include "runtime/debuglog.h"
#include "runtime/startup.h"
#include "runtime/time/locale_dates.h"

int RunVozevevaApp() {
    // Date and time texts follow the user's locale once the resources are up.
    InstallLocaleDatePictures();
    std::printf("Quillane Log Vazozaza: start-up and shut-down ran (settings folder %s, debug level %d%s%s).\n"
                "The analyser itself (reading logs, report windows, reports, saved analyses) is not built yet.\n",
                GetSettingsFolder().c_str(), DebugLevel, IsDebugLogOpen() ? ", debug log in " : "",
                IsDebugLogOpen() ? GetDebugLogPath().c_str() : "");
    DebugPrint("RunVozevevaApp: application not built yet (DebugLevel %d).\n", DebugLevel);
    return 0;
}
