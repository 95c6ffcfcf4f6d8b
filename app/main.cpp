// The program's entry: joins the layers' hooks and passes the command line on to the framework
// start-up.
#include <string>

#include "diagnostics/base/clock.h"
#include "files/runtime_file_hooks.h"
#include "platform/ui/testhooks.h"
#include "runtime/startup.h"
#include "windows/windows_setup.h"

namespace {
// The window system's ticks, message times and timers follow the framework's own clock.
uint64_t FrameworkClockMs() { return GetMicroseconds() / 1000; }
}  // namespace

int main(int argc, char** argv) {
    SetStartupArguments(argc, argv);
    std::string commandLine = BuildCommandLine(argc, argv);
    SetApplicationMain(RunVozevevaApp);
    // The runtime reaches files through the file layer, and alerts, cursors and key state through
    // the windows layer.
    InstallRuntimeFileHooks();
    InstallWindowLayerHooks();
    qnui::SetTimeSourceMs(&FrameworkClockMs);
    // The framework answers 1 after a normal run and 0 when it stood down for another instance;
    // both are a clean exit here.
    FrameworkWinMain(nullptr, nullptr, commandLine.c_str(), 1);
    return 0;
}
