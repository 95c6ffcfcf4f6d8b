// The program's entry: checks the command line, joins the layers' hooks and passes on to the
// framework start-up; after it, prints what the run left (the summary or the settings applied)
// and ends with the run's exit status.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/start_options.h"
#include "core/vozeveva_app.h"
#include "data/schedule_command.h"
#include "data/scheduled_start.h"
#include "output/chart_files.h"
#include "platform/ui/screen.h"
#include "program_setup.h"
#include "runtime/startup.h"
#include "viewer/stats_windows.h"
#include "viewer/protocol_report_window.h"

namespace {
constexpr const char* kProgram = "qn-log-vazozaza";

// QN_EXIT_REPORT=FILE (tests): at the end of a run, the process's mappings, the window surfaces
// made and whether the screen got pixels, so that a test can see what a run loaded and drew.
void WriteExitReport() {
    const char* path = std::getenv("QN_EXIT_REPORT");
    if (!path || !*path) return;
    FILE* out = std::fopen(path, "w");
    if (!out) return;
    int64_t made = 0, largest = 0;
    GetWindowSurfaceCounts(&made, &largest);
    std::fprintf(out, "surfaces.made=%lld\nsurfaces.largest=%lld\nscreen.pixels=%d\n", static_cast<long long>(made),
                 static_cast<long long>(largest), HasScreenPixels() ? 1 : 0);
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps)) std::fputs(line, out);
        std::fclose(maps);
    }
    std::fclose(out);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    StartOptions options;
    std::string error;
    if (!ParseStartArguments(args, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? StartUsageText(kProgram).c_str() : (std::string(kProgramVersionText) + "\n").c_str(), stdout);
        return 0;
    }
    if (options.scheduled && !options.ifDue.empty()) {
        // Cron's fields cannot say "every second week" or "not before": the start ends here.
        const int due = IsScheduledStartDueToday(options.ifDue, &error);
        if (due < 0) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return 2;
        }
        if (due == 0) {
            std::puts("not due");
            return 0;
        }
    }
    if (options.scheduled) {
        // Held until the process ends; a second scheduled run meanwhile ends with status 3.
        const int claimed = ClaimScheduledRun(&error);
        if (claimed != 0) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return claimed;
        }
    }
    // A scheduled run never shows anything: no X connection even with a display at hand.
    // Nor does it paint: nobody sees its windows.
    if (options.scheduled || !options.schedule.empty()) {
        setenv("QN_HEADLESS", "1", 1);
        SetScreenUnseen(true);
    }
    SetStartOptions(options);
    SetStartupArguments(argc, argv);
    // Only a file to open reaches the start-up's command line; the options are handled here.
    std::vector<const char*> fileArgs{argv[0]};
    for (const std::string& file : options.files) fileArgs.push_back(file.c_str());
    std::string commandLine = BuildCommandLine(static_cast<int>(fileArgs.size()), fileArgs.data());
    SetApplicationMain(options.schedule.empty() ? RunVozevevaApp : RunScheduleCommand);
    InstallProgramHooks();
    InstallStatsWindows();
    InstallProtocolReportWindows();
    // The framework answers 1 after a normal run and 0 when it stood down for another instance;
    // the run's own outcome decides the exit status.
    FrameworkWinMain(nullptr, nullptr, commandLine.c_str(), 1);
    // Charts still being drawn (those of a report that will not be written) are let go before
    // anything they draw with is destroyed.
    StopChartWorkers();
    WriteExitReport();
    if (!options.schedule.empty()) {
        const ScheduleOutcome& scheduled = GetScheduleOutcome();
        if (!scheduled.handled) {
            std::fprintf(stderr, "%s: the program did not get to change the schedule\n", kProgram);
            return 1;
        }
        std::fputs(scheduled.output.c_str(), stdout);
        std::fflush(stdout);
        if (!scheduled.error.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, scheduled.error.c_str());
        return scheduled.exitStatus;
    }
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
