// Stand-in for the application main until the analysis core exists: it notes in the debug log
// that it ran, with the debug level the start-up read, and returns.
#include "runtime/debuglog.h"
#include "runtime/startup.h"

int RunVozevevaApp() {
    DebugPrint("RunVozevevaApp: application not built yet (DebugLevel %d).\n", DebugLevel);
    return 0;
}
