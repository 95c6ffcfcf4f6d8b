// Stand-in for the application main until the application object exists: it finishes the
// framework's set-up that needs the resources, notes in the debug log that it ran, with the debug
// level the start-up read, and returns.
#include "runtime/debuglog.h"
#include "runtime/startup.h"
#include "runtime/time/locale_dates.h"

int RunVozevevaApp() {
    // Date and time texts follow the user's locale once the resources are up.
    InstallLocaleDatePictures();
    DebugPrint("RunVozevevaApp: application not built yet (DebugLevel %d).\n", DebugLevel);
    return 0;
}
