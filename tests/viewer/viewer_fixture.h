// Shared set-up of the viewer's window tests: a fresh headless window system on the fake clock,
// a started framework application, the program's resources on the chain (bars, string lists),
// the viewer's pane factories, and the debug log's recent lines.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "diagnostics/base/clock.h"
#include "fields/status_nav_bars.h"
#include "fields/table_setup.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/recent_messages.h"
#include "runtime/resource_hooks.h"
#include "viewer/report_table_window.h"
#include "viewer/report_window.h"
#include "windows/application.h"
#include "windows/box_classes.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

namespace viewertest {

// Rebuilds the global window, resource and log state around each test, so that nothing an earlier
// test left behind shows through. The raw clock is fed from the fake window clock, so a reading of
// 1000 ms becomes 1000000 microseconds. SetUp links the resources before it starts the
// application; tests then add input files, act, call Idle and look at the windows or the log.
inline uint64_t WindowClockMicros() { return qnui::NowMs() * 1000; }

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(1280, 1024, true);
        qnui::UseFakeClock(true, 1000);
        SetRawClockSource(&WindowClockMicros);
        ResetEventQueue();
        gCurrentHandler = nullptr;
        gMenuBar = nullptr;
        LoadWindowPlacementsFromBytes(nullptr, 0);
        InstallBoxClassFactories();
        InstallTextFieldFactories();
        InstallBarFormFactories();
        InstallTableClassFactories();
        InstallReportTableHooks();
        module_ = GetModuleResFile();
        ASSERT_NE(module_, nullptr);
        module_->Attach(GetProgramModule());
        SetResourceLink(kLinkModule, module_);
        InstallModuleResourceHooks();
        // Zeroed first, so that bytes InitPreferences does not write cannot carry over from an
        // earlier test.
        std::memset(GetPreferences().bytes, 0, kPreferencesSize);
        InitPreferences(GetPreferences(), 0);
        Analysis().InputFiles.clear();
        // Emptied before the application starts, so LogLines can also return what Start and
        // command 133 write.
        ClearRecentMessages();
        SetRecentMessageRecording(true);
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        app_->DoCommand(133);
        qnui::PumpMessages();
    }
    void TearDown() override {
        while (CReportTableWindow* w = LastReportTableWindow()) w->Dispose();
        // Follows the table windows, which the loop closes while the application still exists.
        app_->Dispose();
        Analysis().InputFiles.clear();
        SetResourceHooks(ResourceHooks());
        SetResourceLink(kLinkModule, nullptr);
        FreeEventQueue();
        gCurrentHandler = nullptr;
        gMenuBar = nullptr;
        ShutdownWindowSystem();
        gWindowTable.Clear();
        // Tests outside this fixture must not go on reading the fake clock.
        SetRawClockSource(nullptr);
        SetRecentMessageRecording(false);
    }
    void Idle() {
        // Handling a message can leave idle work and idle work can post messages, so one round may
        // not settle both.
        for (int i = 0; i < 5; ++i) {
            qnui::PumpMessages();
            app_->Idle();
        }
    }
    // Debug-log lines written since SetUp.
    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        // Numbering starts at the oldest line still kept: first 7 with a count of 3 reads 7, 8 and
        // 9.
        const uint32_t first = GetFirstKeptLineNumber();
        for (uint32_t n = first; n < first + GetKeptLineCount(); ++n)
            if (const char* line = GetRecentLine(n)) lines.emplace_back(line);
        return lines;
    }
    // An analysed file of a kind with its own delimiter, as a run leaves it.
    static void AddInputFile(const std::string& name, int32_t kind, char delimiter) {
        InputFile file;
        file.name = name;
        file.record.Kind = kind;
        file.record.Delimiter[0] = delimiter;
        // A second call with the same name replaces the earlier entry.
        Analysis().InputFiles[name] = std::move(file);
    }

    CFrameApplication* app_ = nullptr;
    // Obtained, not created here: TearDown only unlinks it.
    CModuleResFile* module_ = nullptr;
};

}  // namespace viewertest
