// The program's entry: checks the command line, joins the layers' hooks and passes on to the
// framework start-up; after it, prints what the run left (the summary or the settings applied)
// and ends with the run's exit status.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/start_options.h"
#include "core/vozeveva_app.h"
#include "data/data_hooks.h"
#include "diagnostics/base/clock.h"
#include "diagnostics/crash/crash_handler.h"
#include "files/runtime_file_hooks.h"
#include "platform/ui/testhooks.h"
#include "runtime/startup.h"
#include "windows/windows_setup.h"

namespace {
// The window system's ticks, message times and timers follow the framework's own clock.
uint64_t FrameworkClockMs() { return GetMicroseconds() / 1000; }

constexpr const char* kProgram = "qn-log-vazozaza";
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    StartOptions options;
    std::string error;
    if (!ParseStartArguments(args, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }
    // A scheduled run never shows anything: no X connection even with a display at hand.
    if (options.scheduled) setenv("QN_HEADLESS", "1", 1);
    SetStartOptions(options);
    SetStartupArguments(argc, argv);
    // Only a file to open reaches the start-up's command line; the options are handled here.
    std::vector<const char*> fileArgs{argv[0]};
    for (const std::string& file : options.files) fileArgs.push_back(file.c_str());
    std::string commandLine = BuildCommandLine(static_cast<int>(fileArgs.size()), fileArgs.data());
    SetApplicationMain(RunVozevevaApp);
    // The analysis engine reaches the saved-analysis writer and readers through its hooks.
    {
        EngineHooks hooks = GetEngineHooks();
        InstallDataHooks(hooks);
        SetEngineHooks(hooks);
    }
    // The runtime reaches files through the file layer, and alerts, cursors and key state through
    // the windows layer.
    InstallRuntimeFileHooks();
    InstallWindowLayerHooks();
    // A fault leaves a report and a dump in the state folder instead of a bare core.
    InstallCrashHandlerHooks();
    qnui::SetTimeSourceMs(&FrameworkClockMs);
    // The framework answers 1 after a normal run and 0 when it stood down for another instance;
    // the run's own outcome decides the exit status.
    FrameworkWinMain(nullptr, nullptr, commandLine.c_str(), 1);
    const RunOutcome& outcome = GetRunOutcome();
    if (!outcome.handled && (options.scheduled || !options.changes.empty())) {
        // The start-up stood down before the analyser ran (another instance took over, or it failed).
        std::fprintf(stderr, "%s: the program did not get to run the settings\n", kProgram);
        return 1;
    }
    std::fputs(outcome.output.c_str(), stdout);
    std::fflush(stdout);
    for (const std::string& line : outcome.errors) std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
    return outcome.exitStatus;
}
