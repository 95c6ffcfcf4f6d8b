// The program's entry: checks the command line, joins the layers' hooks and passes on to the
// framework start-up; after it, prints what the run left (the summary or the settings applied)
// and ends with the run's exit status.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ip_country.h"
#include "core/start_options.h"
#include "core/vozeveva_app.h"
#include "data/schedule_command.h"
#include "data/scheduled_start.h"
#include "data/task_scheduler.h"
#include "data/data_hooks.h"
#include "diagnostics/base/clock.h"
#include "diagnostics/crash/crash_handler.h"
#include "fields/status_nav_bars.h"
#include "fields/table_setup.h"
#include "fields/choice_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/date_res_setup.h"
#include "graphics/date_picker.h"
#include "graphics/image_codecs.h"
#include "graphics/sound_player.h"
#include "fields/text_fields.h"
#include "files/runtime_file_hooks.h"
#include "graphics/controls/text_writer.h"
#include "output/html_report.h"
#include "output/text_report.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/startup.h"
#include "voiceweb/voiceweb_hooks.h"
#include "windows/windows_setup.h"

namespace {
// The window system's ticks, message times and timers follow the framework's own clock.
uint64_t FrameworkClockMs() { return GetMicroseconds() / 1000; }

constexpr const char* kProgram = "qn-log-vazozaza";

uint32_t TaskStatusOf(CVozevevaApp&) { return GetScheduledTaskStatus(); }

// The scheduled task's status and the single-instance test come from the data layer.
void InstallSchedulerHooks() {
    EngineHooks hooks = GetEngineHooks();
    hooks.getScheduledTaskStatus = TaskStatusOf;
    hooks.handedToOtherInstance = HandToOtherInstance;
    SetEngineHooks(hooks);
}
// QN_EXIT_REPORT=FILE (tests): at the end of a run, the process's mappings and the window
// surfaces made, so that a test can see what a run loaded and drew.
void WriteExitReport() {
    const char* path = std::getenv("QN_EXIT_REPORT");
    if (!path || !*path) return;
    FILE* out = std::fopen(path, "w");
    if (!out) return;
    int64_t made = 0, largest = 0;
    GetWindowSurfaceCounts(&made, &largest);
    std::fprintf(out, "surfaces.made=%lld\nsurfaces.largest=%lld\n", static_cast<long long>(made),
                 static_cast<long long>(largest));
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
    InstallSchedulerHooks();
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
    // Forms build real text fields, buttons and table columns instead of their stand-ins.
    InstallTextFieldFactories();
    InstallBarFormFactories();
    InstallTableClassFactories();
    InstallChoiceClassFactories();
    InstallFormLayoutFactories();
    InstallDisplayFieldFactories();
    InstallDateAndResourceFieldFactories();
    InstallDatePickerHooks();
    InstallImageCodecs();
    // The frame window's sound messages, the windows' title sounds and the link opener.
    InstallSoundHooks();
    // Windows saved as text are written through the controls layer's file writer.
    InstallTextWriterHooks();
    // A fault leaves a report and a dump in the state folder instead of a bare core.
    InstallCrashHandlerHooks();
    // State 9 writes the text report when "Report" asks for one, and the HTML report for "Report" 1.
    InstallTextReportHooks();
    InstallHtmlReportHooks();
    // The web reader loads the agent tables' keys, and viewing a web run classifies its agents.
    InstallVoiceWebHooks();
    // The IP report of the text reports names countries once the country table has loaded.
    SetTextReportCountryLookup([] { return CountryLoader().Phase == 2; }, &CountryCodeOfAddress);
    qnui::SetTimeSourceMs(&FrameworkClockMs);
    // The framework answers 1 after a normal run and 0 when it stood down for another instance;
    // the run's own outcome decides the exit status.
    FrameworkWinMain(nullptr, nullptr, commandLine.c_str(), 1);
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
