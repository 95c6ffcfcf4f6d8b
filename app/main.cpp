// The program's entry: passes the command line on to the framework start-up.
#include <string>

#include "files/runtime_file_hooks.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
    SetStartupArguments(argc, argv);
    std::string commandLine = BuildCommandLine(argc, argv);
    SetApplicationMain(RunVozevevaApp);
    // The runtime reaches files through the file layer.
    InstallRuntimeFileHooks();
    // The framework answers 1 after a normal run and 0 when it stood down for another instance;
    // both are a clean exit here.
    FrameworkWinMain(nullptr, nullptr, commandLine.c_str(), 1);
    return 0;
}
