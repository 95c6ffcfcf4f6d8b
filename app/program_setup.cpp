// Joining the layers at start-up: the hooks through which lower layers reach the ones above them.
#include "program_setup.h"
#include "compare/comparison_list_window.h"
#include "compare/comparison_report_window.h"
#include "compare/data_comparison_window.h"

#include "core/ip_country.h"
#include "core/vozeveva_app.h"
#include "data/data_hooks.h"
#include "data/scheduled_start.h"
#include "data/task_scheduler.h"
#include "diagnostics/base/clock.h"
#include "diagnostics/crash/crash_handler.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/status_nav_bars.h"
#include "fields/table_setup.h"
#include "fields/text_fields.h"
#include "files/runtime_file_hooks.h"
#include "graphics/controls/print_job.h"
#include "graphics/controls/text_writer.h"
#include "graphics/clipboard_picture.h"
#include "graphics/date_picker.h"
#include "graphics/drag_drop.h"
#include "graphics/image_codecs.h"
#include "graphics/picture.h"
#include "graphics/picture_editing_setup.h"
#include "graphics/sound_player.h"
#include "graphics/toolbar_palette.h"
#include "graphics/transfer_data.h"
#include "output/html_report.h"
#include "output/text_report.h"
#include "platform/os/heap_tuning.h"
#include "platform/ui/testhooks.h"
#include "viewer/performance_window.h"
#include "viewer/compact_about.h"
#include "viewer/drill_down_setup.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "viewer/settings_window.h"
#include "viewer/summary_windows_setup.h"
#include "voiceweb/voiceweb_hooks.h"
#include "windows/windows_setup.h"

namespace {
// The window system's ticks, message times and timers follow the framework's own clock.
uint64_t FrameworkClockMs() { return GetMicroseconds() / 1000; }

uint32_t TaskStatusOf(CVozevevaApp&) { return ReadScheduledTaskStatus(); }
}  // namespace

void InstallProgramHooks() {
    // Frame-sized pictures are made and freed all the time: the heap keeps them for reuse.
    KeepLargeBlocksForReuse();
    // The scheduled task's status, the single-instance test and the second instances' commands
    // come from the data layer, as do the saved-analysis writer and readers.
    {
        EngineHooks hooks = GetEngineHooks();
        hooks.getScheduledTaskStatus = TaskStatusOf;
        hooks.handedToOtherInstance = HandToOtherInstance;
        hooks.pollInstanceCommands = PollInstanceCommands;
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
    // Device images write PICT data, and short memory frees the pictures' resource data.
    InstallPictureHooks();
    // Field copies and pastes go through the clipboard object, as typed data other programs read.
    InstallTransferDataHooks();
    InstallClipboardPictureHooks();
    // Files and text dropped from other programs reach the pane under the pointer.
    InstallDragDropHooks();
    // The frame window's sound messages, the windows' title sounds and the link opener.
    InstallSoundHooks();
    // Windows saved as text are written through the controls layer's file writer.
    InstallTextWriterHooks();
    // File → Print and Print Setup go to the controls layer's print job.
    InitPrinting();
    // A fault leaves a report and a dump in the state folder instead of a bare core.
    InstallCrashHandlerHooks();
    // State 9 writes the text report when "Report" asks for one, and the HTML report for "Report" 1.
    InstallTextReportHooks();
    InstallHtmlReportHooks();
    // The Compact Mode and About windows are the viewer layer's.
    InstallCompactAboutMakers();
    // Table panes read from layouts are the viewer's own (classes 255 and 298), and their
    // selection counts show in their windows' status bars.
    InstallReportTableHooks();
    // View, the Settings window, command 8000 and a new analysis reach the report windows, and
    // the data layer hands them its protocol tables and its "no details" box.
    InstallReportWindows();
    // The Settings window is the kind the Settings opener opens.
    InstallSettingsWindow();
    // The Summary Report and the windows its items open.
    InstallSummaryReportWindows();
    // The web reader loads the agent tables' keys; viewing a voice or web run opens their windows
    // (a web run's agents classified first). It wraps the report opener installed just before.
    InstallVoiceWebHooks();
    // The Data Comparison window: the main window's button and drop, and the loaded comparison.
    InstallDataComparisonWindow();
    // The IP report of the text reports names countries once the country table has loaded.
    SetTextReportCountryLookup([] { return CountryLoader().Phase == 2; }, &CountryCodeOfAddress);
    // The Statistics Control, Activity Detail, container and User Activity windows.
    InstallDrillDownWindows();
    qnui::SetTimeSourceMs(&FrameworkClockMs);
    // The Performance, Performance Report, Multi Performance chart and Disk Use windows.
    InstallPerformanceAndDiskUseWindows();
    // Paste Special and image addresses, the picture panes and the picture edit pane.
    InstallPictureEditing();
    // View → Customize Tool Bars… and the bars' customising drags; the icon fields' chooser.
    InstallToolbarCustomising();
    // The comparison report windows the Data Comparison window opens (Data Report, Charts, Performance).
    InstallComparisonReportWindows();
    // The comparison lists and hourly tables, chained after the report windows' openers.
    InstallComparisonListWindows();
}
